// mycode: lines, text, filled circles and boxes on a picture box.

#include "mycode.h"
#include "utility/rounding.h"

#include "platform/failure.h"
#include "windows/picturebox.h"

#include <cmath>
#include <limits>

namespace {

// A line width as the 16-bit value that the picture box keeps. Throws Failure::overflow()
// for a value that is no number or lies beyond the 16-bit range; PictureBox refuses the
// ones below 1.
qint16 drawWidthOf(float lineWidth) {
    const double rounded = roundHalfToEven(double(lineWidth));
    // The negated test also refuses NaN.
    if (!(rounded >= std::numeric_limits<qint16>::min() &&
          rounded <= std::numeric_limits<qint16>::max())) {
        throw Failure::overflow();
    }
    return static_cast<qint16>(rounded);
}

}  // namespace

void mycode::pic_line(PictureBox& Pic, float x1, float y1, float x2, float y2, float line_dx,
                      Colour ys) {
    Pic.setDrawWidth(drawWidthOf(line_dx));
    Pic.drawLine(x1, y1, x2, y2, ys);
}

void mycode::pic_wrid(PictureBox& Pic, float x, float y, QString str, float dx, Colour ys) {
    Pic.setFontSize(dx);
    Pic.setForeColor(ys);
    Pic.setCurrentX(x);
    Pic.setCurrentY(y);
    Pic.print(str);
}

void mycode::pic_yuan(PictureBox& Pic, float x, float y, float r, Colour ys_nei, Colour ys_wai) {
    Pic.setFillStyle(PictureBox::FillSolid);
    Pic.setFillColor(ys_nei);
    Pic.drawCircle(x, y, r, ys_wai);
}

void mycode::pic_fangkuai(PictureBox& Pic, float x1, float y1, float x2, float y2, Colour ys) {
    Pic.drawBox(x1, y1, x2, y2, ys);
}
