#include "messagebox.h"

#include "runtime.h"
#include "showntext.h"
#include "windowframe.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace platform {
namespace {

QPointer<QWidget>& mainWindow() {
    static QPointer<QWidget> window;
    return window;
}

// Not QApplication::activeWindow(), which is null whenever another program is in front.
QWidget* boxOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return mainWindow().data();
}

// The frame that the desktop draws around a box: the one it drew around the box's owner,
// the only window whose frame is known before the box is up; else an estimate.
QMargins frameAround(const QWidget* owner, const QStyle* style) {
    if (owner != nullptr && owner->isVisible()) {
        const QRect frame = owner->frameGeometry();
        const QRect inner = owner->geometry();
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                        frame.right() - inner.right(), frame.bottom() - inner.bottom());
    }
    return estimatedWindowFrame(style);
}

// The widest line of the text, laid out on one line.
int widestLine(const QString& text, const QFontMetrics& metrics) {
    int widest = 0;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line.toString()));
    }
    return widest;
}

// The scroll area of a box's text. QAbstractScrollArea scrolls with the arrows and the page
// keys; Home and End (with or without Ctrl) go to the text's beginning and end, as they do
// in a page or a text box.
class TextScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End) &&
            (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier)) {
            QScrollBar* bar = verticalScrollBar();
            bar->setValue(event->key() == Qt::Key_Home ? bar->minimum() : bar->maximum());
            event->accept();
            return;
        }
        QScrollArea::keyPressEvent(event);
    }
};

// A QMessageBox that fits the available area of its owner's screen (without an owner, of
// the screen it is put on). QMessageBox sizes itself to its whole text, however tall or wide, so
// that a server's notice of a few hundred lines would make a box taller than any screen,
// its button out of reach. A box that fits is left exactly as QMessageBox made it; one that
// does not gets its text label moved into a scroll area as big as the screen leaves room
// for. The label stays the box's label, read by a screen reader as in any box, and the
// scroll area takes the keyboard after the button, its arrows and page keys scrolling.
class FittingBox final : public QMessageBox {
public:
    // Only a close button: a desktop that offers to minimise a box minimises the window
    // that it blocks with it, and with that the whole program.
    explicit FittingBox(QWidget* owner) : QMessageBox(owner) {
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                       Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // sizes and places the box for its whole text
        const bool fitted = fit();
        const bool widened = widenForTitle();
        if ((fitted || widened) && !event->spontaneous()) {
            // Placed again for its new size, as QDialog places a box that is shown.
            adjustPosition(parentWidget());
            setAttribute(Qt::WA_Moved, false);
        }
    }

    bool event(QEvent* event) override {
        const bool handled = QMessageBox::event(event);  // a layout request sizes it anew
        if (event->type() == QEvent::LayoutRequest && isVisible()) {
            if (m_area != nullptr) {
                fit();
            } else {
                widenForTitle();
            }
        }
        return handled;
    }

    void changeEvent(QEvent* event) override {
        QMessageBox::changeEvent(event);  // sizes the box anew after a font or style change
        switch (event->type()) {
            case QEvent::WindowStateChange:
                // A desktop that ignores the missing minimise button minimises the window
                // that the box blocks with it, the whole program, and leaves the user a box
                // to find before anything else works: the box comes straight back.
                if (windowState().testFlag(Qt::WindowMinimized)) {
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            setWindowState(windowState() & ~Qt::WindowMinimized);
                            activateWindow();
                        },
                        Qt::QueuedConnection);
                }
                break;
            case QEvent::StyleChange:
            case QEvent::FontChange:
            case QEvent::ApplicationFontChange:
            case QEvent::LanguageChange:
                if (m_area != nullptr) {
                    measureAround();
                }
                if (isVisible() && !fit()) {
                    widenForTitle();
                }
                break;
            default:
                break;
        }
    }

private:
    // The room the box's frame has: the available area of its owner's screen, or without
    // an owner of the screen that QDialog put it on (that of the mouse pointer).
    QRect room() const {
        const QWidget* owner = parentWidget();
        const QScreen* screen = nullptr;
        if (owner != nullptr) {
            screen = owner->screen();
        } else {
            screen = QGuiApplication::screenAt(geometry().center());
            if (screen == nullptr) {
                screen = QGuiApplication::primaryScreen();
            }
        }
        if (screen == nullptr) {
            return QRect();
        }
        return screen->availableGeometry() - frameAround(owner, style());
    }

    // Makes the box fit its room; true when it changed the box's size.
    bool fit() {
        const QRect space = room();
        if (space.isEmpty()) {
            return false;
        }
        if (m_area == nullptr) {
            layout()->activate();
            const QSize needed = layout()->totalMinimumSize().expandedTo(size());
            if (needed.width() <= space.width() && needed.height() <= space.height()) {
                return false;
            }
            auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (label == nullptr) {
                return false;  // a toolkit that lays its boxes out otherwise: left as it is
            }
            m_qtWidth = width();
            scrollLabel(label);
            measureAround();
        }
        sizeScrolled(space);
        return true;
    }

    void scrollLabel(QLabel* label) {
        m_area = new TextScrollArea(this);
        m_area->setObjectName(QStringLiteral("messageBoxScroll"));
        m_area->setAccessibleName(windowTitle());
        m_area->setFocusPolicy(Qt::StrongFocus);
        delete layout()->replaceWidget(label, m_area);
        m_area->setWidget(label);
        m_area->setWidgetResizable(true);
        // Selectable with the mouse (the keyboard's Ctrl+C copies the whole box, as in any
        // box); the label's own keyboard caret would not scroll the area, so the area has
        // the keyboard instead.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_area->show();
    }

    // What the box takes around the scroll area: its margins, the indent, the button row.
    void measureAround() {
        const QSize probe(200, 200);
        m_area->setFixedSize(probe);
        layout()->invalidate();
        layout()->activate();
        m_around = layout()->totalMinimumSize() - probe;
    }

    // Sizes the scroll area, and the box around it, to its text as far as the room allows:
    // no wider than QMessageBox would have made a box of that text on this screen (it
    // wraps a longer line, and scrolls sideways a line that cannot be wrapped), no taller
    // than the room (it scrolls). Changes nothing when the sizes are already those, so
    // that the layout request that a change makes ends here.
    void sizeScrolled(const QRect& space) {
        auto* label = qobject_cast<QLabel*>(m_area->widget());
        label->setWordWrap(true);  // QMessageBox's sizing turns it off each time

        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_area);
        const int frame = 2 * m_area->frameWidth();
        const QFontMetrics metrics = label->fontMetrics();
        const QMargins labelMargins = label->contentsMargins();
        // A character's width to spare: a line measured on its own may lay out a pixel
        // wider in the label.
        const int natural = widestLine(label->text(), metrics) + labelMargins.left() +
                            labelMargins.right() + 2 * label->margin() + metrics.averageCharWidth();
        const int widest = std::max(m_qtWidth - m_around.width(), metrics.averageCharWidth() * 80);
        const int areaWidth = std::max(
            std::min({natural + scrollBar + frame, widest, space.width() - m_around.width()}),
            scrollBar + frame + 1);
        const int textWidth = areaWidth - scrollBar - frame;
        int textHeight = label->heightForWidth(textWidth) + frame;
        if (label->minimumSizeHint().width() > textWidth) {
            textHeight += scrollBar;  // the sideways scroll bar of a line that cannot wrap
        }
        const int areaHeight = std::max(std::min(textHeight, space.height() - m_around.height()),
                                        scrollBar + frame + 1);
        m_area->setFixedSize(areaWidth, areaHeight);
        layout()->activate();

        const QSize box = layout()->totalMinimumSize();
        setFixedSize(std::max(box.width(), titleWidth(space)), box.height());
    }

    // The width that the title needs in the desktop's title bar: its text, and beside it
    // the window icon, the buttons (some desktops draw minimise and maximise even where the
    // box asks for none) and the bar's margins, a bar's height each. QMessageBox leaves the
    // text and 50 pixels, which a short text's box of about 100 pixels leaves under the
    // buttons. Never wider than the room.
    int titleWidth(const QRect& space) const {
        QFont font = QApplication::font("QMdiSubWindowTitleBar");
        font.setBold(true);  // as most desktops draw the title
        const int bar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
        const int needed = QFontMetrics(font).horizontalAdvance(windowTitle()) + 6 * bar;
        return space.isEmpty() ? needed : std::min(needed, space.width());
    }

    // Widens a box that QMessageBox made narrower than its title needs; true when it did.
    // The text may then need fewer lines: the height follows the new width.
    bool widenForTitle() {
        const int wanted = titleWidth(room());
        if (m_area != nullptr || width() >= wanted) {
            return false;
        }
        layout()->activate();
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(wanted)
                                                         : layout()->totalMinimumSize().height();
        setFixedSize(wanted, height);
        return true;
    }

    QScrollArea* m_area = nullptr;
    QSize m_around;     // what the box takes around the area
    int m_qtWidth = 0;  // the width that QMessageBox gave the box for its whole text
};

// What every box of the program has: no icon, the text as plain text, and the
// application's title unless another is given.
void dress(QMessageBox& box, const QString& text, const QString& title) {
    box.setObjectName(QStringLiteral("messageBox"));
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(title.isNull() ? runtime().appTitle : title);
    box.setText(shownText(text));
}

// The box as one line on standard error, for a program that cannot show it. Every
// character that could move the cursor, colour or retitle a terminal, or turn the text
// around, is shown as a space (line breaks, tabs) or "?".
void writeBoxLine(const QString& text, const QString& title) {
    QString line =
        (title.isNull() ? runtime().appTitle : title) + QStringLiteral(": ") + shownText(text);
    for (QChar& unit : line) {
        const QChar::Category category = unit.category();
        if (unit == u'\n' || unit == u'\r' || unit == u'\t') {
            unit = u' ';
        } else if (category == QChar::Other_Control || category == QChar::Other_Format ||
                   category == QChar::Separator_Line || category == QChar::Separator_Paragraph) {
            unit = u'?';
        }
    }
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

bool canShowWindows() {
    const QCoreApplication* application = QCoreApplication::instance();
    return qobject_cast<const QApplication*>(application) != nullptr &&
           QThread::currentThread() == application->thread();
}

void setMessageBoxOwner(QWidget* window) {
    mainWindow() = window;
}

void showMessageBox(const QString& text, const QString& title) {
    if (!canShowWindows()) {
        writeBoxLine(text, title);
        return;
    }
    FittingBox box(boxOwner());
    dress(box, text, title);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

bool askInMessageBox(const QString& text, const QString& title, QString* entry) {
    if (!canShowWindows()) {
        writeBoxLine(text, title);
        return false;
    }
    FittingBox box(boxOwner());
    dress(box, text, title);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    QLineEdit* field = nullptr;
    if (entry != nullptr) {
        // Into the box's own grid, on a row of its own between the text and the buttons,
        // so that the box's fitting measures it with the rest.
        auto* grid = qobject_cast<QGridLayout*>(box.layout());
        auto* buttons = box.findChild<QDialogButtonBox*>();
        if (grid != nullptr && buttons != nullptr) {
            int row = 0;
            int column = 0;
            int rows = 0;
            int columns = 0;
            grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rows, &columns);
            grid->removeWidget(buttons);
            // A page's default text may be megabytes long, which an entry takes seconds
            // to be given.
            field = new QLineEdit(shownText(*entry), &box);
            field->setObjectName(QStringLiteral("messageBoxEntry"));
            field->setAccessibleName(box.text());  // the question it answers
            grid->addWidget(field, row, 1, 1, 1);
            grid->addWidget(buttons, row + 1, column, rows, columns);
            field->selectAll();
            field->setFocus();
        }
    }
    if (box.exec() != QMessageBox::Ok) {
        return false;
    }
    if (field != nullptr) {
        *entry = field->text();
    }
    return true;
}

}  // namespace platform
