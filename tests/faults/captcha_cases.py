"""A new captcha that nothing answers: the service stopped after start-up, or its reply to
the captcha request hangs, breaks off or fails.

The user clicks the captcha label through the X server, as with a mouse, and reads the
window and its box over the accessibility bus, as a screen reader does.
"""

import harness
from clientsession import extents, x_input
from harness import (case, check, check_equal, started_window, wait_for_captcha, wait_for_page,
                     wait_for_status)

NO_ANSWER = "服务器没有响应，请检查网络后再试"
# What the captcha label reads before its first captcha, and again after a renewal that
# brought none: a click on it asks again.
NO_CAPTCHA = "XXXXXX"
UPDATING = "正在更新.."
# Short, so that a request that hangs ends soon.
TIMEOUT_MS = 2000

# How the renewal fails, and the fault that makes it fail (None: the service is stopped).
# The start-up's captcha is the first tijiao.asp request, the failed renewal the second;
# the third is answered.
RENEWAL_FAULTS = [
    ("the service stopped", None),
    ("the reply hangs", "tijiao.asp=hang@2-2"),
    ("the connection closed mid-reply", "tijiao.asp=close@2-2"),
    ("status 500", "tijiao.asp=status:500@2-2"),
]


def click(client, accessible):
    x, y, width, height = extents(accessible)
    x_input(client.display.name, [("move", x + width // 2, y + height // 2), ("button", 1)])


def message_types(stub):
    return [message.split("[*]")[1] for message in stub.messages()]


@case("a new captcha that nothing answers: the box says so, a click once it answers renews",
      quick=True)
def renewal_without_answer(ctx):
    for number, (what, fault) in enumerate(RENEWAL_FAULTS, 1):
        try:
            _renewal_without_answer(ctx, number, fault)
        except AssertionError as failure:
            raise AssertionError(f"{what}: {failure}") from None


def _renewal_without_answer(ctx, number, fault):
    stub = ctx.stub(faults=[fault] if fault else [], name=f"stub{number}")
    client = ctx.client(stub.base, config_home=ctx.path(f"config{number}"),
                        deployment_name=f"deployment{number}.ini", http_timeout_ms=TIMEOUT_MS)
    window = started_window(client)
    wait_for_status(client, window, "服务器A")
    wait_for_captcha(client, window)
    wait_for_page(window, stub)
    label = client.reader.captcha_label(window)
    if fault is None:
        port = stub.ports[0]
        stub.close()

    click(client, label)
    check_equal(client.reader.close_box(NO_ANSWER), harness.APP_TITLE, "the no-answer box's title")
    check_equal(label.name, NO_CAPTCHA, "the captcha label after the renewal")
    check_equal(client.reader.box_texts(), [], "message boxes after the first")

    if fault is None:
        stub = ctx.stub(name=f"back{number}", port=port)
    click(client, label)
    wait_for_captcha(client, window)
    check_equal(client.reader.box_texts(), [], "message boxes after the second click")
    if fault is None:
        check_equal(message_types(stub), ["1"], "the messages once the service is back")
    else:
        check_equal(message_types(stub), ["1", "1", "1"], "the messages to the service")
    check(client.running(), "the client ended")
    client.close()


@case("the start-up's captcha that nothing answers: no box, a click renews it", quick=True)
def startup_captcha_without_answer(ctx):
    stub = ctx.stub(faults=["tijiao.asp=status:500@1"])
    client = ctx.client(stub.base, http_timeout_ms=TIMEOUT_MS)
    window = started_window(client)
    wait_for_status(client, window, "服务器A")
    wait_for_page(window, stub)
    label = client.reader.captcha_label(window)
    # The start-up stays as quiet as it always was about its captcha.
    check_equal(label.name, UPDATING, "the captcha label after the start-up")
    check_equal(client.reader.box_texts(), [], "message boxes after the start-up")

    click(client, label)
    wait_for_captcha(client, window)
    check_equal(client.reader.box_texts(), [], "message boxes after the click")
    check_equal(message_types(stub), ["1", "1"], "the messages to the service")
