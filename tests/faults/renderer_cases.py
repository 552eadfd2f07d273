"""The demo page's renderer process dies under it (killed, out of memory, a crash in the
engine): the form goes on working, the page comes back once by itself, and after a second
death the label beneath the view shows instead of an empty frame.
"""

import os
import signal

import clientsession
import harness
from clientsession import alive, has_state, renderers, tree_of
from harness import case, check, check_equal, started_window, submit, wait_for_captcha

SITE = "http://www.example.com/cases"
DOCUMENT = f"[ok][n1]案例[*]{SITE}[n1]"


def kill_renderer(client, watch):
    """Kills the page's one renderer, as the system's out-of-memory killer would."""
    found = watch.wait_for("the page's renderer", lambda: renderers(client.pid))
    check_equal(len(found), 1, "renderer processes")
    os.kill(found[0], signal.SIGKILL)
    return found[0]


def the_form_works(client, window, captcha, browser, opened):
    """A submission is answered and a link button hands its address to the browser."""
    submit(client, window, captcha.strip())
    client.reader.close_box("提交完成:")
    client.reader.press(client.reader.button(window, "案例"))
    harness.poll("the link button's address to reach the browser",
                 lambda: len(browser.opened()) == opened + 1)
    check_equal(browser.opened()[-1], SITE, "the address handed to the browser")
    return wait_for_captcha(client, window, not_this=captcha)


@case("the page's renderer killed twice: the page comes back once, then the label shows; "
      "the form works throughout", quick=True)
def renderer_killed(ctx):
    stub = ctx.stub({"list.txt": DOCUMENT})
    browser = clientsession.RecordingBrowser(ctx.path("browser"))
    # In the sanitized run, the one check is off that Chromium inside the engine fails when
    # a page's renderer is gone: it frees one of its own objects with another type's size,
    # which AddressSanitizer reports as a new-delete type mismatch. The others stay on.
    client = ctx.client(stub.base, env=harness.with_sanitizer_options(
        browser.env, ["new_delete_type_mismatch=0"]))
    window, watch = started_window(client, watch=True)
    captcha = wait_for_captcha(client, window)
    harness.wait_for_page(window, stub)
    page = client.reader.panel(window, "效果展示页面")

    first = kill_renderer(client, watch)
    # Loaded again, with a renderer of its own, and shown.
    harness.wait_for_page(window, stub, count=2)
    watch.wait_for("a new renderer", lambda: [p for p in renderers(client.pid) if p != first])
    check(has_state(page, clientsession.pyatspi.STATE_SHOWING), "the page is not shown")
    captcha = the_form_works(client, window, captcha, browser, 0)

    kill_renderer(client, watch)
    watch.wait_for("the view to give way",
                   lambda: not has_state(page, clientsession.pyatspi.STATE_SHOWING))
    labels = client.reader.find(client.reader.panel(window, "效果展示图"), lambda a: (
        a.getRole() == clientsession.pyatspi.ROLE_LABEL and a.name == "正在下载展示图片"))
    check(len(labels) == 1 and has_state(labels[0], clientsession.pyatspi.STATE_SHOWING),
          "the label beneath the view does not show")
    the_form_works(client, window, captcha, browser, 1)
    check_equal(len(stub.asked("pic_show.html")), 2, "pic_show.html requests")
    check_equal(renderers(client.pid), [], "renderers once the view gave way")
    check(client.running(), "the client ended")
    check(watch.longest < 2.0, f"the window took {watch.longest:.1f} s to answer")

    # Closed as the user closes it, the program ends, and nothing of its tree stays.
    tree = tree_of(client.pid)
    code, _ = harness.close_window(client, harness.APP_TITLE)
    check_equal(code, 0, "the exit status")
    harness.poll("the client's tree to end", lambda: not alive(tree), 5)
    ctx.note(f"slowest answer {watch.longest * 1000:.0f} ms")
