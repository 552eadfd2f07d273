#pragma once

#include <cmath>

// The nearest integer, ties going to the even one (0.5 gives 0, 2.5 gives 2, 3.5 gives
// 4), whatever rounding mode the floating-point environment is in. NaN and the
// infinities come back unchanged.
inline double roundHalfToEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction < 0.5) {
        return below;
    }
    if (fraction > 0.5) {
        return below + 1.0;
    }
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}
