"""Many starts in a row against one stub service: each runs its whole start sequence, ends
when its window is closed, and sends the same install key."""

import time

import harness
from harness import (KEY_FORM, case, check, check_equal, close_window, settings_key,
                     started_window, wait_for_captcha, wait_for_page, wait_for_status)

STARTS = 100


@case("a hundred starts in a row send the same key", budget=600)
def hundred_starts(ctx):
    stub = ctx.stub()
    config = ctx.path("config")
    seconds = []
    lost_closes = 0
    for number in range(1, STARTS + 1):
        client = ctx.client(stub.base, config_home=config)
        window = started_window(client)
        wait_for_status(client, window, "服务器A")
        wait_for_captcha(client, window)
        wait_for_page(window, stub, number)
        check_equal(len(stub.registered_keys()), number, f"registrations after start {number}")
        check_equal(client.reader.box_texts(), [], f"message boxes of start {number}")
        code, lost = close_window(client, harness.APP_TITLE)
        check_equal(code, 0, f"the exit status of start {number}")
        lost_closes += lost
        seconds.append(time.monotonic() - client.started)
        client.close()
    keys = stub.registered_keys()
    check(KEY_FORM.match(keys[0]), f"the first key {keys[0]!r}")
    check_equal(set(keys), {keys[0]}, "the keys sent")
    check_equal(settings_key(client.settings_file()), keys[0], "the stored key")
    check_equal([m.split("[*]")[6] for m in stub.messages()], [keys[0]] * STARTS,
                "the keys in the captcha requests")
    seconds.sort()
    if lost_closes:
        ctx.note(f"{lost_closes} close requests reached a window being made anew")
    ctx.note(f"a start took {seconds[len(seconds) // 2]:.1f} s (median), "
             f"{seconds[-1]:.1f} s at most")
