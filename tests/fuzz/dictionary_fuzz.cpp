// The dictionary loaders zidian_pk10_2x, _3x and _4x over arbitrary texts and arrays of
// arbitrary (small) shapes, every element kind, and values that are no array at all.
//
// Input: a byte for the loader (2, 3 or 4 groups) and the element kind; a byte for what
// the variant holds (an array of the loader's dimensions, one of 1 to 5 dimensions, or a
// text); two bytes for each dimension's lower bound (-20 to 235) and extent (1 to 16, at
// most 4096 cells in all); then the dictionary text (fuzzText, see fuzzsupport.h).
//
// Properties: no loader throws; the variant still holds an array of the same kind and
// bounds, or the same non-array value; another variant holding the same array before the
// load is left as it was; and the array equals the one worked out here: the cells named
// by the records, each group read as its number (spaces first, then the longest decimal
// prefix, rounded half to even), set to 1 in the element kind, up to the first record that
// names a cell outside the bounds. Cells nobody named keep their value, so a write outside
// the record's cell fails the comparison, and one outside the array fails AddressSanitizer.

#include "fuzzsupport.h"

#include "utility/mycode.h"
#include "utility/varray.h"

#include <cmath>
#include <exception>

namespace {

using Kind = VArray::ElementKind;

bool isDigit(QChar ch) {
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

// The number a two-character group reads as.
qint32 groupValue(QStringView group) {
    qsizetype at = 0;
    while (at < group.size() && group[at] == QLatin1Char(' ')) {
        ++at;
    }
    const QStringView rest = group.mid(at);
    if (rest.isEmpty()) {
        return 0;
    }
    if (isDigit(rest[0])) {
        if (rest.size() == 2 && isDigit(rest[1])) {
            return (rest[0].unicode() - u'0') * 10 + (rest[1].unicode() - u'0');
        }
        return rest[0].unicode() - u'0';  // followed by a point, a letter, anything
    }
    if (rest.size() == 2 && (rest[0] == QLatin1Char('+') || rest[0] == QLatin1Char('-')) &&
        isDigit(rest[1])) {
        const qint32 digit = rest[1].unicode() - u'0';
        return rest[0] == QLatin1Char('-') ? -digit : digit;
    }
    if (rest.size() == 2 && rest[0] == QLatin1Char('.') && isDigit(rest[1])) {
        return rest[1].unicode() - u'0' > 5 ? 1 : 0;  // 0.5 rounds to the even 0
    }
    return 0;
}

QVariant oneOfKind(Kind kind) {
    switch (kind) {
        case Kind::Byte:
            return QVariant::fromValue<quint8>(1);
        case Kind::Int16:
            return QVariant::fromValue<qint16>(1);
        case Kind::Int32:
            return QVariant::fromValue<qint32>(1);
        case Kind::Single:
            return QVariant::fromValue<float>(1.0f);
        case Kind::Double:
            return QVariant::fromValue<double>(1.0);
        case Kind::Text:
            return QVariant(QStringLiteral("1"));
        case Kind::Variant:
            return QVariant::fromValue<qint16>(1);
    }
    return {};
}

bool inBounds(const VArray& array, const QList<qint32>& cell) {
    for (qsizetype d = 0; d < cell.size(); ++d) {
        const VArray::Bound bound = array.bounds().at(d);
        if (cell.at(d) < bound.lower || cell.at(d) > bound.upper) {
            return false;
        }
    }
    return true;
}

std::string describe(const VArray& array) {
    std::string out = "kind " + std::to_string(int(array.elementKind())) + " bounds";
    for (const VArray::Bound& bound : array.bounds()) {
        out += " " + std::to_string(bound.lower) + ".." + std::to_string(bound.upper);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const int groups = 2 + data[0] % 3;
    const auto kind = Kind(data[0] / 3 % 7);
    const bool holdsText = data[1] % 16 == 0;
    const int dimensions = data[1] % 16 == 1 ? 1 + data[1] / 16 % 5 : groups;
    std::size_t at = 2;
    QList<VArray::Bound> bounds;
    qsizetype cells = 1;
    for (int d = 0; d < dimensions; ++d) {
        const qint32 lower = at < size ? qint32(data[at]) - 20 : 0;
        qint32 extent = at + 1 < size ? 1 + data[at + 1] % 16 : 10;
        extent = qint32(std::min<qsizetype>(extent, 4096 / cells));
        cells *= extent;
        bounds.append({lower, lower + extent - 1});
        at += 2;
    }
    at = std::min(at, size);
    const QString text = fuzz::fuzzText(data + at, size - at);

    const VArray original(kind, bounds);
    QVariant a = holdsText ? QVariant(text.left(8)) : QVariant::fromValue(original);
    const QVariant before = a;
    const QVariant shared = a;  // shares the array's cells until the load writes

    mycode code;
    bool threw = false;
    try {
        switch (groups) {
            case 2:
                code.zidian_pk10_2x(a, text);
                break;
            case 3:
                code.zidian_pk10_3x(a, text);
                break;
            default:
                code.zidian_pk10_4x(a, text);
                break;
        }
    } catch (const std::exception&) {
        threw = true;
    } catch (...) {
        threw = true;
    }
    const auto context = [&] {
        return "groups " + std::to_string(groups) + (holdsText ? " into a text " : " into ") +
               describe(original) + "\ntext " + fuzz::shown(text);
    };
    FUZZ_CHECK(!threw, context());
    FUZZ_CHECK(shared == before, context());
    if (holdsText || dimensions != groups) {
        FUZZ_CHECK(a == before, context());
        return 0;
    }
    FUZZ_CHECK(a.metaType() == QMetaType::fromType<VArray>(), context());
    const VArray loaded = a.value<VArray>();
    FUZZ_CHECK(loaded.elementKind() == kind && loaded.bounds() == bounds &&
                   loaded.cellCount() == original.cellCount(),
               context());

    VArray expected = original;
    const QVariant one = oneOfKind(kind);
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (line.size() != 2 * groups) {
            continue;
        }
        QList<qint32> cell;
        for (int g = 0; g < groups; ++g) {
            cell.append(groupValue(QStringView(line).mid(2 * g, 2)));
        }
        if (!inBounds(expected, cell)) {
            break;
        }
        expected.set(cell, one);
    }
    FUZZ_CHECK(loaded == expected, context());
    return 0;
}
