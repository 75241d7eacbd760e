#!/usr/bin/env python3
"""Writes every C++ code block of the README and the guide (docs/*.md) out as a source file, so
that the build compiles each one and the guide cannot rot.

A block with its own main() is a program, kept as it is, to be linked and run. A block with its own
#include lines is a translation unit (a test, say), compiled after DocsPrelude.h. Any other block
is a fragment, put in a function body after DocsPrelude.h, which includes every public header
and declares the names the guide's fragments use without defining them (a window, a frame, the
user's own functions).
Each file starts with a #line directive, so a compiler's message names the page and its line.

  extract_code_blocks.py SOURCE_DIR OUTPUT_DIR    writes OUTPUT_DIR/blocks.cmake and the files
"""
import pathlib
import re
import sys


def blocks(path):
    """(first line number, code) of each ```cpp block, its indentation removed."""
    lines = path.read_text(encoding="utf-8").split("\n")
    found, i = [], 0
    while i < len(lines):
        opening = re.match(r"^(\s*)```cpp\s*$", lines[i])
        if not opening:
            i += 1
            continue
        indent, start, body = len(opening.group(1)), i + 2, []
        i += 1
        while i < len(lines) and not re.match(r"^\s*```\s*$", lines[i]):
            body.append(lines[i][indent:] if lines[i][:indent].strip() == "" else lines[i])
            i += 1
        found.append((start, "\n".join(body) + "\n"))
        i += 1
    return found


def main():
    source, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    output.mkdir(parents=True, exist_ok=True)
    for old in output.glob("*.cpp"):
        old.unlink()
    pages = [source / "README.md"] + sorted((source / "docs").glob("*.md"))
    kinds = {"program": [], "unit": [], "fragment": []}
    for page in pages:
        relative = page.relative_to(source).as_posix()
        for number, (line, code) in enumerate(blocks(page), 1):
            name = f"{page.stem.lower()}-{number:02d}.cpp"
            where = f'#line {line} "{relative}"\n'
            if re.search(r"\bint main\s*\(", code):
                kind, text = "program", where + code
            elif re.search(r"^\s*#include", code, re.M):
                kind, text = "unit", '#include "DocsPrelude.h"\n' + where + code
            else:
                kind = "fragment"
                text = ('#include "DocsPrelude.h"\n\nnamespace {\n\n[[maybe_unused]] void block() {\n'
                        + where + code + "}\n\n}  // namespace\n")
            (output / name).write_text(f"// {relative}, line {line}\n" + text, encoding="utf-8")
            kinds[kind].append(name)
    with open(output / "blocks.cmake", "w", encoding="utf-8") as listing:
        for kind, names in kinds.items():
            listing.write(f"set(DOCS_{kind.upper()}S {' '.join(names)})\n")
        listing.write(f"set(DOCS_PAGES {' '.join(p.as_posix() for p in pages)})\n")


if __name__ == "__main__":
    main()
