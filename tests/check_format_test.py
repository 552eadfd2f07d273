#!/usr/bin/python3
"""scripts/check-format on a small project of its own: a file that differs from
.clang-format is named, with the command that formats it, and fails the check; --fix
formats it, and the check then passes; files git does not track are not checked, and
outside git every source under the source folders is.

usage: check_format_test.py PROJECT_ROOT [unittest options]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = ""

FORMATTED = "int add(int a, int b) {\n    return a + b;\n}\n"
UNFORMATTED = "int add( int a,int b ){return a+b;}\n"


class CheckFormatTest(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="check-format-")
        self.addCleanup(shutil.rmtree, self.folder)
        os.makedirs(os.path.join(self.folder, "scripts"))
        shutil.copy(os.path.join(ROOT, "scripts", "check-format"),
                    os.path.join(self.folder, "scripts", "check-format"))
        shutil.copy(os.path.join(ROOT, ".clang-format"), self.folder)
        self.write("client/good.cpp", FORMATTED)
        self.write("client/bad.h", UNFORMATTED)

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)

    def read(self, name):
        with open(os.path.join(self.folder, name), encoding="utf-8") as file:
            return file.read()

    def git(self, *arguments):
        subprocess.run(["git", "-C", self.folder, *arguments], check=True,
                       capture_output=True)

    def check(self, *arguments):
        return subprocess.run([os.path.join(self.folder, "scripts", "check-format"),
                               *arguments], capture_output=True, text=True, timeout=60,
                              stdin=subprocess.DEVNULL)

    def assert_names_only_the_bad_file(self, result):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("not formatted: client/bad.h", result.stderr)
        self.assertNotIn("good.cpp", result.stderr)
        self.assertIn("scripts/check-format --fix", result.stderr)

    def test_a_difference_fails_then_fix_formats_it(self):
        for in_git in (True, False):
            with self.subTest(in_git=in_git):
                if in_git:
                    self.git("init", "-q")
                    self.git("add", "-A")
                else:
                    shutil.rmtree(os.path.join(self.folder, ".git"), ignore_errors=True)
                    self.write("client/bad.h", UNFORMATTED)
                self.assert_names_only_the_bad_file(self.check())

                fixed = self.check("--fix")
                self.assertEqual(fixed.returncode, 0, fixed.stderr)
                self.assertEqual(self.read("client/bad.h"), FORMATTED)
                self.assertEqual(self.read("client/good.cpp"), FORMATTED)
                passed = self.check()
                self.assertEqual(passed.returncode, 0, passed.stderr)
                self.assertEqual(passed.stderr, "")

    def test_files_git_does_not_track_are_left_out(self):
        self.git("init", "-q")
        self.git("add", "client/good.cpp", "scripts", ".clang-format")
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_an_unknown_argument_is_refused(self):
        result = self.check("--frobnicate")
        self.assertEqual(result.returncode, 2)
        self.assertIn("usage:", result.stderr)


def main():
    global ROOT
    ROOT = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])


if __name__ == "__main__":
    main()
