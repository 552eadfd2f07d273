#pragma once

#include "windows/controlset.h"

#include <QDialog>

class QHideEvent;
class QKeyEvent;
class QLabel;
class QShowEvent;
class QTimer;

// Fts: the copy notice. A small green window that says "复制成功！" and closes itself half
// a second after it is shown. mycode::data_cp shows it after a successful copy; nothing
// else uses it.
//
// The window is built in its design state: title "信息提示窗口", a fixed inner size of
// 128 x 47 pixels, title-bar buttons system menu and close only, centred over the main
// window (Fmain::loaded()) or, without one, the screen. Its controls are the timer
// Timer1 (500 ms) and the label Label1. Timer1 starts when the window is shown; its
// first tick unloads the window. Unloading, by that tick or by the user's close button,
// closes the window and destroys it with its timer, so no tick follows: a window that
// closes deletes itself (Qt::WA_DeleteOnClose), so hold a shown one by QPointer.
class Fts : public QDialog {
    Q_OBJECT

public:
    // The window in its design state, not yet shown. It is a child of the main window
    // when there is one, so that it stays over it and goes with it.
    Fts();

    // Loads Fts fresh from its design state, shows it modally and returns once it has
    // been unloaded: by Timer1's tick 500 ms after showing, or earlier by the user. A
    // nested event pump runs meanwhile; the program's other windows take no input. Where
    // no window can be shown (platform::canShowWindows()), returns at once.
    static void showModal();

    // Every control in control order, with its name.
    const windows::ControlSet& controls() const { return m_controls; }
    QTimer* Timer1() const;
    QLabel* Label1() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The window has no buttons: Escape does not close it, as a dialog's would.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void centreOverOwner();

    windows::ControlSet m_controls;
};
