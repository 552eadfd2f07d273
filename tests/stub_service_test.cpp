// Tests of the loopback stub service itself, through the StubService fixture and a plain
// cpp-httplib client: what it serves, how it hands out and checks captchas, what it logs,
// and how it speaks for several ports at once. The fault modes and the command line have
// their own test file.

#include "stubcontent.h"
#include "stubservice.h"
#include "stubtext.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Ends in a slash, so a bare file name can be appended: "list.txt" gives "/m/gjc3/list.txt".
const std::string kBase = "/m/gjc3/";
// Sent as the Content-Type of posted bodies, and compared with the logged header in
// recordsInstallKey().
const char* const kForm = "application/x-www-form-urlencoded";

// Takes the length from the string, not from a terminator, so a body with zero bytes in it, such
// as the PNG row's, is compared in full.
QByteArray bytesOf(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

// `listener` is the index of one of the stub's ports, not a port number. The client keeps just the
// number it gets here, so the stub has to stay alive while requests are made.
std::unique_ptr<httplib::Client> clientFor(const StubService& stub, int listener = 0) {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", stub.port(listener));
    // Both limits are in seconds. They turn a stub that does not answer into a failed result
    // instead of a test that hangs.
    client->set_connection_timeout(5);
    client->set_read_timeout(10);
    // The tests send exact request targets, traversal attempts included.
    client->set_url_encode(false);
    return client;
}

// A tijiao.asp message: type, captcha, keyword, QQ number, mailbox, install key.
QString message(const QString& type, const QString& captcha, const QString& installKey) {
    // The three-argument arg() fills all places in one pass, so a "%1" inside an argument is not
    // replaced again. An empty captcha leaves "[*][*]", which keeps the later fields at their
    // positions.
    return QStringLiteral("[*]%1[*]%2[*]许小鹿.陈一舟爱你一万年[*]10001[*]me@example.com[*]%3[*]")
        .arg(type, captcha, installKey);
}

// Just the text is escaped. The "id=" in front stays as it is, because the stub looks for that
// field name: rejectsMalformedMessages() shows a body with "key=" being turned down.
std::string formBody(const QString& text) {
    return (QByteArrayLiteral("id=") + escapeLikeClient(text)).toStdString();
}

// Sends `body` untouched, so callers can pass text that is deliberately malformed or already
// escaped.
httplib::Result postForm(httplib::Client& client, const std::string& name,
                         const std::string& body) {
    return client.Post((kBase + name).c_str(), body, kForm);
}

// The captcha of a "[*]login_ok[*]NNNNNN[*]" reply, or an empty string for any other reply.
QString captchaOf(const httplib::Result& result) {
    static const QRegularExpression kOk(
        QStringLiteral("^\\[\\*\\]login_ok\\[\\*\\](\\d{6})\\[\\*\\]$"));
    // A result without a response converts to false and must not be dereferenced, so this test
    // comes before the look at the status.
    if (!result || result->status != 200) {
        return {};
    }
    // A failed match captures nothing, so "[*]login_err[*]" and "[*]bad_request[*]" both end up as
    // an empty string, and isEmpty() is enough for callers.
    return kOk.match(QString::fromStdString(result->body)).captured(1);
}

// Type "1" asks for a captcha, and its captcha field is empty because there is none to send yet.
// The stub ties the answer to `installKey`. Returns an empty string on failure.
QString requestCaptcha(httplib::Client& client, const QString& installKey) {
    return captchaOf(postForm(client, "tijiao.asp", formBody(message("1", "", installKey))));
}

}  // namespace

// Qt Test runs each private slot as a test and takes the rows for a slot from the one with the
// same name plus "_data". The tests create their service as a local object, so issued captchas and
// the request log start afresh with each row.
class StubServiceTest : public QObject {
    Q_OBJECT

private slots:
    void servesContentFiles_data();
    void servesContentFiles();
    void keepsByteOrderMarks_data();
    void keepsByteOrderMarks();
    void servesDemoContent();
    void refusesPathsOutsideContent_data();
    void refusesPathsOutsideContent();
    void recordsInstallKey();
    void issuesCaptchaOnRequest();
    void checksSubmittedCaptcha_data();
    void checksSubmittedCaptcha();
    void rejectsMalformedMessages_data();
    void rejectsMalformedMessages();
    void unescapesBody_data();
    void unescapesBody();
    void undoesClientEscaping_data();
    void undoesClientEscaping();
    void sharesStateBetweenPorts();
    void logsRequestsExactly_data();
    void logsRequestsExactly();
    // This name is also spelled out as a string in the function's body, where the test program
    // runs itself again, so a rename has to change both.
    void endsWithTheTestThatStartedIt();
};

// `stored` is what lies on disk and `expected` what must arrive. Text and HTML files are stored as
// UTF-8 and sent as GBK, while the other kinds pass through byte for byte.
void StubServiceTest::servesContentFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("contentType");

    const QString text = QStringLiteral("text/plain; charset=GBK");
    const QString html = QStringLiteral("text/html; charset=GBK");
    QTest::newRow("ascii text") << "list.txt" << QByteArray("[ok]abc") << "GET"
                                << QByteArray("[ok]abc") << text;
    // Six bytes of UTF-8 become the four bytes D6 D0 CE C4. The row also shows that a content file
    // answers POST as it does GET.
    QTest::newRow("chinese text by POST") << "list.txt" << QString("中文[ok]").toUtf8() << "POST"
                                          << QByteArray("\xD6\xD0\xCE\xC4[ok]") << text;
    QTest::newRow("html") << "pic_show.html" << QString("<p>许</p>").toUtf8() << "GET"
                          << QByteArray("<p>\xD0\xED</p>") << html;
    QTest::newRow("htm in a subfolder")
        << "sub/page.htm" << QString("一").toUtf8() << "GET" << QByteArray("\xD2\xBB") << html;
    // The emoji takes two UTF-16 units but is one character, so a single "?" must replace it.
    QTest::newRow("character GBK lacks")
        << "list.txt" << QString("a😀b").toUtf8() << "GET" << QByteArray("a?b") << text;
    // The bytes are U+E0041 and U+E007F, two characters and so two "?". The literal is split
    // before "b" because b is a hex digit and would otherwise be read as part of the \xBF escape.
    QTest::newRow("tag characters GBK lacks") << "list.txt"
                                              << QByteArray(
                                                     "a\xF3\xA0\x81\x81\xF3\xA0\x81\xBF"
                                                     "b")
                                              << "GET" << QByteArray("a??b") << text;
    // QByteArrayLiteral keeps the length of the literal. A QByteArray made from a plain char
    // pointer would stop at the first zero byte and lose the end of the data.
    QTest::newRow("png unchanged")
        << "p.png" << QByteArrayLiteral("\x89PNG\r\n\x1a\n\0\0\xFF") << "GET"
        << QByteArrayLiteral("\x89PNG\r\n\x1a\n\0\0\xFF") << "image/png";
    QTest::newRow("svg stays UTF-8") << "k.svg" << QString("<svg>许</svg>").toUtf8() << "GET"
                                     << QString("<svg>许</svg>").toUtf8() << "image/svg+xml";
    QTest::newRow("unknown kind") << "data.bin" << QByteArrayLiteral("\x01\x02") << "POST"
                                  << QByteArrayLiteral("\x01\x02") << "application/octet-stream";
    // An empty file is still a served file: status 200 and the usual text type, not a 404.
    QTest::newRow("empty file") << "list.txt" << QByteArray() << "GET" << QByteArray() << text;
}

void StubServiceTest::servesContentFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, stored);
    QFETCH(QString, method);
    QFETCH(QByteArray, expected);
    QFETCH(QString, contentType);

    StubContent content;
    QVERIFY(content.putBytes(name, stored));
    // With no options given, the rows expect GBK, so they also pin down the default code page.
    StubService stub({}, content.path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));

    auto client = clientFor(stub);
    const std::string path = kBase + name.toStdString();
    // Accept-Encoding offers gzip: the stub must still send the bytes as they are.
    const httplib::Headers headers{{"Accept-Encoding", "gzip, deflate"}};
    auto result = method == "GET" ? client->Get(path.c_str(), headers)
                                  : client->Post(path.c_str(), headers, "", 0, kForm);
    // This checks that a response came at all. Without one, reading the status below would be
    // invalid, and the error text says why the request failed.
    QVERIFY2(result, httplib::to_string(result.error()).c_str());
    QCOMPARE(result->status, 200);
    QCOMPARE(bytesOf(result->body), expected);
    QCOMPARE(QString::fromStdString(result->get_header_value("Content-Type")), contentType);
    // cpp-httplib can unpack a compressed body by itself when built for it, so equal bytes alone
    // would not prove that the stub sent them uncompressed.
    QVERIFY(!result->has_header("Content-Encoding"));
}

// U+FEFF is a character a test may ask for, at the start of a file as anywhere else: the
// stub converts it like the others rather than dropping it as a byte-order mark, so a code
// page that holds it sends it and GBK, which lacks it, sends "?".
void StubServiceTest::keepsByteOrderMarks_data() {
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("expected");

    // GB18030 writes U+FEFF as these four bytes.
    const QByteArray gb18030Mark("\x84\x31\x95\x33");
    QTest::newRow("alone, GBK lacks it") << "GBK" << QStringLiteral("\uFEFF") << QByteArray("?");
    QTest::newRow("first, GBK lacks it")
        << "GBK" << QStringLiteral("\uFEFF[ok]许") << QByteArray("?[ok]\xD0\xED");
    QTest::newRow("first, GB18030 holds it")
        << "GB18030" << QStringLiteral("\uFEFF[ok]") << gb18030Mark + "[ok]";
    // Marks at the start, repeated and in the middle show that neither the first one nor a second
    // one is swallowed.
    QTest::newRow("twice first and once inside, GB18030")
        << "GB18030" << QStringLiteral("\uFEFF\uFEFF许\uFEFF")
        << gb18030Mark + gb18030Mark + "\xD0\xED" + gb18030Mark;
    QTest::newRow("first, UTF-8 keeps it")
        << "UTF-8" << QStringLiteral("\uFEFF[ok]") << QByteArray("\xEF\xBB\xBF[ok]");
}

void StubServiceTest::keepsByteOrderMarks() {
    QFETCH(QString, codePage);
    QFETCH(QString, stored);
    QFETCH(QByteArray, expected);

    StubContent content;
    QVERIFY(content.put("list.txt", stored));
    // The first argument holds command-line options for the service, with the option and its value
    // as separate items.
    StubService stub({"--code-page", codePage}, content.path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));

    // The temporary client lives until the end of this statement. The result owns its body, so it
    // can be read afterwards.
    auto result = clientFor(stub)->Get((kBase + "list.txt").c_str());
    QVERIFY2(result, httplib::to_string(result.error()).c_str());
    QCOMPARE(result->status, 200);
    QCOMPARE(bytesOf(result->body), expected);
}

void StubServiceTest::servesDemoContent() {
    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    auto client = clientFor(stub);

    QFile listFile(StubService::demoContentDir() + "/list.txt");
    QVERIFY(listFile.open(QIODevice::ReadOnly));
    const QString listText = QString::fromUtf8(listFile.readAll());
    // The expected bytes come from the same conversion helper applied to the file on disk, so the
    // demonstration text can be edited without changing this test.
    const QByteArray listGbk = toCodePage(listText);
    // Guards against a failed conversion, which could otherwise match an empty reply.
    QVERIFY(!listGbk.isEmpty());

    auto list = client->Get((kBase + "list.txt").c_str());
    QVERIFY(list);
    QCOMPARE(list->status, 200);
    QCOMPARE(bytesOf(list->body), listGbk);
    // The markers are looked for in the file's text. The comparison above has already tied that
    // text to what was served.
    for (const char* marker :
         {"[ok]", "[banben]20170826[banben]", "[biaoti]", "[news]", "[wz5]", "[n1]", "[n2]"}) {
        QVERIFY2(listText.contains(QLatin1String(marker)), marker);
    }

    // Every picture the demonstration page shows must be there to serve.
    QFile pageFile(StubService::demoContentDir() + "/pic_show.html");
    QVERIFY(pageFile.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(pageFile.readAll());
    // The whitespace required before "src" keeps attributes such as "data-src" from matching.
    static const QRegularExpression kSource(QStringLiteral("<img[^>]*\\ssrc=\"([^\"]+)\""));
    int pictures = 0;
    for (auto it = kSource.globalMatch(page); it.hasNext(); ++pictures) {
        // The source is appended to the base path as it stands, so the page has to name its
        // pictures relative to its own folder.
        const std::string source = it.next().captured(1).toStdString();
        auto picture = client->Get((kBase + source).c_str());
        QVERIFY(picture);
        QCOMPARE(picture->status, 200);
        QCOMPARE(picture->get_header_value("Content-Type"), std::string("image/svg+xml"));
        QVERIFY(picture->body.find("<svg") != std::string::npos);
    }
    // If the pattern matched nothing, the loop would pass without checking a single picture. The
    // count rules that out.
    QVERIFY(pictures >= 2);
}

// The rows mix targets that climb out of the folder, absolute paths, and places that hold no file
// to serve. All of them must give the same 404.
void StubServiceTest::refusesPathsOutsideContent_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("dot dot") << "/m/gjc3/../secret.txt";
    QTest::newRow("encoded dot dot") << "/m/gjc3/%2e%2e/secret.txt";
    QTest::newRow("encoded slash") << "/m/gjc3/..%2Fsecret.txt";
    QTest::newRow("through a subfolder") << "/m/gjc3/sub/../../secret.txt";
    QTest::newRow("absolute") << "/m/gjc3//etc/passwd";
    QTest::newRow("encoded absolute") << "/m/gjc3/%2Fetc%2Fpasswd";
    QTest::newRow("backslash") << "/m/gjc3/..%5Csecret.txt";
    QTest::newRow("missing file") << "/m/gjc3/missing.txt";
    QTest::newRow("a folder") << "/m/gjc3/sub";
    QTest::newRow("the base itself") << "/m/gjc3/";
    QTest::newRow("base without slash") << "/m/gjc3";
    QTest::newRow("outside the base") << "/other/list.txt";
    QTest::newRow("root") << "/list.txt";
}

void StubServiceTest::refusesPathsOutsideContent() {
    QFETCH(QString, target);

    StubContent outer;
    // The secret lies right beside the served folder "www", so "../secret.txt" names a file that
    // exists. A 404 then means that the stub refused the path, not that nothing was there.
    QVERIFY(outer.put("secret.txt", "secret"));
    QVERIFY(outer.put("www/list.txt", "[ok]"));
    QVERIFY(outer.put("www/sub/inner.txt", "inner"));
    StubService stub({}, outer.filePath("www"));
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));

    auto client = clientFor(stub);
    auto result = client->Get(target.toStdString().c_str());
    QVERIFY(result);
    QCOMPARE(result->status, 404);
    // This also fails if the error page repeats the requested target, since that contains "secret"
    // in several rows.
    QVERIFY(result->body.find("secret") == std::string::npos);
    // The request must have reached the stub as written, or the row proves nothing.
    QTRY_COMPARE(stub.requests().size(), 1);
    QCOMPARE(stub.requests().at(0).target, target);
}

void StubServiceTest::recordsInstallKey() {
    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    auto client = clientFor(stub);

    // Chinese characters, a space and a hyphen in one key put different kinds of characters
    // through the escaping.
    const QString key = QStringLiteral("安装码-KEY 0042");
    auto result = postForm(*client, "ip.asp", formBody(key));
    QVERIFY(result);
    QCOMPARE(result->status, 200);
    QCOMPARE(result->body, std::string("ok"));
    QCOMPARE(result->get_header_value("Content-Type"), std::string("text/plain; charset=GBK"));

    // QTRY_COMPARE asks for the log again until the entry shows up or time runs out, so the reply
    // may arrive ahead of its log entry.
    QTRY_COMPARE(stub.requests().size(), 1);
    const StubRequest request = stub.requests().at(0);
    QCOMPARE(request.method, QString("POST"));
    QCOMPARE(request.path, QString("/m/gjc3/ip.asp"));
    QCOMPARE(request.port, int(stub.port()));
    // Looked up in lower case, although the client sends "Content-Type": header names are matched
    // without regard to case.
    QCOMPARE(request.header("content-type"), QByteArray(kForm));
    QVERIFY(request.hasDecoded);
    QCOMPARE(request.decoded, key);
}

void StubServiceTest::issuesCaptchaOnRequest() {
    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    auto client = clientFor(stub);

    auto result = postForm(*client, "tijiao.asp", formBody(message("1", "", "key-1")));
    QVERIFY(result);
    QCOMPARE(result->get_header_value("Content-Type"), std::string("text/plain; charset=GBK"));
    QVERIFY2(!captchaOf(result).isEmpty(), result->body.c_str());
}

enum class CaptchaChoice { Issued, Altered, OtherKeys, NoneIssued, AlreadyUsed };
// Lets the enum be stored in a test data column and fetched again. It has to stand at namespace
// scope, ahead of the first addColumn() with this type.
Q_DECLARE_METATYPE(CaptchaChoice)

void StubServiceTest::checksSubmittedCaptcha_data() {
    QTest::addColumn<CaptchaChoice>("choice");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the captcha issued") << CaptchaChoice::Issued << true;
    QTest::newRow("one digit changed") << CaptchaChoice::Altered << false;
    QTest::newRow("another install key's") << CaptchaChoice::OtherKeys << false;
    QTest::newRow("none issued for the key") << CaptchaChoice::NoneIssued << false;
    QTest::newRow("already used once") << CaptchaChoice::AlreadyUsed << false;
}

void StubServiceTest::checksSubmittedCaptcha() {
    QFETCH(CaptchaChoice, choice);
    QFETCH(bool, accepted);

    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    auto client = clientFor(stub);

    // Both keys get a captcha before anything is submitted, so the stub holds two at once and must
    // keep them apart.
    const QString issued = requestCaptcha(*client, "key-A");
    const QString others = requestCaptcha(*client, "key-B");
    QVERIFY(!issued.isEmpty() && !others.isEmpty());

    QString key = QStringLiteral("key-A");
    QString sent = issued;
    if (choice == CaptchaChoice::Altered) {
        // Raises the last digit by one and wraps 9 to 0, so 123459 becomes 123450. The result
        // still has six digits and differs from the one issued.
        sent[5] = QChar('0' + (sent.at(5).digitValue() + 1) % 10);
    } else if (choice == CaptchaChoice::OtherKeys) {
        // Two keys may draw the same number by chance. The stub would then rightly accept it, so
        // the row is skipped rather than failed.
        if (others == issued) {
            QSKIP("both keys drew the same captcha");
        }
        sent = others;
    } else if (choice == CaptchaChoice::NoneIssued) {
        // The captcha sent is still a real one, issued to key-A; just the key is unknown to the
        // stub.
        key = QStringLiteral("key-never-asked");
    } else if (choice == CaptchaChoice::AlreadyUsed) {
        // Spends the captcha once with success, which makes the stub issue a new one for the key.
        // The old one, still in `sent`, must then be refused.
        const QString renewed =
            captchaOf(postForm(*client, "tijiao.asp", formBody(message("2", issued, key))));
        QVERIFY(!renewed.isEmpty());
        if (renewed == issued) {
            QSKIP("the renewed captcha happens to equal the old one");
        }
    }

    auto result = postForm(*client, "tijiao.asp", formBody(message("2", sent, key)));
    QVERIFY(result);
    QCOMPARE(result->status, 200);
    if (!accepted) {
        // A refusal also comes with status 200, so the body alone tells it from success.
        QCOMPARE(result->body, std::string("[*]login_err[*]"));
        return;
    }
    const QString renewed = captchaOf(result);
    QVERIFY2(!renewed.isEmpty(), result->body.c_str());
    // The renewed captcha is the one that counts from now on.
    QVERIFY(!captchaOf(postForm(*client, "tijiao.asp", formBody(message("2", renewed, key))))
                 .isEmpty());
}

void StubServiceTest::rejectsMalformedMessages_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("unknown type") << QByteArray::fromStdString(formBody(message("3", "", "k")));
    // The message breaks off after the keyword, without QQ number, mailbox and install key.
    QTest::newRow("too few fields") << QByteArray::fromStdString(formBody("[*]1[*][*]kw[*]"));
    QTest::newRow("not an id field") << ("key=" + escapeLikeClient(message("1", "", "k")));
    QTest::newRow("empty body") << QByteArray();
}

void StubServiceTest::rejectsMalformedMessages() {
    QFETCH(QByteArray, body);

    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    auto client = clientFor(stub);
    auto result = postForm(*client, "tijiao.asp", body.toStdString());
    QVERIFY(result);
    QCOMPARE(result->status, 200);
    QCOMPARE(result->body, std::string("[*]bad_request[*]"));
}

void StubServiceTest::unescapesBody_data() {
    QTest::addColumn<QByteArray>("escaped");
    QTest::addColumn<QString>("expected");
    QTest::newRow("%XX") << QByteArray("%41%62%2A") << "Ab*";
    // Each escape stands for one code point, so %E4 is U+00E4 and not the first byte of a UTF-8
    // sequence.
    QTest::newRow("%XX above 0x7F is Latin-1") << QByteArray("%E4%FF") << "äÿ";
    QTest::newRow("%uXXXX") << QByteArray("%u4E2D%u6587") << "中文";
    QTest::newRow("lower-case hex") << QByteArray("%u4e2d%e4") << "中ä";
    QTest::newRow("surrogate pair") << QByteArray("%uD83D%uDE00") << "😀";
    QTest::newRow("lone high surrogate") << QByteArray("%uD83Dx") << "\uFFFDx";
    QTest::newRow("lone low surrogate") << QByteArray("a%uDE00") << "a\uFFFD";
    // The first high surrogate has no partner and becomes U+FFFD. The second pairs with %uDE00 to
    // give the emoji.
    QTest::newRow("high surrogates twice") << QByteArray("%uD83D%uD83D%uDE00") << "\uFFFD😀";
    // A plus sign stays a plus sign, unlike in ordinary form decoding, where it means a space.
    QTest::newRow("plain characters") << QByteArray("a+b c") << "a+b c";
    QTest::newRow("percent without hex") << QByteArray("%zz%u12G%") << "%zz%u12G%";
    // Two digits are too few for %uXXXX, and "u0" is not a hex pair for %XX either, so the text
    // stays whole.
    QTest::newRow("short %u falls back to %XX") << QByteArray("%u00") << "%u00";
    // %25 yields "%", and the output is not scanned again, so the "u4E2D" after it remains plain
    // text.
    QTest::newRow("escaped percent") << QByteArray("%25u4E2D") << "%u4E2D";
    QTest::newRow("byte-order mark first")
        << QByteArray("%uFEFF%uFEFFa") << QStringLiteral("\uFEFF\uFEFFa");
    QTest::newRow("nothing") << QByteArray() << "";
}

void StubServiceTest::unescapesBody() {
    QFETCH(QByteArray, escaped);
    QFETCH(QString, expected);

    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    auto client = clientFor(stub);
    // The body is put together by hand: formBody() would escape the percent signs once more, and
    // the stub would merely give back the row's input.
    QVERIFY(postForm(*client, "ip.asp", "id=" + escaped.toStdString()));
    QTRY_COMPARE(stub.requests().size(), 1);
    QVERIFY(stub.requests().at(0).hasDecoded);
    QCOMPARE(stub.requests().at(0).decoded, expected);
}

// Each text is escaped by escapeLikeClient() and must come back from the stub's log unchanged, so
// the two sides are checked against each other.
void StubServiceTest::undoesClientEscaping_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("keyword") << "许小鹿.陈一舟爱你一万年";
    QTest::newRow("passing punctuation") << "-_.!~*'()";
    QTest::newRow("escaped punctuation") << " &=+%/?#[*]\"\\";
    QTest::newRow("controls and Latin-1") << "\t\r\n\x7F éÿ";
    QTest::newRow("outside the BMP") << "心😀笺";
    QTest::newRow("byte-order marks") << QStringLiteral("\uFEFF许\uFEFF");
    QTest::newRow("a whole message") << message("2", "123456", "安装码");
}

void StubServiceTest::undoesClientEscaping() {
    QFETCH(QString, text);

    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    auto client = clientFor(stub);
    QVERIFY(postForm(*client, "ip.asp", formBody(text)));
    QTRY_COMPARE(stub.requests().size(), 1);
    QCOMPARE(stub.requests().at(0).decoded, text);
}

void StubServiceTest::sharesStateBetweenPorts() {
    StubService stub({}, StubService::demoContentDir(), 2);
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    QVERIFY(stub.port(0) != stub.port(1));
    // Just indexes 0 and 1 exist here. An index past the last listener gives port 0.
    QCOMPARE(stub.port(2), quint16(0));
    auto first = clientFor(stub, 0);
    auto second = clientFor(stub, 1);

    const QString captcha = requestCaptcha(*first, "key-shared");
    QVERIFY(!captcha.isEmpty());
    // The captcha was issued through the first port and is redeemed through the second, which
    // works if both use one store.
    auto result = postForm(*second, "tijiao.asp", formBody(message("2", captcha, "key-shared")));
    QVERIFY(!captchaOf(result).isEmpty());

    // The second request was sent after the first had been answered, so the log is expected in
    // that order, each entry with the port it came in on.
    QTRY_COMPARE(stub.requests().size(), 2);
    QCOMPARE(stub.requests().at(0).port, int(stub.port(0)));
    QCOMPARE(stub.requests().at(1).port, int(stub.port(1)));
}

void StubServiceTest::logsRequestsExactly_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("body");
    // True in the rows whose body starts with "id=", where the stub has a field to decode. Other
    // bodies must be logged as raw bytes alone.
    QTest::addColumn<bool>("hasDecoded");
    // The data starts with a zero byte, so it needs the literal macro: made from a plain char
    // pointer, the array would be empty.
    const QByteArray binary = QByteArrayLiteral("\0\x01\x1F\x7F\x80\xFF\"\\ ok");
    QTest::newRow("binary body") << "POST" << binary << false;
    // Over the 8 KiB that cpp-httplib allows form bodies of plain handlers.
    QTest::newRow("large form body") << "POST" << ("id=" + QByteArray(20000, 'k')) << true;
    QTest::newRow("no body") << "POST" << QByteArray() << false;
    // cpp-httplib leaves GET bodies unread unless the stub sees to it.
    QTest::newRow("GET carrying a body") << "GET" << QByteArray("id=a%20b") << true;
    QTest::newRow("GET without a body") << "GET" << QByteArray() << false;
}

void StubServiceTest::logsRequestsExactly() {
    QFETCH(QString, method);
    QFETCH(QByteArray, body);
    QFETCH(bool, hasDecoded);

    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    auto client = clientFor(stub);
    // The request is filled in by hand so that one path serves both methods and a GET can carry a
    // body.
    httplib::Request sent;
    sent.method = method.toStdString();
    // The log must keep the target exactly, with %41 not turned into "A", while the logged path
    // ends before the question mark.
    sent.path = "/m/gjc3/list.txt?x=1&y=%41";
    // Quotes and a backslash in the value show whether the log survives characters that usually
    // need escaping.
    sent.headers = {{"X-Probe", "a \"quoted\" \\ value"}, {"Content-Type", kForm}};
    sent.body = body.toStdString();
    auto result = client->send(sent);
    QVERIFY(result);
    QCOMPARE(result->status, 200);
    QVERIFY(result->body.find("[ok]") != std::string::npos);

    QTRY_COMPARE(stub.requests().size(), 1);
    const StubRequest request = stub.requests().at(0);
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, QString("/m/gjc3/list.txt"));
    QCOMPARE(request.target, QString("/m/gjc3/list.txt?x=1&y=%41"));
    QCOMPARE(request.body, body);
    QCOMPARE(request.hasDecoded, hasDecoded);
    QCOMPARE(request.header("x-probe"), QByteArray("a \"quoted\" \\ value"));
    QVERIFY(request.hasHeader("Host"));
    // cpp-httplib servers can add REMOTE_ADDR to a request's headers themselves. The client did
    // not send it, so the log must not show it.
    QVERIFY(!request.hasHeader("REMOTE_ADDR"));
    QVERIFY(!request.hasHeader("X-Absent"));
}

// The service ends with the test that started it, however the test ends. One that dies
// without running its destructors (a crash, a sanitizer's report) would otherwise leave the
// service running with the descriptors it inherited, and ctest would wait for the test's
// output until its time-out.
void StubServiceTest::endsWithTheTestThatStartedIt() {
    // The function plays two parts: the outer run starts this program again with the variable set,
    // and that second run takes this branch.
    if (qEnvironmentVariableIsSet("KC_STUB_TEST_DIES")) {
        // The dying test: starts a service, says on which port, and ends on the spot.
        StubService stub;
        // If the service did not start, no port is printed, and the outer run fails where it looks
        // for the line.
        if (stub.isRunning()) {
            std::printf("stub port %u\n", unsigned(stub.port()));
            // _Exit() need not write out buffered output, so without this flush the port line
            // could be lost.
            std::fflush(stdout);
        }
        // Skips the destructors, StubService's included, so the service gets no orderly stop. The
        // code 3 tells the outer run that this point was reached.
        std::_Exit(3);
    }
    QProcess dying;
    // Starts from the current environment, so the second run keeps settings such as library paths
    // and gains just the one variable.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KC_STUB_TEST_DIES"), QStringLiteral("1"));
    dying.setProcessEnvironment(environment);
    // Runs this same program, limited to this one test by its name.
    dying.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("endsWithTheTestThatStartedIt")});
    QVERIFY(dying.waitForFinished(20000));
    QCOMPARE(dying.exitCode(), 3);
    // Qt Test prints its own lines around the port line, so ^ and $ have to match at line breaks
    // as well.
    const QRegularExpressionMatch reported =
        QRegularExpression(QStringLiteral("^stub port (\\d+)$"),
                           QRegularExpression::MultilineOption)
            .match(QString::fromLocal8Bit(dying.readAllStandardOutput()));
    QVERIFY(reported.hasMatch());
    httplib::Client probe("127.0.0.1", reported.captured(1).toUShort());
    probe.set_connection_timeout(2);

    // A failed request converts to false, whereas any HTTP reply, even a 404, counts as a service
    // still running. The probe is repeated for up to ten seconds because the service may need a
    // moment to end.
    QTRY_VERIFY_WITH_TIMEOUT(!probe.Get("/m/gjc3/list.txt"), 10000);
}

// Provides a main() with a QCoreApplication, which applicationFilePath() relies on, and needs no
// display. The include after it is required because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(StubServiceTest)
#include "stub_service_test.moc"
