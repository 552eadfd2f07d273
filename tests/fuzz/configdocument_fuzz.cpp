// The configuration document: configdoc::tagValue, readNumber and applyDocument, the
// operators' check (client::checkDocument) and its quoting (client::quoted).
//
// Input: the document (fuzzText, see fuzzsupport.h). Besides the document's own tags, one
// more tag is cut out of the document itself, so that it occurs.
//
// Properties:
// - tagValue: absent exactly when the tag does not occur; a value is the text right after
//   the tag's first occurrence, holds no copy of the tag, and ends at the document's end or
//   right before the next copy.
// - readNumber never gives NaN, gives back every whole number it is shown, and reads a
//   "-" in front as the negative of the number that follows.
// - applyDocument takes its steps in the fixed order (title, version and upgrade, notice,
//   announcements 1 to 5, link buttons 1 and 2), each tag once, each with the value
//   tagValue finds; it stops with Failure 9 exactly where a stop is noted, and nothing
//   follows a stop or the end of the program (documentsteps.h).
// - checkDocument refuses a document without "[ok]"; otherwise it reports one line per step
//   and says "applied" exactly when applying ran to the end; no line of the report holds a
//   control character, a raw line break or a direction override.
// - quoted() output holds none of those either, and unquoting it gives the value back.

#include "documentsteps.h"
#include "fuzzsupport.h"

#include "client/configdocument.h"
#include "client/documentcheck.h"
#include "client/terminalquoting.h"
#include "platform/failure.h"
#include "platform/httpclient.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The units that may not stand in a report line as they are.
bool isUnsafe(char16_t unit) {
    return unit < 0x20 || (unit >= 0x7F && unit < 0xA0) || unit == 0x2028 || unit == 0x2029 ||
           unit == 0x200E || unit == 0x200F || (unit >= 0x202A && unit <= 0x202E) ||
           (unit >= 0x2066 && unit <= 0x2069) || unit == 0xFEFF;
}

// The first unsafe unit of text, or a lone surrogate half; -1 when there is none.
qsizetype firstUnsafe(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (isUnsafe(unit) || QChar::isSurrogate(unit)) {
            return i;
        }
    }
    return -1;
}

// Reads quoted()'s output back; nothing when it is not of that form.
std::optional<QString> unquoted(const QString& text) {
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"'))) {
        return std::nullopt;
    }
    QString out;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('"')) {
            return std::nullopt;  // a quote inside must be escaped
        }
        if (ch != QLatin1Char('\\')) {
            out += ch;
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('\\') || next == QLatin1Char('"')) {
            out += next;
        } else if (next == QLatin1Char('n')) {
            out += QLatin1Char('\n');
        } else if (next == QLatin1Char('r')) {
            out += QLatin1Char('\r');
        } else if (next == QLatin1Char('t')) {
            out += QLatin1Char('\t');
        } else if (next == QLatin1Char('u') && i + 4 < text.size()) {
            bool ok = false;
            const uint unit = text.mid(i + 1, 4).toUInt(&ok, 16);
            if (!ok) {
                return std::nullopt;
            }
            out += QChar(char16_t(unit));
            i += 4;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

void checkQuoted(const QString& value) {
    const QString quoted = client::quoted(value);
    const auto context = [&] {
        return "value " + fuzz::shown(value) + "\nquoted " + fuzz::shown(quoted);
    };
    FUZZ_CHECK(firstUnsafe(quoted) < 0, context());
    const std::optional<QString> back = unquoted(quoted);
    FUZZ_CHECK(back.has_value() && *back == value, context());
}

// Where the tag first occurs, by plain comparison of units.
qsizetype naiveIndexOf(const QString& document, const QString& tag, qsizetype from) {
    for (qsizetype i = from; i + tag.size() <= document.size(); ++i) {
        if (QStringView(document).mid(i, tag.size()) == tag) {
            return i;
        }
    }
    return -1;
}

void checkTagValue(const QString& document, const QString& tag) {
    const std::optional<QString> value = configdoc::tagValue(document, tag);
    const auto context = [&] {
        return "document " + fuzz::shown(document) + "\ntag " + fuzz::shown(tag) + "\nvalue " +
               (value ? fuzz::shown(*value) : std::string("(absent)"));
    };
    const qsizetype first = tag.isEmpty() ? -1 : naiveIndexOf(document, tag, 0);
    FUZZ_CHECK(value.has_value() == (first >= 0), context());
    if (!value) {
        return;
    }
    const qsizetype start = first + tag.size();
    FUZZ_CHECK(QStringView(document).mid(start).startsWith(*value), context());
    FUZZ_CHECK(!value->contains(tag), context());
    const qsizetype end = start + value->size();
    FUZZ_CHECK(end == document.size() ? naiveIndexOf(document, tag, start) < 0
                                      : QStringView(document).mid(end).startsWith(tag),
               context());
}

void checkNumber(const QString& text) {
    const double number = configdoc::readNumber(text);
    FUZZ_CHECK(!std::isnan(number), "text " + fuzz::shown(text));
    // What follows the blanks decides whether a leading "-" makes a negative number.
    qsizetype first = 0;
    while (first < text.size() &&
           (text.at(first) == QLatin1Char(' ') || text.at(first) == QLatin1Char('\t') ||
            text.at(first) == QLatin1Char('\n'))) {
        ++first;
    }
    if (first < text.size() && (text.at(first).isDigit() || text.at(first) == QLatin1Char('.')) &&
        text.at(first).unicode() < 0x80) {
        const double negative = configdoc::readNumber(QLatin1Char('-') + text);
        FUZZ_CHECK(negative == -number, "text " + fuzz::shown(text) + "\nread " +
                                            std::to_string(number) + ", with a minus " +
                                            std::to_string(negative));
    }
}

void checkReport(const QString& document, qint64 replyBytes, const std::vector<fuzz::Step>& steps,
                 bool appliedWhole) {
    const client::DocumentCheck check = client::checkDocument(document, replyBytes);
    std::string lines;
    for (const QString& line : check.lines) {
        lines += "  " + fuzz::shown(line) + "\n";
    }
    const auto context = [&] {
        return "document " + fuzz::shown(document) + "\nreply bytes " + std::to_string(replyBytes) +
               "\nreport\n" + lines;
    };
    FUZZ_CHECK(!check.lines.isEmpty(), context());
    for (const QString& line : check.lines) {
        FUZZ_CHECK(firstUnsafe(line) < 0, context());
    }
    const bool applied = check.outcome == client::DocumentCheck::Outcome::Applied;
    if (replyBytes > platform::HttpLimits{}.maxBodyBytes ||
        !document.contains(QLatin1String("[ok]"))) {
        FUZZ_CHECK(!applied && check.lines.size() == 1 &&
                       check.lines.first().startsWith(QLatin1String("stop: ")),
                   context());
        return;
    }
    FUZZ_CHECK(applied == appliedWhole, context());
    FUZZ_CHECK(check.lines.first().startsWith(QLatin1String("marker: ")), context());
    FUZZ_CHECK(check.lines.last().startsWith(QLatin1String("applied: ")) == applied, context());
    // One line for each step, but for the missing upgrade address, which its stop reports.
    qsizetype expected = 1 + (applied ? 1 : 0);
    for (const fuzz::Step& step : steps) {
        expected +=
            step.kind == fuzz::Step::Absent && step.value == QLatin1String("[shengji]") ? 0 : 1;
    }
    FUZZ_CHECK(check.lines.size() == expected, context() + "expected " + std::to_string(expected) +
                                                   " lines\n" + fuzz::describe(steps));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString document = fuzz::fuzzText(data, size);

    // A tag cut out of the document, so that it occurs at least once.
    QString cut;
    if (!document.isEmpty()) {
        const qsizetype at = qsizetype((size * 7919) % std::size_t(document.size()));
        cut = document.mid(at, 1 + qsizetype(size % 7));
    }
    QStringList tags = {cut, QString()};
    for (const char* tag : {"[ok]", "[biaoti]", "[banben]", "[shengji]", "[news]", "[wz1]", "[wz5]",
                            "[n1]", "[n2]", "[*]"}) {
        tags << QString::fromLatin1(tag);
    }
    for (const QString& tag : tags) {
        checkTagValue(document, tag);
        if (const auto value = configdoc::tagValue(document, tag)) {
            checkNumber(*value);
            checkQuoted(*value);
        }
    }
    checkNumber(document);
    checkNumber(cut);
    checkQuoted(document);

    // Whole numbers read back as themselves, as far as a double holds them exactly.
    if (size >= 8) {
        qint64 whole = 0;
        for (int i = 0; i < 8; ++i) {
            whole = whole << 8 | data[i];
        }
        whole %= qint64(1) << 53;
        FUZZ_CHECK(configdoc::readNumber(QString::number(whole)) == double(whole),
                   "number " + std::to_string(whole));
    }

    std::vector<fuzz::Step> steps;
    const bool appliedWhole = fuzz::checkApplying(document, steps);
    checkReport(document, qint64(size), steps, appliedWhole);
    if (size % 64 == 0) {
        checkReport(document, platform::HttpLimits{}.maxBodyBytes + 1, steps, appliedWhole);
    }
    return 0;
}
