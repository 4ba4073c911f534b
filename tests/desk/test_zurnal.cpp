/*
 * Checks the waybill journal window against a data module of its own in a temporary program
 * folder. It covers the window's controls, menus and setting marks, the colour schemes and their
 * contrast, the calendar and column filters, find and sorting, the start-up tip, the table files
 * written on closing, and the second-copy guard. The fixture points HOME and the program folder at
 * the temporary directory before creating the window, and TearDown restores them together with the
 * hint and termination switches. fillJournal builds five waybills over late February and March
 * 2008 that the filter and sort checks count on. ageAllFiles followed by writtenFiles tells, from
 * modification time and bytes, which table files a close rewrote.
 */
#include "tests/support/accessevents.h"
#include "tests/support/tables.h"
#include "desk/menubutton.h"
#include "desk/mycalendar.h"
#include "desk/zurnal.h"

#include "data/loadfile.h"
#include "data/settings.h"
#include "platform/dataset/tablefile.h"
#include "platform/skin/contrast.h"
#include "platform/skin/hints.h"
#include "platform/skin/skindata.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/system/inifile.h"
#include "platform/system/programfolder.h"
#include "platform/system/terminate.h"
#include "platform/widgets/accessibility.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/finddialog.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QWindow>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using fixtures::u;
using fixtures::addRow;

using platform::MessageButton;
using platform::MessageSource;
using platform::UiRequestKind;
using platform::testing::ScriptedUi;

// The numbers in the dataset's current order, counting only the rows its filter lets through.
QList<int> numbers(const platform::Dataset &t)
{
    return fixtures::intColumn(t, "N_Car_List");
}

// Turns separators into "-" so that a menu's layout compares as one list.
QStringList texts(const QList<QAction *> &actions)
{
    QStringList out;
    for (const QAction *a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// The sixteen table files the closing checks look at. The helpers below skip any of them that is
// not a file.
const QStringList kAllFiles{
    u("List_Cars.cds"),     u("Spravka_Cars.cds"),  u("Spravka_Dispet4er.cds"), u("Firma_client.cds"),
    u("Spravka_Fuel.cds"),  u("Spravka_Voditeli.cds"), u("Sprown_car.cds"),     u("Spravka_Map.cds"),
    u("Rez_Work_Car.cds"),  u("Spravka_Time.cds"),  u("LinkTable.cds"),         u("Naselenie.cds"),
    u("Zima.cds"),          u("Fuel_Benzin.cds"),   u("Fuel_Gaz.cds"),          u("Spravka_TO.cds"),
};

// The journal window on a data module of its own, in a temporary program folder. The
// single-instance guard is per user, so each test takes a home of its own and never
// meets a copy running in a parallel test.
class JournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // HOME is replaced before the window exists, so the per-user guard finds this test's own
        // home. The old value is kept for TearDown.
        m_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
        // Closing the journal in a test must not quit the application the tests run in.
        QApplication::setQuitOnLastWindowClosed(false);
        platform::setProgramFolder(dir.path());
        // Clears the termination flag a second-copy test leaves set.
        platform::resetTerminationRequest();
        // The table files go in Base, which base() builds its paths from.
        QDir(dir.path()).mkpath(QStringLiteral("Base"));
        createJournal();
    }
    void TearDown() override
    {
        platform::FindDialog::setHook({});
        // The window is destroyed before the data module it was attached to.
        zurnal.reset();
        dm.reset();
        platform::setHintsEnabled(true);
        platform::setProgramFolder(QString());
        platform::resetTerminationRequest();
        QApplication::setQuitOnLastWindowClosed(true);
        qputenv("HOME", m_home);
    }

    // Can be called again inside a test, for example to make a new window read the settings file
    // at creation. The old window goes before its module, and the new window is attached to the
    // new module.
    void createJournal()
    {
        zurnal.reset();
        dm.reset();
        zurnal = std::make_unique<TZurnal>();
        dm = std::make_unique<data::TDM>();
        zurnal->AttachDataModule(dm.get());
    }

    // Waybills 55 to 60 of March 2008, two drivers, two cars.
    void fillJournal()
    {
        for (const char *name : {"Иванов И.И.", "Петров П.П."})
            addRow(dm->clVoditeli, {{"Voditel", u(name)}});
        int key = 1;
        for (const char *car : {"А123ВС", "В777ОР"})
            addRow(dm->clCars, {{"Poradk_N", key++}, {"Gos_N", u(car)}});
        struct Row {
            int number;
            int day;
            const char *driver;
            const char *car;
            const char *series;
        };
        // Rows are inserted in the order 55, 57, 56, 60, 58 under keys 1 to 5. Day 28 is placed in
        // February, so 58 is the earliest by date. Series АА covers 55, 57 and 60.
        const Row rows[] = {
            {55, 1, "Иванов И.И.", "А123ВС", "АА"}, {57, 3, "Петров П.П.", "В777ОР", "АА"},
            {56, 5, "Иванов И.И.", "А123ВС", "ББ"}, {60, 6, "Иванов И.И.", "В777ОР", "АА"},
            {58, 28, "Петров П.П.", "А123ВС", "ББ"},
        };
        key = 1;
        for (const Row &r : rows)
            addRow(dm->clPutevki, {{"Poradk_N", key++},
                                   {"N_Car_List", r.number},
                                   {"Date_Car_List", QDate(2008, r.day == 28 ? 2 : 3, r.day)},
                                   {"Voditel", u(r.driver)},
                                   {"Gos_N", u(r.car)},
                                   {"Seria_Car_List", u(r.series)}});
        dm->clPutevki.first();
    }

    platform::IniFile ini() const { return platform::IniFile(platform::settingsFilePath()); }
    QString base(const QString &file) const { return dir.filePath(QStringLiteral("Base/") + file); }
    platform::DataGrid *grid() const { return zurnal->Grid_Zurnal; }

    // --- the calendar under the mouse
    QPoint dayCell(int day) const
    {
        QTableView *view = zurnal->MyCalendar1->dayView();
        const QAbstractItemModel *model = view->model();
        for (int r = 1; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->index(r, c).data(Qt::DisplayRole).toString() == QString::number(day))
                    return view->visualRect(model->index(r, c)).center();
        ADD_FAILURE() << "no cell for day " << day;
        return QPoint();
    }
    // Sends the press and the release straight to the view's viewport with the same modifiers. The
    // button is held on the press and released on the release.
    void clickDay(int day, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *viewport = zurnal->MyCalendar1->dayView()->viewport();
        const QPointF pos(dayCell(day));
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent e(type, pos, viewport->mapToGlobal(pos), Qt::LeftButton, buttons, mods);
            QApplication::sendEvent(viewport, &e);
        }
    }
    void showMarch2008()
    {
        zurnal->show();
        // 10 March puts the calendar on March 2008. processEvents lets the view lay out before
        // cells are measured.
        zurnal->MyCalendar1->setDate(QDate(2008, 3, 10));
        QApplication::processEvents();
    }

    // --- table files
    void writeAllTables()
    {
        // Writes each table in load order, so every file exists before the files are aged.
        for (const data::TableEntry &e : dm->loadOrder())
            data::SaveTableFile(e.table, e.fileName);
    }
    // Dates every file to kOld and keeps its bytes. A file that cannot be opened for read and
    // write, such as a folder standing at its path, is left out.
    void ageAllFiles()
    {
        for (const QString &f : kAllFiles) {
            QFile file(base(f));
            if (!file.open(QIODevice::ReadWrite))
                continue; // not a file
            file.setFileTime(kOld, QFileDevice::FileModificationTime);
            m_bytes[f] = file.readAll();
        }
    }
    // A file counts as written when its modification time is later than the kOld it was given by
    // ageAllFiles.
    bool written(const QString &f) const { return QFileInfo(base(f)).lastModified() > kOld; }
    // Lists the rewritten files. Each file that was not rewritten must still hold exactly the
    // bytes kept by ageAllFiles.
    QStringList writtenFiles() const
    {
        QStringList out;
        for (const QString &f : kAllFiles) {
            if (!QFileInfo(base(f)).isFile())
                continue;
            if (written(f)) {
                out << f;
            } else {
                QFile file(base(f));
                if (file.open(QIODevice::ReadOnly)) {
                    EXPECT_EQ(file.readAll(), m_bytes.value(f)) << f.toStdString();
                }
            }
        }
        return out;
    }

    // A fixed time in the past, so any real write gives a later modification time.
    const QDateTime kOld{QDate(2001, 1, 1), QTime(12, 0)};
    QTemporaryDir dir;
    std::unique_ptr<TZurnal> zurnal;
    std::unique_ptr<data::TDM> dm;

private:
    QByteArray m_home;
    QHash<QString, QByteArray> m_bytes;
};

// --- layout -------------------------------------------------------------------------

TEST_F(JournalTest, WindowControlsTextsAndHints)
{
    EXPECT_EQ(Zurnal, zurnal.get());
    EXPECT_EQ(zurnal->windowTitle(), "Журнал путевых листов");
    ASSERT_NE(AppIni, nullptr);
    EXPECT_EQ(AppIni->fileName(), platform::settingsFilePath());
    // The name of the single-instance guard.
    EXPECT_EQ(zurnal->InstanceAtomName(), "OnlyOneПутевой лист ф.3");

    struct Control {
        QWidget *widget;
        const char *text; // nullptr: no text to check
        const char *hint;
    };
    const Control controls[] = {
        {zurnal->btSpravo4n, "СПРАВОЧНИКИ", "Сведения об автомобилях, водителях, диспетчерах..."},
        {zurnal->btTO, "ОБСЛУЖИВАНИЕ", "Сведения о проведенном ТО"},
        {zurnal->btAnaliz, "АНАЛИЗ РАБОТ", "Отчеты о работе легковых автомобилей"},
        {zurnal->btArxiv, "АРХИВАЦИЯ", "Сохранение / восстановление информации о путевых листах"},
        {zurnal->btExit, "ВЫХОД", "Выход из программы"},
        {zurnal->bsSkinButton2, "Очистить фильтр", "Отмена фильтрации записей в журнале путевых листов"},
        {zurnal->btFind_A, nullptr, "Поиск путевого листа по номеру"},
        {zurnal->Find_A, nullptr, "Введите в это поле первые цифры искомого номера путевого листа"},
        {zurnal->btAdd, "ДОБАВИТЬ", "Добавить/Копировать/Удалить путевой лист"},
        {zurnal->btChange, "ИЗМЕНИТЬ", "Редактировать путевой лист/Печатать путевые листы на период"},
        {zurnal->btPrn_Lst, "ПЕЧАТЬ", "Печать группы путевых листов/Печать журнала путевых листов"},
    };
    for (const Control &c : controls) {
        SCOPED_TRACE(c.hint);
        if (c.text) {
            EXPECT_EQ(qobject_cast<QToolButton *>(c.widget)->text(), u(c.text));
        }
        EXPECT_EQ(c.widget->toolTip(), u(c.hint));
    }
    // The find button shows a picture only: either it has no text or its style is icon-only.
    EXPECT_TRUE(zurnal->btFind_A->text().isEmpty() || zurnal->btFind_A->toolButtonStyle() == Qt::ToolButtonIconOnly);
    EXPECT_TRUE(zurnal->MyCalendar1->toolTip().contains(u("Очистить фильтр")));
    EXPECT_EQ(zurnal->MyCalendar1->Date(), QDate::currentDate());
    EXPECT_EQ(zurnal->MyCalendar1->EndDate(), QDate::currentDate());
    EXPECT_TRUE(zurnal->MyCalendar1->MultiSelect());

    // The menu buttons: items with their hints; the first one selected; choosing another
    // in the drop-down selects it.
    const auto hints = [](const TMenuButton *b) {
        QStringList out;
        for (const QAction *a : b->items())
            out << a->toolTip();
        return out;
    };
    EXPECT_EQ(texts(zurnal->btAdd->items()), (QStringList{u("ДОБАВИТЬ"), u("КОПИРОВАТЬ"), u("УДАЛИТЬ")}));
    EXPECT_EQ(hints(zurnal->btAdd),
              (QStringList{u("Добавление нового путевого листа"), u("Копирование путевого листа"),
                           u("Удаление путевого листа")}));
    EXPECT_EQ(texts(zurnal->btChange->items()), (QStringList{u("ИЗМЕНИТЬ"), u("НА ПЕРИОД")}));
    EXPECT_EQ(hints(zurnal->btChange), (QStringList{u("Редактирование информации в путевом листе"),
                                                    u("Формирование путевых листов на несколько дней вперед")}));
    EXPECT_EQ(texts(zurnal->btPrn_Lst->items()), (QStringList{u("ПЕЧАТЬ"), u("ЖУРНАЛ")}));
    for (const TMenuButton *b : {zurnal->btAdd, zurnal->btChange, zurnal->btPrn_Lst}) {
        EXPECT_EQ(b->selectedIndex(), 0);
        EXPECT_EQ(b->popupMode(), QToolButton::MenuButtonPopup);
    }
    zurnal->btChange->itemsMenu()->actions().at(1)->trigger();
    EXPECT_EQ(zurnal->btChange->selectedCaption(), "НА ПЕРИОД");
    EXPECT_EQ(zurnal->btChange->text(), "НА ПЕРИОД");

    // The grid.
    platform::DataGrid *g = grid();
    EXPECT_EQ(g->objectName(), "Grid_Zurnal");
    EXPECT_EQ(g->dataSource(), &dm->dsPutevki);
    const QList<platform::GridColumn> &cols = g->gridColumns();
    ASSERT_EQ(cols.size(), 5);
    struct Column {
        const char *field;
        const char *title;
        int width;
        bool fixed;
        platform::DataSource *list;
    };
    const Column expected[] = {
        {"N_Car_List", "№ Путевки", 78, true, nullptr},
        {"Date_Car_List", "Дата", 61, true, nullptr},
        {"Voditel", "Водитель", 115, false, &dm->dsVoditeli},
        {"Gos_N", "Гос. номер авто", 99, true, &dm->dsCars},
        {"Seria_Car_List", "Серия путевки", 97, false, nullptr},
    };
    // Column 0's design width is 78. The scale found from it must widen every column alike, to
    // within one pixel.
    const double scale = cols[0].width / 78.0; // the design widths, widened alike for the font
    EXPECT_GE(scale, 1.0);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cols[i].field, u(expected[i].field));
        EXPECT_EQ(cols[i].title, u(expected[i].title));
        EXPECT_NEAR(cols[i].width, expected[i].width * scale, 1.0);
        EXPECT_EQ(cols[i].fixedWidth, expected[i].fixed);
        EXPECT_EQ(cols[i].filterListSource, expected[i].list);
    }
    EXPECT_EQ(cols[2].filterListField, "Voditel");
    EXPECT_EQ(cols[3].filterListField, "Gos_N");
    EXPECT_TRUE(g->isReadOnly());
    EXPECT_EQ(g->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(g->titleSorting());
    EXPECT_TRUE(g->isFilterRowVisible());
    EXPECT_TRUE(g->findDialogEnabled());

    // Coloured from the scheme once at creation.
    const platform::SkinColors builtin = platform::SkinData::builtinColors();
    // The grid takes the built-in scheme's window and button colours when created.
    EXPECT_EQ(g->palette().color(QPalette::Base), builtin.window);
    EXPECT_EQ(g->palette().color(QPalette::Button), builtin.buttonFace);
}

// The keyboard starts in the journal, not on the first large button.
TEST_F(JournalTest, TheGridHasTheFocusWhenTheJournalIsShown)
{
    fillJournal();
    zurnal->show();
    zurnal->activateWindow();
    // Waits up to 50 rounds of 10 ms for the window manager to activate the journal.
    for (int i = 0; i < 50 && QApplication::activeWindow() != zurnal.get(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(QApplication::activeWindow(), zurnal.get());
    EXPECT_EQ(QApplication::focusWidget(), grid());
    EXPECT_TRUE(grid()->hasFocus());
}

// Hidden for a work window and shown again, the journal asks for the place it had: a
// window manager places a window whose place is not asked anew at each showing.
TEST_F(JournalTest, ShownAgainTheJournalAsksForThePlaceItHad)
{
    zurnal->show();
    zurnal->move(140, 90);
    QApplication::processEvents();
    const QRect place = zurnal->geometry();
    for (int cycle = 0; cycle < 3; ++cycle) {
        zurnal->hide();
        // Clearing WA_Moved marks the place as given by the window manager. The journal must set
        // the attribute again on showing, and so ask for its old place.
        zurnal->setAttribute(Qt::WA_Moved, false); // a place the window manager gave, not the program
        zurnal->show();
        QApplication::processEvents();
        EXPECT_TRUE(zurnal->testAttribute(Qt::WA_Moved)) << cycle;
        EXPECT_EQ(zurnal->geometry(), place) << cycle;
        // The native window must hold the place too, not only the widget.
        EXPECT_EQ(zurnal->windowHandle()->geometry(), place) << cycle;
    }
}

TEST_F(JournalTest, MenusItemsAndStartingMarks)
{
    const QMenuBar *bar = zurnal->menuBar();
    EXPECT_EQ(texts(bar->actions()), (QStringList{u("&Программа"), u("Сервис"), u("&Настройки"), u("П&омощь")}));
    EXPECT_EQ(texts(zurnal->mnuProgram->actions()),
              (QStringList{u("Справочники"), u("Обслуживание"), u("Анализ работ"), u("-"), u("Выход")}));
    EXPECT_EQ(texts(zurnal->mnuService->actions()), (QStringList{u("Архивация"), u("Импорт данных")}));
    EXPECT_EQ(texts(zurnal->mnuSettings->actions()),
              (QStringList{u("Выбрать расцветку"), u("-"), u("Число знаков после запятой"), u("Печать"),
                           u("Период автоматической архивации"), u("Показать/скрыть")}));
    EXPECT_EQ(texts(zurnal->mnuHelp->actions()), (QStringList{u("О программе")}));
    EXPECT_EQ(texts(zurnal->mnuPower->actions()), (QStringList{u("0"), u("1"), u("2"), u("3"), u("4")}));
    EXPECT_EQ(texts(zurnal->mnuPrint->actions()),
              (QStringList{u("На бланке А5"), u("На бланке А4"), u("  Пояснения в отчетах")}));
    EXPECT_EQ(texts(zurnal->mnuPeriodArxiv->actions()),
              (QStringList{u("раз в 5 дней"), u("раз в 10 дней"), u("раз в 20 дней")}));
    EXPECT_EQ(texts(zurnal->mnuShowHide->actions()), (QStringList{u("Подсказки в программе")}));
    // Settings Show/Hide opens on the hints item.
    EXPECT_EQ(zurnal->mnuShowHide->defaultAction(), zurnal->mnuShowHide_Podskaz);

    // Marks of a start without a settings file.
    for (QAction *a : {zurnal->mnuPower_2, zurnal->mnuPrint_A5, zurnal->mnuPrint_P, zurnal->mnuPeriodArxiv_10,
                       zurnal->mnuShowHide_Podskaz})
        EXPECT_TRUE(a->isChecked()) << a->text().toStdString();
    for (QAction *a : {zurnal->mnuPower_0, zurnal->mnuPower_4, zurnal->mnuPrint_A4, zurnal->mnuPeriodArxiv_20})
        EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
    // The precision items form one exclusive group. The explanations check stands alone, outside
    // any group.
    EXPECT_TRUE(zurnal->mnuPower_0->actionGroup()->isExclusive());
    EXPECT_EQ(zurnal->mnuPrint_P->actionGroup(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(platform::settingsFilePath())); // nothing written at creation

    // The two check items follow the file when the window is created.
    {
        platform::IniFile settings = ini();
        settings.writeString(u("Печать"), u("Печать пояснений"), u("0"));
        settings.writeString(u("ShowTip"), u("Подсказки в программе"), u("0"));
    }
    // A window created after the file was written reads both check items from it.
    createJournal();
    EXPECT_FALSE(zurnal->mnuPrint_P->isChecked());
    EXPECT_FALSE(zurnal->mnuShowHide_Podskaz->isChecked());
}

// --- settings menu ------------------------------------------------------------------

TEST_F(JournalTest, CheckMarksFollowTheFileWhenASubmenuOpensAndChoicesWriteIt)
{
    platform::IniFile settings = ini();
    const auto value = [&](const char *section, const char *key) {
        return settings.readString(u(section), u(key), u("<absent>"));
    };

    // Blank: the file decides the radio marks on opening; a choice writes "1"/"0".
    settings.writeString(u("Печать"), u("Бланк А4"), u("1"));
    // Emitting aboutToShow mimics opening the submenu, which is when the marks are read from the
    // file.
    emit zurnal->mnuPrint->aboutToShow();
    EXPECT_TRUE(zurnal->mnuPrint_A4->isChecked());
    EXPECT_FALSE(zurnal->mnuPrint_A5->isChecked());
    zurnal->mnuPrint_A5->trigger();
    EXPECT_EQ(value("Печать", "Бланк А4"), "0");
    EXPECT_TRUE(zurnal->mnuPrint_A5->isChecked());
    EXPECT_FALSE(zurnal->mnuPrint_A4->isChecked());
    zurnal->mnuPrint_A4->trigger();
    EXPECT_EQ(value("Печать", "Бланк А4"), "1");

    // Precision: a value outside 0..4 written by hand leaves the marks as they are.
    zurnal->mnuPower_3->trigger();
    EXPECT_EQ(value("Печать", "Точность"), "3");
    // A precision of 7 written by hand is ignored when the submenu opens. Mark 3 stays checked and
    // the file is left unchanged.
    settings.writeString(u("Печать"), u("Точность"), u("7"));
    emit zurnal->mnuPower->aboutToShow();
    EXPECT_TRUE(zurnal->mnuPower_3->isChecked());
    EXPECT_EQ(value("Печать", "Точность"), "7"); // nothing corrected
    settings.writeString(u("Печать"), u("Точность"), u("0"));
    emit zurnal->mnuPower->aboutToShow();
    EXPECT_TRUE(zurnal->mnuPower_0->isChecked());
    EXPECT_FALSE(zurnal->mnuPower_3->isChecked());

    // Archive period: 5, 10 and 20 only.
    zurnal->mnuPeriodArxiv_20->trigger();
    EXPECT_EQ(value("Архивация", "Период архивации"), "20");
    // A period of 7 is not among 5, 10 and 20, so the mark stays on 20.
    settings.writeString(u("Архивация"), u("Период архивации"), u("7"));
    emit zurnal->mnuPeriodArxiv->aboutToShow();
    EXPECT_TRUE(zurnal->mnuPeriodArxiv_20->isChecked());
    settings.writeString(u("Архивация"), u("Период архивации"), u("5"));
    emit zurnal->mnuPeriodArxiv->aboutToShow();
    EXPECT_TRUE(zurnal->mnuPeriodArxiv_5->isChecked());
    EXPECT_FALSE(zurnal->mnuPeriodArxiv_20->isChecked());

    // The two check items toggle themselves and write the new state.
    zurnal->mnuPrint_P->trigger();
    EXPECT_FALSE(zurnal->mnuPrint_P->isChecked());
    EXPECT_EQ(value("Печать", "Печать пояснений"), "0");
    zurnal->mnuPrint_P->trigger();
    EXPECT_EQ(value("Печать", "Печать пояснений"), "1");

    zurnal->mnuShowHide_Podskaz->trigger();
    EXPECT_FALSE(zurnal->mnuShowHide_Podskaz->isChecked());
    EXPECT_EQ(value("ShowTip", "Подсказки в программе"), "0");
    // Turning hints off in the menu also turns them off program-wide.
    EXPECT_FALSE(platform::hintsEnabled());
    zurnal->mnuShowHide_Podskaz->trigger();
    EXPECT_EQ(value("ShowTip", "Подсказки в программе"), "1");
    EXPECT_TRUE(platform::hintsEnabled());
}

TEST_F(JournalTest, AFailedSettingsWriteGoesToTheErrorBox)
{
    // A folder at the settings path makes any write to the settings file fail.
    ASSERT_TRUE(QDir().mkpath(platform::settingsFilePath())); // a folder where the file should be
    ScriptedUi ui;
    // The scripted Ok answers the one error box that is expected.
    ui.press(MessageButton::Ok);
    zurnal->mnuPower_4->trigger();
    ASSERT_EQ(ui.count(), 1);
    EXPECT_EQ(ui.last().source, MessageSource::AppError);
    EXPECT_TRUE(ui.last().text.contains(u("файл настроек"))) << ui.last().text.toStdString();
}

TEST_F(JournalTest, ChoosingAColourSchemeAppliesItStoresItsPathAndRecoloursTheGrid)
{
    const auto scheme = [&](const char *folder, const QByteArray &text) {
        QDir(dir.path()).mkpath(QStringLiteral("Skins/") + u(folder));
        QFile f(dir.filePath(QStringLiteral("Skins/") + u(folder) + QStringLiteral("/skin.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    scheme("Steel", "[Window]\nColor=#d3dbe4\nText=#1a2633\n[Button]\nFace=#bccad8\nText=#142030\n"
                    "[Highlight]\nColor=#3f6e9e\nText=#ffffff\n[Edit]\nBase=#f2f6fa\nAlternateBase=#e2eaf2\n"
                    "[Title]\nColor=#2f4a66\nText=#eef4fa\n");
    // A scheme without most of its sections, which the loader is expected to refuse.
    scheme("Broken", "[Window]\nColor=#000000\n");
    const QString skinKey = u("Skin");
    const QString section = u("Расцветка");

    ScriptedUi ui;
    // An empty choice is a cancelled dialog: no path is stored and the built-in scheme stays.
    ui.choose(UiRequestKind::SkinFolder, QString()); // cancelled
    zurnal->mnuSelectSkin->trigger();
    EXPECT_EQ(ui.last().items, (QStringList{u("Broken"), u("Steel")}));
    EXPECT_EQ(ui.last().directory, QDir::toNativeSeparators(dir.filePath(QStringLiteral("Skins"))));
    EXPECT_FALSE(ini().valueExists(section, skinKey));
    EXPECT_TRUE(dm->bsSkinData1.isBuiltin());

    ui.choose(UiRequestKind::SkinFolder, u("Steel"));
    zurnal->mnuSelectSkin->trigger();
    // The stored path is relative to the program folder and uses backslashes.
    EXPECT_EQ(ini().readString(section, skinKey, QString()), "Skins\\Steel\\skin.ini");
    EXPECT_EQ(QFileInfo(dm->bsSkinData1.fileName()).canonicalFilePath(),
              QFileInfo(dir.filePath(QStringLiteral("Skins/Steel/skin.ini"))).canonicalFilePath());
    const QPalette pal = grid()->palette();
    EXPECT_EQ(pal.color(QPalette::Button), QColor(u("#bccad8")));     // fixed cells: button face
    EXPECT_EQ(pal.color(QPalette::Base), QColor(u("#d3dbe4")));       // the grid: window
    EXPECT_EQ(pal.color(QPalette::Text), QColor(u("#1a2633")));       // text: window text
    EXPECT_EQ(pal.color(QPalette::ButtonText), QColor(u("#142030"))); // titles: button text
    EXPECT_EQ(grid()->viewport()->palette().color(QPalette::Base), QColor(u("#d3dbe4")));
    EXPECT_EQ(grid()->horizontalHeader()->palette().color(QPalette::Button), QColor(u("#bccad8")));

    // A scheme that does not read leaves the colours; its path is stored all the same.
    ui.choose(UiRequestKind::SkinFolder, u("Broken"));
    zurnal->mnuSelectSkin->trigger();
    // The dialog opens on the scheme now in use.
    EXPECT_EQ(ui.last().selectedItem, "Steel");
    // The Broken path is stored even though its load failed, while the Steel colours and name stay
    // in use.
    EXPECT_EQ(ini().readString(section, skinKey, QString()), "Skins\\Broken\\skin.ini");
    EXPECT_EQ(dm->bsSkinData1.name(), "Steel");
    EXPECT_EQ(grid()->palette().color(QPalette::Base), QColor(u("#d3dbe4")));

    // Loading the built-in scheme recolours the grid at once, without any menu action.
    dm->bsSkinData1.loadBuiltin();
    EXPECT_EQ(grid()->palette().color(QPalette::Base), platform::SkinData::builtinColors().window);
}

// How well a picture stands out from the button face: the median contrast of its outline
// (the pixels that show, next to ones that do not) laid on the face.
double outlineContrast(const QIcon &icon, const QColor &face)
{
    // Rendered at 32 × 32. A pixel shows when its alpha is at least 128.
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    const auto shows = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qAlpha(image.pixel(x, y)) >= 128;
    };
    QList<double> ratios;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Keeps only outline pixels: those that show with at least one of their four
            // neighbours not showing. A neighbour outside the image counts as not showing.
            if (!shows(x, y) || (shows(x - 1, y) && shows(x + 1, y) && shows(x, y - 1) && shows(x, y + 1)))
                continue;
            const QRgb p = image.pixel(x, y);
            const double a = qAlpha(p) / 255.0;
            // Lays the pixel over the face by its alpha. For example, alpha 0.5 with channel 0
            // over face 200 gives 100.
            const auto on = [a](int c, int f) { return int(c * a + f * (1 - a) + 0.5); };
            ratios << platform::contrastRatio(
                QColor(on(qRed(p), face.red()), on(qGreen(p), face.green()), on(qBlue(p), face.blue())), face);
        }
    // A picture with no outline scores 0 and fails the 3:1 check.
    if (ratios.isEmpty())
        return 0;
    std::sort(ratios.begin(), ratios.end());
    // For an even count this takes the upper of the two middle values.
    return ratios[ratios.size() / 2];
}

// Under the built-in and every shipped scheme, text reads at 4.5:1 at least on windows,
// buttons, edit fields, selections, the menu bar and, for the calendar's weekends, on the
// calendar; the black pictures of the buttons stand out at 3:1 from the button face.
TEST_F(JournalTest, EveryShippedSchemeKeepsTextAndPicturesReadable)
{
    zurnal->show();
    const QDir skins(QStringLiteral(KELVORAN_SOURCE_DIR "/resources/Skins"));
    // An empty path marks the built-in scheme in the loop below.
    QStringList schemes{QString()}; // the built-in one
    for (const QString &folder : skins.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        schemes << skins.filePath(folder + QStringLiteral("/skin.ini"));
    // At least the built-in scheme and four shipped ones.
    ASSERT_GE(schemes.size(), 5);
    platform::SkinData &skin = dm->bsSkinData1;
    for (const QString &file : schemes) {
        SCOPED_TRACE(file.isEmpty() ? std::string("built-in") : file.toStdString());
        if (file.isEmpty())
            skin.loadBuiltin();
        else
            ASSERT_TRUE(skin.loadFromFile(file));
        const platform::SkinColors &c = skin.colors();
        struct Pair {
            const char *what;
            QColor text;
            QColor back;
        };
        for (const Pair &p : {Pair{"text on window", c.windowText, c.window},
                              Pair{"text on button", c.buttonText, c.buttonFace},
                              Pair{"text in edit fields", c.windowText, c.base},
                              Pair{"selected text", c.highlightText, c.highlight},
                              Pair{"menu bar", c.titleText, c.titleBar}})
            EXPECT_GE(platform::contrastRatio(p.text, p.back), 4.5) << p.what;

        const QPalette calendar = zurnal->MyCalendar1->palette();
        // The calendar takes its background from the scheme's edit-field base.
        EXPECT_EQ(calendar.color(QPalette::Base), c.base);
        for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday}) {
            const QColor weekend = zurnal->MyCalendar1->weekdayTextFormat(day).foreground().color();
            // Weekend days must read on both the plain and the alternate background.
            EXPECT_GE(platform::contrastRatio(weekend, calendar.color(QPalette::Base)), 4.5) << "weekend";
            EXPECT_GE(platform::contrastRatio(weekend, calendar.color(QPalette::AlternateBase)), 4.5) << "weekend";
        }

        for (const QToolButton *b : {zurnal->btExit, zurnal->btAnaliz, zurnal->btSpravo4n})
            EXPECT_GE(outlineContrast(b->icon(), c.buttonFace), 3.0) << b->objectName().toStdString();
    }
    // Puts the built-in scheme back for whatever follows.
    skin.loadBuiltin();
}

// --- filters, find, sorting ----------------------------------------------------------

TEST_F(JournalTest, CalendarExpressionsReachTheDateCellAndCombineWithTheDriver)
{
    fillJournal();
    showMarch2008();

    // A single day becomes an exact date in the date column: only 56 is dated 5 March.
    clickDay(5);
    EXPECT_EQ(grid()->filterExpression(1), "05.03.2008");
    EXPECT_EQ(numbers(dm->clPutevki), QList<int>({56}));

    clickDay(1);
    // Shift extends the selection from day 1 to day 5, giving 55, 57 and 56 in their row order.
    clickDay(5, Qt::ShiftModifier);
    EXPECT_EQ(grid()->filterExpression(1), ">=01.03.2008 and <=05.03.2008");
    EXPECT_EQ(numbers(dm->clPutevki), QList<int>({55, 57, 56}));

    // A range over the end of February compares dates, not their texts.
    clickDay(3);
    clickDay(28, Qt::ShiftModifier); // 28 February, in the first row of March
    EXPECT_EQ(grid()->filterExpression(1), ">=28.02.2008 and <=03.03.2008");
    // Compared as text, "28.02" sorts above "03.03" and the range would be empty. Compared as
    // dates it takes 58 together with 55 and 57.
    EXPECT_EQ(numbers(dm->clPutevki), QList<int>({55, 57, 58}));
    // The calendar is put back on March and 1 to 5 selected again before the driver is chosen.
    showMarch2008();
    clickDay(1);
    clickDay(5, Qt::ShiftModifier);

    // A driver from the column's list keeps the range.
    auto *drivers = qobject_cast<QComboBox *>(grid()->filterCell(2));
    ASSERT_NE(drivers, nullptr);
    // The list is opened and closed as a user would before choosing.
    drivers->showPopup();
    drivers->hidePopup();
    const int ivanov = drivers->findText(u("Иванов И.И."));
    ASSERT_GE(ivanov, 0);
    // Choosing Иванов keeps the date range: 55 and 56 are his among 55, 57 and 56.
    emit drivers->activated(ivanov);
    EXPECT_EQ(numbers(dm->clPutevki), QList<int>({55, 56}));

    // A new day replaces the range but keeps the driver, so 60 is his only waybill on the 6th.
    clickDay(6);
    EXPECT_EQ(grid()->filterExpression(2), "Иванов И.И.");
    EXPECT_EQ(numbers(dm->clPutevki), QList<int>({60}));
    clickDay(3);
    EXPECT_TRUE(numbers(dm->clPutevki).isEmpty()); // 57 is Петров's
}

TEST_F(JournalTest, ClearingTheFilterLeavesTheSeriesCellAndSelectsToday)
{
    fillJournal();
    zurnal->MyCalendar1->setDate(QDate(2008, 3, 1));
    zurnal->MyCalendar1->setEndDate(QDate(2008, 3, 5));
    // The five cells together match nothing: of the numbers from 56 up dated 1 to 5 March, only 56
    // qualifies, and it is series ББ.
    grid()->setFilterExpression(0, u(">=56"));
    grid()->setFilterExpression(1, u(">=01.03.2008 and <=05.03.2008"));
    grid()->setFilterExpression(2, u("Иванов И.И."));
    grid()->setFilterExpression(3, u("А123ВС"));
    grid()->setFilterExpression(4, u("АА"));
    ASSERT_TRUE(grid()->applyFilter());
    EXPECT_TRUE(numbers(dm->clPutevki).isEmpty());

    // Clearing empties number, date, driver and car. The series cell stays, leaving 55, 57 and 60
    // of series АА.
    zurnal->bsSkinButton2->click();
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(grid()->filterExpression(c).isEmpty()) << c;
    EXPECT_EQ(grid()->filterExpression(4), "АА");
    EXPECT_EQ(dm->clPutevki.filter(), "Seria_Car_List='АА'");
    EXPECT_EQ(numbers(dm->clPutevki), QList<int>({55, 57, 60}));
    EXPECT_EQ(zurnal->MyCalendar1->Date(), QDate::currentDate());
    EXPECT_EQ(zurnal->MyCalendar1->EndDate(), QDate::currentDate());
    EXPECT_TRUE(zurnal->MyCalendar1->MultiSelect());
}

// "Очистить фильтр" announces what the journal then holds, the calendar taking no focus
// on the way.
using JournalEvents = JournalTest;
TEST_F(JournalEvents, ClearingTheFilterAnnouncesTheWaybillsShown)
{
    platform::installAccessibility();
    fixtures::AccessEvents told;
    fillJournal();
    zurnal->show();
    QApplication::setActiveWindow(zurnal.get());
    QToolButton *clear = zurnal->bsSkinButton2;
    // Filtering from 58 up leaves two waybills, so the count of five announced after clearing
    // differs from what was shown.
    grid()->setFilterExpression(0, u(">=58"));
    ASSERT_TRUE(grid()->applyFilter());
    clear->setFocus();
    told.clear();
    QTest::keyClick(clear, Qt::Key_Space);
    EXPECT_EQ(numbers(dm->clPutevki).size(), 5);
    EXPECT_EQ(told.announced(zurnal.get()), u("Фильтр отменён. Путевых листов в журнале: 5"));
    EXPECT_TRUE(clear->hasFocus());
    if (!told.active())
        GTEST_SKIP() << "no accessibility bridge on this platform: the text checked, the events not";
    EXPECT_EQ(told.count(QAccessible::ObjectShow), 1);
    // No focus event at all, so the calendar never took the focus.
    EXPECT_EQ(told.focused(), std::vector<QObject *>{});
}

TEST_F(JournalTest, FindOpensTheGridsDialogWithTheTextAndEnterActsAsTheButton)
{
    fillJournal();
    QStringList asked;
    // The hook stands in for the grid's find dialog. It records the text it was opened with,
    // expects the search to be limited to a column and runs one search.
    platform::FindDialog::setHook([&](platform::FindDialog &d) {
        asked << d.text();
        EXPECT_FALSE(d.allColumns());
        d.findNext();
    });

    zurnal->btFind_A->click();
    EXPECT_TRUE(asked.isEmpty()); // an empty box: nothing

    zurnal->Find_A->setText(u("57"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return in the number box works as the find button.
    QApplication::sendEvent(zurnal->Find_A, &enter);
    EXPECT_EQ(asked, QStringList{u("57")});
    EXPECT_EQ(dm->clPutevki.fieldByName(u("N_Car_List"))->asInteger(), 57);

    zurnal->Find_A->setText(u("60"));
    zurnal->btFind_A->click();
    EXPECT_EQ(asked, (QStringList{u("57"), u("60")}));
    EXPECT_EQ(dm->clPutevki.fieldByName(u("N_Car_List"))->asInteger(), 60);

    // A waybill above the one found last is found too.
    zurnal->Find_A->setText(u("55"));
    // Finding 55 after 60 shows the search is not limited to rows after the current one.
    zurnal->btFind_A->click();
    EXPECT_EQ(dm->clPutevki.fieldByName(u("N_Car_List"))->asInteger(), 55);
}

TEST_F(JournalTest, TitlesSortByOneColumnOrSeveral)
{
    fillJournal();
    using platform::SortMarker;
    // By date: 58 on 28 February, then 55, 57, 56 and 60 from 1 to 6 March.
    grid()->titleClick(1, false); // the date
    EXPECT_EQ(numbers(dm->clPutevki), QList<int>({58, 55, 57, 56, 60}));
    EXPECT_EQ(grid()->sortMarkers(), QList<SortMarker>({{1, false}}));

    grid()->titleClick(3, false); // the car alone, then the number with it
    // The second argument adds the column to the sort. Cars first (А123ВС: 55, 56, 58; В777ОР: 57,
    // 60), then numbers within each car.
    grid()->titleClick(0, true);
    EXPECT_EQ(grid()->sortMarkers(), QList<SortMarker>({{3, false}, {0, false}}));
    EXPECT_EQ(numbers(dm->clPutevki), QList<int>({55, 56, 58, 57, 60}));
    // Clicking the same added column again reverses it: 58, 56, 55, then 60, 57.
    grid()->titleClick(0, true); // turned
    EXPECT_EQ(grid()->sortMarkers(), QList<SortMarker>({{3, false}, {0, true}}));
    EXPECT_EQ(numbers(dm->clPutevki), QList<int>({58, 56, 55, 60, 57}));
    EXPECT_EQ(dm->clPutevki.indexName(), grid()->sortIndexName());
}

// --- activation -------------------------------------------------------------------------

TEST_F(JournalTest, TheTipIsShownOnceOnTheFirstActivationOnlyForExactlyTrue)
{
    struct Case {
        const char *value; // nullptr: absent
        int shown;
    };
    // Only an absent key or the exact text "true" shows the tip. Upper case, empty and longer
    // texts do not.
    for (const Case &c : {Case{nullptr, 1}, Case{"true", 1}, Case{"TRUE", 0}, Case{"false", 0}, Case{"", 0},
                          Case{"true1", 0}}) {
        SCOPED_TRACE(c.value ? c.value : "<absent>");
        QFile::remove(platform::settingsFilePath());
        if (c.value)
            ini().writeString(u("ShowTip"), u("Подсказки при загрузке программы"), u(c.value));
        createJournal();
        int shown = 0;
        // The hook counts the showings in place of opening the tip dialog.
        zurnal->setTipOfDayHook([&] { ++shown; });
        zurnal->FormActivate();
        // A second activation must not show the tip again.
        zurnal->FormActivate(); // back from another window
        EXPECT_EQ(shown, c.shown);
    }
    // No hook set: nothing happens.
    createJournal();
    zurnal->FormActivate();
}

// --- closing ----------------------------------------------------------------------------

TEST_F(JournalTest, ClosingWritesTwelveTablesInOrderOrThirteenWhenTheOwnerFirmsChanged)
{
    // All files are written, then loaded, then aged, so that closing is the only thing that can
    // rewrite them.
    writeAllTables();
    ASSERT_TRUE(dm->LoadAll());
    fillJournal();
    ageAllFiles();

    const QStringList twelve{u("List_Cars.cds"),       u("Spravka_Cars.cds"),     u("Spravka_Dispet4er.cds"),
                             u("Firma_client.cds"),    u("Spravka_Fuel.cds"),     u("Spravka_Voditeli.cds"),
                             u("Spravka_Map.cds"),     u("Rez_Work_Car.cds"),     u("LinkTable.cds"),
                             u("Fuel_Benzin.cds"),     u("Fuel_Gaz.cds"),         u("Spravka_TO.cds")};
    const auto order = [&] {
        QStringList out;
        // The file name after the first backslash, in the order the journal writes them.
        for (const platform::Dataset *t : dm->journalTables())
            out << dm->fileOf(t).section(QLatin1Char('\\'), 1);
        return out;
    };
    // Straight after loading, the owner firms match their file and are left out of the twelve.
    EXPECT_FALSE(dm->ChangedSinceFile(&dm->clFirma_own));
    EXPECT_EQ(order(), twelve);

    zurnal->show();
    zurnal->btExit->click();
    EXPECT_FALSE(zurnal->isVisible());
    QStringList sorted = twelve;
    sorted.sort();
    // Besides the list, writtenFiles checks that the four other files kept their bytes.
    QStringList got = writtenFiles(); // the others keep their bytes
    got.sort();
    EXPECT_EQ(got, sorted);
    EXPECT_FALSE(written(u("Sprown_car.cds")));
    EXPECT_FALSE(written(u("Spravka_Time.cds")));
    EXPECT_FALSE(written(u("Naselenie.cds")));
    EXPECT_FALSE(written(u("Zima.cds")));

    // The owner firms changed in this run: they are written too, seventh.
    addRow(dm->clFirma_own, {{"Index_own", 1}, {"Firma_own_car", u("ООО «Вектор»")}});
    EXPECT_TRUE(dm->ChangedSinceFile(&dm->clFirma_own));
    QStringList thirteen = twelve;
    thirteen.insert(6, u("Sprown_car.cds"));
    EXPECT_EQ(order(), thirteen);
    ageAllFiles();
    zurnal->show();
    zurnal->mnuExit->trigger();
    EXPECT_FALSE(zurnal->isVisible());
    EXPECT_TRUE(written(u("Sprown_car.cds")));
    // The row added above is the only one in the written file.
    EXPECT_EQ(platform::readTableFile(base(u("Sprown_car.cds"))).rows.size(), 1u);
    EXPECT_FALSE(written(u("Zima.cds")));
    // After the write the table counts as unchanged again.
    EXPECT_FALSE(dm->ChangedSinceFile(&dm->clFirma_own)); // what is on disk now
}

TEST_F(JournalTest, AFailedWriteIsReportedAndKeepsTheWindowOpen)
{
    fillJournal();
    writeAllTables();
    ASSERT_TRUE(QFile::remove(base(u("Spravka_Fuel.cds"))));
    // A folder at the file's path cannot be replaced by a file, so the fifth write in order fails.
    ASSERT_TRUE(QDir().mkpath(base(u("Spravka_Fuel.cds")))); // cannot be replaced by a file
    ageAllFiles();

    zurnal->show();
    {
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        // The failed write makes the close refuse, and a single error box names the file by its
        // native path.
        EXPECT_FALSE(zurnal->close());
        ASSERT_EQ(ui.count(), 1);
        EXPECT_EQ(ui.last().source, MessageSource::AppError);
        EXPECT_TRUE(ui.last().text.contains(QDir::toNativeSeparators(base(u("Spravka_Fuel.cds")))))
            << ui.last().text.toStdString();
    }
    EXPECT_TRUE(zurnal->isVisible());
    QStringList got = writtenFiles();
    got.sort();
    // Only the four files before Spravka_Fuel.cds in the write order were written. Writing stopped
    // at the failure.
    EXPECT_EQ(got, (QStringList{u("Firma_client.cds"), u("List_Cars.cds"), u("Spravka_Cars.cds"),
                                u("Spravka_Dispet4er.cds")}));

    // Once the fault is gone the journal closes.
    ASSERT_TRUE(QDir(base(u("Spravka_Fuel.cds"))).removeRecursively());
    // With the folder gone, the close succeeds and writes the rest, up to the last file,
    // Spravka_TO.cds.
    EXPECT_TRUE(zurnal->close());
    EXPECT_TRUE(written(u("Spravka_Fuel.cds")));
    EXPECT_TRUE(written(u("Spravka_TO.cds")));
}

// --- single instance --------------------------------------------------------------------

TEST_F(JournalTest, ASecondCopyShowsNothingWritesNothingAndBringsTheFirstToTheFront)
{
    EXPECT_FALSE(zurnal->IsSecondCopy());
    EXPECT_FALSE(platform::terminationRequested());
    zurnal->show();
    // The first window is minimized so that the second copy's effect on it can be seen.
    zurnal->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    ASSERT_TRUE(zurnal->isMinimized());

    {
        // Created while the first exists, the second copy asks for termination. Its show does
        // nothing and its close is accepted.
        TZurnal second;
        EXPECT_TRUE(second.IsSecondCopy());
        EXPECT_TRUE(platform::terminationRequested());
        second.show();
        EXPECT_FALSE(second.isVisible());
        EXPECT_TRUE(second.close());

        QElapsedTimer wait;
        wait.start();
        // Restoring the first window may take event rounds, so the loop waits up to 5 s.
        while (zurnal->isMinimized() && wait.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_FALSE(zurnal->isMinimized()); // restored
    }
    // The second copy wrote no tables and no settings file.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Base"))).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(platform::settingsFilePath()));

    // After the first copy ends, the next start runs normally.
    platform::resetTerminationRequest();
    createJournal();
    EXPECT_FALSE(zurnal->IsSecondCopy());
    EXPECT_FALSE(platform::terminationRequested());
}

} // namespace
