#pragma once

#include "platform/colour.h"

#include <QColor>

class QObject;

// The colours of controls: colour values as the client stores them (an RGB value, or a
// system colour that follows the desktop), the colours Qt paints for them, and the
// BackColor of a control, whatever Qt class stands behind it.
//
// The functions below fail with the client's Failure, never with a Qt warning: a value
// that is no colour, or a control whose kind has no BackColor, throws. None of them takes
// ownership; controls stay owned by their Qt parents.
namespace windows {

// System colours follow the desktop's settings instead of holding an RGB value: the
// high bit set, the number of the desktop colour in the low byte. The ones known here
// are those that the windows' controls use.
constexpr Colour systemColourFlag = 0x80000000;
constexpr Colour systemWindowBackground = systemColourFlag | 5;
constexpr Colour systemWindowText = systemColourFlag | 8;
constexpr Colour systemHighlight = systemColourFlag | 13;
constexpr Colour systemHighlightText = systemColourFlag | 14;
constexpr Colour systemButtonFace = systemColourFlag | 15;
constexpr Colour systemGrayText = systemColourFlag | 17;
constexpr Colour systemButtonText = systemColourFlag | 18;

// The colour to paint for a colour value: an RGB value as it is, a system colour as the
// application's palette has it now. Throws Failure::invalidPropertyValue() for a system
// colour not listed above, or a value whose high byte is neither 0 nor the system flag.
QColor toQColor(Colour colour);
// The RGB value of a painted colour (alpha dropped).
Colour fromQColor(const QColor& colour);

// BackColor. Labels, command buttons, text boxes and picture boxes have one: the value
// is kept exactly as set and shown through the palette (a transparent label, one
// without auto-fill, keeps showing its parent). Every other kind, such as a timer or the
// web view, throws Failure::propertyNotSupported(); a value toQColor refuses throws
// Failure::invalidPropertyValue() and changes nothing.
void setBackColor(QObject* control, Colour colour);
// The value last set, or the RGB value that the palette paints when none was set;
// throws Failure::propertyNotSupported() as setBackColor does.
Colour backColor(const QObject* control);

}  // namespace windows
