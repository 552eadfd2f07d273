#pragma once

#include "platform/clock.h"
#include "windows/fts.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

// Watches for the copy notice Fts while a test runs code that may show it. Each showing
// is recorded with its caption and title, the times it was shown and hidden (on
// platform::tickMs()), the ticks of its Timer1 and the window itself, which turns null
// once the window has been destroyed. The watcher does not close the notice: it closes
// itself.
class NoticeWatcher : public QObject {
public:
    struct Showing {
        QPointer<Fts> window;
        QPointer<QTimer> timer;
        QString title;
        QString caption;
        int interval = 0;
        qint64 shownAt = 0;
        qint64 hiddenAt = -1;
        int ticks = 0;
    };

    NoticeWatcher() { qApp->installEventFilter(this); }
    ~NoticeWatcher() override { qApp->removeEventFilter(this); }

    const QList<Showing>& showings() const { return m_showings; }

    // Called with each notice once it is up, inside its modal event loop.
    void onShown(std::function<void(Fts*)> callback) { m_onShown = std::move(callback); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* notice = qobject_cast<Fts*>(watched);
        if (notice == nullptr) {
            return false;
        }
        if (event->type() == QEvent::Show) {
            record(notice);
        } else if (event->type() == QEvent::Hide) {
            for (Showing& showing : m_showings) {
                if (showing.window == notice && showing.hiddenAt < 0) {
                    showing.hiddenAt = platform::tickMs();
                }
            }
        }
        return false;
    }

private:
    void record(Fts* notice) {
        const qsizetype index = m_showings.size();
        Showing showing;
        showing.window = notice;
        showing.timer = notice->Timer1();
        showing.title = notice->windowTitle();
        showing.caption = notice->Label1()->text();
        showing.interval = notice->Timer1()->interval();
        showing.shownAt = platform::tickMs();
        m_showings.append(showing);
        connect(notice->Timer1(), &QTimer::timeout, this,
                [this, index] { ++m_showings[index].ticks; });
        if (m_onShown) {
            QTimer::singleShot(0, notice, [this, notice] { m_onShown(notice); });
        }
    }

    QList<Showing> m_showings;
    std::function<void(Fts*)> m_onShown;
};
