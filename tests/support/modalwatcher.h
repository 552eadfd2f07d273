#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Watches for modal message boxes while a test runs code that may show one: each box is
// recorded with its title and text and closed, as a user pressing OK would. Without it a
// box that should not appear would hold the test until its time-out.
class ModalWatcher {
public:
    struct Shown {
        QString title;
        QString text;
        Qt::TextFormat format;
    };

    ModalWatcher() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { closeOpenBox(); });
        m_timer.start();
    }

    const QList<Shown>& shown() const { return m_shown; }
    void clear() { m_shown.clear(); }

    // Called with each box before it is closed, while its nested event loop runs.
    void onShown(std::function<void(const Shown&)> callback) { m_onShown = std::move(callback); }

private:
    void closeOpenBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box == m_closing) {
            return;
        }
        m_closing = box;
        const Shown shown{box->windowTitle(), box->text(), box->textFormat()};
        m_shown.append(shown);
        if (m_onShown) {
            m_onShown(shown);
        }
        box->accept();
    }

    QTimer m_timer;
    QList<Shown> m_shown;
    QPointer<QMessageBox> m_closing;
    std::function<void(const Shown&)> m_onShown;
};
