"""The real keyword-client among real surroundings, for the tests written in Python.

- start() and stop(): children in process groups of their own, killed with the process
  that started them however it ends, and stopped with everything they started;
- XvfbDisplay: a private X display;
- AccessibilityBus: a private session bus with the accessibility bus activated on it and
  the screen-reader flag set, as a screen reader sets it;
- Stub: the stub service on free loopback ports, with a content folder, faults and its
  request log read back, over HTTPS when given a certificate and key (testcerts.py makes
  them);
- write_deployment(): the deployment file that points the client at the servers;
- Client: keyword-client with a deployment file of its own, a settings folder and the
  buses and display it is given;
- join_accessibility_bus() and Reader: the window read through AT-SPI the way a screen
  reader reads it. The AT-SPI library joins one bus, once, when it is first loaded, so a
  process that needs a bus of its own for each set of checks runs each in its own process;
- PopupMenus: its context menus, opened with a right click through the X server; x_input():
  the mouse and the keyboard through the X server; RecordingBrowser: an xdg-open that
  writes down what the client hands it.

Failures are raised as AssertionError with a message saying what was awaited or found.
"""

import ctypes
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import time

# Generous: the web engine starts slowly on a loaded machine. Every wait polls and ends
# as soon as what it waits for is there.
WAIT_SECONDS = 60
DEFAULT_SETTINGS_NAME = "sx_QQ1234567890_qd_20170826"
# What the captcha label says it does, as its description: a press renews the captcha.
CAPTCHA_HINT = "看不清？点击换一个"
LOOPBACK_NO_PROXY = {"no_proxy": "127.0.0.1,localhost", "NO_PROXY": "127.0.0.1,localhost"}


# A line that Chromium, inside the web engine, logs at level ERROR or FATAL.
ENGINE_ERROR = re.compile(r"^\[\d+:\d+:\d{4}/\d{6}\.\d+:(ERROR|FATAL):[^\]]*\] .*\n?", re.M)


def without_engine_errors(text):
    """What the client wrote on stderr besides the engine's own errors, which still show in
    a normal run (a busy machine's software GL has it report a transient failure now and
    then)."""
    return ENGINE_ERROR.sub("", text)


# --- processes ----------------------------------------------------------------------------

def die_with_parent():
    """Runs in each child before exec: the kernel kills it if the process that started it
    dies, however it dies, so nothing it started outlives it."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def start(argv, env, **kwargs):
    """A child in a process group of its own, so that stop() ends it with everything it
    started (the bus's activated services, the web engine's helpers)."""
    return subprocess.Popen(argv, env=env, start_new_session=True, preexec_fn=die_with_parent,
                            **kwargs)


def stop(process, grace=5):
    """SIGTERM to the child's group, then SIGKILL; waits for the child."""
    if process is None:
        return
    if process.poll() is not None:
        _kill_group(process, signal.SIGKILL)  # helpers it may have left behind
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        if not _kill_group(process, sig):
            break
        try:
            process.wait(grace)
            break
        except subprocess.TimeoutExpired:
            pass
    _kill_group(process, signal.SIGKILL)


def _kill_group(process, sig):
    try:
        os.killpg(process.pid, sig)
        return True
    except (ProcessLookupError, PermissionError):
        return False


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


def environment_without_desktop():
    """This process's environment less what ties a child to the desktop it runs in."""
    return {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                         "AT_SPI_BUS_ADDRESS", "XAUTHORITY", "XDG_RUNTIME_DIR")}


# --- display and buses ----------------------------------------------------------------------

class XvfbDisplay:
    """An X server of its own, on the first free display number."""

    def __init__(self, size="1280x1024x24"):
        read_end, write_end = os.pipe()
        try:
            self.process = start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", size,
                                  "-nolisten", "tcp", "-noreset"],
                                 environment_without_desktop(), pass_fds=(write_end,),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            os.close(write_end)
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            number = read_line(pipe, 30)
        if not number or not number.isdigit():
            stop(self.process)
            raise RuntimeError("Xvfb did not report its display number")
        self.name = f":{number}"

    def close(self):
        stop(self.process)


class AccessibilityBus:
    """A private session bus and, activated on it, the accessibility bus, with the
    screen-reader flag set as a screen reader sets it. The bus's services get neither an X
    display nor the user's runtime folder, so they leave no trace on a shared display and
    cannot meet those of another bus."""

    def __init__(self, folder):
        self.runtime = os.path.join(folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        env = environment_without_desktop()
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


# --- the stub service -----------------------------------------------------------------------

class Stub:
    """The stub service on free loopback ports (one listener each), serving a content
    folder of the given files (text as UTF-8, which the stub sends in the code page; bytes
    as they are), or, given a path, that folder as it is, with faults ("RESOURCE=MODE[@N]")
    and a request log (none with `log` false: a benchmark keeps the stub's work to the
    answers). `port` asks for the first listener's port (0: any free one). With `tls`, a
    (certificate, key) pair of PEM files, every listener speaks HTTPS and the addresses
    are https:// ones. Raises RuntimeError when the service does not report its ports."""

    def __init__(self, program, folder, content, faults=(), ports=1, name="stub", port=0,
                 tls=None, log=True):
        self.folder = os.path.join(folder, name)
        if isinstance(content, str):
            self.content = content
            os.makedirs(self.folder)
        else:
            self.content = os.path.join(self.folder, "content")
            os.makedirs(self.content)
            for resource, data in content.items():
                mode = "wb" if isinstance(data, bytes) else "w"
                encoding = None if isinstance(data, bytes) else "utf-8"
                with open(os.path.join(self.content, resource), mode,
                          encoding=encoding) as file:
                    file.write(data)
        self.log = os.path.join(self.folder, "requests.log") if log else None
        argv = [program, "--content", self.content]
        if self.log is not None:
            argv += ["--log", self.log]
        argv += ["--port", str(port)] + ["--port", "0"] * (ports - 1)
        for fault in faults:
            argv += ["--fault", fault]
        self.scheme = "http"
        if tls is not None:
            argv += ["--tls", *tls]
            self.scheme = "https"
        self.process = start(argv, dict(os.environ), stdout=subprocess.PIPE)
        self.ports = []
        for _ in range(ports):
            line = read_line(self.process.stdout, 10)
            if not line or not line.startswith("port "):
                stop(self.process)
                raise RuntimeError(f"the stub service did not report its port: {line!r}")
            self.ports.append(int(line.split()[1]))

    def base_url(self, i=0):
        return f"{self.scheme}://127.0.0.1:{self.ports[i]}/m/gjc3/"

    @property
    def base(self):
        return self.base_url(0)

    def requests(self):
        """Every request received so far, in order, as the log's objects; a line still
        being written is left out."""
        found = []
        if self.log is None or not os.path.exists(self.log):
            return found
        with open(self.log, encoding="utf-8") as log:
            for line in log:
                if not line.endswith("\n"):
                    break
                found.append(json.loads(line))
        return found

    def asked(self, resource, port=None):
        """The requests of one resource ("list.txt"), on one listener or all."""
        return [r for r in self.requests() if r["path"].endswith("/" + resource)
                and (port is None or r["port"] == port)]

    def messages(self):
        """The decoded tijiao.asp messages received so far, in order."""
        return [r.get("decoded", "") for r in self.asked("tijiao.asp")]

    def registered_keys(self):
        """The install keys posted to ip.asp so far, in order."""
        return [r.get("decoded", "") for r in self.asked("ip.asp")]

    def close(self):
        stop(self.process)


# --- the client -----------------------------------------------------------------------------

def write_deployment(path, server_a, server_b=None, **values):
    """A deployment file pointing the client at the servers; other keys as given. A key
    given as None is left out, so that the build's default holds (settings_app_name=None:
    the settings file of the build's own name)."""
    lines = ["[deployment]", f"server_a_url = {server_a}", f"server_b_url = {server_b or server_a}"]
    values.setdefault("settings_app_name", DEFAULT_SETTINGS_NAME)
    lines += [f"{key} = {value}" for key, value in values.items() if value is not None]
    with open(path, "w", encoding="utf-8") as file:
        file.write("\n".join(lines) + "\n")
    return path


class Client:
    """keyword-client with its deployment file, on the display and buses given (or, with
    none given, the display in DISPLAY), its settings in config_home. `prefix` goes before
    the program on the command line (for example a command that drops privileges); `env`
    adds to or, with None values, removes from its environment; `cwd` is the folder it
    starts in (where a core dump would go), by default this process's."""

    def __init__(self, program, deployment, config_home, display=None, bus=None, env=None,
                 prefix=(), stdout=subprocess.DEVNULL, stderr=None, cwd=None):
        environment = dict(os.environ)
        environment.pop("AT_SPI_BUS_ADDRESS", None)
        environment.update(LOOPBACK_NO_PROXY)
        environment.update({"QT_QPA_PLATFORM": "xcb", "XDG_CONFIG_HOME": config_home})
        if display is not None:
            environment["DISPLAY"] = display.name
            environment.pop("XAUTHORITY", None)
        if bus is not None:
            environment["DBUS_SESSION_BUS_ADDRESS"] = bus.session
            environment["XDG_RUNTIME_DIR"] = bus.runtime
        for key, value in (env or {}).items():
            if value is None:
                environment.pop(key, None)
            else:
                environment[key] = value
        self.config_home = config_home
        self.environment = environment  # what it was started with
        self.started = time.monotonic()
        self.process = start(list(prefix) + [program, "--deployment", deployment], environment,
                             stdout=stdout, stderr=stderr, cwd=cwd)

    @property
    def pid(self):
        return self.process.pid

    def settings_file(self, name=DEFAULT_SETTINGS_NAME):
        return os.path.join(self.config_home, name + ".ini")

    def status_field(self, field):
        """A field of /proc/PID/status in kB ("VmHWM"), or None once the process is gone."""
        try:
            with open(f"/proc/{self.pid}/status", encoding="ascii") as status:
                for line in status:
                    if line.startswith(field + ":"):
                        return int(line.split()[1])
        except OSError:
            return None
        return None

    def reset_peak_memory(self):
        """Starts VmHWM afresh from the present resident size."""
        with open(f"/proc/{self.pid}/clear_refs", "w", encoding="ascii") as refs:
            refs.write("5")

    def wait(self, seconds):
        """The exit code, or None when it still runs after that long."""
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return None

    def running(self):
        return self.process.poll() is None

    def close(self):
        stop(self.process)


# --- reading the window through AT-SPI ------------------------------------------------------

pyatspi = None
GLib = None


def join_accessibility_bus(bus):
    """Loads the AT-SPI library on the bus; returns the pyatspi and GLib modules."""
    global pyatspi, GLib
    if pyatspi is None:
        os.environ["AT_SPI_BUS_ADDRESS"] = bus.address
        import warnings
        # Its Python bindings still go through calls that the C library marks as deprecated.
        warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")
        warnings.filterwarnings("ignore", category=ImportWarning)
        import pyatspi as atspi
        from gi.repository import GLib as glib
        pyatspi, GLib = atspi, glib
    return pyatspi, GLib


def open_module_bus(prefix):
    """An accessibility bus for a whole test module, in a folder of its own, joined: the
    AT-SPI library joins a bus once, when it is first loaded. Returns the bus and the
    pyatspi and GLib modules."""
    bus = AccessibilityBus(tempfile.mkdtemp(prefix=prefix))
    return (bus,) + join_accessibility_bus(bus)


def close_module_bus(bus):
    """Ends a bus of open_module_bus and removes its folder; None does nothing."""
    if bus is not None:
        bus.close()
        shutil.rmtree(os.path.dirname(bus.runtime), True)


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
    that document and what it holds are the server's, not the window's. An object that is
    gone by the time it is read (the engine makes and drops the page's objects while it
    loads it) is no longer in the window and is left out with what it held."""
    try:
        role = accessible.getRole()
    except GLib.GError:
        return
    if role == pyatspi.ROLE_DOCUMENT_WEB:
        return
    yield accessible
    try:
        found = children(accessible)
    except GLib.GError:
        return
    for child in found:
        if child is not None:
            yield from walk(child)


def page_document(root):
    """The document of the web view's page under root (made with the view's page), or
    None."""
    pending = [root]
    while pending:
        accessible = pending.pop()
        if accessible is None:
            continue
        if accessible.getRole() == pyatspi.ROLE_DOCUMENT_WEB:
            return accessible
        pending.extend(children(accessible))
    return None


def page_contents(document):
    """What a screen reader reads of the page's document: each object under it as
    (accessible, role, name), in the page's order. Objects that the engine drops while
    they are read are left out with what they held."""
    found = []
    for accessible in children(document):
        if accessible is None:
            continue
        try:
            found.append((accessible, accessible.getRole(), accessible.name))
            found.extend(page_contents(accessible))
        except GLib.GError:
            continue
    return found


def has_state(accessible, state):
    return accessible.getState().contains(state)


def extents(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def describe(accessible):
    return f"{accessible.getRoleName()} {accessible.name!r} at {extents(accessible)}"


# --- the mouse and popup menus --------------------------------------------------------------

def x_input(display_name, events):
    """Sends input events through the X server's test extension, as the user's mouse and
    keyboard make them: ("move", x, y), ("button", n) for a press and release, ("key",
    keysym name), ("type", text) for the keys of an ASCII text."""
    from Xlib import X, XK, display as xdisplay
    from Xlib.ext import xtest
    dpy = xdisplay.Display(display_name)
    try:
        for event in events:
            if event[0] == "move":
                xtest.fake_input(dpy, X.MotionNotify, x=event[1], y=event[2])
            elif event[0] == "button":
                xtest.fake_input(dpy, X.ButtonPress, event[1])
                xtest.fake_input(dpy, X.ButtonRelease, event[1])
            else:
                names = [event[1]] if event[0] == "key" else [
                    _keysym_name(c) for c in event[1]]
                for name in names:
                    code = dpy.keysym_to_keycode(XK.string_to_keysym(name))
                    xtest.fake_input(dpy, X.KeyPress, code)
                    xtest.fake_input(dpy, X.KeyRelease, code)
                    dpy.sync()
            # Synced, so that each event has reached the server before the next.
            dpy.sync()
    finally:
        dpy.close()


def processes():
    """Every process there is now: pid -> (state, parent, session, name)."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat_file:
                data = stat_file.read().decode("utf-8", "replace")
        except OSError:
            continue  # ended meanwhile
        # "pid (name) state ppid pgrp session ...": the name may hold spaces and brackets.
        name = data[data.index("(") + 1:data.rindex(")")]
        fields = data[data.rindex(")") + 2:].split()
        found[int(entry)] = (fields[0], int(fields[1]), int(fields[3]), name)
    return found


def child_processes(pid, found=None):
    """The direct children of `pid`, zombies included (their parent has yet to reap them)."""
    found = processes() if found is None else found
    return [child for child, (_, ppid, _, _) in found.items() if ppid == pid]


def descendant_processes(pid, found=None):
    """Every process below `pid` (children, their children, ...), zombies included, in no
    order: the parent links of /proc/PID/stat, walked as tests/support/processtree.cpp
    walks them."""
    found = processes() if found is None else found
    below = {}
    for child, (_, ppid, _, _) in found.items():
        below.setdefault(ppid, []).append(child)
    result = []
    pending = [pid]
    while pending:
        for child in below.get(pending.pop(), []):
            result.append(child)
            pending.append(child)
    return result


def tree_of(pid):
    """The live processes of a client's tree: its session and its descendants, with their
    names."""
    found = processes()
    members = {p for p, (_, _, session, _) in found.items() if session == pid}
    members.update(descendant_processes(pid, found))
    return {p: found[p][3] for p in members if found[p][0] != "Z"}


def alive(pids):
    """Those of the pids that still run (a zombie has ended), with their names."""
    found = processes()
    return {p: found[p][3] for p in pids if p in found and found[p][0] != "Z"}


def _command_line(pid):
    """The command line as one text (a helper may have rewritten it into one argument)."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return cmdline.read().replace(b"\0", b" ")
    except OSError:
        return b""


def renderers(pid):
    """The web engine's renderer processes in the tree of `pid`. The engine's zygote helper
    forks them: they say "--type=renderer" once they have renamed themselves, and hold the
    zygote's own command line until then."""
    found = processes()
    renderers_found = []
    for child in tree_of(pid):
        line = _command_line(child)
        parent = found.get(child, (None, 0))[1]
        if b"--type=renderer" in line or (
                b"--type=zygote" in line and b"--type=zygote" in _command_line(parent)):
            renderers_found.append(child)
    return renderers_found


def free_port():
    """A loopback port on which nothing listens now (for a server that comes up later)."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def cursor_image(display_name):
    """The pixels of the pointer's cursor as the X server shows it now (XFixes)."""
    from Xlib import display as xdisplay
    dpy = xdisplay.Display(display_name)
    try:
        dpy.xfixes_query_version()  # the extension answers nothing before this
        image = dpy.xfixes_get_cursor_image(dpy.screen().root)
        return (image.width, image.height, tuple(image.cursor_image))
    finally:
        dpy.close()


class Screenshot:
    """What the X server shows in a part of its screen now: pixel(x, y) as (r, g, b), in
    the screen's coordinates; save(path) writes it as a PNG picture to look at."""

    def __init__(self, display_name, x, y, width, height):
        from Xlib import X, display as xdisplay
        dpy = xdisplay.Display(display_name)
        try:
            image = dpy.screen().root.get_image(x, y, width, height, X.ZPixmap, 0xffffffff)
        finally:
            dpy.close()
        self.x, self.y, self.width, self.height = x, y, width, height
        self.data = image.data  # 32 bits a pixel: blue, green, red, unused

    def pixels(self):
        """Every pixel's (r, g, b), row by row."""
        return list(zip(self.data[2::4], self.data[1::4], self.data[0::4]))

    def pixel(self, x, y):
        at = ((y - self.y) * self.width + (x - self.x)) * 4
        blue, green, red = self.data[at], self.data[at + 1], self.data[at + 2]
        return red, green, blue

    def save(self, path):
        import struct
        import zlib
        rows = b"".join(
            b"\0" + bytes(value for i in range(self.width) for value in
                          (self.data[(row * self.width + i) * 4 + 2],
                           self.data[(row * self.width + i) * 4 + 1],
                           self.data[(row * self.width + i) * 4]))
            for row in range(self.height))

        def chunk(kind, payload):
            return (struct.pack(">I", len(payload)) + kind + payload
                    + struct.pack(">I", zlib.crc32(kind + payload) & 0xffffffff))
        with open(path, "wb") as file:
            file.write(b"\x89PNG\r\n\x1a\n"
                       + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2,
                                                   0, 0, 0))
                       + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def _keysym_name(character):
    """The X keysym name of a lower-case letter, a digit or a few signs."""
    signs = {" ": "space", ".": "period", "@": "at", "-": "minus", "_": "underscore"}
    if character in signs:
        return signs[character]
    if not (character.isascii() and (character.isdigit() or character.islower())):
        raise ValueError(f"no plain key types {character!r}")
    return character


class RecordingBrowser:
    """A folder holding an xdg-open that only writes down what it is given: one address a
    line, the environment it was started with and the descriptors it inherited; `env` makes
    the client use it (PATH, BROWSER)."""

    def __init__(self, folder):
        os.makedirs(folder)
        self.record = os.path.join(folder, "opened.txt")
        self.environment_file = os.path.join(folder, "environment")
        self.descriptors_file = os.path.join(folder, "descriptors")
        script = os.path.join(folder, "xdg-open")
        # The environment as the opener got it, from the kernel's copy: the interpreter
        # changes its own (a C character type becomes C.UTF-8). Written before the address,
        # so that it is complete once the address is there.
        with open(script, "w", encoding="utf-8") as file:
            file.write(
                "#!/usr/bin/python3\n"
                "import os, sys\n"
                "held = []\n"
                "for fd in sorted(os.listdir('/proc/self/fd'), key=int)[3:]:\n"
                "    try:\n"
                "        held.append(fd + ' ' + os.readlink('/proc/self/fd/' + fd) + '\\n')\n"
                "    except OSError:\n"
                "        pass  # the listing's own, closed again\n"
                f"with open({self.descriptors_file!r}, 'w', encoding='utf-8') as out:\n"
                "    out.write(''.join(held))\n"
                f"with open({self.environment_file!r}, 'wb') as out, "
                "open('/proc/self/environ', 'rb') as environ:\n"
                "    out.write(environ.read())\n"
                f"with open({self.record!r}, 'a', encoding='utf-8', "
                "errors='surrogateescape') as out:\n"
                "    out.write(''.join(address + '\\n' for address in sys.argv[1:]))\n")
        os.chmod(script, 0o755)
        self.env = {"PATH": f"{folder}:/usr/bin:/bin", "BROWSER": script,
                    "DEFAULT_BROWSER": script}

    def descriptors(self):
        """What the latest opening held open past its standard input, output and error:
        ["NUMBER TARGET", ...], the target as /proc/PID/fd names it."""
        with open(self.descriptors_file, encoding="utf-8") as file:
            return file.read().splitlines()

    def opened(self):
        """The addresses handed over so far, in order."""
        try:
            with open(self.record, encoding="utf-8") as file:
                return file.read().splitlines()
        except FileNotFoundError:
            return []

    def environment(self):
        """The environment of the latest opening, {name: value} as bytes."""
        with open(self.environment_file, "rb") as file:
            entries = file.read().split(b"\0")
        return dict(entry.split(b"=", 1) for entry in entries if b"=" in entry)

    def clear(self):
        for path in (self.record, self.environment_file, self.descriptors_file):
            if os.path.exists(path):
                os.remove(path)


class PopupMenus:
    """The popup menus of one process as they open: the toolkit leaves them out of the
    application's windows, so a screen reader, and this, meets them in the event that
    shows them. Opened with a right click on the middle of an accessible, on the display
    it is on; the menu is closed again with Escape."""

    def __init__(self, pid, display_name):
        self.pid = pid
        self.display_name = display_name
        self.shown = []
        pyatspi.Registry.registerEventListener(self._on_showing, "object:state-changed:showing")

    def close(self):
        pyatspi.Registry.deregisterEventListener(self._on_showing, "object:state-changed:showing")

    def _on_showing(self, event):
        try:
            if (event.detail1 and event.source.getRole() == pyatspi.ROLE_POPUP_MENU
                    and event.source.get_process_id() == self.pid):
                self.shown.append(event.source)
        except GLib.Error:
            pass  # gone before it could be read

    def items_of_context_menu(self, accessible, seconds=WAIT_SECONDS):
        """Right-clicks the accessible until a popup menu opens (a click while the window
        is made anew goes nowhere), reads the names of its items and closes it."""
        x, y, width, height = extents(accessible)
        deadline = time.monotonic() + seconds
        while True:
            before = len(self.shown)
            x_input(self.display_name, [("move", x + width // 2, y + height // 2),
                                         ("button", 3)])
            try:
                menu = wait_for("a popup menu", lambda: self.shown[before:] and self.shown[-1],
                                min(3, max(0.1, deadline - time.monotonic())))
                break
            except AssertionError:
                if time.monotonic() > deadline:
                    raise AssertionError(f"no context menu opened on {describe(accessible)}")
        names = wait_for("the menu's items", lambda: [
            item.name for item in children(menu)
            if item is not None and item.getRole() == pyatspi.ROLE_MENU_ITEM])
        x_input(self.display_name, [("key", "Escape")])
        return names


def text_of(accessible):
    """The whole text of an entry."""
    return accessible.queryText().getText(0, -1)


class Reader:
    """The windows of one process as a screen reader sees them."""

    CAPTIONS = ["您的关键词", "您的 QQ 号", "您常用QQ邮箱", "输入右边验证码"]

    def __init__(self, pid):
        self.pid = pid

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            if app is not None and app.get_process_id() == self.pid:
                return app
        return None

    def top_level(self, test):
        app = self.application()
        if app is None:
            return None
        return next((window for window in children(app) if window is not None and test(window)),
                    None)

    def main_window(self, title, seconds=WAIT_SECONDS):
        return wait_for(f"the window {title!r}",
                        lambda: self.top_level(lambda window: window.name == title), seconds)

    def main_frame(self, seconds=WAIT_SECONDS):
        """The main window, whatever its title: the top level that holds the announcement
        panel (the web engine has a top level of its own)."""
        return wait_for("the main window", lambda: self.top_level(
            lambda window: any(c is not None and c.name == "公告栏"
                               for c in children(window))), seconds)

    @staticmethod
    def find(root, test):
        return [accessible for accessible in walk(root) if test(accessible)]

    def one(self, root, what, test):
        found = self.find(root, test)
        if len(found) != 1:
            raise AssertionError(f"{what}: found {[describe(a) for a in found]}")
        return found[0]

    def captcha_label(self, window):
        return self.one(window, "the captcha label", lambda a: a.getRole() == pyatspi.ROLE_LABEL
                        and a.description == CAPTCHA_HINT)

    def panel(self, window, name):
        return self.one(window, f"panel {name!r}", lambda a: a.name == name
                        and a.getRole() == pyatspi.ROLE_FILLER)

    def labels(self, root):
        return [a.name for a in self.find(root, lambda a: a.getRole() == pyatspi.ROLE_LABEL)]

    def _announcement_panel_labels(self, window):
        # The status line is the panel's first child; the five lines follow it, made from
        # the last to the first.
        found = self.find(self.panel(window, "公告栏"),
                          lambda a: a.getRole() == pyatspi.ROLE_LABEL)
        if len(found) != 6:
            raise AssertionError(f"the announcement panel: {[describe(a) for a in found]}")
        return found

    def status_label(self, window):
        return self._announcement_panel_labels(window)[0]

    def status_text(self, window):
        """The text of the status line."""
        return self.status_label(window).name

    def announcements(self, window):
        """The five announcement lines, first to last: (text, shown) each."""
        lines = list(reversed(self._announcement_panel_labels(window)[1:]))
        return [(line.name, has_state(line, pyatspi.STATE_SHOWING)) for line in lines]

    def buttons(self, window):
        return self.find(window, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON)

    def button(self, window, name):
        return self.one(window, f"button {name!r}", lambda a: a.name == name
                        and a.getRole() == pyatspi.ROLE_PUSH_BUTTON)

    def entries(self, window):
        """The form's entries by their accessible names."""
        form = self.panel(window, "关键词登记表")
        found = self.find(form, lambda a: a.getRole() == pyatspi.ROLE_TEXT
                          and has_state(a, pyatspi.STATE_EDITABLE))
        return {entry.name: entry for entry in found}

    def press(self, button):
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            raise AssertionError(f"no Press action on {describe(button)}")
        action.doAction(names.index("Press"))

    def boxes(self):
        app = self.application()
        if app is None:
            return []
        return [w for w in children(app) if w is not None
                and w.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)]

    def box_texts(self):
        """The label texts of each open message box, with the box's title."""
        return [(box.name, [a.name for a in self.find(
            box, lambda a: a.getRole() == pyatspi.ROLE_LABEL and a.name)]) for box in self.boxes()]

    def close_box(self, text, seconds=WAIT_SECONDS):
        """Waits for a message box showing the text, reads it and presses its button, as a
        screen reader user does. Returns the box's title."""
        def box():
            return next((w for w in self.boxes() if self.find(
                w, lambda a: a.getRole() == pyatspi.ROLE_LABEL and a.name == text)), None)
        window = wait_for(f"a box saying {text!r}", box, seconds)
        title = window.name
        buttons = self.find(window, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON)
        if len(buttons) != 1 or not buttons[0].name:
            raise AssertionError(f"the box's buttons: {[describe(a) for a in buttons]}")
        self.press(buttons[0])
        # Another box may follow at once; this one is gone when none shows its text.
        wait_for(f"the box saying {text!r} to close", lambda: box() is None, seconds)
        return title

    def answer_box(self, text, button, entry=None, seconds=WAIT_SECONDS):
        """Waits for a message box showing the text and answers it as a screen reader user
        does: types `entry` (when given) into its entry, presses the button of that name.
        Returns what the box showed: its title, its buttons' names and what its entry
        held at first (None without one)."""
        def box():
            return next((w for w in self.boxes() if self.find(
                w, lambda a: a.getRole() == pyatspi.ROLE_LABEL and a.name == text)), None)
        window = wait_for(f"a box saying {text!r}", box, seconds)
        buttons = self.find(window, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON)
        fields = self.find(window, lambda a: a.getRole() == pyatspi.ROLE_TEXT
                           and has_state(a, pyatspi.STATE_EDITABLE))
        shown = (window.name, [b.name for b in buttons], text_of(fields[0]) if fields else None)
        if entry is not None:
            fields[0].queryEditableText().setTextContents(entry)
        self.press(next(b for b in buttons if b.name == button))
        # The page may ask the same again at once: this box is gone when it is no longer
        # among the boxes, whatever shows the text then.
        wait_for(f"the box saying {text!r} to close", lambda: window not in self.boxes(),
                 seconds)
        return shown

    def fill(self, window, values):
        """Types the values into the form's four entries, in the order of CAPTIONS."""
        entries = self.entries(window)
        for caption, value in zip(self.CAPTIONS, values):
            entries[caption].queryEditableText().setTextContents(value)

    def round_trip(self, accessible):
        """Seconds that the program took to answer one question about the accessible: its
        window thread answers, so a busy thread shows here."""
        begun = time.monotonic()
        accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return time.monotonic() - begun
