# The browser build's toolchain: Debian's emscripten, with the library's dependencies (built for
# it from Debian's sources) found without a variable set by hand. In a checkout it asks
# scripts/web-dependencies for them (which builds them the first time, in about 5 minutes);
# installed beside the browser package's config, it uses those installed with the package.
#   cmake --preset web                                         the checkout's own pages
#   emcmake cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=PREFIX/lib/cmake/drawing/DrawingWebToolchain.cmake
#                                                              an outside project's (or --toolchain
#                                                              in place of emcmake's -D)
if(NOT DRAWING_WEB_PREFIX AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/DrawingWebPrefix.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/DrawingWebPrefix.cmake)
elseif(NOT DRAWING_WEB_PREFIX)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/web-dependencies
                  OUTPUT_VARIABLE DRAWING_WEB_PREFIX RESULT_VARIABLE status)
  string(REGEX MATCH "[^\n]+\n*$" DRAWING_WEB_PREFIX "${DRAWING_WEB_PREFIX}")
  string(STRIP "${DRAWING_WEB_PREFIX}" DRAWING_WEB_PREFIX)
  if(NOT status EQUAL 0 OR NOT IS_DIRECTORY "${DRAWING_WEB_PREFIX}/lib")
    message(FATAL_ERROR "scripts/web-dependencies failed (status ${status})")
  endif()
endif()
# CMake's trial builds read this file again: they are given the folder rather than look again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DRAWING_WEB_PREFIX)

if(NOT DRAWING_EMSCRIPTEN_ROOT)
  execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE DRAWING_EMSCRIPTEN_ROOT
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "emscripten not found (Debian: emscripten)")
  endif()
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DRAWING_EMSCRIPTEN_ROOT)
include(${DRAWING_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

list(APPEND CMAKE_FIND_ROOT_PATH ${DRAWING_WEB_PREFIX})
# pkg-config sees the dependencies' files only, never the desktop's. A build without threads
# (DRAWING_WEB_THREADS=OFF) finds the SDL2 built without them first.
set(DRAWING_WEB_PREFIXES ${DRAWING_WEB_PREFIX})
if(DEFINED DRAWING_WEB_THREADS AND NOT DRAWING_WEB_THREADS
   AND IS_DIRECTORY ${DRAWING_WEB_PREFIX}/no-threads)
  list(PREPEND DRAWING_WEB_PREFIXES ${DRAWING_WEB_PREFIX}/no-threads)
endif()
list(APPEND CMAKE_PREFIX_PATH ${DRAWING_WEB_PREFIXES})
list(TRANSFORM DRAWING_WEB_PREFIXES APPEND /lib/pkgconfig OUTPUT_VARIABLE pkg_config_folders)
string(REPLACE ";" ":" pkg_config_folders "${pkg_config_folders}")
set(ENV{PKG_CONFIG_LIBDIR} ${pkg_config_folders})
set(ENV{PKG_CONFIG_PATH} "")
# emscripten's tools, which every compile and link runs: its JavaScript tools need Debian's
# Node.js modules whatever node is found, and the dependencies' own emscripten configuration
# (when they have one) is used for the rest as for them.
if(DEFINED ENV{NODE_PATH})
  set(DRAWING_WEB_ENVIRONMENT NODE_PATH=$ENV{NODE_PATH})
else()
  set(DRAWING_WEB_ENVIRONMENT NODE_PATH=/usr/share/nodejs)
endif()
if(EXISTS ${DRAWING_WEB_PREFIX}/em-config)
  list(APPEND DRAWING_WEB_ENVIRONMENT EM_CONFIG=${DRAWING_WEB_PREFIX}/em-config)
endif()
foreach(language C CXX)
  set(CMAKE_${language}_COMPILER_LAUNCHER env ${DRAWING_WEB_ENVIRONMENT})
  set(CMAKE_${language}_LINKER_LAUNCHER env ${DRAWING_WEB_ENVIRONMENT})
endforeach()
foreach(setting IN LISTS DRAWING_WEB_ENVIRONMENT)
  string(REGEX MATCH "^[^=]+" name "${setting}")
  string(REGEX REPLACE "^[^=]+=" "" value "${setting}")
  set(ENV{${name}} "${value}")
endforeach()
