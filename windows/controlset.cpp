/*
 * Registers controls under a name, or a name and an index, and looks them up by scanning the list
 * in the order of adding. Name and index live on the control itself, so the set holds just
 * pointers and one destroyed connection for each, which takes the control out of both containers.
 */
#include "windows/controlset.h"

#include "platform/failure.h"

#include <QObject>
#include <QVariant>

#include <utility>

namespace windows {

namespace {

// The dynamic property under which an element of a control array keeps its index.
constexpr const char* kIndexProperty = "kc_index";

}  // namespace

ControlSet::~ControlSet() {
    // Ends the lambdas that capture this set, since a control may be destroyed after it.
    for (const QMetaObject::Connection& watch : std::as_const(m_watches)) {
        QObject::disconnect(watch);
    }
}

void ControlSet::add(QObject* control, const QString& name) {
    control->setObjectName(name);
    // Removes an index left from an earlier add as an array element, which would hide the control
    // from the search by name alone.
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
    // Validity is tested, not the number, so an element of index 0 is still an element.
    if (!index.isValid()) {
        throw Failure::notAnArray();
    }
    return index.value<qint16>();
}

}  // namespace windows
