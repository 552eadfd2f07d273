#pragma once

#include <QString>

namespace windows {

// A button caption as Qt draws it: "&&" is one '&', a lone '&' marks a mnemonic and is
// not drawn.
inline QString withoutMnemonics(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        shown.append(text.at(i));
    }
    return shown;
}

}  // namespace windows
