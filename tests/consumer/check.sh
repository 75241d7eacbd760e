#!/usr/bin/env bash
# Builds the tiny outside application three ways (add_subdirectory, find_package from an
# install prefix, pkg-config), runs each on SDL's offscreen driver and checks the saved frame.
# Usage: check.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d /tmp/drawing-consumer-XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen
consumer=$source_dir/tests/consumer

expect_frame() {  # the frame that app.cpp draws: a 32 x 24 PPM with a white diagonal
  "$1" "$work/frame.ppm"
  [ "$(head -c 13 "$work/frame.ppm" | tr '\n' ' ')" = "P6 32 24 255 " ] || { echo "bad header"; exit 1; }
  [ "$(stat -c %s "$work/frame.ppm")" = $((13 + 32 * 24 * 3)) ] || { echo "bad size"; exit 1; }
  rm "$work/frame.ppm"
  echo "ok: $2"
}

cmake -S "$consumer" -B "$work/subdirectory" -DDRAWING_SOURCE_DIR="$source_dir" >/dev/null
cmake --build "$work/subdirectory" -j2 >/dev/null
# Only the library comes along: no tests, examples or benchmarks of the outside project.
[ ! -e "$work/subdirectory/drawing/tests" ] && [ ! -e "$work/subdirectory/drawing/examples" ] ||
  { echo "tests or examples were built for an outside project"; exit 1; }
expect_frame "$work/subdirectory/app" "add_subdirectory"

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
cmake -S "$consumer" -B "$work/package" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/package" -j2 >/dev/null
expect_frame "$work/package/app" "find_package"

pc_dir=$(dirname "$(find "$work/prefix" -name drawing.pc)")
grep -q "^Version: " "$pc_dir/drawing.pc"
# shellcheck disable=SC2046
g++ -o "$work/app-pkg-config" "$consumer/app.cpp" \
  $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs drawing)
expect_frame "$work/app-pkg-config" "pkg-config"
