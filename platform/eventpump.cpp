/*
 * Drains the pending Qt events inside a caller's wait, without blocking itself.
 */
#include "eventpump.h"

#include <QCoreApplication>

namespace platform {

void pumpEvents() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace platform
