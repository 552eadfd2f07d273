"""Server A speaks HTTPS with a certificate of an authority of the site's own, which no
system trusts: the client refuses it as a server that does not answer, unless the
environment names that authority in SSL_CERT_FILE, as OpenSSL's own tools read it. Server B
is a plain stub. The certificates are made for each case (testcerts.py)."""

import time

import harness
from harness import (case, check, check_equal, is_enabled, started_window, submit_button,
                     wait_for_captcha, wait_for_status)

SERVER_A_TITLE = "服务器A的文档"
SERVER_B_TITLE = "服务器B的文档"

# Whatever the machine running the cases has set, the client starts with the trust each
# case gives it.
NO_TRUST_SETTINGS = {"SSL_CERT_FILE": None, "SSL_CERT_DIR": None}

# How long a listener that must hear nothing is watched.
QUIET_SECONDS = 2


def servers(ctx):
    a = ctx.stub({"list.txt": f"[ok][biaoti]{SERVER_A_TITLE}[biaoti]"}, name="a",
                 tls=ctx.certificates().valid)
    b = ctx.stub({"list.txt": f"[ok][biaoti]{SERVER_B_TITLE}[biaoti]"}, name="b")
    check(a.base.startswith("https://"), f"server A's address {a.base}")
    return a, b


def linked_to(client, window, status, title):
    """The link ended on the server named, with its document applied and the form ready.
    The status line names each server while it is tried, so it is read again once the
    captcha, which comes after the link, is shown."""
    wait_for_status(client, window, status)
    harness.wait_for("the window title of the document", lambda: window.name == title)
    wait_for_captcha(client, window)
    check_equal(client.reader.status_label(window).name, status, "the status line")
    check(is_enabled(submit_button(client, window)), "the submit button stayed disabled")


@case("https server of an authority the system does not know: refused, on to B", quick=True)
def unknown_authority(ctx):
    a, b = servers(ctx)
    client = ctx.client(a.base, b.base, env=NO_TRUST_SETTINGS, http_timeout_ms=3000)
    window = started_window(client)

    linked_to(client, window, "服务器B", SERVER_B_TITLE)
    # Refused in the handshake, twice: no request ever reached A, nor a second unchecked try.
    check_equal(a.requests(), [], "requests that reached server A")
    check_equal(len(b.asked("list.txt")), 1, "list.txt requests to server B")
    check_equal(len(b.registered_keys()), 1, "install keys registered with server B")


@case("https server of an authority named in SSL_CERT_FILE: the link stays on A", quick=True)
def authority_in_ssl_cert_file(ctx):
    a, b = servers(ctx)
    env = dict(NO_TRUST_SETTINGS, SSL_CERT_FILE=ctx.certificates().ca)
    client = ctx.client(a.base, b.base, env=env, http_timeout_ms=3000)
    window = started_window(client)

    linked_to(client, window, "服务器A", SERVER_A_TITLE)
    # The whole sequence ran over HTTPS with A: the document, the key, the captcha.
    check_equal(len(a.asked("list.txt")), 1, "list.txt requests to server A")
    check_equal(len(a.registered_keys()), 1, "install keys registered with server A")
    check_equal(len(a.asked("tijiao.asp")), 1, "captcha requests to server A")
    check_equal(b.requests(), [], "requests to server B")


@case("https server A that redirects to plain http: not followed, on to B", quick=True)
def redirect_to_plain_http(ctx):
    plain = ctx.stub({"list.txt": "[ok][biaoti]明文服务器[biaoti]"}, name="plain")
    faults = [f"{name}=redirect:{plain.base}{name}" for name in ("list.txt", "ip.asp",
                                                                  "tijiao.asp")]
    a = ctx.stub({"list.txt": f"[ok][biaoti]{SERVER_A_TITLE}[biaoti]"}, faults=faults,
                 name="a", tls=ctx.certificates().valid)
    b = ctx.stub({"list.txt": f"[ok][biaoti]{SERVER_B_TITLE}[biaoti]"}, name="b")
    check(a.base.startswith("https://") and plain.base.startswith("http://"),
          f"the servers' addresses {a.base}, {plain.base}")
    env = dict(NO_TRUST_SETTINGS, SSL_CERT_FILE=ctx.certificates().ca)
    client = ctx.client(a.base, b.base, env=env, http_timeout_ms=3000)
    window = started_window(client)

    # A's certificate is good, its replies send the client away from https: the link
    # takes that as a server that does not answer, and nothing goes out in plain text.
    linked_to(client, window, "服务器B", SERVER_B_TITLE)
    check(len(a.asked("list.txt")) >= 1, "server A was not asked for list.txt")
    check_equal(plain.requests(), [], "requests that reached the plain listener")
    check_equal(len(b.registered_keys()), 1, "install keys registered with server B")


@case("the demo page at an https server A redirected to plain http: not followed; to another "
      "https server: followed", quick=True)
def page_redirect_to_plain_http(ctx):
    # The engine trusts only its own certificate store, which the case cannot add to; it is
    # told to take every certificate instead, so that the redirect is what decides.
    env = dict(NO_TRUST_SETTINGS, SSL_CERT_FILE=ctx.certificates().ca,
               QTWEBENGINE_CHROMIUM_FLAGS="--ignore-certificate-errors")
    for number, secure_target in enumerate((True, False), 1):
        target = ctx.stub({"pic_show.html": "<p>目标页面</p>"}, name=f"target{number}",
                          tls=ctx.certificates().valid if secure_target else None)
        a = ctx.stub({"list.txt": f"[ok][biaoti]{SERVER_A_TITLE}[biaoti]"},
                     faults=[f"pic_show.html=redirect:{target.base}pic_show.html"],
                     name=f"a{number}", tls=ctx.certificates().valid)
        check(target.base.startswith("https://" if secure_target else "http://"),
              f"the target's address {target.base}")
        client = ctx.client(a.base, env=env, http_timeout_ms=3000,
                            config_home=ctx.path(f"config{number}"))
        window = started_window(client, SERVER_A_TITLE)
        wait_for_captcha(client, window)
        harness.wait_for_page(window, a)
        if secure_target:
            harness.wait_for("the page to follow the redirect to https",
                             lambda: target.asked("pic_show.html"))
        else:
            # The engine asks for a redirect's target as soon as it has the redirect, if it
            # follows it (the https row shows how soon); here it must not, for a while.
            ends = time.monotonic() + QUIET_SECONDS
            while time.monotonic() < ends and not target.requests():
                time.sleep(0.05)
            check_equal(target.requests(), [], "requests that reached the plain listener")
        client.close()
