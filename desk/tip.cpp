/*
 * A fixed-size dialog that shows six tips one at a time on a TTipBox card, with a check box above
 * the card and a previous/next arrow pair below it. Each time the dialog goes from hidden to
 * shown, FormShow rebuilds the list and starts again at tip 1. The arrows step round the list with
 * wrap-around, and each step announces the new text. When the dialog finishes, by whatever route,
 * a ticked box writes TipAtStart as the text "false" into AppIni; an unticked box writes nothing.
 * The global Tip_of_Day points at the dialog from the end of its constructor until its destructor.
 */
#include "desk/tip.h"
#include "desk/tipbox.h"

#include "data/settings.h"
#include "platform/skin/messageboxes.h"
#include "platform/widgets/accessibility.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

// Only the newest dialog is held here. The destructor clears it only when it still points at that
// same dialog, so destroying an older dialog leaves a newer one in place.
TTip_of_Day *Tip_of_Day = nullptr;

namespace {

QToolButton *arrowButton(const char *name, Qt::ArrowType arrow, const char *hint)
{
    auto *b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setArrowType(arrow);
    b->setToolTip(QString::fromUtf8(hint));
    // The button shows only an arrow, so the hint also serves as its accessible name for screen
    // readers.
    b->setAccessibleName(b->toolTip());
    b->setMinimumSize(QSize(40, 26));
    return b;
}

} // namespace

// CustomizeWindowHint with only the title and close hints gives a frame with no minimise or
// maximise buttons.
TTip_of_Day::TTip_of_Day(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Tip_of_Day"));
    setWindowTitle(QStringLiteral("Полезная информация"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    Avto_Show_Tip = new QCheckBox(QStringLiteral("Не показывать это окно при запуске программы"));
    Avto_Show_Tip->setObjectName(QStringLiteral("Avto_Show_Tip"));
    Avto_Show_Tip->setToolTip(QStringLiteral("Выключить отображение окна при запуске программы"));
    column->addWidget(Avto_Show_Tip);

    TipBox1 = new TTipBox;
    TipBox1->setObjectName(QStringLiteral("TipBox1"));
    TipBox1->setCaption(QStringLiteral("Что нужно знать..."));
    // Stretch 1 gives any spare height to the card rather than to the check box or the button row.
    column->addWidget(TipBox1, 1);

    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    btLeft = arrowButton("btLeft", Qt::LeftArrow, "Предыдущий совет");
    btRight = arrowButton("btRight", Qt::RightArrow, "Следующий совет");
    row->addWidget(btLeft);
    // The stretch pushes the two arrows to opposite ends of the row.
    row->addStretch();
    row->addWidget(btRight);
    column->addWidget(panel);

    // Larger only when the check box's caption needs it in the font in use.
    setFixedSize(QSize(313, 274).expandedTo(sizeHint()));

    platform::connectHandler(btLeft, &QToolButton::clicked, this, &TTip_of_Day::btLeftClick);
    platform::connectHandler(btRight, &QToolButton::clicked, this, &TTip_of_Day::btRightClick);
    // finished is emitted however the dialog ends: accept, reject, Escape or the close button. The
    // setting is therefore written on each of these routes.
    platform::connectHandler(this, &QDialog::finished, this, &TTip_of_Day::FormClose);
    // The global is set as the last step, once every child exists and every signal is connected.
    Tip_of_Day = this;
}

TTip_of_Day::~TTip_of_Day()
{
    if (Tip_of_Day == this)
        Tip_of_Day = nullptr;
}

void TTip_of_Day::setVisible(bool visible)
{
    // This runs only on the hidden-to-shown step, and before QDialog shows the window. The card
    // therefore has its text at the first paint, and a second show() of an open dialog does not
    // jump back to tip 1.
    if (visible && !isVisible())
        platform::runHandler([this] { FormShow(); });
    QDialog::setVisible(visible);
}

void TTip_of_Day::keyPressEvent(QKeyEvent *e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    QWidget *focused = focusWidget();
    // Keypad Enter carries KeypadModifier, which is masked out here. Enter with Shift, Ctrl or
    // Alt, or with the focus elsewhere, goes to QDialog's own handling.
    if (enter && (focused == btLeft || focused == btRight)
        && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // focused has just been matched against the two arrow buttons, so the cast holds.
        static_cast<QToolButton *>(focused)->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TTip_of_Day::FormShow()
{
    // The list is rebuilt on every showing; tip N sits at index N - 1.
    m_tips = QStringList{
        QStringLiteral("     Программа позволяет печатать путевые листы как на бумаге формата А5, так и на бумаге "
                       "формата А4. Выбор нужного формата бумаги производится в меню: \"Настройки\\Печать\"."),
        QStringLiteral("     Программа в автоматическом режиме производит архивацию данных о путевых листах. "
                       "Настроить период архивации можно в меню: \"Настройки\\Период автоматической архивации\"."),
        QStringLiteral("     Любой сформированный программой отчет о работе автомобилей и расходе топлива можно не "
                       "только просмотреть и распечатать, но и экспортировать в Microsoft Excel."),
        QStringLiteral("     Для импорта основных данных из предыдущей версии программы предназначена опция: "
                       "\"Сервис\\Импорт данных\"."),
        QStringLiteral("     Программа вычисляет расход топлива в соответствии с документом от 14.03.2008 г. "
                       "№ АМ-23-р \"Нормы расхода топлив и смазочных материалов на автомобильном транспорте\" для "
                       "автомобилей оснащенных как бензиновым, так и газобаллонным оборудованием."),
        QStringLiteral("     Для изменения расцветки интерфейса (шкуры, или скина - skin) используется опция меню: "
                       "\"Настройки\\Выбрать расцветку\"."),
    };
    // m_current counts from 1, and every showing begins at the first tip.
    m_current = 1;
    showCurrent();
}

void TTip_of_Day::FormClose()
{
    // When AppIni is null, nothing is stored. The value is the text "false", which the journal's
    // FormActivate compares with "true".
    if (Avto_Show_Tip->isChecked() && AppIni)
        data::writeSetting(*AppIni, data::settings::TipAtStart, QStringLiteral("false"));
}

void TTip_of_Day::btLeftClick()
{
    // Steps back with wrap-around: from 1 to 6, from 4 to 3. The 6 matches the size of the list.
    m_current = m_current < 2 ? 6 : m_current - 1;
    showCurrent();
    // The card takes no focus, so the new tip is spoken through an announcement.
    platform::announce(this, TipBox1->Text());
}

void TTip_of_Day::btRightClick()
{
    // Steps forward with wrap-around: from 6 to 1, from 2 to 3.
    m_current = m_current > 5 ? 1 : m_current + 1;
    showCurrent();
    platform::announce(this, TipBox1->Text());
}

void TTip_of_Day::showCurrent()
{
    // QStringList::value gives an empty string outside the list, so the card shows no text before
    // FormShow fills m_tips. setText also raises the card's OnChange.
    TipBox1->setText(m_tips.value(m_current - 1));
}
