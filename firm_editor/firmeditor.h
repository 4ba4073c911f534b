#pragma once

#include "platform/dataset/dataset.h"
#include "platform/dataset/tabledocument.h"

#include <QMainWindow>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class DataGrid;
class DBEdit;
} // namespace platform

// The window of KelvoranEdit: the owner firms of a chosen Sprown_car.cds, edited in place
// and written back to that file when the window closes.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr;
    QLineEdit *edPath = nullptr;
    platform::DBEdit *Firma_own_car = nullptr;
    platform::DBEdit *Adres_car = nullptr;
    platform::DBEdit *Phone_car = nullptr;
    platform::DBEdit *OKPO_car = nullptr;
    QPushButton *btAdd = nullptr;
    QPushButton *btDel = nullptr;
    QPushButton *BitBtn1 = nullptr;
    platform::DataGrid *DBG1 = nullptr;

    platform::Dataset CDS1{QStringLiteral("CDS1")};
    platform::DataSource DataSource1{QStringLiteral("DataSource1"), &CDS1};

    // --- handlers -------------------------------------------------------------------
    void Button1Click();
    void btAddClick();
    void btDelClick();
    void BitBtn1Click();
    // Writes the open file back; false when the write failed: the error was shown and
    // the window stays open with what was typed.
    bool FormClose();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void createControls();
    // A new row's number: the largest + 1.
    void numberNewRow();
    // The open file written whole, unless it has no rows and nothing changed.
    void writeBack();

    std::optional<platform::TableDocument> m_file;
};
