/*
 * Turns a plain label into something that can be pressed, without subclassing it: an event filter
 * object, owned by the label, watches its mouse, key and focus events and emits one signal for a
 * completed press. An accessibility factory, installed when the first such object is made, finds
 * that object among the label's children and gives assistive tools a matching press action. Both
 * routes depend on the same pressable flag, which setPressable() changes together with the label's
 * cursor, focus policy and texts.
 */
#include "windows/pressablelabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>

namespace windows {
namespace {

// A label as assistive tools see it (the name is its text, as for any label), with a
// press action while it can be pressed.
class PressableLabelAccessible final : public QAccessibleWidget {
public:
    PressableLabelAccessible(QLabel* label, LabelPress* press)
        : QAccessibleWidget(label, QAccessible::StaticText), m_press(press) {}

    QString text(QAccessible::Text t) const override {
        // QAccessibleWidget does not know that a label has text, so the fallback to it is made
        // here; an explicitly set accessible name wins.
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? static_cast<QLabel*>(widget())->text() : name;
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (m_press->isPressable()) {
            names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString& actionName) override {
        if (actionName == pressAction() && m_press->isPressable()) {
            QMetaObject::invokeMethod(m_press, &LabelPress::pressed, Qt::QueuedConnection);
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString& actionName) const override {
        if (actionName == pressAction()) {
            return {QStringLiteral("Space")};
        }
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    // Not owned: it is a child of the label that this interface describes.
    LabelPress* m_press;
};

// Asked about objects of other kinds too; a null answer leaves the object to Qt's other factories,
// so labels without a LabelPress keep their usual interface.
QAccessibleInterface* pressableLabelFactory(const QString& className, QObject* object) {
    Q_UNUSED(className);
    auto* label = qobject_cast<QLabel*>(object);
    if (label == nullptr) {
        return nullptr;
    }
    auto* press = label->findChild<LabelPress*>(QString(), Qt::FindDirectChildrenOnly);
    return press != nullptr ? new PressableLabelAccessible(label, press) : nullptr;
}

}  // namespace

LabelPress::LabelPress(QLabel* label) : QObject(label), m_label(label) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pressableLabelFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    label->installEventFilter(this);
}

LabelPress* LabelPress::of(QLabel* label) {
    if (auto* press = label->findChild<LabelPress*>(QString(), Qt::FindDirectChildrenOnly)) {
        return press;
    }
    return new LabelPress(label);
}

void LabelPress::setPressable(bool pressable, const QString& hint) {
    m_pressable = pressable;
    // A press begun before this call is forgotten, so its release emits nothing even if the label
    // is pressable again by then.
    m_pressStarted = false;
    if (pressable) {
        m_label->setCursor(Qt::PointingHandCursor);
        m_label->setFocusPolicy(Qt::TabFocus);
        m_label->setToolTip(hint);
        m_label->setAccessibleDescription(hint);
    } else {
        m_label->unsetCursor();
        if (m_label->hasFocus()) {
            m_label->clearFocus();
        }
        m_label->setFocusPolicy(Qt::NoFocus);
        m_label->setToolTip(QString());
        m_label->setAccessibleDescription(QString());
        showFocus(false);
    }
}

void LabelPress::showFocus(bool focused) {
    QFont font = m_label->font();
    // Setting a font makes the label lay itself out again, so it is set only when the underline
    // really changes; repeated calls cost nothing.
    if (font.underline() != focused) {
        font.setUnderline(focused);
        m_label->setFont(font);
    }
}

bool LabelPress::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_label) {
        return false;
    }
    switch (event->type()) {
        case QEvent::FocusIn:
            showFocus(m_pressable);
            break;
        case QEvent::FocusOut:
            showFocus(false);
            break;
        case QEvent::MouseButtonPress:
        // Qt delivers the second press of a quick pair as a double click, so without this case two
        // fast clicks would count as one.
        case QEvent::MouseButtonDblClick:
            if (m_pressable && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                m_pressStarted = true;
                return true;
            }
            break;
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!m_pressStarted || mouse->button() != Qt::LeftButton) {
                break;
            }
            m_pressStarted = false;
            // As with a button, a press that the user drags off the label is no press.
            if (m_pressable && m_label->rect().contains(mouse->position().toPoint())) {
                emit pressed();
            }
            return true;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (m_pressable &&
                (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
                // A key held down is one press: its repeats emit nothing but are still consumed,
                // so they don't reach the parent widget.
                if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
                    emit pressed();
                }
                return true;
            }
            break;
        }
        default:
            break;
    }
    return false;
}

}  // namespace windows
