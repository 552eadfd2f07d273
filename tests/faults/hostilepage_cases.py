"""A hostile demo page, as the server or whoever is on the way may send it, against what the
client promises of its page: nothing of the page on stderr, at most one web window a click
handed to the browser without a box, and a page from an https server that does not leave
for plain http by itself.
"""

import time

import clientsession
import harness
from harness import case, check, check_equal
from page_cases import button, click_page, page, reported, started, stderr_file, written
from tls_cases import NO_TRUST_SETTINGS, QUIET_SECONDS

# A page's window of an address that long reaches the browser's command line; one much
# longer cannot be put on any (an argument is at most 128 KiB on Linux).
LONG_ADDRESS = "https://example.com/" + "a" * 30000
TOO_LONG_ADDRESS = "https://example.com/" + "a" * 200000

LONG_WINDOWS_PAGE = page(
    button("longest", 20, f"window.open('{TOO_LONG_ADDRESS}')")
    + button("long", 100, f"window.open('{LONG_ADDRESS}')")
    + button("short", 180, "window.open('https://example.com/short')"))


@case("a page's window of an address too long for any command line: dropped without a box, "
      "the next click's window still reaches the browser", quick=True)
def window_address_too_long(ctx):
    browser = clientsession.RecordingBrowser(ctx.path("browser"))
    stderr = stderr_file(ctx)
    ctx.cleanup.callback(stderr.close)
    stub, client, window, _ = started(
        ctx, {"list.txt": "[ok]", "pic_show.html": LONG_WINDOWS_PAGE}, browser, stderr)

    click_page(client, window, stub, 100, 40)
    click_page(client, window, stub, 100, 120)
    harness.poll("the long address to reach the browser", browser.opened)
    click_page(client, window, stub, 100, 200)
    harness.poll("the short address to reach the browser",
                 lambda: "https://example.com/short" in browser.opened())
    check_equal(browser.opened(), [LONG_ADDRESS, "https://example.com/short"],
                "the addresses handed to the browser")
    check_equal(client.reader.box_texts(), [], "boxes open")
    check(client.running(), "the client ended")
    check_equal(written(stderr), "", "what the client wrote on stderr")


GL_CONTEXTS = 300

WEBGL_PAGE = page(
    "<p>效果展示</p>",
    onload=(f"var made = 0; for (var i = 0; i < {GL_CONTEXTS}; i++) {{ try {{"
            " if (document.createElement('canvas').getContext('webgl')) { made++; }"
            " } catch (e) {} }"
            " new Image().src = 'drawn?made=' + made;"))


@case("a page that asks for hundreds of WebGL contexts: none of the engine's complaints "
      "about them on stderr", quick=True)
def webgl_flood(ctx):
    stderr = stderr_file(ctx)
    ctx.cleanup.callback(stderr.close)
    stub, client, window, _ = started(
        ctx, {"list.txt": "[ok]", "pic_show.html": WEBGL_PAGE}, stderr=stderr)
    harness.poll("the page's contexts", lambda: reported(stub, "drawn"))
    check_equal(reported(stub, "drawn"), [{"made": "0"}], "the WebGL contexts the page got")
    check(client.running(), "the client ended")
    stderr.flush()
    stderr.seek(0)
    # The engine's own errors are let through elsewhere; those that the page brings about,
    # as often as it likes, are not.
    lines = [line for line in stderr.read().decode("utf-8", "replace").splitlines()
             if "WebGL" in line]
    check(not lines, f"{len(lines)} lines about WebGL on stderr, the first {lines[:1]}")
    check_equal(written(stderr), "", "what the client wrote on stderr")


def leaving_page(how, target):
    """A page that goes to `target` by itself, in one of the ways a page can without an HTTP
    redirect; "link" is a link that the user clicks."""
    if how == "refresh":
        return ("<!DOCTYPE html><html><head>"
                f"<meta http-equiv=\"refresh\" content=\"0;url={target}\"></head>"
                "<body><p>效果展示</p></body></html>")
    if how == "script":
        return page("<p>效果展示</p>", onload=f"location.href = '{target}'")
    if how == "form":
        return page(f"<form id=\"f\" method=\"get\" action=\"{target}\">"
                    "<input name=\"a\" value=\"b\"></form>",
                    onload="document.getElementById('f').submit()")
    return page(f"<a href=\"{target}\" style=\"position:absolute;left:20px;top:20px;"
                "width:200px;height:40px\">更多</a>")


@case("the demo page at an https server sent on to plain http by a meta refresh, a script, "
      "a form or a link the user clicks: not followed; to another https server: followed",
      quick=True)
def page_leaves_for_plain_http(ctx):
    # As in the redirect case of the TLS cases: the engine is told to take every
    # certificate, so that the page's way out is what decides.
    env = dict(NO_TRUST_SETTINGS, SSL_CERT_FILE=ctx.certificates().ca,
               QTWEBENGINE_CHROMIUM_FLAGS="--ignore-certificate-errors")
    rows = [(how, secure) for how in ("refresh", "script", "form", "link")
            for secure in (False, True)]
    for number, (how, secure_target) in enumerate(rows, 1):
        target = ctx.stub({"pic_show.html": "<p>目标页面</p>"}, name=f"target{number}",
                          tls=ctx.certificates().valid if secure_target else None)
        a = ctx.stub({"list.txt": "[ok]",
                      "pic_show.html": leaving_page(how, target.base + "pic_show.html")},
                     name=f"a{number}", tls=ctx.certificates().valid)
        client = ctx.client(a.base, env=env, http_timeout_ms=3000,
                            config_home=ctx.path(f"config{number}"))
        window = harness.started_window(client, harness.APP_TITLE)
        harness.wait_for_captcha(client, window)
        harness.wait_for_page(window, a)
        if how == "link":
            click_page(client, window, a, 100, 40)
        if secure_target:
            harness.poll(f"the page to go on to https ({how})",
                         lambda: target.asked("pic_show.html"))
        else:
            # The engine asks for the new page as soon as it goes (the https rows show how
            # soon); here it must not, for a while.
            ends = time.monotonic() + QUIET_SECONDS
            while time.monotonic() < ends and not target.requests():
                time.sleep(0.05)
            check_equal([r["target"] for r in target.requests()], [],
                        f"requests that reached the plain listener ({how})")
        check(client.running(), f"the client ended ({how})")
        client.close()
