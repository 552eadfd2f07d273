#include "windows/picturebox.h"

#include "windows/controlmodel.h"

namespace {

constexpr int kTwipsPerPixel = 15;

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent), m_foreColor(windows::systemWindowText) {
    setAutoFillBackground(true);
    setFocusPolicy(Qt::TabFocus);
}

double PictureBox::scaleWidth() const {
    return inUnits(width());
}

double PictureBox::scaleHeight() const {
    return inUnits(height());
}

double PictureBox::inUnits(int pixels) const {
    return m_scaleMode == ScaleMode::Twips ? double(pixels) * kTwipsPerPixel : double(pixels);
}

void PictureBox::setForeColor(Colour colour) {
    // Validated now so that drawing can rely on every value it finds here.
    windows::toQColor(colour);
    m_foreColor = colour;
}
