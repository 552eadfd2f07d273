#pragma once

#include <QCoreApplication>

namespace platform {

// Makes every text of the toolkit Simplified Chinese, whatever the system's language: the
// standard buttons of message boxes, the context menus of text boxes and of the web view,
// and the web engine's own pages (a page that cannot be reached, its buttons). Loads Qt's
// translations of qtbase and qtwebengine from Qt's translations folder (a missing file
// leaves those texts as the toolkit has them) and makes Chinese (China) the default
// locale, which the web engine takes as its language; call it before the first web view
// exists. The system locale, and so the user's own date and time formats, stay as they
// are. The translators belong to the application.
void useChineseInterface(QCoreApplication& application);

// Gives the process a UTF-8 character type where the user's locale is the plain C or
// POSIX one, as the toolkit itself would (it needs UTF-8 and otherwise switches to
// C.UTF-8 on its own, with a warning on stderr that the user can do nothing about). Sets
// LC_CTYPE to C.UTF-8 in the environment, or LC_ALL where that names C or POSIX, so that
// the toolkit and the web engine's processes, which read it, find UTF-8. Dates, numbers
// and messages stay C's: the C.UTF-8 locale differs from C in its character type alone.
// Any other locale, UTF-8 or not, is left as it is. Call it before the application object
// exists.
void useUtf8CharacterType();

// Turns the informational messages of the web engine's own logging categories off, the
// console messages of its pages short of errors, and the accessibility bridge's warnings
// (a screen reader asking for an object already gone), so that a normal run writes nothing
// on stderr that its user should not read. The engine's warnings and errors still show;
// rules given in QT_LOGGING_RULES (or a logging configuration file) come after these and
// win. Call it before the application object exists.
void quietToolkitDiagnostics();

}  // namespace platform
