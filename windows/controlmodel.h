#pragma once

#include "platform/colour.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>

class QLabel;
class QObject;
class QPushButton;
class QWidget;

// The control model: how the rest of the client names, enumerates and changes the
// controls of a window, whatever Qt class stands behind each of them.
//
// A control is a QObject (a widget, or a QTimer for a timer) whose objectName() is its
// name; an element of a control array also carries its 16-bit index in a dynamic
// property. The functions below fail with the client's Failure, never with a Qt
// warning: asking a single control for its index, or a control for a property that its
// kind lacks, throws. None of them takes ownership; controls stay owned by their Qt
// parents.
namespace windows {

// The controls of one window, in control order (the order in which they were created),
// whatever their container. The set does not own its controls; a control that is
// destroyed drops out of the set. Not copyable: each window keeps its one set.
class ControlSet {
public:
    ControlSet() = default;
    ControlSet(const ControlSet&) = delete;
    ControlSet& operator=(const ControlSet&) = delete;
    ~ControlSet();

    // Names a single control and appends it to the set.
    // REQUIRES: no control of the set bears that name already.
    void add(QObject* control, const QString& name);
    // Names an element of a control array, gives it its index and appends it.
    // REQUIRES: the array has no element of that index yet.
    void add(QObject* control, const QString& name, qint16 index);

    // Every control, in control order.
    const QList<QObject*>& all() const { return m_controls; }

    // The single control of that name, or nullptr (also for the name of an array).
    QObject* find(const QString& name) const;
    // The element of that index of the array of that name; throws
    // Failure::noSuchElement() when there is none.
    QObject* find(const QString& name, qint16 index) const;

private:
    void track(QObject* control);

    QList<QObject*> m_controls;
    QHash<QObject*, QMetaObject::Connection> m_watches;
};

QString controlName(const QObject* control);
bool isArrayElement(const QObject* control);
// The element's index; throws Failure::notAnArray() for a single control.
qint16 controlIndex(const QObject* control);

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

// Value. Checkable buttons (check boxes, toggle buttons) are checked for any value but
// 0; sliders and spin boxes take the number, and throw Failure::invalidPropertyValue()
// when it lies outside their range. Every other kind throws
// Failure::propertyNotSupported().
void setValue(QObject* control, quint8 value);

// Auto-size labels fit their size to their caption each time it is set; a right-aligned
// one keeps its right edge, any other its left edge. Off unless turned on.
void setAutoSize(QLabel* label, bool on);
bool autoSize(const QLabel* label);

// Captions: texts that can come from the server, so always plain text. A label shows
// its caption with Qt::PlainText; a command button's caption has its '&' escaped, so
// that no text makes a keyboard mnemonic; a window title has Qt's "[*]" placeholder
// escaped, so that a title holding "[*]" shows it. A text longer than
// platform::kMaxShownTextLength is shown shortened to that (platform/showntext.h), so
// that a megabyte of server text cannot hold the window thread. The getters give the
// text as set, all of it.
void setCaption(QLabel* label, const QString& text);
QString caption(const QLabel* label);
void setCaption(QPushButton* button, const QString& text);
QString caption(const QPushButton* button);
void setTitle(QWidget* window, const QString& title);
QString title(const QWidget* window);

// A free text that any control carries for its callers (a link button's address);
// empty until set.
void setTag(QObject* control, const QString& tag);
QString tag(const QObject* control);

}  // namespace windows
