/*
 * Seeds the platform's random generator with fixed values and checks the range, spread and
 * repeatability of its draws, then samples the tick counter and the time of day. The generator's
 * state sits behind free functions, so both random tests seed it first and depend on no draw made
 * by another test.
 */
#include "platform/randomsource.h"
#include "platform/clock.h"

#include <QTest>

class RandomSourceTest : public QObject {
    Q_OBJECT

private slots:
    void drawsStayInTheHalfOpenRange();
    void equalSeedsGiveEqualSequences();
    void theTickCounterNeverGoesBack();
    void timeOfDayIsWithinADay();
};

void RandomSourceTest::drawsStayInTheHalfOpenRange() {
    platform::seedRandom(12345.5f);
    float lowest = 1.0f;
    float highest = 0.0f;
    for (int i = 0; i < 200000; ++i) {
        const float r = platform::nextRandom();
        QVERIFY(r >= 0.0f && r < 1.0f);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    // Spread over the whole range, so that every five-digit code can occur.
    QVERIFY(lowest < 0.001f);
    // Of 200000 even draws about 200 fall in each thousandth of the range, and the fixed seed
    // gives the same outcome in every run.
    QVERIFY(highest > 0.999f);
}

void RandomSourceTest::equalSeedsGiveEqualSequences() {
    platform::seedRandom(43200.25f);
    const float first = platform::nextRandom();
    const float second = platform::nextRandom();
    platform::seedRandom(43200.25f);
    QCOMPARE(platform::nextRandom(), first);
    QCOMPARE(platform::nextRandom(), second);
    platform::seedRandom(43200.5f);
    QVERIFY(platform::nextRandom() != first);
}

void RandomSourceTest::theTickCounterNeverGoesBack() {
    qint64 last = platform::tickMs();
    for (int i = 0; i < 5; ++i) {
        platform::sleepOneMs();
        const qint64 now = platform::tickMs();
        // Strictly greater, so a one-millisecond sleep must move the counter by at least one.
        QVERIFY(now > last);
        last = now;
    }
}

void RandomSourceTest::timeOfDayIsWithinADay() {
    const double seconds = platform::secondsSinceMidnight();
    QVERIFY(seconds >= 0.0 && seconds < 86400.0);
}

QTEST_GUILESS_MAIN(RandomSourceTest)
#include "randomsource_test.moc"
