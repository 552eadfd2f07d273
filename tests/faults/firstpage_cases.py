"""The demo page is slow to come or never comes: its request hangs, or the page arrives a
byte at a time. Until the page has something to show, the frame's label "正在下载展示图片"
stays in sight, never a blank white frame; a page that has shown nothing within the phase
time-out is stopped there, and the label stays.

The screen is read as the user sees it, from the X server's pixels; the window's parts are
found over the accessibility bus.
"""

import time

import clientsession
import harness
from harness import case, check, started_window, wait_for_captcha
from renderer_cases import kill_renderer

# Short, so that the page's bound comes soon.
TIMEOUT_MS = 3000
# Long enough that a page's renderer can be found and killed before the page's bound.
KILLED_TIMEOUT_MS = 30000
LABEL = "正在下载展示图片"
# The frame's own grey, as the window draws it around the label, and the white of an empty
# page.
FRAME_GREY = (0xe0, 0xe0, 0xe0)
WHITE = (0xff, 0xff, 0xff)
# The dripped pages: one whose body (and background) comes within the time-out, one whose
# head alone takes longer than that. At 40 ms a byte, neither ends for minutes.
DRIP = "drip:40"
PAGE_COLOUR = (0x33, 0x66, 0x99)
EARLY_BODY = ("<html><body style=\"margin:0;background:#336699\">"
              + "<p>效果展示</p>" * 400 + "</body></html>")
LONG_HEAD = ("<html><head><!--" + "-" * 400 + "--></head>"
             "<body style=\"margin:0;background:#336699\"><p>效果展示</p></body></html>")

# A page that sends itself on, from the start of its head, to one that never comes: the
# engine ends the parsing of the page it leaves, which never had a body.
GOES_ON_EARLY = ("<html><head><script>location.href = 'next.html';</script><!--" + "-" * 400
                 + "--></head><body style=\"margin:0;background:#336699\"><p>效果展示</p>"
                 "</body></html>")

# A page that has shown nothing by the time-out, the fault that holds it back and the
# faults of the service's other resources.
NOTHING_BY_THE_TIME_OUT = [
    ("its request hangs", "hang", None, ()),
    ("its head takes longer than the time-out", DRIP, {"pic_show.html": LONG_HEAD}, ()),
    ("it goes on before its body to a page whose request hangs", DRIP,
     {"pic_show.html": GOES_ON_EARLY, "next.html": "<p>下一页</p>"}, ("next.html=hang",)),
]


def near(colour, expected, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def share(client, area, colour):
    """The share of the area's pixels on the screen near `colour`."""
    pixels = clientsession.Screenshot(client.display.name, *area).pixels()
    return sum(1 for pixel in pixels if near(pixel, colour)) / max(1, len(pixels))


def label_in_sight(client, frame, label):
    """Whether the frame shows its grey with the label's dark text (no page, no white
    frame), and what it shows."""
    grey = share(client, frame, FRAME_GREY)
    text = sum(1 for pixel in clientsession.Screenshot(client.display.name, *label).pixels()
               if max(pixel) < 0x60)
    return grey > 0.9 and text > 200, f"{grey:.0%} of the frame grey, {text} dark pixels"


def started(ctx, number, fault, content, other_faults=()):
    stub = ctx.stub({"list.txt": "[ok]", **(content or {})},
                    faults=[f"pic_show.html={fault}", *other_faults], name=f"stub{number}")
    client = ctx.client(stub.base, config_home=ctx.path(f"config{number}"),
                        deployment_name=f"deployment{number}.ini", http_timeout_ms=TIMEOUT_MS)
    window = started_window(client, harness.APP_TITLE)
    wait_for_captcha(client, window)
    harness.poll("the page to be asked for", lambda: stub.asked("pic_show.html"))
    asked = time.monotonic()
    frame = client.reader.panel(window, "效果展示图")
    label = client.reader.one(frame, "the frame's label", lambda a: a.name == LABEL)
    return client, clientsession.extents(frame), clientsession.extents(label), asked


@case("a demo page that has shown nothing by its time-out: the frame's label stays in sight, "
      "before the time-out and after, never a white frame", quick=True)
def nothing_by_the_time_out(ctx):
    for number, (what, fault, content, other_faults) in enumerate(NOTHING_BY_THE_TIME_OUT, 1):
        client, frame, label, asked = started(ctx, number, fault, content, other_faults)
        harness.poll(f"{what}: the frame's label in sight",
                     lambda: label_in_sight(client, frame, label)[0], interval=0.1)
        # Looked at again and again until well past the time-out, at which the view stops
        # the load: never the page's empty white, before it or after.
        looks = 0
        while time.monotonic() - asked < 2 * TIMEOUT_MS / 1000:
            white = share(client, frame, WHITE)
            check(white < 0.5, f"{what}: the frame after {time.monotonic() - asked:.1f} s is "
                  f"{white:.0%} white")
            looks += 1
        check(looks >= 3, f"{what}: the frame was looked at {looks} times only")
        harness.poll(f"{what}: the frame's label in sight after the time-out",
                     lambda: label_in_sight(client, frame, label)[0], interval=0.1)
        client.close()


@case("a demo page that arrives a byte at a time: the frame's label until its body comes, "
      "then the page as it arrives", quick=True)
def page_arrives_slowly(ctx):
    client, frame, label, _ = started(ctx, 1, DRIP, {"pic_show.html": EARLY_BODY})
    shown, what = label_in_sight(client, frame, label)
    check(shown, f"the frame at first does not show {LABEL!r}: {what}")
    check(share(client, frame, WHITE) < 0.5, "the frame is white")
    harness.poll("the page's background in the frame",
                 lambda: share(client, frame, PAGE_COLOUR) > 0.9, seconds=30, interval=0.2)


# A page that measures where it is shown, as its script first runs and once it has loaded.
MEASURING_PAGE = (
    "<html><head><script>new Image().src = 'measured?at=head&size=' + innerWidth + 'x'"
    " + innerHeight;</script></head><body onload=\"new Image().src = 'measured?at=load&size='"
    " + innerWidth + 'x' + innerHeight\"><p>效果展示</p></body></html>")


@case("a demo page measures itself while it loads, before it shows: it finds the frame's "
      "size", quick=True)
def page_measures_itself(ctx):
    stub = ctx.stub({"list.txt": "[ok]", "pic_show.html": MEASURING_PAGE})
    client = ctx.client(stub.base)
    window = started_window(client, harness.APP_TITLE)
    measured = harness.poll("the page's two measures",
                            lambda: (lambda found: found if len(found) == 2 else None)(
                                [r["target"].split("?", 1)[1] for r in stub.asked("measured")]))
    _, _, width, height = clientsession.extents(client.reader.panel(window, "效果展示页面"))
    # The page is laid out a pixel taller until it shows: the change of size it then
    # sees is what tells the engine where on the screen it has come to be.
    sizes = {f"{width}x{height}", f"{width}x{height + 1}"}
    for report in measured:
        at, size = (part.split("=", 1)[1] for part in report.split("&"))
        check(size in sizes, f"the page measured {size} at its {at}, in a frame of "
              f"{width}x{height}")


# A page whose head keeps its renderer busy for good: it never gets a body, and the
# renderer never answers the view's questions.
BUSY_HEAD = ("<html><head><script>for (;;) {}</script></head>"
             "<body style=\"margin:0;background:#336699\"><p>效果展示</p></body></html>")


@case("the renderer of a demo page still held back dies: the page is loaded again, and the "
      "frame's label stays in sight, never a white frame", quick=True)
def renderer_ends_before_the_page_shows(ctx):
    stub = ctx.stub({"list.txt": "[ok]", "pic_show.html": BUSY_HEAD})
    # The renderer ends before the page's time-out, however slow the build: the load is
    # not stopped meanwhile, and the view loads the page again.
    # In the sanitized run, without the check that Chromium fails when a renderer is gone
    # (see renderer_cases.py).
    client = ctx.client(stub.base, http_timeout_ms=KILLED_TIMEOUT_MS,
                        env=harness.with_sanitizer_options({}, ["new_delete_type_mismatch=0"]))
    window, watch = started_window(client, harness.APP_TITLE, watch=True)
    wait_for_captcha(client, window)
    harness.poll("the page to be asked for", lambda: stub.asked("pic_show.html"))
    frame = clientsession.extents(client.reader.panel(window, "效果展示图"))
    label = clientsession.extents(client.reader.one(
        client.reader.panel(window, "效果展示图"), "the frame's label", lambda a: a.name == LABEL))
    kill_renderer(client, watch)
    harness.poll("the page to be asked for again", lambda: len(stub.asked("pic_show.html")) == 2)
    ended = time.monotonic()
    looks = 0
    while time.monotonic() - ended < 2 * TIMEOUT_MS / 1000:
        watch.wait_for("the window to answer", lambda: True)
        white = share(client, frame, WHITE)
        check(white < 0.5, f"the frame {time.monotonic() - ended:.1f} s after the renderer "
              f"ended is {white:.0%} white")
        looks += 1
    check(looks >= 3, f"the frame was looked at {looks} times only")
    harness.poll("the frame's label in sight", lambda: label_in_sight(client, frame, label)[0],
                 interval=0.1)
    check(client.running(), "the client ended")
    check(watch.longest < 2.0, f"the window took {watch.longest:.1f} s to answer")


# A page whose head holds its parsing for a while, its field coming with its body.
HELD_HEAD_FIELD = (
    "<html><head><script>var begun = Date.now(); while (Date.now() - begun < 3000) {}"
    "</script></head><body style=\"margin:0;background:#336699\">"
    "<input onfocus=\"new Image().src = 'focused'\""
    " onkeyup=\"new Image().src = 'typed?value=' + this.value\"></body></html>")


@case("a Tab onto the frame while its page is held back: once the page shows, the keyboard "
      "is at the page's first element", quick=True)
def tab_onto_the_held_back_page(ctx):
    stub = ctx.stub({"list.txt": "[ok]", "pic_show.html": HELD_HEAD_FIELD})
    client = ctx.client(stub.base)
    window = started_window(client, harness.APP_TITLE)
    wait_for_captcha(client, window)
    harness.activate_window(client, harness.APP_TITLE, lambda: clientsession.has_state(
        window, clientsession.pyatspi.STATE_ACTIVE))
    view = client.reader.panel(window, "效果展示页面")
    frame = clientsession.extents(client.reader.panel(window, "效果展示图"))

    def focused():
        return [a.name for a in client.reader.find(window, lambda a: clientsession.has_state(
            a, clientsession.pyatspi.STATE_FOCUSED))]
    for _ in range(20):
        if clientsession.has_state(view, clientsession.pyatspi.STATE_FOCUSED):
            break
        before = focused()
        clientsession.x_input(client.display.name, [("key", "Tab")])
        clientsession.wait_for("the focus to move", lambda: focused() != before)
    check(clientsession.has_state(view, clientsession.pyatspi.STATE_FOCUSED),
          "the Tab key never reached the view")
    check(share(client, frame, PAGE_COLOUR) < 0.5, "the page showed before the Tab reached it")
    harness.poll("the page's field to take the keyboard", lambda: stub.asked("focused"))
    # The engine takes keys only once its inner window is ready, a moment after the page
    # shows: a key is typed until one reaches the field.
    for _ in range(40):
        clientsession.x_input(client.display.name, [("type", "a")])
        try:
            clientsession.wait_for("a key to reach the field", lambda: stub.asked("typed"), 0.5)
            break
        except AssertionError:
            continue
    check(stub.asked("typed"), "no key reached the page's field")
