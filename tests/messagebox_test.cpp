#include "platform/messagebox.h"
#include "platform/showntext.h"
#include "support/modalwatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <memory>

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void showsTextAndTitle_data();
    void showsTextAndTitle();
    void aLongTextShowsItsBeginning();
    void aLongEntryHoldsItsBeginning();
    void belongsToTheMainWindowOrTheModalAboveIt();
    void wideEnoughForItsTitleWithOnlyAClose_data();
    void wideEnoughForItsTitleWithOnlyAClose();
};

void MessageBoxTest::showsTextAndTitle_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownTitle");

    QTest::newRow("no title: the application's")
        << QStringLiteral("提交完成:") << QString() << QStringLiteral("暮雪心笺");
    QTest::newRow("own title") << QStringLiteral("本软件已经升级，请下载新版后使用")
                               << QStringLiteral("升级提示") << QStringLiteral("升级提示");
    QTest::newRow("markup stays text")
        << QStringLiteral("<b>今晚</b><img src=x>") << QStringLiteral("<i>温馨提示</i>")
        << QStringLiteral("<i>温馨提示</i>");
    QTest::newRow("empty title stays empty")
        << QStringLiteral("x") << QStringLiteral("") << QString();
}

void MessageBoxTest::showsTextAndTitle() {
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, shownTitle);
    ModalWatcher watcher;
    platform::showMessageBox(text, title);
    QCOMPARE(watcher.shown().size(), 1);
    QCOMPARE(watcher.shown().first().text, text);
    QCOMPARE(watcher.shown().first().title, shownTitle);
    QCOMPARE(watcher.shown().first().format, Qt::PlainText);
}

void MessageBoxTest::aLongTextShowsItsBeginning() {
    // A notice of a mebibyte: the box lays out only what it could ever show.
    const QString text = QString(1 << 20, QChar(u'通')) + QStringLiteral("知");
    ModalWatcher watcher;
    platform::showMessageBox(text, QStringLiteral("温馨提示"));
    QCOMPARE(watcher.shown().size(), 1);
    QCOMPARE(watcher.shown().first().text, text.left(platform::kMaxShownTextLength));
    QCOMPARE(watcher.shown().first().title, QStringLiteral("温馨提示"));
}

void MessageBoxTest::aLongEntryHoldsItsBeginning() {
    // A page's prompt whose default text is megabytes long: an entry given all of it holds
    // the window thread for seconds before the box shows.
    const QString text = QString(5 << 20, QChar(u'默')) + QStringLiteral("认");
    QString entry = text;
    QString held;
    ModalWatcher watcher;
    watcher.onShown([&held](const ModalWatcher::Shown&) {
        if (QWidget* box = QApplication::activeModalWidget()) {
            if (auto* field = box->findChild<QLineEdit*>(QStringLiteral("messageBoxEntry"))) {
                held = field->text();
            }
        }
    });
    QVERIFY(!platform::askInMessageBox(QStringLiteral("请输入"), QString(), &entry));
    QCOMPARE(watcher.shown().size(), 1);
    QCOMPARE(held, text.left(platform::kMaxShownTextLength));
    QCOMPARE(entry, text);  // dismissed: left as it was
}

// Whichever window is active, even one that is not the program's, the box belongs to the
// main window, or to the modal window open above it; once the main window has gone, to
// none.
void MessageBoxTest::belongsToTheMainWindowOrTheModalAboveIt() {
    auto main = std::make_unique<QWidget>();
    main->setWindowTitle(QStringLiteral("暮雪心笺"));
    main->show();
    platform::setMessageBoxOwner(main.get());
    QWidget other;
    other.setWindowTitle(QStringLiteral("浏览器"));
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));

    ModalWatcher watcher;
    QList<QWidget*> owners;
    watcher.onShown([&](const ModalWatcher::Shown&) {
        owners.append(QApplication::activeModalWidget()->parentWidget());
    });
    platform::showMessageBox(QStringLiteral("提交完成:"));
    QCOMPARE(owners, QList<QWidget*>{main.get()});

    {
        QDialog dialog(main.get());
        dialog.setModal(true);
        QTimer::singleShot(0, &dialog, [&] {
            platform::showMessageBox(QStringLiteral("本次复制出现错误，请再次复制！"));
            dialog.accept();
        });
        dialog.exec();
        QCOMPARE(owners, (QList<QWidget*>{main.get(), &dialog}));
    }

    main.reset();
    platform::showMessageBox(QStringLiteral("提交完成:"));
    QCOMPARE(owners.size(), 3);
    QCOMPARE(owners.last(), nullptr);
    QCOMPARE(watcher.shown().size(), 3);
}

void MessageBoxTest::wideEnoughForItsTitleWithOnlyAClose_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");

    QTest::newRow("short text, the application's title")
        << QStringLiteral("提交完成:") << QString();
    QTest::newRow("short text, a long title")
        << QStringLiteral("x") << QStringLiteral("本软件已经升级，请下载新版后使用，谢谢您的支持");
    QTest::newRow("a title wider than the screen") << QStringLiteral("x") << QString(400, u'长');
    QTest::newRow("a long text") << QString(300, u'通') << QStringLiteral("温馨提示");
}

// A box of a short text is still as wide as its title needs beside the window icon and the
// close button of the title bar, within the screen; it offers to be closed, not to be
// minimised (which would take the window it blocks along) or maximised.
void MessageBoxTest::wideEnoughForItsTitleWithOnlyAClose() {
    QFETCH(QString, text);
    QFETCH(QString, title);
    ModalWatcher watcher;
    bool looked = false;
    watcher.onShown([&](const ModalWatcher::Shown&) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        looked = true;
        const Qt::WindowFlags flags = box->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);

        QFont font = QApplication::font("QMdiSubWindowTitleBar");
        font.setBold(true);
        const int bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        const int titleText = QFontMetrics(font).horizontalAdvance(box->windowTitle());
        const int available = box->screen()->availableGeometry().width();
        // The icon and the close button, each a bar's height, and a margin on either side.
        QVERIFY2(box->width() >= std::min(titleText + 3 * bar, available - 2 * bar),
                 qPrintable(
                     QStringLiteral("%1 wide for a title of %2").arg(box->width()).arg(titleText)));
        QVERIFY(box->frameGeometry().width() <= available);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        QVERIFY(ok != nullptr && ok->isVisible());
        QVERIFY(box->rect().contains(QRect(ok->mapTo(box, QPoint(0, 0)), ok->size())));
    });
    platform::showMessageBox(text, title);
    QVERIFY(looked);
    QCOMPARE(watcher.shown().size(), 1);
}

QTEST_MAIN(MessageBoxTest)
#include "messagebox_test.moc"
