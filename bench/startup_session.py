"""The processes of bench/startup: the display and the stub services (as the tests start
them, with tests/support/clientsession.py), and the measured programs with their process
trees, their resident memory and their reports."""

import ctypes
import os
import signal
import subprocess
import sys
import time

from clientsession import (LOOPBACK_NO_PROXY, Stub, XvfbDisplay, child_processes,
                           descendant_processes)

SAMPLE_S = 0.005
PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")
PR_SET_CHILD_SUBREAPER = 36


def fail(message):
    print("startup: " + message, file=sys.stderr)
    sys.exit(2)


def now_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


def tree_of(pid):
    """The process and every process below it."""
    return [pid] + descendant_processes(pid)


def resident_bytes(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/statm" % pid) as file:
                total += int(file.read().split()[1]) * PAGE_SIZE
        except (OSError, IndexError, ValueError):
            pass  # the process has just ended
    return total


class Session:
    """The display, the stub services and the child processes of one benchmark."""

    def __init__(self, bin_dir, work, display):
        self.bin = bin_dir
        self.work = work
        self.keep = set()  # long-lived children: Xvfb and the stubs
        self.services = []
        self.xvfb = None
        self.display = display
        self.run_count = 0
        # Helper processes outlive a program that ends with _Exit; as the subreaper this
        # script gets them, and waits for them before the next run starts.
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

    def start_display(self):
        if self.display:
            return
        try:
            self.xvfb = XvfbDisplay()
        except RuntimeError:
            fail("Xvfb did not start")
        self.keep.add(self.xvfb.process.pid)
        self.display = self.xvfb.name

    def start_service(self, content, ports, faults=()):
        """The stub service serving the content folder as it is, on `ports` free loopback
        ports, without a request log; returns it (a Stub)."""
        try:
            service = Stub(os.path.join(self.bin, "keyword-stub-service"), self.work, content,
                           faults, ports, name="stub-%d" % (len(self.services) + 1), log=False)
        except RuntimeError as error:
            fail(str(error))
        self.keep.add(service.process.pid)
        self.services.append(service)
        return service

    def stop(self):
        for process in self.services + ([self.xvfb] if self.xvfb else []):
            process.close()
        self.reap_helpers()

    def reap_helpers(self):
        """Waits until every child but the long-lived ones has ended (killing what is
        left after 10 seconds)."""
        deadline = time.monotonic() + 10
        while True:
            left = [pid for pid in child_processes(os.getpid()) if pid not in self.keep]
            for pid in left:
                try:
                    os.waitpid(pid, os.WNOHANG)
                except ChildProcessError:
                    pass
            left = [pid for pid in child_processes(os.getpid()) if pid not in self.keep]
            if not left:
                return
            if time.monotonic() > deadline:
                for pid in left:
                    for member in reversed(tree_of(pid)):
                        try:
                            os.kill(member, signal.SIGKILL)
                        except ProcessLookupError:
                            pass
                deadline = time.monotonic() + 10
            time.sleep(0.01)

    def run(self, name, command, sample_memory=False, timeout=60):
        """Runs one measured program; returns (start ns, report dict, peak tree bytes)."""
        self.run_count += 1
        folder = os.path.join(self.work, "run-%03d-%s" % (self.run_count, name))
        os.makedirs(os.path.join(folder, "config"))
        report = os.path.join(folder, "report.txt")
        env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb",
                   XDG_CONFIG_HOME=os.path.join(folder, "config"), **LOOPBACK_NO_PROXY)
        command = [part.replace("{report}", report) for part in command]
        with open(os.path.join(folder, "stderr.txt"), "wb") as errors:
            start = now_ns()
            process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                       stderr=errors)
            peak = 0
            limit = time.monotonic() + timeout
            while process.poll() is None:
                if sample_memory:
                    peak = max(peak, resident_bytes(tree_of(process.pid)))
                    time.sleep(SAMPLE_S)
                else:
                    try:
                        process.wait(timeout=0.5)
                    except subprocess.TimeoutExpired:
                        pass
                if time.monotonic() > limit:
                    process.kill()
                    process.wait()
                    self.reap_helpers()
                    fail("%s ran longer than %d s (see %s)" % (name, timeout, folder))
        self.reap_helpers()
        moments = read_report(report)
        if process.returncode != 0 or "timeout" in moments:
            fail("%s ended with status %d (see %s)" % (name, process.returncode, folder))
        return start, moments, peak


def read_report(path):
    moments = {}
    try:
        with open(path) as file:
            for line in file:
                parts = line.split()
                if parts:
                    moments[parts[0]] = [int(value) for value in parts[1:]]
    except OSError:
        pass
    return moments
