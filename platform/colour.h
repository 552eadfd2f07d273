#pragma once

#include <QtGlobal>

// A colour as the client stores it: red in the low byte, then green, then blue, and
// zero in the high byte.
using Colour = quint32;

constexpr Colour rgbColour(int red, int green, int blue) {
    return static_cast<Colour>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
