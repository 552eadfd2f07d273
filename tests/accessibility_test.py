#!/usr/bin/python3
"""The main window of keyword-client as a screen reader reads it.

Each test starts, for itself alone, a session bus with the accessibility bus behind it
(at-spi2-core), the stub service on a free loopback port and the real keyword-client
program on the X display given in DISPLAY (scripts/test runs ctest inside xvfb-run), then
reads the window through AT-SPI the way a screen reader does: names, roles, descriptions,
relations and places of the controls, the events that announce changes, and the actions
that press buttons and fill entries.

usage: accessibility_test.py CLIENT STUB [unittest options]
Exits with 77 (a skip for ctest) when there is no X display.
"""

import os
import re
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import clientsession  # noqa: E402
from clientsession import (CAPTCHA_HINT, PopupMenus, Reader, Stub,  # noqa: E402
                           XvfbDisplay, describe, extents, has_state, wait_for, walk,
                           without_engine_errors, write_deployment)

SKIP = 77
# The client's own HTTP time-out, made short so that a request that goes wrong ends well
# within the waits.
HTTP_TIMEOUT_MS = 5000
SUPPORT_QQ = "12345"

CAPTIONS = Reader.CAPTIONS
KEYWORD = "许小鹿.陈一舟爱你一万年"
QQ = "1234567890"
MAIL = "1234567890@qq.com"
CAPTCHA = re.compile(r"^\d{6}\s*$")

DEMO_PAGE = (
    "<!DOCTYPE html><html><head><meta charset=\"GBK\"><title>效果展示</title></head>"
    "<body><a href=\"#top\">效果展示</a></body></html>"
)

# A page with what a screen reader reads of one: a heading, a paragraph, a link to a second
# page and an entry.
READABLE_PAGE = (
    "<!DOCTYPE html><html><head><meta charset=\"GBK\"><title>效果展示</title></head><body>"
    "<h1>今日关键词展示</h1><p>登记属于您的关键词，让心意在这里被看见。</p>"
    "<a href=\"cases.html\">查看成功案例</a>"
    "<input type=\"text\" aria-label=\"搜索关键词\"></body></html>"
)
CASES_PAGE = (
    "<!DOCTYPE html><html><head><meta charset=\"GBK\"><title>成功案例</title></head><body>"
    "<h2>成功案例</h2><p>星河长明.与你同行</p></body></html>"
)

# System languages other than Chinese, each with the date and time of the install key as
# that language writes them (the date, then the time with seconds): the key keeps the
# user's own formats whatever language the interface speaks.
MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
FOREIGN_DESKTOPS = {
    "C": (lambda t: f"{t.tm_mday} {MONTHS[t.tm_mon - 1]} {t.tm_year}",
          r"\d{2}:\d{2}:\d{2}"),
    # The half of the day after a space, an ordinary or a narrow no-break one, as the
    # release's locale data write it.
    "en_US.UTF-8": (lambda t: f"{t.tm_mon}-{t.tm_mday}-{t.tm_year % 100:02d}",
                    "\\d{1,2}:\\d{2}:\\d{2}[ \u202f][AP]M"),
}

CLIENT = ""
STUB = ""
BUS = None
pyatspi = None
GLib = None


def setUpModule():
    """One accessibility bus for the whole run: the AT-SPI library joins a bus once, when
    it is first loaded. Each test starts a client of its own on it."""
    global BUS, pyatspi, GLib
    BUS, pyatspi, GLib = clientsession.open_module_bus("kc-accessibility-bus-")


def tearDownModule():
    clientsession.close_module_bus(BUS)


class ScreenReaderTest(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kc-accessibility-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.names_announced = []
        # A screen reader listens for these; the toolkit sends them only to listeners.
        pyatspi.Registry.registerEventListener(self.on_name_changed,
                                               "object:property-change:accessible-name")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, self.on_name_changed,
                        "object:property-change:accessible-name")

    def on_name_changed(self, event):
        try:
            self.names_announced.append((event.source.description, event.source.name))
        except GLib.Error:
            pass  # gone before it could be read

    def start_client(self, content):
        self.stub = Stub(STUB, self.folder, content)
        self.addCleanup(self.stub.close)
        deployment = write_deployment(os.path.join(self.folder, "deployment.ini"),
                                      self.stub.base, support_qq_number=SUPPORT_QQ,
                                      http_timeout_ms=HTTP_TIMEOUT_MS)
        self.client = clientsession.Client(CLIENT, deployment,
                                           os.path.join(self.folder, "config"), bus=BUS)
        self.addCleanup(self.client.close)
        self.reader = Reader(self.client.pid)

    def main_window(self, title):
        return self.reader.main_window(title)

    def find(self, root, test):
        return self.reader.find(root, test)

    def captcha_label(self, window):
        return self.reader.captcha_label(window)

    def wait_for_captcha(self, window, not_this=None):
        def shown():
            name = self.captcha_label(window).name
            return name if CAPTCHA.match(name) and name != not_this else None
        return wait_for("a captcha in the captcha label", shown)

    def panel(self, window, name):
        return self.reader.panel(window, name)

    def entries(self, window):
        return self.reader.entries(window)

    def press(self, button):
        self.reader.press(button)

    def close_box(self, text):
        return self.reader.close_box(text)

    def submit(self, window, captcha):
        entries = self.entries(window)
        for caption, value in zip(CAPTIONS, (KEYWORD, QQ, MAIL, captcha)):
            entries[caption].queryEditableText().setTextContents(value)
        buttons = self.find(window, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON
                            and a.name == "提交关键词")
        self.assertEqual(len(buttons), 1)
        self.assertTrue(has_state(buttons[0], pyatspi.STATE_ENABLED))
        self.press(buttons[0])
        self.close_box("提交完成:")

    # --- the tests --------------------------------------------------------------------

    def test_every_control_is_named_as_its_caption_says(self):
        self.start_client({"list.txt": "[ok]", "pic_show.html": DEMO_PAGE})
        window = self.main_window("暮雪心笺")
        self.wait_for_captcha(window)

        # Each entry bears the name of the caption to its left, which labels it.
        entries = self.entries(window)
        self.assertEqual(sorted(entries), sorted(CAPTIONS))
        for caption in CAPTIONS:
            entry = entries[caption]
            labels = [target for relation in entry.getRelationSet()
                      if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                      for target in (relation.getTarget(i)
                                     for i in range(relation.getNTargets()))]
            self.assertEqual([label.name for label in labels], [caption])
            lx, ly, lw, lh = extents(labels[0])
            ex, ey, ew, eh = extents(entry)
            self.assertLessEqual(lx + lw, ex, f"{caption!r} is not left of its entry")
            self.assertTrue(ey <= ly + lh // 2 <= ey + eh, f"{caption!r} is not on its row")

        # The captcha label is a label, says what it is, and stands right of its entry.
        captcha = self.captcha_label(window)
        self.assertEqual(captcha.getRole(), pyatspi.ROLE_LABEL)
        cx, _, _, _ = extents(captcha)
        ex, _, ew, _ = extents(entries["输入右边验证码"])
        self.assertGreaterEqual(cx, ex + ew)

        buttons = {b.name: b for b in self.find(
            window, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON)}
        self.assertEqual(sorted(buttons), sorted(
            ["提交关键词", "联系客服QQ" + SUPPORT_QQ, "官网查看更多成功案例", "焦点暂存"]))
        self.assertTrue(buttons["焦点暂存"].description)

        status = self.find(self.panel(window, "公告栏"),
                           lambda a: a.getRole() == pyatspi.ROLE_LABEL and a.name == "服务器A")
        self.assertEqual(len(status), 1)

        # Whatever the Tab key can reach has a name, off-screen stops included.
        unnamed = [describe(a) for a in walk(window)
                   if has_state(a, pyatspi.STATE_FOCUSABLE) and not a.name.strip()]
        self.assertEqual(unnamed, [])
        for name in ("空白区域", "公告栏", "关键词登记表", "效果展示图", "隐藏按钮区",
                     "效果展示页面"):
            self.assertTrue(has_state(self.panel(window, name), pyatspi.STATE_FOCUSABLE), name)

    def test_a_screen_reader_presses_the_captcha_label_for_a_new_one(self):
        self.start_client({"list.txt": "[ok]", "pic_show.html": DEMO_PAGE})
        window = self.main_window("暮雪心笺")
        first = self.wait_for_captcha(window)
        label = self.captcha_label(window)
        self.assertEqual(label.description, CAPTCHA_HINT)
        action = label.queryAction()
        self.assertIn("Press", [action.getName(i) for i in range(action.nActions)])

        self.press(label)
        second = self.wait_for_captcha(window, not_this=first)
        wait_for("the new captcha to be announced",
                 lambda: (CAPTCHA_HINT, second) in self.names_announced)
        self.assertEqual([m.split("[*]")[1] for m in self.stub.messages()], ["1", "1"])
        # Typed as heard, it is the one the service takes.
        self.submit(window, second.strip())

    def test_the_captcha_read_aloud_is_the_one_the_service_takes(self):
        self.start_client({"list.txt": "[ok]", "pic_show.html": DEMO_PAGE})
        window = self.main_window("暮雪心笺")
        first = self.wait_for_captcha(window).strip()
        install_key = self.stub.messages()[0].split("[*]")[6]

        self.submit(window, first)
        # The label takes the service's next captcha and announces it.
        second = self.wait_for_captcha(window, not_this=first + "  ").strip()
        wait_for("the new captcha to be announced",
                 lambda: (CAPTCHA_HINT, second + "  ") in self.names_announced)
        # Typed as heard, the new one is taken too.
        self.submit(window, second)

        submissions = [m for m in self.stub.messages() if m.startswith("[*]2[*]")]
        self.assertEqual(submissions, [
            f"[*]2[*]{captcha}[*]{KEYWORD}[*]{QQ}[*]{MAIL}[*]{install_key}[*]"
            for captcha in (first, second)])
        self.assertEqual({e.name: e.queryText().getText(0, -1)
                          for e in self.entries(window).values()},
                         {caption: "" for caption in CAPTIONS})

    def test_the_start_up_notice_and_server_texts_are_read_as_shown(self):
        self.start_client({
            "list.txt": "[ok][biaoti]关键词登记[biaoti][news]今晚十点维护 & 升级[news]"
                        "[wz1]公告&说明[wz1][n1]帮助&支持[*]https://example.com/[n1]",
            "pic_show.html": DEMO_PAGE,
        })
        # The notice holds the start-up until the user closes it.
        self.assertEqual(self.close_box("今晚十点维护 & 升级"), "温馨提示")
        window = self.main_window("关键词登记")
        self.wait_for_captcha(window)

        buttons = [b.name for b in self.find(
            window, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON)]
        self.assertIn("帮助&支持", buttons)
        announcements = self.find(self.panel(window, "公告栏"),
                                  lambda a: a.name == "公告&说明")
        self.assertEqual([a.getRole() for a in announcements], [pyatspi.ROLE_LABEL])

    def test_the_page_is_read_and_its_link_followed(self):
        self.start_client({"list.txt": "[ok]", "pic_show.html": READABLE_PAGE,
                           "cases.html": CASES_PAGE})
        window = self.main_window("暮雪心笺")
        role = pyatspi

        def read_page(what, expected):
            """Waits until what is read of the page, (role, name) of each object that has
            a name, in the page's order, is the expected list; returns the objects. The
            engine builds the tree while the page loads, so a part of it may show first."""
            read = []

            def contents():
                document = clientsession.page_document(window)
                read[:] = [(a, r, name) for a, r, name in (
                    clientsession.page_contents(document) if document else []) if name]
                return read if [(r, name) for _, r, name in read] == expected else None
            try:
                return wait_for(what, contents)
            except AssertionError as error:
                raise AssertionError(
                    f"{error}; read: {[(r.value_nick, name) for _, r, name in read]}") from None

        # The heading, the paragraph's text, the link and the entry, each as a screen
        # reader says it, in the page's order: a text is a label of its own in what holds
        # it.
        contents = read_page("the page's heading, text, link and entry", [
            (role.ROLE_HEADING, "今日关键词展示"), (role.ROLE_LABEL, "今日关键词展示"),
            (role.ROLE_LABEL, "登记属于您的关键词，让心意在这里被看见。"),
            (role.ROLE_LINK, "查看成功案例"), (role.ROLE_LABEL, "查看成功案例"),
            (role.ROLE_TEXT, "搜索关键词")])
        paragraph = contents[2][0].parent
        self.assertEqual(paragraph.getRole(), role.ROLE_PARAGRAPH)
        entry = contents[5][0]
        self.assertTrue(has_state(entry, role.STATE_EDITABLE))

        # The link clicked where the screen reader says it is: the view shows the next
        # page, and what is read is that page's alone.
        # Clicked again where it is said to be until the page follows it: the engine takes
        # the mouse only once the page's window is ready, and learns where the page is on
        # the screen a moment after it shows.
        for _ in range(20):
            x, y, width, height = extents(contents[3][0])
            clientsession.x_input(os.environ["DISPLAY"],
                                  [("move", x + width // 2, y + height // 2), ("button", 1)])
            try:
                wait_for("the next page to be asked for", lambda: self.stub.asked("cases.html"),
                         1)
                break
            except AssertionError:
                continue
        read_page("the next page's heading and text", [
            (role.ROLE_HEADING, "成功案例"), (role.ROLE_LABEL, "成功案例"),
            (role.ROLE_LABEL, "星河长明.与你同行")])
        self.assertTrue(self.stub.asked("cases.html"))


class ForeignDesktopTest(unittest.TestCase):
    """The client on a desktop whose language is not Chinese, each run on an X display of
    its own, where the right clicks meet no other program's window."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kc-foreign-desktop-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def start_client(self, name, language, content, env=None):
        folder = os.path.join(self.folder, name)
        os.mkdir(folder)
        display = XvfbDisplay()
        self.addCleanup(display.close)
        stub = Stub(STUB, folder, content)
        self.addCleanup(stub.close)
        deployment = write_deployment(os.path.join(folder, "deployment.ini"), stub.base,
                                      http_timeout_ms=HTTP_TIMEOUT_MS)
        stderr = open(os.path.join(folder, "stderr.txt"), "w+b")
        self.addCleanup(stderr.close)
        client = clientsession.Client(
            CLIENT, deployment, os.path.join(folder, "config"), display=display, bus=BUS,
            env={"LANG": language, "LC_ALL": language, "LANGUAGE": None,
                 "QT_LOGGING_RULES": None, **(env or {})},
            stderr=stderr)
        self.addCleanup(client.close)
        return display, stub, client, stderr

    @staticmethod
    def read(stream):
        stream.flush()
        stream.seek(0)
        return stream.read().decode("utf-8", "replace")

    def test_the_toolkit_speaks_chinese_and_the_key_keeps_the_users_formats(self):
        for language, (date_of, time_pattern) in FOREIGN_DESKTOPS.items():
            with self.subTest(language=language):
                days = {date_of(time.localtime())}
                display, stub, client, stderr = self.start_client(
                    language, language,
                    {"list.txt": "[ok][news]今晚十点维护[news]", "pic_show.html": DEMO_PAGE})
                reader = Reader(client.pid)
                menus = PopupMenus(client.pid, display.name)
                self.addCleanup(menus.close)

                # The notice box's one button reads as a Chinese desktop reads it.
                box = wait_for("the notice box", lambda: next(iter(reader.boxes()), None))
                buttons = reader.find(box, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON)
                self.assertEqual([b.name for b in buttons], ["确定"])
                reader.press(buttons[0])

                window = reader.main_window("暮雪心笺")
                wait_for("a captcha", lambda: CAPTCHA.match(reader.captcha_label(window).name))
                items = menus.items_of_context_menu(reader.entries(window)["您的关键词"])
                self.assertTrue(any("复制" in item for item in items), items)
                self.assertTrue(any("粘贴" in item for item in items), items)
                self.assertFalse(any("Copy" in item or "Paste" in item for item in items), items)

                wait_for("the demo page to be asked for", lambda: stub.asked("pic_show.html"))
                page = reader.panel(window, "效果展示页面")
                items = menus.items_of_context_menu(page)
                self.assertTrue(any("重新加载" in item for item in items), items)
                self.assertFalse(any("Reload" in item for item in items), items)

                # The key was made in this run, in the user's formats.
                days.add(date_of(time.localtime()))
                with open(client.settings_file(), encoding="utf-8") as settings:
                    key = re.search(r"^key=(.*)$", settings.read(), re.M).group(1)
                self.assertRegex(key, "^(%s) %s\\*\\d{5}$" % (
                    "|".join(re.escape(day) for day in days), time_pattern))
                self.assertEqual(stub.registered_keys(), [key])

                # Nothing on stderr that the user should not read: the engine's errors
                # still show (a busy machine's software GL has it report a transient
                # failure now and then), nothing else.
                self.assertEqual(without_engine_errors(self.read(stderr)), "")

    def test_the_engines_diagnostics_show_when_asked_for(self):
        display, stub, client, stderr = self.start_client(
            "asked", "en_US.UTF-8", {"list.txt": "[ok]", "pic_show.html": DEMO_PAGE},
            env={"QT_LOGGING_RULES": "qt.webenginecontext=true"})
        reader = Reader(client.pid)
        window = reader.main_window("暮雪心笺")
        wait_for("a captcha", lambda: CAPTCHA.match(reader.captcha_label(window).name))
        # The report ends with the switches the engine started with, whichever level the
        # engine's release logs it at (info, later debug).
        wait_for("the engine's start-up report",
                 lambda: "Init Parameters:" in self.read(stderr))


def main():
    global CLIENT, STUB
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    CLIENT, STUB = sys.argv[1], sys.argv[2]
    if not os.environ.get("DISPLAY"):
        print("skipped: needs an X display (run under xvfb-run)")
        sys.exit(SKIP)
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2, warnings=False)


if __name__ == "__main__":
    main()
