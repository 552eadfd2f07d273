// VArray: bounds, the flat cell buffer and the conversions into each element kind.

#include "varray.h"
#include "utility/rounding.h"

#include "platform/failure.h"

#include <cmath>
#include <limits>

namespace {

// The stored number of a QVariant known to hold a T.
template <typename T>
double stored(const QVariant& value) {
    // constData() is untyped, so a T that differs from the stored type would misread the bytes;
    // numberOf() picks T by typeId().
    return double(*static_cast<const T*>(value.constData()));
}

// The number that value stands for in a number cell. Throws Failure::typeMismatch() for a
// text that is no decimal number and for every kind of value that is no number.
double numberOf(const QVariant& value) {
    // The common kinds are read in place, without a QMetaType conversion, since the
    // dictionary loaders store one value per record.
    switch (value.typeId()) {
        case QMetaType::UnknownType:
            return 0.0;
        case QMetaType::Short:
            return stored<short>(value);
        case QMetaType::Int:
            return stored<int>(value);
        case QMetaType::Double:
            return stored<double>(value);
        // A 64-bit integer beyond 2^53 can lose its low digits here: 9007199254740993 becomes
        // 9007199254740992.
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::UShort:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Float:
            return value.toDouble();
        case QMetaType::QString: {
            bool ok = false;
            // The conversion uses the C locale, so "1.5" reads the same under any user setting. An
            // empty text fails it and throws, unlike an empty QVariant, which gives 0.
            const double number = value.toString().toDouble(&ok);
            if (!ok) {
                throw Failure::typeMismatch();
            }
            return number;
        }
        // Bool ends here too, as does a QVariant that holds a VArray.
        default:
            throw Failure::typeMismatch();
    }
}

// Rounding comes before the range test, so for quint8 a value of 255.4 is stored as 255, while
// 255.5 becomes 256 and overflows; -0.5 rounds to 0 and is accepted. The limits of the kinds used
// here, at most 32 bits wide, are exact as doubles.
template <typename Integer>
Integer integerOf(const QVariant& value) {
    const double rounded = roundHalfToEven(numberOf(value));
    // The negated test also refuses NaN and the infinities.
    if (!(rounded >= double(std::numeric_limits<Integer>::min()) &&
          rounded <= double(std::numeric_limits<Integer>::max()))) {
        throw Failure::overflow();
    }
    return static_cast<Integer>(rounded);
}

// The range is tested before the cast, because casting a finite double outside float's range is
// undefined. Infinities and NaN pass through unchanged in kind.
float singleOf(const QVariant& value) {
    const double number = numberOf(value);
    if (std::isfinite(number) && std::fabs(number) > double(std::numeric_limits<float>::max())) {
        throw Failure::overflow();
    }
    return static_cast<float>(number);
}

QString textOf(const QVariant& value) {
    if (!value.isValid()) {
        return QString();
    }
    // Without this call toString() would accept more than numbers, turning a bool into "true" for
    // example. The number itself is discarded; the text comes from the QVariant.
    if (value.typeId() != QMetaType::QString) {
        numberOf(value);  // refuses what is neither a text nor a number
    }
    return value.toString();
}

// Bytes per cell, used only for the constructor's size limit. A new kind needs a case here, or it
// is counted at the size of a QVariant.
qsizetype elementSize(VArray::ElementKind kind) {
    switch (kind) {
        case VArray::ElementKind::Byte:
            return sizeof(quint8);
        case VArray::ElementKind::Int16:
            return sizeof(qint16);
        case VArray::ElementKind::Int32:
            return sizeof(qint32);
        case VArray::ElementKind::Single:
            return sizeof(float);
        case VArray::ElementKind::Double:
            return sizeof(double);
        case VArray::ElementKind::Text:
            return sizeof(QString);
        case VArray::ElementKind::Variant:
            return sizeof(QVariant);
    }
    return sizeof(QVariant);
}

}  // namespace

VArray::VArray(ElementKind kind, const QList<Bound>& bounds) : m_kind(kind), m_bounds(bounds) {
    // Far below what the address space allows, so that the product cannot overflow.
    const qsizetype limit = std::numeric_limits<qsizetype>::max() / 4 / elementSize(kind);
    // An array without bounds has no cells, although an empty product would be 1.
    qsizetype count = bounds.isEmpty() ? 0 : 1;
    for (const Bound& bound : bounds) {
        if (bound.lower > bound.upper) {
            throw Failure::subscriptOutOfRange();
        }
        // Widening comes before the subtraction, as the distance between two qint32 bounds may not
        // fit in 32 bits. The check above makes the extent at least 1, so the division below never
        // divides by zero.
        const qsizetype extent = qsizetype(bound.upper) - bound.lower + 1;
        // Dividing the limit tests the product before it is formed. Bounds 1..3 and 0..4 have
        // extents 3 and 5 and give 15 cells.
        if (count > limit / extent) {
            throw Failure::overflow();
        }
        count *= extent;
    }
    // The alternative chosen here must match m_kind, since set() picks its std::get by m_kind and
    // a mismatch would throw std::bad_variant_access. QList's sized constructor value-initialises
    // the cells.
    switch (kind) {
        case ElementKind::Byte:
            m_cells.emplace<QList<quint8>>(count);
            break;
        case ElementKind::Int16:
            m_cells.emplace<QList<qint16>>(count);
            break;
        case ElementKind::Int32:
            m_cells.emplace<QList<qint32>>(count);
            break;
        case ElementKind::Single:
            m_cells.emplace<QList<float>>(count);
            break;
        case ElementKind::Double:
            m_cells.emplace<QList<double>>(count);
            break;
        case ElementKind::Text:
            m_cells.emplace<QList<QString>>(count);
            break;
        case ElementKind::Variant:
            m_cells.emplace<QList<QVariant>>(count);
            break;
    }
    m_cellCount = count;
}

qsizetype VArray::offsetOf(const QList<qint32>& indices) const {
    // The cell count is tested as well because an array without dimensions would accept an empty
    // index list and yield offset 0 into an empty buffer.
    if (indices.size() != m_bounds.size() || m_cellCount == 0) {
        throw Failure::subscriptOutOfRange();
    }
    // The last dimension varies fastest.
    qsizetype offset = 0;
    for (qsizetype i = 0; i < indices.size(); ++i) {
        const Bound& bound = m_bounds.at(i);
        const qint32 index = indices.at(i);
        if (index < bound.lower || index > bound.upper) {
            throw Failure::subscriptOutOfRange();
        }
        // With bounds 1..3 and 0..4, indices (2, 3) give 0 * 3 + 1 = 1, then 1 * 5 + 3 = 8.
        offset =
            offset * (qsizetype(bound.upper) - bound.lower + 1) + (qsizetype(index) - bound.lower);
    }
    return offset;
}

QVariant VArray::at(const QList<qint32>& indices) const {
    const qsizetype offset = offsetOf(indices);
    // The visit follows the alternative actually held, so reading needs no switch on m_kind. The
    // cells are taken as const, so a read does not detach a shared buffer.
    return std::visit(
        [offset](const auto& cells) -> QVariant {
            using Element = typename std::decay_t<decltype(cells)>::value_type;
            if constexpr (std::is_same_v<Element, QVariant>) {
                return cells.at(offset);
            } else {
                return QVariant::fromValue(cells.at(offset));
            }
        },
        m_cells);
}

// The indices are checked first, so a bad index is reported even when the value could not be
// converted either. Writing through the non-const operator[] detaches the list, which keeps copies
// of the array unaffected.
void VArray::set(const QList<qint32>& indices, const QVariant& value) {
    const qsizetype offset = offsetOf(indices);
    // Each value is converted before its cell is touched, so that a failure changes nothing.
    switch (m_kind) {
        case ElementKind::Byte: {
            const quint8 converted = integerOf<quint8>(value);
            std::get<QList<quint8>>(m_cells)[offset] = converted;
            break;
        }
        case ElementKind::Int16: {
            const qint16 converted = integerOf<qint16>(value);
            std::get<QList<qint16>>(m_cells)[offset] = converted;
            break;
        }
        case ElementKind::Int32: {
            const qint32 converted = integerOf<qint32>(value);
            std::get<QList<qint32>>(m_cells)[offset] = converted;
            break;
        }
        case ElementKind::Single: {
            const float converted = singleOf(value);
            std::get<QList<float>>(m_cells)[offset] = converted;
            break;
        }
        case ElementKind::Double: {
            const double converted = numberOf(value);
            std::get<QList<double>>(m_cells)[offset] = converted;
            break;
        }
        case ElementKind::Text: {
            QString converted = textOf(value);
            std::get<QList<QString>>(m_cells)[offset] = std::move(converted);
            break;
        }
        // No conversion and no type check: the cell can hold any value, even another VArray.
        case ElementKind::Variant:
            std::get<QList<QVariant>>(m_cells)[offset] = value;
            break;
    }
}
