#pragma once

#include "support/modalwatcher.h"

#include <QString>
#include <QStringList>

// The message boxes that a ModalWatcher recorded (and closed), read as the user saw them,
// one line each, so that a test compares every box it expects, and no other, at once.

// One box: "title | text", and " | not plain text" after it when its text was not set as
// plain text.
inline QString describeBox(const ModalWatcher::Shown& box) {
    return box.title + QStringLiteral(" | ") + box.text +
           (box.format == Qt::PlainText ? QString() : QStringLiteral(" | not plain text"));
}

// Every box recorded so far, in the order they were shown.
inline QStringList shownBoxes(const ModalWatcher& boxes) {
    QStringList lines;
    for (const ModalWatcher::Shown& shown : boxes.shown()) {
        lines.append(describeBox(shown));
    }
    return lines;
}

// The line of a plain-text box shown without a title of its own: it carries the
// application's title, which the tests' builds leave at 暮雪心笺.
inline QString untitledBox(const QString& text) {
    return QStringLiteral("暮雪心笺 | ") + text;
}
