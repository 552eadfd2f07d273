#pragma once

#include <QRect>

// Twips, the unit the windows were designed in: places and sizes in the design, and the
// scale of a picture box in twips mode, are written in it.
namespace windows {

// Fifteen twips to the pixel, as at the 96 dots per inch the design was drawn for.
inline constexpr int kTwipsPerPixel = 15;

// A place written in twips, in pixels. Each value is divided by kTwipsPerPixel and cut
// toward zero; the design's values are multiples of it, so nothing is lost there.
constexpr QRect twips(int left, int top, int width, int height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
            height / kTwipsPerPixel};
}

}  // namespace windows
