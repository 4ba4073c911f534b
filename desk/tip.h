#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QToolButton;
class TTipBox;

// "Полезная информация": six hints shown one at a time at the start of the program, with
// a box that switches the window off for later starts.
class TTip_of_Day : public QDialog {
    Q_OBJECT
public:
    // Centred on the parent, the program's main window.
    explicit TTip_of_Day(QWidget *parent = nullptr);
    ~TTip_of_Day() override;

    QCheckBox *Avto_Show_Tip = nullptr;
    TTipBox *TipBox1 = nullptr;
    QToolButton *btLeft = nullptr;
    QToolButton *btRight = nullptr;

    // The number of the tip shown, 1 to 6.
    int CurrentTip() const { return m_current; }

    // --- handlers -------------------------------------------------------------------
    void FormShow();
    // Ticked box: the tip is not shown at later starts.
    void FormClose();
    void btLeftClick();
    void btRightClick();

    void setVisible(bool visible) override;

protected:
    // Enter on a focused arrow button presses it, as Space does.
    void keyPressEvent(QKeyEvent *e) override;

private:
    void showCurrent();

    QStringList m_tips;
    int m_current = 1;
};

// The tip window of the run; set by its constructor, cleared by its destructor.
extern TTip_of_Day *Tip_of_Day;
