#include "support/clientprocess.h"
#include "support/stubcontent.h"
#include "support/stubservice.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// A new install key in the user's own formats, in several languages: the real program
// started on a desktop of each language (Qt reads the system locale from LANG and LC_ALL
// once, at start, so each needs a process of its own), its key read from the settings file.
// What each language writes is spelt out here, from its own conventions, not asked of Qt.
class InstallKeyFormatTest : public QObject {
    Q_OBJECT

private slots:
    void aNewKeyIsInTheUsersFormats_data();
    void aNewKeyIsInTheUsersFormats();
};

using DateWriter = std::function<QString(const QDate&)>;
Q_DECLARE_METATYPE(DateWriter)

namespace {

const QString kSettingsName = QStringLiteral("sx_QQ1234567890_qd_20170826");

// A number in the digits of a language, at least `width` of them.
QString inDigits(int number, int width, const QString& digits) {
    QString text = QString::number(number).rightJustified(width, QLatin1Char('0'));
    for (QChar& c : text) {
        c = digits.at(c.digitValue());
    }
    return text;
}

const QString kAsciiDigits = QStringLiteral("0123456789");
const QString kArabicIndicDigits = QStringLiteral("٠١٢٣٤٥٦٧٨٩");

// The key line's value in the settings file, as the file holds it.
QString storedKey(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QString text = QString::fromUtf8(f.readAll());
    const QRegularExpressionMatch line =
        QRegularExpression(QStringLiteral("^\\[Startup\\]\\nkey=(.*)\\n$")).match(text);
    return line.hasMatch() ? line.captured(1) : QString();
}

int digitsValue(const QString& text) {
    int value = 0;
    for (const QChar c : text) {
        value = value * 10 + c.digitValue();
    }
    return value;
}

}  // namespace

void InstallKeyFormatTest::aNewKeyIsInTheUsersFormats_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<DateWriter>("date");  // the short date, "/" made "-"
    // The time, with the groups h, m, s and, on a twelve-hour clock, ap.
    QTest::addColumn<QString>("time");
    QTest::addColumn<QStringList>("markers");  // before and after noon, as in the time

    const QString asciiTime = QStringLiteral("(?<h>\\d{2}):(?<m>\\d{2}):(?<s>\\d{2})");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN.UTF-8") << DateWriter([](const QDate& d) {
        return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
    }) << asciiTime << QStringList();
    // The half of the day after a space: an ordinary one, or the narrow no-break space of
    // newer locale data.
    QTest::newRow("en_US") << QStringLiteral("en_US.UTF-8") << DateWriter([](const QDate& d) {
        return QStringLiteral("%1-%2-%3")
            .arg(d.month())
            .arg(d.day())
            .arg(inDigits(d.year() % 100, 2, kAsciiDigits));
    }) << QStringLiteral("(?<h>\\d{1,2}):(?<m>\\d{2}):(?<s>\\d{2})[ \u202F](?<ap>AM|PM)")
                           << QStringList{QStringLiteral("AM"), QStringLiteral("PM")};
    QTest::newRow("de_DE") << QStringLiteral("de_DE.UTF-8") << DateWriter([](const QDate& d) {
        return QStringLiteral("%1.%2.%3")
            .arg(inDigits(d.day(), 2, kAsciiDigits), inDigits(d.month(), 2, kAsciiDigits),
                 inDigits(d.year() % 100, 2, kAsciiDigits));
    }) << asciiTime << QStringList();
    QTest::newRow("es_ES") << QStringLiteral("es_ES.UTF-8") << DateWriter([](const QDate& d) {
        return QStringLiteral("%1-%2-%3")
            .arg(d.day())
            .arg(d.month())
            .arg(inDigits(d.year() % 100, 2, kAsciiDigits));
    }) << QStringLiteral("(?<h>\\d{1,2}):(?<m>\\d{2}):(?<s>\\d{2})")
                           << QStringList();
    // Traditional Chinese puts the half of the day first: 下午3:04:05.
    QTest::newRow("zh_TW") << QStringLiteral("zh_TW.UTF-8") << DateWriter([](const QDate& d) {
        return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
    }) << QStringLiteral("(?<ap>上午|下午)(?<h>\\d{1,2}):(?<m>\\d{2}):(?<s>\\d{2})")
                           << QStringList{QStringLiteral("上午"), QStringLiteral("下午")};
    // Egyptian Arabic writes its own digits, and a right-to-left mark after the day and the
    // month of a date: ٢٤‏/١٢‏/٢٠٢٦, ٣:٠٤:٠٥ م.
    QTest::newRow("ar_EG") << QStringLiteral("ar_EG.UTF-8") << DateWriter([](const QDate& d) {
        return inDigits(d.day(), 1, kArabicIndicDigits) + QStringLiteral("\u200F-") +
               inDigits(d.month(), 1, kArabicIndicDigits) + QStringLiteral("\u200F-") +
               inDigits(d.year(), 4, kArabicIndicDigits);
    }) << QStringLiteral("(?<h>[٠-٩]{1,2}):(?<m>[٠-٩]{2}):(?<s>[٠-٩]{2}) (?<ap>ص|م)")
                           << QStringList{QStringLiteral("ص"), QStringLiteral("م")};
}

void InstallKeyFormatTest::aNewKeyIsInTheUsersFormats() {
    QFETCH(QString, language);
    QFETCH(DateWriter, date);
    QFETCH(QString, time);
    QFETCH(QStringList, markers);

    StubContent content;
    QVERIFY(content.put(QStringLiteral("list.txt"), QStringLiteral("[ok]")));
    StubService stub({}, content.path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString deployment = home.filePath(QStringLiteral("deployment.ini"));
    QVERIFY(writeClientDeployment(deployment, stub.baseUrl(), kSettingsName));

    QProcessEnvironment environment = clientEnvironment(home.filePath(QStringLiteral("config")));
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QLatin1String("LC_"))) {
            environment.remove(name);
        }
    }
    environment.insert(QStringLiteral("LANG"), language);
    environment.insert(QStringLiteral("LC_ALL"), language);

    const QDateTime before = QDateTime::currentDateTime();
    const std::unique_ptr<QProcess> program =
        startClientProcess(QStringLiteral(KC_CLIENT_PATH), deployment, environment);
    QVERIFY(program != nullptr);
    const auto registered = [&stub] {
        for (const StubRequest& request : stub.requests()) {
            if (request.path.endsWith(QLatin1String("/ip.asp"))) {
                return request.decoded;
            }
        }
        return QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!registered().isEmpty(), 30000);
    const QDateTime after = QDateTime::currentDateTime();
    stopClientProcess(*program);

    const QString key = storedKey(
        home.filePath(QStringLiteral("config/") + kSettingsName + QStringLiteral(".ini")));
    QCOMPARE(registered(), key);
    const QString days = QRegularExpression::escape(date(before.date())) + QLatin1Char('|') +
                         QRegularExpression::escape(date(after.date()));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(?:%1) %2\\*[0-9]{5}$").arg(days, time)).match(key);
    QVERIFY2(match.hasMatch(), qPrintable(QStringLiteral("key \"%1\"").arg(key)));

    // The time in it is the time of the run, on the language's clock.
    int hour = digitsValue(match.captured(QStringLiteral("h")));
    if (!markers.isEmpty()) {
        QVERIFY(hour >= 1 && hour <= 12);
        hour = hour % 12 + (match.captured(QStringLiteral("ap")) == markers.at(1) ? 12 : 0);
    }
    const QTime written(hour, digitsValue(match.captured(QStringLiteral("m"))),
                        digitsValue(match.captured(QStringLiteral("s"))));
    QVERIFY(written.isValid());
    if (before.date() == after.date()) {
        QVERIFY2(written >= before.time().addSecs(-1) && written <= after.time().addSecs(1),
                 qPrintable(QStringLiteral("%1 is not between %2 and %3")
                                .arg(written.toString(), before.time().toString(),
                                     after.time().toString())));
    }
}

QTEST_GUILESS_MAIN(InstallKeyFormatTest)
#include "installkeyformat_test.moc"
