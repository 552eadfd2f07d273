#pragma once

#include <QString>

class QWidget;

namespace platform {

// Shows a modal message box with the text, the title and one OK button, and returns when
// the user has closed it; a nested event pump runs meanwhile. A null title gives the
// application's title (the runtime options). The text is always shown as plain text,
// never as rich text, so server text cannot bring markup into the window; a text longer
// than kMaxShownTextLength is shown shortened to that (showntext.h). Never fails.
//
// The box fits the available area of its screen (its owner's, or without an owner the one
// it is put on, the mouse pointer's): a text too tall or too wide for it is shown in a
// scroll area of the box, whose button is always on the screen. The text stays the box's
// label, read whole by a screen reader, selectable with the mouse; Tab goes from the button
// to the scroll area, whose arrows, page keys, Home and End scroll it, and Return, Enter
// and Escape close the box wherever the keyboard is. A text that fits gives the box of any
// QMessageBox, made at least as wide as its title needs in the desktop's title bar. The box
// offers only its close button: no minimise, no maximise; a desktop that minimises it all
// the same sees it come back at once.
//
// The box belongs to the modal window open at the time, if there is one, else to the
// program's main window (setMessageBoxOwner), whether or not the program is in front: the
// desktop keeps it above that window and centred over it, so that it can never hide
// behind the window it blocks. Without either it belongs to no window.
//
// Where no window can be shown (canShowWindows() is false: a console program, or a thread
// other than the application's), the box is written to standard error instead, as one
// line "title: text" with control and format characters made harmless, and the call
// returns at once.
void showMessageBox(const QString& text, const QString& title = QString());

// Asks the user, in a box as showMessageBox's (the same owner, title, plain text and fit),
// with the buttons OK and Cancel; given an `entry`, the box also holds an entry, beneath
// the text, that starts with *entry (its beginning, as shownText() cuts the text) and has
// the keyboard, and *entry takes what it holds when the user presses OK. Returns true for
// OK (or Return), false for Cancel, Escape or the close button, and then leaves *entry as
// it was. Where no window can be shown, the question goes to standard error as
// showMessageBox's text does, and the answer is false, as if the box had been dismissed.
bool askInMessageBox(const QString& text, const QString& title = QString(),
                     QString* entry = nullptr);

// Whether this thread can show windows: the program has a widget application
// (QApplication) and this is its thread.
bool canShowWindows();

// Makes `window` the main window that message boxes belong to; it may go at any time,
// and a later call replaces it. The main window calls it when it is made.
void setMessageBoxOwner(QWidget* window);

}  // namespace platform
