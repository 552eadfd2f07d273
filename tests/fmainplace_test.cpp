// Where the main window first appears, on one screen of a known size (the offscreen
// platform's, with window frames): centred in the available area where it fits there with
// its frame, else with its frame at the area's top-left corner, so that the title bar and
// the top of the form are on the screen. ctest runs it on a laptop's screen (1366 x 768)
// and a desktop's (1280 x 1024), each at the toolkit's scale of 1 and 1.25; the screen
// comes from KC_SCREEN ("WIDTHxHEIGHT") and what to expect from KC_PLACE ("centre" or
// "corner").

#include "windows/fmain.h"

#include "support/offscreenscreens.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

QString describe(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

bool inside(const QRect& inner, const QRect& outer) {
    return outer.contains(inner.topLeft()) && outer.contains(inner.bottomRight());
}

}  // namespace

class FmainPlaceTest : public QObject {
    Q_OBJECT

private slots:
    void placedWithinTheArea();
};

void FmainPlaceTest::placedWithinTheArea() {
    const QString expected = qEnvironmentVariable("KC_PLACE");
    QVERIFY2(expected == QLatin1String("centre") || expected == QLatin1String("corner"),
             "KC_PLACE is centre or corner");
    auto window = std::make_unique<Fmain>(QStringLiteral("10000"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QString where = QStringLiteral("the frame %1, the window %2 on %3")
                              .arg(describe(frame), describe(window->geometry()), describe(area));
    // Its fixed size is that of its design, whatever the screen.
    QCOMPARE(window->size(), QSize(655, 703));
    QVERIFY(frame.height() > window->height());
    if (expected == QLatin1String("centre")) {
        QVERIFY2(inside(frame, area), qPrintable(where));
        // Centred within a pixel: both centres round halves down.
        const QPoint offset = window->geometry().center() - area.center();
        QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1, qPrintable(where));
    } else {
        QVERIFY2(frame.topLeft() == area.topLeft(), qPrintable(where));
        // The title bar and the form's top, the first announcement line, are on the screen.
        QVERIFY2(window->geometry().top() > area.top(), qPrintable(where));
        const QRect firstLine(window->L_ding_ad(0)->mapToGlobal(QPoint(0, 0)),
                              window->L_ding_ad(0)->size());
        QVERIFY2(area.contains(firstLine.topLeft()), qPrintable(describe(firstLine)));
    }
}

// The screen, set before the application starts: the offscreen platform reads it from a
// file named in its platform argument.
int main(int argc, char** argv) {
    const QStringList size =
        qEnvironmentVariable("KC_SCREEN", QStringLiteral("1366x768")).split(QLatin1Char('x'));
    if (size.size() != 2 || size[0].toInt() <= 0 || size[1].toInt() <= 0) {
        qFatal("KC_SCREEN is WIDTHxHEIGHT");
    }
    const auto screens = useOffscreenScreens({{"screen", 0, size[0].toInt(), size[1].toInt()}});
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    FmainPlaceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "fmainplace_test.moc"
