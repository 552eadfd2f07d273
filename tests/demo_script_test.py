#!/usr/bin/python3
"""scripts/demo on a machine without a display: one line saying so, and how to see the
client anyway, with a non-zero status, before anything is installed or built.

usage: demo_script_test.py DEMO_SCRIPT [unittest options]
"""

import os
import subprocess
import sys
import unittest

DEMO = ""


class DemoWithoutDisplayTest(unittest.TestCase):

    def run_demo(self, **overrides):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(overrides)
        # A demo that went on to install, build and start would still be running.
        return subprocess.run([DEMO], env=env, capture_output=True, text=True, timeout=20,
                              stdin=subprocess.DEVNULL)

    def test_says_so_in_one_line_and_stops(self):
        for empty in ({}, {"DISPLAY": "", "WAYLAND_DISPLAY": ""}):
            with self.subTest(environment=empty):
                result = self.run_demo(**empty)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(result.stdout, "")
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn("no display", lines[0])
                self.assertIn("scripts/screenshot", lines[0])
                self.assertIn("xvfb-run", lines[0])


def main():
    global DEMO
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    DEMO = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == "__main__":
    main()
