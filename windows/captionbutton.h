#pragma once

#include <QPushButton>
#include <QStringList>

class QPaintEvent;

// A push button whose caption, where it is too wide for the button, is wrapped onto as
// many lines as the button's height holds and drawn centred, as a push button draws a
// caption of several lines; a caption that fits on one line is drawn as by any push
// button. Where the button is too low for all the lines, the last line it holds ends in
// an ellipsis. The button's text, and so its accessible name, stays the whole caption.
// Owned by its Qt parent, like any widget.
namespace windows {

class CaptionButton : public QPushButton {
    Q_OBJECT

public:
    explicit CaptionButton(QWidget* parent = nullptr);

    // The caption's lines as the button draws them, without mnemonic escapes: one line
    // for a caption that fits (or an empty one), several for one that is wrapped.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace windows
