#pragma once

#include "platform/colour.h"

#include <QImage>
#include <QMargins>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

class QFocusEvent;
class QMoveEvent;
class QPaintEvent;
class QResizeEvent;

// A picture box: a flat panel that holds other controls and a drawing surface. It paints
// its background colour (set with windows::setBackColor, like every other control's),
// measures its inner area in its own scale unit (twips, 15 to the pixel, or pixels), and
// has no border, so its inner area is the whole widget. It can take the keyboard focus
// with the Tab key, and shows it as a button does, with the style's focus frame around the
// box, drawn over its children and its window's other controls. Where the box lies partly
// outside its window, the frame runs round the part that the window shows; where it lies
// wholly outside, a line of the frame's width runs along the window's edge nearest to it;
// where a native window inside the box (the demo page's) covers it, such a line runs along
// the box's top edge, just outside it: the user always sees where the focus is. Owned by
// its Qt parent, like any widget.
//
// Drawing goes to a kept image the size of the box, which the box paints over its
// background and under its children on every repaint; what was drawn therefore stays
// until the box shrinks below it. The image is kept whatever the auto-redraw flag says:
// the flag is recorded for the callers that read it, and drawing never goes to the screen
// alone. Drawing is aliased (lines, shapes and text alike), so every drawn pixel has
// exactly the colour asked for.
//
// Coordinates and sizes of the drawing operations are in the box's scale unit; the
// drawing state below (width, font size, colours, fill, position) stays on the box
// between calls and applies to every later drawing. A setter that refuses a value throws
// before it changes anything.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    enum class ScaleMode { Twips, Pixels };

    // How closed shapes are filled: solid in fillColor(), or not at all.
    enum FillStyle : int { FillSolid = 0, FillTransparent = 1 };

    explicit PictureBox(QWidget* parent = nullptr);

    void setScaleMode(ScaleMode mode) { m_scaleMode = mode; }
    ScaleMode scaleMode() const { return m_scaleMode; }

    // The inner width and height in the scale unit: pixels, or pixels * 15 in twips.
    double scaleWidth() const;
    double scaleHeight() const;

    // The width of the focus frame along each edge: a child that leaves this much of the
    // box free around it (a native window that would cover the frame) keeps it visible.
    QMargins focusFrameMargins() const;

    void setAutoRedraw(bool on) { m_autoRedraw = on; }
    bool autoRedraw() const { return m_autoRedraw; }

    // The colour of printed text; the desktop's window-text colour
    // (windows::systemWindowText) unless set, a system colour being resolved when the text
    // is printed. Setting it changes nothing that is shown, neither this box's nor its
    // children's texts. Throws Failure::invalidPropertyValue() for a value that
    // windows::toQColor refuses.
    void setForeColor(Colour colour);
    Colour foreColor() const { return m_foreColor; }

    // The width of lines and outlines in pixels, 1 unless set. Throws
    // Failure::invalidPropertyValue() for a width below 1.
    void setDrawWidth(qint16 width);
    qint16 drawWidth() const { return m_drawWidth; }

    // The size of printed text in points, 9 (the window font's size) unless set. Throws
    // Failure::invalidPropertyValue() for a size that is not a number above 0 and at most
    // 2048 points.
    void setFontSize(double points);
    double fontSize() const { return m_fontSize; }

    // The position at which print() puts the top-left corner of its text, in the scale
    // unit; (0, 0) unless set. Only print() moves it. Throws
    // Failure::invalidPropertyValue() for a value that is not a finite number.
    void setCurrentX(double x);
    double currentX() const { return m_currentX; }
    void setCurrentY(double y);
    double currentY() const { return m_currentY; }

    // FillTransparent unless set. Throws Failure::invalidPropertyValue() for any other
    // value than FillSolid and FillTransparent.
    void setFillStyle(int style);
    int fillStyle() const { return m_fillStyle; }

    // The colour of solid fills, black unless set. Throws Failure::invalidPropertyValue()
    // for a value that windows::toQColor refuses.
    void setFillColor(Colour colour);
    Colour fillColor() const { return m_fillColor; }

    // The drawing operations. Each one checks its arguments before it draws: a coordinate
    // or radius that is no number or lies beyond 2^31 pixels each way throws
    // Failure::overflow(), a negative radius Failure::invalidArgument(), a colour that
    // windows::toQColor refuses Failure::invalidPropertyValue(). What falls outside the box
    // is clipped.

    // A line from (x1, y1) to (x2, y2), drawWidth() wide, with round ends.
    void drawLine(double x1, double y1, double x2, double y2, Colour colour);
    // The rectangle with the opposite corners (x1, y1) and (x2, y2), outlined drawWidth()
    // wide; its inside painted in fillColor() while fillStyle() is FillSolid.
    void drawBox(double x1, double y1, double x2, double y2, Colour outline);
    // The circle of that centre and radius, outlined drawWidth() wide; its inside painted
    // in fillColor() while fillStyle() is FillSolid.
    void drawCircle(double x, double y, double radius, Colour outline);
    // The text with its top-left corner at the current position, in the window font's
    // family at fontSize() and in foreColor(). A line break in the text starts a new line
    // at the left edge. Afterwards the current position is at the left edge, one line
    // height below the last line printed. Throws Failure::overflow() when the current
    // position lies beyond 2^31 pixels.
    void print(const QString& text);

    // The kept drawing, the size of the box in pixels: transparent where nothing was
    // drawn, so that the background colour shows there.
    const QImage& image() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    double unitsPerPixel() const;
    QPointF toPixels(double x, double y) const;
    // The kept image, first fitted to the box's present size.
    QImage& fittedImage() const;
    // Puts the focus frame where the window shows it.
    void placeFocusFrame();
    // Whether a native window inside the box (the demo page's) covers all of it.
    bool isCoveredByNativeChild() const;

    ScaleMode m_scaleMode = ScaleMode::Twips;
    bool m_autoRedraw = false;
    Colour m_foreColor;
    qint16 m_drawWidth = 1;
    double m_fontSize = 9.0;
    double m_currentX = 0.0;
    double m_currentY = 0.0;
    int m_fillStyle = FillTransparent;
    Colour m_fillColor = rgbColour(0, 0, 0);
    // Fitted to the box's size when it is next used: a box that is not shown gets its
    // resize event only when it is shown, yet can be drawn on before that.
    mutable QImage m_image;
    // Shown while the box has the focus; made at the first focus, a child of the box's
    // window, so that it can show where the box itself is out of sight.
    QPointer<QWidget> m_focusFrame;
};
