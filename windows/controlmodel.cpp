/*
 * Finds a window's controls by name and index, and sets or reads their background colour, value,
 * captions, titles and tags. What Qt has no place for is kept in dynamic properties on the control
 * itself, so it goes when the control goes. Background colours and long texts are shown in one
 * form and stored in another, and their getters turn to the stored form first. ControlSet follows
 * the destruction of its controls; the colour and property functions work on a control whether or
 * not it is in a set.
 */
#include "windows/controlmodel.h"

#include "platform/failure.h"
#include "platform/showntext.h"
#include "windows/picturebox.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <utility>

namespace windows {

namespace {

// Dynamic properties under which the model keeps what Qt has no property for.
constexpr const char* kIndexProperty = "kc_index";
constexpr const char* kBackColorProperty = "kc_backColor";
constexpr const char* kTagProperty = "kc_tag";
constexpr const char* kAutoSizeProperty = "kc_autoSize";
constexpr const char* kWholeTextProperty = "kc_wholeText";

const QString kTitlePlaceholder = QStringLiteral("[*]");
const QString kEscapedTitlePlaceholder = QStringLiteral("[*][*]");

// Shows the beginning of a long text; the control keeps the whole of it for the getters.
QString shown(QObject* control, const QString& text) {
    const QString part = platform::shownText(text);
    // An invalid QVariant removes the property, so a short text set after a long one leaves no old
    // text behind for whole() to find.
    control->setProperty(kWholeTextProperty,
                         part.size() < text.size() ? QVariant(text) : QVariant());
    return part;
}

// The whole text of a control that shows the beginning of one; the text it shows, when it
// was given that some other way since.
QString whole(const QObject* control, const QString& visible) {
    const QVariant text = control->property(kWholeTextProperty);
    // Shortening the stored text again tells whether the control still shows it: a text set
    // directly through Qt differs, and then the visible text wins.
    if (text.isValid() && platform::shownText(text.toString()) == visible) {
        return text.toString();
    }
    return visible;
}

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
            // Grey text is the window text of the disabled group; the other cases read the
            // palette's current group.
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        case systemButtonText:
            return palette.color(QPalette::ButtonText);
        default:
            throw Failure::invalidPropertyValue();
    }
}

// A button text as Qt shows it: "&&" is one '&', a lone '&' marks a mnemonic and is
// not shown.
QString withoutMnemonics(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The '&' is skipped and the character after it kept, so "R&&D" gives "R&D" and "&Open"
        // gives "Open". An '&' at the very end has nothing to mark and is kept.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        shown.append(text.at(i));
    }
    return shown;
}

}  // namespace

ControlSet::~ControlSet() {
    // The watches capture this set, and controls can outlive it; without disconnecting, a control
    // destroyed later would run its lambda on a set that is gone.
    for (const QMetaObject::Connection& watch : std::as_const(m_watches)) {
        QObject::disconnect(watch);
    }
}

void ControlSet::add(QObject* control, const QString& name) {
    control->setObjectName(name);
    control->setProperty(kIndexProperty, QVariant());
    track(control);
}

void ControlSet::add(QObject* control, const QString& name, qint16 index) {
    control->setObjectName(name);
    control->setProperty(kIndexProperty, QVariant::fromValue(index));
    track(control);
}

void ControlSet::track(QObject* control) {
    m_controls.append(control);
    // QObject's own destructor emits destroyed, when the widget part is already gone, so the
    // lambda uses the pointer merely as a key. A control is to be added once: a second add would
    // list it twice and overwrite its stored connection.
    m_watches.insert(control, QObject::connect(control, &QObject::destroyed, [this, control] {
                         m_controls.removeOne(control);
                         m_watches.remove(control);
                     }));
}

QObject* ControlSet::find(const QString& name) const {
    for (QObject* control : m_controls) {
        if (control->objectName() == name && !isArrayElement(control)) {
            return control;
        }
    }
    return nullptr;
}

QObject* ControlSet::find(const QString& name, qint16 index) const {
    for (QObject* control : m_controls) {
        // The isArrayElement test has to come first: controlIndex throws Failure::notAnArray() for
        // a single control of the same name, which would end the search early.
        if (control->objectName() == name && isArrayElement(control) &&
            controlIndex(control) == index) {
            return control;
        }
    }
    throw Failure::noSuchElement();
}

QString controlName(const QObject* control) {
    return control->objectName();
}

bool isArrayElement(const QObject* control) {
    return control->property(kIndexProperty).isValid();
}

qint16 controlIndex(const QObject* control) {
    const QVariant index = control->property(kIndexProperty);
    if (!index.isValid()) {
        throw Failure::notAnArray();
    }
    return index.value<qint16>();
}

QColor toQColor(Colour colour) {
    const Colour highByte = colour & 0xFF000000;
    // The high byte must be exactly 0x80: 0x81000000 is refused below, and 0x80000001 goes to
    // systemColour, which has no case for it and throws.
    if (highByte == systemColourFlag) {
        return systemColour(colour);
    }
    if (highByte != 0) {
        throw Failure::invalidPropertyValue();
    }
    // Red sits in the low byte: 0x00FF8000 gives red 0, green 128 and blue 255.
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
    // Converted before anything is touched, so a refused value throws with the palette and the
    // stored value as they were.
    const QColor shown = toQColor(colour);
    // The cast relies on backColorRole giving a role just to widget kinds; a kind added there has
    // to be a QWidget too.
    auto* widget = static_cast<QWidget*>(control);
    QPalette palette = widget->palette();
    palette.setColor(*role, shown);
    widget->setPalette(palette);
    // The palette holds just the resolved colour, so the value itself is kept for backColor: after
    // systemButtonFace is set, the getter gives 0x8000000F, not the RGB value painted.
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

void setValue(QObject* control, quint8 value) {
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isCheckable()) {
        button->setChecked(value != 0);
        return;
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        if (value < slider->minimum() || value > slider->maximum()) {
            throw Failure::invalidPropertyValue();
        }
        slider->setValue(value);
        return;
    }
    if (auto* spinBox = qobject_cast<QSpinBox*>(control)) {
        if (value < spinBox->minimum() || value > spinBox->maximum()) {
            throw Failure::invalidPropertyValue();
        }
        spinBox->setValue(value);
        return;
    }
    throw Failure::propertyNotSupported();
}

void setAutoSize(QLabel* label, bool on) {
    label->setProperty(kAutoSizeProperty, on);
}

bool autoSize(const QLabel* label) {
    return label->property(kAutoSizeProperty).toBool();
}

void setCaption(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    label->setText(shown(label, text));
    if (!autoSize(label)) {
        return;
    }
    const QRect before = label->geometry();
    const QSize fitted = label->sizeHint();
    if (label->alignment() & Qt::AlignRight) {
        // right() is left + width - 1, hence the + 1: a label at 100, 50 wide, has right() 149;
        // fitted to 30 it moves to 120 and still ends at 149.
        label->setGeometry(before.right() + 1 - fitted.width(), before.top(), fitted.width(),
                           fitted.height());
    } else {
        label->setGeometry(before.left(), before.top(), fitted.width(), fitted.height());
    }
}

QString caption(const QLabel* label) {
    return whole(label, label->text());
}

void setCaption(QPushButton* button, const QString& text) {
    // Cut first and escaped after, so the cut cannot split an "&&" pair, and undoing the escape
    // gives the text that whole() compares.
    QString escaped = shown(button, text);
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    button->setText(escaped);
}

QString caption(const QPushButton* button) {
    return whole(button, withoutMnemonics(button->text()));
}

void setTitle(QWidget* window, const QString& title) {
    QString escaped = shown(window, title);
    // Qt reads a lone "[*]" as the place of the modified mark and a doubled one as the literal
    // text, so "a[*]" is handed over as "a[*][*]".
    escaped.replace(kTitlePlaceholder, kEscapedTitlePlaceholder);
    window->setWindowTitle(escaped);
}

QString title(const QWidget* window) {
    QString text = window->windowTitle();
    text.replace(kEscapedTitlePlaceholder, kTitlePlaceholder);
    return whole(window, text);
}

void setTag(QObject* control, const QString& tag) {
    control->setProperty(kTagProperty, tag);
}

QString tag(const QObject* control) {
    return control->property(kTagProperty).toString();
}

}  // namespace windows
