/*
 * Binds Qt editors to one field of a dataset reached through a data source. A FieldDataLink
 * follows the source and its current dataset and turns their signals into dataChanged,
 * stateChanged and updateRecord. Each control reloads from the field on dataChanged and writes
 * user input back by calling the link's edit() and then a field setter. While a control writes,
 * its m_writing flag is raised by a FlagGuard so that its own refresh ignores the echo of that
 * write; when runHandler reports a failed write, the control refreshes to show the field's value
 * again. LookupCombo shows the rows of a list dataset in a tree drop-down and maps a key value to
 * a row, and DBLookupCombo writes the chosen key into the linked field.
 */
#include "platform/widgets/dbcontrols.h"

#include "platform/dataset/values.h"
#include "platform/skin/messageboxes.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>

#include <exception>

namespace platform {

namespace {

// Raises a flag for the lifetime of the guard.
class FlagGuard {
public:
    // The destructor puts back the saved value rather than lowering the flag, so with nested
    // guards on one flag it stays raised until the outermost guard ends.
    explicit FlagGuard(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = m_old; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

// Minimum date of every DBDateEdit; a date equal to it stands for an empty field, which is shown
// as the special value text and written as clear().
const QDate NullDate(1752, 9, 14);

} // namespace

// =================================================================================
// FieldDataLink
// =================================================================================

FieldDataLink::FieldDataLink(QObject *parent) : QObject(parent) {}

void FieldDataLink::setDataSource(DataSource *source)
{
    // The same source again returns early, so no signals are sent.
    if (m_source == source)
        return;
    // Only the previous source's datasetChanged connection is dropped here; rewire replaces the
    // dataset connections.
    QObject::disconnect(m_sourceConnection);
    m_source = source;
    if (source)
        m_sourceConnection = connect(source, &DataSource::datasetChanged, this, &FieldDataLink::rewire);
    // Runs for a null source too, so the dataset connections are dropped and the controls are told
    // to blank themselves.
    rewire();
}

void FieldDataLink::setFieldName(const QString &name)
{
    m_fieldName = name;
    // Both signals are sent even when the name is unchanged.
    emit stateChanged();
    emit dataChanged();
}

Dataset *FieldDataLink::dataset() const
{
    return m_source ? m_source->dataset() : nullptr;
}

Field *FieldDataLink::field() const
{
    const Dataset *ds = dataset();
    // The field is looked up again on every call; it is null when there is no dataset or no name.
    return ds && !m_fieldName.isEmpty() ? ds->findField(m_fieldName) : nullptr;
}

bool FieldDataLink::isActive() const
{
    const Dataset *ds = dataset();
    // Controls check this before they dereference field(), so an active link always has a field.
    return ds && ds->active() && field();
}

void FieldDataLink::edit()
{
    Dataset *ds = dataset();
    if (!ds)
        return;
    // Only a browsing dataset is put into editing; one already editing or inserting is left as it
    // is.
    if (ds->state() != DatasetState::Browse)
        return;
    // An empty dataset gets a new row, so there is a record to write into. Exceptions from append
    // or edit reach the caller.
    if (ds->recordCount() == 0)
        ds->append();
    else
        ds->edit();
}

void FieldDataLink::rewire()
{
    // Every connection to the previous dataset is dropped first, so a dataset that is replaced
    // sends nothing more.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
    // Kept so the lambdas below read the dataset at signal time.
    m_dataset = dataset();
    if (Dataset *ds = m_dataset) {
        const auto changed = [this] { emit dataChanged(); };
        m_connections << connect(ds, &Dataset::contentReset, this, changed)
                      << connect(ds, &Dataset::currentChanged, this, changed)
                      << connect(ds, &Dataset::rowChanged, this,
                                 [this](int pos) {
                                     const Dataset *d = m_dataset;
                                     // Only a change to the current row matters: with row 5
                                     // current, a change to row 3 sends nothing.
                                     if (d && pos == d->currentPosition())
                                         emit dataChanged();
                                 })
                      << connect(ds, &Dataset::fieldChanged, this,
                                 [this](Field *f) {
                                     // Only the linked field, with its name matched ignoring case,
                                     // causes a reload.
                                     if (f && f->fieldName().compare(m_fieldName, Qt::CaseInsensitive) == 0)
                                         emit dataChanged();
                                 })
                      << connect(ds, &Dataset::stateChanged, this,
                                 [this] {
                                     // A new state can change both whether controls are writable
                                     // and what they show.
                                     emit stateChanged();
                                     emit dataChanged();
                                 })
                      << connect(ds, &Dataset::beforePost, this, [this] { emit updateRecord(); })
                      << connect(ds, &QObject::destroyed, this, [this] {
                             // The sender is gone, so the connections are only forgotten, not
                             // disconnected.
                             m_connections.clear();
                             emit stateChanged();
                             emit dataChanged();
                         });
    }
    // Sent in every case so the controls reload against the new dataset, or blank themselves when
    // there is none.
    emit stateChanged();
    emit dataChanged();
}

// =================================================================================
// DBEdit
// =================================================================================

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(&m_link, &FieldDataLink::dataChanged, this, &DBEdit::refresh);
    connect(&m_link, &FieldDataLink::updateRecord, this, [this] {
        // Only text that has not yet been written goes to the record before a post.
        if (m_pending)
            updateRecord();
    });
    connect(this, &QLineEdit::textEdited, this, &DBEdit::onTextEdited);
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (m_pending)
            updateRecord();
        // Leaving ends the typing run, so the next keystroke saves a fresh value to restore.
        m_typing = false;
    });
    refresh();
}

void DBEdit::setDataSource(DataSource *source)
{
    m_link.setDataSource(source);
}

void DBEdit::setDataField(const QString &field)
{
    m_link.setFieldName(field);
}

void DBEdit::setFieldReadOnly(bool readOnly)
{
    m_ownReadOnly = readOnly;
    refresh();
}

void DBEdit::refresh()
{
    // The field change caused by this edit's own write is ignored, so the text being typed is not
    // replaced by the field's form of it.
    if (m_writing)
        return;
    // A reload ends any typing run and drops pending text in favour of the field's value.
    m_typing = false;
    const Field *f = m_link.field();
    const bool active = m_link.isActive();
    setReadOnly(m_ownReadOnly || !active);
    // Qt's edit sets its text again on a new maximum, telling assistive technology of a
    // change: only a new length is set.
    const int length = f && f->dataType() == FieldType::String && f->size() > 0 && !f->isLookup() ? f->size() : 32767;
    if (length != maxLength())
        setMaxLength(length);
    const QString value = active ? f->asString() : QString();
    m_pending = false;
    if (value != text())
        setText(value);
}

void DBEdit::onTextEdited(const QString &text)
{
    Field *f = m_link.field();
    if (!f || !m_link.isActive())
        return;
    // The first keystroke of a run saves the field's value, which a refused text later restores.
    if (!m_typing) {
        m_before = f->value();
        m_typing = true;
    }
    // Stays pending unless the field takes the text, so text that cannot yet be converted is
    // written again when the edit is left or the row is posted.
    m_pending = true;
    std::exception_ptr refused;
    {
        FlagGuard guard(m_writing);
        try {
            m_link.edit();
        } catch (const std::exception &) {
            refused = std::current_exception();
        }
        // The field is written only when edit() succeeded.
        if (!refused) {
            try {
                f->setAsString(text);
                m_pending = false;
            } catch (const ConversionError &) {
                // not a value yet; reported when the edit is left
            } catch (const std::exception &) {
                refused = std::current_exception();
            }
        }
    }
    // A refusal is kept and rethrown only after the guard ends, so m_writing is lowered and the
    // refresh below is not skipped.
    if (!refused)
        return;
    // Settled before the box: nothing left pending for a leave while it is up.
    m_pending = false;
    m_typing = false;
    runHandler([&] { std::rethrow_exception(refused); });
    refresh();
}

bool DBEdit::updateRecord()
{
    Field *f = m_link.field();
    // With no active field, pending text is dropped and false is returned.
    if (!f || !m_link.isActive()) {
        m_pending = false;
        return false;
    }
    std::exception_ptr refused;
    {
        FlagGuard guard(m_writing);
        try {
            m_link.edit();
            // The whole current text is written, not just the last keystroke.
            f->setAsString(text());
        } catch (const std::exception &) {
            refused = std::current_exception();
        }
        // The edit is settled before a refusal is shown, so that the field left again
        // while the box is up (or the row posted) asks nothing more.
        m_pending = false;
        // A refused text leaves the field as it was before the typing: a part typed on
        // the way ("999999999" of a longer number) is taken back.
        if (refused && m_typing && !values::keysEqual(f->value(), m_before))
            runHandler([&] { f->setValue(m_before); });
        m_typing = false;
    }
    if (!refused)
        return true;
    runHandler([&] { std::rethrow_exception(refused); });
    refresh();
    return false;
}

// =================================================================================
// DBComboBox
// =================================================================================

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent)
{
    // Typed text is never added to the list, because of NoInsert; it is written to the field
    // instead.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(&m_link, &FieldDataLink::dataChanged, this, &DBComboBox::refresh);
    connect(lineEdit(), &QLineEdit::textEdited, this, &DBComboBox::write);
    // Choosing from the list writes the item's text, the same way as typing.
    connect(this, &QComboBox::activated, this, [this](int index) { write(itemText(index)); });
    refresh();
}

void DBComboBox::setDataSource(DataSource *source)
{
    m_link.setDataSource(source);
}

void DBComboBox::setDataField(const QString &field)
{
    m_link.setFieldName(field);
}

void DBComboBox::setFieldReadOnly(bool readOnly)
{
    m_ownReadOnly = readOnly;
    refresh();
}

bool DBComboBox::isFieldReadOnly() const
{
    // Read-only when the control was set so or when the link has no active field.
    return m_ownReadOnly || !m_link.isActive();
}

void DBComboBox::showPopup()
{
    // The list does not open when nothing may be written.
    if (!isFieldReadOnly())
        QComboBox::showPopup();
}

void DBComboBox::refresh()
{
    if (m_writing)
        return;
    const Field *f = m_link.field();
    const bool active = m_link.isActive();
    // Only the line edit is made read-only, so the arrow keys and the wheel can still choose, and
    // write turns that back.
    lineEdit()->setReadOnly(isFieldReadOnly());
    lineEdit()->setMaxLength(f && f->dataType() == FieldType::String && f->size() > 0 ? f->size() : 32767);
    const QString value = active ? f->asString() : QString();
    // Signals are blocked while the shown text is set. findText gives -1 for a value that is not
    // in the list, so no item is selected and the edit text alone shows the value.
    if (value != currentText()) {
        const QSignalBlocker block(this);
        setCurrentIndex(findText(value));
        setEditText(value);
    }
}

void DBComboBox::write(const QString &text)
{
    Field *f = m_link.field();
    // The arrow keys and the wheel choose from the list even when nothing may be written.
    if (!f || isFieldReadOnly()) {
        // Puts the field's value back over a choice made while read-only.
        refresh();
        return;
    }
    bool ok = false;
    {
        FlagGuard guard(m_writing);
        ok = runHandler([&] {
            m_link.edit();
            f->setAsString(text);
        });
    }
    if (!ok)
        refresh();
}

// =================================================================================
// DBMemo
// =================================================================================

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    // Tab goes on to the next control, as in the other edits.
    setTabChangesFocus(true);
    connect(&m_link, &FieldDataLink::dataChanged, this, &DBMemo::refresh);
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onTextChanged);
    refresh();
}

void DBMemo::setDataSource(DataSource *source)
{
    m_link.setDataSource(source);
}

void DBMemo::setDataField(const QString &field)
{
    m_link.setFieldName(field);
}

namespace {
// Shared by every DBMemo in the process; setLongestShownText changes it for all of them.
qsizetype g_longestShownText = kLongestShownText;
} // namespace

void DBMemo::setLongestShownText(qsizetype length)
{
    g_longestShownText = length;
}

void DBMemo::refresh()
{
    if (m_writing)
        return;
    const bool active = m_link.isActive();
    QString value = active ? m_link.field()->asString() : QString();
    // Longer, the text could not be laid out: cut here, never in the field.
    const bool cut = value.size() > g_longestShownText;
    // For example, with a limit of 1000, a field of 1500 characters shows its first 1000.
    if (cut)
        value.truncate(g_longestShownText);
    // A cut text is read-only, so the shortened text can never be written back to the field
    // through onTextChanged.
    setReadOnly(!active || cut);
    if (value != toPlainText()) {
        // setPlainText emits textChanged; the guard keeps onTextChanged from writing the reloaded
        // text back.
        FlagGuard guard(m_writing);
        setPlainText(value);
    }
}

void DBMemo::onTextChanged()
{
    // Skips the textChanged sent by refresh while it loads the field.
    if (m_writing)
        return;
    Field *f = m_link.field();
    if (!f || !m_link.isActive())
        return;
    bool ok = false;
    {
        FlagGuard guard(m_writing);
        ok = runHandler([&] {
            m_link.edit();
            // The whole text is written on every change.
            f->setAsString(toPlainText());
        });
    }
    if (!ok)
        refresh();
}

// =================================================================================
// DBCheckBox
// =================================================================================

DBCheckBox::DBCheckBox(QWidget *parent) : DBCheckBox(QString(), parent) {}

DBCheckBox::DBCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    connect(&m_link, &FieldDataLink::dataChanged, this, &DBCheckBox::refresh);
    connect(this, &QCheckBox::clicked, this, &DBCheckBox::onClicked);
    refresh();
}

void DBCheckBox::setDataSource(DataSource *source)
{
    m_link.setDataSource(source);
}

void DBCheckBox::setDataField(const QString &field)
{
    m_link.setFieldName(field);
}

void DBCheckBox::refresh()
{
    if (m_writing)
        return;
    const bool active = m_link.isActive();
    // Disabled rather than read-only when there is no active field, so it cannot be clicked.
    setEnabled(active);
    // Unchecked when inactive; asBoolean is read only for an active link.
    const bool on = active && m_link.field()->asBoolean();
    if (on != isChecked())
        setChecked(on);
}

// clicked comes only from the user, never from setChecked, so the refresh above is never written
// back.
void DBCheckBox::onClicked(bool checked)
{
    Field *f = m_link.field();
    if (!f || !m_link.isActive())
        return;
    bool ok = false;
    {
        FlagGuard guard(m_writing);
        ok = runHandler([&] {
            m_link.edit();
            f->setAsBoolean(checked);
        });
    }
    if (!ok)
        refresh();
}

// =================================================================================
// DBDateEdit
// =================================================================================

DBDateEdit::DBDateEdit(QWidget *parent) : DateEdit(parent)
{
    // Set as the minimum so that the special value text is shown when the date equals NullDate.
    setMinimumDate(NullDate);
    setSpecialValueText(QStringLiteral(" ")); // shown for the empty value
    connect(&m_link, &FieldDataLink::dataChanged, this, &DBDateEdit::refresh);
    // Typed text that has not yet been taken is taken before the row is posted, so the post
    // includes it.
    connect(&m_link, &FieldDataLink::updateRecord, this, [this] {
        if (isTyping())
            commitText();
    });
    connect(this, &QDateEdit::dateChanged, this, &DBDateEdit::onDateChanged);
    refresh();
}

void DBDateEdit::setDataSource(DataSource *source)
{
    m_link.setDataSource(source);
}

void DBDateEdit::setDataField(const QString &field)
{
    m_link.setFieldName(field);
}

void DBDateEdit::refresh()
{
    if (m_writing)
        return;
    const bool active = m_link.isActive();
    setReadOnly(!active);
    QDate d = active ? m_link.field()->asDate() : QDate();
    // A null, invalid or earlier date is shown as the minimum, that is, as the empty value.
    if (!d.isValid() || d <= minimumDate())
        d = minimumDate();
    if (d != date()) {
        // setDate emits dateChanged; the guard keeps onDateChanged from writing the reloaded date
        // back.
        FlagGuard guard(m_writing);
        setDate(d);
    }
}

void DBDateEdit::onDateChanged(const QDate &d)
{
    if (m_writing)
        return;
    Field *f = m_link.field();
    if (!f || !m_link.isActive())
        return;
    bool ok = false;
    {
        FlagGuard guard(m_writing);
        ok = runHandler([&] {
            // The check runs before edit(), so a date it refuses leaves the dataset state
            // unchanged. The empty value is never checked.
            if (m_check && d != minimumDate())
                m_check(d);
            m_link.edit();
            // A DateTime field keeps its time of day: a field holding 14:30 still holds 14:30 on
            // the new day, and a null field gets midnight.
            if (d == minimumDate())
                f->clear();
            else if (f->dataType() == FieldType::DateTime)
                f->setAsDateTime(QDateTime(d, f->isNull() ? QTime(0, 0) : f->asDateTime().time()));
            else
                f->setAsDate(d);
        });
    }
    // changed is sent only when the date was written to the field.
    if (ok)
        emit changed();
    else
        refresh();
}

// =================================================================================
// LookupCombo
// =================================================================================

LookupCombo::LookupCombo(QWidget *parent) : QComboBox(parent), m_model(new DatasetModel(this))
{
    m_model->setReadOnly(true);
    setModel(m_model);
    // A tree view shows several columns in the drop-down.
    auto *view = new QTreeView(this);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setItemsExpandable(false);
    view->setAllColumnsShowFocus(true);
    view->header()->setStretchLastSection(true);
    view->setHeaderHidden(true);
    setView(view);
    // Any change to the list model picks the row of the shown key again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &LookupCombo::resync);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &LookupCombo::resync);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &LookupCombo::resync);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &LookupCombo::resync);
    connect(this, &QComboBox::activated, this, [this](int row) { chooseRow(row); });
}

void LookupCombo::setListSource(DataSource *source)
{
    m_model->setDataSource(source);
    resync();
}

void LookupCombo::setKeyField(const QString &field)
{
    m_keyField = field;
    rebuildModel();
}

void LookupCombo::setListField(const QString &field)
{
    m_listField = field;
    rebuildModel();
}

void LookupCombo::setDropDownColumns(const QList<LookupColumn> &columns)
{
    m_columns = columns;
    rebuildModel();
}

void LookupCombo::rebuildModel()
{
    // The model's columns are the drop-down columns in order, plus the list field at the end when
    // none of them matches it ignoring case, so the display column always exists.
    QList<ModelColumn> mc;
    bool hasShown = false;
    for (const LookupColumn &c : std::as_const(m_columns)) {
        ModelColumn m;
        m.field = c.field;
        m.title = c.title;
        mc << m;
        hasShown = hasShown || c.field.compare(listField(), Qt::CaseInsensitive) == 0;
    }
    if (!hasShown) {
        ModelColumn m;
        m.field = listField();
        mc << m;
    }
    {
        // The model is changed with the combo's signals blocked; resync at the end sets the
        // current row.
        const QSignalBlocker block(this);
        m_model->setColumns(mc);
        setModelColumn(displayColumn());
    }
    auto *tree = qobject_cast<QTreeView *>(view());
    if (tree) {
        bool titled = false;
        for (const LookupColumn &c : std::as_const(m_columns))
            titled = titled || !c.title.isEmpty();
        // A header is shown only when some column has a title.
        tree->setHeaderHidden(!titled);
        for (int c = 0; c < mc.size(); ++c) {
            const bool shown = c < m_columns.size();
            // With drop-down columns given, only the appended list field is hidden: columns Code
            // and Name with list field Description give three columns, and the third is hidden.
            // With no columns given, the list field is shown.
            tree->setColumnHidden(c, !shown && !m_columns.isEmpty());
            if (shown && m_columns[c].width > 0)
                tree->setColumnWidth(c, m_columns[c].width);
        }
    }
    resync();
}

int LookupCombo::displayColumn() const
{
    const int c = m_model->columnOfField(listField());
    // A list field that is not found (-1) falls back to column 0.
    return std::max(c, 0);
}

int LookupCombo::rowOfKey(const QVariant &key) const
{
    const Dataset *ds = m_model->dataset();
    // A null or invalid key, or an inactive list, matches no row.
    if (!ds || !ds->active() || !key.isValid() || key.isNull())
        return -1;
    const Field *f = ds->findField(m_keyField);
    if (!f)
        return -1;
    // The key is converted to the key field's type before it is compared; a key that cannot be
    // converted matches no row.
    QVariant k;
    try {
        k = values::convert(key, f->dataType(), f->size());
    } catch (const ConversionError &) {
        return -1;
    }
    const int rows = m_model->rowCount();
    // Rows are searched in order and the first match wins.
    for (int r = 0; r < rows; ++r)
        if (values::keysEqual(ds->valueAt(r, f->index()), k))
            return r;
    return -1;
}

void LookupCombo::setShownKey(const QVariant &key)
{
    // Kept even when no row matches, so the row is found when the list gets it later through
    // resync.
    m_key = key;
    resync();
}

void LookupCombo::setKeyValue(const QVariant &key)
{
    setShownKey(key);
}

void LookupCombo::resync()
{
    const int row = rowOfKey(m_key);
    if (row != currentIndex()) {
        // The current index is set with signals blocked, so changes made by code send nothing.
        const QSignalBlocker block(this);
        setCurrentIndex(row);
    }
}

bool LookupCombo::chooseRow(int row)
{
    Dataset *ds = m_model->dataset();
    const Field *f = ds ? ds->findField(m_keyField) : nullptr;
    if (!f || row < 0 || row >= m_model->rowCount())
        return false;
    const QVariant key = ds->valueAt(row, f->index());
    const Dataset::Bookmark b = ds->bookmarkAt(row);
    // The list dataset is moved to the chosen row first, when its bookmark is valid and the row is
    // not already current.
    if (b >= 0 && ds->currentPosition() != row)
        runHandler([&] { ds->gotoBookmark(b); });
    const bool ok = writeKey(key);
    // The key shown changes only when the write was accepted; otherwise resync goes back to the
    // row of the previous key.
    if (ok) {
        m_key = key;
        resync();
        emit keyChosen();
    } else {
        resync();
    }
    // A closeUp left pending by hidePopup is sent after the choice, so listeners see the new key.
    if (m_closeUpPending) {
        m_closeUpPending = false;
        emit closeUp();
    }
    return ok;
}

bool LookupCombo::setText(const QString &text)
{
    if (text.isEmpty()) {
        // Empty text clears the key; a refused clear leaves the key as it was.
        if (!writeKey(QVariant()))
            return false;
        m_key = QVariant();
        resync();
        return true;
    }
    const int column = displayColumn();
    const int rows = m_model->rowCount();
    // The first row whose display text matches exactly is chosen; false when no row matches.
    for (int r = 0; r < rows; ++r)
        if (m_model->displayText(r, column) == text)
            return chooseRow(r);
    return false;
}

bool LookupCombo::writeKey(const QVariant &)
{
    // The base accepts every key; DBLookupCombo writes it to its field.
    return true;
}

void LookupCombo::showPopup()
{
    if (auto *tree = qobject_cast<QTreeView *>(view())) {
        int width = 0;
        for (int c = 0; c < m_model->columnCount(); ++c) {
            if (tree->isColumnHidden(c))
                continue;
            // Columns without a width of their own are sized to their contents before the visible
            // widths are added up.
            if (c >= m_columns.size() || m_columns[c].width <= 0)
                tree->resizeColumnToContents(c);
            width += tree->columnWidth(c);
        }
        // The list is never narrower than the combo.
        tree->setMinimumWidth(std::max(width + 4, this->width()));
    }
    m_closeUpPending = false;
    QComboBox::showPopup();
}

void LookupCombo::hidePopup()
{
    // The combo hides its list also when it is hidden itself (another sheet of a page
    // shown, the window hidden): with no list open nothing closes up.
    const bool open = view()->isVisible();
    QComboBox::hidePopup();
    if (!open)
        return;
    // A choice follows at once (activated) and sends closeUp itself; otherwise it is
    // sent when control returns to the event loop.
    m_closeUpPending = true;
    // If a choice follows, chooseRow clears the flag and sends closeUp itself, so it is sent once.
    QTimer::singleShot(0, this, [this] {
        if (m_closeUpPending) {
            m_closeUpPending = false;
            emit closeUp();
        }
    });
}

// =================================================================================
// DBLookupCombo
// =================================================================================

DBLookupCombo::DBLookupCombo(QWidget *parent) : LookupCombo(parent)
{
    connect(&m_link, &FieldDataLink::dataChanged, this, &DBLookupCombo::refresh);
}

void DBLookupCombo::setDataSource(DataSource *source)
{
    m_link.setDataSource(source);
}

void DBLookupCombo::setDataField(const QString &field)
{
    m_link.setFieldName(field);
}

void DBLookupCombo::refresh()
{
    if (m_writing)
        return;
    const Field *f = m_link.field();
    // The field's value is shown as the key; with no active field the key is null, so no row is
    // shown.
    setShownKey(f && m_link.isActive() ? f->value() : QVariant());
}

void DBLookupCombo::keyPressEvent(QKeyEvent *e)
{
    // The keypad modifier is ignored, so the keypad's Delete counts as plain.
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && m_link.isActive()) {
        // A field that is already null is not written, but the key is still taken so the combo
        // does nothing with it.
        if (!m_link.field()->isNull())
            setText(QString());
        e->accept();
        return;
    }
    LookupCombo::keyPressEvent(e);
}

bool DBLookupCombo::writeKey(const QVariant &key)
{
    Field *f = m_link.field();
    if (!f || !m_link.isActive())
        return false;
    bool ok = false;
    {
        FlagGuard guard(m_writing);
        ok = runHandler([&] {
            m_link.edit();
            // The raw key from the list row is written as the field's value.
            f->setValue(key);
        });
    }
    if (!ok)
        refresh();
    return ok;
}

} // namespace platform
