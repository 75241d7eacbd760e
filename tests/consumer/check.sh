#!/usr/bin/env bash
# What an outside project gets. Builds the starter project (examples/starter, copied out of the
# tree) with add_subdirectory from the checkout and with find_package from an install, and the tiny
# outside application with find_package and with pkg-config (as C++20); runs each on SDL's
# offscreen driver and checks the saved frame; then checks a library-only build, an install with
# absolute directories, an install from the sanitizer preset, and a package whose dependency is
# missing. The library is compiled from source twice (add_subdirectory, the library-only build).
# Usage: check.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d /tmp/drawing-consumer-XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen
consumer=$source_dir/tests/consumer
fail() { echo "FAIL: $*"; exit 1; }

expect_frame() {  # the frame that app.cpp draws: a 32 x 24 PPM with a white diagonal
  "$1" "$work/frame.ppm"
  [ "$(head -c 13 "$work/frame.ppm" | tr '\n' ' ')" = "P6 32 24 255 " ] || fail "bad header"
  [ "$(stat -c %s "$work/frame.ppm")" = $((13 + 32 * 24 * 3)) ] || fail "bad size"
  rm "$work/frame.ppm"
  echo "ok: $2"
}

# The starter project, copied out of the tree, built against the checkout: only the library comes
# along (no program, tests, examples or benchmarks); and against the install below.
cp -r "$source_dir/examples/starter" "$work/starter"
from_checkout=$work/starter/from-checkout
cmake -S "$work/starter" -B "$from_checkout" -DDRAWING_SOURCE_DIR="$source_dir" >/dev/null
cmake --build "$from_checkout" -j2 >/dev/null
for part in app tools tests examples bench; do
  [ ! -e "$from_checkout/drawing/$part" ] || fail "$part was configured for an outside project"
done
[ -z "$(find "$from_checkout" -name voxelmain -type f)" ] || fail "voxelmain was built"
expect_starter() {
  (cd "$work/starter/$1" && ./starter 3 && [ "$(head -c 15 starter.ppm | tr '\n' ' ')" = "P6 320 240 255 " ]) ||
    fail "starter built $1"
  echo "ok: starter, built $1"
}
expect_starter from-checkout
echo "ok: add_subdirectory gives the library only"

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
cmake -S "$work/starter" -B "$work/starter/from-install" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/starter/from-install" -j2 >/dev/null
expect_starter from-install
cmake -S "$consumer" -B "$work/package" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/package" -j2 >/dev/null
expect_frame "$work/package/app" "find_package"

# Where the library was built with an MPI: find_package(drawing COMPONENTS mpi) gives drawing::mpi
# from the install, and a program of it runs as a job of one rank.
if command -v mpicxx >/dev/null; then
  mkdir -p "$work/ranks"
  printf '%s\n' 'cmake_minimum_required(VERSION 3.25)' 'project(ranks CXX)' \
    'find_package(drawing 1.0 CONFIG REQUIRED COMPONENTS mpi)' 'add_executable(ranks ranks.cpp)' \
    'target_link_libraries(ranks PRIVATE drawing::mpi)' >"$work/ranks/CMakeLists.txt"
  printf '%s\n' '#include <drawing/DrawingMpiRender.h>' '#include <cstdio>' \
    'int main(int argc, char** argv) {' '  DrawingMpiRender render(argc, argv);' \
    '  std::printf("%d of %d\n", render.rank(), render.ranks());' '}' >"$work/ranks/ranks.cpp"
  cmake -S "$work/ranks" -B "$work/ranks/build" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
  cmake --build "$work/ranks/build" >/dev/null
  [ "$("$work/ranks/build/ranks")" = "0 of 1" ] || fail "drawing::mpi from the install"
  echo "ok: find_package(drawing COMPONENTS mpi)"
fi

pc_dir=$(dirname "$(find "$work/prefix" -name drawing.pc)")
pc() { PKG_CONFIG_PATH="$1" pkg-config "${@:2}"; }
pc "$pc_dir" --print-requires drawing | grep -qx "sdl2 >= 2.0.18" || fail "no minimum SDL version"
pc "$pc_dir" --cflags drawing | grep -q -- "-std=" && fail "the pkg-config flags choose a standard"
# shellcheck disable=SC2046
g++ -std=c++20 -DEXPECT_CXX20 -o "$work/app-pkg-config" "$consumer/app.cpp" \
  $(pc "$pc_dir" --cflags --libs drawing)
expect_frame "$work/app-pkg-config" "pkg-config, compiled as C++20"

# A library-only build (CTest's BUILD_TESTING=OFF, no examples) compiles the library and the
# programs (voxelmain, imagediff, merge) and nothing else; installed with absolute directories, its pkg-config file names them.
cmake -S "$source_dir" -B "$work/library" -DBUILD_TESTING=OFF -DDRAWING_BUILD_EXAMPLES=OFF \
  -DCMAKE_INSTALL_PREFIX="$work/absolute" -DCMAKE_INSTALL_LIBDIR="$work/absolute/lib64" \
  -DCMAKE_INSTALL_INCLUDEDIR="$work/absolute/headers" >/dev/null
cmake --build "$work/library" -j2 >/dev/null
built=$(find "$work/library" -type f \( -name '*.a' -o -perm -u+x \) ! -path '*/CMakeFiles/*' \
  -printf '%f\n' | sort | tr '\n' ' ')
# (and drawing::mpi where an MPI is installed: its compiler wrapper is the sign)
expected="imagediff libdrawing.a merge voxelmain "
command -v mpicxx >/dev/null && expected="imagediff libdrawing.a libdrawing_mpi.a merge voxelmain "
[ "$built" = "$expected" ] || fail "a library-only build made: $built"
cmake --install "$work/library" >/dev/null
[ "$(pc "$work/absolute/lib64/pkgconfig" --variable=libdir drawing)" = "$work/absolute/lib64" ] ||
  fail "wrong libdir with an absolute CMAKE_INSTALL_LIBDIR"
# shellcheck disable=SC2046
g++ -o "$work/app-absolute" "$consumer/app.cpp" \
  $(pc "$work/absolute/lib64/pkgconfig" --cflags --libs drawing)
expect_frame "$work/app-absolute" "library-only build, absolute install directories"

# The sanitizer preset installs nothing: its library needs the sanitizer runtime to link.
(cd "$source_dir" && cmake --preset asan -B "$work/asan" >/dev/null)
cmake --install "$work/asan" --prefix "$work/asan-prefix" >/dev/null
[ -z "$(find "$work/asan-prefix" -type f 2>/dev/null)" ] || fail "the asan preset installed files"
echo "ok: the asan preset installs nothing"

# With SDL2 missing, find_package(drawing QUIET) says "not found" and the configure goes on.
PKG_CONFIG_LIBDIR=/nonexistent cmake -S "$consumer/quiet" -B "$work/quiet" \
  -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON >"$work/quiet.log" ||
  fail "configure stopped: $(cat "$work/quiet.log")"
grep -q "drawing found: 0" "$work/quiet.log" || fail "package found without SDL2"
echo "ok: a missing dependency makes the package not found"

# A top-level build with testing on and no GoogleTest stops at configure, rather than build no
# test and let ctest pass.
if cmake -S "$source_dir" -B "$work/no-gtest" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$work/no-gtest.log" 2>&1; then
  fail "configured without GoogleTest"
fi
echo "ok: no GoogleTest, no configure"

