// Fts, the copy notice: its design state, where it opens, and its modal showing that
// ends by itself half a second later or at once when the user closes it.

#include "windows/fts.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "support/noticewatcher.h"
#include "windows/controlproperties.h"
#include "windows/controlset.h"
#include "windows/fmain.h"
#include "windows/fonts.h"
#include "windows/twips.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>

// Checks the copy notice in two ways. The first tests build an Fts directly and read its frame,
// controls, look, icon and place, in part without showing it. The later ones call Fts::showModal,
// which returns only once the notice has gone, so whatever must be seen while it is up is recorded
// by a NoticeWatcher callback set before the call. The tests then compare what the watcher noted,
// such as ticks and times, with the clock around the call.
class FtsTest : public QObject {
    Q_OBJECT

private slots:
    void windowFrame();
    void controls();
    void labelPlaceAndLook();
    void greenShowsThroughTheLabel();
    void windowIcon();
    void centred_data();
    void centred();
    void closingUnloads();

    void twoCopiesShowTheNoticeTwice();
    void closingEarlyEndsTheShowAtOnce();
    void escapeDoesNotClose();
    void otherWindowsTakeNoInput();
};

void FtsTest::windowFrame() {
    const auto window = std::make_unique<Fts>();
    QCOMPARE(window->windowTitle(), QStringLiteral("信息提示窗口"));
    QCOMPARE(windows::title(window.get()), QStringLiteral("信息提示窗口"));
    QCOMPARE(window->size(), QSize(128, 47));
    QCOMPARE(window->minimumSize(), QSize(128, 47));
    QCOMPARE(window->maximumSize(), QSize(128, 47));
    QVERIFY(!window->isSizeGripEnabled());

    // The flags must give a title bar with a close button but no minimise, maximise or help
    // button. CustomizeWindowHint is what lets the individual hints decide this instead of the
    // platform's defaults.
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(window->isWindow());
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));

    QCOMPARE(window->palette().color(QPalette::Window), QColor(0, 255, 0));
    QVERIFY(window->autoFillBackground());

    // The window is shown first so that the resize and the maximising act on a live window; the
    // equal minimum and maximum sizes must hold against both.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(300, 200);
    QCOMPARE(window->size(), QSize(128, 47));
    window->showMaximized();
    QCOMPARE(window->size(), QSize(128, 47));
}

void FtsTest::controls() {
    const auto window = std::make_unique<Fts>();
    QStringList order;
    for (const QObject* each : window->controls().all()) {
        order << windows::controlName(each);
    }
    // The order of the set is compared too, so adding, removing or reordering a control in Fts
    // fails here.
    QCOMPARE(order, (QStringList{"Timer1", "Label1"}));

    QTimer* timer = window->Timer1();
    QVERIFY(timer != nullptr);
    QCOMPARE(timer->parent(), window.get());
    QCOMPARE(timer->interval(), 500);
    QVERIFY(!timer->isActive());  // it starts when the window is shown

    // A single control: asking it for an index fails.
    QLabel* label = window->Label1();
    QVERIFY(label != nullptr);
    QCOMPARE(label->objectName(), QStringLiteral("Label1"));
    QCOMPARE(window->controls().find(QStringLiteral("Label1")), label);
    QVERIFY(!windows::isArrayElement(label));
    // The index request must throw. If it returns, QFAIL ends the test; if it throws, the
    // failure's number must be that of notAnArray.
    try {
        windows::controlIndex(label);
        QFAIL("Label1 is not an element of an array");
    } catch (const Failure& failure) {
        QCOMPARE(failure.number(), Failure::notAnArray().number());
    }
}

void FtsTest::labelPlaceAndLook() {
    const auto window = std::make_unique<Fts>();
    QLabel* label = window->Label1();
    QCOMPARE(label->parentWidget(), window.get());
    QCOMPARE(windows::caption(label), QStringLiteral("复制成功！"));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // (270, 180) twips; auto-size fits the label to its caption from there.
    QCOMPARE(label->pos(), QPoint(270 / windows::kTwipsPerPixel, 180 / windows::kTwipsPerPixel));
    QVERIFY(windows::autoSize(label));
    // Auto-size means the label takes exactly its size hint, so the expected size follows the font
    // in use and isn't written as a number.
    QCOMPARE(label->size(), label->sizeHint());
    QVERIFY(!label->autoFillBackground());
    QCOMPARE(label->font().families(), windows::askedFamilies());
    QCOMPARE(label->font().pointSizeF(), 12.0);
    QVERIFY(label->font().bold());
    // isVisibleTo asks whether the label would appear if the window did, so it can be true
    // although this window is never shown.
    QVERIFY(label->isVisibleTo(window.get()));
}

// Transparent: most of the label's own area shows the window's green, not a face colour.
void FtsTest::greenShowsThroughTheLabel() {
    const auto window = std::make_unique<Fts>();
    // grab renders the window into an image without its being on the screen.
    const QImage image = window->grab().toImage();
    // Cutting the label's area to the image keeps the pixel reads below within bounds, should the
    // label reach past the window's edge.
    const QRect area = window->Label1()->geometry().intersected(image.rect());
    QVERIFY(!area.isEmpty());
    int green = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Only exact green counts, so the glyphs and their blended edges fall on the other
            // side.
            green += image.pixelColor(x, y) == QColor(0, 255, 0) ? 1 : 0;
        }
    }
    // The caption's strokes cover less than half of the label. For an area of 80 by 16, 1280
    // pixels, at least 641 must be green; an opaque label background would leave almost none.
    QVERIFY2(green * 2 > area.width() * area.height(),
             qPrintable(QStringLiteral("%1 of %2").arg(green).arg(area.width() * area.height())));
    QCOMPARE(image.pixelColor(2, 2), QColor(0, 255, 0));
}

void FtsTest::windowIcon() {
    const auto window = std::make_unique<Fts>();
    QCOMPARE(window->windowIcon().availableSizes(), QList<QSize>{QSize(128, 128)});
    const QImage image(QStringLiteral(":/windows/fts-icon.png"));
    QCOMPARE(image.size(), QSize(128, 128));
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QVERIFY(image.colorCount() <= 16);
    // The corners are cut round; the middle is drawn.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    // pixel() looks the index up in the colour table, so qAlpha gets a real colour here although
    // the image is stored as indexes.
    QCOMPARE(qAlpha(image.pixel(64, 64)), 255);
}

// Each row runs centred() once, with the flag telling whether a main window exists.
void FtsTest::centred_data() {
    QTest::addColumn<bool>("mainWindow");
    QTest::newRow("over the main window") << true;
    QTest::newRow("no main window: the screen") << false;
}

void FtsTest::centred() {
    QFETCH(bool, mainWindow);
    std::unique_ptr<Fmain> main;
    if (mainWindow) {
        main = std::make_unique<Fmain>(QStringLiteral("10000"));
        // Away from the screen's centre, so that the two cases differ.
        main->move(30, 20);
    }
    // No parent is passed, yet the notice must find the main window and take it as its parent;
    // without one, main is null and so must the parent be. The notice is deleted by hand below,
    // before main goes out of scope and would destroy its child.
    QPointer<Fts> window = new Fts;
    const QRect area =
        mainWindow ? main->geometry() : QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(window->parentWidget(), main.get());
    QVERIFY(window->isWindow());
    // QRect::center works in whole pixels, so odd and even sizes can differ by one. In an area
    // 1365 wide the centre is 682, while a window 128 wide placed at 618 has its centre at 681, an
    // offset of -1.
    const QPoint offset = window->geometry().center() - area.center();
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
             qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));
    delete window;
}

// Closing, as the timer or the user does it, destroys the window with its timer.
void FtsTest::closingUnloads() {
    // Closing destroys the window, so a plain pointer would dangle; QPointer turns null when its
    // object is destroyed, which is what the test watches.
    QPointer<Fts> window = new Fts;
    QPointer<QTimer> timer = window->Timer1();
    window->show();
    QVERIFY(timer->isActive());
    window->close();
    // Just after close() the timer is stopped but still exists, because the destruction waits for
    // the event loop. QTRY_VERIFY then runs that loop until the window is gone, and its child
    // timer with it.
    QVERIFY(!timer.isNull() && !timer->isActive());
    QTRY_VERIFY(window.isNull());
    QVERIFY(timer.isNull());
}

void FtsTest::twoCopiesShowTheNoticeTwice() {
    NoticeWatcher watcher;
    QList<bool> upAndModal;
    // The callback only collects the result: a QCOMPARE in it would return from the lambda, not
    // from the test. The list is compared after both shows, which also proves one call per show.
    watcher.onShown([&](Fts* notice) {
        upAndModal << (notice->isVisible() && notice->isModal() &&
                       QApplication::activeModalWidget() == notice && notice->Timer1()->isActive());
    });
    for (int copy = 0; copy < 2; ++copy) {
        const qint64 start = platform::tickMs();
        Fts::showModal();
        const qint64 shown = platform::tickMs() - start;
        QVERIFY2(shown >= 500, qPrintable(QString::number(shown)));
        QCOMPARE(watcher.showings().size(), copy + 1);
        // Unloaded by the time the show returns: the window and its timer are gone.
        QVERIFY(watcher.showings().last().window.isNull());
        QVERIFY(watcher.showings().last().timer.isNull());
    }
    // One tick per showing means the timer fired once and ended it. The time on the screen is
    // checked apart from the time of the whole call, which also includes building and destroying
    // the window.
    for (const NoticeWatcher::Showing& showing : watcher.showings()) {
        QCOMPARE(showing.title, QStringLiteral("信息提示窗口"));
        QCOMPARE(showing.caption, QStringLiteral("复制成功！"));
        QCOMPARE(showing.interval, 500);
        QCOMPARE(showing.ticks, 1);
        QVERIFY(showing.hiddenAt >= 0);
        const qint64 lasted = showing.hiddenAt - showing.shownAt;
        QVERIFY2(lasted >= 500, qPrintable(QString::number(lasted)));
    }
    QCOMPARE(upAndModal, (QList<bool>{true, true}));
    // Looks for leftovers the watcher might not know of: no top-level window of type Fts may
    // remain in the application.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.cbegin(), windows.cend(),
                         [](const QWidget* each) { return qobject_cast<const Fts*>(each); }));
}

// The close button: the desktop asks the window to close, as QWindow::close() does.
void FtsTest::closingEarlyEndsTheShowAtOnce() {
    NoticeWatcher watcher;
    qint64 closedAt = -1;
    watcher.onShown([&](Fts* notice) {
        // The close comes 50 ms into the show, well before the 500 ms tick. With the notice as
        // context, the call is dropped if the notice is destroyed first.
        QTimer::singleShot(50, notice, [&closedAt, notice] {
            closedAt = platform::tickMs();
            notice->windowHandle()->close();
        });
    });
    const qint64 start = platform::tickMs();
    Fts::showModal();
    const qint64 returnedAt = platform::tickMs();

    // Still -1 if the close never ran, in which case the timings below would prove nothing.
    QVERIFY(closedAt >= 0);
    QVERIFY2(returnedAt - start < 500, qPrintable(QString::number(returnedAt - start)));
    QCOMPARE(watcher.showings().size(), 1);
    const NoticeWatcher::Showing& showing = watcher.showings().first();
    QCOMPARE(showing.ticks, 0);
    // No tick can follow: the timer went with the window.
    QVERIFY(showing.window.isNull());
    QVERIFY(showing.timer.isNull());
}

// A QDialog normally closes on Escape. The notice must stay visible after the key, and its single
// tick shows that the timer ended it instead.
void FtsTest::escapeDoesNotClose() {
    NoticeWatcher watcher;
    bool visibleAfterEscape = false;
    watcher.onShown([&](Fts* notice) {
        QTest::keyClick(notice, Qt::Key_Escape);
        visibleAfterEscape = notice->isVisible();
    });
    Fts::showModal();
    QVERIFY(visibleAfterEscape);
    QCOMPARE(watcher.showings().size(), 1);
    QCOMPARE(watcher.showings().first().ticks, 1);
}

// A click that reaches a window through the desktop, as the user's would.
static void clickThroughTheDesktop(QPushButton& button) {
    // The click goes to the window handle, not the widget, so it passes through the window event
    // handling where Qt blocks input to windows behind a modal one. The button's centre is
    // therefore mapped to its window's coordinates.
    QTest::mouseClick(button.windowHandle(), Qt::LeftButton, {},
                      button.mapTo(button.window(), button.rect().center()));
}

void FtsTest::otherWindowsTakeNoInput() {
    QPushButton other(QStringLiteral("别的窗口"));
    int clicks = 0;
    connect(&other, &QPushButton::clicked, [&] { ++clicks; });
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // This first click must count, or a missing click during the show could just mean that clicks
    // never arrive.
    clickThroughTheDesktop(other);
    QCOMPARE(clicks, 1);

    NoticeWatcher watcher;
    int clicksWhileShown = -1;
    watcher.onShown([&](Fts*) {
        clickThroughTheDesktop(other);
        clicksWhileShown = clicks;
    });
    Fts::showModal();
    // Still 1, so the click made during the show was blocked; -1 would mean the callback never
    // ran. The next click brings the count to 2, so input returns after the show and the blocked
    // click isn't delivered late.
    QCOMPARE(clicksWhileShown, 1);
    clickThroughTheDesktop(other);
    QCOMPARE(clicks, 2);
}

QTEST_MAIN(FtsTest)
#include "fts_test.moc"
