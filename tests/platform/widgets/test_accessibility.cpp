// What assistive technology reads from and does to the controls.
#include "widgettest.h"

#include "platform/widgets/accessibility.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/dbcontrols.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace wt;

class Accessibility : public ::testing::Test {
protected:
    void SetUp() override { platform::installAccessibility(); }
    static QAccessibleInterface *iface(QObject *o) { return QAccessible::queryAccessibleInterface(o); }
};

const QAccessible::TextBoundaryType kBoundaries[] = {QAccessible::CharBoundary,      QAccessible::WordBoundary,
                                                      QAccessible::SentenceBoundary,  QAccessible::ParagraphBoundary,
                                                      QAccessible::LineBoundary,      QAccessible::NoBoundary};

// Every boundary at every offset of each text, the end and the ones outside included,
// answers, and answers a piece of the text that lies where it should.
TEST(TextPieces, EveryBoundaryAtEveryOffsetAnswersAConsistentPiece)
{
    using platform::TextPiece;
    const QString texts[] = {QString(), u("Х"), u("слово"), u("Иванов И.И. выехал"),
                             u("Путевой лист выдан. Водитель принят.  "), u("a  b\nc d")};
    for (const QString &text : texts) {
        const int n = int(text.size());
        for (QAccessible::TextBoundaryType b : kBoundaries) {
            for (int offset = -2; offset <= n + 1; ++offset) {
                SCOPED_TRACE(testing::Message() << text.toStdString() << " boundary " << int(b) << " offset " << offset);
                int s[3], e[3];
                QString got[3];
                const TextPiece pieces[] = {TextPiece::Before, TextPiece::At, TextPiece::After};
                for (int i = 0; i < 3; ++i) {
                    got[i] = platform::textPiece(text, offset, b, pieces[i], &s[i], &e[i]);
                    if (s[i] == -1) {
                        EXPECT_EQ(e[i], -1);
                        EXPECT_TRUE(got[i].isEmpty());
                    } else {
                        EXPECT_LE(0, s[i]);
                        EXPECT_LE(s[i], e[i]);
                        EXPECT_LE(e[i], n);
                        EXPECT_EQ(got[i], text.mid(s[i], e[i] - s[i]));
                    }
                }
                const int at = offset == -1 ? n : offset;
                if (text.isEmpty() || at < 0 || at > n) {
                    EXPECT_EQ(s[1], -1);
                    continue;
                }
                if (b == QAccessible::CharBoundary && at == n) {
                    // Nothing after the last character.
                    EXPECT_EQ(s[1], -1);
                    EXPECT_EQ(e[0], n);
                    continue;
                }
                // The piece holds the offset; at the end it is the last piece.
                ASSERT_NE(s[1], -1);
                EXPECT_LE(s[1], at);
                EXPECT_TRUE(at < e[1] || (at == n && e[1] == n && s[1] < n));
                if (b == QAccessible::NoBoundary)
                    continue;
                if (s[0] != -1) {
                    EXPECT_EQ(e[0], s[1]);
                }
                if (s[2] != -1) {
                    EXPECT_EQ(s[2], e[1]);
                }
                EXPECT_EQ(s[0] == -1, s[1] == 0);
            }
        }
    }
}

TEST(TextPieces, WordsAndSentencesAtTheEnd)
{
    using platform::TextPiece;
    struct Case {
        const char *text;
        QAccessible::TextBoundaryType boundary;
        TextPiece piece;
        const char *expected;
    } const cases[] = {
        {"abc def", QAccessible::WordBoundary, TextPiece::At, "def"},
        {"abc def", QAccessible::WordBoundary, TextPiece::Before, " "},
        {"abc def", QAccessible::WordBoundary, TextPiece::After, ""},
        {"abc def ", QAccessible::WordBoundary, TextPiece::At, " "},
        {"Один. Два.", QAccessible::SentenceBoundary, TextPiece::At, "Два."},
        {"Один. Два.", QAccessible::SentenceBoundary, TextPiece::Before, "Один. "},
        {"слово", QAccessible::LineBoundary, TextPiece::At, "слово"},
        {"слово", QAccessible::CharBoundary, TextPiece::Before, "о"},
    };
    for (const Case &c : cases) {
        const QString text = u(c.text);
        int s, e;
        EXPECT_EQ(platform::textPiece(text, int(text.size()), c.boundary, c.piece, &s, &e), u(c.expected)) << c.text;
    }
}

// The edit fields answer through their own text interface: Qt's own one loops for ever
// on these calls.
TEST_F(Accessibility, EditFieldsAnswerWordAndSentenceAtTheirEnd)
{
    QWidget window;
    auto *line = new QLineEdit(u("Иванов И.И."), &window);
    auto *spin = new QSpinBox(&window);
    spin->setRange(0, 999);
    spin->setValue(125);
    auto *number = new QDoubleSpinBox(&window);
    number->setValue(12.5);
    auto *date = new QDateEdit(QDate(2026, 12, 13), &window);
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->addItem(u("09:30"));
    auto *db = new platform::DBEdit(&window);
    db->setText(u("А123ВС 35"));
    for (QWidget *w : std::initializer_list<QWidget *>{line, spin, number, date, combo->lineEdit(), db}) {
        QAccessibleTextInterface *text = iface(w)->textInterface();
        ASSERT_NE(text, nullptr) << w->metaObject()->className();
        const int n = text->characterCount();
        ASSERT_GT(n, 0);
        for (QAccessible::TextBoundaryType b : kBoundaries) {
            int s, e;
            const QString at = text->textAtOffset(n, b, &s, &e);
            if (b != QAccessible::CharBoundary) {
                EXPECT_EQ(e, n) << w->metaObject()->className();
                EXPECT_FALSE(at.isEmpty());
            }
            text->textBeforeOffset(n, b, &s, &e);
            text->textAfterOffset(n, b, &s, &e);
        }
    }
    EXPECT_EQ(iface(spin)->text(QAccessible::Value), u("125"));
    ASSERT_NE(iface(spin)->valueInterface(), nullptr);
    EXPECT_EQ(iface(spin)->valueInterface()->currentValue().toInt(), 125);
}

// A time field with nothing typed reads as empty, not as the separator of its mask, and
// has nothing selected to tell; typed, it reads as shown.
TEST_F(Accessibility, AnEmptyMaskedFieldReadsEmpty)
{
    QLineEdit time;
    time.setInputMask(u("09:99"));
    time.selectAll();
    QAccessibleInterface *field = iface(&time);
    EXPECT_EQ(time.text(), u(":"));
    EXPECT_EQ(field->text(QAccessible::Value), QString());
    EXPECT_EQ(field->textInterface()->characterCount(), 0);
    EXPECT_EQ(field->textInterface()->selectionCount(), 0);
    time.setText(u("0930"));
    time.selectAll();
    EXPECT_EQ(field->text(QAccessible::Value), u("09:30"));
    EXPECT_EQ(field->textInterface()->selectionCount(), 1);
}

// Text written over the bus reaches the field as typing does.
TEST_F(Accessibility, TextWrittenOverTheBusIsTyped)
{
    QLineEdit line;
    int edits = 0;
    QObject::connect(&line, &QLineEdit::textEdited, [&] { ++edits; });
    iface(&line)->editableTextInterface()->insertText(0, u("57"));
    iface(&line)->setText(QAccessible::Value, u("58"));
    EXPECT_EQ(line.text(), u("58"));
    EXPECT_EQ(edits, 2);
    line.setReadOnly(true);
    iface(&line)->setText(QAccessible::Value, u("59"));
    EXPECT_EQ(line.text(), u("58"));
}

TEST_F(Accessibility, SplitButtonOffersPressAndShowMenuAndPressRunsItsAction)
{
    QToolButton button;
    button.setText(u("ДОБАВИТЬ"));
    button.setMenu(new QMenu(&button));
    button.setPopupMode(QToolButton::MenuButtonPopup);
    int clicks = 0;
    QObject::connect(&button, &QToolButton::clicked, [&] { ++clicks; });
    QAccessibleActionInterface *actions = iface(&button)->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction())) << actions->actionNames().join(u(",")).toStdString() << int(iface(&button)->role());
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    EXPECT_EQ(iface(&button)->text(QAccessible::Name), u("ДОБАВИТЬ"));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);

    // Show-menu drops the menu, its first item current, and returns at once; the menu is
    // the button's child.
    button.menu()->addAction(u("КОПИРОВАТЬ"));
    button.show();
    ASSERT_EQ(iface(&button)->childCount(), 1);
    EXPECT_EQ(iface(&button)->child(0)->object(), button.menu());
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(button.menu()->isVisible());
    EXPECT_EQ(button.menu()->activeAction(), button.menu()->actions().first());
    button.menu()->hide();
    EXPECT_EQ(clicks, 1);
}

// Toggled over the bus, a box is clicked as by the user: its click handlers run and a
// bound box writes its field. A box set from code clicks nothing.
TEST_F(Accessibility, ToggleActionClicksCheckBoxesAndRadioButtons)
{
    QWidget window;
    auto *check = new QCheckBox(u("Работа &зимой"), &window);
    auto *radio = new QRadioButton(u("на 1 день"), &window);
    int checkClicks = 0, radioClicks = 0;
    QObject::connect(check, &QCheckBox::clicked, [&] { ++checkClicks; });
    QObject::connect(radio, &QRadioButton::clicked, [&] { ++radioClicks; });
    EXPECT_EQ(iface(check)->role(), QAccessible::CheckBox);
    EXPECT_EQ(iface(check)->text(QAccessible::Name), u("Работа зимой"));
    ASSERT_TRUE(iface(check)->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    iface(check)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(iface(check)->state().checked);
    iface(radio)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(radio->isChecked());
    EXPECT_EQ(checkClicks, 1);
    EXPECT_EQ(radioClicks, 1);
    check->setChecked(false);
    EXPECT_EQ(checkClicks, 1);

    Dataset ds;
    loadJournal(ds, journalRows());
    DataSource source;
    source.setDataset(&ds);
    platform::DBCheckBox bound(u("Поправка"));
    bound.setDataSource(&source);
    bound.setDataField(u("popravka"));
    const bool before = ds.fieldByName(u("popravka"))->asBoolean();
    iface(&bound)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_NE(ds.fieldByName(u("popravka"))->asBoolean(), before);
}

TEST_F(Accessibility, ComboBoxIsNamedByItsCaptionAndReadsItsValue)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(u("&Водитель:"));
    auto *combo = new QComboBox;
    combo->addItems({u("Иванов И.И."), u("Петров П.П.")});
    label->setBuddy(combo);
    layout->addWidget(label);
    layout->addWidget(combo);
    EXPECT_EQ(iface(combo)->role(), QAccessible::ComboBox);
    EXPECT_EQ(iface(combo)->text(QAccessible::Name), u("Водитель:"));
    EXPECT_EQ(iface(combo)->text(QAccessible::Value), u("Иванов И.И."));
    // The value is also its text, which screen readers read when the list has no
    // selected row.
    QAccessibleTextInterface *text = iface(combo)->textInterface();
    ASSERT_NE(text, nullptr);
    int s, e;
    EXPECT_EQ(text->textAtOffset(text->characterCount(), QAccessible::LineBoundary, &s, &e), u("Иванов И.И."));
    EXPECT_EQ(text->text(0, text->characterCount()), u("Иванов И.И."));
    combo->setAccessibleName(u("Водитель"));
    EXPECT_EQ(iface(combo)->text(QAccessible::Name), u("Водитель"));
    // The drop-down list is its child and knows it as its parent.
    QAccessibleInterface *list = iface(combo)->child(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->object(), combo->view());
    EXPECT_EQ(iface(combo)->indexOfChild(list), 0);
    // The edit of an editable box is named as the box.
    combo->setEditable(true);
    EXPECT_EQ(iface(combo->lineEdit())->text(QAccessible::Name), u("Водитель"));
}

TEST_F(Accessibility, TopLevelWidgetIsAWindowAndAPanelAGrouping)
{
    QWidget page(nullptr, Qt::Window);
    page.setWindowTitle(u("Оформление путевого листа"));
    auto *panel = new QFrame(&page);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *line = new QFrame(&page);
    line->setFrameShape(QFrame::HLine);
    EXPECT_EQ(iface(&page)->role(), QAccessible::Window);
    EXPECT_EQ(iface(&page)->text(QAccessible::Name), u("Оформление путевого листа"));
    EXPECT_EQ(iface(panel)->role(), QAccessible::Grouping);
    EXPECT_EQ(iface(line)->role(), QAccessible::Separator);

    // A painted card declared a static text reads its heading and its text.
    auto *card = new QWidget(&page);
    card->setAccessibleName(u("Что нужно знать..."));
    card->setAccessibleDescription(u("Совет"));
    platform::setAccessibleRole(card, QAccessible::StaticText);
    EXPECT_EQ(iface(card)->role(), QAccessible::StaticText);
    EXPECT_EQ(iface(card)->text(QAccessible::Name), u("Что нужно знать...\nСовет"));
}

// Events go out only through the platform's accessibility bridge, that is on a desktop
// with the AT-SPI bus: offscreen these tests skip. Run them with the bus, e.g.
// xvfb-run dbus-run-session with at-spi-bus-launcher started, QT_QPA_PLATFORM=xcb and
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
class AccessibilityEvents : public Accessibility {
protected:
    void SetUp() override
    {
        Accessibility::SetUp();
        QElapsedTimer wait;
        wait.start();
        while (!QAccessible::isActive() && wait.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!QAccessible::isActive())
            GTEST_SKIP() << "no accessibility bridge on this platform";
        events().clear();
        m_previous = QAccessible::installUpdateHandler(&AccessibilityEvents::record);
    }
    void TearDown() override
    {
        if (QAccessible::isActive())
            QAccessible::installUpdateHandler(m_previous);
    }

    struct Event {
        QObject *object;
        QAccessible::Event type;
        int child;
    };
    static std::vector<Event> &events()
    {
        static std::vector<Event> list;
        return list;
    }
    static void record(QAccessibleEvent *e) { events().push_back({e->object(), e->type(), e->child()}); }
    static int focusEvents(QObject *o)
    {
        return int(std::count_if(events().begin(), events().end(),
                                 [o](const Event &e) { return e.object == o && e.type == QAccessible::Focus; }));
    }

private:
    QAccessible::UpdateHandler m_previous = nullptr;
};

// Two grids over the same rows: the journal's, which the user is in, and a hidden
// window's. The cursor moving speaks in the first alone.
TEST_F(AccessibilityEvents, OnlyTheGridTheUserIsInAnnouncesItsCurrentRow)
{
    Dataset ds{u("clPutevki")};
    DataSource src{u("dsPutevki"), &ds};
    loadJournal(ds, journalRows());
    DataGrid shown, hidden;
    for (DataGrid *g : {&shown, &hidden}) {
        g->setColumns({gridColumn("N_Car_List", "№", 60), gridColumn("Voditel", "Водитель", 120)});
        g->setDataSource(&src);
        g->setReadOnly(true);
    }
    shown.show();
    shown.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    shown.setFocus();
    events().clear();
    ds.setRecNo(3);
    ds.setRecNo(4);
    QCoreApplication::processEvents();
    EXPECT_EQ(focusEvents(&hidden), 0);
    EXPECT_GT(focusEvents(&shown), 0);
}

// An edit entered for the first time announces no caret move before its focus: a screen
// reader would take the focus silently.
TEST_F(AccessibilityEvents, AnEditEnteredTheFirstTimeMovesNoCaretBeforeItsFocus)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QLineEdit;
    auto *empty = new QLineEdit;
    layout->addWidget(first);
    layout->addWidget(empty);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    events().clear();
    QTest::keyClick(first, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_TRUE(empty->hasFocus());
    bool focused = false, caretFirst = false;
    for (const Event &e : events())
        if (e.object == empty) {
            focused = focused || e.type == QAccessible::Focus;
            caretFirst = caretFirst || (!focused && e.type == QAccessible::TextCaretMoved);
        }
    EXPECT_TRUE(focused);
    EXPECT_FALSE(caretFirst);
}

// A field whose exit handler takes the focus back (as after its message) is the last one
// announced, not the field the user was leaving for.
TEST_F(AccessibilityEvents, FieldTakingTheFocusBackIsAnnouncedLast)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *number = new QLineEdit;
    auto *series = new QLineEdit;
    layout->addWidget(number);
    layout->addWidget(series);
    QObject::connect(platform::ControlEvents::of(number), &platform::ControlEvents::exit, number,
                     [number] { number->setFocus(); });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    number->setFocus();
    events().clear();
    series->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(number->hasFocus());
    std::vector<QObject *> focused;
    for (const Event &e : events())
        if (e.type == QAccessible::Focus)
            focused.push_back(e.object);
    ASSERT_FALSE(focused.empty());
    EXPECT_EQ(focused.back(), number);
}

// Leaving a text or date field entered by Tab (its text selected) unselects the text
// without telling: a screen reader still on the field would say "text unselected" on the
// way out.
TEST_F(AccessibilityEvents, LeavingAFieldUnselectsItsTextSilently)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QLineEdit(u("Иванов И.И."));
    auto *date = new QDateEdit(QDate(2026, 12, 14));
    auto *last = new QLineEdit(u("Склад"));
    layout->addWidget(first);
    layout->addWidget(date);
    layout->addWidget(last);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Tab);
    ASSERT_TRUE(first->hasFocus());
    ASSERT_TRUE(first->hasSelectedText());
    QLineEdit *dateText = date->findChild<QLineEdit *>();
    for (QWidget *next : std::initializer_list<QWidget *>{date, last}) {
        QWidget *left = QApplication::focusWidget();
        QObject *leftText = left == date ? static_cast<QObject *>(dateText) : left;
        SCOPED_TRACE(left->metaObject()->className());
        ASSERT_TRUE(qobject_cast<QLineEdit *>(leftText)->hasSelectedText());
        events().clear();
        next->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(next->hasFocus());
        for (const Event &e : events())
            EXPECT_FALSE(e.type == QAccessible::TextSelectionChanged && e.object == leftText);
    }
    EXPECT_FALSE(first->hasSelectedText());
}

// A grid entered tells its current cell after itself, where a screen reader takes it as
// the place of the focus.
TEST_F(AccessibilityEvents, AGridEnteredTellsItsCurrentCell)
{
    Dataset ds{u("clPutevki")};
    DataSource src{u("dsPutevki"), &ds};
    loadJournal(ds, journalRows());
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit;
    auto *grid = new DataGrid;
    layout->addWidget(before);
    layout->addWidget(grid);
    grid->setColumns({gridColumn("N_Car_List", "№", 60), gridColumn("Voditel", "Водитель", 120)});
    grid->setDataSource(&src);
    grid->setReadOnly(true);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid->setCurrentIndex(grid->model()->index(2, 1));
    before->setFocus();
    events().clear();
    grid->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QAccessibleInterface *table = iface(grid);
    const int cell = table->indexOfChild(table->tableInterface()->cellAt(2, 1));
    ASSERT_GE(cell, 0);
    ASSERT_FALSE(events().empty());
    const auto last = std::find_if(events().rbegin(), events().rend(), [](const Event &e) { return e.type == QAccessible::Focus; });
    ASSERT_NE(last, events().rend());
    EXPECT_EQ(last->object, grid);
    EXPECT_EQ(last->child, cell);
}

// A cell tells its column's title through its header cell; an open cell editor is named
// by it.
TEST_F(Accessibility, GridCellsAndTheirEditorCarryTheColumnTitle)
{
    Dataset ds{u("clPutevki")};
    DataSource src{u("dsPutevki"), &ds};
    loadJournal(ds, journalRows());
    DataGrid grid;
    grid.setColumns({gridColumn("N_Car_List", "№", 60), gridColumn("Voditel", "Водитель", 120)});
    grid.setDataSource(&src);
    grid.resize(400, 300);
    grid.show();
    QAccessibleTableInterface *table = iface(&grid)->tableInterface();
    ASSERT_NE(table, nullptr);
    QAccessibleInterface *cell = table->cellAt(1, 1);
    ASSERT_NE(cell, nullptr);
    const QList<QAccessibleInterface *> headers = cell->tableCellInterface()->columnHeaderCells();
    // Qt hands out header cells that it keeps nowhere; the cache takes them.
    for (QAccessibleInterface *header : headers)
        QAccessible::uniqueId(header);
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers[0]->text(QAccessible::Name), u("Водитель"));
    grid.setCurrentIndex(grid.model()->index(1, 1));
    grid.edit(grid.currentIndex());
    QWidget *editor = grid.indexWidget(grid.currentIndex());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(iface(editor)->text(QAccessible::Name), u("Водитель"));
}

} // namespace
