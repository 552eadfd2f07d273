#!/usr/bin/python3
"""Checks what a finished build folder installs and packs.

  package-test.py install --build DIR --client PROGRAM --version X.Y.Z --metainfo NAME
                          --engine-module PATH --homepage URL
      cmake --install into a temporary prefix: exactly the expected files, the desktop
      entry and the metainfo pass Debian's validators (appstreamcli --strict) and point
      at the installed program and icons, the icons are the window's picture at 64 x 64
      and 256 x 256, the manual page renders without a warning and names every option
      of --help, the changelog and the copyright file are in Debian's formats.
  package-test.py deb ...same options...
      cpack -G DEB into a temporary folder: the control fields, a dependency on the
      package that holds each library the packed programs link (as this system's dpkg
      says) and on the font and translations, the same files under /usr, lintian finds
      no error and no warning, and the unpacked program starts and tells the build's
      version.

Everything is written in temporary folders of the test's own (the package's staging
folder included, through cpack -B), so it runs beside other tests on the same build.
Exit status 0 when every check passes; each failed check prints one line.
"""

import argparse
import configparser
import gzip
import os
import re
import shutil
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
        "share/man/man1/" + PROGRAM + ".1.gz",
        "share/doc/" + PROGRAM + "/copyright",
        "share/doc/" + PROGRAM + "/changelog.gz",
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


def check_metainfo(checks, prefix, metainfo, version, homepage):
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
    checks.check(
        component.findtext("url[@type='homepage']") == homepage,
        "the homepage is %r, not %s" % (component.findtext("url[@type='homepage']"), homepage),
    )
    # The developer in either release's form: a <developer> block (AppStream 1.0) or
    # <developer_name> (0.16); the validators above judge which one this release takes.
    developer = "developer/name" if component.find("developer") is not None else "developer_name"
    language = "{http://www.w3.org/XML/1998/namespace}lang"
    for element in ("name", "summary", "description/p", developer):
        languages = {node.get(language) for node in component.findall(element)}
        checks.check({None, "zh_CN"} <= languages, "%s lacks English or Simplified Chinese" % element)


def help_options(checks, program, scratch):
    """The long and short options that --help lists."""
    result = checks.run([program, "--help"], env=program_environment(scratch), timeout=60)
    return set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", result.stdout)) if result else set()


def check_manual_page(checks, prefix, program, version, scratch):
    path = os.path.join(prefix, "share/man/man1", PROGRAM + ".1.gz")
    if not os.path.isfile(path):
        return
    environment = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    # As lintian reads a page: every warning of man and groff is a fault.
    result = checks.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", path], env=environment)
    if result:
        checks.check(result.stderr == "", "the manual page renders with warnings:\n" + result.stderr)
    result = checks.run(["man", "-l", path], env=environment)
    if not result:
        return
    text = result.stdout
    footer = text.rstrip().splitlines()[-1] if text.strip() else ""
    checks.check(
        footer.startswith("%s %s " % (PROGRAM, version)),
        "the manual page's footer %r does not name version %s" % (footer, version),
    )
    missing = sorted(option for option in help_options(checks, program, scratch) if option not in text)
    checks.check(not missing, "the manual page lacks options that --help lists: %s" % missing)


def check_changelog(checks, prefix, version):
    path = os.path.join(prefix, "share/doc", PROGRAM, "changelog.gz")
    if not os.path.isfile(path):
        return
    with open(path, "rb") as source:
        header = source.read(10)
    # gzip -n: no file name (flag bit 3) and no time stamp, so that a rebuild packs the
    # same bytes.
    checks.check(
        header[3] & 0x08 == 0 and header[4:8] == b"\0\0\0\0",
        "the changelog's gzip header holds a file name or time stamp",
    )
    with gzip.open(path, "rt", encoding="utf-8") as source:
        text = source.read()
    result = checks.run(["dpkg-parsechangelog", "-l-", "-SVersion"], input=text)
    if result:
        checks.check(
            result.stdout.strip() == version,
            "the changelog's newest entry is %r, the project is %s" % (result.stdout.strip(), version),
        )


def check_copyright(checks, prefix, homepage):
    path = os.path.join(prefix, "share/doc", PROGRAM, "copyright")
    if not os.path.isfile(path):
        return
    with open(path, encoding="utf-8") as source:
        header = source.read().split("\n\n")[0]
    fields = dict(line.split(": ", 1) for line in header.splitlines() if ": " in line)
    checks.check(
        fields.get("Format") == "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
        "the copyright file is not machine-readable (Format: %r)" % fields.get("Format"),
    )
    checks.check(fields.get("Source") == homepage, "the copyright's Source is %r" % fields.get("Source"))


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
        check_metainfo(checks, prefix, options.metainfo, options.version, options.homepage)
        check_icons(checks, prefix)
        check_manual_page(checks, prefix, options.client, options.version, scratch)
        check_changelog(checks, prefix, options.version)
        check_copyright(checks, prefix, options.homepage)


def dependency_names(depends):
    """Depends: "a (>= 1) | b, c" as [{"a", "b"}, {"c"}]."""
    groups = []
    for group in depends.split(","):
        groups.append({re.sub(r"\s*\(.*\)", "", alternative).strip() for alternative in group.split("|")})
    return groups


def linked_libraries(checks, path):
    """The sonames that an ELF file names as NEEDED; None for a file that is not ELF."""
    with open(path, "rb") as source:
        if source.read(4) != b"\x7fELF":
            return None
    result = checks.run(["readelf", "--dynamic", "--wide", path], env=dict(os.environ, LC_ALL="C"))
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", result.stdout) if result else []


def ldconfig_program():
    for candidate in (shutil.which("ldconfig"), "/usr/sbin/ldconfig", "/sbin/ldconfig"):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    return "ldconfig"


def owning_packages(checks, soname, architecture, linker_cache):
    """The packages of this system, for the package's architecture, that hold a file by
    which the dynamic linker finds soname."""
    paths = set()
    for line in linker_cache.splitlines():
        match = re.fullmatch(r"\s*(\S+) \(([^)]*)\) => (\S+)", line)
        if match and match.group(1) == soname:
            path = match.group(3)
            paths.add(path)
            # On a merged /usr, dpkg knows a file by the name its package gave it, which
            # may be the one with or without /usr.
            paths.add(path[len("/usr"):] if path.startswith("/usr/") else "/usr" + path)
    owners = holders(paths, architecture)
    checks.check(owners, "no installed %s package holds %s (paths %s)" % (architecture, soname, sorted(paths)))
    return owners


def holders(paths, architecture):
    """The packages of this system, for the architecture, that hold one of the files."""
    owners = set()
    for path in sorted(paths):
        result = subprocess.run(["dpkg-query", "--search", path], capture_output=True, text=True)
        # "libqt6core6:amd64: PATH", or "a:amd64, a:i386: PATH" for a file that packages
        # of several architectures share; "diversion by ..." lines name no owner.
        for line in result.stdout.splitlines():
            if not line.endswith(": " + path) or line.startswith("diversion "):
                continue
            for owner in line[: -len(": " + path)].split(", "):
                package, _, owner_architecture = owner.partition(":")
                if owner_architecture in ("", architecture):
                    owners.add(package)
    return owners


# The QML modules that the demo page is made of: the web view, the worker scripts it
# imports, and the controls (on their templates) that the engine draws the list of a text
# field's suggestions (a datalist) with. Nothing links them.
PAGE_QML_MODULES = ("QtWebEngine", "QtQml/WorkerScript", "QtQuick/Controls", "QtQuick/Templates")


def check_qml_dependencies(checks, architecture, groups):
    """Each QML module of the page is where the installed program looks for it (the
    toolkit's QML folder), and Depends names a package that holds it there."""
    result = checks.run(["qtpaths6", "--query", "QT_INSTALL_QML"])
    if not result:
        return
    folder = result.stdout.strip()
    names = set().union(*groups)
    for module in PAGE_QML_MODULES:
        qmldir = os.path.join(folder, module, "qmldir")
        if not checks.check(os.path.isfile(qmldir), "the program finds no QML module %s: no %s"
                            % (module.replace("/", "."), qmldir)):
            continue
        paths = {qmldir, qmldir[len("/usr"):] if qmldir.startswith("/usr/") else "/usr" + qmldir}
        owners = holders(paths, architecture)
        checks.check(owners and owners & names, "Depends names none of %s, which hold the QML "
                     "module %s: %s" % (sorted(owners), module.replace("/", "."), " | ".join(
                         sorted(names))))


def check_library_dependencies(checks, root, found, architecture, groups):
    """Depends names, for each library that a packed program or module links, a package
    that holds it on this system: the release's own names (libqt6core6 on Debian 12,
    libqt6core6t64 on 13), which dpkg-shlibdeps found when the package was made."""
    sonames = set()
    for name in sorted(found):
        needed = linked_libraries(checks, os.path.join(root, name))
        if needed is not None:
            checks.check(needed, "%s links no library" % name)
            sonames.update(needed)
    # The program's own toolkit and transfer libraries must be among them.
    for soname in ("libQt6Core.so.6", "libQt6Widgets.so.6", "libQt6Quick.so.6", "libcurl.so.4"):
        checks.check(soname in sonames, "nothing in the package links %s: %s" % (soname, sorted(sonames)))
    cache = checks.run([ldconfig_program(), "-p"])
    if not cache:
        return
    names = set().union(*groups)
    for soname in sorted(sonames):
        owners = owning_packages(checks, soname, architecture, cache.stdout)
        checks.check(
            not owners or owners & names,
            "Depends names none of %s, which hold %s" % (sorted(owners), soname),
        )


def check_lintian(checks, deb):
    """Debian's own judgement of the package: no error and no warning. The informational
    tags (hardening flags of the build, for one) are the builder's to choose."""
    result = subprocess.run(
        ["lintian", "--no-cfg", "--fail-on", "error,warning", deb], capture_output=True, text=True
    )
    tags = [line for line in result.stdout.splitlines() if line.strip()]
    checks.check(
        result.returncode == 0 and not tags,
        "lintian exited with %d:\n%s%s" % (result.returncode, result.stdout, result.stderr),
    )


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
        for field in ("Package", "Version", "Architecture", "Section", "Maintainer", "Description",
                      "Homepage", "Depends", "Recommends"):
            result = checks.run(["dpkg-deb", "-f", deb, field])
            fields[field] = result.stdout.strip() if result else ""
        checks.check(fields["Package"] == PROGRAM, "Package is %r" % fields["Package"])
        checks.check(fields["Version"] == options.version, "Version is %r" % fields["Version"])
        checks.check(fields["Section"] == "net", "Section is %r" % fields["Section"])
        checks.check(re.fullmatch(r"[^<>]+ <[^<>@\s]+@[^<>@\s]+>", fields["Maintainer"]), "Maintainer is %r" % fields["Maintainer"])
        checks.check(len(fields["Description"].splitlines()) > 1, "the Description has no long description")
        checks.check(fields["Homepage"] == options.homepage, "Homepage is %r" % fields["Homepage"])
        groups = dependency_names(fields["Depends"])
        names = set().union(*groups)
        # Nothing links the QML modules of the demo page: they come from us.
        for module in ("qml6-module-qtwebengine", "qml6-module-qtqml-workerscript",
                       "qml6-module-qtquick-controls", "qml6-module-qtquick-templates"):
            checks.check(module in names, "Depends lacks %s: %s" % (module, fields["Depends"]))
        check_qml_dependencies(checks, fields["Architecture"], groups)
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
        recommended = set().union(*dependency_names(fields["Recommends"]))
        for package in ("ca-certificates", "qt6-wayland", "xdg-utils"):
            checks.check(package in recommended, "Recommends lacks %s: %s" % (package, fields["Recommends"]))

        root = os.path.join(scratch, "root")
        if not checks.run(["dpkg", "-x", deb, root]):
            return
        found = files_under(root)
        expected = {"usr/" + name for name in expected_files(options.metainfo, options.engine_module)}
        checks.check(not expected - found, "not in the package: %s" % sorted(expected - found))
        checks.check(not found - expected, "in the package but not expected: %s" % sorted(found - expected))
        check_library_dependencies(checks, root, found, fields["Architecture"], groups)
        check_lintian(checks, deb)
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
    parser.add_argument("--homepage", required=True,
                        help="the project's homepage, which the metainfo, the control file and the copyright name")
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
