#pragma once

#include <QWidget>

class QCheckBox;
class QDateEdit;
class QPushButton;
class QToolButton;

namespace data {
class TDM;
}

namespace platform {
class LookupCombo;
}

namespace desk {
class ReferencePicker;
}

// "Пакетная выписка путевых листов": one new waybill per day of a range of days, for one
// owner firm, car and crew, with the same times. It saves the journal and can show the
// new waybills for printing. Shown without blocking, above the other windows, while the
// journal is hidden; closing it shows the journal. None of its controls is bound to a
// table: the lists only offer values, and the car and crew stay from one opening to the
// next.
class TSeveralDays : public QWidget {
    Q_OBJECT
public:
    explicit TSeveralDays(data::TDM *dm, QWidget *parent = nullptr);
    ~TSeveralDays() override;

    // The reference books the pick buttons open; this window receives their picks in the
    // modes 3, 7, 10 and 13. None: the buttons do nothing.
    void setReferencePicker(desk::ReferencePicker *picker);

    platform::LookupCombo *Firma_Combo = nullptr;
    QDateEdit *Date_1 = nullptr;
    QDateEdit *Date_2 = nullptr;
    platform::LookupCombo *TimeViezd = nullptr;
    platform::LookupCombo *TimeVozvrat = nullptr;
    platform::LookupCombo *Gos_N_Combo = nullptr;
    platform::LookupCombo *Vodit_Combo = nullptr;
    platform::LookupCombo *Dispet_Combo = nullptr;
    platform::LookupCombo *Mexanik_Combo = nullptr;
    QToolButton *btFind_Avto = nullptr;
    QToolButton *btFind_Voditel = nullptr;
    QToolButton *btFind_Dispet = nullptr;
    QToolButton *btFind_Mexan = nullptr;
    QCheckBox *Print_PL = nullptr;
    QPushButton *btPrnPeriod = nullptr;
    QPushButton *btExit = nullptr;

    // --- handlers -------------------------------------------------------------------
    void FormShow();
    void FormClose();
    void btPrnPeriodClick();
    void btExitClick();
    void Print_PLClick();
    void btFind_AvtoClick();
    void btFind_VoditelClick();
    void btFind_DispetClick();
    void btFind_MexanClick();

    // Showing a hidden window runs FormShow first, as each showing asks.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void createControls();
    void connectHandlers();
    void pick(int mode);

    data::TDM *m_dm;
    desk::ReferencePicker *m_picker = nullptr;
};

// The batch issue window of the run; set by its constructor, cleared by its destructor.
extern TSeveralDays *SeveralDays;
