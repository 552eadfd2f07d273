#pragma once

#include <QString>
#include <QtGlobal>

class QLabel;
class QObject;
class QPushButton;
class QWidget;

// The properties of controls other than their colours: Value, AutoSize, captions, window
// titles and tags, set and read the same way whatever Qt class stands behind a control.
//
// The functions below fail with the client's Failure, never with a Qt warning: a control
// asked for a property that its kind lacks, or given a value it refuses, throws. None of
// them takes ownership; controls stay owned by their Qt parents.
namespace windows {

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
