// Fmain in its design state: every control's place and look, the control order, the
// window frame, the keyboard focus order, stacking, and the signals of clicks, ticks
// and closing.
//
// Places are written in twips, as the window was designed. Every design value is a
// multiple of windows::kTwipsPerPixel, so the pixels are exact; each row checks that it
// divides.

#include "windows/fmain.h"
#include "support/controllabel.h"
#include "windows/captionbutton.h"
#include "windows/controlproperties.h"
#include "windows/controlset.h"
#include "windows/fonts.h"
#include "windows/pressablelabel.h"
#include "windows/twips.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

// Handed to the window's constructor in init(). The row for C_zdy(0) in designPlaceAndLook_data()
// spells out the same number in its expected caption, so the two change together.
const QString kSupportQq = QStringLiteral("10000");

// A control by name, and by index for an element (index >= 0).
QObject* control(const Fmain& window, const QString& name, int index) {
    // Minus one, not zero, marks a control without an index, because zero is a real element, as in
    // Picjb(0).
    return index < 0 ? window.controls().find(name)
                     : window.controls().find(name, static_cast<qint16>(index));
}

// A control written as in the layout: "Cf" or "Tip(3)".
QWidget* widgetByLabel(const Fmain& window, const QString& label) {
    // For "Label1(12)" the bracket is at 6 and the size is 10, so mid(7, 2) gives "12" and left(6)
    // gives "Label1". The length leaves out both brackets, so the label must end with the closing
    // one.
    const qsizetype open = label.indexOf(QLatin1Char('('));
    if (open < 0) {
        // The cast gives null for a control that is not a widget, such as the timer Timer_load.
        return qobject_cast<QWidget*>(window.controls().find(label));
    }
    const int index = label.mid(open + 1, label.size() - open - 2).toInt();
    return qobject_cast<QWidget*>(control(window, label.left(open), index));
}

// Integer division drops any remainder, so the result is exact only for the multiples that
// designPlaceAndLook() checks. Picjb(1), 9795 by 1485 twips, comes to 653 by 99 pixels, which is
// 15 twips to the pixel.
int pixels(int twips) {
    return twips / windows::kTwipsPerPixel;
}

}  // namespace

// Qt Test runs each private slot as a test, feeding it the rows of the slot with the same name
// plus "_data". init() and cleanup() go round every row, so whatever a test does to the window is
// gone by the next. The "_data" slots run before init() and so must not use m_window.
class FmainTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void designPlaceAndLook_data();
    void designPlaceAndLook();
    void startUpTimer();
    void controlOrder();
    void designState();
    void windowFrame();
    void windowIcon();
    void captionsAreDrawnInASongFace();
    void cannotBeResized();
    void loadedFollowsTheWindow();

    void focusOrder_data();
    void focusOrder();
    void focusedPanelShowsAFocusFrame_data();
    void focusedPanelShowsAFocusFrame();
    void longLinkCaptionWraps_data();
    void longLinkCaptionWraps();
    void webViewCoversPictureLabel();
    void advertIsCoveredByFrame();

    void autoSizeKeepsAnchorEdge_data();
    void autoSizeKeepsAnchorEdge();
    void serverTextStaysPlain_data();
    void serverTextStaysPlain();

    void clicksEmitWithIndex_data();
    void clicksEmitWithIndex();
    void timerTicksUntilIntervalZero();
    void closingIsSignalled();

private:
    // Declared outside the slots section, so that Qt Test does not run it as a test of its own.
    void showActive();

    // Owns the window under test, and is empty outside the span from init() to cleanup().
    std::unique_ptr<Fmain> m_window;
};

// A new window for each data row, built but not shown. Many tests look at it in that state, and
// those that need focus or real clicks call showActive() themselves.
void FmainTest::init() {
    m_window = std::make_unique<Fmain>(kSupportQq);
}

// Destroys the window even when the test failed partway. After loadedFollowsTheWindow(), which has
// already dropped it, the second reset() does nothing.
void FmainTest::cleanup() {
    m_window.reset();
}

// Waits for the window system at both steps, because showing and activating are requests that may
// be granted later. Key presses and focus checks need the window to be active; otherwise
// QApplication::focusWidget() may still be null.
void FmainTest::showActive() {
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// One row per control, in the order that controlOrder() expects, less Timer_load, which has no
// place on the window and is tested by startUpTimer(). Left and top are relative to the parent
// named in the row, not to the window.
void FmainTest::designPlaceAndLook_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // "design": the size as designed; "fit": an auto-size label, fitted to its caption
    // in the font at hand, with its left edge in place; "fit right": with its right edge.
    QTest::addColumn<QString>("sizing");
    // Visible as far as the control's own state and its parents' go, up to the window, which is
    // not shown in this test.
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<double>("pointSize");
    QTest::addColumn<bool>("bold");

    const QString design = QStringLiteral("design");
    const QString fit = QStringLiteral("fit");
    const QString fitRight = QStringLiteral("fit right");
    // Fills the first three columns and returns the row, so that each line below streams the rest
    // in column order. Qt Test checks the type of each value against its column, hence 9.0 and not
    // 9 for the point size, and QString() for no caption.
    auto row = [](const char* label, const char* name, int index,
                  const char* parent) -> QTestData& {
        return QTest::newRow(label)
               << QString::fromUtf8(name) << index << QString::fromUtf8(parent);
    };
    // clang-format off
    row("Picjb(4)", "Picjb", 4, "Fmain") << 180 << 10950 << 3735 << 555 << design << true << true << QString() << 9.0 << false;
    // Its panel starts at 10950 twips, pixel 730, while the window is 703 pixels high. The button
    // is therefore never in sight, yet it counts as visible and keeps its stop in the Tab order.
    row("Cf", "Cf", -1, "Picjb(4)") << 3180 << 180 << 435 << 285 << design << true << true << QStringLiteral("Cf") << 9.0 << false;
    row("Pic_kuang", "Pic_kuang", -1, "Fmain") << 0 << 3540 << 9795 << 6975 << design << true << true << QString() << 9.0 << false;
    // Only 20 by 20 pixels and hidden by design; webViewCoversPictureLabel() gives it the frame's
    // full size before showing it.
    row("Web1", "Web1", -1, "Pic_kuang") << 0 << 0 << 300 << 300 << design << false << true << QString() << 9.0 << false;
    // In a "fit" row the width and height are the designed ones and are checked only for
    // divisibility: the real size follows from the caption and the font at hand.
    row("Lpic", "Lpic", -1, "Pic_kuang") << 3270 << 2520 << 2880 << 360 << fit << true << true << QStringLiteral("正在下载展示图片") << 18.0 << false;
    // Starts at pixel 98, while Picjb(1) above it runs from 0 to 99, so the two overlap by one
    // pixel. Pic_kuang overlaps this panel the same way: it starts at 236, and this one ends at 98
    // + 139 = 237.
    row("Picjb(2)", "Picjb", 2, "Fmain") << 0 << 1470 << 9795 << 2085 << design << true << true << QString() << 9.0 << false;
    row("Tip(3)", "Tip", 3, "Picjb(2)") << 1320 << 1050 << 1575 << 315 << design << true << true << QString() << 9.0 << false;
    row("C_zdy(1)", "C_zdy", 1, "Picjb(2)") << 3960 << 1440 << 1965 << 555 << design << true << true << QStringLiteral("官网查看更多成功案例") << 9.0 << false;
    row("C_zdy(0)", "C_zdy", 0, "Picjb(2)") << 1950 << 1440 << 1965 << 555 << design << true << true << QStringLiteral("联系客服QQ10000") << 9.0 << false;
    // The one control that starts disabled, and the one with a bold caption.
    row("C_gn(0)", "C_gn", 0, "Picjb(2)") << 30 << 1440 << 1875 << 555 << design << true << false << QStringLiteral("提交关键词") << 10.5 << true;
    row("Tip(2)", "Tip", 2, "Picjb(2)") << 1320 << 720 << 4665 << 315 << design << true << true << QString() << 9.0 << false;
    row("Tip(1)", "Tip", 1, "Picjb(2)") << 1320 << 390 << 4665 << 315 << design << true << true << QString() << 9.0 << false;
    row("Tip(0)", "Tip", 0, "Picjb(2)") << 1320 << 30 << 4665 << 315 << design << true << true << QString() << 9.0 << false;
    row("Lyzm", "Lyzm", -1, "Picjb(2)") << 2940 << 1110 << 540 << 180 << fit << true << true << QStringLiteral("XXXXXX") << 9.0 << false;
    row("Label1(0)", "Label1", 0, "Picjb(2)") << 30 << 1110 << 1260 << 180 << fit << true << true << QStringLiteral("输入右边验证码") << 9.0 << false;
    row("Label1(12)", "Label1", 12, "Picjb(2)") << 6090 << 1530 << 2880 << 360 << fit << true << true << QStringLiteral("以下是效果展示图") << 18.0 << false;
    row("Label1(9)", "Label1", 9, "Picjb(2)") << 6030 << 780 << 1620 << 180 << fit << true << true << QStringLiteral("注意不能乱写QQ邮箱") << 9.0 << false;
    row("Label1(7)", "Label1", 7, "Picjb(2)") << 6030 << 90 << 2610 << 180 << fit << true << true << QStringLiteral("举例：许小鹿.陈一舟爱你一万年") << 9.0 << false;
    row("Label1(5)", "Label1", 5, "Picjb(2)") << 30 << 780 << 1080 << 180 << fit << true << true << QStringLiteral("您常用QQ邮箱") << 9.0 << false;
    row("Label1(4)", "Label1", 4, "Picjb(2)") << 30 << 450 << 900 << 180 << fit << true << true << QStringLiteral("您的 QQ 号") << 9.0 << false;
    row("Label1(3)", "Label1", 3, "Picjb(2)") << 60 << 90 << 900 << 180 << fit << true << true << QStringLiteral("您的关键词") << 9.0 << false;
    row("Picjb(1)", "Picjb", 1, "Fmain") << 0 << 0 << 9795 << 1485 << design << true << true << QString() << 9.0 << false;
    // The only label held by its right edge: 8820 + 900 = 9720 twips, pixel 648. A longer caption
    // grows to the left from there.
    row("Lnews", "Lnews", -1, "Picjb(1)") << 8820 << 1230 << 900 << 180 << fitRight << true << true << QStringLiteral("服务器信息") << 9.0 << false;
    row("L_ding_ad(4)", "L_ding_ad", 4, "Picjb(1)") << 60 << 1200 << 105 << 210 << fit << false << true << QStringLiteral(".") << 10.5 << false;
    row("L_ding_ad(3)", "L_ding_ad", 3, "Picjb(1)") << 60 << 900 << 105 << 210 << fit << false << true << QStringLiteral(".") << 10.5 << false;
    row("L_ding_ad(2)", "L_ding_ad", 2, "Picjb(1)") << 60 << 600 << 105 << 210 << fit << false << true << QStringLiteral(".") << 10.5 << false;
    row("L_ding_ad(1)", "L_ding_ad", 1, "Picjb(1)") << 60 << 330 << 105 << 210 << fit << false << true << QStringLiteral(".") << 10.5 << false;
    row("L_ding_ad(0)", "L_ding_ad", 0, "Picjb(1)") << 60 << 60 << 105 << 210 << fit << false << true << QStringLiteral(".") << 10.5 << false;
    row("Picjb(0)", "Picjb", 0, "Fmain") << 6420 << 10950 << 3735 << 435 << design << true << true << QString() << 9.0 << false;
    row("L_guanggao(0)", "L_guanggao", 0, "Fmain") << 150 << 9990 << 90 << 180 << fit << true << true << QStringLiteral(".") << 9.0 << false;
    // clang-format on
}

// Checks one control against its row: parent, place, state, caption and font. The window is never
// shown, so what is compared is the state its constructor left.
void FmainTest::designPlaceAndLook() {
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, parent);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, sizing);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    QFETCH(QString, caption);
    QFETCH(double, pointSize);
    QFETCH(bool, bold);

    // Comes before any conversion, because pixels() would round an uneven value down and hide a
    // mistake in the table.
    for (int twips : {left, top, width, height}) {
        QCOMPARE(twips % windows::kTwipsPerPixel, 0);
    }
    auto* widget = qobject_cast<QWidget*>(control(*m_window, name, index));
    QVERIFY(widget != nullptr);
    // The window itself is not looked up among its own controls, so its name in the table is
    // mapped to the window here.
    QWidget* expectedParent =
        parent == QLatin1String("Fmain") ? m_window.get() : widgetByLabel(*m_window, parent);
    QCOMPARE(widget->parentWidget(), expectedParent);

    const QRect place = widget->geometry();
    if (sizing == QLatin1String("design")) {
        QCOMPARE(place, QRect(pixels(left), pixels(top), pixels(width), pixels(height)));
    } else {
        auto* label = qobject_cast<QLabel*>(widget);
        QVERIFY(label != nullptr);
        // A label that merely happens to have the right size is not enough: it must also be marked
        // as auto-size, or a later caption would not refit it.
        QVERIFY(windows::autoSize(label));
        QCOMPARE(place.size(), label->sizeHint());
        QCOMPARE(place.top(), pixels(top));
        if (sizing == QLatin1String("fit right")) {
            // Adds x and width rather than calling QRect::right(), which gives the last pixel
            // inside, one less than the edge. For Lnews the sum must be 648, whatever the width of
            // the drawn text.
            QCOMPARE(place.x() + place.width(), pixels(left + width));
        } else {
            QCOMPARE(place.x(), pixels(left));
        }
    }

    // isVisible() would be false for every control here, since the window has not been shown;
    // isVisibleTo() tells whether the control would appear along with it.
    QCOMPARE(widget->isVisibleTo(m_window.get()), visible);
    QCOMPARE(widget->isEnabled(), enabled);
    // Labels and buttons are read through windows::caption(), which for a button gives the text
    // without the escaping needed to draw an ampersand. An entry box has plain text.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        QCOMPARE(windows::caption(label), caption);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QCOMPARE(windows::caption(button), caption);
    } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
        QCOMPARE(box->text(), caption);
    } else {
        // A control of a kind without a caption must have an empty one in its row, so that a text
        // put there by mistake fails and does not go unread.
        QVERIFY(caption.isEmpty());
    }
    QCOMPARE(widget->font().pointSizeF(), pointSize);
    QCOMPARE(widget->font().bold(), bold);
    // Compares the families asked for, not the face found, so the result does not depend on the
    // fonts installed. captionsAreDrawnInASongFace() looks at the face really used.
    QCOMPARE(widget->font().families(), windows::askedFamilies());
}

// The timer runs from construction, without the window being shown. It repeats rather than firing
// once, which timerTicksUntilIntervalZero() relies on for its second tick.
void FmainTest::startUpTimer() {
    QTimer* timer = m_window->Timer_load();
    QVERIFY(timer != nullptr);
    QCOMPARE(timer->parent(), m_window->Picjb(4));
    QCOMPARE(timer->interval(), 20);
    QVERIFY(timer->isActive());
    QVERIFY(!timer->isSingleShot());
}

// The list is flat: each panel is followed directly by what it holds. A control added to the
// window needs an entry here as well as a row in designPlaceAndLook_data().
void FmainTest::controlOrder() {
    const QStringList expected = {
        "Picjb(4)",     "Cf",           "Timer_load",   "Pic_kuang",    "Web1",         "Lpic",
        "Picjb(2)",     "Tip(3)",       "C_zdy(1)",     "C_zdy(0)",     "C_gn(0)",      "Tip(2)",
        "Tip(1)",       "Tip(0)",       "Lyzm",         "Label1(0)",    "Label1(12)",   "Label1(9)",
        "Label1(7)",    "Label1(5)",    "Label1(4)",    "Label1(3)",    "Picjb(1)",     "Lnews",
        "L_ding_ad(4)", "L_ding_ad(3)", "L_ding_ad(2)", "L_ding_ad(1)", "L_ding_ad(0)", "Picjb(0)",
        "L_guanggao(0)"};
    QStringList order;
    for (const QObject* each : m_window->controls().all()) {
        order << labelOf(each);
    }
    QCOMPARE(order, expected);
}

void FmainTest::designState() {
    QVERIFY(!m_window->C_gn(0)->isEnabled());
    for (qint16 index = 0; index <= 4; ++index) {
        // isHidden() is true only for a control hidden in its own right, so it tells these labels
        // from those that are unseen merely because the window is not shown.
        QVERIFY(m_window->L_ding_ad(index)->isHidden());
        QCOMPARE(windows::caption(m_window->L_ding_ad(index)), QStringLiteral("."));
    }
    QCOMPARE(windows::caption(m_window->Lnews()), QStringLiteral("服务器信息"));
    QCOMPARE(windows::caption(m_window->Lyzm()), QStringLiteral("XXXXXX"));
    for (qint16 index = 0; index <= 3; ++index) {
        QVERIFY(m_window->Tip(index)->text().isEmpty());
        // The length QLineEdit has by default, so no shorter limit has been set on the entry
        // boxes.
        QCOMPARE(m_window->Tip(index)->maxLength(), 32767);
        QCOMPARE(m_window->Tip(index)->echoMode(), QLineEdit::Normal);
    }
    QVERIFY(m_window->Web1()->isHidden());
    // Goes through the timer and the panels as well, since every control must start with an empty
    // tag; the checks inside apply to labels alone.
    for (const QObject* each : m_window->controls().all()) {
        QVERIFY2(windows::tag(each).isEmpty(), qPrintable(labelOf(each)));
        if (const auto* label = qobject_cast<const QLabel*>(each)) {
            // Transparent, plain text, and in the focus chain only when it can be pressed
            // (the captcha label, from the Tab key alone).
            QVERIFY2(!label->autoFillBackground(), qPrintable(labelOf(each)));
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->focusPolicy(), label == m_window->Lyzm() ? Qt::TabFocus : Qt::NoFocus);
        }
    }
}

void FmainTest::windowFrame() {
    QCOMPARE(m_window->windowTitle(), QStringLiteral("暮雪心笺"));
    QCOMPARE(windows::title(m_window.get()), QStringLiteral("暮雪心笺"));
    // Equal minimum and maximum sizes are what fix the window's size. The panels end two pixels
    // short of it: they are 653 wide, and Pic_kuang ends at 236 + 465 = 701.
    QCOMPARE(m_window->size(), QSize(655, 703));
    QCOMPARE(m_window->minimumSize(), QSize(655, 703));
    QCOMPARE(m_window->maximumSize(), QSize(655, 703));

    const Qt::WindowFlags flags = m_window->windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));

    QCOMPARE(m_window->palette().color(QPalette::Window), QColor(224, 224, 224));
    QCOMPARE(m_window->font().pointSizeF(), 9.0);
    QCOMPARE(m_window->font().families(), windows::askedFamilies());

    // Centred within a pixel: both centres round halves down. (fmainplace_test has the
    // screens where it does not fit.)
    const QPoint offset =
        m_window->geometry().center() - m_window->screen()->availableGeometry().center();
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
             qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));
}

void FmainTest::windowIcon() {
    // Set once the window has been drawn: its first sight does without.
    QVERIFY(m_window->windowIcon().isNull());
    m_window->show();
    // Retries while the event loop runs, because the icon arrives only after the first drawing,
    // some time after show() has returned.
    QTRY_VERIFY(!m_window->windowIcon().isNull());
    const QList<QSize> sizes = m_window->windowIcon().availableSizes();
    QCOMPARE(sizes, QList<QSize>{QSize(64, 64)});
    // Loads the resource itself, since a QIcon does not tell the format or the palette of the
    // image it came from.
    const QImage image(QStringLiteral(":/windows/fmain-icon.png"));
    QCOMPARE(image.size(), QSize(64, 64));
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QVERIFY(image.colorCount() <= 16);
    // The corners are cut round; the middle is drawn.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(32, 32)), 255);
}

// The captions ask for "宋体": where the system lacks it, a free Song (serif) face draws
// them rather than a sans one.
void FmainTest::captionsAreDrawnInASongFace() {
    const QStringList songFaces = {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                   QStringLiteral("NSimSun"), QStringLiteral("Noto Serif CJK SC"),
                                   QStringLiteral("AR PL UMing CN")};
    const QStringList installed = QFontDatabase::families();
    // Without any of these faces the test has nothing to prove, so it is skipped rather than
    // failed.
    if (std::none_of(songFaces.begin(), songFaces.end(),
                     [&](const QString& face) { return installed.contains(face); })) {
        QSKIP("no Song face on this system (fonts-noto-cjk provides one)");
    }
    // The fonts ask for the preferred faces from the first one installed.
    const QStringList asked = windows::askedFamilies();
    QVERIFY(QFontDatabase::hasFamily(asked.first()));
    const QStringList preferred = windows::songtiFamilies();
    // The asked list must be the tail of the preferred one. If the first two of five preferred
    // faces were missing, three would be asked for, and mid(5 - 3) would give those same three.
    QCOMPARE(preferred.mid(preferred.size() - asked.size()), asked);
    // Two different fonts: the window's own 9 point one, and the bold 10.5 point one of the submit
    // button, for which the system might pick another face.
    for (const QWidget* widget : std::initializer_list<const QWidget*>{
             m_window.get(), widgetByLabel(*m_window, QStringLiteral("C_gn(0)"))}) {
        QVERIFY(widget != nullptr);
        // QFont only repeats the request; QFontInfo tells which family the system matched to it.
        const QString drawnIn = QFontInfo(widget->font()).family();
        QVERIFY2(songFaces.contains(drawnIn), qPrintable(drawnIn));
    }
}

void FmainTest::cannotBeResized() {
    showActive();
    // Lnews is held by its right edge, so it would be the first to move if a change of size laid
    // the controls out again.
    const QRect before = m_window->Lnews()->geometry();
    m_window->resize(800, 800);
    QCOMPARE(m_window->size(), QSize(655, 703));
    // Maximizing goes through the window system rather than resize(), so it is tried separately;
    // the fixed size must hold against both.
    m_window->showMaximized();
    QCOMPARE(m_window->size(), QSize(655, 703));
    QCOMPARE(m_window->Lnews()->geometry(), before);
}

// loaded() takes no window: it gives the one that exists now and must go back to null when that
// one is destroyed, not leave a dangling pointer.
void FmainTest::loadedFollowsTheWindow() {
    QCOMPARE(Fmain::loaded(), m_window.get());
    m_window.reset();
    QCOMPARE(Fmain::loaded(), nullptr);
}

// "start" gets the focus first and is not itself in "visits", which lists the stop reached by each
// further key press.
void FmainTest::focusOrder_data() {
    QTest::addColumn<bool>("submitEnabled");
    QTest::addColumn<bool>("webViewShown");
    QTest::addColumn<bool>("statusPressable");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("visits");

    QTest::newRow("from C_zdy(1) on through the off-screen button")
        << false << false << false << "C_zdy(1)" << false
        << QStringList{"Pic_kuang", "Picjb(4)", "Cf", "Tip(3)", "Lyzm"};
    // Thirteen presses come back to the start. The disabled C_gn(0), the hidden Web1 and the
    // status label, which cannot be pressed yet, are passed over.
    QTest::newRow("design state, a whole round")
        << false << false << false << "Picjb(0)" << false
        << QStringList{"Picjb(1)", "Picjb(2)", "Tip(0)",    "Tip(1)",   "Tip(2)",
                       "C_zdy(0)", "C_zdy(1)", "Pic_kuang", "Picjb(4)", "Cf",
                       "Tip(3)",   "Lyzm",     "Picjb(0)"};
    // Enabling C_gn(0) puts it between Tip(2) and C_zdy(0). Web1 comes after Picjb(4), not after
    // Pic_kuang, which holds it: the order does not follow the nesting of the controls.
    QTest::newRow("submit enabled and web view shown")
        << true << true << false << "Tip(2)" << false
        << QStringList{"C_gn(0)",  "C_zdy(0)", "C_zdy(1)", "Pic_kuang",
                       "Picjb(4)", "Web1",     "Cf",       "Tip(3)"};
    QTest::newRow("backwards from the captcha entry")
        << false << false << false << "Tip(3)" << true
        << QStringList{"Cf", "Picjb(4)", "Pic_kuang", "C_zdy(1)", "C_zdy(0)", "Tip(2)"};
    // Being pressable is what gives Lnews a stop, between Picjb(1) and Picjb(2).
    QTest::newRow("the status label while it can be pressed")
        << false << false << true << "Lyzm" << false
        << QStringList{"Picjb(0)", "Picjb(1)", "Lnews", "Picjb(2)", "Tip(0)"};
    QTest::newRow("the status label while it can be pressed, backwards")
        << false << false << true << "Tip(0)" << true
        << QStringList{"Picjb(2)", "Lnews", "Picjb(1)", "Picjb(0)", "Lyzm", "Tip(3)"};
}

void FmainTest::focusOrder() {
    QFETCH(bool, submitEnabled);
    QFETCH(bool, webViewShown);
    QFETCH(bool, statusPressable);
    QFETCH(QString, start);
    QFETCH(bool, backwards);
    QFETCH(QStringList, visits);

    // The three switches are set before the window is shown, so the order is walked with the same
    // stops from beginning to end.
    m_window->C_gn(0)->setEnabled(submitEnabled);
    m_window->Web1()->setVisible(webViewShown);
    windows::LabelPress::of(m_window->Lnews())->setPressable(statusPressable);
    showActive();
    QWidget* first = widgetByLabel(*m_window, start);
    first->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), first);

    // Without a page (none was loaded) the view is one stop of the order; with one, a Tab
    // pressed in the page is the engine's to pass on, in its own time.
    DemoView* view = m_window->Web1();
    // The focus may be on a widget inside the view rather than on the view itself; both count as
    // the same stop.
    const auto inView = [view] {
        QWidget* focused = QApplication::focusWidget();
        return focused != nullptr && (focused == view || view->isAncestorOf(focused));
    };
    QStringList visited;
    for (qsizetype i = 0; i < visits.size(); ++i) {
        // Must be read before the key press, which may already move the focus out of the view.
        const bool wasInView = inView();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        if (wasInView) {
            // Leaving the view may take the engine a while, so the loop waits; going on at once
            // would record Web1 twice.
            QTRY_VERIFY_WITH_TIMEOUT(!inView(), 10000);
        }
        visited << (inView() ? QStringLiteral("Web1") : labelOf(QApplication::focusWidget()));
    }
    QCOMPARE(visited, visits);
}

// The view must lie above the label in the stacking order. childAt() passes over hidden children,
// so the label is found first, and the view once it fills the frame and is shown.
void FmainTest::webViewCoversPictureLabel() {
    PictureBox* frame = m_window->Pic_kuang();
    const QPoint middleOfLabel = m_window->Lpic()->geometry().center();
    QCOMPARE(frame->childAt(middleOfLabel), m_window->Lpic());

    m_window->Web1()->setGeometry(0, 0, int(frame->scaleWidth()), int(frame->scaleHeight()));
    m_window->Web1()->show();
    QCOMPARE(frame->childAt(middleOfLabel), m_window->Web1());
}

// The label starts at 9990 twips, pixel 666, inside the rows 236 to 701 that Pic_kuang takes up.
// Both are direct children of the window, so the stacking order decides which one is found.
void FmainTest::advertIsCoveredByFrame() {
    const QPoint middle = m_window->L_guanggao(0)->geometry().center();
    QCOMPARE(m_window->childAt(middle), m_window->Pic_kuang());
}

// "rightEdge" matches the "fit right" rows of the design table, here Lnews alone. The empty text
// makes sure that a label with nothing to show still keeps its edge.
void FmainTest::autoSizeKeepsAnchorEdge_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rightEdge");

    QTest::newRow("status, shorter") << "Lnews"
                                     << "服务器A" << true;
    QTest::newRow("status, longer") << "Lnews"
                                    << "联网失败，请检查网络后重新打开软件" << true;
    QTest::newRow("status, empty") << "Lnews"
                                   << "" << true;
    QTest::newRow("captcha, updating") << "Lyzm"
                                       << "正在更新.." << false;
    QTest::newRow("captcha, longer") << "Lyzm"
                                     << "8F3K2Q7Z1M" << false;
    QTest::newRow("announcement line") << "L_ding_ad(2)"
                                       << "今晚八点维护服务器" << false;
}

void FmainTest::autoSizeKeepsAnchorEdge() {
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(bool, rightEdge);

    auto* widget = qobject_cast<QLabel*>(widgetByLabel(*m_window, label));
    const QRect before = widget->geometry();
    windows::setCaption(widget, text);
    const QRect after = widget->geometry();

    QCOMPARE(windows::caption(widget), text);
    QCOMPARE(after.size(), widget->sizeHint());
    // Guards against a size hint that is too small for the text, which the comparison with
    // sizeHint() alone would let through.
    QVERIFY(after.width() >= widget->fontMetrics().horizontalAdvance(text));
    QCOMPARE(after.top(), before.top());
    if (rightEdge) {
        QCOMPARE(after.right(), before.right());
    } else {
        QCOMPARE(after.left(), before.left());
    }
}

// Each text means something to Qt: tags to a label, an ampersand to a button, where it marks a
// shortcut key, and [*] to a window title, where it stands for the "modified" mark.
void FmainTest::serverTextStaysPlain_data() {
    QTest::addColumn<QString>("text");

    QTest::newRow("markup") << "<b>x</b>";
    QTest::newRow("ampersand") << "A&B";
    QTest::newRow("title placeholder") << "[*]";
    QTest::newRow("mixed") << "<i>[*]&&</i>[*][*]";
}

void FmainTest::serverTextStaysPlain() {
    QFETCH(QString, text);

    windows::setCaption(m_window->Lnews(), text);
    QCOMPARE(m_window->Lnews()->text(), text);
    QCOMPARE(m_window->Lnews()->textFormat(), Qt::PlainText);

    QPushButton* link = m_window->C_zdy(0);
    windows::setCaption(link, text);
    // The button may hold the text escaped, so it is read back through windows::caption(). The
    // empty shortcut shows that "A&B" did not turn into Alt+B.
    QCOMPARE(windows::caption(link), text);
    QVERIFY(link->shortcut().isEmpty());

    windows::setTitle(m_window.get(), text);
    QCOMPARE(windows::title(m_window.get()), text);
    // Asking for the id creates the native window, without which windowHandle() would be null. The
    // title held there is the one Qt has finished with, after handling any [*].
    m_window->winId();
    QCOMPARE(m_window->windowHandle()->title(), text);
}

void FmainTest::clicksEmitWithIndex_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<int>("submitClicks");
    QTest::addColumn<int>("linkClicks");
    QTest::addColumn<int>("index");

    QTest::newRow("submit") << "C_gn(0)" << true << 1 << 0 << 0;
    QTest::newRow("submit while disabled") << "C_gn(0)" << false << 0 << 0 << 0;
    QTest::newRow("support link") << "C_zdy(0)" << true << 0 << 1 << 0;
    QTest::newRow("site link") << "C_zdy(1)" << true << 0 << 1 << 1;
}

// Both signals are watched in every row, so that a click which also set off the wrong one is
// caught.
void FmainTest::clicksEmitWithIndex() {
    QFETCH(QString, button);
    QFETCH(bool, enable);
    QFETCH(int, submitClicks);
    QFETCH(int, linkClicks);
    QFETCH(int, index);

    QSignalSpy submit(m_window.get(), &Fmain::C_gn_Click);
    QSignalSpy link(m_window.get(), &Fmain::C_zdy_Click);
    showActive();
    QWidget* target = widgetByLabel(*m_window, button);
    // The submit button is disabled by design, so its row has to enable it; the row with false
    // shows that a disabled button emits nothing.
    target->setEnabled(enable);
    QTest::mouseClick(target, Qt::LeftButton);

    QCOMPARE(submit.count(), submitClicks);
    QCOMPARE(link.count(), linkClicks);
    // When no signal is expected, this picks the link spy, whose count is zero by then, and the
    // index check is left out.
    QSignalSpy& clicked = submitClicks > 0 ? submit : link;
    if (clicked.count() > 0) {
        QCOMPARE(clicked.first().first().value<qint16>(), qint16(index));
    }
}

void FmainTest::timerTicksUntilIntervalZero() {
    QSignalSpy ticks(m_window.get(), &Fmain::Timer_load_Timer);
    // It repeats: a second tick comes without anyone starting it again.
    QTRY_VERIFY(ticks.count() >= 2);

    QTimer* timer = m_window->Timer_load();
    // Qt by itself would fire a timer with interval zero on each pass of the event loop. Here zero
    // has to switch it off, and without one more tick.
    timer->setInterval(0);
    // No events are handled between setting the interval and this count, so a tick that still
    // slipped out would show up in the comparison below.
    const qsizetype ticksBefore = ticks.count();
    QTRY_VERIFY(!timer->isActive());
    QCOMPARE(ticks.count(), ticksBefore);
}

void FmainTest::closingIsSignalled() {
    QSignalSpy closing(m_window.get(), &Fmain::closing);
    showActive();
    // True means that nothing refused the closing. The window object outlives it, since m_window
    // still owns it.
    QVERIFY(m_window->close());
    QCOMPARE(closing.count(), 1);
    QVERIFY(!m_window->isVisible());
}

// The places are in window pixels and follow from the design table: Picjb(2), at 1470 twips and
// 2085 high, gives 98 and 139.
void FmainTest::focusedPanelShowsAFocusFrame_data() {
    QTest::addColumn<QString>("from");    // the panel's neighbour in the Tab order
    QTest::addColumn<bool>("backwards");  // the panel is reached with Shift+Tab from there
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QRect>("shown");  // where the window shows the frame

    QTest::newRow("the announcement band") << QStringLiteral("Picjb(0)") << false
                                           << QStringLiteral("Picjb(1)") << QRect(0, 0, 653, 99);
    QTest::newRow("the form band") << QStringLiteral("Picjb(1)") << false
                                   << QStringLiteral("Picjb(2)") << QRect(0, 98, 653, 139);
    QTest::newRow("the demo frame, before its page")
        << QStringLiteral("C_zdy(1)") << false << QStringLiteral("Pic_kuang")
        << QRect(0, 236, 653, 465);
    // Two panels below the window's bottom edge: the frame runs along that edge, under
    // the panel's columns, as far as the window shows them.
    QTest::newRow("the empty panel, below the right of the window")
        << QStringLiteral("Picjb(1)") << true << QStringLiteral("Picjb(0)")
        << QRect(428, 701, 227, 2);
    // The panel starts at pixel 730, so the frame moves up to the window's last two rows, 701 and
    // 702. All of its 249 columns from 12 on are in the window; the panel of the row above, from
    // 428 on, is cut at 655, which leaves 227.
    QTest::newRow("the hidden buttons' panel, below the left of the window")
        << QStringLiteral("Cf") << true << QStringLiteral("Picjb(4)") << QRect(12, 701, 249, 2);
}

// A panel that the Tab key reaches shows that it has the focus, with the focus frame of a
// button, over its children and the window's other controls, where the window shows it;
// and no more once the focus moves on.
void FmainTest::focusedPanelShowsAFocusFrame() {
    QFETCH(QString, from);
    QFETCH(bool, backwards);
    QFETCH(QString, panel);
    QFETCH(QRect, shown);
    m_window->C_gn(0)->setEnabled(true);
    showActive();
    QWidget* neighbour = widgetByLabel(*m_window, from);
    QWidget* box = widgetByLabel(*m_window, panel);
    neighbour->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), neighbour);
    // Taken while the neighbour has the focus, so that one press of the Tab key is all that lies
    // between this picture and the next.
    const QImage unfocused = m_window->grab(shown).toImage();

    QTest::keyClick(neighbour, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(QApplication::focusWidget(), box);
    const QImage focused = m_window->grab(shown).toImage();
    QCOMPARE(focused.size(), unfocused.size());
    // The frame runs round the shown part's edge, children or not.
    const int middle = unfocused.height() / 2;
    const int centre = unfocused.width() / 2;
    // One pixel in the middle of each side must have changed. In the strips two pixels high,
    // middle is 1 and the top and bottom checks fall on rows 0 and 1.
    QVERIFY(focused.pixel(0, middle) != unfocused.pixel(0, middle));
    QVERIFY(focused.pixel(centre, 0) != unfocused.pixel(centre, 0));
    QVERIFY(focused.pixel(focused.width() - 1, middle) !=
            unfocused.pixel(unfocused.width() - 1, middle));
    QVERIFY(focused.pixel(centre, focused.height() - 1) !=
            unfocused.pixel(centre, unfocused.height() - 1));

    // Away from the panel, it looks as before (its sides; a child may have the focus now,
    // and the next panel, which overlaps this one by a pixel, its frame along that row).
    QTest::keyClick(box, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != box);
    const QImage after = m_window->grab(shown).toImage();
    // Leaves out the first and last rows, which a neighbouring panel may share: for the
    // announcement band, 99 high, y runs from 1 to 97.
    for (int y = 1; y < after.height() - 1; ++y) {
        QCOMPARE(after.pixel(0, y), unfocused.pixel(0, y));
        QCOMPARE(after.pixel(after.width() - 1, y), unfocused.pixel(unfocused.width() - 1, y));
    }
}

void FmainTest::longLinkCaptionWraps_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("wraps");

    // The link buttons are 1965 twips, 131 pixels, wide, and the design table gives a full-width
    // character 12 pixels (five take 900 twips). Five characters need 60 and fit; the fifteen of
    // the next row need 180 and do not.
    QTest::newRow("short: one line") << 1 << QStringLiteral("腾讯网首页") << false;
    QTest::newRow("two lines") << 0 << QStringLiteral("官网查看更多成功案例与客服说明") << true;
    QTest::newRow("two lines, an ampersand")
        << 1 << QStringLiteral("客服&售后：查看更多成功案例") << true;
    QTest::newRow("too long for two lines")
        << 0 << QStringLiteral("联系客服QQ号码请加入官方客服交流群获取帮助与最新的活动信息")
        << true;
}

// A link caption from the configuration document that is too wide for its button is drawn
// on two lines, centred, as a push button draws a caption of two lines; one too long for
// two lines shows its beginning, its second line ending in an ellipsis. The button's text
// stays the whole caption.
void FmainTest::longLinkCaptionWraps() {
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(bool, wraps);
    showActive();
    auto* button = qobject_cast<windows::CaptionButton*>(m_window->C_zdy(qint16(index)));
    QVERIFY(button != nullptr);
    windows::setCaption(button, caption);
    QCOMPARE(windows::caption(button), caption);

    QStyleOptionButton option;
    option.initFrom(button);
    // Asks the style for the room inside the button's border, which is narrower than the button
    // itself.
    const int width =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    const QFontMetrics metrics(button->font());
    const bool fits = metrics.horizontalAdvance(caption) <= width;
    // Measures with the fonts of this system that the row is the case it claims to be, before
    // anything is concluded from the lines.
    QCOMPARE(!fits, wraps);
    const QStringList lines = button->shownLines();
    if (fits) {
        QCOMPARE(lines, QStringList{caption});
    } else {
        QCOMPARE(lines.size(), 2);
        for (const QString& line : lines) {
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        }
        // Joined lines that differ from the caption mean that text was left out. Lines "ABC" and
        // "DE…" for "ABCDEFG" pass: without the ellipsis they join to "ABCDE", with which the
        // caption begins.
        if (lines.join(QString()) != caption) {
            QVERIFY(lines.last().endsWith(QChar(0x2026)));
            QVERIFY(caption.startsWith(lines.first() + lines.last().chopped(1)));
        }
    }

    // Drawn as a push button of the same place and look draws those lines.
    QPushButton reference(button->parentWidget());
    // Everything that affects the drawing is copied, because the pictures are compared pixel by
    // pixel. The reference is never shown; grab() draws it all the same.
    reference.setGeometry(button->geometry());
    reference.setFont(button->font());
    reference.setPalette(button->palette());
    reference.setAutoDefault(button->autoDefault());
    QStringList escaped = lines;
    for (QString& line : escaped) {
        // shownLines() gives the text as it is read, so for a plain push button each ampersand has
        // to be doubled, or it would be taken for a shortcut mark.
        line.replace(QLatin1Char('&'), QStringLiteral("&&"));
    }
    reference.setText(escaped.join(QLatin1Char('\n')));
    QCOMPARE(button->grab().toImage(), reference.grab().toImage());
    // And not as the plain button that cut the caption at both ends.
    if (!fits) {
        // Proves that the comparison above can fail: the same text on a single line must give a
        // different picture.
        reference.setText(button->text());
        QVERIFY(button->grab().toImage() != reference.grab().toImage());
    }
}

// Supplies a main() with the QApplication that widgets need. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(FmainTest)
#include "fmain_test.moc"
