#pragma once

#include <QString>

namespace platform {

// Shows a modal message box with the text, the title and one OK button, and returns when
// the user has closed it; a nested event pump runs meanwhile. A null title gives the
// application's title (the runtime options). The text is always shown as plain text,
// never as rich text, so server text cannot bring markup into the window; a text longer
// than kMaxShownTextLength is shown shortened to that (showntext.h). Never fails.
void showMessageBox(const QString& text, const QString& title = QString());

}  // namespace platform
