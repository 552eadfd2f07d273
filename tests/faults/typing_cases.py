"""The user types while the client starts: the keys reach the entry in order, none lost,
while the web engine starts after the captcha has shown and makes the page.

The keys go through the X server, as a keyboard's do, one at a time; the entry is read
over the accessibility bus, as a screen reader reads it.
"""

import time

from clientsession import extents, text_of, x_input
from harness import case, check, check_equal, started_window, wait_for_page

# The registration post hangs until this time-out: the captcha, and after it the engine's
# start, come well after the window, so that the keys start before them.
TIMEOUT_MS = 1500
# Typed one key at a time, a key every few milliseconds; the engine's start lies within.
TYPED = "abcdefghijklmnopqrstuvwxyz0123456789"
KEYS_AFTER_THE_PAGE = 8


@case("keys typed while the engine starts reach the entry in order, none lost", quick=True)
def keys_while_the_engine_starts(ctx):
    stub = ctx.stub(faults=["ip.asp=hang@1"])
    client = ctx.client(stub.base, http_timeout_ms=TIMEOUT_MS)
    window = started_window(client)
    entry = client.reader.entries(window)["您的关键词"]
    x, y, width, height = extents(entry)
    x_input(client.display.name, [("move", x + width // 2, y + height // 2), ("button", 1)])

    typed = ""
    typed_before_captcha = 0
    after_page = None
    deadline = time.monotonic() + 30
    while after_page is None or len(typed) < after_page + KEYS_AFTER_THE_PAGE:
        check(time.monotonic() < deadline, f"the page was not asked for; typed {typed!r}")
        key = TYPED[len(typed) % len(TYPED)]
        x_input(client.display.name, [("type", key)])
        typed += key
        if not stub.asked("tijiao.asp"):
            typed_before_captcha = len(typed)
        if after_page is None and stub.asked("pic_show.html"):
            after_page = len(typed)
        time.sleep(0.005)
    wait_for_page(window, stub)

    check(typed_before_captcha > 0, "no key went before the captcha was asked for")
    deadline = time.monotonic() + 10
    while text_of(entry) != typed and time.monotonic() < deadline:
        time.sleep(0.05)
    check_equal(text_of(entry), typed, "the entry after typing through the start")
    client.close()
