#pragma once

#include "platform/runtime.h"

#include <QString>

// The platform options that tests of the lower layers work with, as a deployment of the
// service sets them: the service's code page GBK, phases of an HTTP exchange bound short
// (400 ms, so that failures come quickly) and the application's title. A test changes what
// it is about before installing them.
inline platform::RuntimeOptions testRuntime() {
    platform::RuntimeOptions options;
    options.codePage = "GBK";
    options.httpTimeoutMs = 400;
    options.appTitle = QStringLiteral("暮雪心笺");
    return options;
}
