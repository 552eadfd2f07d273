#include "platform/messagebox.h"
#include "platform/showntext.h"
#include "support/modalwatcher.h"
#include "support/offscreenscreens.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>

// Message boxes on screens of known sizes (the offscreen platform's, with window frames):
// whatever the text, the box's frame fits the available area of its owner's screen, its
// button is on that screen and its label holds the whole text, scrolled where the screen
// has no room for it. The screens are small (800 x 600), a desktop's (1280 x 1024) and a
// laptop's (1366 x 768); ctest runs the test again with the toolkit's scale at 1.25.

namespace {

constexpr OffscreenScreen kScreens[] = {
    {"small", 0, 800, 600},
    {"desktop", 800, 1280, 1024},
    {"laptop", 2080, 1366, 768},
};

QString lines(int count, const QString& line) {
    QStringList all;
    for (int n = 1; n <= count; ++n) {
        all.append(line.arg(n));
    }
    return all.join(QLatin1Char('\n'));
}

const QString kShort = QStringLiteral("今晚十点维护，请提前保存");
const QString kManyLines = lines(400, QStringLiteral("Line %1 of the notice"));
const QString kChineseLines = lines(400, QStringLiteral("第%1行：今晚十点维护，届时暂停登记"));
const QString kWideLine = QString(5000, QLatin1Char('w'));
const QString kCapped = QString(platform::kMaxShownTextLength + 500, QChar(u'通'));

QScreen* screenNamed(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name) {
            return screen;
        }
    }
    return nullptr;
}

// Whether the inner rectangle lies inside the outer one.
bool inside(const QRect& inner, const QRect& outer) {
    return outer.contains(inner.topLeft()) && outer.contains(inner.bottomRight());
}

QString describe(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// Counts the layout requests that reach a widget.
class LayoutRequests : public QObject {
public:
    explicit LayoutRequests(QWidget* widget) { widget->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            ++m_count;
        }
        return false;
    }

private:
    int m_count = 0;
};

}  // namespace

class MessageBoxFitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fitsTheScreen_data();
    void fitsTheScreen();
    void keysOfAScrolledBox_data();
    void keysOfAScrolledBox();
};

void MessageBoxFitTest::initTestCase() {
    QCOMPARE(QGuiApplication::screens().size(), qsizetype(std::size(kScreens)));
}

void MessageBoxFitTest::fitsTheScreen_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("screen");  // the owner's; empty: no owner, the primary one
                                          // (where the mouse pointer is)
    QTest::addColumn<bool>("scrolls");    // false: a box exactly as QMessageBox makes it
    QTest::addColumn<bool>("sideways");   // whether its text may scroll sideways

    const struct {
        const char* name;
        QString text;
        bool scrolls;
        bool sideways;
    } texts[] = {
        {"short", kShort, false, false},
        {"400 lines", kManyLines, true, false},
        {"400 Chinese lines", kChineseLines, true, false},
        // Scrolled only where it must be, sideways: a line without a place to break it.
        {"a 5000-character line", kWideLine, false, true},
        {"capped text", kCapped, true, false},  // one line of Chinese, wrapped anywhere
    };
    for (const auto& text : texts) {
        QTest::addRow("%s, no owner", text.name)
            << text.text << QString() << text.scrolls << text.sideways;
        for (const OffscreenScreen& screen : kScreens) {
            QTest::addRow("%s, %s screen", text.name, screen.name)
                << text.text << QString::fromLatin1(screen.name) << text.scrolls << text.sideways;
        }
    }
}

void MessageBoxFitTest::fitsTheScreen() {
    QFETCH(QString, text);
    QFETCH(QString, screen);
    QFETCH(bool, scrolls);
    QFETCH(bool, sideways);

    std::unique_ptr<QWidget> owner;
    QScreen* expected = QGuiApplication::primaryScreen();
    if (!screen.isEmpty()) {
        expected = screenNamed(screen);
        QVERIFY(expected != nullptr);
        owner = std::make_unique<QWidget>();
        owner->setWindowTitle(QStringLiteral("暮雪心笺"));
        owner->setGeometry(
            QRect(expected->availableGeometry().topLeft() + QPoint(40, 40), QSize(300, 200)));
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner.get()));
    }
    platform::setMessageBoxOwner(owner.get());
    // A box without an owner goes on the screen of the mouse pointer.
    QCursor::setPos(expected->geometry().center());

    const QString shown = platform::shownText(text);
    ModalWatcher watcher;
    bool looked = false;
    watcher.onShown([&](const ModalWatcher::Shown&) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        looked = true;
        QCOMPARE(box->objectName(), QStringLiteral("messageBox"));
        QVERIFY(box->isModal());
        QCOMPARE(box->parentWidget(), owner.get());

        const QRect available = expected->availableGeometry();
        QVERIFY2(inside(box->frameGeometry(), available),
                 qPrintable(QStringLiteral("the box's frame %1 on %2")
                                .arg(describe(box->frameGeometry()), describe(available))));
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        QVERIFY(ok != nullptr && ok->isVisible());
        const QRect button(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        QVERIFY2(inside(button, expected->geometry()),
                 qPrintable(QStringLiteral("the button %1 on %2")
                                .arg(describe(button), describe(expected->geometry()))));

        // The whole text, in a label that is not cut short: it scrolls within its area.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label != nullptr && label->isVisible());
        QCOMPARE(label->text(), shown);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY2(label->height() >= label->heightForWidth(label->width()) || !label->wordWrap(),
                 qPrintable(QStringLiteral("the label is %1 high, its text %2")
                                .arg(label->height())
                                .arg(label->heightForWidth(label->width()))));
        QVERIFY(label->width() >= label->minimumSizeHint().width());
        auto* area = box->findChild<QScrollArea*>();
        if (scrolls) {
            QVERIFY(area != nullptr);
        }
        if (area != nullptr) {
            QCOMPARE(area->widget(), label);
            QVERIFY(label->wordWrap());
            if (!sideways) {
                QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
            }
            QVERIFY(area->verticalScrollBar()->maximum() > 0 ||
                    area->horizontalScrollBar()->maximum() > 0 ||
                    box->frameGeometry().height() < available.height());
        } else {
            QVERIFY(!scrolls);
        }

        // Its sizes settled: what it changed to fit has asked for no layout that changes
        // them again, which would go round for as long as the box is open.
        LayoutRequests requests(box);
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        QVERIFY2(requests.count() <= 1, qPrintable(QString::number(requests.count())));
        const QSize settled = box->size();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(box->size(), settled);

        // What a screen reader reads: the box's title and the label's whole text.
        QAccessibleInterface* boxAccessible = QAccessible::queryAccessibleInterface(box);
        QVERIFY(boxAccessible != nullptr);
        QCOMPARE(boxAccessible->text(QAccessible::Name), box->windowTitle());
        QAccessibleInterface* labelAccessible = QAccessible::queryAccessibleInterface(label);
        QVERIFY(labelAccessible != nullptr);
        QCOMPARE(labelAccessible->text(QAccessible::Name), shown);
        QVERIFY(!labelAccessible->state().invisible);
    });
    platform::showMessageBox(text, QStringLiteral("温馨提示"));
    QVERIFY(looked);
    QCOMPARE(watcher.shown().size(), 1);
    QCOMPARE(watcher.shown().first().text, shown);
    platform::setMessageBoxOwner(nullptr);
}

void MessageBoxFitTest::keysOfAScrolledBox_data() {
    QTest::addColumn<int>("tabs");  // before the key: 1 puts the keyboard on the text
    QTest::addColumn<int>("key");

    QTest::newRow("Return on the button") << 0 << int(Qt::Key_Return);
    QTest::newRow("Enter on the button") << 0 << int(Qt::Key_Enter);
    QTest::newRow("Space on the button") << 0 << int(Qt::Key_Space);
    QTest::newRow("Escape on the button") << 0 << int(Qt::Key_Escape);
    QTest::newRow("Return on the text") << 1 << int(Qt::Key_Return);
    QTest::newRow("Escape on the text") << 1 << int(Qt::Key_Escape);
    QTest::newRow("Return after a round of Tab") << 2 << int(Qt::Key_Return);
}

// A scrolled box is worked with the keyboard as any other: it opens on its button, Tab
// goes to the text and back, the arrows, page keys, Home and End scroll the text, and Return,
// Enter, Escape and (on the button) Space close it.
void MessageBoxFitTest::keysOfAScrolledBox() {
    QFETCH(int, tabs);
    QFETCH(int, key);

    QWidget owner;
    owner.setGeometry(QRect(QPoint(840, 40), QSize(300, 200)));
    owner.show();
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    platform::setMessageBoxOwner(&owner);

    ModalWatcher watcher;
    bool closedByKey = false;
    watcher.onShown([&](const ModalWatcher::Shown&) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        // Offscreen, a new window is not made active by a window manager: the test does it.
        box->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), box);
        auto* area = box->findChild<QScrollArea*>();
        QVERIFY(area != nullptr);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        QCOMPARE(QApplication::focusWidget(), ok);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), area);
        QScrollBar* bar = area->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(area, Qt::Key_PageDown);
        QVERIFY(bar->value() > 0);
        QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(area, Qt::Key_Up);
        QVERIFY(bar->value() < bar->maximum());
        QTest::keyClick(area, Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(area, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ok);

        for (int n = 0; n < tabs; ++n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(),
                 tabs % 2 == 1 ? static_cast<QWidget*>(area) : static_cast<QWidget*>(ok));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        closedByKey = !box->isVisible();
    });
    platform::showMessageBox(kChineseLines, QStringLiteral("温馨提示"));
    QCOMPARE(watcher.shown().size(), 1);
    QVERIFY(closedByKey);
    platform::setMessageBoxOwner(nullptr);
}

// The screens, set before the application starts: the offscreen platform reads them from
// a file named in its platform argument.
int main(int argc, char** argv) {
    const auto screens =
        useOffscreenScreens(QList<OffscreenScreen>(std::begin(kScreens), std::end(kScreens)));
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    MessageBoxFitTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "messageboxfit_test.moc"
