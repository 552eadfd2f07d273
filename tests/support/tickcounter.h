#pragma once

#include <QTimer>

// A timer that ticks every 20 ms from its creation and counts its ticks: the window
// thread's events ran during a call when the count went up while the call lasted.
class TickCounter {
public:
    TickCounter() {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_ticks; });
        m_timer.start();
    }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    int m_ticks = 0;
};
