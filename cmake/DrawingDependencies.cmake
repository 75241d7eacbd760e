# Finds SDL2, SDL2_ttf, GLM, libspng, libjpeg, libdeflate, zlib and giflib as the imported targets
# SDL2::SDL2, SDL2_ttf::SDL2_ttf, glm::glm, spng::spng, JPEG::JPEG, libdeflate::libdeflate,
# ZLIB::ZLIB and GIF::GIF (giflib through CMake's own module), and the platform's threads:
# through the packages' own CMake configs first, through pkg-config where a package ships no
# config. Used both by the build and by the installed package config, so both resolve the
# dependencies the same way. The build stops when one is missing; the package config
# (DRAWING_DEPENDENCY_IS_OPTIONAL) reports "not found" instead.
include_guard(GLOBAL)

# SDL_GetTicks64, which the examples and the frame pacing of users' loops rely on, came in 2.0.18.
set(DRAWING_MIN_SDL2_VERSION 2.0.18)
if(DRAWING_DEPENDENCY_IS_OPTIONAL)
  set(drawing_required "")
else()
  set(drawing_required REQUIRED)
endif()

# Makes `target` an alias of the pkg-config module `module`, unless a CMake package already made
# it; `missing` is the message when the module is not there either and the build needs it.
function(drawing_from_pkg_config target variable module missing)
  if(TARGET ${target})
    return()
  endif()
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(${variable} ${drawing_required} QUIET IMPORTED_TARGET GLOBAL ${module})
  endif()
  if(TARGET PkgConfig::${variable})
    add_library(${target} ALIAS PkgConfig::${variable})
  elseif(drawing_required)
    message(FATAL_ERROR "${missing}")
  endif()
endfunction()

if(NOT TARGET SDL2::SDL2)
  find_package(SDL2 ${DRAWING_MIN_SDL2_VERSION} CONFIG QUIET)
  # A static-only SDL2 (as built for Windows here) names its target SDL2::SDL2-static.
  if(TARGET SDL2::SDL2-static AND NOT TARGET SDL2::SDL2)
    add_library(SDL2::SDL2 ALIAS SDL2::SDL2-static)
  endif()
endif()
drawing_from_pkg_config(SDL2::SDL2 DRAWING_SDL2 sdl2>=${DRAWING_MIN_SDL2_VERSION}
                        "SDL2 ${DRAWING_MIN_SDL2_VERSION} or newer not found (Debian: libsdl2-dev)")
# Text: SDL_ttf 2.0.18 or newer sets a font's size after opening it.
if(NOT TARGET SDL2_ttf::SDL2_ttf)
  find_package(SDL2_ttf 2.0.18 CONFIG QUIET)
endif()
drawing_from_pkg_config(SDL2_ttf::SDL2_ttf DRAWING_SDL2_TTF SDL2_ttf>=2.0.18
                        "SDL2_ttf 2.0.18 or newer not found (Debian: libsdl2-ttf-dev)")
if(NOT TARGET glm::glm)
  find_package(glm CONFIG QUIET)
endif()
drawing_from_pkg_config(glm::glm DRAWING_GLM glm "GLM not found (Debian: libglm-dev)")
# libspng ships only a pkg-config file.
drawing_from_pkg_config(spng::spng DRAWING_SPNG spng "libspng not found (Debian: libspng-dev)")
# JPEG files are read through libjpeg-turbo.
drawing_from_pkg_config(JPEG::JPEG DRAWING_JPEG libjpeg "libjpeg not found (Debian: libjpeg-dev)")
# The PNG encoder's checksums: libdeflate's CRC-32 and Adler-32, zlib's joining of Adler-32s.
drawing_from_pkg_config(libdeflate::libdeflate DRAWING_DEFLATE libdeflate
                        "libdeflate not found (Debian: libdeflate-dev)")
drawing_from_pkg_config(ZLIB::ZLIB DRAWING_ZLIB zlib "zlib not found (Debian: zlib1g-dev)")
# GIF recording writes through giflib, which ships no pkg-config file or CMake config: CMake's
# own module finds it. The recorders' worker threads need the platform's threads.
if(NOT TARGET GIF::GIF)
  find_package(GIF 5 ${drawing_required} QUIET)
endif()
if(NOT TARGET GIF::GIF AND drawing_required)
  message(FATAL_ERROR "giflib 5 or newer not found (Debian: libgif-dev)")
endif()
find_package(Threads ${drawing_required} QUIET)
unset(drawing_required)
