#include "windows/firstpaint.h"

#include "support/labelpress.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <memory>

// Work held back until a window has been drawn: it comes after the window's first paint,
// once, and never for a window that goes unseen.
class FirstPaintTest : public QObject {
    Q_OBJECT

private slots:
    void theWorkComesOnceAfterTheWindowsFirstPaint();
    void aWindowNeverPaintedNeverRunsIt();
};

namespace {

// A window whose controls say when they are painted.
class Window : public QWidget {
public:
    explicit Window(QStringList* log) : m_log(log) {
        auto* label = new QLabel(QStringLiteral("标签"), this);
        label->installEventFilter(this);
        label->setObjectName(QStringLiteral("label"));
        resize(200, 100);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            *m_log << QStringLiteral("painted ") + watched->objectName();
        }
        return false;
    }

protected:
    void paintEvent(QPaintEvent*) override { *m_log << QStringLiteral("painted window"); }

private:
    QStringList* m_log;
};

}  // namespace

void FirstPaintTest::theWorkComesOnceAfterTheWindowsFirstPaint() {
    QStringList log;
    Window window(&log);
    windows::afterFirstPaint(&window, [&log] { log << QStringLiteral("work"); });
    window.show();
    QVERIFY(log.isEmpty());  // not from show() itself
    QTRY_VERIFY(log.contains(QStringLiteral("work")));
    // After the whole first pass, the window's controls included.
    QCOMPARE(log.mid(0, 3), (QStringList{QStringLiteral("painted window"),
                                         QStringLiteral("painted label"), QStringLiteral("work")}));
    window.update();
    QTRY_VERIFY(log.count(QStringLiteral("painted window")) >= 2);
    QVERIFY(queuedEventsRan());
    QCOMPARE(log.count(QStringLiteral("work")), 1);
}

void FirstPaintTest::aWindowNeverPaintedNeverRunsIt() {
    QStringList log;
    auto hidden = std::make_unique<Window>(&log);
    auto gone = std::make_unique<Window>(&log);
    windows::afterFirstPaint(hidden.get(), [&log] { log << QStringLiteral("hidden's work"); });
    windows::afterFirstPaint(gone.get(), [&log] { log << QStringLiteral("gone's work"); });
    gone->show();
    gone.reset();  // before the event loop drew it
    QVERIFY(queuedEventsRan());
    QVERIFY(queuedEventsRan());  // and what those queued
    QCOMPARE(log, QStringList());
}

QTEST_MAIN(FirstPaintTest)
#include "firstpaint_test.moc"
