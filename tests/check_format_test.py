#!/usr/bin/python3
"""scripts/check-format on a small project of its own: a file that differs from
.clang-format is named, with the command that formats it, and fails the check; --fix
formats it, and the check then passes; files git does not track are not checked, and
outside git every source under the source folders is. Where only another clang-format
version is installed, the check says so in one line, passes and touches nothing.

usage: check_format_test.py PROJECT_ROOT [unittest options]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = ""

PINNED = "14"

FORMATTED = "int add(int a, int b) {\n    return a + b;\n}\n"
UNFORMATTED = "int add( int a,int b ){return a+b;}\n"


def pinned_version_installed():
    if shutil.which("clang-format-" + PINNED):
        return True
    if not shutil.which("clang-format"):
        return False
    version = subprocess.run(["clang-format", "--version"], capture_output=True, text=True)
    return ("clang-format version " + PINNED + ".") in version.stdout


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

    def check(self, *arguments, env=None):
        return subprocess.run([os.path.join(self.folder, "scripts", "check-format"),
                               *arguments], capture_output=True, text=True, timeout=60,
                              stdin=subprocess.DEVNULL, env=env)

    def require_pinned_version(self):
        if not pinned_version_installed():
            self.skipTest("clang-format " + PINNED + " is not installed")

    def assert_names_only_the_bad_file(self, result):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("not formatted: client/bad.h", result.stderr)
        self.assertNotIn("good.cpp", result.stderr)
        self.assertIn("scripts/check-format --fix", result.stderr)

    def test_a_difference_fails_then_fix_formats_it(self):
        self.require_pinned_version()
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
        self.require_pinned_version()
        self.git("init", "-q")
        self.git("add", "client/good.cpp", "scripts", ".clang-format")
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_another_version_checks_nothing_and_says_so(self):
        # A PATH whose only clang-format is another release's, beside git and the shell.
        tools = os.path.join(self.folder, "tools")
        os.makedirs(tools)
        for name in ("bash", "git", "grep", "cat", "cut", "sort", "sed", "mktemp", "rm",
                     "dirname", "find"):
            found = shutil.which(name)
            if found:
                os.symlink(found, os.path.join(tools, name))
        other = os.path.join(tools, "clang-format")
        with open(other, "w", encoding="utf-8") as file:
            file.write("#!/bin/sh\n"
                       "[ \"$1\" = --version ] && echo 'Debian clang-format version 99.1.0' && exit 0\n"
                       "echo formatted > \"$(dirname \"$0\")/ran\"; exit 1\n")
        os.chmod(other, 0o755)
        self.git("init", "-q")
        self.git("add", "-A")
        for arguments in ((), ("--fix",)):
            with self.subTest(arguments=arguments):
                result = self.check(*arguments, env={"PATH": tools, "HOME": self.folder})
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr,
                                 "scripts/check-format: clang-format " + PINNED +
                                 " is not installed; the format is not checked\n")
                self.assertEqual(self.read("client/bad.h"), UNFORMATTED)
                self.assertFalse(os.path.exists(os.path.join(tools, "ran")))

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
