#!/usr/bin/env python3
"""Checks the library's layout against what drawing/CMakeLists.txt says of it:

- every include of a library file points down the layers or within its own folder, never up or
  sideways (a public header counts as part of the folder of its implementation);
- a public header includes only the C++ standard library, SDL, GLM and other public headers, so
  no system header reaches a user for a private member;
- every file opens (after #pragma once) with a comment saying what it holds.

  check-layout.py LIBRARY_DIR    (drawing/); prints each finding, exits 1 if there is any
"""
import pathlib
import re
import sys

LAYERS = [{"core"}, {"formats"}, {"image"}, {"draw", "text", "record", "light", "model"}, {"window", "mpi"}]
# Public headers with no implementation of their own, and the folder each belongs to.
HEADER_ONLY = {"DrawingPixelView.h": "core", "DrawingModelContents.h": "model"}
STANDARD = re.compile(r"^<(c?[a-z_]+|SDL[A-Za-z_]*\.h|glm/[a-z0-9_/]+\.hpp|drawing/[A-Za-z]+\.h)>$")


def rank(folder):
    return next(i for i, layer in enumerate(LAYERS) if folder in layer)


def main():
    library = pathlib.Path(sys.argv[1])
    public = library / "include" / "drawing"
    folders = {layer for group in LAYERS for layer in group}
    home = {}
    for path in (library / "src").glob("*/*"):
        if path.parent.name not in folders:
            print(f"{path}: in a folder that is no layer")
            continue
        home[path.stem] = path.parent.name
        if path.suffix == ".h":
            home[path.name] = path.parent.name
    for header in public.glob("*.h"):
        folder = HEADER_ONLY.get(header.name) or home.get(header.stem)
        if folder is None:
            print(f"{header}: a public header with no implementation in src/ and no folder named here")
        home[header.name] = folder
    findings = 0
    files = sorted(public.glob("*.h")) + sorted((library / "src").glob("*/*.[ch]*"))
    for path in files:
        text = path.read_text(encoding="utf-8")
        me = home.get(path.name) if path.suffix == ".h" else home.get(path.stem)
        opening = [line for line in text.split("\n") if line.strip() and line != "#pragma once"]
        if not opening or not opening[0].startswith("// "):
            print(f"{path}:1: does not open with a comment saying what it holds")
            findings += 1
        for number, line in enumerate(text.split("\n"), 1):
            quoted = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            angled = re.match(r"\s*#\s*include\s+(<[^>]+>)", line)
            if quoted:
                other = home.get(pathlib.Path(quoted.group(1)).name)
                if other is None:
                    print(f"{path}:{number}: includes {quoted.group(1)}, which is no library header")
                    findings += 1
                elif me is not None and other != me and rank(other) >= rank(me):
                    print(f"{path}:{number}: {me} includes {quoted.group(1)} of {other}, "
                          "which is not below it")
                    findings += 1
            elif angled and path.parent == public and not STANDARD.match(angled.group(1)):
                print(f"{path}:{number}: a public header includes {angled.group(1)}")
                findings += 1
    print(f"{len(files)} files, {findings} findings")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
