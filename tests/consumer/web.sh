#!/usr/bin/env bash
# What an outside project gets in the browser. Copies a small project (tests/consumer/web, with the
# browser tests' program) out of the tree and builds it as its documented commands say: with
# emcmake against an install of the library's browser build (find_package, through the toolchain
# installed with it), and with the checkout's toolchain beside the checkout (add_subdirectory);
# then tests/web/run.py --outside checks each page in headless Chromium: the frame exact, a key,
# Escape.
# Usage: web.sh SOURCE_DIR WEB_BUILD_DIR (a build of the web preset, which installs)
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d /tmp/drawing-web-consumer-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
jobs=$(nproc)

cp -r "$source_dir/tests/consumer/web" "$work/project"
# The probe, and the header of the golden text scene it draws, as the project's own sources.
cp "$source_dir/tests/web/web_probe.cpp" "$source_dir/tests/support/GoldenTextScene.h" "$work/project/"
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
[ -f "$work/prefix/share/drawing/shell.html" ] || fail "the page was not installed"

# No variable of the dependencies' folder, no emscripten configuration set by hand.
env -u EM_CONFIG -u NODE_PATH emcmake cmake -S "$work/project" -B "$work/from-install" \
  -DCMAKE_TOOLCHAIN_FILE="$work/prefix/lib/cmake/drawing/DrawingWebToolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release >"$work/log" 2>&1 || fail "configure against the install: $(cat "$work/log")"
env -u EM_CONFIG -u NODE_PATH cmake --build "$work/from-install" -j "$jobs" >"$work/log" 2>&1 ||
  fail "build against the install: $(cat "$work/log")"
grep -q "$work/prefix/share/drawing/shell.html" "$work/from-install/CMakeFiles/web_probe.dir/link.txt" ||
  fail "the page against the install is not the installed one"
echo "ok: built against the install (find_package)"

env -u EM_CONFIG -u NODE_PATH cmake -S "$work/project" -B "$work/from-checkout" \
  --toolchain "$source_dir/cmake/DrawingWebToolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DDRAWING_SOURCE_DIR="$source_dir" >"$work/log" 2>&1 || fail "configure beside the checkout: $(cat "$work/log")"
env -u EM_CONFIG -u NODE_PATH cmake --build "$work/from-checkout" -j "$jobs" --target web_probe \
  >"$work/log" 2>&1 || fail "build beside the checkout: $(cat "$work/log")"
echo "ok: built beside the checkout (add_subdirectory)"

status=0
for way in from-install from-checkout; do
  echo "$way:"
  /usr/bin/python3 "$source_dir/tests/web/run.py" "$work/$way" --outside | sed 's/^/  /' ||
    status=1
done
exit $status
