// The control model on the main window's own controls and on widgets built here:
// lookup by name and index, BackColor, Value, plain-text captions and titles, tags, and
// the picture box's scale.

#include "windows/controlproperties.h"
#include "platform/failure.h"
#include "platform/showntext.h"
#include "support/failures.h"
#include "windows/controlcolours.h"
#include "windows/controlset.h"
#include "windows/fmain.h"
#include "windows/picturebox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

// Checks how the control model finds controls and reads and writes their properties, on the
// controls of a real Fmain and on bare widgets made inside a test. The window is rebuilt around
// each test row, so a colour or tag set in one row can't reach the next. Controls come from the
// window's ControlSet, by name alone or by name and index, and then go through the free functions
// in windows. Refusals are caught by failureOf, which yields the failure's number, or 0 when the
// call succeeds. Several tests then read the control back, because a refused value must leave the
// old one in place.
class ControlPropertiesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and, in a data-driven one, before every row.
    void init();
    // Qt Test calls this after a failed row as well, so the window is destroyed while the
    // application object still exists.
    void cleanup();

    void findsSingleControls();
    void findsArrayElements_data();
    void findsArrayElements();
    void missingElementFails_data();
    void missingElementFails();
    void indexOfSingleControlFails_data();
    void indexOfSingleControlFails();
    void setKeepsOrderAndForgetsDestroyed();

    void backColorRoundTrip_data();
    void backColorRoundTrip();
    void backColorUnsupported_data();
    void backColorUnsupported();
    void backColorRefusedValue_data();
    void backColorRefusedValue();

    void valueOnCheckableButtons_data();
    void valueOnCheckableButtons();
    void valueInRange_data();
    void valueInRange();
    void valueUnsupported_data();
    void valueUnsupported();

    void labelCaptionIsPlain_data();
    void labelCaptionIsPlain();
    void labelWithoutAutoSizeKeepsItsSize();
    void buttonCaptionMakesNoMnemonic_data();
    void buttonCaptionMakesNoMnemonic();
    void titleShowsPlaceholder_data();
    void titleShowsPlaceholder();
    void longTextsShowTheirBeginning_data();
    void longTextsShowTheirBeginning();
    void tagsRoundTrip();

    void pictureBoxScale_data();
    void pictureBoxScale();
    void pictureBoxForeColor();

private:
    // Lets one data column serve both kinds of control: a negative index, written -1 in the rows,
    // asks for a single control, and zero or more asks for an array element.
    QObject* fmainControl(const QString& name, int index) const;

    // Owned by the test object and null between rows; pointers got from its controls must not be
    // kept beyond the row.
    std::unique_ptr<Fmain> m_window;
};

void ControlPropertiesTest::init() {
    m_window = std::make_unique<Fmain>(QStringLiteral("10000"));
}

void ControlPropertiesTest::cleanup() {
    m_window.reset();
}

QObject* ControlPropertiesTest::fmainControl(const QString& name, int index) const {
    // The two lookups report a miss differently: by name alone the result is nullptr, while with
    // an index the call fails with 340.
    return index < 0 ? m_window->controls().find(name)
                     : m_window->controls().find(name, static_cast<qint16>(index));
}

void ControlPropertiesTest::findsSingleControls() {
    const windows::ControlSet& set = m_window->controls();
    QCOMPARE(set.find(QStringLiteral("Cf")), m_window->Cf());
    QCOMPARE(set.find(QStringLiteral("Timer_load")), m_window->Timer_load());
    QCOMPARE(set.find(QStringLiteral("Web1")), m_window->Web1());
    QCOMPARE(windows::controlName(m_window->Lnews()), QStringLiteral("Lnews"));
    QVERIFY(!windows::isArrayElement(m_window->Lnews()));
    // Names are compared exactly, and the name of an array is no single control.
    QCOMPARE(set.find(QStringLiteral("cf")), nullptr);
    // C_gn has an element 0, used by other tests here, yet asking for the bare name gives nullptr
    // rather than that element.
    QCOMPARE(set.find(QStringLiteral("C_gn")), nullptr);
    QCOMPARE(set.find(QStringLiteral("Nothing")), nullptr);
}

void ControlPropertiesTest::findsArrayElements_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");

    QTest::newRow("Tip(3)") << "Tip" << 3;
    QTest::newRow("C_zdy(1)") << "C_zdy" << 1;
    // An index is a label and not a position: Label1 has an element 12 although it has no element
    // 1.
    QTest::newRow("Label1(12)") << "Label1" << 12;
    QTest::newRow("L_ding_ad(0)") << "L_ding_ad" << 0;
    QTest::newRow("Picjb(4)") << "Picjb" << 4;
}

void ControlPropertiesTest::findsArrayElements() {
    QFETCH(QString, name);
    QFETCH(int, index);

    QObject* found = m_window->controls().find(name, static_cast<qint16>(index));
    QVERIFY(found != nullptr);
    QCOMPARE(windows::controlName(found), name);
    QVERIFY(windows::isArrayElement(found));
    // The index is converted because QCOMPARE wants the same type on both sides.
    QCOMPARE(windows::controlIndex(found), qint16(index));
}

void ControlPropertiesTest::missingElementFails_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");

    QTest::newRow("C_gn(1)") << "C_gn" << 1;
    QTest::newRow("Label1(1), a gap in the array") << "Label1" << 1;
    QTest::newRow("Picjb(3)") << "Picjb" << 3;
    // This row has to call the indexed lookup directly, as the test below does; fmainControl would
    // take -1 to mean a single control.
    QTest::newRow("negative index") << "Tip" << -1;
    // Cf exists, but a single control doesn't answer to index 0, so the result is the same failure
    // as for an unknown name.
    QTest::newRow("Cf(0), a single control") << "Cf" << 0;
    QTest::newRow("no such name") << "Nothing" << 0;
}

void ControlPropertiesTest::missingElementFails() {
    QFETCH(QString, name);
    QFETCH(int, index);

    QCOMPARE(failureOf([&] { m_window->controls().find(name, static_cast<qint16>(index)); }), 340);
}

void ControlPropertiesTest::indexOfSingleControlFails_data() {
    QTest::addColumn<QString>("name");

    QTest::newRow("Cf") << "Cf";
    QTest::newRow("Timer_load") << "Timer_load";
    QTest::newRow("Lnews") << "Lnews";
    QTest::newRow("Pic_kuang") << "Pic_kuang";
}

void ControlPropertiesTest::indexOfSingleControlFails() {
    QFETCH(QString, name);

    QObject* single = m_window->controls().find(name);
    QVERIFY(single != nullptr);
    // A single control has no index to report, and the call fails with 343 instead of returning a
    // number such as 0 or -1 that could pass for one.
    QCOMPARE(failureOf([&] { windows::controlIndex(single); }), 343);
}

void ControlPropertiesTest::setKeepsOrderAndForgetsDestroyed() {
    // Declared before the set, so it's destroyed after it; the set is gone by the time the parent
    // deletes the children that are left.
    QWidget parent;
    windows::ControlSet set;
    auto* first = new QLabel(&parent);
    auto* timer = new QTimer(&parent);
    auto* second = new QLabel(&parent);
    set.add(first, QStringLiteral("L"), 7);
    set.add(timer, QStringLiteral("T"));
    set.add(second, QStringLiteral("L"), 2);
    // The order is that of adding. The element with index 7 stays ahead of the one with index 2,
    // and the timer keeps its place between them.
    QCOMPARE(set.all(), (QList<QObject*>{first, timer, second}));
    QCOMPARE(first->objectName(), QStringLiteral("L"));
    QCOMPARE(set.find(QStringLiteral("L"), 2), second);

    // Deleting the label also takes it out of its parent's children, so the parent won't delete it
    // again. Nothing tells the set directly; it has to notice by itself.
    delete first;
    QCOMPARE(set.all(), (QList<QObject*>{timer, second}));
    // The destroyed element is now a missing one like any other, not a dangling pointer.
    QCOMPARE(failureOf([&] { set.find(QStringLiteral("L"), 7); }), 340);
}

void ControlPropertiesTest::backColorRoundTrip_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    // Each kind of control paints its background from a different palette role, so the row names
    // the role to look at. It travels as an int and is cast back in the test.
    QTest::addColumn<int>("role");
    QTest::addColumn<Colour>("colour");
    QTest::addColumn<QColor>("painted");

    QTest::newRow("command button")
        << "C_zdy" << 0 << int(QPalette::Button) << rgbColour(255, 0, 0) << QColor(255, 0, 0);
    // Three different channel values, so that swapping red and blue on the way to the palette
    // would show up as (3, 2, 1).
    QTest::newRow("standard button")
        << "Cf" << -1 << int(QPalette::Button) << rgbColour(1, 2, 3) << QColor(1, 2, 3);
    QTest::newRow("label") << "L_ding_ad" << 3 << int(QPalette::Window) << rgbColour(0, 128, 255)
                           << QColor(0, 128, 255);
    QTest::newRow("text box") << "Tip" << 1 << int(QPalette::Base) << rgbColour(255, 255, 200)
                              << QColor(255, 255, 200);
    QTest::newRow("picture box") << "Pic_kuang" << -1 << int(QPalette::Window)
                                 << rgbColour(10, 20, 30) << QColor(10, 20, 30);
    // A system colour is read back as the system value itself, while the palette must hold the
    // real colour it stands for, here the application's own button colour.
    QTest::newRow("system button face")
        << "C_gn" << 0 << int(QPalette::Button) << windows::systemButtonFace
        << QApplication::palette().color(QPalette::Button);
}

void ControlPropertiesTest::backColorRoundTrip() {
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(int, role);
    QFETCH(Colour, colour);
    QFETCH(QColor, painted);

    QObject* control = fmainControl(name, index);
    windows::setBackColor(control, colour);
    QCOMPARE(windows::backColor(control), colour);
    // Reading the property back could succeed from a stored number alone; the palette shows that
    // the colour also reaches the painting.
    QCOMPARE(qobject_cast<QWidget*>(control)->palette().color(QPalette::ColorRole(role)), painted);
}

void ControlPropertiesTest::backColorUnsupported_data() {
    QTest::addColumn<QString>("name");

    QTest::newRow("timer") << "Timer_load";
    QTest::newRow("web view") << "Web1";
}

void ControlPropertiesTest::backColorUnsupported() {
    QFETCH(QString, name);

    QObject* control = m_window->controls().find(name);
    QCOMPARE(failureOf([&] { windows::setBackColor(control, rgbColour(1, 2, 3)); }), 438);
    // Reading is refused as well as writing, so a caller can't take some default for the colour of
    // a control that has none.
    QCOMPARE(failureOf([&] { windows::backColor(control); }), 438);
}

void ControlPropertiesTest::backColorRefusedValue_data() {
    QTest::addColumn<Colour>("colour");

    QTest::newRow("high byte neither 0 nor system") << Colour(0x01000000);
    // The high byte 0x80 is that of a system colour, so this value is refused for its index, 0x63,
    // and not for its high byte.
    QTest::newRow("unknown system colour") << Colour(0x80000063);
}

void ControlPropertiesTest::backColorRefusedValue() {
    QFETCH(Colour, colour);

    QPushButton* button = m_window->C_zdy(1);
    QCOMPARE(failureOf([&] { windows::setBackColor(button, colour); }), 380);
    // The colour this button has in a new Fmain. Both the property and the palette must still hold
    // it, so a refusal may not leave a half-made change.
    QCOMPARE(windows::backColor(button), rgbColour(224, 224, 224));
    QCOMPARE(button->palette().color(QPalette::Button), QColor(224, 224, 224));
}

void ControlPropertiesTest::valueOnCheckableButtons_data() {
    QTest::addColumn<bool>("checkBox");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("checked");

    QTest::newRow("toggle button, 1") << false << 1 << true;
    // The value is a byte and not a flag: whatever isn't zero checks the button, up to 255, the
    // largest a byte can hold.
    QTest::newRow("toggle button, 255") << false << 255 << true;
    QTest::newRow("toggle button, 0") << false << 0 << false;
    QTest::newRow("check box, 1") << true << 1 << true;
    // The box isn't tristate, so 2 simply ends as checked.
    QTest::newRow("check box, 2") << true << 2 << true;
    QTest::newRow("check box, 0") << true << 0 << false;
}

void ControlPropertiesTest::valueOnCheckableButtons() {
    QFETCH(bool, checkBox);
    QFETCH(int, value);
    QFETCH(bool, checked);

    QCheckBox box;
    QPushButton toggle;
    toggle.setCheckable(true);
    // Both arms need a common type; casting one to the base class lets the other convert to it.
    QAbstractButton* button = checkBox ? static_cast<QAbstractButton*>(&box) : &toggle;
    // From the other state, so that each row changes something.
    button->setChecked(!checked);
    windows::setValue(button, quint8(value));
    QCOMPARE(button->isChecked(), checked);
}

void ControlPropertiesTest::valueInRange_data() {
    QTest::addColumn<bool>("spinBox");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("shown");

    QTest::newRow("slider, inside") << false << 42 << 0 << 42;
    QTest::newRow("slider, top bound") << false << 100 << 0 << 100;
    // Refused and not clamped: the slider stays at its starting 10, where Qt's own setValue would
    // have moved it to 100.
    QTest::newRow("slider, above") << false << 200 << 380 << 10;
    QTest::newRow("spin box, inside") << true << 0 << 0 << 0;
    QTest::newRow("spin box, above") << true << 255 << 380 << 10;
}

void ControlPropertiesTest::valueInRange() {
    QFETCH(bool, spinBox);
    QFETCH(int, value);
    QFETCH(int, failure);
    QFETCH(int, shown);

    QSlider slider;
    QSpinBox spin;
    // Qt's default range for a slider ends at 99, so without this the row for the top bound would
    // lie outside it.
    slider.setRange(0, 100);
    spin.setRange(0, 100);
    // The start differs from every accepted value in the rows, so an accepted value shows as a
    // change and a refused one as 10.
    slider.setValue(10);
    spin.setValue(10);
    QObject* control = spinBox ? static_cast<QObject*>(&spin) : &slider;
    QCOMPARE(failureOf([&] { windows::setValue(control, quint8(value)); }), failure);
    QCOMPARE(spinBox ? spin.value() : slider.value(), shown);
}

void ControlPropertiesTest::valueUnsupported_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");

    // Buttons stand on both sides: the checkable ones in valueOnCheckableButtons take a value, the
    // command buttons in these rows refuse it.
    QTest::newRow("command button") << "C_gn" << 0;
    QTest::newRow("standard button") << "Cf" << -1;
    QTest::newRow("label") << "Lnews" << -1;
    QTest::newRow("text box") << "Tip" << 0;
    QTest::newRow("picture box") << "Picjb" << 2;
    QTest::newRow("timer") << "Timer_load" << -1;
}

void ControlPropertiesTest::valueUnsupported() {
    QFETCH(QString, name);
    QFETCH(int, index);

    // The lookup runs inside the guarded call, so an array element that went missing would show as
    // 340 and not pass for the expected 438.
    QCOMPARE(failureOf([&] { windows::setValue(fmainControl(name, index), 1); }), 438);
}

void ControlPropertiesTest::labelCaptionIsPlain_data() {
    QTest::addColumn<QString>("text");

    QTest::newRow("markup") << "<b>x</b>";
    QTest::newRow("image") << "<img src=\"http://127.0.0.1/x.png\">";
    QTest::newRow("ampersand") << "A&B";
    // Read as rich text, this would turn into a less-than sign; as a caption it must stay four
    // characters.
    QTest::newRow("entity") << "&lt;";
    QTest::newRow("empty") << "";
}

void ControlPropertiesTest::labelCaptionIsPlain() {
    QFETCH(QString, text);

    // A label that Qt would otherwise read as rich text.
    QLabel label;
    label.setTextFormat(Qt::AutoText);
    windows::setCaption(&label, text);
    // Setting the caption has to switch the format itself, since the label above starts with
    // automatic detection.
    QCOMPARE(label.textFormat(), Qt::PlainText);
    // Labels get the text as it is; unlike a button's caption, an ampersand isn't doubled here.
    QCOMPARE(label.text(), text);
    QCOMPARE(windows::caption(&label), text);
}

void ControlPropertiesTest::labelWithoutAutoSizeKeepsItsSize() {
    QLabel label;
    label.setGeometry(5, 6, 30, 12);
    // The precondition of this test: a label has auto-size off unless told otherwise, so a caption
    // far wider than 30 pixels must not resize it.
    QVERIFY(!windows::autoSize(&label));
    windows::setCaption(&label, QStringLiteral("一段比标签宽得多的文字"));
    QCOMPARE(label.geometry(), QRect(5, 6, 30, 12));
}

void ControlPropertiesTest::buttonCaptionMakesNoMnemonic_data() {
    QTest::addColumn<QString>("text");
    // What the button itself must hold. Qt takes a single ampersand as the mark of a shortcut key
    // and a doubled one as a literal ampersand.
    QTest::addColumn<QString>("qtText");

    QTest::newRow("one ampersand") << "A&B"
                                   << "A&&B";
    // Every ampersand is doubled, including those that already stand in pairs; otherwise "A&&B"
    // would be shown as "A&B".
    QTest::newRow("two ampersands") << "A&&B"
                                    << "A&&&&B";
    QTest::newRow("trailing ampersand") << "QQ&"
                                        << "QQ&&";
    QTest::newRow("markup") << "<b>x</b>"
                            << "<b>x</b>";
    QTest::newRow("no ampersand") << "联系客服QQ10000"
                                  << "联系客服QQ10000";
}

void ControlPropertiesTest::buttonCaptionMakesNoMnemonic() {
    QFETCH(QString, text);
    QFETCH(QString, qtText);

    QPushButton button;
    windows::setCaption(&button, text);
    QCOMPARE(button.text(), qtText);
    QCOMPARE(windows::caption(&button), text);
    // Given to Qt unescaped, "A&B" would make Alt+B press the button.
    QVERIFY(button.shortcut().isEmpty());
}

void ControlPropertiesTest::titleShowsPlaceholder_data() {
    QTest::addColumn<QString>("title");

    QTest::newRow("placeholder") << "[*]";
    // Qt reads a doubled placeholder as one literal "[*]", so passed on unescaped this title would
    // lose half its text.
    QTest::newRow("two placeholders") << "[*][*]";
    QTest::newRow("placeholders apart") << "暮雪[*]心笺[*]";
    QTest::newRow("markup") << "<b>暮雪心笺</b>";
    QTest::newRow("plain") << "暮雪心笺 2.0";
}

void ControlPropertiesTest::titleShowsPlaceholder() {
    QFETCH(QString, title);

    QWidget window;
    windows::setTitle(&window, title);
    // A modified window would show a lone placeholder as "*".
    if (title.contains(QStringLiteral("[*]"))) {
        // Done only for titles with a placeholder, because Qt prints a warning when a window
        // without one is marked as modified.
        window.setWindowModified(true);
    }
    QCOMPARE(windows::title(&window), title);
    // Creates the native window; before that windowHandle() is null and the next line would
    // dereference it.
    window.winId();
    // The native window's title is the one after Qt has dealt with the placeholders, so this is
    // what a user sees and not the escaped form.
    QCOMPARE(window.windowHandle()->title(), title);
}

void ControlPropertiesTest::longTextsShowTheirBeginning_data() {
    QTest::addColumn<QString>("control");  // "label", "button" or "title"
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    const qsizetype limit = platform::kMaxShownTextLength;
    const QString fits = QString(limit, QChar(u'字'));
    // The placeholder and ampersand come after 1048576 characters; with a limit below that they
    // are cut off and must not appear in what is shown.
    const QString megabyte = QString(1 << 20, QChar(u'公')) + QStringLiteral("[*]&");
    // A pair at the limit would be cut in two: the whole pair goes.
    const QString pairAtLimit = QString(limit - 1, QChar(u'a')) + QStringLiteral("\U0001F600b");
    for (const char* control : {"label", "button", "title"}) {
        QTest::addRow("%s of the length shown", control)
            << QString::fromLatin1(control) << fits << fits;
        // The shortest text that gets cut: only its last character goes.
        QTest::addRow("%s one longer", control)
            << QString::fromLatin1(control) << fits + QStringLiteral("尾") << fits;
        QTest::addRow("%s of a mebibyte", control)
            << QString::fromLatin1(control) << megabyte << megabyte.left(limit);
        // With a limit of 10, say, nine letters are followed by a pair in units 10 and 11. Cutting
        // at 10 would leave half a pair, so nine units are shown.
        QTest::addRow("%s with a surrogate pair at the limit", control)
            << QString::fromLatin1(control) << pairAtLimit << pairAtLimit.left(limit - 1);
    }
}

void ControlPropertiesTest::longTextsShowTheirBeginning() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    // What Qt lays out and paints is the part shown; the model keeps the whole text.
    if (control == QLatin1String("label")) {
        QLabel label;
        windows::setCaption(&label, text);
        QCOMPARE(label.text(), shown);
        QCOMPARE(windows::caption(&label), text);
        // Set by Qt's own means later, the label's caption is what it shows.
        label.setText(QStringLiteral("另一段"));
        QCOMPARE(windows::caption(&label), QStringLiteral("另一段"));
    } else if (control == QLatin1String("button")) {
        QPushButton button;
        windows::setCaption(&button, text);
        QString escaped = shown;
        // The expected text is cut first and escaped afterwards, so the limit counts characters as
        // shown and not the doubled ones.
        escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QCOMPARE(button.text(), escaped);
        QCOMPARE(windows::caption(&button), text);
    } else {
        QWidget window;
        windows::setTitle(&window, text);
        QString escaped = shown;
        escaped.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
        // windowTitle() gives back the string as set, with its placeholders doubled, whereas
        // windows::title must return the caller's own text in full.
        QCOMPARE(window.windowTitle(), escaped);
        QCOMPARE(windows::title(&window), text);
    }
}

void ControlPropertiesTest::tagsRoundTrip() {
    QPushButton* link = m_window->C_zdy(1);
    QVERIFY(windows::tag(link).isEmpty());
    windows::setTag(link, QStringLiteral("http://127.0.0.1/anli.html"));
    QCOMPARE(windows::tag(link), QStringLiteral("http://127.0.0.1/anli.html"));
    // The tag belongs to the one element and not to the array's name, so its neighbour stays
    // untagged.
    QVERIFY(windows::tag(m_window->C_zdy(0)).isEmpty());
    // A timer isn't a widget and has no BackColor, but it does take a tag.
    windows::setTag(m_window->Timer_load(), QStringLiteral("计时"));
    QCOMPARE(windows::tag(m_window->Timer_load()), QStringLiteral("计时"));
    windows::setTag(link, QString());
    QVERIFY(windows::tag(link).isEmpty());
}

void ControlPropertiesTest::pictureBoxScale_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");

    QTest::newRow("Pic_kuang, in pixels") << "Pic_kuang" << -1 << 653.0 << 465.0;
    // At 15 twips to a pixel this is 9795 / 15 = 653 pixels wide and 2085 / 15 = 139 high.
    QTest::newRow("Picjb(2), in twips") << "Picjb" << 2 << 9795.0 << 2085.0;
    QTest::newRow("Picjb(4), in twips") << "Picjb" << 4 << 3735.0 << 555.0;
}

void ControlPropertiesTest::pictureBoxScale() {
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(double, width);
    QFETCH(double, height);

    // Gives nullptr if the control found is of another class, which the next check catches before
    // the box is used.
    auto* box = qobject_cast<PictureBox*>(fmainControl(name, index));
    QVERIFY(box != nullptr);
    QCOMPARE(box->scaleWidth(), width);
    QCOMPARE(box->scaleHeight(), height);
    QVERIFY(box->autoRedraw());
    QCOMPARE(windows::backColor(box), rgbColour(224, 224, 224));
    QCOMPARE(box->foreColor(), windows::systemWindowText);
    QVERIFY(box->focusPolicy() & Qt::TabFocus);
}

void ControlPropertiesTest::pictureBoxForeColor() {
    PictureBox box;
    box.setForeColor(rgbColour(0, 0, 255));
    QCOMPARE(box.foreColor(), rgbColour(0, 0, 255));
    // The high byte is neither 0 nor that of a system colour, so the value is refused as for
    // BackColor and the blue set before stays.
    QCOMPARE(failureOf([&] { box.setForeColor(0x02000000); }), 380);
    QCOMPARE(box.foreColor(), rgbColour(0, 0, 255));
    box.setScaleMode(PictureBox::ScaleMode::Pixels);
    // Resized after the scale mode was set: the scale must follow the box's present size and not
    // the size it had then.
    box.resize(40, 30);
    QCOMPARE(box.scaleWidth(), 40.0);
    // Changing the mode changes only the unit. The height is still 30 pixels, now given as 30 * 15
    // = 450 twips.
    box.setScaleMode(PictureBox::ScaleMode::Twips);
    QCOMPARE(box.scaleHeight(), 450.0);
}

// Widgets can't be made without a QApplication; this main creates one before the tests run.
QTEST_MAIN(ControlPropertiesTest)
#include "controlproperties_test.moc"
