#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace data {
class TDM;
}

// The gas kind of the current car of the cars table: the kind, the coefficient of the gas
// volume to one litre of petrol and the gas norm derived from them, written into the car
// whenever the dialog closes.
class TFind_Gaz : public QDialog {
    Q_OBJECT
public:
    explicit TFind_Gaz(data::TDM *dm, QWidget *parent = nullptr);
    ~TFind_Gaz() override;

    QLabel *lbInstruction = nullptr;
    QRadioButton *chCPG = nullptr;
    QRadioButton *chGCN = nullptr;
    QLineEdit *btKoeff = nullptr;
    QPushButton *btExit = nullptr;

    // Shown modally for the current car.
    void ShowModal();

    // --- handlers ---------------------------------------------------------------------
    void FormShow();
    void chCPGClick();
    void chGCNClick();
    void btExitClick();
    // Writes the gas norm, kind and coefficient into the car and posts it; throws when the
    // coefficient is not a number (the car stays in edit state).
    void FormClose();

    // Showing the hidden dialog runs FormShow first.
    void setVisible(bool visible) override;

protected:
    // Every close runs FormClose; a close it refused leaves the dialog open.
    void done(int result) override;

private:
    void createControls();
    // Checks a kind's box and runs its click handler, as setting it from code does.
    void choose(QRadioButton *box, void (TFind_Gaz::*click)());

    data::TDM *m_dm;
};

// The gas-kind dialog of the run; set by its constructor, cleared by its destructor.
extern TFind_Gaz *Find_Gaz;
