#pragma once

#include "platform/colour.h"

#include <QWidget>

// A picture box: a flat panel that holds other controls and, later, a drawing surface.
// It paints its background colour (set with windows::setBackColor, like every other
// control's), measures its inner area in its own scale unit (twips, 15 to the pixel, or
// pixels), keeps a foreground colour for drawing, and a persistent-drawing (auto-redraw)
// flag. It has no border, so its inner area is the whole widget. It can take the
// keyboard focus with the Tab key. Owned by its Qt parent, like any widget.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    enum class ScaleMode { Twips, Pixels };

    explicit PictureBox(QWidget* parent = nullptr);

    void setScaleMode(ScaleMode mode) { m_scaleMode = mode; }
    ScaleMode scaleMode() const { return m_scaleMode; }

    // The inner width and height in the scale unit: pixels, or pixels * 15 in twips.
    double scaleWidth() const;
    double scaleHeight() const;

    void setAutoRedraw(bool on) { m_autoRedraw = on; }
    bool autoRedraw() const { return m_autoRedraw; }

    // The colour that drawing uses; the desktop's window-text colour
    // (windows::systemWindowText) unless set. Setting it changes nothing that is shown,
    // neither this box's nor its children's texts. Throws
    // Failure::invalidPropertyValue() for a value that windows::toQColor refuses.
    void setForeColor(Colour colour);
    Colour foreColor() const { return m_foreColor; }

private:
    double inUnits(int pixels) const;

    ScaleMode m_scaleMode = ScaleMode::Twips;
    bool m_autoRedraw = false;
    Colour m_foreColor;
};
