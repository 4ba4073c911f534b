#include "platform/widgets/accessibility.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBoundaryFinder>
#include <QToolButton>

#include <algorithm>

namespace platform {

namespace {

constexpr char kRoleProperty[] = "platformAccessibleRole";

// A caption without its mnemonic marks ("&&" stays one "&").
QString stripAmpersands(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                out += u'&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Positions that split the text into pieces of the kind, 0 and the length included.
QList<int> piecePositions(const QString &text, QAccessible::TextBoundaryType boundary)
{
    const int length = int(text.size());
    QList<int> positions{0};
    if (boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary) {
        for (int i = 0; i < length; ++i)
            if (text[i] == u'\n' && i + 1 < length)
                positions << i + 1;
    } else if (boundary != QAccessible::NoBoundary) {
        QTextBoundaryFinder::BoundaryType type = QTextBoundaryFinder::Grapheme;
        if (boundary == QAccessible::WordBoundary)
            type = QTextBoundaryFinder::Word;
        else if (boundary == QAccessible::SentenceBoundary)
            type = QTextBoundaryFinder::Sentence;
        QTextBoundaryFinder finder(type, text);
        // The finder answers -1 past the last boundary: the walk ends there, or at the
        // end of the text, and never steps back.
        for (int at = finder.toNextBoundary(); at > positions.last() && at < length; at = finder.toNextBoundary()) {
            const auto reasons = finder.boundaryReasons();
            if (type == QTextBoundaryFinder::Grapheme
                || (reasons & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)))
                positions << at;
        }
    }
    if (length > 0)
        positions << length;
    return positions;
}

} // namespace

QString textPiece(const QString &text, int offset, QAccessible::TextBoundaryType boundary, TextPiece piece,
                  int *startOffset, int *endOffset)
{
    const int length = int(text.size());
    *startOffset = *endOffset = -1;
    if (offset == -1)
        offset = length;
    if (text.isEmpty() || offset < 0 || offset > length)
        return QString();
    if (boundary == QAccessible::NoBoundary) {
        switch (piece) {
        case TextPiece::Before:
            *startOffset = 0, *endOffset = offset;
            break;
        case TextPiece::At:
            *startOffset = 0, *endOffset = length;
            break;
        case TextPiece::After:
            *startOffset = offset, *endOffset = length;
            break;
        }
        return text.mid(*startOffset, *endOffset - *startOffset);
    }

    const QList<int> positions = piecePositions(text, boundary);
    const int pieces = int(positions.size()) - 1;
    // The piece holding the offset. At the end of the text a character look-up finds the
    // empty place after the last character; the others find the last piece.
    int index = int(std::upper_bound(positions.begin(), positions.end(), offset) - positions.begin()) - 1;
    if (offset == length)
        index = boundary == QAccessible::CharBoundary ? pieces : pieces - 1;
    if (piece == TextPiece::Before)
        --index;
    else if (piece == TextPiece::After)
        ++index;
    if (index < 0 || index >= pieces)
        return QString();
    *startOffset = positions[index];
    *endOffset = positions[index + 1];
    return text.mid(*startOffset, *endOffset - *startOffset);
}

namespace {

// The look-ups of a text interface over the text a widget shows; each stops at the text's end.
class ShownTextPieces : public QAccessibleTextInterface {
public:
    virtual QString shown() const = 0;

    QString text(int start, int end) const override
    {
        if (start < 0 || end < start)
            return QString();
        return shown().mid(start, end - start);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const override
    {
        return textPiece(shown(), offset, boundary, TextPiece::Before, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const override
    {
        return textPiece(shown(), offset, boundary, TextPiece::After, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const override
    {
        return textPiece(shown(), offset, boundary, TextPiece::At, start, end);
    }
    int characterCount() const override { return int(shown().size()); }
};

// The text interfaces of a widget whose text lives in a line edit.
class EditAccessible : public QAccessibleWidget,
                       public ShownTextPieces,
                       public QAccessibleEditableTextInterface {
public:
    EditAccessible(QWidget *w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    virtual QLineEdit *edit() const = 0;

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (QLineEdit *e = edit()) {
            if (e->isReadOnly())
                s.readOnly = true;
            else
                s.editable = true;
            if (e->echoMode() != QLineEdit::Normal)
                s.passwordEdit = true;
        }
        s.selectableText = true;
        return s;
    }

    // The text as the field shows it (masked for a password). A field with an input mask
    // and nothing typed holds only the mask's separators (":" of a time): it is empty.
    QString shown() const override
    {
        QLineEdit *e = edit();
        if (!e)
            return QString();
        const QString text = e->echoMode() == QLineEdit::Normal ? e->text() : e->displayText();
        if (!e->inputMask().isEmpty() && std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            return QString();
        return text;
    }

    // Replaces a span as typing does, so that the field's handlers see the user's input.
    void type(int start, int end, const QString &text)
    {
        QLineEdit *e = edit();
        if (!e || e->isReadOnly() || !e->isEnabled())
            return;
        const int length = int(e->text().size());
        start = std::clamp(start, 0, length);
        end = std::clamp(end, start, length);
        e->setSelection(start, end - start);
        e->insert(text);
    }

    // QAccessibleTextInterface
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        QLineEdit *e = edit();
        if (index == 0 && selectionCount() == 1) {
            *start = e->selectionStart();
            *end = *start + int(e->selectedText().size());
        }
    }
    int selectionCount() const override { return edit() && edit()->hasSelectedText() && !shown().isEmpty() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0 && edit())
            edit()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0 && edit())
            edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return edit() ? edit()->cursorPosition() : 0; }
    void setCursorPosition(int position) override
    {
        if (edit())
            edit()->setCursorPosition(position);
    }
    QRect characterRect(int offset) const override
    {
        QLineEdit *e = edit();
        if (!e)
            return QRect();
        const QString s = shown();
        offset = std::clamp(offset, 0, int(s.size()));
        const QFontMetrics fm(e->font());
        const QRect box = e->contentsRect();
        const int x = box.x() + fm.horizontalAdvance(s.left(offset));
        const QRect r(x, box.y() + (box.height() - fm.height()) / 2, std::max(1, fm.horizontalAdvance(s.mid(offset, 1))), fm.height());
        return QRect(e->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return edit() ? edit()->cursorPositionAt(edit()->mapFromGlobal(point)) : -1;
    }
    void scrollToSubstring(int start, int end) override
    {
        if (QLineEdit *e = edit()) {
            e->setCursorPosition(end);
            e->setCursorPosition(start);
        }
    }
    QString attributes(int offset, int *start, int *end) const override
    {
        // No attributes: one run over the whole text.
        Q_UNUSED(offset);
        *start = 0;
        *end = characterCount();
        return QString();
    }

    // QAccessibleEditableTextInterface
    void deleteText(int start, int end) override { type(start, end, QString()); }
    void insertText(int offset, const QString &text) override { type(offset, offset, text); }
    void replaceText(int start, int end, const QString &text) override { type(start, end, text); }
};

// The edit of a combo box or spin box is named as its owner.
QString ownerName(QWidget *w)
{
    QWidget *owner = w->parentWidget();
    if (!owner || !(qobject_cast<QComboBox *>(owner) || qobject_cast<QAbstractSpinBox *>(owner)))
        return QString();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(owner);
    return iface ? iface->text(QAccessible::Name) : QString();
}

class LineEditAccessible : public EditAccessible {
public:
    explicit LineEditAccessible(QLineEdit *e) : EditAccessible(e, QAccessible::EditableText) {}
    QLineEdit *edit() const override { return static_cast<QLineEdit *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return shown();
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            s = ownerName(widget());
        if (t == QAccessible::Description && s.isEmpty())
            s = edit()->placeholderText();
        return s;
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t == QAccessible::Value)
            type(0, characterCount(), text);
        else
            QAccessibleWidget::setText(t, text);
    }
};

class SpinBoxAccessible : public EditAccessible, public QAccessibleValueInterface {
public:
    explicit SpinBoxAccessible(QAbstractSpinBox *box) : EditAccessible(box, QAccessible::SpinBox) {}
    QAbstractSpinBox *box() const { return static_cast<QAbstractSpinBox *>(widget()); }
    QLineEdit *edit() const override
    {
        return box()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface && (qobject_cast<QSpinBox *>(box()) || qobject_cast<QDoubleSpinBox *>(box())))
            return static_cast<QAccessibleValueInterface *>(this);
        return EditAccessible::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->text();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t == QAccessible::Value)
            type(0, characterCount(), text);
        else
            QAccessibleWidget::setText(t, text);
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (box()->isEnabled() && !box()->isReadOnly())
            names << increaseAction() << decreaseAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (!box()->isEnabled() || box()->isReadOnly())
            return QAccessibleWidget::doAction(name);
        if (name == increaseAction())
            box()->stepUp();
        else if (name == decreaseAction())
            box()->stepDown();
        else
            QAccessibleWidget::doAction(name);
    }

    // QAccessibleValueInterface (number boxes)
    QVariant currentValue() const override
    {
        if (auto *s = qobject_cast<QSpinBox *>(box()))
            return s->value();
        if (auto *d = qobject_cast<QDoubleSpinBox *>(box()))
            return d->value();
        return QVariant();
    }
    void setCurrentValue(const QVariant &value) override
    {
        if (auto *s = qobject_cast<QSpinBox *>(box()))
            s->setValue(value.toInt());
        else if (auto *d = qobject_cast<QDoubleSpinBox *>(box()))
            d->setValue(value.toDouble());
    }
    QVariant maximumValue() const override
    {
        if (auto *s = qobject_cast<QSpinBox *>(box()))
            return s->maximum();
        if (auto *d = qobject_cast<QDoubleSpinBox *>(box()))
            return d->maximum();
        return QVariant();
    }
    QVariant minimumValue() const override
    {
        if (auto *s = qobject_cast<QSpinBox *>(box()))
            return s->minimum();
        if (auto *d = qobject_cast<QDoubleSpinBox *>(box()))
            return d->minimum();
        return QVariant();
    }
    QVariant minimumStepSize() const override
    {
        if (auto *s = qobject_cast<QSpinBox *>(box()))
            return s->singleStep();
        if (auto *d = qobject_cast<QDoubleSpinBox *>(box()))
            return d->singleStep();
        return QVariant();
    }
};

// A combo box: named by its caption, its shown text its value, which it also offers as a
// read-only text (screen readers read a combo box's value from there when its closed
// list has no selected row); its children are the drop-down list and, when editable,
// the edit.
class ComboBoxAccessible : public QAccessibleWidget, public ShownTextPieces {
public:
    explicit ComboBoxAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // QAccessibleTextInterface, read-only over the shown text. The shown text of a list
    // without typing is selected as a whole: it is replaced as a whole when the value
    // changes, and a screen reader reads a replacement that is selected.
    QString shown() const override { return text(QAccessible::Value); }
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index == 0 && selectionCount() == 1)
            *end = characterCount();
    }
    int selectionCount() const override { return !box()->isEditable() && characterCount() > 0 ? 1 : 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return rect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return QString();
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->isEditable() && box()->lineEdit() ? box()->lineEdit()->text() : box()->currentText();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t == QAccessible::Value && box()->isEditable() && box()->lineEdit()) {
            QLineEdit *e = box()->lineEdit();
            e->selectAll();
            e->insert(text);
            return;
        }
        QAccessibleWidget::setText(t, text);
    }

    int childCount() const override { return box()->isEditable() && box()->lineEdit() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view() && box()->view()->isVisible();
        if (box()->isEditable())
            s.editable = true;
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == showMenuAction() || name == pressAction()) {
            if (box()->view()->isVisible())
                box()->hidePopup();
            else
                box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// A check box or radio button: its toggle action clicks it, as the mouse or Space does,
// so that the handlers connected to the click run.
class CheckAccessible : public QAccessibleWidget {
public:
    CheckAccessible(QAbstractButton *b, QAccessible::Role role) : QAccessibleWidget(b, role) {}
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            s = stripAmpersands(button()->text());
        return s;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        if (auto *c = qobject_cast<QCheckBox *>(button()))
            s.checkStateMixed = c->checkState() == Qt::PartiallyChecked;
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == toggleAction() || name == pressAction()) {
            if (widget()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == toggleAction())
            return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(name);
    }
};

// A tool button. One with a face and a drop-down menu offers both press (the face's
// action) and show-menu, and has its menu as its child, as Qt's own gives it: the menu
// is a popup window, which the bus reaches through the button alone. A picture-only one
// is named by its hint. What it is is read when asked, as the menu may be set after the
// interface was made.
class ToolButtonAccessible : public QAccessibleWidget {
public:
    explicit ToolButtonAccessible(QToolButton *b) : QAccessibleWidget(b, QAccessible::PushButton) {}
    QToolButton *button() const { return static_cast<QToolButton *>(widget()); }

    QMenu *splitMenu() const
    {
        return button()->popupMode() == QToolButton::MenuButtonPopup ? button()->menu() : nullptr;
    }
    int childCount() const override { return splitMenu() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        QMenu *menu = splitMenu();
        return index == 0 && menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && splitMenu() && child->object() == splitMenu() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QMenu *menu = splitMenu();
        if (!menu || !menu->isVisible())
            return nullptr;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(menu);
        return iface && iface->rect().contains(x, y) ? iface : nullptr;
    }

    QAccessible::Role role() const override
    {
        if (!button()->menu())
            return button()->isCheckable() ? QAccessible::CheckBox : QAccessible::PushButton;
        return button()->popupMode() == QToolButton::DelayedPopup ? QAccessible::ButtonDropDown
                                                                  : QAccessible::ButtonMenu;
    }
    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            s = stripAmpersands(button()->text());
            if (s.isEmpty())
                s = button()->toolTip();
        }
        return s;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = button()->isDown();
        if (button()->isCheckable()) {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        if (button()->menu())
            s.hasPopup = true;
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled()) {
            if (button()->popupMode() != QToolButton::InstantPopup || !button()->menu())
                names << (button()->isCheckable() ? toggleAction() : pressAction());
            if (button()->menu())
                names << showMenuAction();
        }
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (!widget()->isEnabled())
            return;
        if (name == showMenuAction() && button()->menu())
            dropMenu(button());
        else if (name == pressAction() || name == toggleAction()) {
            if (button()->popupMode() == QToolButton::InstantPopup && button()->menu())
                dropMenu(button());
            else
                button()->click();
        } else
            QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == pressAction() || name == toggleAction())
            return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(name);
    }
};

// The tab widget whose pages the stack holds, or null.
QTabWidget *tabsOfStack(const QWidget *stack)
{
    return qobject_cast<const QStackedWidget *>(stack) ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
}

// A widget Qt has no better interface for: a window when it is one, a plain framed panel
// a grouping (Qt's "border" reads as a window), a line a separator. A page of a tab
// widget is a page tab named by its tab, so that entering it tells which page it is;
// the stack that holds the pages only lays them out (Qt's "layered pane" is read out).
class PlainAccessible : public QAccessibleWidget {
public:
    explicit PlainAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Client) {}

    // The tab widget of which this is a page, or null.
    QTabWidget *tabs() const { return widget()->parentWidget() ? tabsOfStack(widget()->parentWidget()) : nullptr; }

    QAccessible::Role role() const override
    {
        QWidget *w = widget();
        const QVariant declared = w->property(kRoleProperty);
        if (declared.isValid())
            return QAccessible::Role(declared.toInt());
        if (tabsOfStack(w))
            return QAccessible::Client;
        if (tabs())
            return QAccessible::PageTab;
        if (w->isWindow()) {
            if (w->windowType() == Qt::Dialog)
                return QAccessible::Dialog;
            if (w->windowType() == Qt::Window)
                return QAccessible::Window;
            return qobject_cast<QFrame *>(w) ? QAccessible::Border : QAccessible::Client;
        }
        if (auto *frame = qobject_cast<QFrame *>(w)) {
            const auto shape = frame->frameShape();
            return shape == QFrame::HLine || shape == QFrame::VLine ? QAccessible::Separator : QAccessible::Grouping;
        }
        return QAccessible::Client;
    }
    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            if (QTabWidget *pages = tabs())
                return stripAmpersands(pages->tabText(pages->indexOf(widget())));
        if (t == QAccessible::Name && role() == QAccessible::StaticText) {
            const QString more = widget()->accessibleDescription();
            if (!more.isEmpty())
                s = s.isEmpty() ? more : s + u'\n' + more;
        }
        return s;
    }
};

QAccessibleInterface *factory(const QString &key, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *w = static_cast<QWidget *>(object);
    // Each key is Qt's own class on the way up from the object's class: what Qt has no
    // better interface for reaches "QWidget" or "QFrame".
    if (key == QLatin1String("QLineEdit"))
        return new LineEditAccessible(static_cast<QLineEdit *>(w));
    if (key == QLatin1String("QSpinBox") || key == QLatin1String("QDoubleSpinBox")
        || key == QLatin1String("QAbstractSpinBox"))
        return new SpinBoxAccessible(static_cast<QAbstractSpinBox *>(w));
    if (key == QLatin1String("QComboBox"))
        return new ComboBoxAccessible(static_cast<QComboBox *>(w));
    if (key == QLatin1String("QCheckBox"))
        return new CheckAccessible(static_cast<QAbstractButton *>(w), QAccessible::CheckBox);
    if (key == QLatin1String("QRadioButton"))
        return new CheckAccessible(static_cast<QAbstractButton *>(w), QAccessible::RadioButton);
    if (key == QLatin1String("QToolButton"))
        return new ToolButtonAccessible(static_cast<QToolButton *>(w));
    if (key == QLatin1String("QWidget") || key == QLatin1String("QFrame")
        || (key == QLatin1String("QStackedWidget") && tabsOfStack(w)))
        return new PlainAccessible(w);
    return nullptr;
}

// A line edit announces its first caret move even when the move only comes with the
// focus (the caret has no last position yet); that announcement reaches a screen reader
// before the focus, which then takes the focus silently. The caret is set once before
// the edit is first shown, so that entering the edit announces the edit.
class CaretPrimer : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto *edit = qobject_cast<QLineEdit *>(watched))
                edit->setCursorPosition(edit->cursorPosition());
        return false;
    }
};

// A list without typing whose value changes by the keys while it has the focus announces
// its new shown text. Qt 6.4 offers no selection over the bus for a screen reader to
// find the chosen item by, and the name, which a screen reader would also read, is the
// caption here; so the new text is told as text put in the box.
class ValueAnnouncer : public QObject {
    static constexpr char kAnnounced[] = "platformValueAnnounced";

public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto *box = qobject_cast<QComboBox *>(watched); box && !box->property(kAnnounced).toBool()) {
                box->setProperty(kAnnounced, true);
                QObject::connect(box, &QComboBox::currentIndexChanged, box, [box] { announce(box); });
            }
        return false;
    }
    static void announce(QComboBox *box)
    {
        if (box->isEditable() || !box->hasFocus() || !box->isVisible() || (box->view() && box->view()->isVisible()))
            return;
        const QString shown = box->currentText();
        if (shown.isEmpty())
            return;
        QAccessibleTextInsertEvent event(box, 0, shown);
        QAccessible::updateAccessibility(&event);
    }
};

// A text or date field left with its text selected (as Tab enters it) unselects it, as
// Qt's line edit does on leaving, but without telling: the event would reach a screen
// reader still on the field, which says "text unselected" on the way out. Qt's line edit
// tells the change from its line control; that is quiet while the field deselects.
class QuietDeselect : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusOut || !watched->isWidgetType())
            return false;
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        auto *w = static_cast<QWidget *>(watched);
        auto *edit = qobject_cast<QLineEdit *>(w);
        if (!edit && (qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w)))
            edit = w->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
        if (!edit || !edit->hasSelectedText())
            return false;
        QObject *control = nullptr;
        for (QObject *child : edit->children())
            if (child->inherits("QWidgetLineControl"))
                control = child;
        if (!control)
            return false;
        const QSignalBlocker quiet(control);
        edit->deselect();
        edit->update();
        return false;
    }
};

// A table entered tells its current cell: Qt announces the table alone, and a screen
// reader then says nothing of where the user is in it. The cell follows the table's own
// announcement, which comes after the focus event.
class CurrentCellOnEntry : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            if (auto *view = qobject_cast<QAbstractItemView *>(watched))
                if (view->currentIndex().isValid())
                    QMetaObject::invokeMethod(view, [view] { announce(view); }, Qt::QueuedConnection);
        return false;
    }
    static void announce(QAbstractItemView *view)
    {
        const QModelIndex current = view->currentIndex();
        if (!view->hasFocus() || !current.isValid() || !QAccessible::isActive())
            return;
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(view);
        QAccessibleTableInterface *cells = table ? table->tableInterface() : nullptr;
        QAccessibleInterface *cell = cells ? cells->cellAt(current.row(), current.column()) : nullptr;
        const int child = cell ? table->indexOfChild(cell) : -1;
        if (child < 0)
            return;
        QAccessibleEvent focus(view, QAccessible::Focus);
        focus.setChild(child);
        QAccessible::updateAccessibility(&focus);
    }
};

constexpr char kAnnouncerName[] = "platform_announcer";

} // namespace

void dropMenu(QToolButton *button)
{
    QMenu *menu = button->menu();
    if (!menu || !button->isEnabled() || menu->isVisible())
        return;
    const QList<QAction *> actions = menu->actions();
    const auto first = std::find_if(actions.begin(), actions.end(),
                                    [](QAction *a) { return a->isVisible() && a->isEnabled() && !a->isSeparator(); });
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    if (first != actions.end())
        menu->setActiveAction(*first);
}

void announce(QWidget *context, const QString &text)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window || !window->isVisible() || text.isEmpty())
        return;
    auto *notice = window->findChild<QWidget *>(QLatin1String(kAnnouncerName), Qt::FindDirectChildrenOnly);
    if (!notice) {
        // Takes no room, no focus and no mouse: it is there only to be read.
        notice = new QWidget(window);
        notice->setObjectName(QLatin1String(kAnnouncerName));
        notice->setFocusPolicy(Qt::NoFocus);
        notice->setAttribute(Qt::WA_TransparentForMouseEvents);
        notice->setGeometry(0, 0, 0, 0);
        setAccessibleRole(notice, QAccessible::Notification);
    }
    notice->hide();
    notice->setAccessibleName(text);
    notice->show();
}

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    widget->setProperty(kRoleProperty, int(role));
}

void installAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(new CaretPrimer(app));
        app->installEventFilter(new ValueAnnouncer(app));
        app->installEventFilter(new QuietDeselect(app));
        app->installEventFilter(new CurrentCellOnEntry(app));
    }
}

} // namespace platform
