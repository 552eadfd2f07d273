"""A server's notice of any length is shown in a box that fits the screen: a notice of 400
lines, which a box as tall as its text would put far below a 1280 x 1024 screen, is shown
in a box within the screen, its text scrolled and read whole through the accessibility
bus, its button on the screen and closed with a click on it; a short notice keeps the box
that every message box has, its label straight in the box.
"""

import harness
from harness import case, check, check_equal, started_window
import clientsession

SCREEN = (0, 0, 1280, 1024)  # the case's Xvfb display
LONG_NOTICE = "\n".join(f"第{n}行：今晚十点维护，届时暂停登记" for n in range(1, 401))
SHORT_NOTICE = "今晚十点维护，届时暂停登记"


def within(extents, area):
    x, y, width, height = extents
    left, top, area_width, area_height = area
    return (width > 0 and height > 0 and x >= left and y >= top
            and x + width <= left + area_width and y + height <= top + area_height)


def read_notice_box(ctx, notice):
    """Starts the client on a document whose notice is `notice`, reads the notice's box as
    a screen reader does and closes it with a click on its button through the X server.
    Returns whether its text scrolled."""
    stub = ctx.stub({"list.txt": f"[ok][news]{notice}[news]"})
    client = ctx.client(stub.base)
    reader = client.reader
    pyatspi = clientsession.pyatspi

    def box_and_label():
        for box in reader.boxes():
            labels = reader.find(box, lambda a: a.getRole() == pyatspi.ROLE_LABEL
                                 and a.name == notice)
            if labels:
                return box, labels[0]
        return None
    box, label = clientsession.wait_for("the notice's box", box_and_label)
    check_equal(box.name, "温馨提示", "the box's title")
    check_equal(reader.box_texts(), [("温馨提示", [notice])], "the open boxes' texts")
    box_extents = clientsession.extents(box)
    check(within(box_extents, SCREEN), f"the box at {box_extents} is not within the screen")
    check(clientsession.has_state(label, pyatspi.STATE_SHOWING), "the text is not showing")
    buttons = reader.find(box, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON)
    check_equal([b.name for b in buttons], ["确定"], "the box's buttons")
    button_extents = clientsession.extents(buttons[0])
    check(within(button_extents, box_extents) and within(button_extents, SCREEN),
          f"the button at {button_extents} is not on the screen in the box {box_extents}")
    # A text too long for the screen scrolls: the box then holds its scroll bar, with
    # which the end of the text is reached.
    bars = reader.find(box, lambda a: a.getRole() == pyatspi.ROLE_SCROLL_BAR
                       and clientsession.has_state(a, pyatspi.STATE_SHOWING))
    for bar in bars:
        bar_extents = clientsession.extents(bar)
        check(within(bar_extents, box_extents),
              f"the scroll bar at {bar_extents} is not in the box {box_extents}")
        value = bar.queryValue()
        check(value.maximumValue > value.minimumValue, "the scroll bar does not scroll")
        value.currentValue = value.maximumValue
        clientsession.wait_for("the text to scroll to its end",
                               lambda: value.currentValue == value.maximumValue)
    ctx.note(f"box {box_extents[2]}x{box_extents[3]} at {box_extents[0]},{box_extents[1]}")

    x, y, width, height = button_extents
    clientsession.x_input(client.display.name, [("move", x + width // 2, y + height // 2),
                                                ("button", 1)])
    clientsession.wait_for("the box to close", lambda: not reader.boxes())
    # The start-up goes on past the notice.
    window = started_window(client)
    harness.wait_for_captcha(client, window)
    return bool(bars)


@case("a notice of 400 lines in a box that fits the screen", quick=True)
def long_notice(ctx):
    check(read_notice_box(ctx, LONG_NOTICE), "the 400 lines do not scroll")


@case("a short notice in the box of every message box", quick=True)
def short_notice(ctx):
    check(not read_notice_box(ctx, SHORT_NOTICE), "a short notice scrolls")
