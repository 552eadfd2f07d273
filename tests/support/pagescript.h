#pragma once

#include "windows/demoview.h"

#include <QString>
#include <QTest>
#include <QVariant>

#include <optional>

// Runs a script in the demo view's page and returns its result once it arrives, or
// nothing when no answer came within `timeoutMs`.
inline std::optional<QVariant> evaluateInPage(DemoView& view, const QString& script,
                                              int timeoutMs = 10000) {
    std::optional<QVariant> result;
    view.runJavaScript(script, [&](const QVariant& value) { result = value; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, timeoutMs)) {
        return std::nullopt;
    }
    return result;
}

// The same, as text: "" when no answer came.
inline QString pageText(DemoView& view, const QString& script, int timeoutMs = 10000) {
    const std::optional<QVariant> result = evaluateInPage(view, script, timeoutMs);
    return result ? result->toString() : QString();
}
