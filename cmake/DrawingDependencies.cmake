# Finds SDL2 and GLM as the imported targets SDL2::SDL2 and glm::glm: through the packages' own
# CMake configs first, through pkg-config where a package ships no config. Used both by the build
# and by the installed package config, so both resolve the dependencies the same way.
include_guard(GLOBAL)

if(NOT TARGET SDL2::SDL2)
  find_package(SDL2 CONFIG QUIET)
endif()
if(NOT TARGET SDL2::SDL2)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(DRAWING_SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
  add_library(SDL2::SDL2 ALIAS PkgConfig::DRAWING_SDL2)
endif()

if(NOT TARGET glm::glm)
  find_package(glm CONFIG QUIET)
endif()
if(NOT TARGET glm::glm)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(DRAWING_GLM REQUIRED IMPORTED_TARGET GLOBAL glm)
  add_library(glm::glm ALIAS PkgConfig::DRAWING_GLM)
endif()
