#include "windows/fts.h"

#include "platform/messagebox.h"
#include "windows/controlcolours.h"
#include "windows/controlproperties.h"
#include "windows/fmain.h"
#include "windows/fonts.h"
#include "windows/twips.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>

// The windows library's resources sit in a static library where nothing refers to them;
// Fts can be the first window of a run, so it registers them too (once is enough, and a
// second registration is ignored). Q_INIT_RESOURCE has to run in the global namespace.
static void registerNoticeResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(windows);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

const QString kWindowIcon = QStringLiteral(":/windows/fts-icon.png");
constexpr int kInnerWidth = 128;
constexpr int kInnerHeight = 47;
constexpr int kNoticeMs = 500;
constexpr Colour kGreen = rgbColour(0, 255, 0);

}  // namespace

Fts::Fts() : QDialog(Fmain::loaded()) {
    registerNoticeResources();
    setAttribute(Qt::WA_DeleteOnClose);
    // A fixed border with system menu and close; no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kInnerWidth, kInnerHeight);
    windows::setTitle(this, QStringLiteral("信息提示窗口"));
    setWindowIcon(QIcon(kWindowIcon));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, windows::toQColor(kGreen));
    setPalette(palette);
    setAutoFillBackground(true);

    buildControls();
    centreOverOwner();
}

void Fts::buildControls() {
    // A precise timer: a coarse one may tick up to 5% early, and the notice is meant to
    // stay for the whole half second.
    auto* timer = new QTimer(this);
    timer->setInterval(kNoticeMs);
    timer->setTimerType(Qt::PreciseTimer);
    m_controls.add(timer, QStringLiteral("Timer1"));
    connect(timer, &QTimer::timeout, this, [this, timer] {
        timer->stop();
        close();
    });

    // Auto-size and transparent: the label fits its caption in the font this system has,
    // and the window's green shows through it.
    auto* label = new QLabel(this);
    label->setGeometry(windows::twips(270, 180, 1275, 240));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(false);
    label->setFont(windows::songtiFont(12, true));
    windows::setAutoSize(label, true);
    windows::setCaption(label, QStringLiteral("复制成功！"));
    m_controls.add(label, QStringLiteral("Label1"));
}

void Fts::centreOverOwner() {
    QRect area;
    if (const Fmain* owner = Fmain::loaded()) {
        area = owner->geometry();
    } else if (const QScreen* screen =
                   this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), area));
}

void Fts::showModal() {
    // A program without windows (a console program using the utility class) has no one to
    // tell that the text was copied.
    if (!platform::canShowWindows()) {
        return;
    }
    // exec() deletes the window once it has closed (it deletes on close); should the main
    // window go first and take its child with it, exec() returns all the same.
    QPointer<Fts> window = new Fts;
    window->exec();
}

void Fts::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        Timer1()->start();
    }
}

// Spontaneous showing and hiding come from the desktop (the window minimised and brought
// back) and leave the timer alone.
void Fts::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        Timer1()->stop();
    }
    QDialog::hideEvent(event);
}

void Fts::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

QTimer* Fts::Timer1() const {
    return qobject_cast<QTimer*>(m_controls.find(QStringLiteral("Timer1")));
}

QLabel* Fts::Label1() const {
    return qobject_cast<QLabel*>(m_controls.find(QStringLiteral("Label1")));
}
