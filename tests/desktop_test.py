#!/usr/bin/python3
"""keyword-client on a desktop as its user meets it: the mouse and the keyboard through
the X server, another program's window in front, the browser that the desktop would start.

Each test starts the real program on an X display of its own (Xvfb, without a window
manager unless the test names one), with the stub service, a session bus with the
accessibility bus behind it, and a recording xdg-open; it reads the window through AT-SPI,
the X server's window properties and pixels, the stub's request log and what the recording
browser was handed.

usage: desktop_test.py CLIENT STUB [unittest options]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import clientsession  # noqa: E402
from clientsession import (Reader, RecordingBrowser, Stub,  # noqa: E402
                           XvfbDisplay, extents, has_state, text_of, wait_for, write_deployment,
                           x_input)
import x11window  # noqa: E402

CLIENT = ""
STUB = ""
BUS = None
pyatspi = None
CAPTCHA_SHOWN = r"^\d{6}\s*$"
TITLE = "暮雪心笺"
FORM = ("许小鹿.陈一舟爱你一万年", "1234567890", "1234567890@qq.com")


def setUpModule():
    global BUS, pyatspi
    BUS, pyatspi, _ = clientsession.open_module_bus("kc-desktop-bus-")


def tearDownModule():
    clientsession.close_module_bus(BUS)


def page(body):
    """A demo page that tells the service once it has loaded and been laid out, and at
    every press of a mouse button."""
    return ("<!DOCTYPE html><html><head><meta charset=\"GBK\"></head>"
            "<body style=\"margin:0\" onload=\"requestAnimationFrame(function () {"
            " new Image().src = 'shown'; })\""
            " onmousedown=\"new Image().src = 'mouse'\">"
            f"{body}</body></html>")


# Where the page puts its parts, in pixels from the page's top left corner.
def at(left, top, width=240, height=32):
    return (f"style=\"position:absolute;left:{left}px;top:{top}px;width:{width}px;"
            f"height:{height}px\"")


class DesktopTest(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kc-desktop-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def start(self, content, screen="1280x1024x24", env=None, window_manager=None):
        self.display = XvfbDisplay(screen)
        self.addCleanup(self.display.close)
        if window_manager:
            self.start_window_manager(window_manager)
        self.stub = Stub(STUB, self.folder, content)
        self.addCleanup(self.stub.close)
        self.browser = RecordingBrowser(os.path.join(self.folder, "browser"))
        deployment = write_deployment(os.path.join(self.folder, "deployment.ini"),
                                      self.stub.base, http_timeout_ms=5000)
        self.client = clientsession.Client(CLIENT, deployment, os.path.join(self.folder, "config"),
                                           display=self.display, bus=BUS,
                                           env={**self.browser.env, **(env or {})})
        self.addCleanup(self.client.close)
        self.reader = Reader(self.client.pid)
        window = self.reader.main_window(TITLE)
        wait_for("a captcha", lambda: re.match(
            CAPTCHA_SHOWN, self.reader.captcha_label(window).name))
        wait_for("the demo page to be shown", lambda: self.stub.asked("shown"))
        return window

    def start_window_manager(self, program):
        """The window manager on the display, its files in the test's folder; once it has
        taken the display (it names itself on the root window)."""
        from Xlib import X, display as xdisplay
        env = {**clientsession.environment_without_desktop(), "DISPLAY": self.display.name,
               "HOME": self.folder, "XDG_CONFIG_HOME": os.path.join(self.folder, "wm-config"),
               "XDG_CACHE_HOME": os.path.join(self.folder, "wm-cache")}
        manager = clientsession.start([program], env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        self.addCleanup(clientsession.stop, manager)
        dpy = xdisplay.Display(self.display.name)
        self.addCleanup(dpy.close)
        check = dpy.intern_atom("_NET_SUPPORTING_WM_CHECK")
        wait_for(f"{program} to manage the display", lambda: manager.poll() is None and dpy.screen(
        ).root.get_full_property(check, X.AnyPropertyType) is not None)

    def x_windows(self, title):
        from Xlib import display as xdisplay
        dpy = xdisplay.Display(self.display.name)
        self.addCleanup(dpy.close)
        return dpy, x11window.windows_of(dpy, self.client.pid, title)

    def give_the_window_the_keyboard(self, window):
        """As a window manager does when the user clicks the window's frame: the X input
        focus to it, until the window says it is active (it is made anew when the web view
        first shows, so this is repeated)."""
        from Xlib import X

        def active():
            dpy, found = self.x_windows(TITLE)
            for x_window in found:
                x_window.set_input_focus(X.RevertToParent, X.CurrentTime)
            dpy.sync()
            return clientsession.has_state(window, pyatspi.STATE_ACTIVE)
        wait_for("the main window to be active", active)

    def click(self, x, y):
        x_input(self.display.name, [("move", x, y), ("button", 1)])

    def click_page(self, window, x, y):
        """Clicks the page at (x, y) of its own coordinates until the page has seen the
        button go down."""
        left, top = self.page_origin(window)
        self.until_the_page_sees("mouse", lambda step: self.click(left + x, top + y), 40, 0.5,
                                 f"a click at {x}, {y}")

    def until_the_page_sees(self, report, act, tries, seconds, what):
        """Does `act(step)` until the page reports `report` anew: the engine takes the
        mouse only once its inner window is ready, a moment after the page shows."""
        before = len(self.stub.asked(report))
        for step in range(tries):
            act(step)
            try:
                wait_for(f"the page to see {what}",
                         lambda: len(self.stub.asked(report)) > before, seconds)
                return
            except AssertionError:
                continue
        raise AssertionError(f"the page never saw {what}")

    def page_origin(self, window):
        x, y, _, _ = extents(self.reader.panel(window, "效果展示页面"))
        return x, y

    def typed_into_page(self):
        """What the page's entry reported, each value it held, in order."""
        from urllib.parse import parse_qs, urlsplit
        return [parse_qs(urlsplit(r["target"]).query).get("v", [""])[0]
                for r in self.stub.asked("typed")]

    def hover_page(self, window, x, y):
        """Moves the pointer onto the page at (x, y) of its own coordinates, without a
        press, until the page has seen it there ("hover")."""
        left, top = self.page_origin(window)
        self.until_the_page_sees(
            "hover", lambda step: x_input(self.display.name, [("move", left + x + step % 3,
                                                               top + y)]),
            100, 0.3, f"the pointer at {x}, {y}")

    def another_program_in_front(self, window):
        """Another program's window, which takes the keyboard: the client is not active."""
        from Xlib import X
        dpy, _ = self.x_windows(TITLE)
        screen = dpy.screen()
        other = screen.root.create_window(0, 0, 300, 200, 0, screen.root_depth,
                                          background_pixel=screen.white_pixel)
        other.set_wm_name("another program")
        other.map()
        dpy.sync()
        # Refused while a window manager has yet to show the window: tried again.
        from Xlib.error import CatchError
        wait_for("the other window to take the keyboard", lambda: (
            other.set_input_focus(X.RevertToParent, X.CurrentTime, onerror=CatchError()),
            dpy.sync(), not clientsession.has_state(window, pyatspi.STATE_ACTIVE))[-1])

    def keep_picture(self, name, box):
        """Keeps a picture of that part of the screen in KC_DESKTOP_SCREENSHOTS, if set."""
        folder = os.environ.get("KC_DESKTOP_SCREENSHOTS")
        if folder:
            clientsession.Screenshot(self.display.name, *box).save(
                os.path.join(folder, f"desktop_test-{name}.png"))

    def placed(self, screen, scale):
        """Where the main window is on the screen, in the X server's pixels: (x, y, width,
        height) of the window (there is no window manager, and so no frame), and the
        screen's width and height."""
        self.start({"list.txt": "[ok]", "pic_show.html": page("效果展示")}, screen,
                   {"QT_SCALE_FACTOR": scale})
        dpy, found = self.x_windows(TITLE)
        self.assertEqual(len(found), 1)
        geometry = found[0].get_geometry()
        origin = found[0].translate_coords(dpy.screen().root, 0, 0)
        root = dpy.screen().root.get_geometry()
        return (-origin.x, -origin.y, geometry.width, geometry.height), (root.width, root.height)

    def window_pixels(self):
        """The main window as the X server shows it: a function from a point of the window
        to its (red, green, blue), read off the screen in one image. Its own connection,
        closed at once: it is called again and again while a test polls."""
        from Xlib import X, display as xdisplay
        dpy = xdisplay.Display(self.display.name)
        try:
            found = x11window.windows_of(dpy, self.client.pid, TITLE)
            self.assertEqual(len(found), 1)
            geometry = found[0].get_geometry()
            origin = found[0].translate_coords(dpy.screen().root, 0, 0)
            image = dpy.screen().root.get_image(-origin.x, -origin.y, geometry.width,
                                                geometry.height, X.ZPixmap, 0xffffffff)
        finally:
            dpy.close()
        data, width = image.data, geometry.width

        def pixel(x, y):
            blue, green, red = data[4 * (y * width + x):4 * (y * width + x) + 3]
            return red, green, blue
        return pixel

    def tab_to(self, window, name):
        """Presses Tab until the panel of that name has the focus."""
        for _ in range(30):
            x_input(self.display.name, [("key", "Tab")])
            try:
                wait_for(f"the focus on {name}", lambda: has_state(
                    self.reader.panel(window, name), pyatspi.STATE_FOCUSED), 1.5)
                return
            except AssertionError:
                continue
        raise AssertionError(f"the Tab key never reached {name}")

    # --- the tests --------------------------------------------------------------------

    def test_on_a_laptop_screen_at_a_scale_of_1_25_the_window_starts_at_the_top(self):
        # 819 x 879 pixels on a screen 768 high: centred, its top would be above the screen.
        (x, y, width, height), _ = self.placed("1366x768x24", "1.25")
        self.assertEqual((width, height), (819, 879))
        self.assertEqual((x, y), (0, 0))

    def test_on_a_desktop_screen_the_window_is_centred(self):
        (x, y, width, height), (screen_width, screen_height) = self.placed("1280x1024x24", "1")
        self.assertEqual((width, height), (655, 703))
        self.assertLessEqual(abs(2 * x + width - screen_width), 1)
        self.assertLessEqual(abs(2 * y + height - screen_height), 1)

    def test_a_click_into_the_page_gives_it_the_keyboard(self):
        # The page's entry tells the service every value it takes.
        window = self.start({"list.txt": "[ok]", "pic_show.html": page(
            f"<input id=\"f\" {at(40, 40)} oninput=\"new Image().src='typed?v=' + "
            "encodeURIComponent(this.value)\">")})
        self.give_the_window_the_keyboard(window)
        entries = self.reader.entries(window)
        self.click_page(window, 120, 56)
        x_input(self.display.name, [("type", "abc")])
        wait_for("the page to receive the keys", lambda: "abc" in self.typed_into_page())
        self.assertEqual({caption: text_of(entry) for caption, entry in entries.items()},
                         {caption: "" for caption in entries})

        # A click back into an entry takes the keyboard back; the user types once the entry
        # shows it has the focus (the keyboard moves between the page's window and the
        # main window in the desktop's time).
        x, y, width, height = extents(entries["您的 QQ 号"])
        self.click(x + width // 2, y + height // 2)
        wait_for("the entry to take the focus", lambda: has_state(
            self.reader.entries(window)["您的 QQ 号"], pyatspi.STATE_FOCUSED))
        x_input(self.display.name, [("type", "42")])
        wait_for("the entry to receive the keys",
                 lambda: text_of(self.reader.entries(window)["您的 QQ 号"]) == "42")
        # The page's reports travel as requests of their own and may arrive in any order.
        self.assertEqual(sorted(self.typed_into_page()), ["a", "ab", "abc"])

    def test_a_click_renews_the_captcha_and_return_in_its_entry_submits(self):
        window = self.start({"list.txt": "[ok]", "pic_show.html": page("")})
        self.give_the_window_the_keyboard(window)
        label = self.reader.captcha_label(window)
        first = label.name

        # A click on the captcha label brings a new one, as at start-up: first the request
        # (the label's name as the bus reports it may trail the window), then the captcha.
        x, y, width, height = extents(label)
        self.click(x + width // 2, y + height // 2)
        wait_for("the captcha request of the click", lambda: len(self.stub.messages()) >= 2)
        self.assertEqual([m.split("[*]")[1] for m in self.stub.messages()], ["1", "1"])
        second = wait_for("a new captcha", lambda: label.name if re.match(
            CAPTCHA_SHOWN, label.name) and label.name != first else None)

        # The user types the new captcha into its entry and presses Return there.
        entries = self.reader.entries(window)
        for caption, value in zip(Reader.CAPTIONS[:3], FORM):
            entries[caption].queryEditableText().setTextContents(value)
        captcha_entry = entries[Reader.CAPTIONS[3]]
        x, y, width, height = extents(captcha_entry)
        self.click(x + width // 2, y + height // 2)
        wait_for("the captcha entry to take the focus", lambda: has_state(
            self.reader.entries(window)[Reader.CAPTIONS[3]], pyatspi.STATE_FOCUSED))
        x_input(self.display.name, [("type", second.strip()), ("key", "Return")])
        self.reader.close_box("提交完成:")
        key = self.stub.registered_keys()[0]
        self.assertEqual(self.stub.messages()[2:], [
            f"[*]2[*]{second.strip()}[*]{FORM[0]}[*]{FORM[1]}[*]{FORM[2]}[*]{key}[*]"])

    def test_a_new_window_of_the_page_opens_in_the_browser(self):
        # A link to a new window, and a sign of life that only the page still shown gives.
        window = self.start({"list.txt": "[ok]", "pic_show.html": page(
            f"<a href=\"https://example.com/更多 案例\" target=\"_blank\" {at(40, 40)} "
            "onclick=\"setTimeout(function () { new Image().src = 'still-here'; }, 300)\">"
            "更多案例</a>")})
        self.give_the_window_the_keyboard(window)
        self.click_page(window, 100, 56)
        wait_for("the browser to be handed the address", self.browser.opened)
        self.assertEqual(self.browser.opened(),
                         ["https://example.com/%E6%9B%B4%E5%A4%9A%20%E6%A1%88%E4%BE%8B"])
        wait_for("the page, still in the frame, to go on", lambda: self.stub.asked("still-here"))
        self.assertEqual(len(self.stub.asked("pic_show.html")), 1)
        self.assertEqual(self.reader.box_texts(), [])

    def test_one_click_opens_a_list_of_the_page_and_the_click_on_a_choice_takes_it(self):
        self.check_the_pages_lists(window_manager=False)

    def test_the_pages_lists_under_a_window_manager_that_takes_every_click_first(self):
        self.check_the_pages_lists(window_manager=True)

    def check_the_pages_lists(self, window_manager):
        # A select, 200 x 30 at (40, 40), which tells the service each choice; the page
        # tells it where the pointer goes too.
        select = (f"<select {at(40, 40, 200, 30)} onchange=\"new Image().src = "
                  "'chose?v=' + this.value\"><option value=a>一号</option>"
                  "<option value=b>二号</option><option value=c>三号</option></select>"
                  # A text field with suggestions, which the engine lists in a popup of
                  # its own (Qt Quick Controls).
                  f"<input list=\"fruits\" {at(40, 200, 200, 30)} onchange=\"new Image()"
                  ".src = 'chose?v=' + this.value\"><datalist id=\"fruits\">"
                  "<option value=\"apple\"><option value=\"apricot\"><option value=\"banana\">"
                  "</datalist>")
        window = self.start({"list.txt": "[ok]", "pic_show.html": (
            "<!DOCTYPE html><html><head><meta charset=\"GBK\"></head>"
            "<body style=\"margin:0\" onload=\"requestAnimationFrame(function () {"
            " new Image().src = 'shown'; })\" onmousemove=\"new Image().src = 'hover'\">"
            f"{select}</body></html>")}, window_manager="openbox" if window_manager else None)
        left, top = self.page_origin(window)
        below = top + 71  # the first row under the select, where the page is white

        def list_shown():
            # The list's highlighted row, in a blue that the page holds nowhere.
            picture = clientsession.Screenshot(self.display.name, left + 44, below, 190, 60)
            return any(r < 100 and b > 150 for r, _, b in (
                picture.pixel(x, y) for x in range(left + 44, left + 234, 4)
                for y in range(below, below + 60, 2)))

        def pick(row, value):
            # The list's rows share its height: from under the select to its bottom line.
            picture = clientsession.Screenshot(self.display.name, left + 190, below, 1, 100)
            bottom = max(y for y in range(below, below + 100)
                         if picture.pixel(left + 190, y) != (255, 255, 255))
            height = (bottom - below) / 3
            before = len(self.stub.asked("chose"))
            self.click(left + 120, int(below + height * (row + 0.5)))
            wait_for(f"the page to take {value!r}", lambda: len(self.stub.asked("chose")) > before)
            self.assertEqual(self.stub.asked("chose")[-1]["target"].rsplit("=", 1)[-1], value)

        # With another program in front, one click on the select opens its list.
        self.another_program_in_front(window)
        self.hover_page(window, 140, 55)
        self.click(left + 140, top + 55)
        wait_for("the list to open at the first click", list_shown, 10)
        if not window_manager:
            self.keep_picture("select-list", (left - 2, top - 2, 300, 200))
        pick(2, "c")

        # The same from the form: its entry has the keyboard, one click opens the list.
        entry = self.reader.entries(window)["您的 QQ 号"]
        x, y, width, height = extents(entry)
        self.click(x + width // 2, y + height // 2)
        wait_for("the entry to take the focus", lambda: has_state(
            self.reader.entries(window)["您的 QQ 号"], pyatspi.STATE_FOCUSED))
        self.hover_page(window, 140, 55)
        self.click(left + 140, top + 55)
        wait_for("the list to open at the first click", list_shown, 10)
        pick(1, "b")

        # The text field's suggestions for what is typed, under it, where the page is white;
        # the first is taken with the keys.
        self.hover_page(window, 140, 215)
        self.click(left + 140, top + 215)
        x_input(self.display.name, [("type", "ap")])

        def suggestions_shown():
            picture = clientsession.Screenshot(self.display.name, left + 40, top + 232, 200, 40)
            return any(picture.pixel(x, y) != (255, 255, 255)
                       for x in range(left + 44, left + 236, 2)
                       for y in range(top + 234, top + 270, 2))
        wait_for("the suggestions to show", suggestions_shown, 10)
        # The list is made anew as each key is typed: the keys go to the last one, once it
        # stands still.
        shots = [None]

        def standing_still():
            picture = clientsession.Screenshot(self.display.name, left + 40, top + 232, 200, 40)
            still, shots[0] = picture.data == shots[0], picture.data
            return still
        wait_for("the suggestions to stand still", standing_still, 10)
        if not window_manager:
            self.keep_picture("suggestions", (left - 2, top + 180, 300, 110))
        before = len(self.stub.asked("chose"))
        x_input(self.display.name, [("key", "Down"), ("key", "Return"), ("key", "Tab")])
        wait_for("the page to take the suggestion", lambda: len(self.stub.asked("chose")) > before)
        self.assertEqual(self.stub.asked("chose")[-1]["target"].rsplit("=", 1)[-1], "apple")
        self.assertEqual(self.reader.box_texts(), [])

    def test_the_pages_questions_are_boxes_of_the_program_answered_by_the_user(self):
        # A text of many lines, with markup that stays text.
        long_text = "\\n".join(f"第{i}行 <b>不是粗体</b>" for i in range(1, 81))
        window = self.start({"list.txt": "[ok]", "pic_show.html": page(
            f"<button {at(40, 40)} onclick=\"var a = alert('{long_text}');"
            " var c = confirm('确定吗？'); var p = prompt('请输入', '默认文字');"
            " new Image().src = 'answers?a=' + String(a) + '&c=' + String(c) + '&p='"
            " + encodeURIComponent(String(p));\">问</button>"
            # A page that asks in a loop: the user gets a few boxes, then none.
            f"<button {at(40, 120)} onclick=\"var yes = 0; for (var i = 0; i < 50; i++) {{"
            " if (confirm('又一个？')) { yes++; } }"
            " new Image().src = 'looped?yes=' + yes;\">循环</button>")})
        self.give_the_window_the_keyboard(window)
        shown_text = long_text.replace("\\n", "\n")

        self.click_page(window, 100, 56)
        # The long text's box, before it is answered: on the screen whole, and in a picture.
        box = wait_for("the alert's box", lambda: next(iter(self.reader.boxes()), None))
        bx, by, bw, bh = wait_for("the box to be laid out", lambda: (
            extents(box) if extents(box)[2] > 0 else None))
        self.assertTrue(bx >= 0 and by >= 0 and bx + bw <= 1280 and by + bh <= 1024,
                        f"the box at {(bx, by, bw, bh)}")
        self.keep_picture("alert-box", (bx, by, bw, bh))
        title, buttons, entry = self.reader.answer_box(shown_text, "确定")
        self.assertEqual((title, buttons, entry), (TITLE, ["确定"], None))
        title, buttons, entry = self.reader.answer_box("确定吗？", "确定")
        self.assertEqual((title, sorted(buttons), entry), (TITLE, sorted(["确定", "取消"]), None))
        title, buttons, entry = self.reader.answer_box("请输入", "确定", entry="新的文字")
        self.assertEqual((title, entry), (TITLE, "默认文字"))
        wait_for("the page's answers", lambda: self.stub.asked("answers"))
        from urllib.parse import parse_qs, urlsplit
        answers = {k: v[0] for k, v in parse_qs(urlsplit(
            self.stub.asked("answers")[0]["target"]).query).items()}
        self.assertEqual(answers, {"a": "undefined", "c": "true", "p": "新的文字"})

        # The loop: three boxes for the user's click, then the page's confirm is refused
        # without a box, as a dismissed one answers.
        self.click_page(window, 100, 136)
        for answer in ("确定", "取消", "确定"):
            self.reader.answer_box("又一个？", answer)
        wait_for("the loop to end", lambda: self.stub.asked("looped"))
        self.assertEqual(self.stub.asked("looped")[0]["target"].rsplit("?", 1)[-1], "yes=2")
        self.assertEqual(self.reader.box_texts(), [])

    def test_a_box_stays_with_the_main_window_while_another_program_is_in_front(self):
        window = self.start({"list.txt": "[ok][n1]本地文件[*]file:///etc/passwd[n1]",
                             "pic_show.html": page("效果展示")})
        _, main_windows = self.x_windows(TITLE)
        self.assertEqual(len(main_windows), 1)
        self.another_program_in_front(window)

        # A click that ends in a box: the address is refused, and the box says so.
        self.reader.press(self.reader.button(window, "本地文件"))
        box = wait_for("the box", lambda: next(iter(self.reader.boxes()), None))
        self.assertEqual(box.name, "提示")
        _, boxes = self.x_windows("提示")
        self.assertEqual(len(boxes), 1)
        owner = boxes[0].get_wm_transient_for()
        self.assertIsNotNone(owner, "the box belongs to no window")
        self.assertEqual(owner.id, main_windows[0].id)

        # Over the window it belongs to, about its middle: the toolkit places it by guesses
        # at the frames, which there are none of without a window manager.
        mx, my, mw, mh = extents(window)
        bx, by, bw, bh = extents(box)
        where = f"the box at {(bx, by, bw, bh)}, the window at {(mx, my, mw, mh)}"
        self.assertTrue(mx <= bx and bx + bw <= mx + mw and my <= by and by + bh <= my + mh,
                        where)
        self.assertTrue(mx + mw / 3 <= bx + bw / 2 <= mx + 2 * mw / 3
                        and my + mh / 3 <= by + bh / 2 <= my + 2 * mh / 3, where)
        self.reader.close_box("出现错误，未能打开下载页面")

    # Where the focus frame of each panel shows, in the window's pixels: the panels below
    # the window's bottom edge show it along that edge, under their columns, and the page's
    # frame, covered by the page's native window, along its top edge, just above it.
    PANEL_FRAMES = [("效果展示图", (0, 234, 653, 2)),
                    ("隐藏按钮区", (12, 701, 249, 2)),
                    ("空白区域", (428, 701, 227, 2))]
    FACE = (224, 224, 224)
    GREEN_PAGE = ("<!DOCTYPE html><html><body style=\"margin:0;background:#008000\""
                  " onload=\"requestAnimationFrame(function () { new Image().src = 'shown'; })\">"
                  "</body></html>")

    GREEN = (0, 128, 0)

    # The page's frame in the window: the page fills it.
    PAGE_FRAME = (0, 236, 653, 465)

    def page_drawn(self):
        """Waits until the page shows, and returns the window's pixels then."""
        left, top, width, height = self.PAGE_FRAME

        def drawn():
            pixel = self.window_pixels()
            return pixel if pixel(left + width // 2, top + height // 2) == self.GREEN else None
        return wait_for("the page drawn", drawn)

    def test_the_tab_key_shows_where_it_lands_on_each_panel(self):
        window = self.start({"list.txt": "[ok]", "pic_show.html": self.GREEN_PAGE})
        self.give_the_window_the_keyboard(window)
        unfocused = self.page_drawn()
        for name, (left, top, width, height) in self.PANEL_FRAMES:
            with self.subTest(panel=name):
                self.tab_to(window, name)
                edges = [(left, top + height // 2), (left + width - 1, top + height // 2),
                         (left + width // 2, top), (left + width // 2, top + height - 1)]

                # The frame is drawn once the focus has moved: polled, not slept for.
                def framed():
                    now = self.window_pixels()
                    return all(now(x, y) != unfocused(x, y) for x, y in edges)
                wait_for(f"the focus frame of {name}", framed)

    # Window managers the box is shown under, with whether each one honours the box's hint
    # that it has no minimise button. Openbox takes its minimise action from the window's
    # type alone, and offers it for every dialog whatever the box's hints say.
    WINDOW_MANAGERS = [("openbox", False), ("icewm", True)]
    MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 1 << 3, 1 << 4, 1 << 5
    MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 1 << 5, 1 << 6

    def test_under_a_window_manager_a_box_offers_its_close_button_and_stays_up(self):
        for program, honours_hint in self.WINDOW_MANAGERS:
            if shutil.which(program) is None:
                self.fail(f"{program} is not installed (scripts/install-deps installs it)")
            with self.subTest(window_manager=program):
                try:
                    self.box_under(program, honours_hint)
                finally:  # a display, a service and a folder of its own for each
                    self.doCleanups()
                    self.setUp()

    def box_under(self, program, honours_hint):
        from Xlib import X, Xatom, Xutil, protocol
        window = self.start({"list.txt": "[ok][n1]本地文件[*]file:///etc/passwd[n1]",
                             "pic_show.html": page("效果展示")}, window_manager=program)
        self.reader.press(self.reader.button(window, "本地文件"))
        wait_for("the box", lambda: next(iter(self.reader.boxes()), None))
        dpy, boxes = self.x_windows("提示")
        self.assertEqual(len(boxes), 1)
        box = boxes[0]
        _, main_windows = self.x_windows(TITLE)
        self.assertEqual(box.get_wm_transient_for().id, main_windows[0].id)

        # What the box asks of every window manager: move and close, no minimise and no
        # maximise, in the functions and the buttons.
        motif = dpy.intern_atom("_MOTIF_WM_HINTS")
        _, functions, decorations = box.get_full_property(motif, X.AnyPropertyType).value[:3]
        self.assertTrue(functions & self.MWM_FUNC_CLOSE)
        self.assertFalse(functions & (self.MWM_FUNC_MINIMIZE | self.MWM_FUNC_MAXIMIZE))
        self.assertFalse(decorations & (self.MWM_DECOR_MINIMIZE | self.MWM_DECOR_MAXIMIZE))

        # What the window manager offers for it.
        allowed = dpy.intern_atom("_NET_WM_ALLOWED_ACTIONS")

        def actions():
            value = box.get_full_property(allowed, Xatom.ATOM)
            return {dpy.get_atom_name(a) for a in value.value} if value else None
        offered = wait_for("the window manager's actions for the box", actions)
        self.assertIn("_NET_WM_ACTION_CLOSE", offered)
        self.assertNotIn("_NET_WM_ACTION_MAXIMIZE_HORZ", offered)
        self.assertNotIn("_NET_WM_ACTION_MAXIMIZE_VERT", offered)
        self.assertEqual("_NET_WM_ACTION_MINIMIZE" not in offered, honours_hint, offered)

        if "_NET_WM_ACTION_MINIMIZE" in offered:
            # Minimised as its button does (openbox minimises the window that the box
            # belongs to with it): the box, and the window, come straight back.
            wm_state = dpy.intern_atom("WM_STATE")
            box.change_attributes(event_mask=X.StructureNotifyMask)
            dpy.sync()
            dpy.screen().root.send_event(protocol.event.ClientMessage(
                window=box, client_type=dpy.intern_atom("WM_CHANGE_STATE"),
                data=(32, [Xutil.IconicState, 0, 0, 0, 0])),
                event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            dpy.flush()

            # The box is taken off the screen and put back, in the order the X server
            # reports, however fast the two follow each other.
            seen = []

            def put_back():
                while dpy.pending_events():
                    event = dpy.next_event()
                    if event.type in (X.UnmapNotify, X.MapNotify) and event.window == box:
                        seen.append(event.type)
                return seen[-2:] == [X.UnmapNotify, X.MapNotify]
            wait_for("the box to be minimised and come back", put_back)

            def state(x_window):
                value = x_window.get_full_property(wm_state, wm_state)
                return value.value[0] if value else None
            wait_for("the box, and the window, to stay up", lambda: state(
                box) == Xutil.NormalState and state(main_windows[0]) == Xutil.NormalState)
        self.reader.close_box("出现错误，未能打开下载页面")


def main():
    global CLIENT, STUB
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    CLIENT, STUB = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2, warnings=False)


if __name__ == "__main__":
    main()
