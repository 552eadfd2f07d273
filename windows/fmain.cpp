#include "windows/fmain.h"

#include "platform/build_defaults.h"
#include "platform/messagebox.h"
#include "platform/windowframe.h"
#include "windows/controlcolours.h"
#include "windows/controlproperties.h"
#include "windows/demoview.h"
#include "windows/firstpaint.h"
#include "windows/fonts.h"
#include "windows/pressablelabel.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

// The resources of the windows library are compiled into a static library, where
// nothing refers to them: they have to be registered by hand, once, from the global
// namespace.
static void registerWindowResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(windows);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

Fmain* g_loaded = nullptr;

const QString kWindowIcon = QStringLiteral(":/windows/fmain-icon.png");
constexpr int kInnerWidth = 655;
constexpr int kInnerHeight = 703;

template <class T>
T* single(const windows::ControlSet& controls, const QString& name) {
    return qobject_cast<T*>(controls.find(name));
}

template <class T>
T* element(const windows::ControlSet& controls, const QString& name, qint16 index) {
    return qobject_cast<T*>(controls.find(name, index));
}

}  // namespace

Fmain::Fmain(const QString& supportQqNumber, QWidget* parent) : QWidget(parent) {
    registerWindowResources();
    // A fixed border with system menu, minimise and close, and no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kInnerWidth, kInnerHeight);
    // The title until the configuration document gives one: the application's, as built.
    windows::setTitle(this, QString::fromUtf8(builddefaults::kAppTitle));
    // Once the window is drawn: reading the icon has the toolkit look through its image
    // plugins, which the window's first sight does without.
    windows::afterFirstPaint(this, [this] { setWindowIcon(QIcon(kWindowIcon)); });
    // Controls without a font of their own use this one.
    setFont(windows::songtiFont(9));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, windows::toQColor(rgbColour(224, 224, 224)));
    setPalette(palette);
    setAutoFillBackground(true);

    buildControls(supportQqNumber);
    setFocusOrder();
    connectEvents();
    placeOnScreen();

    g_loaded = this;
    // The program's message boxes belong to this window.
    platform::setMessageBoxOwner(this);
    Timer_load()->start();
}

Fmain::~Fmain() {
    if (g_loaded == this) {
        g_loaded = nullptr;
    }
}

Fmain* Fmain::loaded() {
    return g_loaded;
}

void Fmain::connectEvents() {
    for (QObject* control : m_controls.all()) {
        auto* button = qobject_cast<QPushButton*>(control);
        if (button == nullptr || !windows::isArrayElement(button)) {
            continue;
        }
        const qint16 index = windows::controlIndex(button);
        if (windows::controlName(button) == QLatin1String("C_gn")) {
            connect(button, &QPushButton::clicked, this, [this, index] { emit C_gn_Click(index); });
        } else if (windows::controlName(button) == QLatin1String("C_zdy")) {
            connect(button, &QPushButton::clicked, this,
                    [this, index] { emit C_zdy_Click(index); });
        }
    }
    connect(windows::LabelPress::of(Lyzm()), &windows::LabelPress::pressed, this,
            &Fmain::Lyzm_Click);
    connect(windows::LabelPress::of(Lnews()), &windows::LabelPress::pressed, this,
            &Fmain::Lnews_Click);
    // An interval of 0 stops the timer: Qt would otherwise tick as fast as it can.
    QTimer* timer = Timer_load();
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (timer->interval() == 0) {
            timer->stop();
            return;
        }
        emit Timer_load_Timer();
    });
}

void Fmain::placeOnScreen() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QMargins frame = platform::estimatedWindowFrame(style());
    const QRect centred = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), area);
    if (area.contains(centred.marginsAdded(frame))) {
        setGeometry(centred);
        return;
    }
    // Too big for the screen (a laptop's at a scale of 1.25): centred, its title bar would
    // be above the screen and out of reach. Its frame goes to the area's corner instead: a
    // window's move places its frame.
    move(area.topLeft());
}

void Fmain::closeEvent(QCloseEvent* event) {
    emit closing();
    event->accept();
}

PictureBox* Fmain::Picjb(qint16 index) const {
    return element<PictureBox>(m_controls, QStringLiteral("Picjb"), index);
}
QPushButton* Fmain::Cf() const {
    return single<QPushButton>(m_controls, QStringLiteral("Cf"));
}
QTimer* Fmain::Timer_load() const {
    return single<QTimer>(m_controls, QStringLiteral("Timer_load"));
}
PictureBox* Fmain::Pic_kuang() const {
    return single<PictureBox>(m_controls, QStringLiteral("Pic_kuang"));
}
DemoView* Fmain::Web1() const {
    return single<DemoView>(m_controls, QStringLiteral("Web1"));
}
QLabel* Fmain::Lpic() const {
    return single<QLabel>(m_controls, QStringLiteral("Lpic"));
}
QLineEdit* Fmain::Tip(qint16 index) const {
    return element<QLineEdit>(m_controls, QStringLiteral("Tip"), index);
}
QPushButton* Fmain::C_zdy(qint16 index) const {
    return element<QPushButton>(m_controls, QStringLiteral("C_zdy"), index);
}
QPushButton* Fmain::C_gn(qint16 index) const {
    return element<QPushButton>(m_controls, QStringLiteral("C_gn"), index);
}
QLabel* Fmain::Lyzm() const {
    return single<QLabel>(m_controls, QStringLiteral("Lyzm"));
}
QLabel* Fmain::Label1(qint16 index) const {
    return element<QLabel>(m_controls, QStringLiteral("Label1"), index);
}
QLabel* Fmain::Lnews() const {
    return single<QLabel>(m_controls, QStringLiteral("Lnews"));
}
QLabel* Fmain::L_ding_ad(qint16 index) const {
    return element<QLabel>(m_controls, QStringLiteral("L_ding_ad"), index);
}
QLabel* Fmain::L_guanggao(qint16 index) const {
    return element<QLabel>(m_controls, QStringLiteral("L_guanggao"), index);
}
