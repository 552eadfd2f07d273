#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <variant>

// An array that its caller creates, sizes and owns: one or more dimensions, each with its
// own lower and upper bound, and cells of one element kind, kept in one flat buffer. It
// travels in a QVariant (QVariant::fromValue(array)), so that a variable of the utility
// class's "variant" kind can hold an array or any other value.
//
// The array has value semantics: copies share their cells until one of them writes.
// Reading or writing a cell throws Failure::subscriptOutOfRange() when the number of
// indices is not dimensions() or an index lies outside its dimension's bounds; nothing
// ever resizes an array after it has been made.
class VArray {
public:
    enum class ElementKind { Byte, Int16, Int32, Single, Double, Text, Variant };

    // The indices a dimension takes: lower to upper, both included.
    struct Bound {
        qint32 lower = 0;
        qint32 upper = 0;
        friend bool operator==(const Bound&, const Bound&) = default;
    };

    // An array of variant cells without dimensions: it has no cell, so every access fails.
    VArray() = default;

    // Every cell starts as the kind's empty value: 0, the empty text, or an empty QVariant.
    // Throws Failure::subscriptOutOfRange() when a lower bound lies above its upper bound,
    // Failure::overflow() when the number of cells is beyond what a buffer can hold.
    VArray(ElementKind kind, const QList<Bound>& bounds);

    ElementKind elementKind() const { return m_kind; }
    int dimensions() const { return int(m_bounds.size()); }
    const QList<Bound>& bounds() const { return m_bounds; }
    qsizetype cellCount() const { return m_cellCount; }

    // The cell at indices, first dimension first, as a QVariant of the kind's own type:
    // quint8, qint16, qint32, float, double or QString; a variant cell's stored value.
    QVariant at(const QList<qint32>& indices) const;

    // Stores value at indices, converted to the element kind. The number kinds take
    // numbers of any C++ arithmetic type but bool, and texts that read wholly as a decimal
    // number; an empty QVariant gives 0. Integer kinds round to the nearest integer, ties
    // to the even one, and throw Failure::overflow() for a result outside their range or
    // for NaN; Single throws it for a finite value beyond its range. Text takes texts and
    // numbers (in their QVariant::toString() form); an empty QVariant gives the empty
    // text. Variant keeps value as it is. Anything else throws Failure::typeMismatch().
    // A failure leaves the cell as it was.
    void set(const QList<qint32>& indices, const QVariant& value);

    // Same kind, same bounds and equal cells.
    friend bool operator==(const VArray&, const VArray&) = default;

private:
    qsizetype offsetOf(const QList<qint32>& indices) const;

    ElementKind m_kind = ElementKind::Variant;
    QList<Bound> m_bounds;
    qsizetype m_cellCount = 0;
    std::variant<QList<quint8>, QList<qint16>, QList<qint32>, QList<float>, QList<double>,
                 QList<QString>, QList<QVariant>>
        m_cells{std::in_place_index<6>};
};

Q_DECLARE_METATYPE(VArray)
