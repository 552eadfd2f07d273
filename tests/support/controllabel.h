#pragma once

#include "windows/controlset.h"

#include <QLatin1String>
#include <QObject>
#include <QString>

// A control written as in the window's layout, for a test's messages and comparisons:
// "Cf", "Tip(3)" for an element of a control array, "(none)" for no control, and
// "(unnamed QWidget)" for a widget that is no control of the layout.
inline QString labelOf(const QObject* control) {
    if (control == nullptr) {
        return QStringLiteral("(none)");
    }
    if (windows::controlName(control).isEmpty()) {
        return QStringLiteral("(unnamed %1)")
            .arg(QLatin1String(control->metaObject()->className()));
    }
    if (!windows::isArrayElement(control)) {
        return windows::controlName(control);
    }
    return QStringLiteral("%1(%2)")
        .arg(windows::controlName(control))
        .arg(windows::controlIndex(control));
}
