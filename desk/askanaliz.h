#pragma once

#include <QDialog>
#include <functional>

class QDateEdit;
class QToolButton;

namespace platform {
class LookupCombo;
}

// The filter dialog of the analysis reports: one car, driver or client, or a period of
// two dates. A caller shows one panel (ShowPanel), runs the dialog (ShowModal) and reads
// that panel's choice box or dates. The choice boxes are bound to no record: each keeps
// its text from one use to the next.
class TfrmAskAnaliz : public QDialog {
    Q_OBJECT
public:
    // The lists are the cars, drivers and clients of the data module of the run.
    explicit TfrmAskAnaliz(QWidget *parent = nullptr);
    ~TfrmAskAnaliz() override;

    QWidget *Panel_N_Car = nullptr;
    QWidget *Panel_Driver = nullptr;
    QWidget *Panel_Client = nullptr;
    QWidget *Panel_Period = nullptr;
    platform::LookupCombo *Gos_N_Combo = nullptr;
    platform::LookupCombo *Driver_Combo = nullptr;
    platform::LookupCombo *Client_Combo = nullptr;
    QDateEdit *Date_1 = nullptr;
    QDateEdit *Date_2 = nullptr;
    QToolButton *btExit = nullptr;

    // Makes the panel visible and fits the dialog to it.
    void ShowPanel(QWidget *panel);
    // Shows the dialog modally; with a hook installed the hook gets the dialog in place
    // of the modal loop and drives it through the same handlers the controls use.
    int ShowModal();
    using ModalHook = std::function<void(TfrmAskAnaliz &)>;
    static void setModalHook(ModalHook hook);

    // --- handlers -----------------------------------------------------------------
    void FormShow();
    void FormClose();
    void btExitClick();
    void Gos_N_ComboCloseUp();
    void Date_1KeyDown(int key);

    // Every way of closing ends here (FormClose, then the dialog's own closing).
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The filter dialog of the run; set by its constructor, cleared by its destructor.
extern TfrmAskAnaliz *frmAskAnaliz;
