#!/usr/bin/env python3
"""Checks the library's layout against what drawing/CMakeLists.txt says of it:

- every include of a library file points down the layers or within its own folder, never up or
  sideways (a public header counts as part of the folder of its implementation); the platform
  floor (src/platform, a folder a backend under it) is the lowest; a backend sees only the
  floor's declarations and its own folder, and the rest of the library sees only the floor's
  declarations, never a backend;
- only the platform floor asks which platform it is built for: no #if on the browser, Windows,
  Apple, Linux or Unix (or the browser build's options) anywhere else;
- a public header includes only the C++ standard library, SDL, GLM and other public headers, so
  no system header reaches a user for a private member;
- every file opens (after #pragma once) with a comment saying what it holds.

  check-layout.py LIBRARY_DIR    (drawing/); prints each finding, exits 1 if there is any
  check-layout.py LIBRARY_DIR --circles    also lists the units that include each other, however
                                           indirectly (within a folder too), which are no finding
"""
import pathlib
import re
import sys

LAYERS = [{"platform"}, {"core"}, {"formats"}, {"image"}, {"draw", "text", "record", "light", "model"}, {"window", "mpi"}]
# Public headers with no implementation of their own, and the folder each belongs to.
HEADER_ONLY = {"DrawingPixelView.h": "core", "DrawingModelContents.h": "model"}
PLATFORM_TEST = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(__EMSCRIPTEN__|EMSCRIPTEN|_WIN32|_WIN64|"
                           r"__APPLE__|__linux__|__linux|__unix__|__unix|DRAWING_WEB_\w+)\b")
STANDARD = re.compile(r"^<(c?[a-z_]+|SDL[A-Za-z_]*\.h|glm/[a-z0-9_/]+\.hpp|drawing/[A-Za-z]+\.h)>$")


def rank(folder):
    return next(i for i, layer in enumerate(LAYERS) if folder.split("/")[0] in layer)


def folder_of(path, source):
    """The folder a file under src/ belongs to: its layer, or platform/BACKEND for a backend's."""
    parts = path.relative_to(source).parts
    return "/".join(parts[:2]) if parts[0] == "platform" and len(parts) > 2 else parts[0]


def below(other, me):
    """True when a file of folder `me` may include one of folder `other`."""
    if other == me or me.startswith(other + "/"):
        return True
    if "/" in other or me.startswith("platform/"):  # a backend: seen from, and sees, itself only
        return False
    return rank(other) < rank(me)


def circles(includes):
    """The groups of units that include each other (strongly connected, more than one unit)."""
    index, low, stack, groups = {}, {}, [], []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        for other in sorted(includes.get(unit, ())):
            if other not in index:
                visit(other)
                low[unit] = min(low[unit], low[other])
            elif other in stack:
                low[unit] = min(low[unit], index[other])
        if low[unit] == index[unit]:
            group = []
            while not group or group[-1] != unit:
                group.append(stack.pop())
            if len(group) > 1:
                groups.append(sorted(group))

    for unit in sorted(includes):
        if unit not in index:
            visit(unit)
    return groups


def main():
    library = pathlib.Path(sys.argv[1])
    public = library / "include" / "drawing"
    folders = {layer for group in LAYERS for layer in group}
    source = library / "src"
    home = {}
    findings = 0
    for path in sorted(p for p in source.rglob("*") if p.is_file()):
        folder = folder_of(path, source)
        depth = len(path.relative_to(source).parts)
        if folder.split("/")[0] not in folders or depth > (3 if folder.startswith("platform") else 2):
            print(f"{path}: in a folder that is no layer")
            findings += 1
            continue
        home.setdefault(path.stem, folder)  # backends may each implement the same unit
        if path.suffix == ".h":
            home[path.name] = folder
    for header in public.glob("*.h"):
        folder = HEADER_ONLY.get(header.name) or home.get(header.stem)
        if folder is None:
            print(f"{header}: a public header with no implementation in src/ and no folder named here")
            findings += 1
        home[header.name] = folder
    includes = {}
    files = sorted(public.glob("*.h")) + sorted(p for p in source.rglob("*.[ch]*") if p.is_file())
    for path in files:
        text = path.read_text(encoding="utf-8")
        me = home.get(path.name) if path.parent == public else folder_of(path, source)
        if me is not None and me.split("/")[0] not in folders:
            me = None  # reported above
        opening = [line for line in text.split("\n") if line.strip() and line != "#pragma once"]
        if not opening or not opening[0].startswith("// "):
            print(f"{path}:1: does not open with a comment saying what it holds")
            findings += 1
        general = me is None or not me.startswith("platform")
        for number, line in enumerate(text.split("\n"), 1):
            if general and PLATFORM_TEST.match(line):
                print(f"{path}:{number}: asks which platform it is built for, which only src/platform does")
                findings += 1
            quoted = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            angled = re.match(r"\s*#\s*include\s+(<[^>]+>)", line)
            if quoted:
                included = pathlib.Path(quoted.group(1)).stem
                if included != path.stem:
                    includes.setdefault(path.stem, set()).add(included)
                other = home.get(pathlib.Path(quoted.group(1)).name)
                if other is None:
                    print(f"{path}:{number}: includes {quoted.group(1)}, which is no library header")
                    findings += 1
                elif me is not None and not below(other, me):
                    print(f"{path}:{number}: {me} includes {quoted.group(1)} of {other}, "
                          "which is not below it")
                    findings += 1
            elif angled and path.parent == public and not STANDARD.match(angled.group(1)):
                print(f"{path}:{number}: a public header includes {angled.group(1)}")
                findings += 1
    if "--circles" in sys.argv[2:]:
        groups = circles(includes)
        for group in groups:
            print("units that include each other: " + ", ".join(group))
        print(f"{len(groups)} circles")
    print(f"{len(files)} files, {findings} findings")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
