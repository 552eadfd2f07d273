#!/usr/bin/python3
"""Checks what a finished build folder installs and packs.

  package-test.py install --build DIR --client PROGRAM --version X.Y.Z --metainfo NAME
      cmake --install into a temporary prefix: exactly the expected files, the desktop
      entry and the metainfo pass Debian's validators and point at the installed program
      and icons, the icons are the window's picture at 64 x 64 and 256 x 256.
  package-test.py deb ...same options...
      cpack -G DEB into a temporary folder: the control fields, the library and font
      dependencies, the same files under /usr, and the unpacked program starts and tells
      the build's version.

Everything is written in temporary folders of the test's own (the package's staging
folder included, through cpack -B), so it runs beside other tests on the same build.
Exit status 0 when every check passes; each failed check prints one line.
"""

import argparse
import configparser
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zlib

DESKTOP_ID = "keyword-client.desktop"
PROGRAM = "keyword-client"


def expected_files(metainfo, engine_module):
    return {
        "bin/" + PROGRAM,
        # The demo view's engine, where the program looks for it.
        os.path.normpath(os.path.join("bin", engine_module)),
        "share/applications/" + DESKTOP_ID,
        "share/metainfo/" + metainfo,
        "share/icons/hicolor/64x64/apps/" + PROGRAM + ".png",
        "share/icons/hicolor/256x256/apps/" + PROGRAM + ".png",
    }


class Checks:
    def __init__(self):
        self.failures = 0

    def check(self, condition, message):
        if not condition:
            self.failures += 1
            print("FAIL: " + message)
        return condition

    def run(self, command, **kwargs):
        """Runs a command; a non-zero status fails the check and returns None."""
        result = subprocess.run(command, capture_output=True, text=True, **kwargs)
        if not self.check(
            result.returncode == 0,
            "%s exited with %d:\n%s%s" % (" ".join(command), result.returncode, result.stdout, result.stderr),
        ):
            return None
        return result


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def program_environment(scratch):
    """The program runs with no display and a settings folder of its own."""
    environment = dict(os.environ)
    environment["QT_QPA_PLATFORM"] = "offscreen"
    environment["XDG_CONFIG_HOME"] = os.path.join(scratch, "config")
    return environment


def version_line(checks, program, scratch):
    result = checks.run([program, "--version"], env=program_environment(scratch), timeout=60)
    return result.stdout if result else None


def read_png(path):
    """(width, height, palette, rows of colour indices) of a palette PNG."""
    with open(path, "rb") as source:
        data = source.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    position, chunks, idat = 8, {}, b""
    while position < len(data):
        (length,) = struct.unpack(">I", data[position : position + 4])
        kind = data[position + 4 : position + 8]
        body = data[position + 8 : position + 8 + length]
        position += 12 + length
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
    width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    if colour_type != 3 or depth not in (1, 2, 4, 8) or interlace != 0:
        raise ValueError("not a non-interlaced palette PNG")
    palette = [tuple(chunks[b"PLTE"][i : i + 3]) for i in range(0, len(chunks[b"PLTE"]), 3)]
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1 : start + 1 + stride])
        for i in range(stride):
            left = line[i - 1] if i else 0
            up = previous[i]
            upper_left = previous[i - 1] if i else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - upper_left
                nearest = min(
                    (abs(estimate - left), 0, left),
                    (abs(estimate - up), 1, up),
                    (abs(estimate - upper_left), 2, upper_left),
                )[2]
                line[i] = (line[i] + nearest) & 0xFF
        per_byte = 8 // depth
        mask = (1 << depth) - 1
        indices = [
            (line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & mask for x in range(width)
        ]
        rows.append(indices)
        previous = line
    return width, height, palette, rows


def check_icons(checks, prefix):
    icons = os.path.join(prefix, "share/icons/hicolor")
    small_path = os.path.join(icons, "64x64/apps", PROGRAM + ".png")
    large_path = os.path.join(icons, "256x256/apps", PROGRAM + ".png")
    if not (os.path.isfile(small_path) and os.path.isfile(large_path)):
        return
    small_width, small_height, small_palette, small = read_png(small_path)
    large_width, large_height, large_palette, large = read_png(large_path)
    checks.check((small_width, small_height) == (64, 64), "the 64x64 icon is %dx%d" % (small_width, small_height))
    if not checks.check(
        (large_width, large_height) == (256, 256), "the 256x256 icon is %dx%d" % (large_width, large_height)
    ):
        return
    # The large icon is the window's picture, each pixel four by four in the same colour.
    differing = sum(
        large_palette[large[y][x]] != small_palette[small[y // 4][x // 4]]
        for y in range(256)
        for x in range(256)
    )
    checks.check(differing == 0, "%d pixels of the 256x256 icon differ from the 64x64 one scaled up" % differing)


def check_desktop_entry(checks, prefix):
    path = os.path.join(prefix, "share/applications", DESKTOP_ID)
    if not os.path.isfile(path):
        return
    result = checks.run(["desktop-file-validate", path])
    if result:
        checks.check(result.stdout + result.stderr == "", "desktop-file-validate: " + result.stdout + result.stderr)
    entry = configparser.RawConfigParser(interpolation=None, strict=True)
    entry.optionxform = str  # keys are case-sensitive
    entry.read(path, encoding="utf-8")
    keys = entry["Desktop Entry"]
    # The launcher starts the installed program by name and finds its icon in hicolor.
    exec_program = keys.get("Exec", "").split(" ")[0]
    checks.check(
        os.access(os.path.join(prefix, "bin", exec_program), os.X_OK),
        "Exec names %r, not a program installed in bin/" % exec_program,
    )
    icon = keys.get("Icon", "")
    for size in ("64x64", "256x256"):
        checks.check(
            os.path.isfile(os.path.join(prefix, "share/icons/hicolor", size, "apps", icon + ".png")),
            "Icon %r has no %s picture in hicolor" % (icon, size),
        )
    for key in ("Name", "Comment"):
        checks.check(keys.get(key, "") != "", "no English %s" % key)
        checks.check(keys.get(key + "[zh_CN]", "") != "", "no Simplified Chinese %s" % key)
    checks.check(keys.get("Terminal") == "false", "Terminal is not false")
    checks.check("Network" in keys.get("Categories", "").split(";"), "Categories lacks Network")


def check_metainfo(checks, prefix, metainfo, version):
    path = os.path.join(prefix, "share/metainfo", metainfo)
    if not os.path.isfile(path):
        return
    for command in (
        ["appstreamcli", "validate", "--no-net", "--strict", path],
        # The tree check also finds the launchable's desktop entry beside it.
        ["appstreamcli", "validate-tree", "--no-net", "--strict", prefix],
    ):
        checks.run(command)
    component = ElementTree.parse(path).getroot()
    component_id = component.findtext("id")
    checks.check(metainfo == component_id + ".metainfo.xml", "the file name %s does not follow the id %s" % (metainfo, component_id))
    checks.check(
        component.findtext("launchable[@type='desktop-id']") == DESKTOP_ID,
        "the launchable is not " + DESKTOP_ID,
    )
    checks.check(component.findtext("provides/binary") == PROGRAM, "provides no binary " + PROGRAM)
    releases = component.findall("releases/release")
    newest = releases[0].get("version") if releases else None
    checks.check(newest == version, "the newest release is %s, the project is %s" % (newest, version))
    language = "{http://www.w3.org/XML/1998/namespace}lang"
    for element in ("name", "summary", "description/p"):
        languages = {node.get(language) for node in component.findall(element)}
        checks.check({None, "zh_CN"} <= languages, "%s lacks English or Simplified Chinese" % element)


def test_install(checks, options):
    with tempfile.TemporaryDirectory(prefix="kc-install-test-") as scratch:
        prefix = os.path.join(scratch, "prefix")
        if not checks.run(["cmake", "--install", options.build, "--prefix", prefix]):
            return
        found, expected = files_under(prefix), expected_files(options.metainfo, options.engine_module)
        checks.check(not expected - found, "not installed: %s" % sorted(expected - found))
        checks.check(not found - expected, "installed but not expected: %s" % sorted(found - expected))
        installed = os.path.join(prefix, "bin", PROGRAM)
        if os.access(installed, os.X_OK):
            build_line = version_line(checks, options.client, scratch)
            checks.check(
                build_line is not None and build_line.startswith("%s %s " % (PROGRAM, options.version)),
                "the build's program says %r, not version %s" % (build_line, options.version),
            )
            checks.check(
                version_line(checks, installed, scratch) == build_line,
                "the installed program's --version differs from the build's %r" % build_line,
            )
        check_desktop_entry(checks, prefix)
        check_metainfo(checks, prefix, options.metainfo, options.version)
        check_icons(checks, prefix)


def dependency_names(depends):
    """Depends: "a (>= 1) | b, c" as [{"a", "b"}, {"c"}]."""
    groups = []
    for group in depends.split(","):
        groups.append({re.sub(r"\s*\(.*\)", "", alternative).strip() for alternative in group.split("|")})
    return groups


def test_deb(checks, options):
    with tempfile.TemporaryDirectory(prefix="kc-deb-test-") as scratch:
        out = os.path.join(scratch, "out")
        config = os.path.join(options.build, "CPackConfig.cmake")
        if not checks.run(["cpack", "-G", "DEB", "--config", config, "-B", out], cwd=scratch):
            return
        debs = [name for name in os.listdir(out) if name.endswith(".deb")]
        if not checks.check(len(debs) == 1, "cpack made %s, not one .deb" % debs):
            return
        deb = os.path.join(out, debs[0])
        checks.check(
            re.fullmatch(re.escape("%s_%s_" % (PROGRAM, options.version)) + r"[a-z0-9]+\.deb", debs[0]),
            "the package file is named %s" % debs[0],
        )

        fields = {}
        for field in ("Package", "Version", "Section", "Maintainer", "Description", "Depends"):
            result = checks.run(["dpkg-deb", "-f", deb, field])
            fields[field] = result.stdout.strip() if result else ""
        checks.check(fields["Package"] == PROGRAM, "Package is %r" % fields["Package"])
        checks.check(fields["Version"] == options.version, "Version is %r" % fields["Version"])
        checks.check(fields["Section"] == "net", "Section is %r" % fields["Section"])
        checks.check(re.fullmatch(r"[^<>]+ <[^<>@\s]+@[^<>@\s]+>", fields["Maintainer"]), "Maintainer is %r" % fields["Maintainer"])
        checks.check(len(fields["Description"].splitlines()) > 1, "the Description has no long description")
        groups = dependency_names(fields["Depends"])
        names = set().union(*groups)
        # dpkg-shlibdeps found the libraries the program and its engine module link; the
        # font and the QML modules of the demo page come from us.
        for library in ("libqt6core6", "libqt6widgets6", "libqt6quick6", "libcurl4",
                        "qml6-module-qtwebengine", "qml6-module-qtqml-workerscript"):
            checks.check(library in names, "Depends lacks %s: %s" % (library, fields["Depends"]))
        # The captions ask for a Song face: the font dependency is one, whichever
        # alternative apt picks.
        song_faces = {"fonts-noto-cjk", "fonts-arphic-uming"}
        checks.check(
            any("fonts-noto-cjk" in group and group <= song_faces for group in groups),
            "Depends lacks a Song face (fonts-noto-cjk): %s" % fields["Depends"],
        )
        # Qt's own texts (message box buttons, context menus) in Chinese.
        checks.check("qt6-translations-l10n" in names,
                     "Depends lacks qt6-translations-l10n: %s" % fields["Depends"])

        root = os.path.join(scratch, "root")
        if not checks.run(["dpkg", "-x", deb, root]):
            return
        found = files_under(root)
        expected = {"usr/" + name for name in expected_files(options.metainfo, options.engine_module)}
        checks.check(not expected - found, "not in the package: %s" % sorted(expected - found))
        checks.check(not found - expected, "in the package but not expected: %s" % sorted(found - expected))
        unpacked = os.path.join(root, "usr/bin", PROGRAM)
        if os.access(unpacked, os.X_OK):
            build_line = version_line(checks, options.client, scratch)
            unpacked_line = version_line(checks, unpacked, scratch)
            checks.check(
                unpacked_line is not None and unpacked_line == build_line,
                "the packed program says %r, the build's %r" % (unpacked_line, build_line),
            )


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=("install", "deb"))
    parser.add_argument("--build", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--metainfo", required=True)
    parser.add_argument("--engine-module", required=True,
                        help="the demo view's engine module, relative to bin/")
    options = parser.parse_args()
    checks = Checks()
    (test_install if options.mode == "install" else test_deb)(checks, options)
    if checks.failures:
        print("%d checks failed" % checks.failures)
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
