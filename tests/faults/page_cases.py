"""The demo page is the server's, and whoever is on the way can send any page: one that
floods its console with terminal control sequences, asks the user questions, goes to other
schemes, and opens windows of every kind, by itself and many at a click. The client writes
none of it on stderr, asks its questions in its own boxes, and hands the browser one web
address a click of the user, nothing else, without a box.
"""

import subprocess
from urllib.parse import parse_qs, urlsplit

import clientsession
import harness
from harness import case, check, check_equal, started_window, submit, wait_for_captcha

SITE = "http://www.example.com/cases"
DOCUMENT = f"[ok][n1]案例[*]{SITE}[n1]"
PAGE_PANEL = "效果展示页面"


def page(body, onload=""):
    """A demo page that tells the service at every press of a mouse button, and runs
    `onload` once it has loaded."""
    return ("<!DOCTYPE html><html><head><meta charset=\"GBK\"></head>"
            f"<body style=\"margin:0\" onload=\"{onload}\""
            " onmousedown=\"new Image().src = 'mouse'\">"
            f"{body}</body></html>")


def button(ident, top, onclick):
    return (f"<button id=\"{ident}\" onclick=\"{onclick}\" style=\"position:absolute;"
            f"left:20px;top:{top}px;width:200px;height:40px\">{ident}</button>")


def stderr_file(ctx):
    return open(ctx.path("stderr.txt"), "w+b")


def written(stream):
    stream.flush()
    stream.seek(0)
    return clientsession.without_engine_errors(stream.read().decode("utf-8", "replace"))


def reported(stub, name):
    """The query values of the page's reports of that name, one dict a report."""
    return [{key: values[0] for key, values in parse_qs(urlsplit(r["target"]).query,
                                                        keep_blank_values=True).items()}
            for r in stub.asked(name)]


def started(ctx, content, browser=None, stderr=None):
    stub = ctx.stub(content)
    env = browser.env if browser else None
    client = ctx.client(stub.base, env=env, stderr=stderr or subprocess.DEVNULL)
    window = started_window(client, harness.APP_TITLE)
    captcha = wait_for_captcha(client, window)
    harness.wait_for_page(window, stub)
    return stub, client, window, captcha


def click_page(client, window, stub, x, y):
    """Clicks the page at (x, y) of its own coordinates through the X server, until the page
    has seen the button go down: the engine takes the mouse only once its inner window is
    ready, a moment after the page shows."""
    harness.activate_window(client, harness.APP_TITLE, lambda: clientsession.has_state(
        window, clientsession.pyatspi.STATE_ACTIVE))
    left, top, _, _ = clientsession.extents(client.reader.panel(window, PAGE_PANEL))
    before = len(stub.asked("mouse"))
    for _ in range(40):
        clientsession.x_input(client.display.name,
                              [("move", left + x, top + y), ("button", 1)])
        try:
            clientsession.wait_for("the page to see the click",
                                   lambda: len(stub.asked("mouse")) > before, 0.5)
            return
        except AssertionError:
            continue
    raise AssertionError(f"the page never saw a click at {x}, {y}")


# Control sequences a terminal acts on: a new window title, the clipboard written (OSC 52),
# the screen cleared, and a bell.
CONTROL = ("\\x1b]0;被改的标题\\x07\\x1b]52;c;cm0gLXJmIH4=\\x07\\x1b[2J\\x1b[H\\x07")
FLOOD_CALLS = 20000

NOISY_PAGE = page(
    "<p title=\"提示文字\" style=\"position:absolute;left:20px;top:20px;width:300px;"
    "height:40px\">效果展示</p>"
    "<select style=\"position:absolute;left:20px;top:100px;width:200px;height:30px\">"
    "<option>一</option><option>二</option></select>"
    + button("file", 180, "document.getElementById('picker').click()")
    + "<input id=\"picker\" type=\"file\" style=\"position:absolute;left:20px;top:260px\">",
    onload=(
        f"for (var i = 0; i < {FLOOD_CALLS}; i++) {{"
        f" console.error('{CONTROL}' + i); console.log('{CONTROL}');"
        f" console.warn('{CONTROL}'); console.info('{CONTROL}'); }}"
        " new Image().src = 'flooded';"
        # Other schemes, in the main frame and in a frame of its own.
        " var frame = document.createElement('iframe'); frame.src = 'mailto:a@example.com';"
        " document.body.appendChild(frame);"
        " setTimeout(function () { location.href = 'tencent://message/?uin=1';"
        " setTimeout(function () {"
        " var a = alert('提醒'); var c = confirm('确定吗'); var p = prompt('请输入', '默认');"
        " new Image().src = 'answers?alert=' + String(a) + '&confirm=' + String(c)"
        " + '&prompt=' + String(p);"
        " }, 200); }, 200);"))


@case("a page that floods its console with control sequences, goes to other schemes and "
      "asks questions: nothing on stderr, the questions in boxes that the user dismisses, the "
      "form works", quick=True)
def noisy_page(ctx):
    stderr = stderr_file(ctx)
    ctx.cleanup.callback(stderr.close)
    browser = clientsession.RecordingBrowser(ctx.path("browser"))
    stub, client, window, captcha = started(
        ctx, {"list.txt": DOCUMENT, "pic_show.html": NOISY_PAGE}, browser, stderr)

    harness.poll("the page's flood", lambda: stub.asked("flooded"))
    # The user dismisses each question: OK on the alert, Cancel on the others.
    for text, button in (("提醒", "确定"), ("确定吗", "取消"), ("请输入", "取消")):
        client.reader.answer_box(text, button)
    answers = harness.poll("the page's questions answered", lambda: reported(stub, "answers"))
    check_equal(answers, [{"alert": "undefined", "confirm": "false", "prompt": "null"}],
                "what the page's questions got")
    # A title shown over the mouse, a list opened and a file chooser asked for, by the user.
    click_page(client, window, stub, 100, 40)
    click_page(client, window, stub, 100, 115)
    clientsession.x_input(client.display.name, [("key", "Escape")])
    click_page(client, window, stub, 100, 200)

    # The client goes on: a submission is answered and a link button reaches the browser.
    submit(client, window, captcha.strip())
    client.reader.close_box("提交完成:")
    client.reader.press(client.reader.button(window, "案例"))
    harness.poll("the link button's address to reach the browser", browser.opened)
    check_equal(browser.opened(), [SITE], "the addresses handed to the browser")
    check_equal(client.reader.box_texts(), [], "boxes open")
    check_equal(client.reader.panel(window, PAGE_PANEL) is not None, True, "the page shown")
    check_equal(len(stub.asked("pic_show.html")), 1, "pic_show.html requests")
    check(client.running(), "the client ended")
    check_equal(written(stderr), "", "what the client wrote on stderr")


def opens(*addresses):
    return "; ".join(f"window.open('{address}')" for address in addresses)


WINDOWS_PAGE = page(
    button("six", 20, opens("https://example.com/one", "javascript:alert(1)",
                            "file:///etc/passwd", "http://example.com/two",
                            "https://example.com/three", "http://example.com/four"))
    + button("script", 100, opens("javascript:alert(2)", "https://example.com/after-script"))
    + button("local", 180, opens("file:///etc/passwd", "https://example.com/after-file"))
    + "<a href=\"https://example.com/last\" target=\"_blank\" style=\"position:absolute;"
    "left:20px;top:260px;width:200px;height:40px\">更多</a>",
    # A window asked for by a timer, with no click of the user before it.
    onload=("setTimeout(function () { window.open('https://example.com/by-timer');"
            " new Image().src = 'timer'; }, 300)"))


@case("a page's windows: one web address a click reaches the browser; other schemes, a "
      "timer's window and the rest of a click's windows are dropped without a box",
      quick=True)
def windows_of_the_page(ctx):
    browser = clientsession.RecordingBrowser(ctx.path("browser"))
    stderr = stderr_file(ctx)
    ctx.cleanup.callback(stderr.close)
    stub, client, window, _ = started(
        ctx, {"list.txt": "[ok]", "pic_show.html": WINDOWS_PAGE}, browser, stderr)
    harness.poll("the page's timer", lambda: stub.asked("timer"))

    click_page(client, window, stub, 100, 40)
    harness.poll("the click's window to reach the browser", browser.opened)
    # The windows of another scheme come first in their clicks: a javascript: one takes the
    # click with it (the engine lets one window a click through), a file: one the engine
    # never makes, and the web address after it is the click's one. The link after them
    # shows that they are over.
    click_page(client, window, stub, 100, 120)
    click_page(client, window, stub, 100, 200)
    click_page(client, window, stub, 100, 280)
    harness.poll("the link's window to reach the browser",
                 lambda: "https://example.com/last" in browser.opened())
    check_equal(browser.opened(), ["https://example.com/one", "https://example.com/after-file",
                                   "https://example.com/last"],
                "the addresses handed to the browser")
    check_equal(client.reader.box_texts(), [], "boxes open")
    check_equal(len(stub.asked("pic_show.html")), 1, "pic_show.html requests")
    check(client.running(), "the client ended")
    check_equal(written(stderr), "", "what the client wrote on stderr")
