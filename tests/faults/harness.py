"""What every fault case is given: a folder of its own, and on request an X display, an
accessibility bus, stub services and clients, each cleaned up when the case ends, however
it ends.

A case is a function registered with @case; it gets a Case and returns normally when the
program held, or raises AssertionError (a check that failed, with what went wrong),
Skipped (this machine cannot make the fault, with why) or any other exception (the case
itself could not be carried out).
"""

import contextlib
import importlib
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))

import clientsession  # noqa: E402
import testcerts  # noqa: E402
from clientsession import (AccessibilityBus, Client, Reader, Stub, XvfbDisplay,  # noqa: E402
                           wait_for, write_deployment)

# A key made by the client, with short dates written year/month/day: the date and time,
# "*", five digits; every "/" made "-".
KEY_FORM = re.compile(r"^\d{4}-\d{1,2}-\d{1,2} \d{1,2}:\d{2}:\d{2}\*\d{5}$")
UNREADABLE_STORE_KEY = "123456789"
CAPTCHA_SHOWN = re.compile(r"^\d{6}  $")
APP_TITLE = "暮雪心笺"
SUPPORT_QQ = "12345"

MINIMAL_PAGE = (
    "<!DOCTYPE html><html><head><meta charset=\"GBK\"><title>效果展示</title></head>"
    "<body><p>效果展示</p></body></html>"
)

FORM = ("许小鹿.陈一舟爱你一万年", "1234567890", "1234567890@qq.com")

# Short dates year/month/day, as on the systems the client is made for; Qt reads the locale
# from the name alone, so it need not be installed.
CLIENT_LOCALE = {"LC_ALL": "zh_CN.UTF-8", "LANG": "zh_CN.UTF-8"}


# --- the registry -----------------------------------------------------------------------

class Skipped(Exception):
    """Raised by a case whose fault this machine cannot make (a mount that is refused);
    the message says why. Neither held nor failed."""


CASES = {}

# What a case's test is called after, "<module>.<function>": letters, digits and "_"
# alone, so that it can be a test's name in CMake and in ctest's patterns as it is (the
# case names hold ";", ":", "/" and brackets).
IDENT = re.compile(r"^[a-z0-9_]+\.[a-z0-9_]+$")


class CaseInfo:
    def __init__(self, name, ident, function, quick, budget):
        self.name = name
        self.ident = ident
        self.function = function
        self.quick = quick
        self.budget = budget  # seconds before its test stops it (ctest's TIMEOUT is later)


def case(name, quick=False, budget=300):
    def register(function):
        module = function.__module__.rsplit(".", 1)[-1].removesuffix("_cases")
        ident = f"{module}.{function.__name__}"
        if name in CASES:
            raise RuntimeError(f"two cases named {name!r}")
        if not IDENT.match(ident) or any(info.ident == ident for info in CASES.values()):
            raise RuntimeError(f"the case {name!r} needs a function name of its own: {ident}")
        CASES[name] = CaseInfo(name, ident, function, quick, budget)
        return function
    return register


def load_cases():
    """Registers every case: imports each *_cases.py beside this file, in name order."""
    for entry in sorted(os.listdir(HERE)):
        if entry.endswith("_cases.py"):
            importlib.import_module(entry[:-len(".py")])
    return CASES


# --- a case's surroundings ----------------------------------------------------------------

class Case:
    def __init__(self, folder, build_dir):
        self.folder = folder
        self.client_program = os.path.join(build_dir, "bin", "keyword-client")
        self.stub_program = os.path.join(build_dir, "bin", "keyword-stub-service")
        self.cleanup = contextlib.ExitStack()
        self._display = None
        self._bus = None
        self._certificates = None
        self.notes = []  # figures worth printing with the case's line

    def close(self):
        self.cleanup.close()

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def note(self, text):
        self.notes.append(text)

    def display(self):
        if self._display is None:
            self._display = XvfbDisplay()
            self.cleanup.callback(self._display.close)
        return self._display

    def bus(self):
        if self._bus is None:
            os.makedirs(self.path("bus"))
            self._bus = AccessibilityBus(self.path("bus"))
            self.cleanup.callback(self._bus.close)
            clientsession.join_accessibility_bus(self._bus)
        return self._bus

    def certificates(self):
        """The test authority and server certificates of testcerts.py, made once a case."""
        if self._certificates is None:
            os.makedirs(self.path("certificates"))
            self._certificates = testcerts.make(self.path("certificates"))
        return self._certificates

    def stub(self, content=None, faults=(), name="stub", ports=1, port=0, tls=None):
        """A stub service serving `content` (by default a document of "[ok]" alone and a
        small demo page), on `port` when one is given; over HTTPS with `tls`, a
        (certificate, key) pair such as ctx.certificates().valid."""
        if content is None:
            content = {"list.txt": "[ok]"}
        content.setdefault("pic_show.html", MINIMAL_PAGE)
        stub = Stub(self.stub_program, self.folder, content, faults, ports, name, port, tls)
        self.cleanup.callback(stub.close)
        return stub

    def write(self, name, data):
        """A file in the case's folder; text as UTF-8."""
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        return path

    def client(self, server_a, server_b=None, config_home=None, deployment_name="deployment.ini",
               env=None, prefix=(), accessible=True, display=None, cwd=None,
               stderr=subprocess.DEVNULL, **values):
        """keyword-client on the case's display (or the XvfbDisplay given) and bus, with a
        deployment of the servers and values given (http_timeout_ms=...), started in `cwd`
        when given, its stderr into the file given (else dropped); with `accessible`,
        client.reader reads its windows. Every client gets the case's own session bus, so
        that none reaches the desktop's."""
        values.setdefault("support_qq_number", SUPPORT_QQ)
        values.setdefault("http_timeout_ms", 5000)
        deployment = write_deployment(self.path(deployment_name), server_a, server_b, **values)
        environment = dict(CLIENT_LOCALE)
        environment.update(env or {})
        display = display or self.display()
        client = Client(self.client_program, deployment, config_home or self.path("config"),
                        display=display, bus=self.bus(), env=environment, prefix=prefix,
                        stderr=stderr, cwd=cwd)
        self.cleanup.callback(client.close)
        client.reader = Reader(client.pid) if accessible else None
        client.display = display
        return client


def with_sanitizer_options(env, options):
    """In the sanitized run (ASAN_OPTIONS set), `env` with AddressSanitizer's `options`
    ("name=value", ...) added for the client; elsewhere `env` as it is."""
    present = os.environ.get("ASAN_OPTIONS")
    if present is None:
        return env
    return dict(env or {}, ASAN_OPTIONS=":".join([present, *options]))


# --- checks -------------------------------------------------------------------------------

def check(condition, message):
    if not condition:
        raise AssertionError(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise AssertionError(f"{what}: {actual!r}, expected {expected!r}")


def poll(what, condition, seconds=clientsession.WAIT_SECONDS, interval=0.02):
    """Waits on something outside the window (a file, the stub's log)."""
    deadline = time.monotonic() + seconds
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


def settings_key(path):
    """The stored install key: None when the file or the key is absent. Reads the INI file
    the way the client's store writes it."""
    try:
        with open(path, "rb") as file:
            data = file.read()
    except FileNotFoundError:
        return None
    text = data.decode("utf-8")
    section = None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
        elif section == "Startup" and line.startswith("key="):
            return line[len("key="):]
    return None


class Watch:
    """The longest time the program took to answer the questions of one look at its
    window (one AT-SPI question, and whatever the condition waited on asks), looking
    again and again while a case waits: a window thread that blocked would show its
    whole wait here."""

    def __init__(self, reader, accessible):
        self.reader = reader
        self.accessible = accessible
        self.longest = 0.0

    def _timed(self, work):
        # A call the library gave up on (its own time-out) counts with the time it took;
        # wait_for then asks again.
        begun = time.monotonic()
        try:
            return work()
        finally:
            self.longest = max(self.longest, time.monotonic() - begun)

    def wait_for(self, what, condition, seconds=clientsession.WAIT_SECONDS):
        def sampled():
            return self._timed(lambda: (self.reader.round_trip(self.accessible), condition())[1])
        return wait_for(what, sampled, seconds)


def started_window(client, title=None, watch=False, seconds=clientsession.WAIT_SECONDS):
    """Waits for the main window of the client, under that title when one is given; with
    `watch`, returns a Watch of it too."""
    if title is None:
        window = client.reader.main_frame(seconds)
    else:
        window = client.reader.main_window(title, seconds)
    return (window, Watch(client.reader, window)) if watch else window


# The labels are looked up once and then only read, so that each look while waiting asks
# the program a question or two rather than walking its whole window.

def wait_for_status(client, window, expected, waiter=None):
    label = client.reader.status_label(window)
    (waiter or wait_for)(f"the status line to read {expected!r}", lambda: label.name == expected)


def wait_for_captcha(client, window, waiter=None, pattern=CAPTCHA_SHOWN, not_this=None):
    label = client.reader.captcha_label(window)

    def shown():
        name = label.name
        return name if pattern.match(name) and name != not_this else None
    return (waiter or wait_for)("a captcha in the captcha label", shown)


def page_document(window):
    """The document of the web view (made with the view's page), or None."""
    return clientsession.page_document(window)


def wait_for_page(window, stub, count=1):
    """Waits until the web view has made its page and asked the stub for the demo page
    (`count` requests of it in all): the last stage of the start-up has run."""
    wait_for("the web view to ask for the demo page", lambda: (
        len(stub.asked("pic_show.html")) >= count
        and page_document(window) is not None))


def submit_button(client, window):
    return client.reader.button(window, "提交关键词")


def is_enabled(accessible):
    return clientsession.has_state(accessible, clientsession.pyatspi.STATE_ENABLED)


def entry_texts(client, window):
    return {name: clientsession.text_of(entry)
            for name, entry in client.reader.entries(window).items()}


def submit(client, window, captcha, form=FORM):
    """Fills the form as a user does and presses the submit button; waits until the button
    is enabled again, which it is once the submission has ended."""
    client.reader.fill(window, list(form) + [captcha])
    button = submit_button(client, window)
    check(is_enabled(button), "the submit button is disabled")
    client.reader.press(button)


def type2_message(captcha, key, form=FORM):
    return f"[*]2[*]{captcha}[*]{form[0]}[*]{form[1]}[*]{form[2]}[*]{key}[*]"


# --- X windows ----------------------------------------------------------------------------

# The main window's X window is made anew when the web view first gets its page, at about
# the time the captcha shows: a request sent to the old one meanwhile goes nowhere.
# Requests to the X window are therefore repeated, each to the window there is then.
X_RETRIES = 5


def _x_windows(client, title):
    from Xlib import display as xdisplay
    import x11window
    dpy = xdisplay.Display(client.display.name)
    return dpy, x11window.windows_of(dpy, client.pid, title)


def activate_window(client, title, took_effect):
    """Gives the client's window of that title the X input focus, as a window manager does
    when the user clicks it (there is none on the case's own display), until
    `took_effect()` holds."""
    from Xlib import X
    for attempt in range(X_RETRIES):
        dpy, found = _x_windows(client, title)
        try:
            for window in found:
                window.set_input_focus(X.RevertToParent, X.CurrentTime)
            # Synced, not just flushed: a connection closed straight after its last
            # request may have that request dropped by the server.
            dpy.sync()
        finally:
            dpy.close()
        try:
            wait_for("the window to take the focus", took_effect, 2)
            return attempt
        except AssertionError:
            continue
    raise AssertionError(f"the window {title!r} never took the X input focus")


def close_window(client, title, seconds=5):
    """Asks the client's window of that title to close, as its close button does; returns
    the program's exit code and how many requests reached a window that was then made
    anew. A request that the same window ignored fails."""
    from Xlib import X, protocol
    previous = None
    for attempt in range(X_RETRIES):
        dpy, found = _x_windows(client, title)
        try:
            ids = sorted(window.id for window in found)
            if previous is not None and ids == previous:
                raise AssertionError(f"the window {title!r} ignored a request to close")
            previous = ids
            protocols = dpy.intern_atom("WM_PROTOCOLS")
            delete = dpy.intern_atom("WM_DELETE_WINDOW")
            for window in found:
                window.send_event(protocol.event.ClientMessage(
                    window=window, client_type=protocols,
                    data=(32, [delete, X.CurrentTime, 0, 0, 0])))
            dpy.sync()
        finally:
            dpy.close()
        code = client.wait(seconds)
        if code is not None:
            return code, attempt
    raise AssertionError(f"the program did not end when its window {title!r} was closed")
