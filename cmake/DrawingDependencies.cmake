# Finds SDL2, GLM and libspng as the imported targets SDL2::SDL2, glm::glm and spng::spng: through the packages' own
# CMake configs first, through pkg-config where a package ships no config. Used both by the build
# and by the installed package config, so both resolve the dependencies the same way. The build
# stops when one is missing; the package config (DRAWING_DEPENDENCY_IS_OPTIONAL) reports "not
# found" instead.
include_guard(GLOBAL)

# SDL_GetTicks64, which the examples and the frame pacing of users' loops rely on, came in 2.0.18.
set(DRAWING_MIN_SDL2_VERSION 2.0.18)
if(DRAWING_DEPENDENCY_IS_OPTIONAL)
  set(drawing_required "")
else()
  set(drawing_required REQUIRED)
endif()

if(NOT TARGET SDL2::SDL2)
  find_package(SDL2 ${DRAWING_MIN_SDL2_VERSION} CONFIG QUIET)
endif()
if(NOT TARGET SDL2::SDL2)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(DRAWING_SDL2 ${drawing_required} QUIET IMPORTED_TARGET GLOBAL
                      sdl2>=${DRAWING_MIN_SDL2_VERSION})
  endif()
  if(TARGET PkgConfig::DRAWING_SDL2)
    add_library(SDL2::SDL2 ALIAS PkgConfig::DRAWING_SDL2)
  elseif(drawing_required)
    message(FATAL_ERROR "SDL2 ${DRAWING_MIN_SDL2_VERSION} or newer not found (Debian: libsdl2-dev)")
  endif()
endif()

if(NOT TARGET glm::glm)
  find_package(glm CONFIG QUIET)
endif()
if(NOT TARGET glm::glm)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(DRAWING_GLM ${drawing_required} QUIET IMPORTED_TARGET GLOBAL glm)
  endif()
  if(TARGET PkgConfig::DRAWING_GLM)
    add_library(glm::glm ALIAS PkgConfig::DRAWING_GLM)
  elseif(drawing_required)
    message(FATAL_ERROR "GLM not found (Debian: libglm-dev)")
  endif()
endif()
# libspng ships only a pkg-config file.
if(NOT TARGET spng::spng)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(DRAWING_SPNG ${drawing_required} QUIET IMPORTED_TARGET GLOBAL spng)
  endif()
  if(TARGET PkgConfig::DRAWING_SPNG)
    add_library(spng::spng ALIAS PkgConfig::DRAWING_SPNG)
  elseif(drawing_required)
    message(FATAL_ERROR "libspng not found (Debian: libspng-dev)")
  endif()
endif()
unset(drawing_required)
