"""The program's surroundings end under it: the X server goes away, its X connection is
closed by the server, or the session sends SIGTERM or SIGHUP (a logout, a service
manager's stop, a terminal that closes), while a request waits or a message box is open.

Whatever it was doing, the program must end at once, without a core dump, the web
engine's helper processes with it, and leave the settings file holding one complete key.

Each moment of a case runs a client of its own on an X display of its own, with the limit
on its core files lifted and a folder of its own as its working folder, where the kernel
(core_pattern "core", as Debian has it) would write a core of the client or of one of its
helpers, which inherit both. The client's tree is every process of its session (the
client leads one of its own) and every descendant: the engine's zygote, renderer and GPU
process. The signal goes to the client alone, as a terminal's hang-up reaches its leader,
so the helpers must follow by themselves.

A lost display ends the program through the toolkit, which exits with status 1 once it
sees its connection broken; a signal ends it by the signal's default action, which
writes no core for SIGTERM and SIGHUP. The settings file was written before any moment
of the cases, so it must hold exactly the key that the start stored.
"""

import os
import signal
import time

import harness
from clientsession import XvfbDisplay, alive, tree_of, wait_for
from harness import (KEY_FORM, case, check, check_equal, started_window, submit,
                     wait_for_captcha, wait_for_page)

# How long the program and its whole tree may take to end after the fault. A signal ends
# it at once; a lost display is seen at the next event, and the engine's helpers notice
# their parent's end through their sockets.
SIGNAL_LIMIT = 1.0
DISPLAY_LIMIT = 2.0

# Signals whose default action writes a core, and what a failed assertion or a crash raises.
CORE_SIGNALS = {signal.SIGSEGV, signal.SIGABRT, signal.SIGBUS, signal.SIGFPE, signal.SIGILL,
                signal.SIGQUIT, signal.SIGTRAP, signal.SIGSYS, signal.SIGXCPU, signal.SIGXFSZ}

NOTICE = "停机维护通知：今晚十点至十二点暂停登记。"


# --- the moments --------------------------------------------------------------------------

def _linked(client, stub):
    window = started_window(client)
    captcha = wait_for_captcha(client, window).strip()
    wait_for_page(window, stub)
    return window, captcha


def submission_waits(ctx, display, name):
    stub = ctx.stub(faults=["tijiao.asp=hang@2-2"], name=name)
    client = run_client(ctx, stub, display, name)
    window, captcha = _linked(client, stub)
    submit(client, window, captcha)
    harness.poll("the submission to reach the stub", lambda: len(stub.messages()) == 2)
    return stub, client


def box_after_submission(ctx, display, name):
    stub = ctx.stub(name=name)
    client = run_client(ctx, stub, display, name)
    window, captcha = _linked(client, stub)
    submit(client, window, captcha)
    wait_for("the box after the submission", lambda: any(
        "提交完成:" in labels for _, labels in client.reader.box_texts()))
    return stub, client


def start_up_notice(ctx, display, name):
    stub = ctx.stub({"list.txt": f"[ok][news]{NOTICE}[news]"}, name=name)
    client = run_client(ctx, stub, display, name)
    wait_for("the start-up notice", lambda: any(
        NOTICE in labels for _, labels in client.reader.box_texts()))
    return stub, client


def document_waits(ctx, display, name):
    stub = ctx.stub(faults=["list.txt=hang"], name=name)
    client = run_client(ctx, stub, display, name)
    started_window(client)
    harness.poll("list.txt to reach the stub", lambda: len(stub.asked("list.txt")) == 1)
    return stub, client


# (what the program is doing, how to bring it there, whether the engine runs by then)
MOMENTS = [
    ("a submission waits", submission_waits, True),
    ("the box after a submission is open", box_after_submission, True),
    ("the start-up notice box is open", start_up_notice, False),
    ("the start-up's list.txt waits", document_waits, False),
]


def run_client(ctx, stub, display, name):
    folder = ctx.path(name, "cwd")
    os.makedirs(folder)
    # Long enough that no wait ends by itself while the case looks. In the sanitized run
    # the leak check at exit is off here: it scans the web engine's whole heap, for
    # seconds, which is the instrumented build's time, not the program's; every other case
    # keeps it.
    return ctx.client(stub.base, config_home=ctx.path(name, "config"), display=display,
                      deployment_name=f"{name}.ini", cwd=folder, http_timeout_ms=120000,
                      prefix=("prlimit", "--core=unlimited", "--"),
                      env=harness.with_sanitizer_options(None, ["detect_leaks=0"]))


# --- the faults -------------------------------------------------------------------------------

def own_display(ctx):
    display = XvfbDisplay()
    ctx.cleanup.callback(display.close)
    return display


def end_display(display, client):
    display.close()


def close_connection(display, client):
    """Has the X server close the client's connection, as xkill does: every resource of
    the client that made the window goes with it."""
    from Xlib import X, display as xdisplay
    from Xlib.protocol import request
    dpy = xdisplay.Display(display.name)
    try:
        net_pid = dpy.intern_atom("_NET_WM_PID")
        for window in dpy.screen().root.query_tree().children:
            owner = window.get_full_property(net_pid, X.AnyPropertyType)
            if owner is not None and owner.value[0] == client.pid:
                request.KillClient(display=dpy.display, resource=window.id)
                dpy.sync()
                return
    finally:
        dpy.close()
    raise AssertionError("no X window of the client found")


def send_signal(number):
    def fault(display, client):
        os.kill(client.pid, number)
    return fault


def ends_whole(ctx, fault, limit, expected_end):
    """Every moment with the fault: the client and its tree end within `limit` seconds,
    in the way `expected_end(returncode)` accepts, without a core, and its key stays."""
    timings = []
    helpers = 0
    for number, (moment, bring, engine_runs) in enumerate(MOMENTS, 1):
        name = f"m{number}"
        display = own_display(ctx)
        stub, client = bring(ctx, display, name)
        tree = tree_of(client.pid)
        helpers = max(helpers, len(tree) - 1)
        if engine_runs:
            check(len(tree) > 1, f"{moment}: no helper process of the web engine: {tree}")
        begun = time.monotonic()
        fault(display, client)
        code = client.wait(limit + 5)
        ended = time.monotonic() - begun
        check(code is not None, f"{moment}: the program still runs {limit + 5:.0f} s after")
        # The helpers may take a moment longer than their parent.
        try:
            harness.poll(f"{moment}: the helpers to end",
                         lambda: not alive(tree) and not tree_of(client.pid), limit + 5)
        except AssertionError:
            raise AssertionError(f"{moment}: left running: {alive(tree)}") from None
        gone = time.monotonic() - begun
        if code < 0:
            check(-code not in CORE_SIGNALS,
                  f"{moment}: the program ended by {signal.Signals(-code).name}")
        check(expected_end(code), f"{moment}: the exit status {code}")
        cores = [n for n in os.listdir(ctx.path(name, "cwd")) if n.startswith("core")]
        check_equal(cores, [], f"{moment}: core files")
        check(gone <= limit, f"{moment}: the program took {ended:.2f} s to end and its "
                             f"helpers {gone:.2f} s (limit {limit:.1f} s)")
        settings = client.settings_file()
        key = harness.settings_key(settings)
        check(KEY_FORM.match(key or ""), f"{moment}: the stored key {key!r}")
        with open(settings, "rb") as file:
            check_equal(file.read(), f"[Startup]\nkey={key}\n".encode("utf-8"),
                        f"{moment}: the settings file")
        # Registered already, unless the fault came before the link.
        check(stub.registered_keys() in ([], [key]),
              f"{moment}: the keys registered {stub.registered_keys()}")
        timings.append(f"{gone:.2f}")
        client.close()
    ctx.note(f"up to {helpers} helpers; the tree gone after " + ", ".join(timings) + " s")


def ended_by(number):
    return lambda code: code == -number


def ended_with_status_1(code):
    return code == 1


@case("the X server ends while a request waits or a box is open: the program ends at once",
      quick=True)
def x_server_ends(ctx):
    ends_whole(ctx, end_display, DISPLAY_LIMIT, ended_with_status_1)


@case("the X connection is closed under the program: it ends at once")
def x_connection_closed(ctx):
    ends_whole(ctx, close_connection, DISPLAY_LIMIT, ended_with_status_1)


@case("SIGTERM while a request waits or a box is open: ends within a second, helpers too",
      quick=True)
def sigterm(ctx):
    ends_whole(ctx, send_signal(signal.SIGTERM), SIGNAL_LIMIT, ended_by(signal.SIGTERM))


@case("SIGHUP while a request waits or a box is open: ends within a second, helpers too")
def sighup(ctx):
    ends_whole(ctx, send_signal(signal.SIGHUP), SIGNAL_LIMIT, ended_by(signal.SIGHUP))

