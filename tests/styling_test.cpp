// The control styling methods of mycode: the walks over the main window's controls
// (set_check_val, set_button_color, set_Button_ys_duo_1) on a real Fmain, the face toggle
// SetButtonColor_diandong, list_add_news on a list widget and text_goto_di on a line edit.

#include "platform/colour.h"
#include "platform/failure.h"
#include "support/controllabel.h"
#include "support/failures.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"
#include "windows/controlcolours.h"
#include "windows/controlset.h"
#include "windows/fmain.h"

#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <climits>
#include <functional>

namespace {

const QString kSupportQq = QStringLiteral("10000");

// The four colours differ from one another, so a walk or toggle that picks the wrong one of its
// two colour arguments shows up in a comparison.
constexpr Colour kRed = rgbColour(255, 0, 0);
constexpr Colour kBlue = rgbColour(0, 0, 255);
constexpr Colour kGreen = rgbColour(0, 128, 0);
constexpr Colour kYellow = rgbColour(255, 255, 0);
// High byte neither 0 nor the system flag: every control refuses it.
constexpr Colour kRefused = 0x01000000;

// The BackColor of every control of the window that has one, each set to what it reads.
// A label never given a colour reads the colour of its container, so colouring a
// picture box would otherwise seem to colour the labels on it too.
QHash<const QObject*, Colour> pinBackColours(const Fmain& window) {
    // Keyed by the address of each control, so the hash is valid only while the window it was
    // taken from lives; colourDifferences reads the controls again through these pointers.
    QHash<const QObject*, Colour> colours;
    for (QObject* control : window.controls().all()) {
        try {
            const Colour colour = windows::backColor(control);
            windows::setBackColor(control, colour);
            // Reached only when both the read and the write back succeeded. A control that throws
            // at either step stays out of the hash, and colourDifferences does not look at it.
            colours.insert(control, colour);
        } catch (const Failure&) {
            // A timer or the web view: nothing to compare.
        }
    }
    return colours;
}

// Every control whose BackColor is not what it should be: the colour in `changed` for
// the elements of the array `name` listed there, the colour of `before` for all others.
QStringList colourDifferences(const QHash<const QObject*, Colour>& before, const QString& name,
                              const QHash<int, Colour>& changed) {
    QStringList differences;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QObject* control = it.key();
        Colour wanted = it.value();
        // QString equality respects letter case, so C_zdy(0) is not expected to change when the
        // name given is c_zdy. The index is read only once the control is known to be an array
        // element.
        if (windows::controlName(control) == name && windows::isArrayElement(control) &&
            changed.contains(windows::controlIndex(control))) {
            wanted = changed.value(windows::controlIndex(control));
        }
        const Colour shown = windows::backColor(control);
        if (shown != wanted) {
            // Colours are printed in hexadecimal, padded with zeros to at least six digits. Six is
            // a minimum and cuts nothing off: kRefused would appear as 1000000, with seven.
            differences.append(QStringLiteral("%1 is %2, not %3")
                                   .arg(labelOf(control))
                                   .arg(shown, 6, 16, QLatin1Char('0'))
                                   .arg(wanted, 6, 16, QLatin1Char('0')));
        }
    }
    // A QHash gives its entries in no fixed order, so sorting makes the failure message the same
    // from run to run.
    differences.sort();
    return differences;
}

// Builds the `changed` argument of colourDifferences. An empty list gives an empty hash, which
// demands that every compared control still has its pinned colour.
QHash<int, Colour> allIn(const QList<int>& indices, Colour colour) {
    QHash<int, Colour> colours;
    for (int index : indices) {
        colours.insert(index, colour);
    }
    return colours;
}

// One walking method over the whole 16-bit index range, every code of L_ding_ad and
// Picjb in its first text.
void walk(const QString& method, const QString& name) {
    // Whatever is neither of the first two names runs set_Button_ys_duo_1, so a data row has to
    // spell those two exactly.
    if (method == QLatin1String("set_check_val")) {
        // The bounds are the ends of qint16, so no index is left out and the outcome depends on
        // the name and on the controls alone.
        mycode_instance().set_check_val(name, SHRT_MIN, SHRT_MAX, 1);
    } else if (method == QLatin1String("set_button_color")) {
        mycode_instance().set_button_color(name, SHRT_MIN, SHRT_MAX, kRed);
    } else {
        // The second text is null and holds no code, so kBlue should not appear on a control.
        mycode_instance().set_Button_ys_duo_1(name, QStringLiteral("000|001|002|003|004"), kRed,
                                              QString(), kBlue);
    }
}

// The selected rows of the list, "none" when there are none, followed by the current row
// where it is not the last one selected.
QString selectionOf(const QListWidget& list) {
    QStringList rows;
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->isSelected()) {
            rows.append(QString::number(row));
        }
    }
    QString shown = rows.isEmpty() ? QStringLiteral("none") : rows.join(QLatin1Char(','));
    // currentRow is -1 when no item is current. The isEmpty test has to come before last(), which
    // must not be called on an empty list. Row 2 selected with row 4 current gives "2 current 4";
    // no selection with row 1 current gives "none current 1".
    if (list.currentRow() >= 0 && (rows.isEmpty() || rows.last().toInt() != list.currentRow())) {
        shown += QStringLiteral(" current %1").arg(list.currentRow());
    }
    return shown;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot
// named before that suffix, which then runs once per row. The class has no data members: each run
// builds its own window or widget, and each test reaches the tested methods through
// mycode_instance().
class StylingTest : public QObject {
    Q_OBJECT

private slots:
    void setButtonColorColoursTheRange_data();
    void setButtonColorColoursTheRange();
    void setCheckValSetsTheRange_data();
    void setCheckValSetsTheRange();
    void setCheckValStopsAtAnElementWithoutValue_data();
    void setCheckValStopsAtAnElementWithoutValue();
    void setButtonYsDuoColoursByCode_data();
    void setButtonYsDuoColoursByCode();
    void walkFailsOrPassesOver_data();
    void walkFailsOrPassesOver();
    void refusedColourStopsTheWalk_data();
    void refusedColourStopsTheWalk();
    void walkNeedsTheMainWindow_data();
    void walkNeedsTheMainWindow();

    void buttonFaceByMode_data();
    void buttonFaceByMode();
    void toggleTwice_data();
    void toggleTwice();

    void listKeepsOnlyTheOuterSpacesOff_data();
    void listKeepsOnlyTheOuterSpacesOff();
    void listClearsAfterTheLimit();
    void listCounts_data();
    void listCounts();
    void listSelectsFromTheThirdItem_data();
    void listSelectsFromTheThirdItem();
    void listAddsToAMultipleSelection();
    void listShowsTheNewestLine();

    void textSelectsTheLastCharacter_data();
    void textSelectsTheLastCharacter();
    void emptyTextIsLeftAlone();
};

// `coloured` lists the indices that must turn red; every other control of the window must keep its
// colour. The types streamed into a row must match the column types, except that a plain literal
// is accepted for a QString column.
void StylingTest::setButtonColorColoursTheRange_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QList<int>>("coloured");

    QTest::newRow("C_zdy 0 to 1: both link buttons") << "C_zdy" << 0 << 1 << QList<int>{0, 1};
    // A range whose first bound is above its last is empty. The bounds are not swapped, so neither
    // button may change.
    QTest::newRow("C_zdy 1 to 0: none") << "C_zdy" << 1 << 0 << QList<int>{};
    QTest::newRow("C_zdy 1 to 1: only the second") << "C_zdy" << 1 << 1 << QList<int>{1};
    QTest::newRow("bounds included") << "L_ding_ad" << 1 << 3 << QList<int>{1, 2, 3};
    // The last bound is 32767, where a 16-bit counter stepped once more would overflow. The walk
    // has to end there and colour just the elements that exist.
    QTest::newRow("whole 16-bit range")
        << "L_ding_ad" << int(SHRT_MIN) << int(SHRT_MAX) << QList<int>{0, 1, 2, 3, 4};
    // Of the six indices from 4 to 9, four are expected to change, since 6 and 8 are not in the
    // list. A walk must therefore cope with missing indices and not stop at the first gap.
    QTest::newRow("indices with gaps") << "Label1" << 4 << 9 << QList<int>{4, 5, 7, 9};
    QTest::newRow("boxes in several containers") << "Picjb" << 1 << 4 << QList<int>{1, 2, 4};
    QTest::newRow("text boxes") << "Tip" << 0 << 3 << QList<int>{0, 1, 2, 3};
    QTest::newRow("past the last element") << "L_ding_ad" << 5 << 100 << QList<int>{};
    QTest::newRow("below the first element") << "L_ding_ad" << -5 << -1 << QList<int>{};
    // The name has to match exactly: neither a different letter case nor a trailing space is
    // forgiven, and a name that matches nothing changes nothing.
    QTest::newRow("name in other case") << "c_zdy" << 0 << 1 << QList<int>{};
    QTest::newRow("name with a trailing space") << "C_zdy " << 0 << 1 << QList<int>{};
}

void StylingTest::setButtonColorColoursTheRange() {
    QFETCH(QString, name);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QList<int>, coloured);
    Fmain window(kSupportQq);
    // The timer is stopped before the colours are pinned, so that no timeout of it can come
    // between the pinning and the comparison.
    window.Timer_load()->stop();
    const QHash<const QObject*, Colour> before = pinBackColours(window);

    // The table holds plain int values, which are narrowed here to the 16-bit bounds the method is
    // called with; a row must stay within that range to mean what it says.
    mycode_instance().set_button_color(name, qint16(first), qint16(last), kRed);

    // The comparison covers the pinned controls of the whole window, so colouring a neighbour or
    // an element outside the range fails the test as surely as missing an element inside it.
    QCOMPARE(colourDifferences(before, name, allIn(coloured, kRed)), QStringList());
}

// Both buttons start in the state `checkedBefore`; the last two columns are the states expected of
// C_zdy(0) and C_zdy(1) after the walk.
void StylingTest::setCheckValSetsTheRange_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("checkedBefore");
    QTest::addColumn<bool>("checked0");
    QTest::addColumn<bool>("checked1");

    QTest::newRow("0 to 1") << 0 << 1 << 1 << false << true << true;
    QTest::newRow("1 to 0") << 1 << 0 << 1 << false << false << false;
    QTest::newRow("1 to 1") << 1 << 1 << 1 << false << false << true;
    // 255 is the largest value a quint8 can hold. It has to check the button just as 1 does, so a
    // comparison with 1 would not be enough.
    QTest::newRow("0 to 0, value 255") << 0 << 0 << 255 << false << true << false;
    QTest::newRow("value 0 clears") << 0 << 1 << 0 << true << false << false;
    // Button 0 lies below the range 1 to 5 and stays checked, button 1 is cleared, and the indices
    // 2 to 5 cause no failure.
    QTest::newRow("value 0 outside the range") << 1 << 5 << 0 << true << true << false;
}

// The link buttons made checkable, so that they have a Value.
void StylingTest::setCheckValSetsTheRange() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, value);
    QFETCH(bool, checkedBefore);
    QFETCH(bool, checked0);
    QFETCH(bool, checked1);
    Fmain window(kSupportQq);
    window.Timer_load()->stop();
    for (int index : {0, 1}) {
        // setCheckable has to come first, because setChecked does nothing on a button that is not
        // checkable and a row starting from checked buttons would then begin unchecked.
        window.C_zdy(qint16(index))->setCheckable(true);
        window.C_zdy(qint16(index))->setChecked(checkedBefore);
    }

    mycode_instance().set_check_val(QStringLiteral("C_zdy"), qint16(first), qint16(last),
                                    quint8(value));

    QCOMPARE(window.C_zdy(0)->isChecked(), checked0);
    QCOMPARE(window.C_zdy(1)->isChecked(), checked1);
}

// `checkable` is the index of the one button that gets a Value, or -1 for neither. `failure` is
// the number expected from failureOf, with 0 for a walk that ends normally.
void StylingTest::setCheckValStopsAtAnElementWithoutValue_data() {
    QTest::addColumn<int>("checkable");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("failure");
    QTest::addColumn<bool>("checked0");
    QTest::addColumn<bool>("checked1");

    // C_zdy(1) comes before C_zdy(0) in control order.
    QTest::newRow("C_zdy(1) set, then C_zdy(0) fails") << 1 << 0 << 1 << 438 << false << true;
    // C_zdy(0) is the checkable button here, yet the walk does not get to it: C_zdy(1) comes
    // first, has no Value and ends the call, so both stay unchecked.
    QTest::newRow("C_zdy(1) fails before C_zdy(0)") << 0 << 0 << 1 << 438 << false << false;
    // Neither button has a Value, but none lies in the range 5 to 9, so no failure may occur. This
    // requires the index to be tested before Value is touched.
    QTest::newRow("design buttons, range past the array") << -1 << 5 << 9 << 0 << false << false;
    QTest::newRow("design buttons, range reversed") << -1 << 1 << 0 << 0 << false << false;
}

void StylingTest::setCheckValStopsAtAnElementWithoutValue() {
    QFETCH(int, checkable);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, failure);
    QFETCH(bool, checked0);
    QFETCH(bool, checked1);
    Fmain window(kSupportQq);
    window.Timer_load()->stop();
    if (checkable >= 0) {
        window.C_zdy(qint16(checkable))->setCheckable(true);
    }

    QCOMPARE(failureOf([&] {
                 mycode_instance().set_check_val(QStringLiteral("C_zdy"), qint16(first),
                                                 qint16(last), 1);
             }),
             failure);

    // The state is checked after the failure as well, since a change made before the failing
    // element is not taken back: with C_zdy(1) checkable it stays checked although the call
    // failed.
    QCOMPARE(window.C_zdy(0)->isChecked(), checked0);
    QCOMPARE(window.C_zdy(1)->isChecked(), checked1);
}

// `one` goes with green and `all` with yellow; `inOne` and `inAll` are the indices whose codes
// each text contains. A code is the index padded to three digits, looked for anywhere in the text.
void StylingTest::setButtonYsDuoColoursByCode_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("all");
    QTest::addColumn<QList<int>>("inOne");
    QTest::addColumn<QList<int>>("inAll");

    // Code 002 is in both texts, so element 2 is expected in the second colour: 0 turns green, 2
    // and 4 turn yellow.
    QTest::newRow("L_ding_ad: 000|002 and 002|004")
        << "L_ding_ad"
        << "000|002"
        << "002|004" << QList<int>{0, 2} << QList<int>{2, 4};
    // The text is searched as one string and not split into codes: 100004 contains 000 from its
    // second character on and 004 at its end, so elements 0 and 4 match.
    QTest::newRow("codes written together match across the join")
        << "L_ding_ad"
        << ""
        << "100004" << QList<int>{} << QList<int>{0, 4};
    // Matches may share characters: 0001 holds 000 at its start and 001 one character later.
    QTest::newRow("overlapping codes") << "L_ding_ad"
                                       << "0001"
                                       << "" << QList<int>{0, 1} << QList<int>{};
    QTest::newRow("a code in both ends with the second colour")
        << "L_ding_ad"
        << "003"
        << "003" << QList<int>{3} << QList<int>{3};
    QTest::newRow("unpadded numbers are no codes") << "L_ding_ad"
                                                   << "0|1|2"
                                                   << "3,4" << QList<int>{} << QList<int>{};
    // Index 12 is padded to 012. In 0009 the search finds 000 and, one character on, 009, so
    // elements 0 and 9 take the second colour.
    QTest::newRow("two-digit index") << "Label1"
                                     << "012"
                                     << "0009" << QList<int>{12} << QList<int>{0, 9};
    QTest::newRow("boxes in several containers")
        << "Picjb"
        << "001"
        << "000|002|004" << QList<int>{1} << QList<int>{0, 2, 4};
    QTest::newRow("empty texts") << "L_ding_ad"
                                 << ""
                                 << "" << QList<int>{} << QList<int>{};
    QTest::newRow("name in other case") << "l_ding_ad"
                                        << "000|001"
                                        << "002" << QList<int>{} << QList<int>{};
}

void StylingTest::setButtonYsDuoColoursByCode() {
    QFETCH(QString, name);
    QFETCH(QString, one);
    QFETCH(QString, all);
    QFETCH(QList<int>, inOne);
    QFETCH(QList<int>, inAll);
    Fmain window(kSupportQq);
    window.Timer_load()->stop();
    const QHash<const QObject*, Colour> before = pinBackColours(window);

    mycode_instance().set_Button_ys_duo_1(name, one, kGreen, all, kYellow);

    QHash<int, Colour> changed = allIn(inOne, kGreen);
    // Inserting the second hash overwrites the indices both have, which puts the precedence of the
    // second colour into the expectation: with 003 in both texts, element 3 must be yellow.
    changed.insert(allIn(inAll, kYellow));
    QCOMPARE(colourDifferences(before, name, changed), QStringList());
}

void StylingTest::walkFailsOrPassesOver_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("failure");

    // Three methods with four names each give twelve rows, so the walks are held to the same
    // handling of names. The two rows after the loop are about Value and apply to set_check_val
    // alone.
    for (const char* method : {"set_check_val", "set_button_color", "set_Button_ys_duo_1"}) {
        // Returns the row with its first column already filled, so that each use below streams
        // only the name and the failure number.
        auto row = [method](const char* what) -> QTestData& {
            return QTest::addRow("%s, %s", method, what) << QString::fromLatin1(method);
        };
        row("Cf, a single control") << "Cf" << 343;
        row("Timer_load, a single control") << "Timer_load" << 343;
        // A name that no control bears is passed over without failure, unlike the name of a single
        // control, which gives 343.
        row("a name no control bears") << "C_zdy2" << 0;
        row("the empty name") << "" << 0;
    }
    // walk asks for the full index range with value 1, so the buttons, which are not checkable as
    // designed, make the call fail with 438.
    QTest::newRow("set_check_val, buttons without Value") << "set_check_val"
                                                          << "C_zdy" << 438;
    QTest::newRow("set_check_val, labels without Value") << "set_check_val"
                                                         << "L_ding_ad" << 438;
}

// Whether it fails or not, a walk that changes no element leaves every colour as it was.
void StylingTest::walkFailsOrPassesOver() {
    QFETCH(QString, method);
    QFETCH(QString, name);
    QFETCH(int, failure);
    Fmain window(kSupportQq);
    window.Timer_load()->stop();
    const QHash<const QObject*, Colour> before = pinBackColours(window);

    QCOMPARE(failureOf([&] { walk(method, name); }), failure);

    QCOMPARE(colourDifferences(before, name, {}), QStringList());
}

void StylingTest::refusedColourStopsTheWalk_data() {
    QTest::addColumn<bool>("byCode");

    QTest::newRow("set_button_color") << false;
    QTest::newRow("set_Button_ys_duo_1") << true;
}

void StylingTest::refusedColourStopsTheWalk() {
    QFETCH(bool, byCode);
    Fmain window(kSupportQq);
    window.Timer_load()->stop();
    const QHash<const QObject*, Colour> before = pinBackColours(window);

    // Both branches select both link buttons, and neither may end up changed. In the first, kRed
    // belongs to a null text, so seeing it on a button would mean that the wrong colour was used.
    QCOMPARE(failureOf([&] {
                 if (byCode) {
                     mycode_instance().set_Button_ys_duo_1(QStringLiteral("C_zdy"),
                                                           QStringLiteral("000|001"), kRefused,
                                                           QString(), kRed);
                 } else {
                     mycode_instance().set_button_color(QStringLiteral("C_zdy"), 0, 1, kRefused);
                 }
             }),
             380);

    QCOMPARE(colourDifferences(before, QStringLiteral("C_zdy"), {}), QStringList());
}

void StylingTest::walkNeedsTheMainWindow_data() {
    QTest::addColumn<QString>("method");

    QTest::newRow("set_check_val") << "set_check_val";
    QTest::newRow("set_button_color") << "set_button_color";
    QTest::newRow("set_Button_ys_duo_1") << "set_Button_ys_duo_1";
}

void StylingTest::walkNeedsTheMainWindow() {
    QFETCH(QString, method);
    {
        // The inner scope destroys this window before the walk is called, so the walk runs after a
        // main window has come and gone.
        Fmain gone(kSupportQq);
        gone.Timer_load()->stop();
    }
    // Checks the precondition of the test: with a window still loaded the walk would have controls
    // to visit, and the failure expected below could not occur for the reason tested.
    QCOMPARE(Fmain::loaded(), nullptr);

    // Without a main window the walk has to fail with 91 instead of passing over the name, as it
    // does for an unknown name when a window is there.
    QCOMPARE(failureOf([&] { walk(method, QStringLiteral("C_zdy")); }), 91);
}

// `before` is the face at the start and `after` the face expected once the method has run. Modes 1
// and 2 set the first or second colour whatever the face was; mode 3 depends on the face; other
// values leave it alone.
void StylingTest::buttonFaceByMode_data() {
    QTest::addColumn<Colour>("before");
    QTest::addColumn<int>("bz");
    QTest::addColumn<Colour>("color1");
    QTest::addColumn<Colour>("color2");
    QTest::addColumn<Colour>("after");

    QTest::newRow("1 sets the first colour") << kGreen << 1 << kRed << kBlue << kRed;
    QTest::newRow("2 sets the second colour") << kRed << 2 << kRed << kBlue << kBlue;
    QTest::newRow("3 on the first colour") << kRed << 3 << kRed << kBlue << kBlue;
    QTest::newRow("3 on the second colour") << kBlue << 3 << kRed << kBlue << kRed;
    // Mode 3 turns to the second colour only from the first. From green, which is neither of the
    // two, it goes to the first, red.
    QTest::newRow("3 on a third colour") << kGreen << 3 << kRed << kBlue << kRed;
    QTest::newRow("3 with both colours alike") << kRed << 3 << kRed << kRed << kRed;
    QTest::newRow("0 does nothing") << kGreen << 0 << kRed << kBlue << kGreen;
    QTest::newRow("4 does nothing") << kGreen << 4 << kRed << kBlue << kGreen;
    QTest::newRow("255 does nothing") << kGreen << 255 << kRed << kBlue << kGreen;
    // A system colour has to read back as the same value that was set, not as the RGB colour it
    // resolves to; otherwise mode 3 could not recognise it as the first colour in the next row.
    QTest::newRow("system colour kept as set")
        << kGreen << 1 << windows::systemButtonFace << kBlue << windows::systemButtonFace;
    QTest::newRow("3 on a system colour")
        << windows::systemButtonFace << 3 << windows::systemButtonFace << kBlue << kBlue;
    // A refused colour is no failure here, in contrast to the walks: the button keeps its face and
    // the call returns normally. The two rows after this ask the same of modes 2 and 3.
    QTest::newRow("1 with a refused colour") << kGreen << 1 << kRefused << kBlue << kGreen;
    QTest::newRow("2 with an unknown system colour")
        << kGreen << 2 << kRed << (windows::systemColourFlag | 99) << kGreen;
    QTest::newRow("3 turning to a refused colour") << kRed << 3 << kRed << kRefused << kRed;
}

void StylingTest::buttonFaceByMode() {
    QFETCH(Colour, before);
    QFETCH(int, bz);
    QFETCH(Colour, color1);
    QFETCH(Colour, color2);
    QFETCH(Colour, after);
    QPushButton button(QStringLiteral("提交关键词"));
    windows::setBackColor(&button, before);

    // The expected number is 0 for every row, including those with a refused colour, so a failure
    // that escapes the method fails the test even where the face is right.
    QCOMPARE(failureOf([&] {
                 mycode_instance().SetButtonColor_diandong(button, quint8(bz), color1, color2);
             }),
             0);

    QCOMPARE(windows::backColor(&button), after);
    // Checks the palette too, so that the colour Qt paints with agrees with the one backColor
    // reports; a system colour is resolved by toQColor for this.
    QCOMPARE(button.palette().color(QPalette::Button), windows::toQColor(after));
}

void StylingTest::toggleTwice_data() {
    QTest::addColumn<Colour>("color1");
    QTest::addColumn<Colour>("color2");
    QTest::addColumn<Colour>("afterFirst");
    QTest::addColumn<Colour>("afterSecond");

    // Has to equal the face the link button has in the design. Otherwise the first row would begin
    // from a third colour and the first toggle would give this grey instead of blue.
    const Colour face = rgbColour(224, 224, 224);
    QTest::newRow("from the first colour") << face << kBlue << kBlue << face;
    // The grey face is neither argument, so the first toggle gives the first colour, blue; the
    // face then equals the first colour and the second toggle gives red.
    QTest::newRow("from a third colour") << kRed << kBlue << kRed << kBlue;
}

// On the main window's link button, whose face starts light grey.
void StylingTest::toggleTwice() {
    QFETCH(Colour, color1);
    QFETCH(Colour, color2);
    QFETCH(Colour, afterFirst);
    QFETCH(Colour, afterSecond);
    Fmain window(kSupportQq);
    window.Timer_load()->stop();
    QPushButton& button = *window.C_zdy(0);

    mycode_instance().SetButtonColor_diandong(button, 3, color1, color2);
    QCOMPARE(windows::backColor(&button), afterFirst);
    mycode_instance().SetButtonColor_diandong(button, 3, color1, color2);
    QCOMPARE(windows::backColor(&button), afterSecond);
}

// Only the ordinary space is taken off the ends. QString::trimmed would not do, since it also
// removes tabs, line ends and the ideographic space, which these rows expect to stay.
void StylingTest::listKeepsOnlyTheOuterSpacesOff_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("item");

    QTest::newRow("spaces both ends") << "  服务器A  "
                                      << "服务器A";
    QTest::newRow("inner spaces kept") << " a  b "
                                       << "a  b";
    QTest::newRow("tabs and line ends kept") << "\t新消息\r\n"
                                             << "\t新消息\r\n";
    QTest::newRow("ideographic space kept") << "\u3000消息 "
                                            << "\u3000消息";
    // A text that is empty, or becomes empty by trimming, still adds an item: the test expects two
    // items in every row.
    QTest::newRow("only spaces") << "   "
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
}

void StylingTest::listKeepsOnlyTheOuterSpacesOff() {
    QFETCH(QString, text);
    QFETCH(QString, item);
    QListWidget list;
    // One item is there beforehand, so the test can tell that the new one goes to the end and that
    // the old one is kept.
    list.addItem(QStringLiteral("旧的一条"));

    mycode_instance().list_add_news(list, text, 100);

    QCOMPARE(list.count(), 2);
    QCOMPARE(list.item(0)->text(), QStringLiteral("旧的一条"));
    QCOMPARE(list.item(1)->text(), item);
}

void StylingTest::listClearsAfterTheLimit() {
    QListWidget list;
    // The limit is compared with the count before the new line is added. The 101st call finds 100
    // items, which is not more than 100, so it adds one and leaves 101.
    for (int line = 1; line <= 101; ++line) {
        mycode_instance().list_add_news(list, QString::number(line), 100);
    }
    QCOMPARE(list.count(), 101);
    QCOMPARE(list.item(100)->text(), QStringLiteral("101"));

    // This call finds 101 items, more than the limit, so the list is emptied first and the new
    // line is left alone in it.
    mycode_instance().list_add_news(list, QStringLiteral("新的一条"), 100);

    QCOMPARE(list.count(), 1);
    QCOMPARE(list.item(0)->text(), QStringLiteral("新的一条"));
}

// `already` items are put in first, `cd` is the limit and `counts` is the number of items after
// each call. The rule behind every row: a list with more than `cd` items is emptied, then the line
// is added.
void StylingTest::listCounts_data() {
    QTest::addColumn<int>("already");
    QTest::addColumn<int>("cd");
    QTest::addColumn<QList<int>>("counts");

    // Even an empty list has more than -1 items, so each call empties the list first and the count
    // stays at 1.
    QTest::newRow("negative limit") << 0 << -1 << QList<int>{1, 1, 1, 1};
    QTest::newRow("most negative limit") << 0 << int(INT_MIN) << QList<int>{1, 1, 1};
    QTest::newRow("limit 0") << 0 << 0 << QList<int>{1, 1, 1};
    // The calls find 0, 1, 2, 1 and 2 items. Only 2 is more than 1, so the third and fifth calls
    // empty the list and leave 1.
    QTest::newRow("limit 1") << 0 << 1 << QList<int>{1, 2, 1, 2, 1};
    QTest::newRow("limit 2") << 0 << 2 << QList<int>{1, 2, 3, 1, 2, 3, 1};
    QTest::newRow("negative limit, filled list") << 7 << -1 << QList<int>{1, 1};
    QTest::newRow("filled list past the limit") << 10 << 5 << QList<int>{1, 2};
    // Ten items are not more than ten, so the first call adds the eleventh; the second finds
    // eleven and starts again at 1.
    QTest::newRow("filled list at the limit") << 10 << 10 << QList<int>{11, 1};
    // The limit can't be exceeded, so the list just grows. A comparison that adds one to the limit
    // would overflow here, as one that subtracts would with INT_MIN.
    QTest::newRow("largest limit") << 3 << int(INT_MAX) << QList<int>{4, 5, 6};
}

void StylingTest::listCounts() {
    QFETCH(int, already);
    QFETCH(int, cd);
    QFETCH(QList<int>, counts);
    QListWidget list;
    for (int line = 0; line < already; ++line) {
        list.addItem(QStringLiteral("旧%1").arg(line));
    }

    QList<int> seen;
    for (int call = 0; call < counts.size(); ++call) {
        const QString text = QStringLiteral("第%1条").arg(call);
        mycode_instance().list_add_news(list, text, cd);
        seen.append(list.count());
        QCOMPARE(list.item(list.count() - 1)->text(), text);
    }
    QCOMPARE(seen, counts);
}

// Each entry is what selectionOf gives after one call. A plain "none" also says that no row is
// current, since a current row would be appended to it.
void StylingTest::listSelectsFromTheThirdItem_data() {
    QTest::addColumn<int>("cd");
    QTest::addColumn<QStringList>("selections");

    QTest::newRow("limit 100") << 100 << QStringList{"none", "none", "2", "3", "4"};
    // The third call makes the third item and selects it. The fourth finds three items, more than
    // two, and empties the list, so it takes until the sixth call for a third item to be selected
    // again.
    QTest::newRow("limit 2, cleared on the fourth call")
        << 2 << QStringList{"none", "none", "2", "none", "none", "2"};
    // With limit 1 the list does not grow past two items, so there is no third item to select.
    QTest::newRow("limit 1 never selects")
        << 1 << QStringList{"none", "none", "none", "none", "none"};
    QTest::newRow("limit 0 never selects") << 0 << QStringList{"none", "none", "none"};
    QTest::newRow("negative limit never selects") << -1 << QStringList{"none", "none", "none"};
}

void StylingTest::listSelectsFromTheThirdItem() {
    QFETCH(int, cd);
    QFETCH(QStringList, selections);
    QListWidget list;

    QStringList seen;
    for (int call = 0; call < selections.size(); ++call) {
        mycode_instance().list_add_news(list, QStringLiteral("第%1条").arg(call), cd);
        seen.append(selectionOf(list));
    }
    QCOMPARE(seen, selections);
}

void StylingTest::listAddsToAMultipleSelection() {
    QListWidget list;
    // In the default single selection mode a new selection replaces the old one. In this mode it
    // is added, so the earlier line stays selected and the last entry is "2,3".
    list.setSelectionMode(QAbstractItemView::MultiSelection);

    QStringList seen;
    for (int call = 0; call < 4; ++call) {
        mycode_instance().list_add_news(list, QStringLiteral("第%1条").arg(call), 100);
        seen.append(selectionOf(list));
    }
    // The extra parentheses keep the commas inside the braces from being taken by the macro as
    // separators of its arguments.
    QCOMPARE(seen, (QStringList{"none", "none", "2", "2,3"}));
}

void StylingTest::listShowsTheNewestLine() {
    QListWidget list;
    // Far too low for forty lines, so the newest line can be visible only if the list has
    // scrolled. The list is shown and waited for so that the row rectangles refer to a real
    // layout.
    list.resize(160, 80);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    for (int call = 0; call < 40; ++call) {
        mycode_instance().list_add_news(list, QStringLiteral("第%1条").arg(call), 100);
    }

    const QRect newest = list.visualItemRect(list.item(39));
    QVERIFY2(list.viewport()->rect().contains(newest),
             qPrintable(QStringLiteral("row 39 at y %1").arg(newest.y())));
    // The first line must be out of view. Without this check the test would also pass on a list
    // tall enough to show all forty lines, where nothing had to scroll.
    QVERIFY(!list.viewport()->rect().intersects(list.visualItemRect(list.item(0))));
}

// `start` is the length of the text less one, counted in QChar units, so three Chinese characters
// give 2 just as three letters do.
void StylingTest::textSelectsTheLastCharacter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("selected");

    QTest::newRow("abc") << "abc" << 2 << "c";
    QTest::newRow("one letter") << "a" << 0 << "a";
    QTest::newRow("chinese") << "许小鹿" << 2 << "鹿";
    QTest::newRow("trailing space") << "ab " << 2 << " ";
}

void StylingTest::textSelectsTheLastCharacter() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(QString, selected);
    QLineEdit box(text);
    // Puts the cursor at the other end, so that the selection checked below has to come from the
    // call.
    box.setCursorPosition(0);

    mycode_instance().text_goto_di(box);

    QCOMPARE(box.selectionStart(), start);
    QCOMPARE(box.selectionLength(), 1);
    QCOMPARE(box.selectedText(), selected);
    QCOMPARE(box.text(), text);
}

void StylingTest::emptyTextIsLeftAlone() {
    QLineEdit box;

    // Length less one would be -1 for an empty text, which is no valid start for a selection, so
    // the call must neither fail nor select anything.
    QCOMPARE(failureOf([&] { mycode_instance().text_goto_di(box); }), 0);

    QVERIFY(!box.hasSelectedText());
    // QLineEdit reports -1 as the start when nothing is selected.
    QCOMPARE(box.selectionStart(), -1);
    QCOMPARE(box.cursorPosition(), 0);
    QCOMPARE(box.text(), QString());
}

// Supplies a main function with a QApplication, which the widgets need. The moc output has to be
// included after it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(StylingTest)
#include "styling_test.moc"
