#include "platform/interfacelanguage.h"
#include "platform/clock.h"
#include "support/pagescript.h"
#include "windows/demoview.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The toolkit's own texts in Simplified Chinese whatever the system's language, which
// ctest sets for this program (C, then en_US.UTF-8), with the user's own formats kept.
class InterfaceLanguageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void theSystemLocaleStaysTheUsers();
    void messageBoxButtonsAreChinese();
    void textBoxContextMenuIsChinese();
    void webViewContextMenuIsChinese();
    void theEnginesErrorPageIsChinese();

private:
    QString m_systemBefore;
    QString m_dateFormatBefore;
    QString m_timeFormatBefore;
};

namespace {

// The texts of a menu's actions, accelerator marks taken out.
QStringList actionTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) {
            texts << action->text().remove(QLatin1Char('&'));
        }
    }
    return texts;
}

bool anyContains(const QStringList& texts, const QString& part) {
    for (const QString& text : texts) {
        if (text.contains(part)) {
            return true;
        }
    }
    return false;
}

// A loopback port that nothing listens on: taken from the system, then let go.
// A loopback port that refuses connections for as long as this lives: bound, never
// listening. A port merely found free could be taken meanwhile by a server of a test
// running beside this one, whose answer would then be the page.
class RefusingPort {
public:
    RefusingPort() : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket >= 0 &&
            ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    ~RefusingPort() {
        if (m_socket >= 0) {
            ::close(m_socket);
        }
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    quint16 port() const { return m_port; }

private:
    int m_socket;
    quint16 m_port = 0;
};

}  // namespace

void InterfaceLanguageTest::initTestCase() {
    m_systemBefore = QLocale::system().name();
    m_dateFormatBefore = QLocale::system().dateFormat(QLocale::ShortFormat);
    m_timeFormatBefore = QLocale::system().timeFormat(QLocale::LongFormat);
    QVERIFY2(!m_systemBefore.startsWith(QLatin1String("zh")),
             "this test runs under a system language other than Chinese");
    platform::useChineseInterface(*QCoreApplication::instance());
}

void InterfaceLanguageTest::theSystemLocaleStaysTheUsers() {
    // The install key is written in the user's formats: the interface's language must not
    // reach them.
    QCOMPARE(QLocale::system().name(), m_systemBefore);
    QCOMPARE(QLocale::system().dateFormat(QLocale::ShortFormat), m_dateFormatBefore);
    QCOMPARE(QLocale::system().timeFormat(QLocale::LongFormat), m_timeFormatBefore);
    const QString text = platform::localDateTimeText();
    const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    QVERIFY2(text.startsWith(date) || text.startsWith(QLocale::system().toString(
                                          QDate::currentDate().addDays(-1), QLocale::ShortFormat)),
             qPrintable(text + QStringLiteral(" is not in the user's short date format: ") + date));
    QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));
}

void InterfaceLanguageTest::messageBoxButtonsAreChinese() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), QStringLiteral("确定"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')),
             QStringLiteral("取消"));
}

void InterfaceLanguageTest::textBoxContextMenuIsChinese() {
    QLineEdit entry;
    std::unique_ptr<QMenu> menu(entry.createStandardContextMenu());
    const QStringList texts = actionTexts(*menu);
    for (const QString& expected :
         {QStringLiteral("撤消"), QStringLiteral("剪切"), QStringLiteral("复制"),
          QStringLiteral("粘贴"), QStringLiteral("全选")}) {
        QVERIFY2(anyContains(texts, expected), qPrintable(texts.join(QLatin1String(" | "))));
    }
    QVERIFY2(!anyContains(texts, QStringLiteral("Copy")),
             qPrintable(texts.join(QLatin1String(" | "))));
}

void InterfaceLanguageTest::webViewContextMenuIsChinese() {
    // The menu that a right click into the page opens, over the page and over a text field.
    DemoView view;
    view.resize(653, 465);
    view.show();
    QSignalSpy completed(&view, &DemoView::DocumentComplete);
    view.load(QUrl(QStringLiteral(
        "data:text/html;charset=utf-8,<body style='margin:0'><p>demo</p>"
        "<input id='f' style='position:absolute;left:0;top:200px;width:300px;height:40px'>"
        "</body>")));
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 30000);
    QVERIFY(QTest::qWaitForWindowExposed(view.pageWindow()));

    const auto menuAt = [&](const QPoint& at) {
        QMenu* menu = nullptr;
        const auto shown = [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* found = qobject_cast<QMenu*>(widget); found && found->isVisible()) {
                    menu = found;
                }
            }
            return menu != nullptr;
        };
        // The engine takes input once its renderer is up; a click before that is lost.
        for (int attempt = 0; attempt < 20; ++attempt) {
            QTest::mouseClick(view.pageWindow(), Qt::RightButton, Qt::NoModifier, at);
            if (QTest::qWaitFor(shown, 1000)) {
                break;
            }
        }
        const QStringList texts = menu != nullptr ? actionTexts(*menu) : QStringList();
        if (menu != nullptr) {
            menu->close();
        }
        return texts;
    };

    const QStringList page = menuAt(QPoint(400, 100));
    for (const QString& expected :
         {QStringLiteral("后退"), QStringLiteral("前进"), QStringLiteral("重新加载")}) {
        QVERIFY2(page.contains(expected), qPrintable(page.join(QLatin1String(" | "))));
    }
    QVERIFY2(!anyContains(page, QStringLiteral("Reload")), qPrintable(page.join(" | ")));

    const QStringList field = menuAt(QPoint(100, 220));
    for (const QString& expected : {QStringLiteral("剪切"), QStringLiteral("复制"),
                                    QStringLiteral("粘贴"), QStringLiteral("全选")}) {
        QVERIFY2(anyContains(field, expected), qPrintable(field.join(QLatin1String(" | "))));
    }
}

void InterfaceLanguageTest::theEnginesErrorPageIsChinese() {
    const RefusingPort refusing;
    const quint16 port = refusing.port();
    QVERIFY(port != 0);
    DemoView view;
    view.resize(653, 465);
    view.show();
    QSignalSpy finished(&view, &DemoView::loadFinished);
    view.load(QUrl(QStringLiteral("http://127.0.0.1:%1/pic_show.html").arg(port)));
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, 30000);
    QCOMPARE(finished.first().first().toBool(), false);

    // The engine shows its own page in the view; it is read from the page itself.
    QString shown;
    const auto showsChinese = [&] {
        shown =
            pageText(view, QStringLiteral("document.body ? document.body.innerText : ''"), 5000);
        return shown.contains(QStringLiteral("无法访问此网站"));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(showsChinese(), qPrintable(QStringLiteral("the page says: ") + shown),
                              30000);
    QVERIFY2(!shown.contains(QStringLiteral("This site can")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("重新加载")), qPrintable(shown));
}

QTEST_MAIN(InterfaceLanguageTest)
#include "interfacelanguage_test.moc"
