// VArray, and the dictionary loaders zidian_pk10_2x, zidian_pk10_3x and zidian_pk10_4x
// writing into it.
//
// A load is checked against a whole array: the expected one starts as a copy of what the
// loader was given, with the cells that the records name set by hand, so that a cell set
// by mistake fails the comparison as surely as one left out.

#include "support/failures.h"
#include "utility/mycode.h"
#include "utility/varray.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <limits>

using Kind = VArray::ElementKind;
using Cell = QList<qint32>;

// Test columns and variants carry these types through Qt's meta-type system. The macro has to
// stand outside any namespace, hence its place above the anonymous one.
Q_DECLARE_METATYPE(VArray::ElementKind)
Q_DECLARE_METATYPE(VArray::Bound)

namespace {

// An array whose dimensions all run from lower to upper.
VArray cube(Kind kind, int dimensions, qint32 lower, qint32 upper) {
    // Repeats one bound for each dimension: two dimensions of 0 to 99 make 100 * 100 = 10000
    // cells.
    return VArray(kind, QList<VArray::Bound>(dimensions, VArray::Bound{lower, upper}));
}

// The loader for records of the given number of groups.
void load(int groups, QVariant& a, const QString& text) {
    // A new object for each call, so nothing held in one can pass from load to load.
    mycode code;
    switch (groups) {
        case 2:
            code.zidian_pk10_2x(a, text);
            break;
        case 3:
            code.zidian_pk10_3x(a, text);
            break;
        case 4:
            code.zidian_pk10_4x(a, text);
            break;
        default:
            // QFAIL records the failure and returns from this helper only; the calling test goes
            // on to its own checks.
            QFAIL("no loader for that many groups");
    }
}

// The line of the record for cell, each index written with two digits.
QString recordOf(const Cell& cell) {
    // Concatenates the indices without separators: Cell{1, 20} gives "0120".
    QString line;
    for (const qint32 index : cell) {
        // The width pads but doesn't cut. An index of 100 would take three characters, shift the
        // groups after it and make the line too long, so callers stay within 0 to 99.
        line += QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
    }
    return line;
}

// The type matters as much as the value: a Variant cell keeps what it is given, so a plain
// QVariant(1), which holds a 32-bit int, would not match in the meta-type comparisons.
const QVariant kOne = QVariant::fromValue<qint16>(1);

}  // namespace

// Tests VArray by itself first and the three loaders after it. The order helps in reading
// failures, because the loader tests build their expected arrays with VArray's own copy, set and
// comparison: if those are broken, look at the earlier tests first.
class DictionaryTest : public QObject {
    Q_OBJECT

private slots:
    void describesItsShape_data();
    void describesItsShape();
    void freshCellsHoldTheKindsEmptyValue_data();
    void freshCellsHoldTheKindsEmptyValue();
    void refusesBoundsThatCannotBe_data();
    void refusesBoundsThatCannotBe();
    void refusesCellsOutsideTheArray_data();
    void refusesCellsOutsideTheArray();
    void givesEveryIndexCombinationItsOwnCell();
    void convertsWhatItStores_data();
    void convertsWhatItStores();
    void copiesAreIndependent();
    void travelsInAVariant();

    void loadsRecords_data();
    void loadsRecords();
    void storesOneInEveryElementKind_data();
    void storesOneInEveryElementKind();
    void leavesAnythingButAnArrayAlone_data();
    void leavesAnythingButAnArrayAlone();
    void leavesAnArrayOfOtherDimensionsAlone_data();
    void leavesAnArrayOfOtherDimensionsAlone();
    void leavesOtherCopiesOfTheVariantAlone();
    void loadsEveryRecordOfAFullDictionary();
    void loadsASampleAmongSkippedLines_data();
    void loadsASampleAmongSkippedLines();
};

void DictionaryTest::describesItsShape_data() {
    QTest::addColumn<QList<VArray::Bound>>("bounds");
    QTest::addColumn<qsizetype>("cells");

    // The expected count is the product of upper - lower + 1 over the dimensions, so 0 to 9 has 10
    // cells.
    QTest::newRow("one dimension from 0") << QList<VArray::Bound>{{0, 9}} << qsizetype(10);
    QTest::newRow("one cell") << QList<VArray::Bound>{{7, 7}} << qsizetype(1);
    // -5 to -1 has 5 indices and 3 to 4 has 2, which makes 10 cells.
    QTest::newRow("negative bounds") << QList<VArray::Bound>{{-5, -1}, {3, 4}} << qsizetype(10);
    QTest::newRow("across zero") << QList<VArray::Bound>{{-2, 2}, {-1, 1}} << qsizetype(15);
    QTest::newRow("four dimensions of 0 to 9")
        << QList<VArray::Bound>(4, VArray::Bound{0, 9}) << qsizetype(10000);
    // The extents are 2, 3, 2, 5 and 2, and their product is 120. Unequal extents show a dimension
    // that is dropped or counted twice.
    QTest::newRow("five dimensions")
        << QList<VArray::Bound>{{1, 2}, {1, 3}, {0, 1}, {5, 9}, {-1, 0}} << qsizetype(120);
    // Lower and upper are equal at both ends of the 32-bit range, so each extent is 1 however
    // large the bounds are.
    QTest::newRow("the widest 32-bit index range in one cell")
        << QList<VArray::Bound>{{std::numeric_limits<qint32>::max(),
                                 std::numeric_limits<qint32>::max()},
                                {std::numeric_limits<qint32>::min(),
                                 std::numeric_limits<qint32>::min()}}
        << qsizetype(1);
    // A product over no dimensions would come to 1, but an array without dimensions has no cells.
    QTest::newRow("no dimensions") << QList<VArray::Bound>{} << qsizetype(0);
}

void DictionaryTest::describesItsShape() {
    QFETCH(QList<VArray::Bound>, bounds);
    QFETCH(qsizetype, cells);

    const VArray array(Kind::Int32, bounds);
    QCOMPARE(array.elementKind(), Kind::Int32);
    // The kind, the number of dimensions and the bounds must come back as given, negative bounds
    // included, and not shifted to start at 0.
    QCOMPARE(array.dimensions(), int(bounds.size()));
    QCOMPARE(array.bounds(), bounds);
    QCOMPARE(array.cellCount(), cells);
}

void DictionaryTest::freshCellsHoldTheKindsEmptyValue_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QVariant>("empty");

    QTest::newRow("byte") << Kind::Byte << QVariant::fromValue<quint8>(0);
    QTest::newRow("16-bit integer") << Kind::Int16 << QVariant::fromValue<qint16>(0);
    QTest::newRow("32-bit integer") << Kind::Int32 << QVariant::fromValue<qint32>(0);
    QTest::newRow("single") << Kind::Single << QVariant::fromValue<float>(0.0f);
    QTest::newRow("double") << Kind::Double << QVariant::fromValue<double>(0.0);
    QTest::newRow("text") << Kind::Text << QVariant::fromValue(QString());
    // A Variant cell starts as an invalid QVariant, not as a zero or an empty text.
    QTest::newRow("variant") << Kind::Variant << QVariant();
}

void DictionaryTest::freshCellsHoldTheKindsEmptyValue() {
    QFETCH(Kind, kind);
    QFETCH(QVariant, empty);

    // Neither dimension starts at 0, so the loops visit the six cells by their real indices.
    const VArray array(kind, {{-1, 1}, {2, 3}});
    for (qint32 i = -1; i <= 1; ++i) {
        for (qint32 j = 2; j <= 3; ++j) {
            const QVariant cell = array.at({i, j});
            // The type is compared separately because QVariant's equality converts between numeric
            // types: a quint8 0 equals an int 0.
            QCOMPARE(cell.metaType(), empty.metaType());
            QCOMPARE(cell, empty);
        }
    }
}

void DictionaryTest::refusesBoundsThatCannotBe_data() {
    QTest::addColumn<QList<VArray::Bound>>("bounds");
    QTest::addColumn<int>("failure");

    const qint32 min = std::numeric_limits<qint32>::min();
    const qint32 max = std::numeric_limits<qint32>::max();
    // The extent formula gives 0 for 1 to 0, yet this must be refused and not treated as an array
    // without cells.
    QTest::newRow("lower above upper") << QList<VArray::Bound>{{1, 0}} << 9;
    // The first two dimensions are valid, so checking only the first would miss the bad one.
    QTest::newRow("lower above upper in the last dimension")
        << QList<VArray::Bound>{{0, 9}, {0, 9}, {-1, -2}} << 9;
    // Each dimension has 2^32 indices. Two of them multiply to 2^64, which wraps to 0 in 64 bits,
    // so the count must be checked for overflow while it is built up and not afterwards.
    QTest::newRow("more cells than memory can address")
        << QList<VArray::Bound>(4, VArray::Bound{min, max}) << 6;
}

void DictionaryTest::refusesBoundsThatCannotBe() {
    QFETCH(QList<VArray::Bound>, bounds);
    QFETCH(int, failure);

    // The lambda only constructs the array, so the failure number has to come from the constructor
    // itself.
    QCOMPARE(failureOf([&] { static_cast<void>(VArray(Kind::Byte, bounds)); }), failure);
}

void DictionaryTest::refusesCellsOutsideTheArray_data() {
    QTest::addColumn<Cell>("indices");

    QTest::newRow("below the first lower bound") << Cell{-3, 10};
    QTest::newRow("above the first upper bound") << Cell{4, 10};
    // Each index must be checked against its own dimension. With the last index running fastest,
    // {0, 9} would land at offset 2 * 3 - 1 = 5, which is a real cell among the 18, so a check of
    // the offset alone would let it through.
    QTest::newRow("below the second lower bound") << Cell{0, 9};
    QTest::newRow("above the second upper bound") << Cell{0, 13};
    QTest::newRow("both outside") << Cell{100, -100};
    QTest::newRow("the 32-bit extremes")
        << Cell{std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    // The number of indices has to equal the number of dimensions; a missing one isn't taken as
    // the lower bound, nor is an extra one ignored.
    QTest::newRow("one index too few") << Cell{0};
    QTest::newRow("one index too many") << Cell{0, 10, 0};
    QTest::newRow("no index") << Cell{};
}

void DictionaryTest::refusesCellsOutsideTheArray() {
    QFETCH(Cell, indices);

    VArray array(Kind::Int16, {{-2, 3}, {10, 12}});
    // Marks the first and last cells, so that a stray write to either end shows in the final
    // comparison.
    array.set({-2, 10}, 5);
    array.set({3, 12}, 6);
    const VArray before = array;
    QCOMPARE(failureOf([&] { array.at(indices); }), 9);
    // Reading and writing fail with the same number, and a refused write must leave the array as
    // it was.
    QCOMPARE(failureOf([&] { array.set(indices, kOne); }), 9);
    QCOMPARE(array, before);
}

void DictionaryTest::givesEveryIndexCombinationItsOwnCell() {
    VArray array(Kind::Int32, {{-1, 1}, {0, 2}, {5, 6}, {-7, -7}});
    // Gives each combination a different number, since j and k each fit in one decimal digit: (0,
    // 2, 5) gives 100 + 20 + 5 = 125.
    auto numberOf = [](qint32 i, qint32 j, qint32 k) { return (i + 1) * 100 + j * 10 + k; };
    // All 18 cells are written before any is read. If two combinations shared a cell, the later
    // number would have replaced the earlier one by the time the second loop looks.
    for (qint32 i = -1; i <= 1; ++i) {
        for (qint32 j = 0; j <= 2; ++j) {
            for (qint32 k = 5; k <= 6; ++k) {
                array.set({i, j, k, -7}, numberOf(i, j, k));
            }
        }
    }
    for (qint32 i = -1; i <= 1; ++i) {
        for (qint32 j = 0; j <= 2; ++j) {
            for (qint32 k = 5; k <= 6; ++k) {
                QCOMPARE(array.at({i, j, k, -7}), QVariant::fromValue<qint32>(numberOf(i, j, k)));
            }
        }
    }

    // An array without dimensions has no cell at all.
    VArray none;
    // The empty index list has as many indices as this array has dimensions, yet it must not reach
    // a cell: reading and writing both fail.
    QCOMPARE(none.cellCount(), qsizetype(0));
    QCOMPARE(failureOf([&] { none.at({}); }), 9);
    QCOMPARE(failureOf([&] { none.set({}, kOne); }), 9);
}

void DictionaryTest::convertsWhatItStores_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored");  // what the cell holds afterwards
    QTest::addColumn<int>("failure");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // These build expected values with the exact type of the cell, because the test compares types
    // as well as values.
    auto byte = [](int v) { return QVariant::fromValue<quint8>(quint8(v)); };
    auto int16 = [](int v) { return QVariant::fromValue<qint16>(qint16(v)); };
    auto int32 = [](qint32 v) { return QVariant::fromValue<qint32>(v); };
    // Where the store fails, the cell keeps the 42 it was given first.
    const QVariant untouchedByte = byte(42);

    // In the last column, 0 means that the store succeeds. Rows that fail give 6 for a number out
    // of the kind's range and 13 for a value that isn't accepted as a number.
    QTest::newRow("byte: the 16-bit 1") << Kind::Byte << kOne << byte(1) << 0;
    QTest::newRow("byte: 0") << Kind::Byte << QVariant(0) << byte(0) << 0;
    QTest::newRow("byte: 255") << Kind::Byte << QVariant(255) << byte(255) << 0;
    QTest::newRow("byte: 256") << Kind::Byte << QVariant(256) << untouchedByte << 6;
    QTest::newRow("byte: -1") << Kind::Byte << QVariant(-1) << untouchedByte << 6;
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Rounding halves up would
    // give 3 for the first.
    QTest::newRow("byte: 2.5 to even") << Kind::Byte << QVariant(2.5) << byte(2) << 0;
    QTest::newRow("byte: 3.5 to even") << Kind::Byte << QVariant(3.5) << byte(4) << 0;
    QTest::newRow("byte: 2.6") << Kind::Byte << QVariant(2.6) << byte(3) << 0;
    // Rounding comes before the range check. -0.4 is below 0 but becomes 0 and fits, while -0.6
    // becomes -1 and doesn't.
    QTest::newRow("byte: -0.4 rounds into range") << Kind::Byte << QVariant(-0.4) << byte(0) << 0;
    QTest::newRow("byte: -0.5 rounds to 0") << Kind::Byte << QVariant(-0.5) << byte(0) << 0;
    QTest::newRow("byte: -0.6 rounds out of range")
        << Kind::Byte << QVariant(-0.6) << untouchedByte << 6;
    // 255.5 lies halfway between 255 and 256 and goes to the even 256, one above the largest byte.
    QTest::newRow("byte: 255.5 rounds to 256")
        << Kind::Byte << QVariant(255.5) << untouchedByte << 6;
    // Comparisons with NaN are false, so a check written as "below 0 or above 255" would let it
    // pass; it has to be caught as out of range.
    QTest::newRow("byte: NaN") << Kind::Byte << QVariant(nan) << untouchedByte << 6;
    QTest::newRow("byte: infinity") << Kind::Byte << QVariant(infinity) << untouchedByte << 6;
    QTest::newRow("byte: a text of digits")
        << Kind::Byte << QVariant(QStringLiteral("12")) << byte(12) << 0;
    QTest::newRow("byte: a text with spaces around")
        << Kind::Byte << QVariant(QStringLiteral(" 7 ")) << byte(7) << 0;
    QTest::newRow("byte: a text with an exponent")
        << Kind::Byte << QVariant(QStringLiteral("1e2")) << byte(100) << 0;
    // Texts become a number first and then follow the same rounding, so "4.5" ends as 4.
    QTest::newRow("byte: a text of a fraction")
        << Kind::Byte << QVariant(QStringLiteral("4.5")) << byte(4) << 0;
    // The text is a valid number that doesn't fit, hence 6 and not the 13 of a text that can't be
    // read.
    QTest::newRow("byte: a text too large")
        << Kind::Byte << QVariant(QStringLiteral("300")) << untouchedByte << 6;
    QTest::newRow("byte: a text that is no number")
        << Kind::Byte << QVariant(QStringLiteral("abc")) << untouchedByte << 13;
    QTest::newRow("byte: a number followed by letters")
        << Kind::Byte << QVariant(QStringLiteral("12abc")) << untouchedByte << 13;
    // An empty text is refused, unlike the empty variant in the row below, which is stored as 0.
    QTest::newRow("byte: the empty text")
        << Kind::Byte << QVariant(QString()) << untouchedByte << 13;
    QTest::newRow("byte: an empty variant") << Kind::Byte << QVariant() << byte(0) << 0;
    // A bool isn't taken as 0 or 1: the numeric and text kinds refuse it, and only a Variant cell
    // keeps it.
    QTest::newRow("byte: a bool") << Kind::Byte << QVariant(true) << untouchedByte << 13;
    QTest::newRow("byte: a list") << Kind::Byte << QVariant(QStringList{QStringLiteral("1")})
                                  << untouchedByte << 13;
    QTest::newRow("byte: from an unsigned 64-bit")
        << Kind::Byte << QVariant::fromValue<quint64>(200) << byte(200) << 0;
    // A char is stored by its code, 65 for 'A', and not parsed as a text.
    QTest::newRow("byte: from a char")
        << Kind::Byte << QVariant::fromValue<char>('A') << byte(65) << 0;

    QTest::newRow("16-bit: the 16-bit 1") << Kind::Int16 << kOne << int16(1) << 0;
    QTest::newRow("16-bit: 32767") << Kind::Int16 << QVariant(32767) << int16(32767) << 0;
    QTest::newRow("16-bit: 32768") << Kind::Int16 << QVariant(32768) << int16(42) << 6;
    QTest::newRow("16-bit: -32768") << Kind::Int16 << QVariant(-32768) << int16(-32768) << 0;
    QTest::newRow("16-bit: -32769") << Kind::Int16 << QVariant(-32769) << int16(42) << 6;
    // The even rule decides at both limits: -32768.5 goes to -32768 and fits, while 32767.5 goes
    // to 32768 and doesn't.
    QTest::newRow("16-bit: -32768.5 to even")
        << Kind::Int16 << QVariant(-32768.5) << int16(-32768) << 0;
    QTest::newRow("16-bit: 32767.5 to even, out of range")
        << Kind::Int16 << QVariant(32767.5) << int16(42) << 6;
    QTest::newRow("16-bit: -2.5 to even") << Kind::Int16 << QVariant(-2.5) << int16(-2) << 0;
    QTest::newRow("16-bit: a negative text")
        << Kind::Int16 << QVariant(QStringLiteral("-123")) << int16(-123) << 0;
    QTest::newRow("16-bit: a Chinese text")
        << Kind::Int16 << QVariant(QStringLiteral("一")) << int16(42) << 13;

    QTest::newRow("32-bit: the 16-bit 1") << Kind::Int32 << kOne << int32(1) << 0;
    // Values around the 32-bit limits are given as 64-bit integers, so that one above and one
    // below the range can be expressed.
    QTest::newRow("32-bit: the largest")
        << Kind::Int32 << QVariant::fromValue<qint64>(2147483647) << int32(2147483647) << 0;
    QTest::newRow("32-bit: one above the largest")
        << Kind::Int32 << QVariant::fromValue<qint64>(2147483648LL) << int32(42) << 6;
    QTest::newRow("32-bit: the smallest")
        << Kind::Int32 << QVariant::fromValue<qint64>(-2147483648LL)
        << int32(std::numeric_limits<qint32>::min()) << 0;
    QTest::newRow("32-bit: one below the smallest")
        << Kind::Int32 << QVariant::fromValue<qint64>(-2147483649LL) << int32(42) << 6;
    // Read as a signed 64-bit number this would be -1, which fits a 32-bit cell. It must be judged
    // as the large unsigned value it is.
    QTest::newRow("32-bit: the largest unsigned 64-bit")
        << Kind::Int32 << QVariant::fromValue(std::numeric_limits<quint64>::max()) << int32(42)
        << 6;
    QTest::newRow("32-bit: 1.5 to even") << Kind::Int32 << QVariant(1.5) << int32(2) << 0;

    QTest::newRow("single: the 16-bit 1")
        << Kind::Single << kOne << QVariant::fromValue<float>(1.0f) << 0;
    QTest::newRow("single: a fraction")
        << Kind::Single << QVariant(2.25) << QVariant::fromValue<float>(2.25f) << 0;
    QTest::newRow("single: a text") << Kind::Single << QVariant(QStringLiteral("-0.5"))
                                    << QVariant::fromValue<float>(-0.5f) << 0;
    // The largest finite float is about 3.4e38, so 1e39 must fail and not turn silently into
    // infinity. An infinity that was given as such is kept, as a row below shows.
    QTest::newRow("single: beyond its range")
        << Kind::Single << QVariant(1e39) << QVariant::fromValue<float>(42.0f) << 6;
    QTest::newRow("single: beyond its range, negative")
        << Kind::Single << QVariant(-1e39) << QVariant::fromValue<float>(42.0f) << 6;
    QTest::newRow("single: infinity stays")
        << Kind::Single << QVariant(infinity)
        << QVariant::fromValue<float>(std::numeric_limits<float>::infinity()) << 0;
    QTest::newRow("single: a bool")
        << Kind::Single << QVariant(false) << QVariant::fromValue<float>(42.0f) << 13;

    QTest::newRow("double: the 16-bit 1")
        << Kind::Double << kOne << QVariant::fromValue<double>(1.0) << 0;
    QTest::newRow("double: no rounding")
        << Kind::Double << QVariant(2.5) << QVariant::fromValue<double>(2.5) << 0;
    QTest::newRow("double: beyond the single range")
        << Kind::Double << QVariant(1e300) << QVariant::fromValue<double>(1e300) << 0;
    QTest::newRow("double: a text") << Kind::Double << QVariant(QStringLiteral("1.5e3"))
                                    << QVariant::fromValue<double>(1500.0) << 0;
    QTest::newRow("double: a text that is no number")
        << Kind::Double << QVariant(QStringLiteral("x")) << QVariant::fromValue<double>(42.0) << 13;

    QTest::newRow("text: the 16-bit 1") << Kind::Text << kOne << QVariant(QStringLiteral("1")) << 0;
    QTest::newRow("text: a fraction")
        << Kind::Text << QVariant(2.5) << QVariant(QStringLiteral("2.5")) << 0;
    QTest::newRow("text: a text") << Kind::Text << QVariant(QStringLiteral("许小鹿"))
                                  << QVariant(QStringLiteral("许小鹿")) << 0;
    QTest::newRow("text: an empty variant") << Kind::Text << QVariant() << QVariant(QString()) << 0;
    // The earlier 42 was converted to text when it was stored, so the untouched cell holds "42".
    QTest::newRow("text: a bool") << Kind::Text << QVariant(true) << QVariant(QStringLiteral("42"))
                                  << 13;

    // Variant cells take values without conversion, so the type stored is the type given.
    QTest::newRow("variant: the 16-bit 1 stays 16-bit") << Kind::Variant << kOne << kOne << 0;
    QTest::newRow("variant: a text stays") << Kind::Variant << QVariant(QStringLiteral("0102"))
                                           << QVariant(QStringLiteral("0102")) << 0;
    QTest::newRow("variant: a list stays")
        << Kind::Variant << QVariant(QStringList{QStringLiteral("a")})
        << QVariant(QStringList{QStringLiteral("a")}) << 0;
    QTest::newRow("variant: a bool stays")
        << Kind::Variant << QVariant(true) << QVariant(true) << 0;
    QTest::newRow("variant: an empty variant") << Kind::Variant << QVariant() << QVariant() << 0;
}

void DictionaryTest::convertsWhatItStores() {
    QFETCH(Kind, kind);
    QFETCH(QVariant, value);
    QFETCH(QVariant, stored);
    QFETCH(int, failure);

    // The middle one of three cells is used, so that both neighbours can be compared with a fresh
    // cell of the same kind.
    VArray array(kind, {{1, 3}});
    // Gives the cell a value that differs from the kind's empty one. A failed store that cleared
    // the cell would then be noticed.
    array.set({2}, 42);
    QCOMPARE(failureOf([&] { array.set({2}, value); }), failure);
    const QVariant cell = array.at({2});
    QCOMPARE(cell.metaType(), stored.metaType());
    QCOMPARE(cell, stored);
    // The neighbours are separate cells.
    QCOMPARE(array.at({1}), VArray(kind, {{1, 1}}).at({1}));
    QCOMPARE(array.at({3}), VArray(kind, {{1, 1}}).at({1}));
}

void DictionaryTest::copiesAreIndependent() {
    VArray original(Kind::Int16, {{0, 10}, {0, 10}});
    original.set({1, 2}, kOne);
    VArray copy = original;
    // A copy equals its source before either is changed; from here on, each side is written once
    // and the other is checked.
    QCOMPARE(copy, original);

    copy.set({3, 4}, kOne);
    QCOMPARE(original.at({3, 4}), QVariant::fromValue<qint16>(0));
    QCOMPARE(copy.at({3, 4}), kOne);
    QVERIFY(copy != original);

    // The write now goes the other way, because a copy could be protected from one direction and
    // not from the other.
    original.set({1, 2}, 7);
    QCOMPARE(copy.at({1, 2}), kOne);
}

void DictionaryTest::travelsInAVariant() {
    VArray array(Kind::Text, {{0, 1}, {0, 1}});
    array.set({0, 1}, QStringLiteral("鹿"));
    const QVariant held = QVariant::fromValue(array);
    // The variant must hold the VArray type itself, not a list made out of its cells.
    QCOMPARE(held.metaType(), QMetaType::fromType<VArray>());
    QCOMPARE(held.value<VArray>(), array);
    QCOMPARE(held, QVariant::fromValue(array));

    // One changed cell is enough to make two variants unequal, so their comparison looks into the
    // array.
    VArray other = array;
    other.set({1, 1}, QStringLiteral("x"));
    QVERIFY(held != QVariant::fromValue(other));
    QVERIFY(held != QVariant::fromValue(VArray(Kind::Variant, {{0, 1}, {0, 1}})));
}

void DictionaryTest::loadsRecords_data() {
    QTest::addColumn<int>("groups");
    QTest::addColumn<qint32>("lower");  // every dimension's bounds
    QTest::addColumn<qint32>("upper");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Cell>>("cells");  // the cells that end up set

    // Shorthand for rows with two groups and bounds of 0 to 99. Rows that need other bounds or
    // more groups call newRow directly.
    auto row = [](const char* name, const QString& text, const QList<Cell>& cells) {
        QTest::newRow(name) << 2 << 0 << 99 << text << cells;
    };

    row("two records", QStringLiteral("0102\r\n0304"), {{1, 2}, {3, 4}});
    // Only CR LF together ends a line. Here the text stays one line of nine characters, and since
    // a record of two groups has exactly four, nothing is set.
    row("a line feed alone does not end a line", QStringLiteral("0102\n0304"), {});
    row("a carriage return alone does not end a line", QStringLiteral("0102\r0304"), {});
    row("LF CR is no line break", QStringLiteral("0102\n\r0304"), {});
    // The split leaves "0102" with a CR behind it, five characters, so the first record is lost
    // and the second is read.
    row("a CR before CR LF stays in the line", QStringLiteral("0102\r\r\n0304"), {{3, 4}});
    row("an LF before CR LF stays in the line", QStringLiteral("0102\n\r\n0304"), {{3, 4}});
    row("CR LF at the end", QStringLiteral("0102\r\n0304\r\n"), {{1, 2}, {3, 4}});
    row("CR LF at the start", QStringLiteral("\r\n0102"), {{1, 2}});
    row("empty lines between", QStringLiteral("0102\r\n\r\n\r\n0304"), {{1, 2}, {3, 4}});
    row("a line of three characters is skipped", QStringLiteral("010\r\n0304"), {{3, 4}});
    row("a line of five characters is skipped", QStringLiteral("01020\r\n0304"), {{3, 4}});
    row("a line of six characters is skipped", QStringLiteral("010203\r\n0304"), {{3, 4}});
    row("a line of one group is skipped", QStringLiteral("0304\r\n01"), {{3, 4}});
    // Lines aren't trimmed: the space counts as a character and makes five.
    row("a trailing space makes the line too long", QStringLiteral("0102 \r\n0304"), {{3, 4}});
    row("a record twice", QStringLiteral("0102\r\n0102"), {{1, 2}});
    row("the empty text", QString(), {});
    row("CR LF only", QStringLiteral("\r\n"), {});
    row("CR LF CR", QStringLiteral("\r\n\r"), {});
    row("the corners", QStringLiteral("0000\r\n9999\r\n0099\r\n9900"),
        {{0, 0}, {99, 99}, {0, 99}, {99, 0}});
    // Each group is two characters read as a number by themselves: " 7" is 7 and " 8" is 8.
    row("a space before a digit", QStringLiteral(" 7 8"), {{7, 8}});
    row("a space after a digit", QStringLiteral("7 8 "), {{7, 8}});
    row("two spaces read as 0", QStringLiteral("  05"), {{0, 5}});
    // The first group is a tab and a 7. Unlike a leading space, the tab isn't skipped, so reading
    // stops at once and gives 0, not 7.
    row("a tab is no space", QStringLiteral("\t701"), {{0, 1}});
    // The document's version skips blanks, tabs and line feeds anywhere; a group skips
    // leading spaces only.
    row("a line feed is no space", QStringLiteral("\n701"), {{0, 1}});
    row("a space between sign and digit reads as 0", QStringLiteral("- 07"), {{0, 7}});
    // The groups are "1 " and "e1". An exponent can't reach across the group boundary, and without
    // a digit before it the second group is 0.
    row("a space between digit and exponent", QStringLiteral("1 e1"), {{1, 0}});
    row("a plus sign", QStringLiteral("+1+2"), {{1, 2}});
    row("minus zero", QStringLiteral("-0-0"), {{0, 0}});
    row("a lone sign reads as 0", QStringLiteral("+ 5-"), {{0, 5}});
    // Each group is ".5", which is 0.5 and rounds to the even 0, so the record names cell (0, 0).
    row("a point and a five round to even", QStringLiteral(".5.5"), {{0, 0}});
    row("a digit and a point", QStringLiteral("5.6."), {{5, 6}});
    row("a lone point reads as 0", QStringLiteral(". 03"), {{0, 3}});
    // Splits into "1e" and "2E". An exponent letter with no digits after it is ignored, and the
    // digit before it counts.
    row("an exponent letter without digits", QStringLiteral("1e2E"), {{1, 2}});
    row("an exponent letter first", QStringLiteral("e102"), {{0, 2}});
    // The groups "0x" and "0A" each stop at the letter and give 0.
    row("hexadecimal is not read", QStringLiteral("0x0A"), {{0, 0}});
    row("&H hexadecimal is not read", QStringLiteral("&H0A"), {{0, 0}});
    row("a letter after a digit", QStringLiteral("3a4b"), {{3, 4}});
    row("letters read as 0", QStringLiteral("ab12"), {{0, 12}});
    row("full-width digits are no digits", QStringLiteral("０７01"), {{0, 1}});
    row("Chinese characters", QStringLiteral("一二03"), {{0, 3}});
    // Length is counted in UTF-16 units: the character outside the basic plane takes two, which
    // form the first group, and "01" is the second.
    row("a surrogate pair is two characters", QStringLiteral("\U0001F60001"), {{0, 1}});
    row("a zero character is no space", QString(QChar(0)) + QStringLiteral("901"), {{0, 1}});
    // The junk lines have 0, 2, 5, 1 and 2 characters, so none can be taken for a record of four,
    // and the three real records are all found.
    row("records among junk",
        QStringLiteral("\r\nxx\r\n0506\r\n许小鹿.陈\r\n0708\r\n\n\r\n99\r\n1011"),
        {{5, 6}, {7, 8}, {10, 11}});

    // The first failing record ends the load; the cells before it stay set.
    QTest::newRow("an index above the bounds stops the load")
        << 2 << 0 << 10 << QStringLiteral("0102\r\n0112\r\n0203") << QList<Cell>{{1, 2}};
    // The index 11 is above the upper bound of 10. The last record would fit, but it must not be
    // set, because loading has ended by then.
    QTest::newRow("the first index above the bounds")
        << 2 << 0 << 10 << QStringLiteral("0102\r\n1100\r\n0203") << QList<Cell>{{1, 2}};
    // "-101" has four characters and so is a record, with the groups -1 and 1; it fails on the
    // bounds, not on its length.
    QTest::newRow("a negative group stops the load")
        << 2 << 0 << 99 << QStringLiteral("0102\r\n-101\r\n0203") << QList<Cell>{{1, 2}};
    QTest::newRow("a negative group first sets nothing")
        << 2 << 0 << 99 << QStringLiteral("-101\r\n0203") << QList<Cell>{};
    // A negative index is wrong only when the bounds exclude it: "-102" sets (-1, 2), and "01-5"
    // sets (1, -5).
    QTest::newRow("a negative group within negative bounds")
        << 2 << -5 << 10 << QStringLiteral("-102\r\n01-5\r\n0203")
        << QList<Cell>{{-1, 2}, {1, -5}, {2, 3}};
    QTest::newRow("below a lower bound of 1")
        << 2 << 1 << 10 << QStringLiteral("0102\r\n0100\r\n0203") << QList<Cell>{{1, 2}};
    // ".5" rounds to 0 before the bounds are checked, and 0 lies below the lower bound of 1.
    QTest::newRow("a group rounding to 0 below a lower bound of 1")
        << 2 << 1 << 10 << QStringLiteral(".501\r\n0203") << QList<Cell>{};
    // "999" has the wrong length and is passed over without ending the load, so (5, 5) is still
    // set. "1212" has the right length but doesn't fit, and that ends it.
    QTest::newRow("skipped lines before the failure")
        << 2 << 0 << 10 << QStringLiteral("0102\r\n999\r\n0505\r\n1212\r\n0203")
        << QList<Cell>{{1, 2}, {5, 5}};

    QTest::newRow("three groups") << 3 << 0 << 99 << QStringLiteral("010203\r\n040506\r\n")
                                  << QList<Cell>{{1, 2, 3}, {4, 5, 6}};
    QTest::newRow("three groups: lines of two groups are skipped")
        << 3 << 0 << 99 << QStringLiteral("0102\r\n070809\r\n01020304") << QList<Cell>{{7, 8, 9}};
    // "01\n203" is one line of six characters: "01", a line feed with 2, and "03". The middle
    // group reads as 0.
    QTest::newRow("three groups: a lone line feed is part of a group")
        << 3 << 0 << 99 << QStringLiteral("01\n203") << QList<Cell>{{1, 0, 3}};
    QTest::newRow("three groups: odd groups")
        << 3 << 0 << 99 << QStringLiteral(" 1+2.5") << QList<Cell>{{1, 2, 0}};
    QTest::newRow("three groups: the third index out of bounds")
        << 3 << 0 << 10 << QStringLiteral("010203\r\n010211\r\n030303") << QList<Cell>{{1, 2, 3}};
    QTest::newRow("three groups: the empty text") << 3 << 0 << 99 << QString() << QList<Cell>{};

    // Bounds of 0 to 20 keep four dimensions at 21^4 = 194481 cells; 0 to 99 would need 100
    // million.
    QTest::newRow("four groups") << 4 << 0 << 20 << QStringLiteral("01020304\r\n20191817")
                                 << QList<Cell>{{1, 2, 3, 4}, {20, 19, 18, 17}};
    QTest::newRow("four groups: lines of other lengths are skipped")
        << 4 << 0 << 20 << QStringLiteral("010203\r\n0102030405\r\n05060708\r\n0102")
        << QList<Cell>{{5, 6, 7, 8}};
    QTest::newRow("four groups: the fourth index out of bounds")
        << 4 << 0 << 20 << QStringLiteral("01010101\r\n01010121\r\n02020202")
        << QList<Cell>{{1, 1, 1, 1}};
    // "-1010101" has the eight characters of a record, and its first group, -1, is below the
    // bounds. As it comes first, the array stays fresh.
    QTest::newRow("four groups: a negative group")
        << 4 << 0 << 20 << QStringLiteral("-1010101\r\n02020202") << QList<Cell>{};
    QTest::newRow("four groups: spaces")
        << 4 << 0 << 20 << QStringLiteral(" 1 2 3 4") << QList<Cell>{{1, 2, 3, 4}};
    QTest::newRow("four groups: the empty text") << 4 << 0 << 20 << QString() << QList<Cell>{};
}

void DictionaryTest::loadsRecords() {
    QFETCH(int, groups);
    QFETCH(qint32, lower);
    QFETCH(qint32, upper);
    QFETCH(QString, text);
    QFETCH(QList<Cell>, cells);

    const VArray fresh = cube(Kind::Int16, groups, lower, upper);
    // Starts from the same fresh array that the loader gets, so the final comparison covers
    // bounds, kind and every cell.
    VArray expected = fresh;
    for (const Cell& cell : cells) {
        expected.set(cell, kOne);
    }
    QVariant a = QVariant::fromValue(fresh);
    load(groups, a, text);
    // The loader changes the caller's variant in place, and it must still hold an array
    // afterwards, even when no line was usable.
    QCOMPARE(a.metaType(), QMetaType::fromType<VArray>());
    QCOMPARE(a.value<VArray>(), expected);
}

void DictionaryTest::storesOneInEveryElementKind_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QVariant>("one");  // the 16-bit 1 as the kind holds it

    QTest::newRow("16-bit integer") << Kind::Int16 << kOne;
    QTest::newRow("32-bit integer") << Kind::Int32 << QVariant::fromValue<qint32>(1);
    QTest::newRow("byte") << Kind::Byte << QVariant::fromValue<quint8>(1);
    QTest::newRow("single") << Kind::Single << QVariant::fromValue<float>(1.0f);
    QTest::newRow("double") << Kind::Double << QVariant::fromValue<double>(1.0);
    QTest::newRow("text") << Kind::Text << QVariant(QStringLiteral("1"));
    // Only this kind takes the loader's 1 without conversion, so the row shows which type the
    // loaders store.
    QTest::newRow("variant") << Kind::Variant << kOne;
}

void DictionaryTest::storesOneInEveryElementKind() {
    QFETCH(Kind, kind);
    QFETCH(QVariant, one);

    // One row runs all three loaders, since each has to store through the array's own conversion.
    for (int groups = 2; groups <= 4; ++groups) {
        VArray given = cube(kind, groups, 0, 10);
        // A cell that a record names is overwritten; one that none names keeps its value.
        given.set(Cell(groups, 1), 7);
        given.set(Cell(groups, 5), 42);
        // The variant gets its own copy; given stays unchanged and serves below as the reference.
        QVariant a = QVariant::fromValue(given);
        load(groups, a,
             recordOf(Cell(groups, 1)) + QStringLiteral("\r\n") + recordOf(Cell(groups, 3)));

        const VArray loaded = a.value<VArray>();
        // Cell 1 held a 7 before the load and cell 3 was fresh; both must end with the same value
        // and type.
        for (const qint32 index : {1, 3}) {
            const QVariant cell = loaded.at(Cell(groups, index));
            QCOMPARE(cell.metaType(), one.metaType());
            QCOMPARE(cell, one);
        }
        // Compared with what the array held before and not with 42, because the kind decides how
        // 42 is stored.
        QCOMPARE(loaded.at(Cell(groups, 5)), given.at(Cell(groups, 5)));
        VArray expected = given;
        expected.set(Cell(groups, 1), one);
        expected.set(Cell(groups, 3), one);
        QCOMPARE(loaded, expected);
    }
}

void DictionaryTest::leavesAnythingButAnArrayAlone_data() {
    QTest::addColumn<QVariant>("value");

    QTest::newRow("an empty variant") << QVariant();
    QTest::newRow("a number") << QVariant(5);
    QTest::newRow("a 16-bit 1") << kOne;
    QTest::newRow("a text holding a record") << QVariant(QStringLiteral("0102"));
    QTest::newRow("a list of texts") << QVariant(QStringList{QStringLiteral("0102")});
    // Nested lists resemble a table of two rows, but only a VArray counts as an array for the
    // loaders.
    QTest::newRow("a list of lists")
        << QVariant(QVariantList{QVariantList{0, 0, 0}, QVariantList{0, 0, 0}});
}

void DictionaryTest::leavesAnythingButAnArrayAlone() {
    QFETCH(QVariant, value);

    for (int groups = 2; groups <= 4; ++groups) {
        QVariant a = value;
        // Both lines are valid records for the loader being called, so the value stays unchanged
        // because of its type and not for want of input.
        load(groups, a,
             recordOf(Cell(groups, 1)) + QStringLiteral("\r\n") + recordOf(Cell(groups, 2)));
        // Checks the type too, since a number converted to another numeric type could still
        // compare equal.
        QCOMPARE(a.metaType(), value.metaType());
        QCOMPARE(a, value);
    }
}

void DictionaryTest::leavesAnArrayOfOtherDimensionsAlone_data() {
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("dimensions");

    for (int groups = 2; groups <= 4; ++groups) {
        for (int dimensions = 1; dimensions <= 5; ++dimensions) {
            // Leaves out the matching pairs, which leaves 3 * 5 - 3 = 12 rows.
            if (dimensions != groups) {
                QTest::addRow("%d groups, %d dimensions", groups, dimensions)
                    << groups << dimensions;
            }
        }
    }
}

void DictionaryTest::leavesAnArrayOfOtherDimensionsAlone() {
    QFETCH(int, groups);
    QFETCH(int, dimensions);

    const VArray given = cube(Kind::Int16, dimensions, 0, 10);
    QVariant a = QVariant::fromValue(given);
    // Records that would fit the array if the numbers of groups and dimensions agreed.
    QString text;
    // Writes one record for each of two to five groups. Each loader then finds one line of its own
    // length and has to be stopped by the number of dimensions, not by the lack of a record.
    for (int length : {2, 3, 4, 5}) {
        text += recordOf(Cell(length, 1)) + QStringLiteral("\r\n");
    }
    load(groups, a, text);
    QCOMPARE(a.value<VArray>(), given);
}

void DictionaryTest::leavesOtherCopiesOfTheVariantAlone() {
    const VArray fresh = cube(Kind::Byte, 2, 0, 10);
    QVariant a = QVariant::fromValue(fresh);
    // Copies of a QVariant can share their data, so a loader that wrote into the shared array
    // would change this copy as well.
    const QVariant copy = a;
    load(2, a, QStringLiteral("0102"));
    QCOMPARE(copy.value<VArray>(), fresh);
    // Shows that the load did take effect; without it, a loader that did nothing would pass.
    QCOMPARE(a.value<VArray>().at({1, 2}), QVariant::fromValue<quint8>(1));
}

void DictionaryTest::loadsEveryRecordOfAFullDictionary() {
    // Every pair and every triple of 00 to 99, in order: each cell of the arrays is set.
    QStringList twoDigits;
    for (qint32 i = 0; i <= 99; ++i) {
        // Collects "00" to "99" once, so the loops below only join strings.
        twoDigits.append(recordOf({i}));
    }
    const QString lineBreak = QStringLiteral("\r\n");

    QString pairs;
    for (const QString& first : twoDigits) {
        for (const QString& second : twoDigits) {
            pairs += first + second + lineBreak;
        }
    }
    // Byte cells keep the arrays small; the second one has a million of them.
    QVariant a = QVariant::fromValue(cube(Kind::Byte, 2, 0, 99));
    load(2, a, pairs);
    // Takes the array out of the variant once instead of once for each cell read.
    const VArray loadedPairs = a.value<VArray>();
    for (qint32 i = 0; i <= 99; ++i) {
        for (qint32 j = 0; j <= 99; ++j) {
            QCOMPARE(loadedPairs.at({i, j}), QVariant::fromValue<quint8>(1));
        }
    }

    QString triples;
    // Each of the 1000000 lines has six digits and CR LF, eight characters in all; reserving them
    // avoids repeated growth of the string.
    triples.reserve(1000000 * 8);
    for (const QString& first : twoDigits) {
        for (const QString& second : twoDigits) {
            for (const QString& third : twoDigits) {
                triples += first + second + third + lineBreak;
            }
        }
    }
    // The variant is reused and the pairs array dropped, since this loader needs three dimensions.
    a = QVariant::fromValue(cube(Kind::Byte, 3, 0, 99));
    load(3, a, triples);
    const VArray loadedTriples = a.value<VArray>();
    const QVariant one = QVariant::fromValue<quint8>(1);
    for (qint32 i = 0; i <= 99; ++i) {
        for (qint32 j = 0; j <= 99; ++j) {
            for (qint32 k = 0; k <= 99; ++k) {
                // A plain comparison keeps the million passes cheap; the message naming the cell
                // is built only on failure.
                if (loadedTriples.at({i, j, k}) != one) {
                    QFAIL(qPrintable(
                        QStringLiteral("cell (%1, %2, %3) not set").arg(i).arg(j).arg(k)));
                }
            }
        }
    }
}

void DictionaryTest::loadsASampleAmongSkippedLines_data() {
    QTest::addColumn<int>("groups");

    QTest::newRow("two groups") << 2;
    QTest::newRow("three groups") << 3;
    QTest::newRow("four groups") << 4;
}

void DictionaryTest::loadsASampleAmongSkippedLines() {
    QFETCH(int, groups);

    // Random records between lines of other lengths and lines that a lone CR or LF joins,
    // from a fixed seed so that a failure can be repeated.
    QRandomGenerator random(20170826 + groups);
    // Bounds of 0 to 30 hold four dimensions to 31^4 = 923521 cells.
    const VArray fresh = cube(Kind::Int32, groups, 0, 30);
    VArray expected = fresh;
    QString text;
    for (int line = 0; line < 20000; ++line) {
        // Of the four equally likely values, 2 and 3 fall to the default, so about half of the
        // lines are records.
        switch (random.bounded(4)) {
            case 0: {
                // The length runs from 0 to 11, so empty lines and lines longer than a record both
                // occur.
                const qint32 length = random.bounded(12);
                for (qint32 i = 0; i < length; ++i) {
                    text += QChar(u'0' + random.bounded(10));
                }
                // The random digits happen to have a record's length. They could name an index
                // above 30, which would end the load, or a cell that expected doesn't have.
                if (length == 2 * groups) {
                    // An index of 30 at most, so that the record fits.
                    text.chop(length);
                    // Replaces the digits with one character, shorter than any record, so the line
                    // is skipped.
                    text += QStringLiteral("x");
                }
                break;
            }
            case 1:
                // Two records that a lone CR or LF joins into one line of 4N + 1.
                text += recordOf(Cell(groups, 1)) +
                        (random.bounded(2) ? QStringLiteral("\r") : QStringLiteral("\n")) +
                        recordOf(Cell(groups, 2));
                // With N groups, the joined line has 2N + 1 + 2N characters, for example 9 for two
                // groups. That is odd and can never equal the 2N of a record.
                break;
            default: {
                Cell cell;
                for (int g = 0; g < groups; ++g) {
                    // The limit is exclusive, so indices run from 0 to 30 and match the array's
                    // bounds.
                    cell.append(random.bounded(31));
                }
                // The same cell may come up again; setting 1 twice changes nothing, so expected
                // and the load still agree.
                expected.set(cell, kOne);
                text += recordOf(cell);
                break;
            }
        }
        // Ends each line, the last one too, so the text also finishes with an empty line that must
        // be skipped.
        text += QStringLiteral("\r\n");
    }
    QVariant a = QVariant::fromValue(fresh);
    load(groups, a, text);
    // None of the lines may end the load early, so the result has to match all the records drawn,
    // wherever the junk fell.
    QCOMPARE(a.value<VArray>(), expected);
}

QTEST_GUILESS_MAIN(DictionaryTest)
#include "dictionary_test.moc"
