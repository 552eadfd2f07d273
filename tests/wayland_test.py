#!/usr/bin/python3
"""keyword-client as a Wayland desktop shows it: the real program on Qt's Wayland platform
under a headless weston of its own, with no X display at all.

Each test starts weston (headless, software rendering, a plain desktop without a panel)
in a runtime folder of its own, the stub service with the demo content, a session bus with
the accessibility bus behind it, and the real program with DISPLAY unset and
QT_QPA_PLATFORM=wayland. It follows the start-up through the accessibility bus and the
stub's request log, and takes pictures of the screen through weston's screenshooter.

usage: wayland_test.py CLIENT STUB DEMO_CONTENT [unittest options]
Exits with 77 (a skip for ctest) when weston is not installed.
KC_WAYLAND_SCREENSHOT names a file that the last picture taken is copied to; when a test
fails, its folder, pictures and logs included, is kept and named.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import clientsession  # noqa: E402
from clientsession import Reader, Stub, extents, has_state, wait_for, write_deployment  # noqa: E402

SKIP = 77
SCREEN = (1280, 1024)
# The desktop's colour, which nothing in the window has at its corners: the window is what
# differs from it.
BACKGROUND = (0x20, 0x40, 0x60)
SOCKET = "kc-wayland"
# How long the screen stays the same before it counts as drawn.
STEADY_SECONDS = 0.5
CAPTCHA = re.compile(r"^\d{6}\s*$")
# The page's own background colour (pic_show.html), as drawn.
PAGE_BACKGROUND = (0xff, 0xf6, 0xf9)
FORM = ("许小鹿.陈一舟爱你一万年", "1234567890", "1234567890@qq.com")
CLIENT = ""
STUB = ""
CONTENT = ""
BUS = None
pyatspi = None


def setUpModule():
    global BUS, pyatspi
    BUS, pyatspi, _ = clientsession.open_module_bus("kc-wayland-bus-")


def tearDownModule():
    clientsession.close_module_bus(BUS)


def weston_arguments():
    """The command line options that this weston spells in its own way, read off its
    help: the name of the headless backend ("headless-backend.so" or "headless"), the
    software renderer (--use-pixman, or --renderer=pixman where renderers are named), and
    --debug, which lets any client take screenshots."""
    text = subprocess.run(["weston", "--help"], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=30).stdout
    backend = re.search(r"^Options for (headless[^:\s]*)\s*:", text, re.M)
    if backend is None:
        raise AssertionError(f"weston --help names no headless backend:\n{text}")
    if re.search(r"--renderer=\S+", text) and re.search(r"^\s+pixman\b", text, re.M):
        renderer = "--renderer=pixman"
    elif "--use-pixman" in text:
        renderer = "--use-pixman"
    else:
        raise AssertionError(f"weston --help names no software renderer:\n{text}")
    if "--debug" not in text:
        raise AssertionError(f"weston --help has no --debug to allow screenshots:\n{text}")
    return [f"--backend={backend.group(1)}", renderer, "--debug"]


class Weston:
    """A headless weston on a socket of its own in a new runtime folder (mode 0700, as
    libwayland wants it), its desktop one plain colour without a panel, idle for ever."""

    def __init__(self, folder):
        self.folder = folder
        self.runtime = os.path.join(folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        config = os.path.join(folder, "weston.ini")
        with open(config, "w", encoding="utf-8") as file:
            file.write("[core]\nidle-time=0\n[shell]\n"
                       "background-color=0xff%02x%02x%02x\n" % BACKGROUND
                       + "panel-position=none\nlocking=false\n")
        self.log = os.path.join(folder, "weston.log")
        self.env = clientsession.environment_without_desktop()
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        with open(self.log, "wb") as log:
            self.process = clientsession.start(
                ["weston", *weston_arguments(), f"--socket={SOCKET}",
                 f"--width={SCREEN[0]}", f"--height={SCREEN[1]}", f"--config={config}"],
                self.env, stdout=log, stderr=subprocess.STDOUT)
        self.env["WAYLAND_DISPLAY"] = SOCKET
        try:
            wait_for("weston's socket", lambda: self._running() and os.path.exists(
                os.path.join(self.runtime, SOCKET)), 30)
        except BaseException:
            self.close()
            raise
        self.shots = 0

    def _running(self):
        if self.process.poll() is not None:
            raise AssertionError(f"weston ended with status {self.process.returncode}:\n"
                                 + self.log_text())
        return True

    def log_text(self):
        with open(self.log, encoding="utf-8", errors="replace") as log:
            return log.read()

    def screenshot(self):
        """A picture of the whole screen through weston-screenshooter, which writes it
        into the folder it runs in under a name of the second it was taken: each picture
        is taken in a new folder."""
        self._running()
        self.shots += 1
        folder = os.path.join(self.folder, f"shot-{self.shots}")
        os.mkdir(folder)
        done = subprocess.run(["weston-screenshooter"], cwd=folder, env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=30)
        pictures = [name for name in os.listdir(folder) if name.endswith(".png")]
        if done.returncode != 0 or len(pictures) != 1:
            raise AssertionError(f"weston-screenshooter (status {done.returncode}) left "
                                 f"{pictures}: {done.stdout}")
        return os.path.join(folder, pictures[0])

    def close(self):
        clientsession.stop(self.process)


def magick(*argv):
    """What ImageMagick's convert prints for the arguments."""
    return subprocess.run(["convert", *argv], check=True, stdout=subprocess.PIPE,
                          text=True, timeout=60).stdout.strip()


def colours_in(picture, box):
    """How many distinct colours the picture has in the box (x, y, width, height)."""
    x, y, width, height = box
    return int(magick(picture, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                      "-format", "%k", "info:"))


def pixel(picture, x, y):
    found = magick(picture, "-format", f"%[pixel:p{{{x},{y}}}]", "info:")
    match = re.fullmatch(r"srgba?\((\d+),(\d+),(\d+)(?:,[\d.]+)?\)", found)
    if match is None:
        raise AssertionError(f"the pixel at {x}, {y} reads {found!r}")
    return tuple(int(v) for v in match.groups())


def drawn_box(picture):
    """The box (x, y, width, height) of what differs from the colour of the picture's
    corners."""
    found = magick(picture, "-format", "%@", "info:")
    width, height, x, y = (int(v) for v in re.fullmatch(
        r"(\d+)x(\d+)\+(\d+)\+(\d+)", found).groups())
    return x, y, width, height


def signature(picture):
    """ImageMagick's signature of the picture's pixels: equal pixels, equal signatures."""
    return subprocess.run(["identify", "-format", "%#", picture], check=True,
                          stdout=subprocess.PIPE, text=True, timeout=60).stdout.strip()


def near(colour, expected, tolerance=2):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def demo_document():
    with open(os.path.join(CONTENT, "list.txt"), encoding="utf-8") as file:
        return file.read()


def demo_pictures():
    with open(os.path.join(CONTENT, "pic_show.html"), encoding="utf-8") as file:
        return re.findall(r'<img src="([^"]+)"', file.read())


class WaylandTest(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kc-wayland-")
        self.weston = Weston(self.folder)
        self.addCleanup(self.weston.close)

    def run(self, result=None):
        """The test, then its folder removed once everything it started has stopped; after
        a failure or an error the folder stays, with the pictures and logs, and is named."""
        result = result if result is not None else self.defaultTestResult()
        before = len(result.failures) + len(result.errors)
        self.folder = None
        try:
            return super().run(result)
        finally:
            if self.folder is not None:
                if len(result.failures) + len(result.errors) > before:
                    print(f"\nkept for a look: {self.folder}", file=sys.stderr)
                else:
                    shutil.rmtree(self.folder, True)

    def start(self):
        """The program with the demo content: the start-up notice closed as a screen
        reader user closes it, then the main window once it shows a captcha."""
        self.stub = Stub(STUB, self.folder, CONTENT)
        self.addCleanup(self.stub.close)
        deployment = write_deployment(os.path.join(self.folder, "deployment.ini"),
                                      self.stub.base, http_timeout_ms=5000)
        self.stderr = open(os.path.join(self.folder, "client-stderr.txt"), "w+b")
        self.addCleanup(self.stderr.close)
        # No X display to fall back on: the program runs on Wayland or not at all.
        self.client = clientsession.Client(
            CLIENT, deployment, os.path.join(self.folder, "config"), bus=BUS,
            env={"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": SOCKET,
                 "XDG_RUNTIME_DIR": self.weston.runtime, "DISPLAY": None,
                 "XAUTHORITY": None, "LANG": "C.UTF-8", "LC_ALL": None, "LANGUAGE": None,
                 "QT_LOGGING_RULES": None},
            stderr=self.stderr)
        self.addCleanup(self.client.close)
        self.reader = Reader(self.client.pid)

        document = demo_document()
        notice = re.search(r"\[news\](.*?)\[news\]", document, re.S).group(1)
        self.assertEqual(self.reader.close_box(notice), "温馨提示")
        title = re.search(r"\[biaoti\](.*?)\[biaoti\]", document, re.S).group(1)
        window = self.reader.main_window(title)
        wait_for("a captcha", lambda: CAPTCHA.match(self.reader.captcha_label(window).name))
        return window

    def client_stderr(self):
        self.stderr.flush()
        self.stderr.seek(0)
        return self.stderr.read().decode("utf-8", "replace")

    def assert_stderr_clean(self):
        self.assertTrue(self.client.running(), "the client ended")
        text = self.client_stderr()
        # The engine's own errors are passed over, as in every other test (a busy machine's
        # GPU process reports a transient failure now and then, on X as on Wayland), but
        # shown; anything else on stderr fails the test.
        for match in clientsession.ENGINE_ERROR.finditer(text):
            print(f"\npassed over on the client's stderr: {match.group(0).strip()}",
                  file=sys.stderr)
        self.assertEqual(clientsession.without_engine_errors(text), "")

    def steady_screenshot(self):
        """Pictures of the screen until they have stayed the same for half a second: the
        page's pictures are drawn a moment after they arrive. The last is copied to
        KC_WAYLAND_SCREENSHOT when that is set, whatever the checks then find."""
        shots = []

        def steady():
            picture = self.weston.screenshot()
            shots.append((time.monotonic(), signature(picture), picture))
            taken, last, _ = shots[-1]
            same_since = taken
            for when, pixels, _ in reversed(shots):
                if pixels != last:
                    break
                same_since = when
            return taken - same_since >= STEADY_SECONDS
        wait_for(f"the screen to stay the same for {STEADY_SECONDS} s", steady)
        picture = shots[-1][2]
        target = os.environ.get("KC_WAYLAND_SCREENSHOT")
        if target:
            shutil.copyfile(picture, target)
        return picture

    # --- the tests --------------------------------------------------------------------

    def test_the_start_up_runs_whole_and_the_window_is_drawn(self):
        window = self.start()

        # Read through the accessibility bus, as on X: the status line, the captcha, the
        # submit button that takes it.
        self.assertEqual(self.reader.status_text(window), "服务器A")
        captcha = self.reader.captcha_label(window)
        self.assertRegex(captcha.name, CAPTCHA)
        self.assertTrue(has_state(self.reader.button(window, "提交关键词"),
                                  pyatspi.STATE_ENABLED))

        # The start-up in its order, then the page and each of its pictures, once.
        pictures = demo_pictures()
        wait_for("the demo page and its pictures", lambda: all(
            self.stub.asked(name) for name in pictures))
        paths = [r["path"].rsplit("/", 1)[1] for r in self.stub.requests()]
        self.assertEqual(paths[:4], ["list.txt", "ip.asp", "tijiao.asp", "pic_show.html"])
        self.assertEqual(sorted(paths[4:]), sorted(pictures))
        self.assertEqual([m.split("[*]")[1] for m in self.stub.messages()], ["1"])

        picture = self.steady_screenshot()
        self.assertEqual(tuple(int(v) for v in magick(
            picture, "-format", "%w %h", "info:").split()), SCREEN)
        self.assertEqual(pixel(picture, 0, 0), BACKGROUND, "the desktop is not drawn")

        # The window with the frame that the toolkit draws around it on Wayland: a title
        # bar on top, the same width at the sides and the bottom. Where the window's own
        # content begins follows from that.
        wx, wy, width, height = extents(window)
        x, y, drawn_width, drawn_height = drawn_box(picture)
        frame = (drawn_width - width) // 2
        title_bar = drawn_height - height - frame
        self.assertTrue(0 <= frame <= 32 and 0 <= title_bar <= 80,
                        f"drawn {drawn_width}x{drawn_height} at {x}, {y} for a window of "
                        f"{width}x{height}")
        left, top = x + frame, y + title_bar

        def on_screen(accessible):
            ax, ay, aw, ah = extents(accessible)
            return left + ax - wx, top + ay - wy, aw, ah

        # The captcha's digits are drawn where the label is; the page with its pictures
        # where the web view is, in the page's own colour at its corner.
        self.assertGreater(colours_in(picture, on_screen(captcha)), 10,
                           "the captcha label is blank")
        page = on_screen(self.reader.panel(window, "效果展示页面"))
        self.assertTrue(near(pixel(picture, page[0] + 4, page[1] + 4), PAGE_BACKGROUND),
                        f"the page's corner is {pixel(picture, page[0] + 4, page[1] + 4)}")
        self.assertGreater(colours_in(picture, page), 2000, "the page's pictures are missing")
        self.assertGreater(colours_in(picture, on_screen(self.reader.panel(window, "公告栏"))),
                           10, "the announcements are not drawn")

        self.assert_stderr_clean()

    def test_the_form_is_submitted_and_its_box_closed(self):
        window = self.start()
        captcha = self.reader.captcha_label(window).name.strip()
        self.reader.fill(window, FORM + (captcha,))
        self.reader.press(self.reader.button(window, "提交关键词"))
        self.reader.close_box("提交完成:")
        key = self.stub.registered_keys()[0]
        self.assertEqual(self.stub.messages()[1:], [
            f"[*]2[*]{captcha}[*]{FORM[0]}[*]{FORM[1]}[*]{FORM[2]}[*]{key}[*]"])
        # The window takes the next captcha and is ready for another.
        wait_for("the next captcha", lambda: CAPTCHA.match(
            self.reader.captcha_label(window).name) and self.reader.captcha_label(
                window).name.strip() != captcha)
        self.assertEqual({caption: clientsession.text_of(entry)
                          for caption, entry in self.reader.entries(window).items()},
                         {caption: "" for caption in Reader.CAPTIONS})
        self.assert_stderr_clean()


def main():
    global CLIENT, STUB, CONTENT
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    CLIENT, STUB, CONTENT = sys.argv[1:4]
    if shutil.which("weston") is None:
        print("skipped: needs weston (scripts/install-deps installs it)")
        sys.exit(SKIP)
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2, warnings=False)


if __name__ == "__main__":
    main()
