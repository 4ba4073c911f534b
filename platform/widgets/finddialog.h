#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace platform {

class DataGrid;

// The grid's find dialog: searches the grid's rows for a text, in the current column
// or in all columns, over the whole grid (from the current row down, then on from the
// top), downwards or upwards, and moves the dataset's cursor to the row found. "Найти
// далее" searches again from the row found; a text that matches nothing is reported by
// the dialog itself (plain message box).
//
// The dialog is modal. Tests install a hook that receives the dialog in place of its
// modal loop and drives it through the same functions the buttons use.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    enum class Match { AnyPart, WholeField, FromStart };
    // In the order of the dialog's list; Everywhere is the default.
    enum class Direction { Everywhere, Down, Up };

    explicit FindDialog(DataGrid *grid, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    void setAllColumns(bool all);
    bool allColumns() const;
    void setDirection(Direction direction);
    Direction direction() const;
    void setMatch(Match match);
    Match match() const;
    void setCaseSensitive(bool on);
    bool caseSensitive() const;

    // One search from the current row (the first search of the dialog includes the
    // current row, later ones start after it). True when a row was found and made current.
    bool findNext();

    // Shows the dialog modally (through the hook when one is installed).
    int run();

    using Hook = std::function<void(FindDialog &dialog)>;
    // Process-wide; an empty function removes it.
    static void setHook(Hook hook);

private:
    bool matches(const QString &cell) const;

    QPointer<DataGrid> m_grid;
    QLineEdit *m_text = nullptr;
    QComboBox *m_where = nullptr;
    QComboBox *m_match = nullptr;
    QComboBox *m_direction = nullptr;
    QCheckBox *m_case = nullptr;
    bool m_searched = false;
};

} // namespace platform
