"""The browser that the client starts for a link button is the user's, not the client's:
the desktop's opener gets the environment the user started the client with, whatever the
client set for itself and its web engine (the engine's switches, with the sandbox off for
root and the proxies of the client's own exchanges; a UTF-8 character type for a C
locale), and so does the browser that the opener starts. Only the launcher's one-time
tokens for the client's own first window stay behind.
"""

import os

import clientsession
import harness
from harness import case, check, check_equal, started_window, wait_for_captcha

SITE = "https://www.example.com/案例"
SITE_AS_SENT = "https://www.example.com/%E6%A1%88%E4%BE%8B"
DOCUMENT = f"[ok][n1]案例[*]{SITE}[n1]"
# Customer service by mail or by QQ, on the second link button, one for each way of
# starting below: the desktop's opener that gets them is the one the browser gets.
MESSAGE_ADDRESSES = [
    ("mailto:kefu@example.com?subject=咨询", "mailto:kefu@example.com?subject=%E5%92%A8%E8%AF%A2"),
    ("tencent://message/?uin=123456&Site=客服&Menu=yes",
     "tencent://message/?uin=123456&Site=%E5%AE%A2%E6%9C%8D&Menu=yes"),
]

# The launcher's tokens for the program it starts, used up by that program's first window.
ONE_TIME_TOKENS = {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}

# What the client changes for itself at start, each row a way a user starts it.
STARTS = [
    ("a C locale, a proxy for the engine, no engine switches of the user's",
     {"LANG": "C", "LC_ALL": None, "LC_CTYPE": None, "LANGUAGE": None,
      "http_proxy": "http://127.0.0.1:9", "https_proxy": "http://127.0.0.1:9",
      "QTWEBENGINE_CHROMIUM_FLAGS": None,
      # A value that is no UTF-8, as a variable of another system's encoding is: the
      # bytes go on as they are.
      "KC_LEGACY_TEXT": b"caf\xe9 \xff\xfe",
      # The launcher's token for the client's own first window: not the browser's.
      "DESKTOP_STARTUP_ID": "launcher-1234_TIME5678", "XDG_ACTIVATION_TOKEN": "token-1"}),
    ("the user's own engine switches, a POSIX character type",
     {"LC_ALL": None, "LC_CTYPE": "POSIX",
      "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-features=Translate"}),
]


def differences(given, seen):
    """The names whose values differ, with both values, for a readable failure."""
    names = sorted(set(given) | set(seen))
    return {name: (given.get(name), seen.get(name)) for name in names
            if given.get(name) != seen.get(name)}


@case("the browser, mail program or QQ started for a link button gets the environment the "
      "client was started with, not the client's own", quick=True)
def opener_environment(ctx):
    browser = clientsession.RecordingBrowser(ctx.path("browser"))
    for number, ((start, env), (message, message_as_sent)) in enumerate(
            zip(STARTS, MESSAGE_ADDRESSES), 1):
        document = DOCUMENT + f"[n2]客服[*]{message}[n2]"
        stub = ctx.stub({"list.txt": document}, name=f"stub{number}")
        client = ctx.client(stub.base, env=dict(browser.env, **env),
                            config_home=ctx.path(f"config{number}"))
        window = started_window(client)
        wait_for_captcha(client, window)
        # The engine has read its switches once the page is shown; run as root, it shows
        # the page only with the sandbox switch the client gave it.
        harness.wait_for_page(window, stub)
        given = {os.fsencode(name): os.fsencode(value)
                 for name, value in client.environment.items() if name not in ONE_TIME_TOKENS}
        for button, sent in (("案例", SITE_AS_SENT), ("客服", message_as_sent)):
            client.reader.press(client.reader.button(window, button))
            harness.poll(f"{sent!r} to reach the opener ({start})", browser.opened)
            check_equal(browser.opened(), [sent], f"the address handed over ({start})")
            check_equal(differences(given, browser.environment()), {},
                        f"variables the opener got for {sent!r} otherwise than the client was "
                        f"started with ({start})")
            browser.clear()
        check(client.running(), "the client ended")
        client.close()


@case("the browser started for a link button holds none of the client's files, sockets or "
      "pipes", quick=True)
def opener_descriptors(ctx):
    # The web engine's sockets to its own processes among them: a browser that held them
    # would keep the engine's helpers alive after the client ends, for as long as it runs.
    browser = clientsession.RecordingBrowser(ctx.path("browser"))
    stub = ctx.stub({"list.txt": DOCUMENT})
    client = ctx.client(stub.base, env=browser.env)
    window = started_window(client)
    wait_for_captcha(client, window)
    harness.wait_for_page(window, stub)
    client.reader.press(client.reader.button(window, "案例"))
    harness.poll("the address to reach the browser", browser.opened)
    check_equal(browser.descriptors(), [],
                "descriptors the browser got beyond standard input, output and error")
    check(client.running(), "the client ended")
    client.close()
