#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace data {
class TDM;
}

namespace platform {
class DataGrid;
}

// "Сведения об обслуживании автомобилей": the service log, one row per service of a car,
// edited in place in its grid. The journal hides itself and shows this window; closing it
// writes the log's file and shows the journal.
class TRemont_TO : public QWidget {
    Q_OBJECT
public:
    explicit TRemont_TO(data::TDM *dm, QWidget *parent = nullptr);
    ~TRemont_TO() override;

    // Opens the reference books on the cars for the car column's button; when they close
    // they hand the chosen car to ReceiveCar. None: the button takes the odometer reading
    // for the car the row already has.
    void setCarPick(std::function<void()> pick) { m_carPick = std::move(pick); }
    // The registration number of the car chosen in the reference books (empty when their
    // list has no car) becomes the car of the current service.
    void ReceiveCar(const QString &registration);

    QLineEdit *Find_Remont = nullptr;
    QToolButton *btFind_Remont = nullptr;
    platform::DataGrid *grRemont = nullptr;
    QToolButton *btAdd = nullptr;
    QToolButton *btDel = nullptr;
    QPushButton *btCloseForm = nullptr;

    // --- handlers -------------------------------------------------------------------
    void FormShow();
    // Writes the log's file and shows the journal; false when the write failed: the
    // error was shown and the window stays open.
    bool FormClose();
    void btAddClick();
    void btDelClick();
    void btCloseFormClick();
    void btFind_RemontClick();
    void Find_RemontKeyDown();
    // The car of the current row and the departure odometer reading of its last waybill
    // dated on or before the service.
    void grRemontColumns2EditButtonClick();
    void bsBusinessSkinForm1ChangeSkinData();

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void createControls();
    // The log is empty when its current row has no number.
    bool logEmpty() const;

    data::TDM *m_dm;
    std::function<void()> m_carPick;
    bool m_placed = false;
};

// The service log of the run; set by its constructor, cleared by its destructor.
extern TRemont_TO *Remont_TO;
