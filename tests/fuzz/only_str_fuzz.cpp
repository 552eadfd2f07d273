// mycode::only_str over arbitrary texts and kept sets.
//
// Input: the source text, a zero byte, the kept set (fuzzText, see fuzzsupport.h); no zero
// byte keeps the digits.
//
// Properties: the result has no space at either end and never two in a row, and every
// unit of it is a space or a kept unit other than the space; and it is exactly the source
// with every unit that is not kept made a space, cut into its groups of kept units, joined
// by single spaces.

#include "fuzzsupport.h"
#include "utility/mycode.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList fields = fuzz::fuzzFields(data, size, 2);
    const QString& source = fields.at(0);
    const QString kept = fields.at(1).isNull() ? QStringLiteral("0123456789") : fields.at(1);

    mycode code;
    const QString result = code.only_str(source, kept);

    QSet<char16_t> keptUnits;
    for (const QChar ch : kept) {
        keptUnits.insert(ch.unicode());
    }
    keptUnits.remove(u' ');

    const auto context = [&] {
        return "source " + fuzz::shown(source) + "\nkept " + fuzz::shown(kept) + "\nresult " +
               fuzz::shown(result);
    };
    FUZZ_CHECK(!result.startsWith(QLatin1Char(' ')) && !result.endsWith(QLatin1Char(' ')),
               context());
    FUZZ_CHECK(!result.contains(QLatin1String("  ")), context());
    for (const QChar ch : result) {
        FUZZ_CHECK(ch == QLatin1Char(' ') || keptUnits.contains(ch.unicode()), context());
    }

    QString mapped = source;
    for (QChar& ch : mapped) {
        if (!keptUnits.contains(ch.unicode())) {
            ch = QLatin1Char(' ');
        }
    }
    const QString expected =
        mapped.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    FUZZ_CHECK(result == expected, context() + "\nexpected " + fuzz::shown(expected));
    return 0;
}
