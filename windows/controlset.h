#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>

class QObject;

// The controls of a window by name and index: how the rest of the client finds and
// enumerates them, whatever Qt class stands behind each of them.
//
// A control is a QObject (a widget, or a QTimer for a timer) whose objectName() is its
// name; an element of a control array also carries its 16-bit index in a dynamic
// property. The functions below fail with the client's Failure, never with a Qt
// warning: asking a single control for its index, or an array for an element it lacks,
// throws. None of them takes ownership; controls stay owned by their Qt parents.
namespace windows {

// The controls of one window, in control order (the order in which they were created),
// whatever their container. The set does not own its controls; a control that is
// destroyed drops out of the set. Not copyable: each window keeps its one set.
class ControlSet {
public:
    ControlSet() = default;
    ControlSet(const ControlSet&) = delete;
    ControlSet& operator=(const ControlSet&) = delete;
    ~ControlSet();

    // Names a single control and appends it to the set.
    // REQUIRES: no control of the set bears that name already.
    void add(QObject* control, const QString& name);
    // Names an element of a control array, gives it its index and appends it.
    // REQUIRES: the array has no element of that index yet.
    void add(QObject* control, const QString& name, qint16 index);

    // Every control, in control order.
    const QList<QObject*>& all() const { return m_controls; }

    // The single control of that name, or nullptr (also for the name of an array).
    QObject* find(const QString& name) const;
    // The element of that index of the array of that name; throws
    // Failure::noSuchElement() when there is none.
    QObject* find(const QString& name, qint16 index) const;

private:
    void track(QObject* control);

    QList<QObject*> m_controls;
    QHash<QObject*, QMetaObject::Connection> m_watches;
};

QString controlName(const QObject* control);
bool isArrayElement(const QObject* control);
// The element's index; throws Failure::notAnArray() for a single control.
qint16 controlIndex(const QObject* control);

}  // namespace windows
