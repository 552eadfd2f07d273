"""The settings store misbehaves, and the program is killed while it writes.

The install key lives in <XDG_CONFIG_HOME>/<settings_app_name>.ini, group [Startup], key
key. A store that cannot be read gives the key "123456789" and is left as it was; one
that can be read but not written gives a new key for this run only; either way the
program starts. A file that does not parse as INI is kept beside under a name of its own
and a new key is stored in its place; where it cannot be moved, the run is one of an
unreadable store. A key edited by hand is used as the line holds it. A key once stored
is complete: a kill at any moment leaves either no key or a whole one, and the next
start uses it. On a full disk (a small tmpfs mounted as the folder and filled, which
needs root; the case is skipped elsewhere) the store keeps nothing of the new key and the
run registers it all the same; once there is space, the next run stores one.

Permissions do not stop root. When the suite runs as root, the clients of the cases that
need an unreadable file or a read-only folder run as root without the two capabilities
that override file permissions (CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH), through
setpriv; as any other user they run as they are.
"""

import errno
import os
import random
import re
import shutil
import stat
import subprocess
import threading
import time

from harness import (KEY_FORM, UNREADABLE_STORE_KEY, Skipped, case, check, check_equal, poll,
                     settings_key, started_window, wait_for_captcha, wait_for_status)
from clientsession import DEFAULT_SETTINGS_NAME

NOT_INI = [
    ("JSON", b'{"Startup": {"key": "2017-08-26 10:00:00*12345"}}\n'),
    ("binary", bytes(range(256)) * 4),
    ("an unclosed section", b"[Startup\nkey=2017-08-26 10:00:00*12345\n"),
    ("not UTF-8", b"[Startup]\nname=\xc0\xaf\xff\n"),
]

# Where a file that does not parse is kept: the settings file's name, then the moment.
KEPT_NAME = re.compile(r"^" + re.escape(DEFAULT_SETTINGS_NAME) +
                       r"\.ini\.unreadable-\d{8}-\d{6}(-\d+)?$")

# Keys edited by hand, each with what the client must register: the line's text after
# "key=" as it stands.
HAND_EDITED = [
    ("a comma", b"[Startup]\nkey=abc,defghijk\n", "abc,defghijk"),
    ("a semicolon", b"[Startup]\nkey=abcdefghij;note\n", "abcdefghij;note"),
    ("blanks around", b"[Startup]\nkey=  spaced key  \n", "  spaced key  "),
    ("double quotes", b'[Startup]\nkey="abcdefghij"\n', '"abcdefghij"'),
    ("backslashes", b"[Startup]\nkey=C:\\keys\\mine.txt\n", "C:\\keys\\mine.txt"),
    ("a hash and equals signs", b"[Startup]\nkey=abc#def=ghij\n", "abc#def=ghij"),
    ("Qt's own type mark", b"[Startup]\nkey=@ByteArray(abcdefghij)\n", "@ByteArray(abcdefghij)"),
    ("Chinese, CR LF line ends", "[Startup]\r\nkey=关键词，登记,一二三\r\n".encode("utf-8"),
     "关键词，登记,一二三"),
    ("names in other letter case, a byte-order mark",
     b"\xef\xbb\xbf[STARTUP]\r\nKey=abcdefghij\r\n", "abcdefghij"),
    ("the quotes the client wrote around a comma",
     b'[Startup]\nkey="2017-08-26, 10:00:00*12345"\n', "2017-08-26, 10:00:00*12345"),
]


# Section and key names typed in other letter case than the client writes them: the key
# is read from them, and no "[Startup]" is added beside.
LETTER_CASE = [
    ("[startup], Key=", b"[startup]\nKey=hand-written-key\n", "hand-written-key"),
    ("[startup], key=", b"[startup]\nkey=hand-written-key\n", "hand-written-key"),
    ("[STARTUP], key=", b"[STARTUP]\nkey=hand-written-key\n", "hand-written-key"),
    ("[STARTUP], KEY=, CR LF", b"[STARTUP]\r\nKEY=hand-written-key\r\n", "hand-written-key"),
]


def without_permission_override():
    """The command prefix that keeps file permissions binding on a client run as root."""
    if os.geteuid() != 0:
        return ()
    return ("setpriv", "--inh-caps=-dac_override,-dac_read_search",
            "--bounding-set=-dac_override,-dac_read_search", "--")


def folder_snapshot(folder):
    """Every entry below the folder with its kind, mode and bytes."""
    snapshot = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            data = None
            if stat.S_ISREG(info.st_mode):
                with open(path, "rb") as file:
                    data = file.read()
            snapshot[os.path.relpath(path, folder)] = (stat.S_IFMT(info.st_mode),
                                                        stat.S_IMODE(info.st_mode), data)
    return snapshot


def starts_with_key(ctx, config, expected_key=None, name="stub", prefix=(), label=None):
    """One start against a stub: waits until the window shows a captcha from server A;
    returns the key the client registered (checked against expected_key when given, and
    sent in its captcha request too). A failed check names the start."""
    try:
        return _start(ctx, config, expected_key, name, prefix)
    except AssertionError as failure:
        raise AssertionError(f"{label or name}: {failure}") from None


def _start(ctx, config, expected_key, name, prefix):
    stub = ctx.stub(name=name)
    client = ctx.client(stub.base, config_home=config, prefix=prefix,
                        deployment_name=f"{name}.ini")
    window = started_window(client)
    wait_for_status(client, window, "服务器A")
    wait_for_captcha(client, window)
    keys = stub.registered_keys()
    check_equal(len(keys), 1, "registrations")
    check_equal(stub.messages()[0].split("[*]")[6], keys[0], "the key in the captcha request")
    check_equal(client.reader.box_texts(), [], "message boxes")
    if expected_key is not None:
        check_equal(keys[0], expected_key, "the key registered")
    client.close()
    return keys[0]


def kept_files(config):
    return sorted(n for n in os.listdir(config) if KEPT_NAME.match(n))


@case("settings file that is not INI", quick=True)
def not_ini(ctx):
    for number, (what, data) in enumerate(NOT_INI, 1):
        config = ctx.path(f"config{number}")
        os.makedirs(config)
        settings = os.path.join(config, DEFAULT_SETTINGS_NAME + ".ini")
        with open(settings, "wb") as file:
            file.write(data)
        key = starts_with_key(ctx, config, name=f"stub{number}", label=what)
        check(KEY_FORM.match(key), f"{what}: the new key {key!r}")
        check_equal(settings_key(settings), key, f"the stored key ({what})")
        kept = kept_files(config)
        check_equal(len(kept), 1, f"files kept beside the settings file ({what}): {kept}")
        with open(os.path.join(config, kept[0]), "rb") as file:
            check_equal(file.read(), data, f"the kept file ({what})")
        # Mended for good: the next start sends that key and keeps nothing more.
        starts_with_key(ctx, config, key, name=f"again{number}", label=f"{what}, next start")
        check_equal(kept_files(config), kept, f"files kept beside ({what}, next start)")


@case("settings file that is not INI, in a read-only folder")
def not_ini_read_only_folder(ctx):
    prefix = without_permission_override()
    config = ctx.path("config")
    os.makedirs(config)
    with open(os.path.join(config, DEFAULT_SETTINGS_NAME + ".ini"), "wb") as file:
        file.write(NOT_INI[0][1])
    os.chmod(config, 0o555)
    ctx.cleanup.callback(os.chmod, config, 0o755)
    before = folder_snapshot(config)
    # It cannot be kept beside, so it is not replaced either: the key of an unreadable store.
    for name in ("first", "second"):
        starts_with_key(ctx, config, UNREADABLE_STORE_KEY, name=name, prefix=prefix)
    check_equal(folder_snapshot(config), before, "the read-only folder")
    if os.geteuid() == 0:
        ctx.note("as root without CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH")


def starts_with_hand_edited(ctx, rows, tag):
    """Each row's file is used as it is: its key registered, the file left byte for byte
    as it was, nothing kept beside."""
    for number, (what, data, expected) in enumerate(rows, 1):
        config = ctx.path(f"{tag}config{number}")
        os.makedirs(config)
        settings = os.path.join(config, DEFAULT_SETTINGS_NAME + ".ini")
        with open(settings, "wb") as file:
            file.write(data)
        starts_with_key(ctx, config, expected, name=f"{tag}stub{number}", label=what)
        with open(settings, "rb") as file:
            check_equal(file.read(), data, f"the settings file ({what})")
        check_equal(kept_files(config), [], f"files kept beside ({what})")


@case("key edited by hand in the settings file")
def hand_edited_key(ctx):
    starts_with_hand_edited(ctx, HAND_EDITED, "")


@case("settings file edited by hand in other letter case", quick=True)
def hand_edited_letter_case(ctx):
    starts_with_hand_edited(ctx, LETTER_CASE, "case")


@case("settings file that is empty", quick=True)
def empty_file(ctx):
    config = ctx.path("config")
    os.makedirs(config)
    settings = os.path.join(config, DEFAULT_SETTINGS_NAME + ".ini")
    open(settings, "wb").close()
    key = starts_with_key(ctx, config, name="first")
    check(KEY_FORM.match(key), f"the new key {key!r}")
    check_equal(settings_key(settings), key, "the stored key")
    starts_with_key(ctx, config, key, name="second")


@case("settings file that is a folder", quick=True)
def folder_instead_of_file(ctx):
    config = ctx.path("config")
    settings = os.path.join(config, DEFAULT_SETTINGS_NAME + ".ini")
    os.makedirs(os.path.join(settings, "inside"))
    before = folder_snapshot(settings)
    starts_with_key(ctx, config, UNREADABLE_STORE_KEY)
    check(os.path.isdir(settings), "the folder is gone")
    check_equal(folder_snapshot(settings), before, "the folder's content")


@case("settings file that cannot be opened for reading")
def unreadable_file(ctx):
    config = ctx.path("config")
    os.makedirs(config)
    settings = os.path.join(config, DEFAULT_SETTINGS_NAME + ".ini")
    stored = b"[Startup]\nkey=2017-08-26 10:00:00*12345\n"
    with open(settings, "wb") as file:
        file.write(stored)
    os.chmod(settings, 0)
    starts_with_key(ctx, config, UNREADABLE_STORE_KEY, prefix=without_permission_override())
    info = os.stat(settings)
    check_equal(stat.S_IMODE(info.st_mode), 0, "the settings file's mode")
    os.chmod(settings, 0o600)
    with open(settings, "rb") as file:
        check_equal(file.read(), stored, "the settings file")
    if os.geteuid() == 0:
        ctx.note("as root without CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH")


@case("settings folder that is read-only")
def read_only_folder(ctx):
    prefix = without_permission_override()
    # No file yet: each run makes a key for itself alone and stores nothing.
    empty = ctx.path("empty")
    os.makedirs(empty)
    os.chmod(empty, 0o555)
    ctx.cleanup.callback(os.chmod, empty, 0o755)
    first = starts_with_key(ctx, empty, name="first", prefix=prefix)
    second = starts_with_key(ctx, empty, name="second", prefix=prefix)
    for key in (first, second):
        check(KEY_FORM.match(key), f"the key of a run: {key!r}")
    check_equal(os.listdir(empty), [], "what the runs left in the read-only folder")
    # A file already there: its key is read and used, and nothing is written.
    holding = ctx.path("holding")
    os.makedirs(holding)
    settings = os.path.join(holding, DEFAULT_SETTINGS_NAME + ".ini")
    with open(settings, "wb") as file:
        file.write(b"[Startup]\nkey=2017-08-26 10:00:00*12345\n")
    os.chmod(holding, 0o555)
    ctx.cleanup.callback(os.chmod, holding, 0o755)
    before = folder_snapshot(holding)
    for name in ("third", "fourth"):
        starts_with_key(ctx, holding, "2017-08-26 10:00:00*12345", name=name, prefix=prefix)
    check_equal(folder_snapshot(holding), before, "the read-only folder")
    if os.geteuid() == 0:
        ctx.note("as root without CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH")


# --- a full disk ----------------------------------------------------------------------------

# What the configuration folder holds when the first run comes, and what has run out: its
# blocks (a new file can be made but takes no byte) or its inodes (no file can be made).
FULL_DISK_STORES = [
    ("no file yet", None, "blocks"),
    ("a file with no key", b"[Window]\nwidth=655\n", "blocks"),
    ("a file that is not INI", NOT_INI[0][1], "blocks"),
    ("no file yet, no inode left", None, "inodes"),
]


def full_folder(ctx, folder, content, scarce):
    """A small tmpfs mounted at the folder, holding the settings file `content` (None: none),
    and then filled: to its last byte, or to its last inode. Returns the fillers' folder;
    removing it gives the space back. Skips the case where the mount is refused (not
    root, no CAP_SYS_ADMIN)."""
    os.makedirs(folder)
    try:
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k,nr_inodes=64,mode=0755",
                        "kc-full", folder], check=True, capture_output=True)
    except (OSError, subprocess.CalledProcessError) as error:
        detail = getattr(error, "stderr", None) or str(error)
        detail = detail.decode(errors="replace") if isinstance(detail, bytes) else detail
        first_line = (detail.strip().splitlines() or [""])[0]
        raise Skipped("cannot mount a tmpfs as the settings folder: " + first_line)
    ctx.cleanup.callback(subprocess.run, ["umount", "-l", folder], capture_output=True)
    if content is not None:
        with open(os.path.join(folder, DEFAULT_SETTINGS_NAME + ".ini"), "wb") as file:
            file.write(content)
    fillers = os.path.join(folder, "filler")
    os.mkdir(fillers)
    try:
        if scarce == "blocks":
            with open(os.path.join(fillers, "zeros"), "wb", buffering=0) as file:
                for size in (65536, 4096, 512, 1):
                    while True:
                        file.write(b"\0" * size)
        else:
            for number in range(1000):
                open(os.path.join(fillers, str(number)), "wb").close()
    except OSError as error:
        if error.errno != errno.ENOSPC:
            raise
    free = os.statvfs(folder)
    check_equal(free.f_bavail if scarce == "blocks" else free.f_favail, 0,
                f"free {scarce} in the filled tmpfs")
    return fillers


@case("disk full when the first run stores its key: the run keeps it, the next stores it",
      quick=True)
def full_disk(ctx):
    for number, (what, content, scarce) in enumerate(FULL_DISK_STORES, 1):
        config = ctx.path(f"store{number}")
        fillers = full_folder(ctx, config, content, scarce)
        settings = os.path.join(config, DEFAULT_SETTINGS_NAME + ".ini")
        lock = DEFAULT_SETTINGS_NAME + ".lock"

        # The run goes on with a key of its own, and the store holds nothing of it.
        key = starts_with_key(ctx, config, name=f"full{number}", label=f"{what}, disk full")
        check(KEY_FORM.match(key), f"{what}: the key of the run on a full disk {key!r}")
        # A file that is not INI is still kept beside: the move takes no space.
        not_ini = content in [data for _, data in NOT_INI]
        kept = kept_files(config)
        check_equal(len(kept), 1 if not_ini else 0, f"{what}: files kept beside {kept}")
        if content is None or not_ini:
            if os.path.exists(settings):
                with open(settings, "rb") as file:
                    raise AssertionError(f"{what}: a settings file on the full disk: "
                                         f"{file.read()!r}")
        else:
            with open(settings, "rb") as file:
                check_equal(file.read(), content, f"{what}: the settings file on the full disk")
        for name in kept:
            with open(os.path.join(config, name), "rb") as file:
                check_equal(file.read(), content, f"{what}: the kept file")
        others = sorted(set(os.listdir(config)) - {"filler", lock, DEFAULT_SETTINGS_NAME + ".ini"}
                        - set(kept))
        check_equal(others, [], f"{what}: what the run on the full disk left")

        # With the space back, the next run stores one complete key and registers it, and
        # the run after it sends the same.
        shutil.rmtree(fillers)
        stored = starts_with_key(ctx, config, name=f"space{number}", label=f"{what}, space back")
        check(KEY_FORM.match(stored), f"{what}: the key once there is space {stored!r}")
        check_equal(settings_key(settings), stored, f"{what}: the stored key")
        with open(settings, "rb") as file:
            data = file.read()
        # What the file held before stays byte for byte, the key added after it.
        kept_before = content if content is not None and not not_ini else b""
        check_equal(data, kept_before + f"[Startup]\nkey={stored}\n".encode(),
                    f"{what}: the settings file once there is space")
        starts_with_key(ctx, config, stored, name=f"again{number}", label=f"{what}, next start")


# --- killed while it starts ---------------------------------------------------------------

KILL_RUNS = 100
KILL_LANES = 8


def key_files_state(config):
    """What a killed first run left: (the stored key or None, the other files there)."""
    settings = os.path.join(config, DEFAULT_SETTINGS_NAME + ".ini")
    others = sorted(n for n in os.listdir(config) if n != DEFAULT_SETTINGS_NAME + ".ini")
    if not os.path.exists(settings):
        return None, others
    with open(settings, "rb") as file:
        data = file.read()
    return data, others


def first_run_killed(ctx, stub, run, moment, failures, leftovers, stored_at_kill):
    """One first run killed with SIGKILL `moment` seconds after its start; then a second
    start in the same folder must run, and use the key the first stored, if any."""
    config = ctx.path(f"kill{run:03d}")
    os.makedirs(config)
    client = ctx.client(stub.base, config_home=config, accessible=False,
                        deployment_name=f"kill{run:03d}.ini")
    time.sleep(moment)
    client.process.kill()
    client.process.wait()
    data, others = key_files_state(config)
    leftovers.extend(n for n in others if not n.endswith(".lock"))
    stored_at_kill.append(data is not None)
    stored = None
    if data is not None:
        text = data.decode("utf-8", "replace")
        stored = settings_key(os.path.join(config, DEFAULT_SETTINGS_NAME + ".ini"))
        if text != f"[Startup]\nkey={stored}\n" or not KEY_FORM.match(stored or ""):
            failures.append(f"run {run} killed after {moment * 1000:.0f} ms left {data!r}")
            return
    # The next start: the lock of the killed copy must not stop it, and the key is kept.
    before = len(stub.registered_keys())
    again = ctx.client(stub.base, config_home=config, accessible=False,
                       deployment_name=f"kill{run:03d}.ini")
    try:
        poll(f"the start after run {run}", lambda: len(stub.registered_keys()) > before, 30)
    except AssertionError:
        failures.append(f"run {run} killed after {moment * 1000:.0f} ms: the next start "
                        "registered no key")
        return
    finally:
        again.process.kill()
        again.process.wait()
    sent = stub.registered_keys()[before]
    if stored is not None and sent != stored:
        failures.append(f"run {run}: the next start sent {sent!r}, not the stored {stored!r}")
    elif stored is None and not KEY_FORM.match(sent):
        failures.append(f"run {run}: the next start sent {sent!r}")


def time_to_store(ctx, stub):
    """How long an undisturbed first run takes to store its key, measured once."""
    config = ctx.path("measure")
    os.makedirs(config)
    client = ctx.client(stub.base, config_home=config, accessible=False,
                        deployment_name="measure.ini")
    settings = client.settings_file()
    poll("the first run to store its key", lambda: settings_key(settings), 60, 0.002)
    taken = time.monotonic() - client.started
    client.close()
    return taken


@case("killed with SIGKILL at random moments of its first run", budget=400)
def killed_while_starting(ctx):
    stubs = [ctx.stub(name=f"lane{lane}") for lane in range(KILL_LANES)]
    stored_after = time_to_store(ctx, stubs[0])
    # Moments spread over the whole start-up, most of them around the store.
    rng = random.Random()
    moments = [rng.uniform(0, 2 * stored_after) if i % 2 else
               rng.gauss(stored_after, stored_after / 8) for i in range(KILL_RUNS)]
    moments = [max(0.0, m) for m in moments]
    failures, leftovers, stored_at_kill = [], [], []

    def lane(number):
        for run in range(number, KILL_RUNS, KILL_LANES):
            first_run_killed(ctx, stubs[number], run, moments[run], failures, leftovers,
                             stored_at_kill)

    threads = [threading.Thread(target=lane, args=(n,)) for n in range(KILL_LANES)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    ctx.note(f"key stored {stored_after * 1000:.0f} ms after the start")
    check(not failures, "; ".join(failures[:5]))
    check_equal(len(stored_at_kill), KILL_RUNS, "runs killed")
    ctx.note(f"{stored_at_kill.count(False)} of {KILL_RUNS} kills came before the key was "
             "stored")
    if leftovers:
        ctx.note(f"left behind: {sorted(set(leftovers))}")


# --- a stale instance lock ----------------------------------------------------------------

def lock_path(config):
    return os.path.join(config, DEFAULT_SETTINGS_NAME + ".lock")


@case("a stale instance lock does not keep the next start from running", quick=True)
def stale_lock(ctx):
    # A copy killed while it ran, holding its lock.
    config = ctx.path("killed")
    stub = ctx.stub(name="killed")
    client = ctx.client(stub.base, config_home=config, deployment_name="killed.ini")
    window = started_window(client)
    wait_for_captcha(client, window)
    key = stub.registered_keys()[0]
    check(os.path.exists(lock_path(config)), "the running copy holds no lock file")
    client.process.kill()
    client.process.wait()
    check(os.path.exists(lock_path(config)), "the killed copy left no lock file behind")
    starts_with_key(ctx, config, key, name="after-kill", label="after a kill")

    # Lock files that a copy killed while it made its lock could leave: created but not
    # yet written, or written in part. No process holds them.
    for number, content in enumerate([b"", b"4194", b"4194\nkeyword-cl"], 1):
        config = ctx.path(f"partial{number}")
        os.makedirs(config)
        with open(lock_path(config), "wb") as file:
            file.write(content)
        starts_with_key(ctx, config, name=f"partial{number}",
                        label=f"a lock file holding {content!r}")
