#pragma once

#include <QFont>
#include <QStringList>

// The window font: "宋体" where the system has it, else the first CJK family of a
// fallback list of fonts that Debian ships, so that the Chinese texts render everywhere.
namespace windows {

QFont songtiFont(qreal pointSize, bool bold = false);

// The families asked for, in order of preference.
QStringList songtiFamilies();

}  // namespace windows
