#include "windows/controlcolours.h"

#include "platform/failure.h"
#include "windows/picturebox.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPalette>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

#include <optional>

namespace windows {

namespace {

// The dynamic property under which a control keeps its BackColor exactly as set: its
// palette holds only the colour painted, not the system colour that it stands for.
constexpr const char* kBackColorProperty = "kc_backColor";

// The palette role that shows a control's BackColor, or nullopt for a kind without one.
// Labels and picture boxes paint their window colour; a button paints its face in the
// button colour, a text box its field in the base colour.
std::optional<QPalette::ColorRole> backColorRole(const QObject* control) {
    if (qobject_cast<const QLabel*>(control) || qobject_cast<const PictureBox*>(control)) {
        return QPalette::Window;
    }
    if (qobject_cast<const QPushButton*>(control)) {
        return QPalette::Button;
    }
    if (qobject_cast<const QLineEdit*>(control)) {
        return QPalette::Base;
    }
    return std::nullopt;
}

// A system colour as the application's palette paints it now.
QColor systemColour(Colour colour) {
    const QPalette palette = QGuiApplication::palette();
    switch (colour) {
        case systemWindowBackground:
            return palette.color(QPalette::Base);
        case systemWindowText:
            return palette.color(QPalette::WindowText);
        case systemHighlight:
            return palette.color(QPalette::Highlight);
        case systemHighlightText:
            return palette.color(QPalette::HighlightedText);
        case systemButtonFace:
            return palette.color(QPalette::Button);
        case systemGrayText:
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        case systemButtonText:
            return palette.color(QPalette::ButtonText);
        default:
            throw Failure::invalidPropertyValue();
    }
}

}  // namespace

QColor toQColor(Colour colour) {
    const Colour highByte = colour & 0xFF000000;
    if (highByte == systemColourFlag) {
        return systemColour(colour);
    }
    if (highByte != 0) {
        throw Failure::invalidPropertyValue();
    }
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

Colour fromQColor(const QColor& colour) {
    return rgbColour(colour.red(), colour.green(), colour.blue());
}

void setBackColor(QObject* control, Colour colour) {
    const std::optional<QPalette::ColorRole> role = backColorRole(control);
    if (!role) {
        throw Failure::propertyNotSupported();
    }
    const QColor shown = toQColor(colour);
    auto* widget = static_cast<QWidget*>(control);
    QPalette palette = widget->palette();
    palette.setColor(*role, shown);
    widget->setPalette(palette);
    control->setProperty(kBackColorProperty, QVariant::fromValue(colour));
}

Colour backColor(const QObject* control) {
    const std::optional<QPalette::ColorRole> role = backColorRole(control);
    if (!role) {
        throw Failure::propertyNotSupported();
    }
    const QVariant stored = control->property(kBackColorProperty);
    if (stored.isValid()) {
        return stored.value<Colour>();
    }
    return fromQColor(static_cast<const QWidget*>(control)->palette().color(*role));
}

}  // namespace windows
