#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "О программе": the program's name, the data-set version tag of this version, and the
// libraries and data the program is built on with their licences.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    ~TAboutBox() override;

    QLabel *Name_ver = nullptr;
    QLabel *Rez = nullptr;
    QLabel *Components = nullptr;
    QPushButton *btExit = nullptr;

    // --- handlers -------------------------------------------------------------------
    void FormShow();

    void setVisible(bool visible) override;
};

// The about box of the run; set by its constructor, cleared by its destructor.
extern TAboutBox *AboutBox;
