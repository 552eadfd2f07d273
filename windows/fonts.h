#pragma once

#include <QFont>
#include <QStringList>

// The window font: "宋体" where the system has it, else the first Song (serif) face of the
// free CJK fonts that Debian ships (Noto Serif CJK SC, AR PL UMing), and only then a sans
// face, so that the Chinese texts render everywhere and look as intended where they can.
namespace windows {

QFont songtiFont(qreal pointSize, bool bold = false);

// The families asked for, in order of preference.
QStringList songtiFamilies();

// The families that the window's fonts ask for: songtiFamilies() from the first one this
// system has (the last alone where it has none), found once, so that each font is matched
// at once rather than after a look-up of every face the system lacks.
const QStringList& askedFamilies();

}  // namespace windows
