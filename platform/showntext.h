#pragma once

#include <QString>

namespace platform {

// The most of one text that a label, a button, a window title or a message box shows.
// Their texts come from the network and may be megabytes long, and Qt lays out and paints
// a control's whole text whenever it is shown, resized or repainted, which for a text of a
// million characters holds the window thread for seconds each time. No window has room for
// more than a few thousand characters of one text.
inline constexpr qsizetype kMaxShownTextLength = 10000;

// The part of the text that is shown: all of it up to kMaxShownTextLength code units,
// else its beginning, never cutting a surrogate pair in two.
inline QString shownText(const QString& text) {
    if (text.size() <= kMaxShownTextLength) {
        return text;
    }
    qsizetype length = kMaxShownTextLength;
    if (text.at(length - 1).isHighSurrogate()) {
        --length;
    }
    return text.left(length);
}

}  // namespace platform
