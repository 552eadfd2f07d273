#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPoint>
#include <QTest>

#include <memory>

// The ways a user presses a label that can be pressed (windows::LabelPress).
enum class LabelPressWay { Click, Space, Return, AssistiveTool, DraggedOff };

// Presses the label that way: a left click; the focus given as the Tab key gives it, then
// the key; the press action as a screen reader calls it (its work arrives from the event
// loop); a left button pressed on the label and let go beside it.
inline void pressLabel(QLabel* label, LabelPressWay way) {
    switch (way) {
        case LabelPressWay::Click:
            QTest::mouseClick(label, Qt::LeftButton);
            break;
        case LabelPressWay::Space:
        case LabelPressWay::Return:
            label->setFocus(Qt::TabFocusReason);
            QTest::keyClick(label, way == LabelPressWay::Space ? Qt::Key_Space : Qt::Key_Return);
            break;
        case LabelPressWay::AssistiveTool:
            if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
                accessible != nullptr && accessible->actionInterface() != nullptr) {
                accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            }
            break;
        case LabelPressWay::DraggedOff:
            QTest::mousePress(label, Qt::LeftButton);
            QTest::mouseRelease(label, Qt::LeftButton, {},
                                QPoint(label->width() + 20, label->height() / 2));
            break;
    }
}

// Whether assistive tools are offered a press of the label now.
inline bool offersPress(QLabel* label) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    return accessible != nullptr && accessible->actionInterface() != nullptr &&
           accessible->actionInterface()->actionNames().contains(
               QAccessibleActionInterface::pressAction());
}

// Waits until everything the event loop holds now has run: a call queued after an
// assistive tool's press runs after the press, so a press that does nothing has done its
// nothing by then. False when the queue did not get there within five seconds.
inline bool queuedEventsRan() {
    auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([reached] { return *reached; });
}
