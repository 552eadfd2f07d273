/*
 * Sets and reads a control's value, captions, window title and tag through its Qt class. Caption
 * and title setters pass their text through shown(), which cuts a long one and keeps the whole on
 * the control; button captions and titles are then escaped. The getters undo the escape and let
 * whole() choose between the stored and the visible text. The auto-size flag has no effect until
 * setCaption reads it.
 */
#include "windows/controlproperties.h"
#include "windows/mnemonics.h"

#include "platform/failure.h"
#include "platform/showntext.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QSpinBox>
#include <QVariant>
#include <QWidget>

namespace windows {

namespace {

// Dynamic properties under which the controls keep what Qt has no property for.
constexpr const char* kTagProperty = "kc_tag";
constexpr const char* kAutoSizeProperty = "kc_autoSize";
constexpr const char* kWholeTextProperty = "kc_wholeText";

const QString kTitlePlaceholder = QStringLiteral("[*]");
const QString kEscapedTitlePlaceholder = QStringLiteral("[*][*]");

// Shows the beginning of a long text; the control keeps the whole of it for the getters.
QString shown(QObject* control, const QString& text) {
    const QString part = platform::shownText(text);
    // Written on each call, also when nothing was cut: the invalid QVariant then clears what an
    // earlier long text left.
    control->setProperty(kWholeTextProperty,
                         part.size() < text.size() ? QVariant(text) : QVariant());
    return part;
}

// The whole text of a control that shows the beginning of one; the text it shows, when it
// was given that some other way since.
QString whole(const QObject* control, const QString& visible) {
    const QVariant text = control->property(kWholeTextProperty);
    if (text.isValid() && platform::shownText(text.toString()) == visible) {
        return text.toString();
    }
    return visible;
}

}  // namespace

void setValue(QObject* control, quint8 value) {
    // A button that is not checkable matches none of the three kinds and ends at the throw below.
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isCheckable()) {
        button->setChecked(value != 0);
        return;
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        // Qt would clamp quietly: on a slider from 0 to 10, setting 20 would give 10, so the range
        // is tested first.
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
    // Stores the choice without resizing; the label changes size at the next setCaption.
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
    // Read after setText, so that it measures the new caption, in its shortened form when shown()
    // cut it.
    const QSize fitted = label->sizeHint();
    if (label->alignment() & Qt::AlignRight) {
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
    QString escaped = shown(button, text);
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    button->setText(escaped);
}

QString caption(const QPushButton* button) {
    return whole(button, withoutMnemonics(button->text()));
}

void setTitle(QWidget* window, const QString& title) {
    QString escaped = shown(window, title);
    escaped.replace(kTitlePlaceholder, kEscapedTitlePlaceholder);
    window->setWindowTitle(escaped);
}

QString title(const QWidget* window) {
    QString text = window->windowTitle();
    // The escape is undone before whole() is asked, because shown() cut and stored the title
    // unescaped.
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
