#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace data {

// The maintenance window of the data set: saves the folder Base into an archive,
// restores it from an archive of this version, clears the journal from the shipped
// empty-tables archive and imports the data set of an older version. While it is open
// the writable tables are on disk and closed; when it closes all tables are loaded again.
class TConvert_data : public QDialog {
    Q_OBJECT
public:
    explicit TConvert_data(QWidget *parent = nullptr);
    ~TConvert_data() override;

    // Pages: 0 save, 1 restore, 2 clear, 3 import.
    QTabWidget *bsSkinPageControl1 = nullptr;
    QWidget *bsSkinTabSheet1 = nullptr;
    QWidget *bsSkinTabSheet2 = nullptr;
    QWidget *bsSkinTabSheet3 = nullptr;
    QWidget *Sheet_Import = nullptr;
    QToolButton *Opn_for_Zip = nullptr;
    QLineEdit *Path_to_zip = nullptr;
    QPushButton *Do_Zip = nullptr;
    QToolButton *Opn_for_UnZip = nullptr;
    QLineEdit *Path_to_unzip = nullptr;
    QPushButton *Do_UnZip = nullptr;
    QPushButton *Cln_Book = nullptr;
    QPushButton *btImport_data = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QPushButton *btExit = nullptr;

    // Selects the page and runs FormShow. False when writing a table failed: the error
    // was shown, the tables stay open and the window must not be shown.
    bool Prepare(int page);
    // Prepare, then the window shown modally. True when it was shown (and the tables
    // have been loaded again since).
    bool ShowModal(int page);

    // --- handlers -------------------------------------------------------------------
    // Writes the writable tables (the owner firms only when changed) and closes them;
    // reads the two archive folders. Throws when a table cannot be written.
    void FormShow();
    // Loads all tables again; a table that does not load ends the program.
    void FormClose();
    void bsSkinTabSheet1Show();
    void bsSkinTabSheet2Show();
    void bsSkinTabSheet3Show();
    void Opn_for_ZipClick();
    void Do_ZipClick();
    void Path_to_zipKeyDown();
    void Opn_for_UnZipClick();
    void Do_UnZipClick();
    void Path_to_unzipKeyDown();
    void Cln_BookClick();
    void btImport_dataClick();
    void btExitClick();
    void Zip1Progress(int percent);
    void UnZip1Progress(int percent);

    // The last part of a path when it holds ".zip", else empty.
    static QString ArchiveFileName(const QString &path);
    // The path up to and including its last separator.
    static QString ArchiveFolder(const QString &path);

private:
    void createControls();
    void error(const QString &text) const;
    void result(const QString &text) const;
    bool askYes(const QString &text, bool okCancel = false) const;
    void setProgress(int percent);
    // The open-file dialog: its file name stays from one use to the next.
    QString openDialog(const QString &title, const QString &folder, const QString &filter);

    QString m_openFileName;
    QString m_openFolder;
};

// The maintenance window of the run; set by its constructor, cleared by its destructor.
extern TConvert_data *Convert_data;

} // namespace data
