// The controls of Fmain in their design state, created in control order.
//
// Places and sizes are written in twips, as the window was designed, and turned into
// pixels by windows::twips(); every design value is a multiple of 15. The window
// and Pic_kuang measure in pixels, so their children's twips need no other scaling.

#include "windows/fmain.h"

#include "windows/captionbutton.h"
#include "windows/controlcolours.h"
#include "windows/controlproperties.h"
#include "windows/controlset.h"
#include "windows/demoview.h"
#include "windows/fonts.h"
#include "windows/picturebox.h"
#include "windows/pressablelabel.h"
#include "windows/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRect>
#include <QTimer>

#include <iterator>
#include <optional>

namespace {

using windows::ControlSet;
using windows::twips;

constexpr Colour kFaceColour = rgbColour(224, 224, 224);
constexpr Colour kWhite = rgbColour(255, 255, 255);
constexpr Colour kBlack = rgbColour(0, 0, 0);
constexpr Colour kGrey = rgbColour(128, 128, 128);
constexpr Colour kBlue = rgbColour(0, 0, 255);

void setTextColour(QWidget* widget, QPalette::ColorRole role, Colour colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, windows::toQColor(colour));
    widget->setPalette(palette);
}

// A panel: face-coloured background, drawing in the desktop's text colour, auto-redraw.
// Every panel is a stop of the Tab key, so a screen reader announces it by the name given.
PictureBox* makePanel(QWidget* parent, const QRect& place, const QString& accessibleName) {
    auto* panel = new PictureBox(parent);
    panel->setGeometry(place);
    panel->setAccessibleName(accessibleName);
    windows::setBackColor(panel, kFaceColour);
    panel->setForeColor(windows::systemWindowText);
    panel->setAutoRedraw(true);
    return panel;
}

// What sets one label apart from the plain auto-size, transparent, left-aligned label.
struct LabelLook {
    std::optional<Colour> textColour = std::nullopt;
    std::optional<QFont> font = std::nullopt;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    // The label can be pressed (at once or later): its press exists before its first text,
    // so that assistive tools see it as pressable from their first look.
    bool pressable = false;
};

// Every label of the window is auto-size and transparent. Auto-size fits the label to its
// caption in the font that this system has, from the first caption on: the design sizes
// are those of the design captions in the design font, and a fallback font with other
// metrics would clip them. The design place keeps the label's anchor edge.
QLabel* makeLabel(QWidget* parent, const QRect& place, const QString& text,
                  const LabelLook& look = {}) {
    auto* label = new QLabel(parent);
    label->setGeometry(place);
    label->setAlignment(look.alignment);
    label->setAutoFillBackground(false);
    if (look.font) {
        label->setFont(*look.font);
    }
    if (look.textColour) {
        setTextColour(label, QPalette::WindowText, *look.textColour);
    }
    if (look.pressable) {
        windows::LabelPress::of(label);
    }
    windows::setAutoSize(label, true);
    windows::setCaption(label, text);
    return label;
}

QLineEdit* makeTextBox(QWidget* parent, const QRect& place) {
    auto* box = new QLineEdit(parent);
    box->setGeometry(place);
    windows::setBackColor(box, kWhite);
    setTextColour(box, QPalette::Text, kBlack);
    return box;
}

// Places a new button and gives it its caption.
QPushButton* setUpButton(QPushButton* button, const QRect& place, const QString& text) {
    button->setGeometry(place);
    // Return and Enter press the focused button, as the space bar does; after a click the
    // focus rests on Cf, so a second press does not repeat the work.
    button->setAutoDefault(true);
    windows::setCaption(button, text);
    return button;
}

QPushButton* makeButton(QWidget* parent, const QRect& place, const QString& text) {
    return setUpButton(new QPushButton(parent), place, text);
}

// A graphical-style button: its face shows its BackColor.
QPushButton* makeFacedButton(QWidget* parent, const QRect& place, const QString& text) {
    QPushButton* button = makeButton(parent, place, text);
    windows::setBackColor(button, kFaceColour);
    return button;
}

// A link button: a faced button whose caption, which the configuration document gives, is
// wrapped onto two lines or more where it is too wide for one.
QPushButton* makeLinkButton(QWidget* parent, const QRect& place, const QString& text) {
    QPushButton* button = setUpButton(new windows::CaptionButton(parent), place, text);
    windows::setBackColor(button, kFaceColour);
    return button;
}

// Makes the caption the entry's label for assistive tools: the entry takes the caption's
// text as its accessible name, and the caption gets a "label for" relation to it. The
// captions are fixed plain texts without '&', so the link adds no keyboard mnemonic.
void nameEntry(QLabel* caption, QLineEdit* entry) {
    caption->setBuddy(entry);
}

}  // namespace

void Fmain::buildControls(const QString& supportQqNumber) {
    ControlSet& set = m_controls;

    // Below the inner area: the focus target and the start-up timer.
    PictureBox* picjb4 =
        makePanel(this, twips(180, 10950, 3735, 555), QStringLiteral("隐藏按钮区"));
    set.add(picjb4, QStringLiteral("Picjb"), 4);
    QPushButton* focusTarget = makeButton(picjb4, twips(3180, 180, 435, 285), QStringLiteral("Cf"));
    // Never seen, but every click leaves the focus here, and a screen reader then says
    // where the user is rather than "Cf".
    focusTarget->setAccessibleName(QStringLiteral("焦点暂存"));
    focusTarget->setAccessibleDescription(
        QStringLiteral("不执行任何操作；按 Tab 键转到验证码输入框"));
    set.add(focusTarget, QStringLiteral("Cf"));
    auto* timer = new QTimer(picjb4);
    timer->setInterval(20);
    set.add(timer, QStringLiteral("Timer_load"));

    // The frame of the demo page. The web view starts hidden; once shown it covers the
    // label that says the picture is on its way.
    PictureBox* picKuang =
        makePanel(this, twips(0, 3540, 9795, 6975), QStringLiteral("效果展示图"));
    picKuang->setScaleMode(PictureBox::ScaleMode::Pixels);
    set.add(picKuang, QStringLiteral("Pic_kuang"));
    auto* web = new DemoView(picKuang);
    web->setGeometry(twips(0, 0, 300, 300));
    web->setFocusPolicy(Qt::TabFocus);
    web->setAccessibleName(QStringLiteral("效果展示页面"));
    web->hide();
    set.add(web, QStringLiteral("Web1"));
    QLabel* lpic = makeLabel(picKuang, twips(3270, 2520, 2880, 360),
                             QStringLiteral("正在下载展示图片"), {.font = windows::songtiFont(18)});
    set.add(lpic, QStringLiteral("Lpic"));
    web->raise();

    // The form band.
    PictureBox* picjb2 =
        makePanel(this, twips(0, 1470, 9795, 2085), QStringLiteral("关键词登记表"));
    set.add(picjb2, QStringLiteral("Picjb"), 2);
    set.add(makeTextBox(picjb2, twips(1320, 1050, 1575, 315)), QStringLiteral("Tip"), 3);
    set.add(makeLinkButton(picjb2, twips(3960, 1440, 1965, 555),
                           QStringLiteral("官网查看更多成功案例")),
            QStringLiteral("C_zdy"), 1);
    set.add(makeLinkButton(picjb2, twips(1950, 1440, 1965, 555),
                           QStringLiteral("联系客服QQ") + supportQqNumber),
            QStringLiteral("C_zdy"), 0);
    QPushButton* submit =
        makeFacedButton(picjb2, twips(30, 1440, 1875, 555), QStringLiteral("提交关键词"));
    submit->setFont(windows::songtiFont(10.5, true));
    submit->setEnabled(false);
    set.add(submit, QStringLiteral("C_gn"), 0);
    set.add(makeTextBox(picjb2, twips(1320, 720, 4665, 315)), QStringLiteral("Tip"), 2);
    set.add(makeTextBox(picjb2, twips(1320, 390, 4665, 315)), QStringLiteral("Tip"), 1);
    set.add(makeTextBox(picjb2, twips(1320, 30, 4665, 315)), QStringLiteral("Tip"), 0);
    // The captcha label keeps Qt's accessible name, its text: QLabel::setText announces every
    // change of it, whoever makes the change. A press asks for a new captcha.
    QLabel* captcha = makeLabel(picjb2, twips(2940, 1110, 540, 180), QStringLiteral("XXXXXX"),
                                {.pressable = true});
    windows::LabelPress::of(captcha)->setPressable(true, QStringLiteral("看不清？点击换一个"));
    set.add(captcha, QStringLiteral("Lyzm"));
    const QString label1 = QStringLiteral("Label1");
    QLabel* captchaCaption =
        makeLabel(picjb2, twips(30, 1110, 1260, 180), QStringLiteral("输入右边验证码"));
    set.add(captchaCaption, label1, 0);
    nameEntry(captchaCaption, Tip(3));
    set.add(makeLabel(picjb2, twips(6090, 1530, 2880, 360), QStringLiteral("以下是效果展示图"),
                      {.font = windows::songtiFont(18)}),
            label1, 12);
    set.add(makeLabel(picjb2, twips(6030, 780, 1620, 180), QStringLiteral("注意不能乱写QQ邮箱"),
                      {.textColour = kGrey}),
            label1, 9);
    set.add(makeLabel(picjb2, twips(6030, 90, 2610, 180),
                      QStringLiteral("举例：许小鹿.陈一舟爱你一万年"), {.textColour = kGrey}),
            label1, 7);
    QLabel* mailCaption =
        makeLabel(picjb2, twips(30, 780, 1080, 180), QStringLiteral("您常用QQ邮箱"));
    set.add(mailCaption, label1, 5);
    nameEntry(mailCaption, Tip(2));
    QLabel* qqCaption = makeLabel(picjb2, twips(30, 450, 900, 180), QStringLiteral("您的 QQ 号"));
    set.add(qqCaption, label1, 4);
    nameEntry(qqCaption, Tip(1));
    QLabel* keywordCaption =
        makeLabel(picjb2, twips(60, 90, 900, 180), QStringLiteral("您的关键词"));
    set.add(keywordCaption, label1, 3);
    nameEntry(keywordCaption, Tip(0));

    // The announcement band: five hidden lines and the server status at the bottom right.
    PictureBox* picjb1 = makePanel(this, twips(0, 0, 9795, 1485), QStringLiteral("公告栏"));
    set.add(picjb1, QStringLiteral("Picjb"), 1);
    // The status label can be pressed while it says that the link failed.
    set.add(
        makeLabel(
            picjb1, twips(8820, 1230, 900, 180), QStringLiteral("服务器信息"),
            {.textColour = kGrey, .alignment = Qt::AlignRight | Qt::AlignTop, .pressable = true}),
        QStringLiteral("Lnews"));
    const int announcementTops[] = {60, 330, 600, 900, 1200};
    for (qint16 index = 4; index >= 0; --index) {
        QLabel* line = makeLabel(picjb1, twips(60, announcementTops[index], 105, 210),
                                 QStringLiteral("."), {.font = windows::songtiFont(10.5)});
        line->hide();
        set.add(line, QStringLiteral("L_ding_ad"), index);
    }

    set.add(makePanel(this, twips(6420, 10950, 3735, 435), QStringLiteral("空白区域")),
            QStringLiteral("Picjb"), 0);

    // On the window surface, covered by Pic_kuang.
    QLabel* advert =
        makeLabel(this, twips(150, 9990, 90, 180), QStringLiteral("."), {.textColour = kBlue});
    windows::setBackColor(advert, kFaceColour);
    advert->lower();
    set.add(advert, QStringLiteral("L_guanggao"), 0);
}

void Fmain::setFocusOrder() {
    // The captcha entry comes last, after the off-screen button Cf, and the captcha label
    // that renews it after it. The status label is a stop only while it can be pressed.
    QWidget* const order[] = {Picjb(0), Picjb(1), Lnews(),  Picjb(2), Tip(0),      Tip(1),
                              Tip(2),   C_gn(0),  C_zdy(0), C_zdy(1), Pic_kuang(), Picjb(4),
                              Web1(),   Cf(),     Tip(3),   Lyzm()};
    // setTabOrder passes over a widget that takes no focus: the status label takes the
    // focus while its place is made, and gives it up after.
    const Qt::FocusPolicy statusPolicy = Lnews()->focusPolicy();
    Lnews()->setFocusPolicy(Qt::TabFocus);
    for (size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
    Lnews()->setFocusPolicy(statusPolicy);
}
