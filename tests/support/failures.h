#pragma once

#include "platform/failure.h"

#include <QtGlobal>

#include <functional>
#include <optional>

// The failure probe of the tests: runs a call and says which Failure, if any, it raised.
// Any other exception passes through to the test.

// The number of the Failure that call throws, or nothing when it returns normally.
inline std::optional<qint32> raisedFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const Failure& failure) {
        return failure.number();
    }
    return std::nullopt;
}

// The number of the Failure that call throws, or 0 when it returns normally.
inline int failureOf(const std::function<void()>& call) {
    return raisedFailure(call).value_or(0);
}
