#include "platform/interfacelanguage.h"

#include <QByteArray>
#include <QObject>
#include <QTest>

#include <cstdlib>

// The character type a plain C or POSIX locale gets for the toolkit: the environment
// variable that decides it names C.UTF-8 afterwards, and only that one; every other locale
// is left as it was.
class CharacterTypeTest : public QObject {
    Q_OBJECT

private slots:
    void aPlainLocaleGetsUtf8_data();
    void aPlainLocaleGetsUtf8();
};

namespace {

const char* const kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};

// "-" for a variable that is not set.
QByteArray valueOf(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? QByteArray("-") : QByteArray(value);
}

}  // namespace

void CharacterTypeTest::aPlainLocaleGetsUtf8_data() {
    QTest::addColumn<QByteArrayList>("before");  // LC_ALL, LC_CTYPE, LANG
    QTest::addColumn<QByteArrayList>("after");

    const auto row = [](const char* name, QByteArrayList before, QByteArrayList after) {
        QTest::newRow(name) << before << after;
    };
    row("nothing set", {"-", "-", "-"}, {"-", "C.UTF-8", "-"});
    row("LANG=C", {"-", "-", "C"}, {"-", "C.UTF-8", "C"});
    row("LANG=POSIX", {"-", "-", "POSIX"}, {"-", "C.UTF-8", "POSIX"});
    row("LC_ALL=C", {"C", "-", "en_US.UTF-8"}, {"C.UTF-8", "-", "en_US.UTF-8"});
    row("LC_ALL empty, LANG=C", {"", "-", "C"}, {"", "C.UTF-8", "C"});
    row("LC_CTYPE=C over a UTF-8 LANG", {"-", "C", "zh_CN.UTF-8"}, {"-", "C.UTF-8", "zh_CN.UTF-8"});
    row("UTF-8 already", {"-", "-", "en_US.UTF-8"}, {"-", "-", "en_US.UTF-8"});
    row("C.UTF-8 already", {"C.UTF-8", "-", "-"}, {"C.UTF-8", "-", "-"});
    row("LC_CTYPE UTF-8 under LANG=C", {"-", "zh_CN.UTF-8", "C"}, {"-", "zh_CN.UTF-8", "C"});
    // Another encoding is the user's choice; the toolkit's own warning tells of it.
    row("a Latin-1 locale", {"-", "-", "en_US.ISO-8859-1"}, {"-", "-", "en_US.ISO-8859-1"});
}

void CharacterTypeTest::aPlainLocaleGetsUtf8() {
    QFETCH(QByteArrayList, before);
    QFETCH(QByteArrayList, after);
    for (int i = 0; i < 3; ++i) {
        if (before.at(i) == "-") {
            unsetenv(kNames[i]);
        } else {
            setenv(kNames[i], before.at(i).constData(), 1);
        }
    }
    platform::useUtf8CharacterType();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(valueOf(kNames[i]), after.at(i));
    }
}

QTEST_APPLESS_MAIN(CharacterTypeTest)
#include "charactertype_test.moc"
