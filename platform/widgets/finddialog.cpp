/*
 * Builds a modal search over a DataGrid and runs it. The option lists' positions are read back
 * directly as Match and Direction values. findNext scans the grid model's display texts, moves the
 * dataset to the matching row by bookmark and selects the column. m_searched makes each repeated
 * search start one row past the current row. run either enters the modal loop or hands the dialog
 * to the process-wide hook held by hookSlot.
 */
#include "platform/widgets/finddialog.h"
#include "platform/widgets/datagrid.h"

#include "platform/skin/messageboxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

namespace {

FindDialog::Hook &hookSlot()
{
    // Function-local static, built on first use and shared by every dialog; setHook replaces it.
    static FindDialog::Hook hook;
    return hook;
}

} // namespace

FindDialog::FindDialog(DataGrid *grid, QWidget *parent) : QDialog(parent), m_grid(grid)
{
    setWindowTitle(QStringLiteral("Поиск"));
    m_text = new QLineEdit(this);
    m_where = new QComboBox(this);
    const int column = grid ? grid->currentColumn() : -1;
    const QString title = grid && column >= 0 && column < grid->gridColumns().size()
        ? grid->gridColumns()[column].title
        : QString();
    m_where->addItem(title.isEmpty() ? QStringLiteral("Текущий столбец")
                                     : QStringLiteral("Столбец «%1»").arg(title));
    m_where->addItem(QStringLiteral("Все столбцы"));
    // The item order of the match and direction lists must follow the Match and Direction enums,
    // since the setters and getters convert between enum values and indexes directly.
    m_match = new QComboBox(this);
    m_match->addItem(QStringLiteral("С любой частью поля"));
    m_match->addItem(QStringLiteral("Поле целиком"));
    m_match->addItem(QStringLiteral("С начала поля"));
    m_direction = new QComboBox(this);
    m_direction->addItem(QStringLiteral("Везде"));
    m_direction->addItem(QStringLiteral("Вниз"));
    m_direction->addItem(QStringLiteral("Вверх"));
    m_case = new QCheckBox(QStringLiteral("С учётом регистра"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Текст:"), m_text);
    form->addRow(QStringLiteral("Где искать:"), m_where);
    form->addRow(QStringLiteral("Совпадение:"), m_match);
    form->addRow(QStringLiteral("Направление:"), m_direction);
    form->addRow(QString(), m_case);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *find = buttons->addButton(QStringLiteral("Найти далее"), QDialogButtonBox::ActionRole);
    QPushButton *close = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    find->setDefault(true);
    connect(find, &QPushButton::clicked, this, [this] { findNext(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // A new text or new options start again from the current row.
    connect(m_text, &QLineEdit::textEdited, this, [this] { m_searched = false; });
    connect(m_where, &QComboBox::currentIndexChanged, this, [this] { m_searched = false; });
    connect(m_match, &QComboBox::currentIndexChanged, this, [this] { m_searched = false; });
}

void FindDialog::setText(const QString &text)
{
    m_text->setText(text);
    m_searched = false;
}

QString FindDialog::text() const
{
    return m_text->text();
}

void FindDialog::setAllColumns(bool all)
{
    m_where->setCurrentIndex(all ? 1 : 0);
}

bool FindDialog::allColumns() const
{
    return m_where->currentIndex() == 1;
}

void FindDialog::setDirection(Direction direction)
{
    m_direction->setCurrentIndex(int(direction));
}

FindDialog::Direction FindDialog::direction() const
{
    return Direction(m_direction->currentIndex());
}

void FindDialog::setMatch(Match match)
{
    m_match->setCurrentIndex(int(match));
}

FindDialog::Match FindDialog::match() const
{
    return Match(m_match->currentIndex());
}

void FindDialog::setCaseSensitive(bool on)
{
    m_case->setChecked(on);
}

bool FindDialog::caseSensitive() const
{
    return m_case->isChecked();
}

bool FindDialog::matches(const QString &cell) const
{
    const QString needle = m_text->text();
    const Qt::CaseSensitivity cs = caseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    switch (match()) {
    case Match::AnyPart:
        return cell.contains(needle, cs);
    case Match::WholeField:
        return cell.compare(needle, cs) == 0;
    case Match::FromStart:
        return cell.startsWith(needle, cs);
    }
    return false;
}

bool FindDialog::findNext()
{
    if (!m_grid || m_text->text().isEmpty())
        return false;
    DatasetModel *model = m_grid->datasetModel();
    Dataset *ds = m_grid->dataset();
    if (!ds || !ds->active())
        return false;

    QList<int> columns;
    // All visible columns, or else only the current one. A hidden or out-of-range current column
    // falls back to the first visible column. When no column is visible the list stays empty, so
    // nothing matches and the not-found message is shown.
    if (allColumns()) {
        for (int c = 0; c < model->columnCount(); ++c)
            if (!m_grid->isColumnHidden(c))
                columns << c;
    } else {
        int c = m_grid->currentColumn();
        if (c < 0 || c >= model->columnCount() || m_grid->isColumnHidden(c)) {
            for (c = 0; c < model->columnCount() && m_grid->isColumnHidden(c); ++c) {
            }
        }
        if (c < model->columnCount())
            columns << c;
    }

    // Rows in the order of the search: from the start row down (or up) to the end of the
    // grid, and over the whole grid back to the start row.
    const int rows = model->rowCount();
    const bool up = direction() == Direction::Up;
    const bool wrap = direction() == Direction::Everywhere;
    const int step = up ? -1 : 1;
    // With no current row, Up starts at the bottom and the other directions at the top. A repeated
    // search steps one row past the current row, so the row just found is not found again.
    int start = model->currentRow();
    if (start < 0)
        start = up ? rows - 1 : 0;
    else if (m_searched)
        start += step;
    // Set before scanning, so even a search that finds nothing makes the next one start past the
    // current row.
    m_searched = true;
    // Everywhere always steps down, so start is at most rows and the modulo only wraps it to 0:
    // with 5 rows and row 4 current, a repeated search starts at row 0.
    if (wrap && rows > 0)
        start %= rows;
    // With 10 rows and start 3, Down visits rows 3..9 (7 rows) and Up rows 3..0 (4 rows). A start
    // past either end gives a count of 0.
    const int count = wrap ? rows : up ? start + 1 : rows - start;

    for (int i = 0; i < count; ++i) {
        // Everywhere wraps round: with 5 rows and start 3 it visits rows 3, 4, 0, 1, 2.
        const int row = wrap ? (start + i) % rows : start + i * step;
        for (int c : std::as_const(columns)) {
            if (!matches(model->displayText(row, c)))
                continue;
            const Dataset::Bookmark b = ds->bookmarkAt(row);
            // A negative bookmark cannot move the cursor, so the match counts only if that row is
            // already current. Otherwise runHandler's result is taken as whether the move
            // happened. A failed move ends the search with false and shows no message.
            bool moved = b < 0 ? row == ds->currentPosition() : runHandler([&] { ds->gotoBookmark(b); });
            if (!moved)
                return false;
            m_grid->setCurrentColumn(c);
            return true;
        }
    }
    showMessage(QStringLiteral("Значение «%1» не найдено.").arg(m_text->text()));
    return false;
}

int FindDialog::run()
{
    // With a hook installed the modal loop is skipped, and run returns whatever result the hook
    // left on the dialog.
    if (const Hook &hook = hookSlot()) {
        hook(*this);
        return result();
    }
    return exec();
}

void FindDialog::setHook(Hook hook)
{
    hookSlot() = std::move(hook);
}

} // namespace platform
