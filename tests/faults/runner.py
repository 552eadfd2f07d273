"""Runs the fault cases, each in a process of its own, several at a time.

Each case gets a folder, an X display, a session and accessibility bus, stub services and
settings folders of its own, so the cases can run side by side; its process is the only
one that loads the AT-SPI library for its bus. The runner prints one line per case as it
ends ("held", "skipped" and why, or what went wrong) and a closing count; exit status 0
only when no case failed.

Every process is started in a group of its own and killed with the process that started
it however that one ends; on Ctrl-C or SIGTERM the runner stops its cases, which stop
what they started, and then kills whatever is left.
"""

import argparse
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
import network_cases  # noqa: E402,F401  (the modules register their cases)
import document_cases  # noqa: E402,F401
import disk_cases  # noqa: E402,F401
import load_cases  # noqa: E402,F401
import relink_cases  # noqa: E402,F401
import renderer_cases  # noqa: E402,F401
import tls_cases  # noqa: E402,F401
import ending_cases  # noqa: E402,F401
from clientsession import die_with_parent  # noqa: E402


class Stopped(BaseException):
    """SIGTERM or SIGINT reached a process of the suite."""


def _raise_stopped(signum, frame):
    raise Stopped()


# --- one case, in its own process ---------------------------------------------------------

def run_one(name, build_dir, folder, result_path):
    signal.signal(signal.SIGTERM, _raise_stopped)
    signal.signal(signal.SIGINT, _raise_stopped)
    info = harness.CASES[name]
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


# --- the suite ----------------------------------------------------------------------------

class Running:
    def __init__(self, info, root, build_dir, number):
        self.info = info
        # Short: the accessibility bus's socket lies below it, and socket paths are
        # limited to about a hundred bytes.
        self.folder = os.path.join(root, f"{number:02d}")
        os.makedirs(self.folder)
        self.result = os.path.join(self.folder, "result.json")
        self.log = open(os.path.join(self.folder, "case.log"), "wb")
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "--run-case", info.name,
             "--folder", self.folder, "--result", self.result, build_dir],
            stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True,
            preexec_fn=die_with_parent)

    def elapsed(self):
        return time.monotonic() - self.started

    def stop(self, grace=15):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(grace)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()

    def outcome(self):
        self.log.close()
        try:
            with open(self.result, encoding="utf-8") as file:
                return json.load(file)
        except (OSError, ValueError):
            with open(os.path.join(self.folder, "case.log"), "rb") as log:
                tail = log.read().decode("utf-8", "replace").strip().splitlines()[-3:]
            return {"held": False, "notes": [],
                    "detail": f"its process ended with status {self.process.returncode}"
                              + (": " + " | ".join(tail) if tail else "")}


def line_for(name, outcome, seconds, width):
    """One line: the case's name, "held", "skipped" and why, or what went wrong, its time
    and figures."""
    if "skipped" in outcome:
        text = "skipped: " + outcome["skipped"]
    else:
        text = "held" if outcome["held"] else outcome["detail"].replace("\n", " | ")
    notes = "; ".join(outcome.get("notes") or [])
    return f"{name:<{width}}  {text}  ({seconds:.0f} s{'; ' + notes if notes else ''})"


def run_suite(build_dir, names, jobs, keep):
    root = tempfile.mkdtemp(prefix="kc-faults-")
    width = max(len(n) for n in names)
    pending = sorted(names, key=lambda n: -harness.CASES[n].budget)  # the long ones first
    running = []
    passed = failed = skipped = 0
    begun = time.monotonic()
    # Both taken over, also where the shell started the suite with SIGINT ignored (as it
    # starts background jobs), so that Ctrl-C and kill always stop it cleanly.
    signal.signal(signal.SIGTERM, _raise_stopped)
    signal.signal(signal.SIGINT, _raise_stopped)
    try:
        while pending or running:
            while pending and len(running) < jobs:
                name = pending.pop(0)
                running.append(Running(harness.CASES[name], root, build_dir,
                                       names.index(name) + 1))
            time.sleep(0.1)
            for item in list(running):
                late = item.elapsed() > item.info.budget
                if item.process.poll() is None and not late:
                    continue
                if late:
                    item.stop()
                running.remove(item)
                outcome = item.outcome()
                if late and not outcome["held"]:
                    outcome["detail"] = f"did not end within {item.info.budget} s"
                if "skipped" in outcome:
                    skipped += 1
                elif outcome["held"]:
                    passed += 1
                else:
                    failed += 1
                print(line_for(item.info.name, outcome, item.elapsed(), width), flush=True)
    except (KeyboardInterrupt, Stopped):
        print("stopping the cases still running ...", file=sys.stderr, flush=True)
        for item in running:
            item.stop()
        shutil.rmtree(root, True)
        print(f"{passed} passed, {failed} failed, {len(running) + len(pending)} not finished")
        return 130
    print(f"{passed} passed, {failed} failed"
          + (f", {skipped} skipped" if skipped else "")
          + f"  ({time.monotonic() - begun:.0f} s)")
    if keep or failed:
        print(f"the cases' folders (numbered as --list numbers them) are kept in {root}",
              file=sys.stderr)
    else:
        shutil.rmtree(root, True)
    return 0 if failed == 0 else 1


def main(argv):
    parser = argparse.ArgumentParser(
        prog="scripts/faults",
        description="End-to-end fault injection: the real keyword-client against the stub "
                    "service, read through the accessibility bus, its request log and the "
                    "settings file.")
    parser.add_argument("build_dir", nargs="?", default=None,
                        help="build folder holding bin/keyword-client (default: build/)")
    parser.add_argument("-k", dest="patterns", action="append", default=[],
                        help="run only cases whose name contains this (may be repeated)")
    parser.add_argument("-j", dest="jobs", type=int, default=0,
                        help="cases at a time (default: half the processors, at least 2)")
    parser.add_argument("--quick", action="store_true",
                        help="only the quick subset that ctest runs")
    parser.add_argument("--list", action="store_true", help="list the cases and exit")
    parser.add_argument("--keep", action="store_true", help="keep the cases' folders")
    parser.add_argument("--run-case", help=argparse.SUPPRESS)
    parser.add_argument("--folder", help=argparse.SUPPRESS)
    parser.add_argument("--result", help=argparse.SUPPRESS)
    args = parser.parse_args(argv)

    root = os.path.normpath(os.path.join(HERE, "..", ".."))
    build_dir = os.path.abspath(args.build_dir or os.path.join(root, "build"))
    if args.run_case:
        return run_one(args.run_case, build_dir, args.folder, args.result)

    names = [n for n, info in harness.CASES.items()
             if (not args.quick or info.quick)
             and (not args.patterns or any(p in n for p in args.patterns))]
    if args.list:
        for number, name in enumerate(names, 1):
            print(f"{number:2d}  {name}")
        return 0
    if not names:
        print("no case matches", file=sys.stderr)
        return 2
    for program in ("keyword-client", "keyword-stub-service"):
        if not os.access(os.path.join(build_dir, "bin", program), os.X_OK):
            print(f"scripts/faults: no {program} in {build_dir}/bin (build first)",
                  file=sys.stderr)
            return 2
    jobs = args.jobs or max(2, (os.cpu_count() or 4) // 2)
    return run_suite(build_dir, names, jobs, args.keep)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
