#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reading the configuration document "list.txt": plain functions on text, with no window.
//
// A tag's value is the text after the tag's first occurrence, up to its next occurrence,
// or to the end of the document when it occurs once. Tags are found by exact,
// case-sensitive search anywhere in the document, and values are used unchanged.
namespace configdoc {

// The value of the tag, or nothing when the tag does not occur.
std::optional<QString> tagValue(const QString& document, const QString& tag);

// Reads a number from the start of the text: blanks, tabs and line feeds are skipped
// wherever they stand, and reading stops at the first character that cannot continue a
// decimal number (sign, digits, decimal point, exponent). A text that does not begin
// with a number reads as 0.
double readNumber(const QString& text);

// The parts of a link-button value cut at every "[*]": caption first, then address. An
// empty value has no parts at all.
QStringList linkParts(const QString& value);

}  // namespace configdoc
