#include "platform/messagebox.h"
#include "platform/runtime.h"
#include "platform/showntext.h"
#include "support/modalwatcher.h"
#include "support/testruntime.h"

#include <QDialog>
#include <QTest>
#include <QTimer>

#include <memory>

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void showsTextAndTitle_data();
    void showsTextAndTitle();
    void aLongTextShowsItsBeginning();
    void belongsToTheMainWindowOrTheModalAboveIt();
};

void MessageBoxTest::initTestCase() {
    platform::installRuntime(testRuntime());
}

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

QTEST_MAIN(MessageBoxTest)
#include "messagebox_test.moc"
