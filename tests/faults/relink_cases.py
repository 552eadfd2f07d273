"""The network goes and comes back: both servers down at start and one of them up again,
a request that hangs, a server that went away before the user submits.

Each case works the real program as its user does, on its own display: through the X
server (the mouse) and the accessibility bus (what a screen reader reads and presses).
"""

import harness
from clientsession import cursor_image, extents, free_port, x_input
from harness import (case, check, check_equal, entry_texts, is_enabled, started_window,
                     submit, submit_button, wait_for_captcha, wait_for_page, wait_for_status)

LINK_FAILED = "联网失败"
RELINK_HINT = "点击重新联网"
WAITING = "正在等待服务器响应"
NO_ANSWER = "服务器没有响应，请检查网络后再试"


def dead_server():
    return f"http://127.0.0.1:{free_port()}/m/gjc3/"


def centre(accessible):
    x, y, width, height = extents(accessible)
    return x + width // 2, y + height // 2


@case("both servers down at start, server B back: a click on 联网失败 links again", quick=True)
def relink_after_both_down(ctx):
    port_b = free_port()
    client = ctx.client(dead_server(), f"http://127.0.0.1:{port_b}/m/gjc3/",
                        http_timeout_ms=2000)
    window = started_window(client)
    wait_for_status(client, window, LINK_FAILED)
    status = client.reader.status_label(window)
    button = submit_button(client, window)
    check(not is_enabled(button), "the submit button is enabled after a failed link")
    # The start-up has run to its end: the web view holds the engine's error page. Until
    # then the label waits with the rest of the start-up.
    harness.poll("the web view's page", lambda: harness.page_document(window) is not None)
    harness.poll("the status line to offer a new link",
                 lambda: status.description == RELINK_HINT)

    b = ctx.stub({"list.txt": "[ok][biaoti]服务器B回来了[biaoti]"}, name="b", port=port_b)
    x_input(client.display.name, [("move", *centre(status)), ("button", 1)])

    window = started_window(client, "服务器B回来了")
    wait_for_status(client, window, "服务器B")
    harness.poll("the submit button to be enabled", lambda: is_enabled(button))
    wait_for_captcha(client, window)
    wait_for_page(window, b)
    check_equal([len(b.asked(r)) for r in ("list.txt", "ip.asp", "pic_show.html")], [1, 1, 1],
                "server B's list.txt, ip.asp and pic_show.html requests")
    check_equal([m.split("[*]")[1] for m in b.messages()], ["1"], "the messages to server B")
    check_equal(status.description, "", "the status line's description once linked")
    # Linked, the label is a label again: a second click links nothing.
    x_input(client.display.name, [("move", *centre(status)), ("button", 1)])
    submit(client, window, wait_for_captcha(client, window).strip())
    client.reader.close_box("提交完成:")
    check_equal(len(b.asked("list.txt")), 1, "list.txt requests to server B")


@case("a request that hangs: the busy cursor, and the status line says the client waits",
      quick=True)
def busy_while_a_request_hangs(ctx):
    timeout_ms = 3000
    a = ctx.stub(faults=["list.txt=hang"], name="a")
    b = ctx.stub(name="b")
    client = ctx.client(a.base, b.base, http_timeout_ms=timeout_ms)
    window, watch = started_window(client, watch=True)
    status = client.reader.status_label(window)
    # The pointer rests on the announcement panel, where the window's own cursor shows.
    x, y, width, height = extents(client.reader.panel(window, "公告栏"))
    x_input(client.display.name, [("move", x + width // 3, y + height // 3)])

    watch.wait_for("server A's first request to hang", lambda: len(a.asked("list.txt")) == 1)
    check_equal(status.description, WAITING, "the status line's description while waiting")
    busy = cursor_image(client.display.name)

    wait_for_status(client, window, "服务器B", watch.wait_for)
    wait_for_captcha(client, window)
    wait_for_page(window, b)
    harness.poll("the status line to stop waiting", lambda: status.description == "")
    idle = cursor_image(client.display.name)
    check(busy != idle, "the cursor while waiting is the one shown once the wait is over")
    # The form stayed usable all along: the window answered at once while it waited.
    check(watch.longest < 2.0, f"the window took {watch.longest:.1f} s to answer")
    ctx.note(f"slowest answer {watch.longest * 1000:.0f} ms")


@case("the server goes away before a submission: the user is told, the form kept", quick=True)
def submission_to_a_dead_server(ctx):
    b = ctx.stub(name="b")
    client = ctx.client(dead_server(), b.base, http_timeout_ms=2000)
    window = started_window(client)
    wait_for_status(client, window, "服务器B")
    captcha = wait_for_captcha(client, window).strip()
    wait_for_page(window, b)
    b.close()

    submit(client, window, captcha)
    check_equal(client.reader.close_box(NO_ANSWER), harness.APP_TITLE, "the box's title")
    harness.poll("the submit button to be enabled again",
                 lambda: is_enabled(submit_button(client, window)))
    filled = dict(zip(client.reader.CAPTIONS, list(harness.FORM) + [captcha]))
    check_equal(entry_texts(client, window), filled, "the form after the submission")
    check_equal(client.reader.box_texts(), [], "message boxes after the first")
    check(client.running(), "the client ended")
