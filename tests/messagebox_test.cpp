#include "platform/messagebox.h"
#include "platform/runtime.h"
#include "platform/showntext.h"
#include "support/modalwatcher.h"

#include <QTest>

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void showsTextAndTitle_data();
    void showsTextAndTitle();
    void aLongTextShowsItsBeginning();
};

void MessageBoxTest::initTestCase() {
    platform::RuntimeOptions options;
    options.appTitle = QStringLiteral("暮雪心笺");
    platform::installRuntime(options);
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

QTEST_MAIN(MessageBoxTest)
#include "messagebox_test.moc"
