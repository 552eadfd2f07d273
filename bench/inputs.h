#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Inputs for the benchmarks and the comparison with other tools, made by a seeded
// generator: the same seed and size give the same text on every machine and every run
// (the generator is our own, not a standard library distribution, whose results differ
// between libraries).
//
// Every character the generator writes has a form in GBK and none is a surrogate half,
// so a text survives the trip to GBK or UTF-8 bytes and back unchanged.
namespace benchinputs {

inline constexpr quint64 kDefaultSeed = 20170826;

// Free text as it is pasted into the client: Chinese words, ASCII words, runs of one to
// six ASCII digits, full-width digits, ASCII and full-width punctuation, spaces, tabs
// and CR LF line breaks. Exactly `units` UTF-16 code units (none for 0 or less).
QString mixedText(qsizetype units, quint64 seed = kDefaultSeed);

// A dictionary of CR LF lines, each of `groups` two-digit groups (00 to 99), as many
// whole lines as fit in `units` code units; the last line ends with CR LF too. About one
// line in a hundred has another length, which the loaders skip.
// REQUIRES: groups is 2, 3 or 4.
QString dictionaryText(int groups, qsizetype units, quint64 seed = kDefaultSeed);

// Nibble text: groups of four printable ASCII characters whose low four bits spell the
// GBK code of a character, mostly Chinese, some ASCII; no code is 0. The length is
// `units` rounded down to a multiple of four.
QString nibbleText(qsizetype units, quint64 seed = kDefaultSeed);

// The UTF-8 bytes of a mixed text, cut to exactly `bytes` bytes at a character boundary
// and padded with spaces where the cut falls inside a character.
QByteArray mixedTextUtf8(qsizetype bytes, quint64 seed = kDefaultSeed);

// The same in GBK, the client's ANSI code page.
QByteArray mixedTextGbk(qsizetype bytes, quint64 seed = kDefaultSeed);

// A size written as a number of bytes, optionally followed by K or M (or KiB, MiB, any
// case) for KiB or MiB. Gives 0 for anything else, for 0 and for sizes of 16 GiB or more.
qint64 byteSize(const QByteArray& written);

// The texts of the default seed for a size in bytes of UTF-16 (bytes / 2 code units),
// made once per process and kept, so that every benchmark of a size shares one text.
const QString& sharedMixedText(qsizetype bytes);
const QString& sharedDictionaryText(int groups, qsizetype bytes);
const QString& sharedNibbleText(qsizetype bytes);

}  // namespace benchinputs
