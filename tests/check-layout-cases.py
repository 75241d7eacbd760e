#!/usr/bin/env python3
"""Checks that check-layout.py finds what it forbids: each case plants one fault in a copy of the
library and expects the finding, and a platform #if inside the platform floor is no finding.

  check-layout-cases.py LIBRARY_DIR    (drawing/); exits 1 on a case that does not hold
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).with_name("check-layout.py")
# (what is planted, the file under the library, the line added at its end, the finding expected;
# None: no finding)
CASES = [
    ("a general unit includes a backend's header", "src/window/DrawingWindow.cpp",
     '#include "DrawingWebCanvas.h"', "window includes DrawingWebCanvas.h of platform/web"),
    ("a general unit asks for Windows", "src/core/DrawingByteSink.cpp", "#ifdef _WIN32\n#endif",
     "asks which platform it is built for"),
    ("a public header asks for the browser", "include/drawing/DrawingWindow.h",
     "#if defined(__EMSCRIPTEN__)\n#endif", "asks which platform it is built for"),
    ("a general unit asks for a browser build's option", "src/window/DrawingFrameLoop.cpp",
     "#if DRAWING_WEB_ASYNCIFY\n#endif", "asks which platform it is built for"),
    ("a backend includes the core", "src/platform/posix/DrawingPosixPlatform.cpp",
     '#include "DrawingError.h"', "platform/posix includes DrawingError.h of core"),
    ("a backend includes another backend", "src/platform/posix/DrawingChildProcess.cpp",
     '#include "DrawingWebCanvas.h"', "platform/posix includes DrawingWebCanvas.h of platform/web"),
    ("the floor's declarations include the core", "src/platform/DrawingPlatform.h",
     '#include "DrawingFilePath.h"', "platform includes DrawingFilePath.h of core"),
    ("the core includes the window", "src/core/DrawingProcessEnd.cpp", '#include "DrawingWindow.h"',
     "core includes DrawingWindow.h of window"),
    ("a backend asks for its platform", "src/platform/windows/DrawingWindowsPlatform.cpp",
     "#ifdef _WIN32\n#endif", None),
]


def run(library):
    result = subprocess.run([sys.executable, str(CHECK), str(library)], capture_output=True, text=True)
    return result.returncode, result.stdout


def main():
    source = pathlib.Path(sys.argv[1])
    failures = 0
    with tempfile.TemporaryDirectory() as temporary:
        for name, path, line, expected in CASES + [("a folder that is no layer", None, None, "no layer")]:
            library = pathlib.Path(temporary) / "drawing"
            shutil.rmtree(library, ignore_errors=True)
            shutil.copytree(source / "src", library / "src")
            shutil.copytree(source / "include", library / "include")
            if path is None:
                (library / "src" / "extra").mkdir()
                (library / "src" / "extra" / "DrawingExtra.cpp").write_text("// A unit out of place.\n")
            else:
                with open(library / path, "a", encoding="utf-8") as file:
                    file.write(line + "\n")
            status, output = run(library)
            held = status == 0 if expected is None else status == 1 and expected in output
            print(("held: " if held else "FAILED: ") + name + ("" if held else "\n" + output))
            failures += not held
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
