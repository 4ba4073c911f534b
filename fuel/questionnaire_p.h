#pragma once

// Shared between the files of the questionnaire: the answer map and the opener's host.

#include "fuel/questionnaire.h"

#include <QStyle>

class QAbstractButton;

namespace fuel {

class TPrintPopravka;

namespace questionnaire {

// A button with a picture and no caption, announced by its hint.
QToolButton *pictureButton(const QString &objectName, const QString &hint, QStyle::StandardPixmap picture,
                           int size = 24);

// Moves a window to the centre of the screen.
void centreOnScreen(QWidget *window);

// Runs the host's showPage, when the opener set one.
void showPage();
// The host's registration number; empty without a host.
QString carRegistration();

// Longest text of an hours edit: with the longest answers of every other code, three
// hours of this length still give a vector within the stored field.
inline constexpr int kHoursLength = 18;

// Width of step 4's column of operating modes.
inline constexpr int kOptionsWidth = 296;

// Sets a box as the user's click would: checking a radio box unchecks the others of its
// group and runs its click handler, unchecking it runs nothing; a check box runs its
// click handler whether it is set or cleared.
void setBox(QAbstractButton *box, bool checked);

// The stored vector as the questionnaire reads it: a value that must be a whole number
// and is not (or, for the winter surcharge, does not fit its two-digit edit) reads as 0.
QString readableVector(const QString &stored);

// Every showing of step 1: the answers of the journal's current waybill into the
// controls of the four steps, in the order of the answer map, then the city choice when
// step 1 has none.
void loadStoredAnswers();
// The controls of the four steps into an answer set, in the order of the answer map.
void collectAnswers(TPrintPopravka &answers);
// Every answer control back to its default.
void resetAnswers();

} // namespace questionnaire
} // namespace fuel
