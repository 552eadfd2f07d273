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

import ctypes
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

SKIP = 77
# Generous: the web engine starts slowly on a loaded machine. Every wait polls and ends
# as soon as what it waits for is there.
WAIT_SECONDS = 60
# The client's own HTTP time-out, made short so that a request that goes wrong ends well
# within the waits above.
HTTP_TIMEOUT_MS = 5000
SUPPORT_QQ = "12345"

CAPTIONS = ["您的关键词", "您的 QQ 号", "您常用QQ邮箱", "输入右边验证码"]
KEYWORD = "许小鹿.陈一舟爱你一万年"
QQ = "1234567890"
MAIL = "1234567890@qq.com"
CAPTCHA = re.compile(r"^\d{6}\s*$")

DEMO_PAGE = (
    "<!DOCTYPE html><html><head><meta charset=\"GBK\"><title>效果展示</title></head>"
    "<body><a href=\"#top\">效果展示</a></body></html>"
)

CLIENT = ""
STUB = ""


def die_with_parent():
    """Runs in each child before exec: the kernel kills it if this test process dies,
    however it dies, so nothing it started outlives it."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def start(argv, env, **kwargs):
    """A child in a process group of its own, so that stop() ends it with everything it
    started (the bus's activated services, the web engine's helpers)."""
    return subprocess.Popen(argv, env=env, start_new_session=True, preexec_fn=die_with_parent,
                            **kwargs)


def stop(process):
    if process is None or process.poll() is not None:
        return
    for sig, grace in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(grace)
            return
        except subprocess.TimeoutExpired:
            pass


def read_line(stream, seconds):
    """One line from a child's pipe, or None when none comes in time."""
    deadline = time.monotonic() + seconds
    line = b""
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            return None
        chunk = os.read(stream.fileno(), 1)
        if not chunk:
            return None
        line += chunk
    return line.decode().strip()


class AccessibilityBus:
    """A private session bus and, activated on it, the accessibility bus, with the
    screen-reader flag set as a screen reader sets it. The bus's services get neither the
    X display nor the user's runtime folder, so they leave no trace on the shared display
    and cannot meet those of another test."""

    def __init__(self, folder):
        self.runtime = os.path.join(folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                            "AT_SPI_BUS_ADDRESS")}
        env["XDG_RUNTIME_DIR"] = self.runtime
        self.daemon = start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            self.session = read_line(self.daemon.stdout, 10)
            if not self.session:
                raise RuntimeError("dbus-daemon did not print its address")
            self.address = self._enable()
        except BaseException:
            stop(self.daemon)
            raise

    def _enable(self):
        """Activates the accessibility bus, sets its flags and returns its address."""
        from gi.repository import Gio, GLib
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                 | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        bus = Gio.DBusConnection.new_for_address_sync(self.session, flags, None, None)
        for name in ("IsEnabled", "ScreenReaderEnabled"):
            bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                          "Set", GLib.Variant("(ssv)", ("org.a11y.Status", name,
                                                        GLib.Variant("b", True))),
                          None, Gio.DBusCallFlags.NONE, 10000, None)
        address = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 10000,
                                None).unpack()[0]
        bus.close_sync(None)
        return address

    def close(self):
        stop(self.daemon)


class Stub:
    """The stub service on a free port, serving a content folder, logging every request."""

    def __init__(self, folder, content):
        self.content = os.path.join(folder, "content")
        os.mkdir(self.content)
        for name, text in content.items():
            with open(os.path.join(self.content, name), "w", encoding="utf-8") as file:
                file.write(text)
        self.log = os.path.join(folder, "requests.log")
        self.process = start([STUB, "--content", self.content, "--port", "0", "--log", self.log],
                             dict(os.environ), stdout=subprocess.PIPE)
        line = read_line(self.process.stdout, 10)
        if not line or not line.startswith("port "):
            raise RuntimeError(f"the stub service did not report its port: {line!r}")
        self.base_url = f"http://127.0.0.1:{int(line.split()[1])}/m/gjc3/"

    def messages(self):
        """The decoded tijiao.asp messages received so far, in order."""
        found = []
        if not os.path.exists(self.log):
            return found
        with open(self.log, encoding="utf-8") as log:
            for line in log:
                if not line.endswith("\n"):
                    break  # still being written
                request = json.loads(line)
                if request["path"].endswith("/tijiao.asp"):
                    found.append(request.get("decoded", ""))
        return found

    def close(self):
        stop(self.process)


class Client:
    """keyword-client on the X display, talking to the stub, on the private buses."""

    def __init__(self, folder, stub, bus):
        deployment = os.path.join(folder, "deployment.ini")
        with open(deployment, "w", encoding="utf-8") as file:
            file.write("[deployment]\n"
                       f"server_a_url = {stub.base_url}\n"
                       f"server_b_url = {stub.base_url}\n"
                       "settings_app_name = sx_QQ1234567890_qd_20170826\n"
                       f"support_qq_number = {SUPPORT_QQ}\n"
                       f"http_timeout_ms = {HTTP_TIMEOUT_MS}\n")
        env = dict(os.environ)
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "DBUS_SESSION_BUS_ADDRESS": bus.session,
            "XDG_RUNTIME_DIR": bus.runtime,
            "XDG_CONFIG_HOME": os.path.join(folder, "config"),
            "no_proxy": "127.0.0.1,localhost",
            "NO_PROXY": "127.0.0.1,localhost",
        })
        env.pop("AT_SPI_BUS_ADDRESS", None)
        self.process = start([CLIENT, "--deployment", deployment], env)

    def close(self):
        stop(self.process)


# --- reading the tree ---------------------------------------------------------------------

pyatspi = None
GLib = None


def pump():
    """Lets the AT-SPI library take in the events that have arrived."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, condition, seconds=WAIT_SECONDS):
    deadline = time.monotonic() + seconds
    while True:
        pump()
        try:
            result = condition()
        except GLib.Error:
            result = None  # an object went away while it was read; read again
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def walk(accessible):
    """The accessible and its descendants, leaving out the page that the web view shows:
    that document and what it holds are the server's, not the window's."""
    if accessible.getRole() == pyatspi.ROLE_DOCUMENT_WEB:
        return
    yield accessible
    for child in children(accessible):
        if child is not None:
            yield from walk(child)


def has_state(accessible, state):
    return accessible.getState().contains(state)


def extents(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def describe(accessible):
    return f"{accessible.getRoleName()} {accessible.name!r} at {extents(accessible)}"


BUS = None


def setUpModule():
    """One accessibility bus for the whole run: the AT-SPI library joins a bus once, when
    it is first loaded. Each test starts a client of its own on it."""
    global BUS, pyatspi, GLib
    BUS = AccessibilityBus(tempfile.mkdtemp(prefix="kc-accessibility-bus-"))
    os.environ["AT_SPI_BUS_ADDRESS"] = BUS.address
    import pyatspi as atspi
    from gi.repository import GLib as glib
    pyatspi, GLib = atspi, glib


def tearDownModule():
    if BUS is not None:
        BUS.close()
        shutil.rmtree(os.path.dirname(BUS.runtime), True)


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
        self.stub = Stub(self.folder, content)
        self.addCleanup(self.stub.close)
        self.client = Client(self.folder, self.stub, BUS)
        self.addCleanup(self.client.close)

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            if app is not None and app.get_process_id() == self.client.process.pid:
                return app
        return None

    def top_level(self, test):
        app = self.application()
        if app is None:
            return None
        return next((window for window in children(app) if window is not None and test(window)),
                    None)

    def main_window(self, title):
        return wait_for(f"the window {title!r}",
                        lambda: self.top_level(lambda window: window.name == title))

    def find(self, root, test):
        return [accessible for accessible in walk(root) if test(accessible)]

    def captcha_label(self, window):
        found = self.find(window, lambda a: a.getRole() == pyatspi.ROLE_LABEL
                          and a.description == "验证码")
        self.assertEqual(len(found), 1, [describe(a) for a in found])
        return found[0]

    def wait_for_captcha(self, window, not_this=None):
        def shown():
            name = self.captcha_label(window).name
            return name if CAPTCHA.match(name) and name != not_this else None
        return wait_for("a captcha in the captcha label", shown)

    def panel(self, window, name):
        found = self.find(window, lambda a: a.name == name and a.getRole() == pyatspi.ROLE_FILLER)
        self.assertEqual(len(found), 1, f"panel {name!r}: {[describe(a) for a in found]}")
        return found[0]

    def entries(self, window):
        """The form's entries by their accessible names."""
        form = self.panel(window, "关键词登记表")
        found = self.find(form, lambda a: a.getRole() == pyatspi.ROLE_TEXT
                          and has_state(a, pyatspi.STATE_EDITABLE))
        return {entry.name: entry for entry in found}

    def press(self, button):
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        self.assertIn("Press", names, describe(button))
        action.doAction(names.index("Press"))

    def close_box(self, text):
        """Waits for a message box showing the text, reads it and presses its button, as a
        screen reader user does. Returns the box's title."""
        def box():
            return self.top_level(lambda window: window.getRole() in (
                pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT) and self.find(
                    window, lambda a: a.getRole() == pyatspi.ROLE_LABEL and a.name == text))
        window = wait_for(f"a box saying {text!r}", box)
        title = window.name
        buttons = self.find(window, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON)
        self.assertEqual(len(buttons), 1, [describe(a) for a in buttons])
        self.assertTrue(buttons[0].name, "the box's button has no name")
        self.press(buttons[0])
        wait_for(f"the box saying {text!r} to close", lambda: self.top_level(
            lambda w: w.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)) is None)
        return title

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

    def test_the_captcha_read_aloud_is_the_one_the_service_takes(self):
        self.start_client({"list.txt": "[ok]", "pic_show.html": DEMO_PAGE})
        window = self.main_window("暮雪心笺")
        first = self.wait_for_captcha(window).strip()
        install_key = self.stub.messages()[0].split("[*]")[6]

        self.submit(window, first)
        # The label takes the service's next captcha and announces it.
        second = self.wait_for_captcha(window, not_this=first + "  ").strip()
        wait_for("the new captcha to be announced",
                 lambda: ("验证码", second + "  ") in self.names_announced)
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


def main():
    global CLIENT, STUB
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    CLIENT, STUB = sys.argv[1], sys.argv[2]
    if not os.environ.get("DISPLAY"):
        print("skipped: needs an X display (run under xvfb-run)")
        sys.exit(SKIP)
    # The Python bindings of AT-SPI still go through calls that its C library marks as
    # deprecated; that is no concern of this test.
    warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")
    warnings.filterwarnings("ignore", category=ImportWarning)
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2, warnings=False)


if __name__ == "__main__":
    main()
