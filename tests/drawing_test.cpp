// The drawing methods of mycode on real picture boxes, read back from the box's kept
// image: line widths, boxes that follow the fill state, filled circles, printed text and
// the position it leaves, the twips scale, refused values, and the drawing kept across
// repaints and resizes.

#include "platform/failure.h"
#include "support/failures.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"
#include "windows/controlcolours.h"
#include "windows/fonts.h"
#include "windows/picturebox.h"
#include "windows/twips.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QSet>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace {

// The colours of this group differ from one another, so a pixel's exact value tells which call
// drew it or whether the background shows through.
constexpr Colour kBackground = rgbColour(224, 224, 224);
constexpr Colour kRed = rgbColour(255, 0, 0);
constexpr Colour kGreen = rgbColour(0, 160, 0);
constexpr Colour kBlue = rgbColour(0, 0, 255);
// A value that the drawing methods and the box's colour properties do not take: the rows that use
// it expect failure 380.
constexpr Colour kRefusedColour = 0x02000000;
constexpr int kBoxWidth = 200;
constexpr int kBoxHeight = 120;

// Translates a colour into the form that QImage::pixel() returns, with full alpha, so that the
// tests can compare pixels for equality.
QRgb rgbOf(Colour colour) {
    return windows::toQColor(colour).rgba();
}

// The box's kept image is transparent where nothing was drawn; the background colour is not part
// of it and shows only in grab(). Alpha is therefore enough to tell drawn from untouched pixels.
bool isBlank(QRgb pixel) {
    return qAlpha(pixel) == 0;
}

// How many pixels of column x have that colour: the thickness of a horizontal stroke.
int countInColumn(const QImage& image, int x, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Counts matching pixels wherever they stand in the column, so two separate strokes add
        // up. Callers either want that sum or check the height of the bounds as well.
        count += image.pixel(x, y) == colour ? 1 : 0;
    }
    return count;
}

// The colours of the pixels that something was drawn on.
QSet<QRgb> drawnColours(const QImage& image) {
    // Blended pixels at a smoothed edge would show up here as further colours, so comparing this
    // set with the asked colours also shows that nothing was antialiased.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!isBlank(image.pixel(x, y))) {
                colours.insert(image.pixel(x, y));
            }
        }
    }
    return colours;
}

// The smallest rectangle that holds every pixel of that colour (every drawn pixel when
// colour is nullopt); empty when there is none.
QRect boundsOf(const QImage& image, std::optional<QRgb> colour = std::nullopt) {
    // Starts as a null rectangle. Uniting it with the first matching pixel gives just that pixel,
    // and with no match the null rectangle is returned, which the tests compare with QRect() or
    // ask isEmpty().
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (colour ? pixel == *colour : !isBlank(pixel)) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

}  // namespace

// Qt Test calls init() before and cleanup() after each test function, and for each row of those
// with data. Tests draw through mycode_instance() on m_box, then read back image(), which holds
// only the drawing, or grab(), which also has the background and child widgets. Line width, fill,
// colours and position stay on the box from one call to the next, and several tests build on that.
class DrawingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lineWidthRoundsHalfToEven_data();
    void lineWidthRoundsHalfToEven();
    void refusedWidthKeepsOldWidthAndDrawsNothing_data();
    void refusedWidthKeepsOldWidthAndDrawsNothing();
    void widestWidthIsAccepted();
    void lineWidthAppliesToLaterOutlines();

    void boxFollowsTheFillState_data();
    void boxFollowsTheFillState();
    void circleIsFilledInsideAndOutlined_data();
    void circleIsFilledInsideAndOutlined();
    void refusedCircleDrawsNothing_data();
    void refusedCircleDrawsNothing();
    void refusedValueDrawsNothing_data();
    void refusedValueDrawsNothing();
    void farCoordinatesAreClipped();

    void textIsInTheAskedColour_data();
    void textIsInTheAskedColour();
    void secondTextAtSamePlaceCoversFirst();
    void printMovesToStartOfNextLine();
    void lineBreakStartsLineAtLeftEdge();
    void refusedFontSizePrintsNothing_data();
    void refusedFontSizePrintsNothing();

    void twipsAreFifteenToThePixel();
    void twipsDrawLikePixels_data();
    void twipsDrawLikePixels();

    void drawingSurvivesRepaint_data();
    void drawingSurvivesRepaint();
    void drawingIsKeptAcrossResize();
    void drawingLiesUnderChildren();

private:
    // A pixel-scale box of kBoxWidth x kBoxHeight on the light grey background of the
    // main window's panels.
    std::unique_ptr<PictureBox> m_box;
};

void DrawingTest::init() {
    // A new box for each row: line width, fill state, font and print position are properties of
    // the box and would otherwise carry over into the next row.
    m_box = std::make_unique<PictureBox>();
    // Has to be set because a new box measures in twips, as twipsDrawLikePixels() confirms; the
    // coordinates in most tests are meant as pixels.
    m_box->setScaleMode(PictureBox::ScaleMode::Pixels);
    m_box->resize(kBoxWidth, kBoxHeight);
    windows::setBackColor(m_box.get(), kBackground);
    m_box->setAutoRedraw(true);
}

// Runs after a failed row too, since a failing QCOMPARE only returns from the test function. Child
// widgets go with the box.
void DrawingTest::cleanup() {
    m_box.reset();
}

// Ties go to the even neighbour: 2.5 becomes 2 but 3.5 becomes 4. The values 2.4 and 2.6 show
// ordinary rounding on both sides of a tie.
void DrawingTest::lineWidthRoundsHalfToEven_data() {
    QTest::addColumn<float>("lineWidth");
    QTest::addColumn<int>("thickness");

    QTest::newRow("1") << 1.0F << 1;
    QTest::newRow("1.5 to 2") << 1.5F << 2;
    QTest::newRow("2.4 to 2") << 2.4F << 2;
    QTest::newRow("2.5 to 2") << 2.5F << 2;
    QTest::newRow("2.6 to 3") << 2.6F << 3;
    QTest::newRow("3.5 to 4") << 3.5F << 4;
    QTest::newRow("4.5 to 4") << 4.5F << 4;
    QTest::newRow("7") << 7.0F << 7;
}

void DrawingTest::lineWidthRoundsHalfToEven() {
    QFETCH(float, lineWidth);
    QFETCH(int, thickness);

    mycode_instance().pic_line(*m_box, 20, 60, 180, 60, lineWidth, kBlue);

    // The rounded width is stored on the box as a 16-bit value and stays there for later figures.
    QCOMPARE(m_box->drawWidth(), qint16(thickness));
    const QImage image = m_box->image();
    QCOMPARE(countInColumn(image, 100, rgbOf(kBlue)), thickness);
    // One unbroken stroke across the line, nothing else drawn beside it.
    const QRect stroke = boundsOf(image);
    // The column count alone would also fit a stroke with gaps. When the bounds are just as high
    // as the count, the pixels of column 100 are adjacent.
    QCOMPARE(stroke.height(), thickness);
    // Leaves room for the side on which the odd pixel falls: a stroke of even width cannot lie
    // evenly around row 60.
    QVERIFY(stroke.top() >= 60 - thickness && stroke.bottom() <= 60 + thickness);
    QCOMPARE(drawnColours(image), QSet<QRgb>{rgbOf(kBlue)});
}

// Two failures are told apart. A width that fits into 16 bits but rounds to less than 1 gives 380;
// one that does not fit gives 6. So -3 gives 380 but -40000 gives 6, and 32767.5 gives 6 because
// the tie goes to the even 32768.
void DrawingTest::refusedWidthKeepsOldWidthAndDrawsNothing_data() {
    QTest::addColumn<float>("lineWidth");
    QTest::addColumn<int>("failure");

    QTest::newRow("0.4 rounds to 0") << 0.4F << 380;
    QTest::newRow("0.5 rounds to the even 0") << 0.5F << 380;
    QTest::newRow("0") << 0.0F << 380;
    QTest::newRow("negative") << -3.0F << 380;
    QTest::newRow("-0.4 rounds to 0") << -0.4F << 380;
    QTest::newRow("32767.5 rounds beyond 16 bits") << 32767.5F << 6;
    QTest::newRow("40000") << 40000.0F << 6;
    QTest::newRow("-40000") << -40000.0F << 6;
    QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 6;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 6;
}

void DrawingTest::refusedWidthKeepsOldWidthAndDrawsNothing() {
    QFETCH(float, lineWidth);
    QFETCH(int, failure);

    // An accepted line first, so that there is a width of 3 to be kept and a picture that must not
    // change.
    mycode_instance().pic_line(*m_box, 20, 20, 180, 20, 3, kRed);
    const QImage before = m_box->image();

    // failureOf() runs the call and gives back the number of the failure it raised, which is
    // compared with the row's number.
    QCOMPARE(
        failureOf([&] { mycode_instance().pic_line(*m_box, 20, 80, 180, 80, lineWidth, kBlue); }),
        failure);

    QCOMPARE(m_box->drawWidth(), qint16(3));
    QCOMPARE(m_box->image(), before);
}

void DrawingTest::widestWidthIsAccepted() {
    // The value 32767.4 rounds down to 32767, the largest 16-bit number; the neighbouring refused
    // case is 32767.5.
    mycode_instance().pic_line(*m_box, 0, 60, kBoxWidth, 60, 32767.4F, kGreen);

    QCOMPARE(m_box->drawWidth(), qint16(32767));
    // A stroke that wide covers the whole box.
    QCOMPARE(boundsOf(m_box->image(), rgbOf(kGreen)), QRect(0, 0, kBoxWidth, kBoxHeight));
}

void DrawingTest::lineWidthAppliesToLaterOutlines() {
    mycode_instance().pic_line(*m_box, 150, 10, 190, 10, 5, kRed);
    // pic_fangkuai() takes no width of its own: the outline uses the 5 that pic_line() left on the
    // box. The line lies at x from 150 to 190, clear of the box that ends at 120.
    mycode_instance().pic_fangkuai(*m_box, 20, 40, 120, 100, kBlue);

    const QImage image = m_box->image();
    // Across the top and bottom edges of the box, in a column that no line touches.
    QCOMPARE(countInColumn(image, 70, rgbOf(kBlue)), 2 * 5);
}

// The box from (20, 20) to (120, 80), given corner first or last: an outline only on a
// fresh box, filled with the fill colour once a circle has turned the fill on (red inside,
// the circle drawn beyond x = 140).
void DrawingTest::boxFollowsTheFillState_data() {
    QTest::addColumn<bool>("afterCircle");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");

    // This row also gives the lower right corner first, so the figure must not depend on the order
    // of the corners.
    QTest::newRow("fresh box: outline only") << false << QPointF(120, 80) << QPointF(20, 20);
    QTest::newRow("after a circle: filled") << true << QPointF(20, 20) << QPointF(120, 80);
}

void DrawingTest::boxFollowsTheFillState() {
    QFETCH(bool, afterCircle);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    if (afterCircle) {
        // The circle covers about x from 160 to 180, away from the box to be drawn. What matters
        // is what it leaves behind: a solid fill in red, which pic_fangkuai() then uses without
        // being told.
        mycode_instance().pic_yuan(*m_box, 170, 30, 10, kRed, kGreen);
        QCOMPARE(m_box->fillStyle(), int(PictureBox::FillSolid));
        QCOMPARE(m_box->fillColor(), kRed);
    } else {
        QCOMPARE(m_box->fillStyle(), int(PictureBox::FillTransparent));
    }

    mycode_instance().pic_fangkuai(*m_box, float(from.x()), float(from.y()), float(to.x()),
                                   float(to.y()), kBlue);

    const QImage image = m_box->image();
    const QRgb blue = rgbOf(kBlue);
    const QRgb red = rgbOf(kRed);
    // One pixel in the middle of each edge: left, right, top and bottom. Both corners belong to
    // the figure, so the outline lies on columns 20 and 120 and on rows 20 and 80.
    QCOMPARE(image.pixel(20, 50), blue);
    QCOMPARE(image.pixel(120, 50), blue);
    QCOMPARE(image.pixel(70, 20), blue);
    QCOMPARE(image.pixel(70, 80), blue);
    QVERIFY(isBlank(image.pixel(10, 10)));
    // Red fills exactly what lies strictly inside the outline; without the fill nothing
    // is drawn there.
    QCOMPARE(boundsOf(image.copy(0, 0, 140, kBoxHeight), red),
             afterCircle ? QRect(QPoint(21, 21), QPoint(119, 79)) : QRect());
    // The bounds above give only the outermost red pixels; this loop makes sure that there is no
    // gap and no stray colour between them.
    for (int y = 21; y <= 79; ++y) {
        for (int x = 21; x <= 119; ++x) {
            if (afterCircle) {
                QCOMPARE(image.pixel(x, y), red);
            } else {
                QVERIFY(isBlank(image.pixel(x, y)));
            }
        }
    }
    // The parentheses are needed: the preprocessor does not see braces as a group and would split
    // the macro's argument at the commas.
    QCOMPARE(drawnColours(image),
             afterCircle ? (QSet<QRgb>{blue, red, rgbOf(kGreen)}) : QSet<QRgb>{blue});
    // The fill, or the background where there is none, shows inside.
    QCOMPARE(m_box->grab().toImage().pixel(70, 50), afterCircle ? red : rgbOf(kBackground));
}

void DrawingTest::circleIsFilledInsideAndOutlined_data() {
    QTest::addColumn<float>("lineWidth");

    QTest::newRow("width 1") << 1.0F;
    QTest::newRow("width 4") << 4.0F;
}

void DrawingTest::circleIsFilledInsideAndOutlined() {
    QFETCH(float, lineWidth);
    // The width comes from an earlier line, drawn outside the box.
    mycode_instance().pic_line(*m_box, -50, -50, -40, -50, lineWidth, kGreen);

    // The outline takes its width from the line before, as pic_yuan() has no parameter for it.
    // That line lies outside the image, so its green must not show among the colours.
    mycode_instance().pic_yuan(*m_box, 100, 60, 30, kRed, kBlue);

    const QImage image = m_box->image();
    const QRgb red = rgbOf(kRed);
    const QRgb blue = rgbOf(kBlue);
    QCOMPARE(drawnColours(image), (QSet<QRgb>{red, blue}));
    // From the centre to the right: red inside, then the outline, then nothing.
    int x = 100;
    // Walks right along the centre row for as long as the pixels are red. With radius 30 the
    // outline is met near x = 130, and the second loop then measures its thickness.
    while (image.pixel(x, 60) == red) {
        ++x;
    }
    const int outlineStart = x;
    while (image.pixel(x, 60) == blue) {
        ++x;
    }
    QCOMPARE(x - outlineStart, int(lineWidth));
    // The outline lies astride the radius, so its inner edge may fall short of 130 by part of the
    // line width.
    QVERIFY2(qAbs(outlineStart - 130) <= int(lineWidth), qPrintable(QString::number(outlineStart)));
    QVERIFY(isBlank(image.pixel(x, 60)));
    // The whole figure lies around the centre, one radius each way.
    const QRect figure = boundsOf(image);
    QVERIFY(qAbs(figure.center().x() - 100) <= 1 && qAbs(figure.center().y() - 60) <= 1);
    // The diameter of 60 plus half a line width on either side: about 61 for width 1 and 64 for
    // width 4, with one pixel allowed for rounding.
    QVERIFY(qAbs(figure.width() - (60 + int(lineWidth))) <= 1);
}

// The column fillColourAfter shows how far pic_yuan() came. It stays green when the inside colour
// is refused and is red in the rows that fail later, because the steps already taken are not
// undone.
void DrawingTest::refusedCircleDrawsNothing_data() {
    QTest::addColumn<float>("radius");
    QTest::addColumn<Colour>("inside");
    QTest::addColumn<Colour>("outline");
    QTest::addColumn<int>("failure");
    // FillStyle is set before the fill colour, the fill colour before the circle.
    QTest::addColumn<Colour>("fillColourAfter");

    QTest::newRow("inside colour refused") << 10.0F << kRefusedColour << kBlue << 380 << kGreen;
    QTest::newRow("outline colour refused") << 10.0F << kRed << kRefusedColour << 380 << kRed;
    QTest::newRow("negative radius") << -10.0F << kRed << kBlue << 5 << kRed;
    QTest::newRow("radius not a number")
        << std::numeric_limits<float>::quiet_NaN() << kRed << kBlue << 6 << kRed;
    // The limit of 2^31 is about 2.147e9, so 3e9 pixels is beyond it and gives 6, as a radius that
    // is not a number does; a negative radius gives 5.
    QTest::newRow("radius beyond 2^31 pixels") << 3e9F << kRed << kBlue << 6 << kRed;
}

void DrawingTest::refusedCircleDrawsNothing() {
    QFETCH(float, radius);
    QFETCH(Colour, inside);
    QFETCH(Colour, outline);
    QFETCH(int, failure);
    QFETCH(Colour, fillColourAfter);
    // Green differs from the red that the rows ask for, so afterwards the fill colour tells
    // whether the call had reached the step that sets it.
    m_box->setFillColor(kGreen);

    QCOMPARE(
        failureOf([&] { mycode_instance().pic_yuan(*m_box, 100, 60, radius, inside, outline); }),
        failure);

    QVERIFY(drawnColours(m_box->image()).isEmpty());
    // Solid in each row, even though nothing was drawn: the fill is switched on before the first
    // value that can be refused.
    QCOMPARE(m_box->fillStyle(), int(PictureBox::FillSolid));
    QCOMPARE(m_box->fillColor(), fillColourAfter);
}

// A refused colour or first coordinate: the figure from (x, 20), in that colour (a
// circle: outlined in it), is not drawn.
void DrawingTest::refusedValueDrawsNothing_data() {
    // The method is given by name because the four have different parameters; the test turns the
    // name into a call with one refused value and otherwise good ones.
    QTest::addColumn<QString>("method");
    QTest::addColumn<float>("x");
    QTest::addColumn<Colour>("colour");
    QTest::addColumn<int>("failure");
    // The box's ForeColor is left as it was (text takes its colour before its position).
    QTest::addColumn<bool>("foreColourKept");

    QTest::newRow("line, colour refused")
        << QStringLiteral("pic_line") << 20.0F << kRefusedColour << 380 << true;
    QTest::newRow("box, colour refused")
        << QStringLiteral("pic_fangkuai") << 20.0F << kRefusedColour << 380 << true;
    QTest::newRow("text, colour refused")
        << QStringLiteral("pic_wrid") << 20.0F << kRefusedColour << 380 << true;

    // For the three figures a coordinate that is not a number fails with 6, like one that is too
    // far away.
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    QTest::newRow("line, not a number")
        << QStringLiteral("pic_line") << notANumber << kBlue << 6 << true;
    QTest::newRow("line, far away") << QStringLiteral("pic_line") << 1e20F << kBlue << 6 << true;
    QTest::newRow("box, not a number")
        << QStringLiteral("pic_fangkuai") << notANumber << kBlue << 6 << true;
    QTest::newRow("box, far away")
        << QStringLiteral("pic_fangkuai") << -1e20F << kBlue << 6 << true;
    QTest::newRow("circle, not a number")
        << QStringLiteral("pic_yuan") << notANumber << kBlue << 6 << true;
    QTest::newRow("circle, far away") << QStringLiteral("pic_yuan") << 1e20F << kBlue << 6 << true;
    // The position is a property: the box refuses to take it.
    QTest::newRow("text, not a number")
        << QStringLiteral("pic_wrid") << notANumber << kBlue << 380 << false;
    // Too far away gives 6 for text as well; only the value that is not a number gives 380 here,
    // where the figures give 6.
    QTest::newRow("text, far away") << QStringLiteral("pic_wrid") << 1e20F << kBlue << 6 << false;
}

void DrawingTest::refusedValueDrawsNothing() {
    QFETCH(QString, method);
    QFETCH(float, x);
    QFETCH(Colour, colour);
    QFETCH(int, failure);
    QFETCH(bool, foreColourKept);
    mycode& code = mycode_instance();
    // Taken before the call, so the test compares with whatever colour a new box has and does not
    // depend on which one that is.
    const Colour foreColour = m_box->foreColor();

    // Names other than the three tested for fall through to pic_wrid(), so a misspelt method in a
    // new row would silently test the text.
    QCOMPARE(failureOf([&] {
                 if (method == QLatin1String("pic_line")) {
                     code.pic_line(*m_box, x, 20, 180, 100, 2, colour);
                 } else if (method == QLatin1String("pic_fangkuai")) {
                     code.pic_fangkuai(*m_box, x, 20, 180, 100, colour);
                 } else if (method == QLatin1String("pic_yuan")) {
                     code.pic_yuan(*m_box, x, 60, 30, kRed, colour);
                 } else {
                     code.pic_wrid(*m_box, x, 20, QStringLiteral("文字"), 12, colour);
                 }
             }),
             failure);

    QVERIFY(drawnColours(m_box->image()).isEmpty());
    // Rows with false make no statement about the colour; they are the text rows whose refused
    // position comes after the colour was taken.
    if (foreColourKept) {
        QCOMPARE(m_box->foreColor(), foreColour);
    }
}

void DrawingTest::farCoordinatesAreClipped() {
    // At 15 twips to the pixel, 3e10 twips are 2e9 pixels, just inside the 2^31 that still counts
    // as a position, and 750 twips are row 50.
    m_box->setScaleMode(PictureBox::ScaleMode::Twips);

    // Two thousand million pixels each way, in twips.
    mycode_instance().pic_line(*m_box, -3e10F, 750, 3e10F, 750, 1, kBlue);

    // Only the visible part is drawn: the full width of the box, one pixel high, although both
    // ends lie far outside.
    QCOMPARE(boundsOf(m_box->image()), QRect(0, 50, kBoxWidth, 1));
}

void DrawingTest::textIsInTheAskedColour_data() {
    QTest::addColumn<Colour>("colour");
    QTest::addColumn<QRgb>("painted");

    QTest::newRow("red") << kRed << qRgb(255, 0, 0);
    QTest::newRow("blue-green") << rgbColour(0, 128, 192) << qRgb(0, 128, 192);
    QTest::newRow("black") << rgbColour(0, 0, 0) << qRgb(0, 0, 0);
    // A system colour is a reference and not a red, green and blue value. It is looked up when
    // painting, so the expected pixels come from the running palette.
    QTest::newRow("desktop window text")
        << windows::systemWindowText
        << QGuiApplication::palette().color(QPalette::WindowText).rgba();
}

void DrawingTest::textIsInTheAskedColour() {
    QFETCH(Colour, colour);
    QFETCH(QRgb, painted);

    mycode_instance().pic_wrid(*m_box, 10, 10, QStringLiteral("关键词 Keyword"), 14, colour);

    // The property keeps the colour exactly as given; for the system colour that is the reference
    // and not the colour it was painted in.
    QCOMPARE(m_box->foreColor(), colour);
    QCOMPARE(m_box->fontSize(), 14.0);
    const QImage image = m_box->image();
    // Text is drawn without antialiasing: every pixel it touches has exactly its colour.
    QCOMPARE(drawnColours(image), QSet<QRgb>{painted});
    // The given position is the upper left corner of the text and not its baseline, so all ink
    // lies to the right of and below (10, 10).
    const QRect ink = boundsOf(image);
    QVERIFY2(ink.left() >= 10 && ink.top() >= 10,
             qPrintable(QStringLiteral("%1,%2").arg(ink.left()).arg(ink.top())));
    // Fourteen points are some 19 pixels: the text is printed in that size.
    QVERIFY2(ink.height() >= 12 && ink.height() <= 24, qPrintable(QString::number(ink.height())));
}

void DrawingTest::secondTextAtSamePlaceCoversFirst() {
    const QString text = QStringLiteral("宋体字");
    mycode_instance().pic_wrid(*m_box, 30, 40, text, 16, kRed);
    const QRect firstInk = boundsOf(m_box->image());
    // Without this, two empty prints would pass the comparison of the bounds at the end.
    QVERIFY(!firstInk.isEmpty());

    mycode_instance().pic_wrid(*m_box, 30, 40, text, 16, kBlue);

    // The same glyphs at the same place: blue wherever red was, and nowhere else.
    const QImage image = m_box->image();
    QCOMPARE(drawnColours(image), QSet<QRgb>{rgbOf(kBlue)});
    QCOMPARE(boundsOf(image), firstInk);
}

void DrawingTest::printMovesToStartOfNextLine() {
    const QString text = QStringLiteral("第一行");
    mycode_instance().pic_wrid(*m_box, 40, 10, text, 12, kRed);

    // After printing, the position goes to the left edge and not back to the 40 at which the text
    // began.
    QCOMPARE(m_box->currentX(), 0.0);
    const double lineHeight = m_box->currentY() - 10.0;
    // The step down is the line spacing of the 12-point font that the box prints in, not the
    // height of the ink.
    QCOMPARE(lineHeight, QFontMetricsF(windows::songtiFont(12)).lineSpacing());
    const QRect firstInk = boundsOf(m_box->image(), rgbOf(kRed));

    // Printed from where the first print left the position.
    m_box->setForeColor(kBlue);
    // print() takes no position, font or colour; it uses what the box holds, so the font of 12
    // points from the first call still applies.
    m_box->print(text);

    const QRect secondInk = boundsOf(m_box->image(), rgbOf(kBlue));
    QCOMPARE(secondInk.size(), firstInk.size());
    // The second text begins at 0 and not at 40, so its ink is expected 40 pixels further left;
    // one pixel is allowed for rounding, as line spacing need not be whole.
    QVERIFY(qAbs(secondInk.left() - (firstInk.left() - 40)) <= 1);
    QVERIFY(qAbs(secondInk.top() - (firstInk.top() + lineHeight)) <= 1.0);
    QVERIFY(secondInk.top() > firstInk.bottom());
    // The start at 10 plus two line spacings: each print moves the position on from where the last
    // one left it.
    QCOMPARE(m_box->currentY(), 10.0 + 2 * lineHeight);
}

// A line break inside the text acts like the end of a print: only the first line starts at x = 60,
// the second at the left edge, and the position ends two lines down.
void DrawingTest::lineBreakStartsLineAtLeftEdge() {
    mycode_instance().pic_wrid(*m_box, 60, 10, QStringLiteral("上\n下"), 12, kRed);

    const double lineHeight = QFontMetricsF(windows::songtiFont(12)).lineSpacing();
    QCOMPARE(m_box->currentX(), 0.0);
    QCOMPARE(m_box->currentY(), 10.0 + 2 * lineHeight);
    const QImage image = m_box->image();
    // The image is cut where the second line begins, with the spacing reduced to whole pixels, so
    // that each line's ink is measured by itself. Only horizontal values are read from the parts,
    // and cutting from column 0 leaves those unchanged.
    const QRect firstLine = boundsOf(image.copy(0, 0, kBoxWidth, 10 + int(lineHeight)));
    const QRect secondLine =
        boundsOf(image.copy(0, 10 + int(lineHeight), kBoxWidth, kBoxHeight - 10 - int(lineHeight)));
    QVERIFY(firstLine.left() >= 60);
    QVERIFY(!secondLine.isEmpty());
    QVERIFY(secondLine.right() < 60);
}

void DrawingTest::refusedFontSizePrintsNothing_data() {
    QTest::addColumn<float>("fontSize");

    QTest::newRow("0") << 0.0F;
    QTest::newRow("negative") << -12.0F;
    QTest::newRow("too large") << 5000.0F;
    QTest::newRow("infinite") << std::numeric_limits<float>::infinity();
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN();
}

// The position 5, 6 is neither that of a new box nor the 30, 40 that is asked for, so a call that
// had moved it before failing would be noticed.
void DrawingTest::refusedFontSizePrintsNothing() {
    QFETCH(float, fontSize);
    m_box->setCurrentX(5);
    m_box->setCurrentY(6);
    const Colour foreColour = m_box->foreColor();

    QCOMPARE(failureOf([&] {
                 mycode_instance().pic_wrid(*m_box, 30, 40, QStringLiteral("字"), fontSize, kRed);
             }),
             380);

    // The size is the first step: nothing else was set, nothing printed.
    QCOMPARE(m_box->fontSize(), 9.0);
    QCOMPARE(m_box->foreColor(), foreColour);
    QCOMPARE(m_box->currentX(), 5.0);
    QCOMPARE(m_box->currentY(), 6.0);
    QVERIFY(drawnColours(m_box->image()).isEmpty());
}

void DrawingTest::twipsAreFifteenToThePixel() {
    m_box->setScaleMode(PictureBox::ScaleMode::Twips);

    // At 15 twips to the pixel the line runs from x = 10 to x = 100 on row 20. The width of 1 is
    // in pixels in either scale, so the stroke is one pixel high.
    mycode_instance().pic_line(*m_box, 150, 300, 1500, 300, 1, kBlue);

    const QRect line = boundsOf(m_box->image());
    QCOMPARE(line.top(), 20);
    QCOMPARE(line.height(), 1);
    QVERIFY2(qAbs(line.left() - 10) <= 1 && qAbs(line.right() - 100) <= 1,
             qPrintable(QStringLiteral("%1..%2").arg(line.left()).arg(line.right())));

    // The position that print leaves is in twips too.
    mycode_instance().pic_wrid(*m_box, 150, 900, QStringLiteral("字"), 12, kRed);
    // The line spacing is measured in pixels and has to be multiplied by 15 before it is added to
    // a position in twips.
    QCOMPARE(m_box->currentY(), 900.0 + 15 * QFontMetricsF(windows::songtiFont(12)).lineSpacing());
    // The text starts at 900 twips, which is row 60.
    QVERIFY(boundsOf(m_box->image(), rgbOf(kRed)).top() >= 60);
}

void DrawingTest::twipsDrawLikePixels_data() {
    QTest::addColumn<QString>("figure");

    QTest::newRow("line") << QStringLiteral("line");
    QTest::newRow("box") << QStringLiteral("box");
    QTest::newRow("circle") << QStringLiteral("circle");
    QTest::newRow("text") << QStringLiteral("text");
}

void DrawingTest::twipsDrawLikePixels() {
    QFETCH(QString, figure);
    // The same figure, in pixels on one box and in twips on the other.
    const auto draw = [&](PictureBox& box, float unit) {
        mycode& code = mycode_instance();
        if (figure == QLatin1String("line")) {
            code.pic_line(box, 12 * unit, 7 * unit, 150 * unit, 90 * unit, 3, kBlue);
        } else if (figure == QLatin1String("box")) {
            // Sets the line width to 2 for the box that follows; the line itself lies outside the
            // image in both scales.
            code.pic_line(box, -10 * unit, -10 * unit, -5 * unit, -10 * unit, 2, kBlue);
            code.pic_fangkuai(box, 30 * unit, 25 * unit, 170 * unit, 95 * unit, kBlue);
        } else if (figure == QLatin1String("circle")) {
            code.pic_yuan(box, 100 * unit, 60 * unit, 41 * unit, kRed, kBlue);
        } else {
            code.pic_wrid(box, 21 * unit, 33 * unit, QStringLiteral("标题"), 15, kRed);
            // Continues at the position that the first text left, so that position must mean the
            // same place in both scales.
            box.print(QStringLiteral("第二行"));
        }
    };
    PictureBox twips;
    twips.resize(kBoxWidth, kBoxHeight);
    // The second box is left in the scale it was created with; the check makes sure that the
    // comparison is really between two scales.
    QCOMPARE(twips.scaleMode(), PictureBox::ScaleMode::Twips);

    draw(*m_box, 1);
    draw(twips, windows::kTwipsPerPixel);

    // Two empty images would be equal as well, so the first is checked for having a drawing at
    // all.
    QVERIFY(!drawnColours(m_box->image()).isEmpty());
    QCOMPARE(twips.image(), m_box->image());
}

void DrawingTest::drawingSurvivesRepaint_data() {
    QTest::addColumn<bool>("autoRedraw");

    QTest::newRow("auto-redraw on") << true;
    // The box keeps its drawing whatever the flag says.
    QTest::newRow("auto-redraw off") << false;
}

void DrawingTest::drawingSurvivesRepaint() {
    QFETCH(bool, autoRedraw);
    m_box->setAutoRedraw(autoRedraw);
    mycode_instance().pic_line(*m_box, 10, 30, 190, 30, 3, kBlue);
    mycode_instance().pic_yuan(*m_box, 100, 80, 20, kRed, kGreen);

    m_box->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_box.get()));
    // Paints at once instead of waiting for the event loop, so the box has been painted again
    // before it is read.
    m_box->repaint();

    // grab() renders the whole widget, so untouched places have the background colour here and not
    // the transparent pixels of image().
    const QImage shown = m_box->grab().toImage();
    QCOMPARE(shown.pixel(100, 30), rgbOf(kBlue));
    QCOMPARE(shown.pixel(100, 80), rgbOf(kRed));
    QCOMPARE(shown.pixel(5, 5), rgbOf(kBackground));
    // Lies between the line around row 30 and the circle, which begins near row 60, so neither may
    // have spread there.
    QCOMPARE(shown.pixel(100, 50), rgbOf(kBackground));
}

void DrawingTest::drawingIsKeptAcrossResize() {
    mycode_instance().pic_line(*m_box, 10, 30, 190, 30, 1, kBlue);
    // Placed so that the later shrinking to 160 by 60 cuts it off: it lies on row 100.
    mycode_instance().pic_line(*m_box, 150, 100, 190, 100, 1, kRed);

    m_box->resize(300, 200);
    QCOMPARE(m_box->image().size(), QSize(300, 200));
    QCOMPARE(m_box->image().pixel(100, 30), rgbOf(kBlue));
    QCOMPARE(m_box->image().pixel(170, 100), rgbOf(kRed));
    // The part gained by growing is blank, and the next line drawn there shows that it can be used
    // like the rest.
    QVERIFY(isBlank(m_box->image().pixel(250, 150)));
    mycode_instance().pic_line(*m_box, 250, 150, 290, 150, 1, kGreen);
    QCOMPARE(m_box->grab().toImage().pixel(270, 150), rgbOf(kGreen));

    // A box that shrinks keeps what still fits in it.
    m_box->resize(160, 60);
    QCOMPARE(m_box->image().size(), QSize(160, 60));
    QCOMPARE(m_box->image().pixel(100, 30), rgbOf(kBlue));
    // Blue alone: the blue line on row 30 still fits, while the red and the green one lie below
    // the new height and are gone.
    QCOMPARE(drawnColours(m_box->image()), QSet<QRgb>{rgbOf(kBlue)});
}

void DrawingTest::drawingLiesUnderChildren() {
    // The box owns the child and deletes it when cleanup() destroys the box.
    auto* child = new QWidget(m_box.get());
    child->setGeometry(0, 0, 50, 50);
    windows::setBackColor(m_box.get(), kBackground);
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, windows::toQColor(kGreen));
    child->setPalette(palette);
    // Without this the child would not paint its green, and the line beneath would show through.
    child->setAutoFillBackground(true);

    // Runs along row 25 from the left edge, so its first 50 pixels lie under the child and the
    // rest is free.
    mycode_instance().pic_line(*m_box, 0, 25, 190, 25, 3, kBlue);

    const QImage shown = m_box->grab().toImage();
    QCOMPARE(shown.pixel(25, 25), rgbOf(kGreen));
    QCOMPARE(shown.pixel(100, 25), rgbOf(kBlue));
}

// Real widgets are drawn, shown and grabbed here, so the test needs a full application object with
// a window system or an offscreen substitute.
QTEST_MAIN(DrawingTest)
#include "drawing_test.moc"
