#!/usr/bin/python3
"""run_case.py BUILD_DIR IDENT: one fault case, the test that ctest runs for it.

The case runs in a process of its own, with a folder, an X display, a session and
accessibility bus, stub services and settings folders and caches of its own, so that cases
can run side by side; its process is the only one that loads the AT-SPI library for its
bus. It prints one line, the case's name and "held", "skipped" and why, or what went wrong,
with its time and figures; the exit status is 0 when it held, SKIPPED (ctest's
SKIP_RETURN_CODE) when the machine cannot make its fault, 1 otherwise. The case's folder is
removed when it held or was skipped, and kept (its path printed) when it failed or when
KC_FAULTS_KEEP is set. With KC_FAULTS_ROOT set (scripts/faults sets both), the folder is
that folder's NN, the case's number in --list.

The case's process is started in a process group of its own and dies with this one however
this one ends; on Ctrl-C or SIGTERM this one stops it, which stops what it started, and then
kills whatever is left of its group. This one in turn is stopped (SIGTERM) when the process
that started it (ctest) ends.

The case has its budget: past it, it is stopped as on SIGTERM and reported as "did not end
within N s". run_case.py --list prints the cases, numbered; --ctest prints a line for each,
"IDENT quick|slow TIMEOUT", for the build to register them, TIMEOUT being ctest's own limit
for a test that could not even be stopped, a little past the budget and the stopping.
"""

import argparse
import ctypes
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402
from clientsession import die_with_parent  # noqa: E402

SKIPPED = 77
# How long a stopped case has to stop what it started before it is killed.
GRACE_SECONDS = 15


class Stopped(BaseException):
    """SIGTERM or SIGINT reached a process of the case."""


def _raise_stopped(signum, frame):
    raise Stopped()


def _raise_stopped_once(signum, frame):
    # A second signal must not cut short the stopping of the case that the first began.
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    raise Stopped()


def _stop_on_signals(handler=_raise_stopped):
    # Both taken over, also where the shell started this with SIGINT ignored (as it starts
    # background jobs), so that Ctrl-C and kill always stop it cleanly.
    signal.signal(signal.SIGTERM, handler)
    signal.signal(signal.SIGINT, handler)


def _sigterm_when_parent_ends():
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


# --- the case, in its own process ---------------------------------------------------------

def run_in_process(info, build_dir, folder, result_path):
    _stop_on_signals()
    # What the programs of the case keep besides their settings (the web engine's and the
    # toolkit's caches, the accessibility services' files) stays in the case's folder too.
    for variable, sub in (("XDG_CACHE_HOME", "cache"), ("XDG_DATA_HOME", "data"),
                          ("XDG_CONFIG_HOME", "config-home")):
        os.environ[variable] = os.path.join(folder, sub)
    context = harness.Case(folder, build_dir)
    outcome = {"held": False, "detail": "", "notes": []}
    try:
        info.function(context)
        outcome["held"] = True
    except harness.Skipped as reason:
        outcome["skipped"] = str(reason)
    except AssertionError as failure:
        outcome["detail"] = str(failure) or "a check failed"
    except Stopped:
        outcome["detail"] = "stopped"
    except Exception as error:  # the case could not be carried out
        outcome["detail"] = f"could not run: {type(error).__name__}: {error}"
        traceback.print_exc()
    finally:
        try:
            context.close()
        except Exception:
            traceback.print_exc()
    outcome["notes"] = context.notes
    with open(result_path, "w", encoding="utf-8") as file:
        json.dump(outcome, file)
    return 0 if outcome["held"] or "skipped" in outcome else 1


# --- the test: the case's process, watched ------------------------------------------------

def line_for(name, outcome, seconds):
    """One line: the case's name, "held", "skipped" and why, or what went wrong, its time
    and figures."""
    if "skipped" in outcome:
        text = "skipped: " + outcome["skipped"]
    else:
        text = "held" if outcome["held"] else outcome["detail"].replace("\n", " | ")
    notes = "; ".join(outcome.get("notes") or [])
    return f"{name}  {text}  ({seconds:.0f} s{'; ' + notes if notes else ''})"


def case_folder(number):
    # Short: the accessibility bus's socket lies below it, and socket paths are limited to
    # about a hundred bytes.
    root = os.environ.get("KC_FAULTS_ROOT")
    if root:
        folder = os.path.join(root, f"{number:02d}")
        os.makedirs(folder)
        return folder
    return tempfile.mkdtemp(prefix=f"kc-fault-{number:02d}-")


def stop(process, grace=GRACE_SECONDS):
    """SIGTERM to the case's group, then SIGKILL to whatever is left of it."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(grace)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def outcome_of(process, folder, result_path):
    try:
        with open(result_path, encoding="utf-8") as file:
            return json.load(file)
    except (OSError, ValueError):
        with open(os.path.join(folder, "case.log"), "rb") as log:
            tail = log.read().decode("utf-8", "replace").strip().splitlines()[-3:]
        return {"held": False, "notes": [],
                "detail": f"its process ended with status {process.returncode}"
                          + (": " + " | ".join(tail) if tail else "")}


def run_test(info, number, build_dir):
    _sigterm_when_parent_ends()
    _stop_on_signals(_raise_stopped_once)
    folder = case_folder(number)
    result_path = os.path.join(folder, "result.json")
    begun = time.monotonic()
    process = None
    late = False
    try:
        with open(os.path.join(folder, "case.log"), "wb") as log:
            process = subprocess.Popen(
                [sys.executable, os.path.abspath(__file__), "--in-process", info.ident,
                 "--folder", folder, "--result", result_path, build_dir],
                stdout=log, stderr=subprocess.STDOUT, start_new_session=True,
                preexec_fn=die_with_parent)
            process.wait(info.budget)
    except subprocess.TimeoutExpired:
        late = True
    except Stopped:
        pass
    finally:
        # The case's process has ended or is to be stopped: nothing left to interrupt.
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        if process is not None:
            stop(process)
    if process is None:
        outcome = {"held": False, "notes": [], "detail": "stopped"}
    else:
        outcome = outcome_of(process, folder, result_path)
    if late and not outcome["held"]:
        outcome["detail"] = f"did not end within {info.budget} s"
    if "skipped" in outcome:
        status = SKIPPED
    else:
        status = 0 if outcome["held"] else 1
    if status == 1 or os.environ.get("KC_FAULTS_KEEP"):
        print(f"the case's folder is kept in {folder}", flush=True)
    else:
        shutil.rmtree(folder, True)
    print(line_for(info.name, outcome, time.monotonic() - begun), flush=True)
    return status


def ctest_timeout(info):
    """ctest's own limit for the test: past the case's budget and the stopping after it,
    for a test that could not even be stopped."""
    return info.budget + GRACE_SECONDS + 30


def main(argv):
    parser = argparse.ArgumentParser(
        prog="run_case.py", description="One end-to-end fault case: the real keyword-client "
        "against the stub service, read through the accessibility bus, its request log and "
        "the settings file.")
    parser.add_argument("build_dir", nargs="?",
                        help="build folder holding bin/keyword-client")
    parser.add_argument("ident", nargs="?", help="the case, as --list names it")
    parser.add_argument("--list", action="store_true", help="list the cases and exit")
    parser.add_argument("--ctest", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--in-process", dest="in_process", help=argparse.SUPPRESS)
    parser.add_argument("--folder", help=argparse.SUPPRESS)
    parser.add_argument("--result", help=argparse.SUPPRESS)
    args = parser.parse_args(argv)

    cases = list(harness.load_cases().values())
    if args.list or args.ctest:
        for number, info in enumerate(cases, 1):
            if args.ctest:
                print(f"{info.ident} {'quick' if info.quick else 'slow'} {ctest_timeout(info)}")
            else:
                print(f"{number:2d}  fault.{info.ident:<40} {info.name}")
        return 0
    if args.in_process:
        info = next(info for info in cases if info.ident == args.in_process)
        return run_in_process(info, args.build_dir, args.folder, args.result)

    if not args.build_dir or not args.ident:
        parser.error("a build folder and a case are needed")
    found = [(number, info) for number, info in enumerate(cases, 1) if info.ident == args.ident]
    if not found:
        print(f"run_case.py: no case {args.ident} (see --list)", file=sys.stderr)
        return 2
    build_dir = os.path.abspath(args.build_dir)
    for program in ("keyword-client", "keyword-stub-service"):
        if not os.access(os.path.join(build_dir, "bin", program), os.X_OK):
            print(f"run_case.py: no {program} in {build_dir}/bin (build first)",
                  file=sys.stderr)
            return 2
    return run_test(found[0][1], found[0][0], build_dir)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
