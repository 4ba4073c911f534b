/*
 * Builds a fixed-size window for editing a firm table kept in a file the user picks. Button1 loads
 * the chosen file into CDS1 through a table document held in m_file, and until then Add and Delete
 * stay disabled and do nothing. The grid and the four bound edits share DataSource1, so the
 * current row shows in both. Each inserted row gets a firm number one above the largest present,
 * through numberNewRow on afterInsert. Before another file is read and when the window closes,
 * writeBack saves the rows into the file that is open.
 */
#include "firm_editor/firmeditor.h"

#include "platform/skin/messageboxes.h"
#include "platform/system/programfolder.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/dbcontrols.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The captions here are Cyrillic UTF-8 literals, so each goes through this conversion.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

const char *const kFileName = "Sprown_car.cds";

// The field names are the same ones the four bound edits use; the number, phone and OKPO columns
// are centred.
QList<platform::GridColumn> firmColumns()
{
    const auto column = [](const char *field, const char *title, int width, bool centred) {
        platform::GridColumn c = platform::gridColumn(field, title, width);
        if (centred)
            c.alignment = Qt::AlignCenter;
        return c;
    };
    return {
        column("Index_own", "№ п/п", 45, true),
        column("Firma_own_car", "Наименование", 150, false),
        column("Adres_car", "Адрес", 300, false),
        column("Phone_car", "Телефон", 65, true),
        column("OKPO_car", "Код ОКПО", 65, true),
    };
}

QPushButton *button(const char *name, const char *caption)
{
    auto *b = new QPushButton(u(caption));
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(u("Редактор наименования фирмы для Kelvoran"));
    createControls();

    platform::connectHandler(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    platform::connectHandler(btAdd, &QPushButton::clicked, this, &TForm1::btAddClick);
    platform::connectHandler(btDel, &QPushButton::clicked, this, &TForm1::btDelClick);
    platform::connectHandler(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(&CDS1, &platform::Dataset::afterInsert, this, &TForm1::numberNewRow);

    // The window keeps the size its layout asks for, so it cannot be resized, and is then centred
    // on the primary screen's free area; without a primary screen it stays where it was placed.
    adjustSize();
    setFixedSize(size());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() = default;

void TForm1::createControls()
{
    auto *central = new QWidget;
    auto *outer = new QVBoxLayout(central);

    Label1 = new QLabel(u("       РЕДАКТИРОВАНИЕ НАЗВАНИЯ ФИРМЫ ДЛЯ ПРОГРАММЫ KELVORAN:\n"
                          "наименование, адрес, телефон и код ОКПО фирмы (сведения, необходимые для\n"
                          "правильного заполнения путевого листа ф.№ 3) хранятся в файле \"Sprown_car.cds\"\n"
                          "в папке Base программы. Чтобы изменить эти сведения или добавить свою фирму,\n"
                          "выберите этот файл кнопкой \"Выбор файла\"."));
    Label1->setObjectName(QStringLiteral("Label1"));
    QPalette blue = Label1->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label1->setPalette(blue);
    outer->addWidget(Label1);

    auto *fileRow = new QHBoxLayout;
    Button1 = button("Button1", "Выбор файла");
    edPath = new QLineEdit;
    edPath->setObjectName(QStringLiteral("edPath"));
    edPath->setReadOnly(true);
    edPath->setAccessibleName(u("Выбранный файл"));
    fileRow->addWidget(Button1);
    fileRow->addWidget(edPath, 1);
    outer->addLayout(fileRow);

    auto *fields = new QGridLayout;
    const auto bound = [this, fields](const char *field, const char *caption, int row) {
        auto *edit = new platform::DBEdit;
        edit->setObjectName(QLatin1String(field));
        edit->setDataSource(&DataSource1);
        edit->setDataField(QLatin1String(field));
        auto *label = new QLabel(u(caption));
        label->setBuddy(edit);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row, 1);
        return edit;
    };
    Firma_own_car = bound("Firma_own_car", "Наименование:", 0);
    Adres_car = bound("Adres_car", "Адрес:", 1);
    Phone_car = bound("Phone_car", "Телефон:", 2);
    OKPO_car = bound("OKPO_car", "Код ОКПО:", 3);
    outer->addLayout(fields);

    auto *buttons = new QHBoxLayout;
    btAdd = button("btAdd", "Добавить");
    btDel = button("btDel", "Удалить");
    BitBtn1 = button("BitBtn1", "Выход");
    // Both stay off until Button1Click has loaded a file.
    btAdd->setEnabled(false);
    btDel->setEnabled(false);
    buttons->addWidget(btAdd);
    buttons->addWidget(btDel);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    outer->addLayout(buttons);

    DBG1 = new platform::DataGrid;
    DBG1->setObjectName(QStringLiteral("DBG1"));
    DBG1->setAccessibleName(u("Фирмы"));
    DBG1->setColumns(firmColumns());
    // The grid only shows and selects rows; changes go through the bound edits.
    DBG1->setReadOnly(true);
    QFont bold = DBG1->horizontalHeader()->font();
    bold.setBold(true);
    DBG1->horizontalHeader()->setFont(bold);
    DBG1->fitColumnsToTitles();
    DBG1->setAutoFitColumns(true);
    DBG1->setFitContents(true);
    DBG1->setDataSource(&DataSource1);
    // The minimum width is both frames plus every column's width after fitting plus a scroll bar;
    // with the declared widths the columns alone come to 45+150+300+65+65 = 625.
    int width = DBG1->frameWidth() * 2;
    for (const platform::GridColumn &c : DBG1->gridColumns())
        width += c.width;
    DBG1->setMinimumWidth(width + DBG1->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    outer->addWidget(DBG1, 1);

    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
}

void TForm1::Button1Click()
{
    // The filter shows as "Sprown_car.cds (Sprown_car.cds)", so only a file of that name is
    // offered, starting in the program's Base folder.
    const QString path = platform::getOpenFileName(u("Выбор файла"), platform::programPath(QStringLiteral("Base")),
                                                   u("%1 (%1)").arg(QLatin1String(kFileName)));
    // A cancelled dialog keeps the file already open.
    if (path.isEmpty())
        return;
    // The rows in memory belong to the file open: written back there before another is read.
    if (m_file)
        writeBack();
    platform::TableDocument chosen(&CDS1, path);
    chosen.load();
    m_file = chosen;
    edPath->setText(QDir::toNativeSeparators(path));
    // Rows are shown by firm number, with the first one current.
    CDS1.setIndexFieldNames(QStringLiteral("Index_own"));
    CDS1.first();
    btAdd->setEnabled(true);
    btDel->setEnabled(true);
}

// A table holding numbers 1, 2 and 5 gives 6 as the next one; an empty table gives 1.
void TForm1::numberNewRow()
{
    // Waybills refer to a firm by its number: every new firm, however its row was begun,
    // takes one no firm has had.
    const int number = CDS1.fieldByName(QStringLiteral("Index_own"))->index();
    int largest = 0;
    for (int i = 0; i < CDS1.recordCount(); ++i)
        largest = std::max(largest, CDS1.valueAt(i, number).toInt());
    // Values that are not numbers count as 0 in this scan.
    CDS1.setStartingValue(QStringLiteral("Index_own"), largest + 1);
}

void TForm1::btAddClick()
{
    if (!m_file)
        return;
    // The row is posted at once, so it is stored with its new number before the user types into
    // the edits.
    CDS1.append();
    CDS1.post();
    Firma_own_car->setFocus();
}

void TForm1::btDelClick()
{
    if (!m_file)
        return;
    // Any pending edit is ended first, so the emptiness check and the number in the question
    // concern the stored row.
    CDS1.checkBrowseMode();
    if (CDS1.isEmpty())
        return;
    const QString question = u("Запись № ") + CDS1.fieldByName(QStringLiteral("Index_own"))->asString()
                             + u(" - будет удалена. Продолжить?");
    if (platform::askQuestion(QStringLiteral("KelvoranEdit"), question, platform::MessageKind::Warning,
                              platform::MessageButtons::YesNo)
        == platform::MessageButton::Yes)
        CDS1.deleteRecord();
}

void TForm1::BitBtn1Click()
{
    close();
}

bool TForm1::FormClose()
{
    // The result of the handler decides, in closeEvent, whether the window closes.
    return platform::runHandler([this] {
        if (m_file)
            writeBack();
    });
}

void TForm1::writeBack()
{
    CDS1.checkBrowseMode();
    // A table with no rows is saved only when the document reports a change, so an empty,
    // untouched file is not rewritten.
    if (CDS1.recordCount() > 0 || m_file->changed())
        m_file->save();
}

void TForm1::closeEvent(QCloseEvent *e)
{
    if (FormClose())
        e->accept();
    else
        e->ignore();
}
