"""The server misbehaves on the wire: it closes or resets the connection mid-reply, hangs,
drips its reply byte by byte, sends far too much, or redirects to an address the client
must not follow.

Each case runs two stub services. Server A breaks every configuration document it sends,
so the client must fall over to server B; server B breaks the reply to the first
submission (its second tijiao.asp request), so the form must survive a submission that
came to nothing, and a second try must be answered as the rules say.
"""

import os
import socket
import stat
import threading
import time

import harness
from harness import (case, check, check_equal, entry_texts, is_enabled, started_window,
                     submit, submit_button, type2_message, wait_for_captcha, wait_for_status)

# The longest the window may take to answer while the client waits on the network: while
# server A's two attempts run, and while the broken submission runs. A window thread that
# waited with the exchange would answer only when it ended, after a whole phase time-out
# (three seconds here) or the exchange bound (four). The web engine's start, which holds
# the thread for a moment of its own, lies outside those waits.
RESPONSIVE_SECONDS = 2.0

# What the client says when a submission gets no reply at all.
NO_ANSWER = "服务器没有响应，请检查网络后再试"

# Long enough that a reply dripped at 300 ms a byte would take over a minute.
SERVER_A_DOCUMENT = "[ok][biaoti]服务器A的文档[biaoti]" + "。" * 200


def fall_over_and_recover(ctx, fault_a, fault_b, timeout_ms, service_ran, extra_check=None,
                          before_submission=None, after_submission=None):
    """The common course of a transport fault; returns the stubs and the client.

    `service_ran`: whether the fault still lets the service take the submission it
    breaks (close, reset and drip deliver part of the normal reply, so the stub has
    already accepted it and renewed the captcha; the others replace the reply)."""
    a = ctx.stub({"list.txt": SERVER_A_DOCUMENT}, faults=[f"list.txt={fault_a}"], name="a")
    b = ctx.stub(faults=[f"tijiao.asp={fault_b}@2-2"], name="b")
    client = ctx.client(a.base, b.base, http_timeout_ms=timeout_ms)
    window, watch = started_window(client, watch=True)

    # Server A fails twice, then server B answers; nothing of A's document is applied.
    wait_for_status(client, window, "服务器B", watch.wait_for)
    check_equal(window.name, harness.APP_TITLE, "the window title")
    captcha = wait_for_captcha(client, window)
    check(is_enabled(submit_button(client, window)), "the submit button stayed disabled")
    check_equal(len(a.asked("list.txt")), 2, "list.txt requests to server A")
    check_equal(len(b.asked("list.txt")), 1, "list.txt requests to server B")
    check_equal(a.asked("ip.asp") + a.asked("tijiao.asp"), [],
                "requests to server A after it failed")
    keys = b.registered_keys()
    check(len(keys) == 1 and harness.KEY_FORM.match(keys[0]), f"keys registered: {keys}")
    check_equal(harness.settings_key(client.settings_file()), keys[0], "the stored key")
    if extra_check:
        extra_check(a, b, client, window)

    # The first submission comes to nothing: the user is told that nothing answered, and
    # the form and captcha are kept.
    harness.wait_for_page(window, b)
    if before_submission:
        before_submission(client)
    submit(client, window, captcha.strip())
    watch.wait_for("the first submission to reach server B",
                   lambda: len(b.messages()) == 2)
    check_equal(client.reader.close_box(NO_ANSWER), harness.APP_TITLE, "the no-answer box's title")
    button = submit_button(client, window)
    watch.wait_for("the submit button to be enabled again", lambda: is_enabled(button))
    if after_submission:
        after_submission(client)
    check_equal(client.reader.box_texts(), [], "message boxes after the broken submission")
    filled = dict(zip(client.reader.CAPTIONS, list(harness.FORM) + [captcha.strip()]))
    check_equal(entry_texts(client, window), filled, "the form after the broken submission")
    check_equal(client.reader.captcha_label(window).name, captcha, "the captcha label")

    # The second try is answered: accepted when the broken reply left the service alone,
    # refused when the service had already taken the first one and renewed its captcha.
    client.reader.press(submit_button(client, window))
    expected_box = "验证码错误:" if service_ran else "提交完成:"
    client.reader.close_box(expected_box)
    sent = type2_message(captcha.strip(), keys[0])
    check_equal(b.messages()[1:], [sent, sent], "the submissions server B received")
    if not service_ran:
        check_equal(set(entry_texts(client, window).values()), {""}, "the form after 提交完成")
        wait_for_captcha(client, window, not_this=captcha)
    else:
        check_equal(entry_texts(client, window), filled, "the form after 验证码错误")
    check(client.running(), "the client ended")
    check(watch.longest < RESPONSIVE_SECONDS,
          f"the window took {watch.longest:.1f} s to answer while the client waited")
    ctx.note(f"slowest answer {watch.longest * 1000:.0f} ms")
    return a, b, client


def request_gaps(a, b):
    """Seconds from A's first list.txt request to its second, and from that to B's."""
    first, second = (r["time_ms"] for r in a.asked("list.txt"))
    to_b = b.asked("list.txt")[0]["time_ms"]
    return (second - first) / 1000.0, (to_b - second) / 1000.0


@case("server closes the connection mid-reply", quick=True)
def closes_mid_reply(ctx):
    fall_over_and_recover(ctx, "close", "close", 5000, service_ran=True)


@case("server resets the connection mid-reply", quick=True)
def resets_mid_reply(ctx):
    fall_over_and_recover(ctx, "reset", "reset", 5000, service_ran=True)


@case("server hangs: the phase time-out ends each wait", quick=True)
def hangs(ctx):
    timeout_ms = 3000

    def waited_one_time_out(a, b, client, window):
        to_second, to_b = request_gaps(a, b)
        # Attempt 1, the half-second pause, attempt 2; then server B at once.
        # The stub sees a request a little after the client starts timing it.
        low = timeout_ms / 1000 - 0.25
        check(low <= to_second < timeout_ms / 1000 + 2.5,
              f"{to_second:.1f} s from server A's first attempt to its second")
        check(low <= to_b < timeout_ms / 1000 + 2.0,
              f"{to_b:.1f} s from server A's second attempt to server B")
        ctx.note(f"attempts {to_second:.1f} s and {to_b:.1f} s apart")

    fall_over_and_recover(ctx, "hang", "hang", timeout_ms, service_ran=False,
                          extra_check=waited_one_time_out)


@case("server drips its reply past the exchange bound")
def drips(ctx):
    # Each byte comes well within the phase time-out, so only the bound on the whole
    # exchange (four phase time-outs) can end it; the document would take minutes.
    timeout_ms = 1000
    bound = 4 * timeout_ms / 1000

    def ended_at_the_bound(a, b, client, window):
        to_second, to_b = request_gaps(a, b)
        check(bound - 0.25 <= to_second < bound + 2.5,
              f"{to_second:.1f} s from server A's first attempt to its second")
        check(bound - 0.25 <= to_b < bound + 2.0,
              f"{to_b:.1f} s from server A's second attempt to server B")
        ctx.note(f"attempts {to_second:.1f} s and {to_b:.1f} s apart")

    fall_over_and_recover(ctx, "drip:300", "drip:300", timeout_ms, service_ran=True,
                          extra_check=ended_at_the_bound)


@case("server sends a 100 MiB body")
def oversize(ctx):
    peak = {}

    def baseline(client):
        # The page's first drawing goes on in the client's process after its load (the
        # engine's drawing thread and its software rasteriser); the baseline is taken once
        # the resident size has held for a moment, so that it does not count as the reply's.
        steady_since, last = time.monotonic(), client.status_field("VmRSS")
        give_up = steady_since + 5
        while time.monotonic() - steady_since < 0.3 and time.monotonic() < give_up:
            time.sleep(0.05)
            now = client.status_field("VmRSS")
            if abs(now - last) > 1024:
                steady_since, last = time.monotonic(), now
        client.reset_peak_memory()
        peak["before"] = client.status_field("VmRSS")

    def measured(client):
        peak["after"] = client.status_field("VmHWM")

    fall_over_and_recover(ctx, "oversize:100", "oversize:100", 5000, service_ran=False,
                          before_submission=baseline, after_submission=measured)
    grown_mib = (peak["after"] - peak["before"]) / 1024
    # Refused at the 16 MiB cap: what it holds is the body up to the cap, in a buffer that
    # grows by copying (so up to about twice that while it grows), never the 100 MiB.
    check(grown_mib < 64, f"the client's peak resident memory grew by {grown_mib:.0f} MiB "
                          "while refusing a 100 MiB reply")
    ctx.note(f"peak memory grew by {grown_mib:.1f} MiB")


class FifoTrap:
    """A named pipe that notices when anyone opens it to read: the opener waits in open()
    until a writer comes, and the trap's writer, polling, comes."""

    def __init__(self, path):
        self.path = path
        os.mkfifo(path, 0o644)
        self.opened = False
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _watch(self):
        while not self._stop.is_set():
            try:
                fd = os.open(self.path, os.O_WRONLY | os.O_NONBLOCK)
            except OSError:  # ENXIO: nobody has it open for reading
                time.sleep(0.01)
                continue
            self.opened = True
            os.close(fd)

    def close(self):
        self._stop.set()
        self._thread.join()


class ListenerTrap:
    """A loopback port that counts the connections made to it."""

    def __init__(self):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(8)
        self.server.settimeout(0.1)
        self.port = self.server.getsockname()[1]
        self.connections = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _watch(self):
        while not self._stop.is_set():
            try:
                connection, _ = self.server.accept()
            except OSError:
                continue
            self.connections += 1
            connection.close()

    def close(self):
        self._stop.set()
        self._thread.join()
        self.server.close()


@case("redirect to a file:// address is not followed", quick=True)
def redirect_to_file(ctx):
    # A regular file that would make a valid document, and a pipe that notices a reader.
    document = ctx.write("outside/list.txt", "[ok][biaoti]从文件读出的标题[biaoti]")
    before = os.stat(document)
    trap = FifoTrap(ctx.path("outside", "trap"))
    ctx.cleanup.callback(trap.close)

    fall_over_and_recover(ctx, f"redirect:file://{document}", f"redirect:file://{trap.path}",
                          5000, service_ran=False)
    check(not trap.opened, "the client opened the file:// address it was redirected to")
    after = os.stat(document)
    check(stat.S_ISREG(after.st_mode) and after.st_size == before.st_size, "the file changed")


@case("redirect to another scheme is not followed")
def redirect_to_other_schemes(ctx):
    trap = ListenerTrap()
    ctx.cleanup.callback(trap.close)
    fall_over_and_recover(ctx, f"redirect:ftp://127.0.0.1:{trap.port}/list.txt",
                          f"redirect:gopher://127.0.0.1:{trap.port}/1tijiao", 5000,
                          service_ran=False)
    check_equal(trap.connections, 0, "connections to the address redirected to")
