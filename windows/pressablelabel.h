#pragma once

#include <QObject>
#include <QString>

class QLabel;

// A label that the user can press, as a button is pressed: a left click on it, Space,
// Return or Enter while it has the keyboard focus (it takes the focus from the Tab key
// only, so a click leaves the focus where the user was typing), or an assistive tool's
// press action. A pressable label shows the pointing-hand cursor and says what a press
// does in its tooltip and accessible description; while it has the focus its text is
// underlined. The label's accessible name stays its text.
//
// Whether a label can be pressed may change at any time; a label that cannot be pressed
// is a plain label again: no cursor, tooltip, description, focus or press action of its
// own.
namespace windows {

class LabelPress : public QObject {
    Q_OBJECT

public:
    // The press of that label, made (as a child of the label, which owns it) on the first
    // call; a label starts not pressable.
    static LabelPress* of(QLabel* label);

    // hint: what a press does, for the tooltip and the accessible description.
    void setPressable(bool pressable, const QString& hint = QString());
    bool isPressable() const { return m_pressable; }

signals:
    // The user pressed the label. An assistive tool's press arrives from the event loop,
    // after the tool has had its answer, so the work it starts never holds the tool.
    void pressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit LabelPress(QLabel* label);
    void showFocus(bool focused);

    QLabel* m_label;
    bool m_pressable = false;
    bool m_pressStarted = false;
};

}  // namespace windows
