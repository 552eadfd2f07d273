#include "windows/picturebox.h"

#include "platform/failure.h"
#include "windows/controlcolours.h"
#include "windows/fonts.h"
#include "windows/twips.h"

#include <QBrush>
#include <QColor>
#include <QFocusFrame>
#include <QFont>
#include <QFontMetricsF>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QResizeEvent>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

constexpr double kLargestFontSize = 2048.0;

// Far beyond any screen, and still within what the painter rasterises correctly.
constexpr double kFarthestPixel = 2147483647.0;

// Refuses positions and lengths, in pixels, that no drawing can use.
void requireDrawable(std::initializer_list<double> pixels) {
    for (const double value : pixels) {
        // The negated test also refuses NaN.
        if (!(std::abs(value) <= kFarthestPixel)) {
            throw Failure::overflow();
        }
    }
}

// Paints on the kept image, unless the box has no area to keep a drawing in.
template <typename Paint>
void paintOn(QImage& image, Paint paint) {
    if (image.isNull()) {
        return;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    paint(painter);
}

// The brush of closed shapes: solid fills in the fill colour, transparent ones none.
QBrush fillBrush(int fillStyle, Colour fillColour) {
    return fillStyle == PictureBox::FillSolid ? QBrush(windows::toQColor(fillColour))
                                              : QBrush(Qt::NoBrush);
}

// The sign that a box has the keyboard focus: the focus frame that a button draws, over the
// box's children, since a child (the demo page) may cover the whole box, and over the
// window's other controls. A QFocusFrame, so that assistive tools do not take it for a
// part of the box or the window; it takes neither the mouse nor the keyboard.
class PanelFocusFrame final : public QFocusFrame {
public:
    PanelFocusFrame(PictureBox* panel, QWidget* host) : QFocusFrame(host), m_panel(panel) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_panel == nullptr) {
            return;
        }
        QStylePainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(m_panel);
        option.rect = rect();
        option.backgroundColor = m_panel->palette().color(m_panel->backgroundRole());
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }

private:
    QPointer<PictureBox> m_panel;
};

// One axis of the focus frame, as (start, length): the part of the box's span [start,
// start + size) that the window's span [0, extent) shows; where less than `depth` of it
// shows, `depth` as near to the box as the window allows (along the window's nearest end
// for a box wholly outside).
std::pair<int, int> shownSpan(int start, int size, int extent, int depth) {
    depth = std::clamp(depth, 0, extent);
    const int first = std::max(start, 0);
    const int last = std::min(start + size, extent);
    if (last - first >= depth) {
        return {first, last - first};
    }
    return {std::clamp(start, 0, extent - depth), depth};
}

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent), m_foreColor(windows::systemWindowText) {
    setAutoFillBackground(true);
    setFocusPolicy(Qt::TabFocus);
}

QMargins PictureBox::focusFrameMargins() const {
    const int horizontal = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this);
    const int vertical = style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, this);
    return {horizontal, vertical, horizontal, vertical};
}

void PictureBox::placeFocusFrame() {
    QWidget* host = window();
    if (host == this) {
        m_focusFrame->setGeometry(rect());
        return;
    }
    const QPoint origin = mapTo(host, QPoint(0, 0));
    const QMargins margins = focusFrameMargins();
    const auto [left, width] = shownSpan(origin.x(), this->width(), host->width(), margins.left());
    const int depth = margins.top();
    if (isCoveredByNativeChild()) {
        // Nothing drawn on the window shows through a native window: the frame runs along
        // the box's top edge, just outside it.
        m_focusFrame->setGeometry(left, std::clamp(origin.y() - depth, 0, host->height() - depth),
                                  width, depth);
        return;
    }
    const auto [top, height] = shownSpan(origin.y(), this->height(), host->height(), depth);
    m_focusFrame->setGeometry(left, top, width, height);
}

bool PictureBox::isCoveredByNativeChild() const {
    const auto children = findChildren<QWidget*>();
    return std::any_of(children.begin(), children.end(), [this](const QWidget* child) {
        // A window container holds a window of its own (it is no native widget itself).
        const bool native = child->internalWinId() != 0 || child->inherits("QWindowContainer");
        return native && child->isVisible() &&
               QRect(child->mapTo(this, QPoint(0, 0)), child->size()).contains(rect());
    });
}

void PictureBox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    QWidget* host = window();
    if (m_focusFrame != nullptr && m_focusFrame->parentWidget() != host) {
        delete m_focusFrame;  // the box has moved to another window
    }
    if (m_focusFrame == nullptr) {
        m_focusFrame = new PanelFocusFrame(this, host);
        if (host != this) {
            connect(this, &QObject::destroyed, m_focusFrame, &QObject::deleteLater);
        }
    }
    placeFocusFrame();
    m_focusFrame->raise();
    m_focusFrame->show();
}

void PictureBox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (m_focusFrame != nullptr) {
        m_focusFrame->hide();
    }
}

double PictureBox::scaleWidth() const {
    return width() * unitsPerPixel();
}

double PictureBox::scaleHeight() const {
    return height() * unitsPerPixel();
}

double PictureBox::unitsPerPixel() const {
    return m_scaleMode == ScaleMode::Twips ? double(windows::kTwipsPerPixel) : 1.0;
}

QPointF PictureBox::toPixels(double x, double y) const {
    return {x / unitsPerPixel(), y / unitsPerPixel()};
}

void PictureBox::setForeColor(Colour colour) {
    // Validated now so that drawing can rely on every value it finds here.
    windows::toQColor(colour);
    m_foreColor = colour;
}

void PictureBox::setDrawWidth(qint16 width) {
    if (width < 1) {
        throw Failure::invalidPropertyValue();
    }
    m_drawWidth = width;
}

void PictureBox::setFontSize(double points) {
    // The negated test also refuses NaN.
    if (!(points > 0.0 && points <= kLargestFontSize)) {
        throw Failure::invalidPropertyValue();
    }
    m_fontSize = points;
}

void PictureBox::setCurrentX(double x) {
    if (!std::isfinite(x)) {
        throw Failure::invalidPropertyValue();
    }
    m_currentX = x;
}

void PictureBox::setCurrentY(double y) {
    if (!std::isfinite(y)) {
        throw Failure::invalidPropertyValue();
    }
    m_currentY = y;
}

void PictureBox::setFillStyle(int style) {
    if (style != FillSolid && style != FillTransparent) {
        throw Failure::invalidPropertyValue();
    }
    m_fillStyle = style;
}

void PictureBox::setFillColor(Colour colour) {
    windows::toQColor(colour);
    m_fillColor = colour;
}

void PictureBox::drawLine(double x1, double y1, double x2, double y2, Colour colour) {
    const QPointF from = toPixels(x1, y1);
    const QPointF to = toPixels(x2, y2);
    requireDrawable({from.x(), from.y(), to.x(), to.y()});
    const QPen pen(windows::toQColor(colour), m_drawWidth, Qt::SolidLine, Qt::RoundCap,
                   Qt::RoundJoin);
    paintOn(fittedImage(), [&](QPainter& painter) {
        painter.setPen(pen);
        painter.drawLine(from, to);
    });
    update();
}

void PictureBox::drawBox(double x1, double y1, double x2, double y2, Colour outline) {
    const QRectF box = QRectF(toPixels(x1, y1), toPixels(x2, y2)).normalized();
    requireDrawable({box.left(), box.top(), box.right(), box.bottom()});
    const QPen pen(windows::toQColor(outline), m_drawWidth, Qt::SolidLine, Qt::SquareCap,
                   Qt::MiterJoin);
    const QBrush brush = fillBrush(m_fillStyle, m_fillColor);
    paintOn(fittedImage(), [&](QPainter& painter) {
        painter.setPen(pen);
        painter.setBrush(brush);
        painter.drawRect(box);
    });
    update();
}

void PictureBox::drawCircle(double x, double y, double radius, Colour outline) {
    const QPointF centre = toPixels(x, y);
    const double radiusInPixels = radius / unitsPerPixel();
    requireDrawable({centre.x(), centre.y(), radiusInPixels});
    if (radius < 0.0) {
        throw Failure::invalidArgument();
    }
    const QPen pen(windows::toQColor(outline), m_drawWidth);
    const QBrush brush = fillBrush(m_fillStyle, m_fillColor);
    paintOn(fittedImage(), [&](QPainter& painter) {
        painter.setPen(pen);
        painter.setBrush(brush);
        painter.drawEllipse(centre, radiusInPixels, radiusInPixels);
    });
    update();
}

void PictureBox::print(const QString& text) {
    const QPointF start = toPixels(m_currentX, m_currentY);
    requireDrawable({start.x(), start.y()});
    const QColor colour = windows::toQColor(m_foreColor);
    QFont font = windows::songtiFont(m_fontSize);
    font.setStyleStrategy(QFont::NoAntialias);
    QImage& surface = fittedImage();
    // Measured for the device that the text is painted on.
    const QFontMetricsF metrics(font, surface.isNull() ? nullptr : &surface);

    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList lines = unified.split(u'\n');

    paintOn(surface, [&](QPainter& painter) {
        painter.setPen(colour);
        painter.setFont(font);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const double left = i == 0 ? start.x() : 0.0;
            const double top = start.y() + double(i) * metrics.lineSpacing();
            painter.drawText(QPointF(left, top + metrics.ascent()), lines.at(i));
        }
    });
    m_currentX = 0.0;
    m_currentY += double(lines.size()) * metrics.lineSpacing() * unitsPerPixel();
    update();
}

const QImage& PictureBox::image() const {
    return fittedImage();
}

QImage& PictureBox::fittedImage() const {
    if (m_image.size() != size()) {
        QImage fitted(size(), QImage::Format_ARGB32_Premultiplied);
        fitted.fill(Qt::transparent);
        if (!m_image.isNull() && !fitted.isNull()) {
            QPainter painter(&fitted);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, m_image);
        }
        m_image = std::move(fitted);
    }
    return m_image;
}

void PictureBox::paintEvent(QPaintEvent* event) {
    const QImage& kept = fittedImage();
    if (kept.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(event->rect(), kept, event->rect());
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    fittedImage();
    if (m_focusFrame != nullptr) {
        placeFocusFrame();
    }
    QWidget::resizeEvent(event);
}

void PictureBox::moveEvent(QMoveEvent* event) {
    if (m_focusFrame != nullptr) {
        placeFocusFrame();
    }
    QWidget::moveEvent(event);
}
