#pragma once

#include <QAccessible>
#include <QString>

class QToolButton;
class QWidget;

namespace platform {

// The program's own interfaces for assistive technology, installed once at start before
// any window is made:
// - edit fields (line edits, spin and date edits) answer word and sentence look-ups at
//   every offset, the end of the text included;
// - a combo box is named by its caption (accessible name or buddy label) and its shown
//   text is its value;
// - a check box or radio button toggled through its action is clicked, as by the user,
//   so that its handlers run;
// - a tool button with a face and a drop-down menu offers both press and show-menu, and
//   has its menu as its child; show-menu drops it as dropMenu() does;
// - a top-level widget is a window, a plain framed panel a grouping, the page of a tab
//   widget a page tab named by its tab;
// - a picture-only tool button is named by its hint;
// - a list without typing tells its new text when the keys change it, a text or date
//   field left unselects its text without telling, and a table entered tells its
//   current cell.
void installAccessibility();

// A widget that paints what it shows tells what it is: a static text is read with its
// description (the text under its heading).
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// Drops a tool button's menu below it with its first item current and returns at once
// (QToolButton::showMenu returns only when the menu has closed, which would hold a caller
// over the bus); the menu's keys then move, choose and close. Nothing happens for a
// button without a menu, a disabled one, or one whose menu shows.
void dropMenu(QToolButton *button);

// Tells a screen reader a text at once, wherever its focus is: a notification of the
// window of `context` that shows with the text (a screen reader reads a notification
// that shows). For the result of an action that moves no focus. Nothing when the window
// is not shown.
void announce(QWidget *context, const QString &text);

// Which piece of a text an assistive tool asks for, relative to an offset.
enum class TextPiece { Before, At, After };

// The piece of the text of the boundary kind before, at or after the offset (-1: the end
// of the text), with its start and end; -1 for both when there is none. Always returns,
// whatever the arguments.
QString textPiece(const QString &text, int offset, QAccessible::TextBoundaryType boundary, TextPiece piece,
                  int *startOffset, int *endOffset);

} // namespace platform
