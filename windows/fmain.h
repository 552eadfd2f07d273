#pragma once

#include "windows/controlset.h"
#include "windows/demoview.h"
#include "windows/picturebox.h"

#include <QString>
#include <QWidget>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// Fmain: the main window, and the start-up object of the program. It holds the keyword
// form (the entries Tip(0) to Tip(3), the captcha label Lyzm and the submit button
// C_gn(0)), the link buttons C_zdy(0) and C_zdy(1), the status label Lnews, five
// announcement lines L_ding_ad(0) to L_ding_ad(4), the frame Pic_kuang for the demo page
// and, below the visible area, the focus target Cf and the start-up timer Timer_load.
//
// The window is built in its design state with a fixed size, centred in the screen's
// available area where it fits there with its frame, else with its frame at the area's
// top-left corner (so that its title bar can be reached), and Timer_load already counting. It has
// no behaviour of its own: clicks, ticks and closing become signals that the layer above connects,
// and the client reaches the controls by name through controls() or the typed accessors. The window
// owns its controls through Qt parenthood; whoever creates the window owns it.
class Fmain : public QWidget {
    Q_OBJECT

public:
    // supportQqNumber completes the caption of C_zdy(0).
    explicit Fmain(const QString& supportQqNumber, QWidget* parent = nullptr);
    ~Fmain() override;

    // The main window now alive (the one created last), or nullptr.
    static Fmain* loaded();

    // Every control in control order, with its name and index.
    const windows::ControlSet& controls() const { return m_controls; }

    // Typed access by the controls' names. An index that the array lacks throws
    // Failure::noSuchElement().
    PictureBox* Picjb(qint16 index) const;
    QPushButton* Cf() const;
    QTimer* Timer_load() const;
    PictureBox* Pic_kuang() const;
    DemoView* Web1() const;
    QLabel* Lpic() const;
    QLineEdit* Tip(qint16 index) const;
    QPushButton* C_zdy(qint16 index) const;
    QPushButton* C_gn(qint16 index) const;
    QLabel* Lyzm() const;
    QLabel* Label1(qint16 index) const;
    QLabel* Lnews() const;
    QLabel* L_ding_ad(qint16 index) const;
    QLabel* L_guanggao(qint16 index) const;

signals:
    // A click of an element of C_gn or C_zdy, with the element's index.
    void C_gn_Click(qint16 index);
    void C_zdy_Click(qint16 index);
    // A press of the captcha label or of the status label (see windows::LabelPress): a
    // click, a key while it has the focus, or an assistive tool's press action. The
    // captcha label can always be pressed; the status label only while the layer above
    // lets it.
    void Lyzm_Click();
    void Lnews_Click();
    // A tick of Timer_load. Setting its interval to 0 stops it, as stop() does.
    void Timer_load_Timer();
    // The user closes the window; the layer above ends the program.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Creates every control in control order (fmain_layout.cpp).
    void buildControls(const QString& supportQqNumber);
    void setFocusOrder();
    void connectEvents();
    void placeOnScreen();

    windows::ControlSet m_controls;
};
