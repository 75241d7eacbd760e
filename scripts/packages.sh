# Installs the Debian packages named as arguments when any is missing: with apt-get when run as
# root, otherwise by printing the exact command to run. Sourced by the other scripts.

ensure_packages() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing missing Debian packages: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building the library and its examples needs.
BUILD_PACKAGES=(cmake make g++ pkg-config libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core fonts-spleen libglm-dev
  libspng-dev libjpeg-dev libdeflate-dev zlib1g-dev libgif-dev)
# What running without a display needs: a virtual X server, and Mesa's EGL and software OpenGL,
# which SDL's offscreen driver uses for the window's OpenGL flag.
HEADLESS_PACKAGES=(xvfb xauth libegl-mesa0 libgl1-mesa-dri)
# What the real-desktop tests need: a window manager, tools that act on windows as a user does,
# and xmodmap to give typed characters keys of their own; for Wayland, sway with grim (the
# screen) and wtype (keys), and weston with the title bars SDL draws there through libdecor.
DESKTOP_TEST_PACKAGES=(openbox wmctrl xdotool x11-xserver-utils sway xwayland grim wtype weston
  libdecor-0-plugin-1-cairo)
# Everything else ./scripts/test builds with or calls: GoogleTest and Google Benchmark; the peers
# the benchmarks and tests measure against or decode with (libpng, stb, SDL_image, tinyobjloader,
# libimagequant,
# netpbm, pngcheck, zlib); ffmpeg, which records video and decodes it and GIFs back, and Pillow,
# another GIF decoder; NumPy, which reads light films back; models, textures and a photograph nobody here made
# (assimp-testmodels); xwd for screen dumps; nm and readelf; valgrind; clang-tidy,
# clang-format, cppcheck and python3 for static analysis; clang-14 and its runtime for fuzzing;
# git for the file lists; Wayland's protocol files and scanner for the presenting benchmark's plain
# wl_shm client.
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libstb-dev libsdl2-image-dev
  libtinyobjloader-dev libimagequant-dev zlib1g-dev x11-apps netpbm pngcheck binutils valgrind clang-tidy
  clang-format cppcheck python3 clang-14 libclang-rt-14-dev git assimp-testmodels ffmpeg python3-pil python3-numpy wayland-protocols
  libwayland-bin)
# What scripts/windows needs: mingw-w64 with posix threads, wine, apt-get source's unpacker, and
# xwininfo to list the windows on a screen that does not show the frame.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64 gcc-mingw-w64-x86-64 wine wine64 xvfb xauth dpkg-dev python3
  x11-utils)
# What scripts/web needs: Debian's emscripten (with its LLVM, binaryen and Node.js), apt-get
# source's unpacker, and for its tests Chromium, Pillow and ffmpeg (a GIF decoder not ours).
WEB_PACKAGES=(emscripten dpkg-dev python3 chromium python3-pil ffmpeg)
# What scripts/mpi needs: Open MPI (mpirun and its headers and library, which drawing::mpi is built
# with when they are installed) and ip, which makes the test's network namespaces.
MPI_PACKAGES=(openmpi-bin libopenmpi-dev iproute2 python3)
