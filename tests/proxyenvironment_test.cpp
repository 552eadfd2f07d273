#include "platform/proxyenvironment.h"

#include <QHash>
#include <QTest>

using platform::webEngineProxyFromEnvironment;

// The web engine's proxy switches made from the environment as libcurl reads it: which
// variables count, how proxy addresses and no_proxy patterns are carried over, and what a
// value that curl cannot use becomes. That the page then takes the same way as the client's
// exchanges is checked with the real engine in demoview_test and program_test.
class ProxyEnvironmentTest : public QObject {
    Q_OBJECT

private slots:
    void switchesFollowCurlsReading_data();
    void switchesFollowCurlsReading();
    void unusableValuesAreReportedAndLeadNowhere_data();
    void unusableValuesAreReportedAndLeadNowhere();
};

namespace {

// "name=value" pairs as an environment lookup.
platform::EnvironmentLookup lookupOf(const QStringList& variables) {
    QHash<QByteArray, QByteArray> values;
    for (const QString& variable : variables) {
        const qsizetype equals = variable.indexOf(QLatin1Char('='));
        values.insert(variable.left(equals).toUtf8(), variable.mid(equals + 1).toUtf8());
    }
    return [values](const char* name) { return values.value(name); };
}

QStringList texts(const QByteArrayList& list) {
    QStringList result;
    for (const QByteArray& item : list) {
        result.append(QString::fromUtf8(item));
    }
    return result;
}

const QString kNoProxy = QStringLiteral("--no-proxy-server");
const QString kLoopbackToo = QStringLiteral("--proxy-bypass-list=<-loopback>");

}  // namespace

void ProxyEnvironmentTest::switchesFollowCurlsReading_data() {
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("switches");

    QTest::newRow("nothing set: straight, whatever the desktop says")
        << QStringList() << QStringList{kNoProxy};
    QTest::newRow("empty values count as unset")
        << QStringList{QStringLiteral("http_proxy="), QStringLiteral("all_proxy=")}
        << QStringList{kNoProxy};
    QTest::newRow("HTTP_PROXY is not read")
        << QStringList{QStringLiteral("HTTP_PROXY=proxy.example:3128")} << QStringList{kNoProxy};
    QTest::newRow("http_proxy, loopback through it too")
        << QStringList{QStringLiteral("http_proxy=proxy.example:3128")}
        << QStringList{QStringLiteral("--proxy-server=http=proxy.example:3128"), kLoopbackToo};
    QTest::newRow("scheme, credentials and path dropped")
        << QStringList{QStringLiteral("http_proxy=http://user:secret@proxy.example:3128/")}
        << QStringList{QStringLiteral("--proxy-server=http=proxy.example:3128"), kLoopbackToo};
    QTest::newRow("no port: curl's 1080")
        << QStringList{QStringLiteral("http_proxy=proxy.example")}
        << QStringList{QStringLiteral("--proxy-server=http=proxy.example:1080"), kLoopbackToo};
    QTest::newRow("an IPv6 proxy")
        << QStringList{QStringLiteral("http_proxy=[::1]:3128")}
        << QStringList{QStringLiteral("--proxy-server=http=[::1]:3128"), kLoopbackToo};
    QTest::newRow("https_proxy through an https proxy, its port 443")
        << QStringList{QStringLiteral("https_proxy=https://secure.example")}
        << QStringList{QStringLiteral("--proxy-server=https=https://secure.example:443"),
                       kLoopbackToo};
    QTest::newRow("HTTPS_PROXY when https_proxy is unset")
        << QStringList{QStringLiteral("HTTPS_PROXY=upper.example:1"),
                       QStringLiteral("https_proxy=")}
        << QStringList{QStringLiteral("--proxy-server=https=upper.example:1"), kLoopbackToo};
    QTest::newRow("https_proxy before HTTPS_PROXY")
        << QStringList{QStringLiteral("HTTPS_PROXY=upper.example:1"),
                       QStringLiteral("https_proxy=lower.example:2")}
        << QStringList{QStringLiteral("--proxy-server=https=lower.example:2"), kLoopbackToo};
    QTest::newRow("all_proxy for the scheme without its own, socks kept")
        << QStringList{QStringLiteral("http_proxy=plain.example:2"),
                       QStringLiteral("all_proxy=socks5h://socks.example:1"),
                       QStringLiteral("ALL_PROXY=ignored.example:9")}
        << QStringList{
               QStringLiteral("--proxy-server=http=plain.example:2;https=socks5://socks.example:1"),
               kLoopbackToo};
    QTest::newRow("ALL_PROXY when all_proxy is unset")
        << QStringList{QStringLiteral("ALL_PROXY=socks4a://socks.example:1")}
        << QStringList{
               QStringLiteral(
                   "--proxy-server=http=socks4://socks.example:1;https=socks4://socks.example:1"),
               kLoopbackToo};
    QTest::newRow("no_proxy: names with all under them, addresses, networks")
        << QStringList{QStringLiteral("http_proxy=p.example:1"),
                       QStringLiteral("no_proxy=localhost, .corp.example.,10.0.0.0/8\t"
                                      "127.0.0.1 192.168.1.7/0 ::1 fe80::1/64")}
        << QStringList{QStringLiteral("--proxy-server=http=p.example:1"),
                       QStringLiteral("--proxy-bypass-list=<-loopback>,localhost,*.localhost,"
                                      "corp.example,*.corp.example,10.0.0.0/8,127.0.0.1/32,"
                                      "192.168.1.7/32,::1/128")};
    QTest::newRow("no_proxy: what curl never matches is left out")
        << QStringList{QStringLiteral("http_proxy=p.example:1"),
                       QStringLiteral("no_proxy=*.wild.example,host.example:80,[::1],"
                                      "300.1.1.1,10.0,10.0.0.0/33,0:0::1,http://x.example,*")}
        << QStringList{QStringLiteral("--proxy-server=http=p.example:1"), kLoopbackToo};
    QTest::newRow("NO_PROXY when no_proxy is unset")
        << QStringList{QStringLiteral("http_proxy=p.example:1"),
                       QStringLiteral("NO_PROXY=upper.example")}
        << QStringList{QStringLiteral("--proxy-server=http=p.example:1"),
                       QStringLiteral("--proxy-bypass-list=<-loopback>,upper.example,"
                                      "*.upper.example")};
    QTest::newRow("no_proxy before NO_PROXY")
        << QStringList{QStringLiteral("http_proxy=p.example:1"),
                       QStringLiteral("NO_PROXY=upper.example"),
                       QStringLiteral("no_proxy=lower.example")}
        << QStringList{QStringLiteral("--proxy-server=http=p.example:1"),
                       QStringLiteral("--proxy-bypass-list=<-loopback>,lower.example,"
                                      "*.lower.example")};
    QTest::newRow("no_proxy=* sends everything straight")
        << QStringList{QStringLiteral("http_proxy=p.example:1"), QStringLiteral("no_proxy=*")}
        << QStringList{kNoProxy};
}

void ProxyEnvironmentTest::switchesFollowCurlsReading() {
    QFETCH(QStringList, variables);
    QFETCH(QStringList, switches);
    const platform::WebEngineProxy proxy = webEngineProxyFromEnvironment(lookupOf(variables));
    QCOMPARE(texts(proxy.switches), switches);
    QCOMPARE(proxy.problems, QStringList());
}

void ProxyEnvironmentTest::unusableValuesAreReportedAndLeadNowhere_data() {
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");  // the value as the line says it; empty: as it is
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("server");  // nowhere: a port nothing can connect to
    QTest::newRow("a port that is no number")
        << QStringLiteral("http_proxy") << QStringLiteral("proxy.example:abc") << QString()
        << QStringLiteral("not a proxy address (")
        << QStringLiteral("--proxy-server=http=127.0.0.1:0");
    QTest::newRow("no host") << QStringLiteral("https_proxy") << QStringLiteral("http://")
                             << QString() << QStringLiteral("not a proxy address (")
                             << QStringLiteral("--proxy-server=https=127.0.0.1:0");
    QTest::newRow("a scheme curl has no proxy for, for both schemes")
        << QStringLiteral("all_proxy") << QStringLiteral("gopher://proxy.example:70") << QString()
        << QStringLiteral("gopher:// is not a proxy scheme")
        << QStringLiteral("--proxy-server=http=127.0.0.1:0;https=127.0.0.1:0");
    QTest::newRow("a name that curl takes for ftp://")
        << QStringLiteral("http_proxy") << QStringLiteral("ftp.example:3128") << QString()
        << QStringLiteral("ftp:// is not a proxy scheme")
        << QStringLiteral("--proxy-server=http=127.0.0.1:0");
    // A password is never written out, whatever is wrong with the rest.
    QTest::newRow("a password in a value that cannot be used")
        << QStringLiteral("http_proxy") << QStringLiteral("http://ann:s3cret@proxy.example:abc")
        << QStringLiteral("http://***@proxy.example:abc") << QStringLiteral("not a proxy address (")
        << QStringLiteral("--proxy-server=http=127.0.0.1:0");
    QTest::newRow("a password, no scheme")
        << QStringLiteral("https_proxy") << QStringLiteral("ann:s3cret@gopher.example:x")
        << QStringLiteral("***@gopher.example:x") << QStringLiteral("not a proxy address (")
        << QStringLiteral("--proxy-server=https=127.0.0.1:0");
    QTest::newRow("a password with a slash")
        << QStringLiteral("http_proxy") << QStringLiteral("http://alice:se/cret@127.0.0.1:3128")
        << QStringLiteral("http://***@127.0.0.1:3128") << QString()
        << QStringLiteral("--proxy-server=http=127.0.0.1:0");
    QTest::newRow("a password with an @")
        << QStringLiteral("http_proxy") << QStringLiteral("http://alice:s@cret@proxy.example:x")
        << QStringLiteral("http://***@proxy.example:x") << QStringLiteral("not a proxy address (")
        << QStringLiteral("--proxy-server=http=127.0.0.1:0");
    QTest::newRow("a password holding ://, no scheme")
        << QStringLiteral("https_proxy") << QStringLiteral("ann:pa://ss@proxy.example:x")
        << QStringLiteral("***@proxy.example:x") << QString()
        << QStringLiteral("--proxy-server=https=127.0.0.1:0");
}

void ProxyEnvironmentTest::unusableValuesAreReportedAndLeadNowhere() {
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, why);
    QFETCH(QString, server);
    const platform::WebEngineProxy proxy =
        webEngineProxyFromEnvironment(lookupOf({variable + QLatin1Char('=') + value}));
    QCOMPARE(proxy.problems.size(), 1);  // all_proxy serves two schemes, said once
    QVERIFY2(
        proxy.problems.first().startsWith(
            QStringLiteral("%1 \"%2\": %3").arg(variable, shown.isEmpty() ? value : shown, why)),
        qPrintable(proxy.problems.first()));
    QVERIFY(!proxy.problems.first().contains(QLatin1String("s3cret")));
    // The page's requests fail as the exchanges do, instead of going straight.
    QCOMPARE(texts(proxy.switches), (QStringList{server, kLoopbackToo}));
}

QTEST_MAIN(ProxyEnvironmentTest)
#include "proxyenvironment_test.moc"
