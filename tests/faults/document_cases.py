"""The configuration document and the service's replies carry what a careless or hostile
server might put there: bytes that are not GBK, ten mebibytes, HTML and control
characters, and addresses of kinds the client does not open. The client shows server text
as plain text, exactly, and hands only http:// and https:// addresses (read as a browser's
address bar reads what is typed into it), mailto: addresses with a recipient and QQ's
tencent://message/ addresses to the desktop's opener; for anything else it says that
nothing was opened.
"""

import os
import re
import time

import harness
from harness import (case, check, check_equal, is_enabled, started_window, submit,
                     submit_button, wait_for_captcha, wait_for_status)
import clientsession


def gbk(text):
    return text.encode("gbk")


@case("invalid GBK bytes in the document and the captcha", quick=True)
def invalid_gbk(ctx):
    # Bytes that are not GBK: 0xFF never is; 0x81 leads a pair but no pair goes on with a
    # space; 0xA1 leads only pairs whose second byte is 0xA1 or above, so not "["; and a
    # lead byte at the very end has nothing to pair with. Each must become one U+FFFD and
    # take nothing after it along.
    document = (b"[ok][biaoti]" + gbk("标题") + b"\xff" + gbk("中") + b"\x81 " + gbk("完")
                + b"[biaoti][n1]" + gbk("客服") + b"\xa1[*]https://example.com/[n1]"
                + b"[wz1]" + gbk("公告") + b"\x81")
    captcha = b"[*]login_ok[*]12\xff34[*]"
    doc_path = ctx.write("replies/list.bin", document)
    captcha_path = ctx.write("replies/captcha.bin", captcha)
    stub = ctx.stub(faults=[f"list.txt=file:{doc_path}", f"tijiao.asp=file:{captcha_path}@1"])
    client = ctx.client(stub.base)
    window = started_window(client, "标题\ufffd中\ufffd 完")
    wait_for_status(client, window, "服务器A")
    shown = wait_for_captcha(client, window, pattern=re.compile(r"^12\ufffd34  $"))
    reader = client.reader
    check_equal(reader.announcements(window)[0], ("公告\ufffd", True), "announcement line 1")
    buttons = [b.name for b in reader.buttons(window)]
    check("客服\ufffd" in buttons, f"link button 1's caption: buttons {buttons}")
    check(is_enabled(submit_button(client, window)), "the submit button is disabled")

    # What the label shows is what goes back: the typed captcha is sent as shown.
    submit(client, window, shown.strip())
    reader.close_box("验证码错误:")  # the stub never issued that captcha
    sent = stub.messages()[-1].split("[*]")
    check_equal(sent[2], "12\ufffd34", "the captcha sent back")
    check_equal(stub.registered_keys(), [harness.settings_key(client.settings_file())],
                "the key registered")


@case("a 10 MiB configuration document")
def ten_mebibyte_document(ctx):
    # Ten mebibytes, under the 16 MiB cap, so the document is applied: a mebibyte of text
    # in each of the title, the notice, the five announcement lines and the two link
    # captions, and a mebibyte outside any tag. Every tag search runs over all of it.
    def value(name):
        line = f"{name}的一行，很长很长。" * 4 + "\n"
        return line * ((1 << 20) // len(gbk(line)) + 1)
    values = {tag: value(tag) for tag in
              ("biaoti", "news", "wz1", "wz2", "wz3", "wz4", "wz5", "n1", "n2")}
    document = "[ok]" + "不属于任何标记的文字。" * 60000
    for tag, text in values.items():
        link = f"[*]https://example.com/{tag}" if tag in ("n1", "n2") else ""
        document += f"[{tag}]{text}{link}[{tag}]"
    data = gbk(document)
    check(10 << 20 <= len(data) < 16 << 20, f"the document has {len(data)} bytes")
    path = ctx.write("replies/list.bin", data)
    stub = ctx.stub(faults=[f"list.txt=file:{path}"])
    client = ctx.client(stub.base)
    reader = client.reader
    # Watched from the window's first appearance.
    window, watch = started_window(client, watch=True)

    def shows_beginning_of(text, tag):
        # A window has room for a few thousand characters of one text at most; whatever
        # it shows of a longer one is its beginning.
        check(len(text) >= 1000 and values[tag].startswith(text),
              f"[{tag}] shows {len(text)} characters: {text[:40]!r}...")

    def notice():
        for _, texts in reader.box_texts():
            return texts
        return None
    texts = watch.wait_for("the notice", notice)
    check_equal(len(texts), 1, "the notice's texts")
    shows_beginning_of(texts[0], "news")
    reader.close_box(texts[0])
    watch.wait_for("the title of the document", lambda: window.name != harness.APP_TITLE)
    shows_beginning_of(window.name, "biaoti")
    # The lines and then the link captions come after the notice; the captcha after them,
    # and then the web engine's start, which holds the thread for a moment of its own and
    # is not watched.
    form_buttons = reader.find(reader.panel(window, "关键词登记表"), lambda a: (
        a.getRole() == clientsession.pyatspi.ROLE_PUSH_BUTTON))
    watch.wait_for("the link captions", lambda: any(b.name.startswith("n2") for b in form_buttons))
    wait_for_captcha(client, window)
    check_equal(reader.status_text(window), "服务器A", "the status line")
    for n, (text, visible) in enumerate(reader.announcements(window), 1):
        check(visible, f"announcement line {n} is hidden")
        shows_beginning_of(text, f"wz{n}")
    captions = [b.name for b in reader.buttons(window)]
    for tag in ("n1", "n2"):
        found = [c for c in captions if c.startswith(tag)]
        check_equal(len(found), 1, f"buttons captioned from [{tag}]")
        shows_beginning_of(found[0], tag)
    check(watch.longest < 2.0, f"the window took {watch.longest:.1f} s to answer while it "
                               "applied the document")
    ctx.note(f"{len(data) / (1 << 20):.1f} MiB; slowest answer {watch.longest * 1000:.0f} ms")


# Every tag's value mixes markup, entities, the title's placeholder "[*]", a format
# placeholder and control characters.
HTML_VALUES = {
    "biaoti": "<b>标题</b> &amp; <i>[*]</i> %1\x01\x1b",
    "news": "<h1>通知</h1><br>第二行\n<a href='https://example.com/'>链接</a> &lt;\x07",
    "wz1": "<font color=red>公告一</font>\t&nbsp;\x02",
    "wz2": "<script>alert(1)</script>公告二\x7f",
    "wz3": "<table><tr><td>公告三</td></tr></table>&#20844;",
    "wz4": "<img src=\"file:///etc/passwd\">公告四\x0b",
    "wz5": "<p>公告五</p>\r\n<!-- 注释 -->\x1f",
    "n1": "<u>客服</u> && &amp;\x03",
    "n2": "<b>案例</b>&lt;更多&gt;\x06",
}
HTML_CAPTCHA = "<b>12</b>&#51;4"


@case("HTML and control characters in every tag value", quick=True)
def html_and_control_characters(ctx):
    document = "[ok]"
    for tag, value in HTML_VALUES.items():
        if tag in ("n1", "n2"):
            value += "[*]https://example.com/" + tag
        document += f"[{tag}]{value}[{tag}]"
    reply = ctx.write("replies/captcha.txt", f"[*]login_ok[*]{HTML_CAPTCHA}[*]")
    stub = ctx.stub({"list.txt": document}, faults=[f"tijiao.asp=file:{reply}@1"])
    client = ctx.client(stub.base)
    reader = client.reader
    check_equal(reader.close_box(HTML_VALUES["news"]), "温馨提示", "the notice's title")
    window = started_window(client, HTML_VALUES["biaoti"])
    wait_for_captcha(client, window, pattern=re.compile(
        "^" + re.escape(HTML_CAPTCHA + "  ") + "$"))
    check_equal(reader.announcements(window),
                [(HTML_VALUES[f"wz{n}"], True) for n in range(1, 6)], "the announcement lines")
    buttons = [b.name for b in reader.buttons(window)]
    for tag in ("n1", "n2"):
        check(HTML_VALUES[tag] in buttons, f"link button {tag[1]}'s caption: buttons {buttons}")
    check_equal(reader.status_text(window), "服务器A", "the status line")


NOT_WEB_ADDRESSES = [
    "/etc/passwd",
    "file:///etc/passwd",
    "file:///etc/passwd\r\n",
    "~/.bashrc",
    "ftp://127.0.0.1/list.txt",
    "javascript:alert(1)",
    "smb://127.0.0.1/share",
    "C:\\Windows\\notepad.exe",
    "\\\\127.0.0.1\\share",
    "http:/etc/passwd",
    # Mail and QQ addresses out of form: without a recipient, with a field that names a
    # local file, with a QQ number of letters, with a line break of their own.
    "mailto:",
    "mailto:kefu@example.com?attach=/etc/passwd",
    "tencent://message/?uin=abc",
    "tencent://message/?uin=123456\nMenu=yes",
]
WEB_ADDRESS = "https://example.com/download?v=2"
# Web addresses as operators type them into list.txt by hand, and what the browser must be
# handed for each: the line break of the file's last line and the white space around them
# dropped, spaces and signs that an address cannot hold percent-encoded, "www." read as
# http://.
HAND_TYPED_ADDRESSES = [
    ("http://dl.example.com/new.exe\r\n", "http://dl.example.com/new.exe"),
    (" http://x/a b\t", "http://x/a%20b"),
    ("http://x/?a=1|2&y={1}", "http://x/?a=1%7C2&y=%7B1%7D"),
    ("www.example.com/新版", "http://www.example.com/%E6%96%B0%E7%89%88"),
    # Customer service by mail and by QQ, as the desktop's opener gets them.
    ("MAILTO:kefu@example.com?subject=咨询", "mailto:kefu@example.com?subject=%E5%92%A8%E8%AF%A2"),
    ("tencent://message/?uin=123456&Site=客服&Menu=yes\r\n",
     "tencent://message/?uin=123456&Site=%E5%AE%A2%E6%9C%8D&Menu=yes"),
]
REFUSAL_BOX = "出现错误，未能打开下载页面"

# Nothing to wait on shows that an address was not handed over; a launch that did happen
# writes its record within milliseconds of the click.
SETTLE_SECONDS = 0.5


def address_cases():
    """(address, what the browser is handed or None) for every kind of address."""
    return ([(address, None) for address in NOT_WEB_ADDRESSES] + [(WEB_ADDRESS, WEB_ADDRESS)]
            + HAND_TYPED_ADDRESSES)


@case("[shengji]: web, mail and QQ addresses as typed by hand are opened, others never, and the "
      "user is told")
def upgrade_addresses(ctx):
    browser = clientsession.RecordingBrowser(ctx.path("browser"))
    env, recorded = browser.env, browser.opened
    for number, (address, opened) in enumerate(address_cases(), 1):
        # A lone [shengji] at the end of the file: its value runs to the end, final line
        # break included, as a file saved by an editor has it.
        document = f"[ok][banben]20170827[banben][shengji]{address}"
        stub = ctx.stub({"list.txt": document}, name=f"stub{number}")
        client = ctx.client(stub.base, env=env, config_home=ctx.path(f"config{number}"))
        check_equal(client.reader.close_box("本软件已经升级，请下载新版后使用"), "升级提示",
                    f"the upgrade box's title ({address!r})")
        if opened is None:
            check_equal(client.reader.close_box(REFUSAL_BOX), "提示",
                        f"the box saying that {address!r} was not opened")
        check_equal(client.wait(30), 0, f"the exit status after the upgrade box ({address!r})")
        check_equal(stub.asked("ip.asp"), [], f"registration after the upgrade box ({address!r})")
        if opened is not None:
            harness.poll("the web address to reach the browser", lambda: recorded())
        else:
            time.sleep(SETTLE_SECONDS)
        check_equal(recorded(), [opened] if opened is not None else [],
                    f"addresses handed to the browser after [shengji]{address!r}")
        browser.clear()


def press_and_wait(client, window, name, box=None):
    """Presses a link button as a screen reader does, closes the box it shows (when `box`
    names its text), and waits until its click has been handled: the focus rests on the
    hidden button and the pressed one is enabled again."""
    reader = client.reader
    pyatspi = clientsession.pyatspi
    focus_keeper = reader.button(window, "焦点暂存")
    keyword = reader.entries(window)["您的关键词"]

    def keyword_focused():
        keyword.queryComponent().grabFocus()
        return clientsession.has_state(keyword, pyatspi.STATE_FOCUSED)
    harness.activate_window(client, harness.APP_TITLE, keyword_focused)
    button = reader.button(window, name)
    reader.press(button)

    def handled():
        return (clientsession.has_state(focus_keeper, pyatspi.STATE_FOCUSED)
                and is_enabled(reader.button(window, name)))
    if box is not None:
        check_equal(reader.close_box(box), "提示", f"the title of the box after {name!r}")
        # The box took the input focus; the window gets it back as a window manager gives
        # it, and the focus is then on the hidden button.
        harness.activate_window(client, harness.APP_TITLE, handled)
    clientsession.wait_for(f"the click on {name!r} to be handled", handled)


@case("link buttons: web, mail and QQ addresses as typed by hand are opened, others never, and "
      "the user is told", quick=True)
def link_addresses(ctx):
    browser = clientsession.RecordingBrowser(ctx.path("browser"))
    env, recorded = browser.env, browser.opened
    # Two buttons a run, each with the rest of its line after the address, as typed.
    cases = address_cases()
    pairs = [cases[i:i + 2] for i in range(0, len(cases), 2)]
    for number, pair in enumerate(pairs, 1):
        if len(pair) == 1:
            pair = pair + [(WEB_ADDRESS, WEB_ADDRESS)]
        (first, first_opened), (second, second_opened) = pair
        document = f"[ok][n1]链接一[*]{first}[n1][n2]链接二[*]{second}[n2]"
        stub = ctx.stub({"list.txt": document}, name=f"stub{number}")
        client = ctx.client(stub.base, env=env, config_home=ctx.path(f"config{number}"))
        window = started_window(client)
        wait_for_captcha(client, window)
        harness.wait_for_page(window, stub)
        expected = []
        for name, opened in (("链接一", first_opened), ("链接二", second_opened),
                             ("链接一", first_opened)):
            press_and_wait(client, window, name, box=REFUSAL_BOX if opened is None else None)
            if opened is not None:
                expected.append(opened)
                harness.poll(f"{opened!r} to reach the browser",
                             lambda: len(recorded()) >= len(expected))
        time.sleep(SETTLE_SECONDS)
        check_equal(client.reader.box_texts(), [], f"message boxes after the clicks ({number})")
        check_equal(recorded(), expected,
                    f"addresses handed to the browser for links {first!r} and {second!r}")
        check(client.running(), "the client ended")
        client.close()
        browser.clear()
