#include "platform/clock.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>

// The time format of a new install key, in every language Qt knows: the hours, minutes and
// seconds as that language writes them, nothing of the time zone. What a few languages
// write in the key itself, through the real program, is installkeyformat_test's.
class ClockTest : public QObject {
    Q_OBJECT

private slots:
    void timeFormatHoldsTheTimeAndNoZone_data();
    void timeFormatHoldsTheTimeAndNoZone();
};

void ClockTest::timeFormatHoldsTheTimeAndNoZone_data() {
    QTest::addColumn<QTime>("time");

    // Every field of a different value, once before noon and once after.
    QTest::newRow("morning") << QTime(8, 17, 36);
    QTest::newRow("evening") << QTime(21, 43, 58);
}

void ClockTest::timeFormatHoldsTheTimeAndNoZone() {
    QFETCH(QTime, time);

    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    QVERIFY(locales.size() > 100);
    for (const QLocale& locale : locales) {
        const QString format = platform::timeFormatWithSeconds(locale);
        const QString text = locale.toString(time, format);
        const QString zone = locale.toString(time, QStringLiteral("t"));
        const QByteArray where =
            (locale.name() + QStringLiteral(": \"") + text + QStringLiteral("\" from \"") +
             locale.timeFormat(QLocale::LongFormat) + QStringLiteral("\""))
                .toUtf8();

        // The minutes and seconds in the language's digits, and the hour on its clock.
        QVERIFY2(text.contains(locale.toString(time.minute())), where.constData());
        QVERIFY2(text.contains(locale.toString(time.second())), where.constData());
        const QString marker = time.hour() < 12 ? locale.amText() : locale.pmText();
        const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
        QVERIFY2(text.contains(locale.toString(time.hour())) ||
                     (text.contains(locale.toString(hour12)) &&
                      text.contains(marker, Qt::CaseInsensitive)),
                 where.constData());
        // Nothing of the zone: not its name, not the brackets or comma it stood in.
        QVERIFY2(!zone.isEmpty() && !text.contains(zone), where.constData());
        for (const QChar c : QStringView(u"()[]{}\uFF08\uFF09\u3010\u3011")) {
            QVERIFY2(!text.contains(c), where.constData());
        }
        QVERIFY2(!text.isEmpty() && !text.front().isSpace() && !text.back().isSpace(),
                 where.constData());
        QVERIFY2(!text.endsWith(QLatin1Char(',')), where.constData());
        // Qt prints a pattern letter it does not know as itself.
        QVERIFY2(!QString(text).remove(marker, Qt::CaseInsensitive).contains(QLatin1Char('B')),
                 where.constData());
    }
}

QTEST_GUILESS_MAIN(ClockTest)
#include "clock_test.moc"
