# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix threads), programs run under
# wine. Everything links statically, so a built program runs without DLLs beside it. The
# dependencies come from CMAKE_PREFIX_PATH, or else from scripts/windows-dependencies (which
# builds them the first time): cmake --preset windows needs no variable set by hand.
if(NOT CMAKE_PREFIX_PATH AND NOT DRAWING_WINDOWS_PREFIX)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-dependencies
                  OUTPUT_VARIABLE DRAWING_WINDOWS_PREFIX RESULT_VARIABLE status)
  string(REGEX MATCH "[^\n]+\n*$" DRAWING_WINDOWS_PREFIX "${DRAWING_WINDOWS_PREFIX}")
  string(STRIP "${DRAWING_WINDOWS_PREFIX}" DRAWING_WINDOWS_PREFIX)
  if(NOT status EQUAL 0 OR NOT IS_DIRECTORY "${DRAWING_WINDOWS_PREFIX}/lib")
    message(FATAL_ERROR "scripts/windows-dependencies failed (status ${status})")
  endif()
endif()
# CMake's trial builds read this file again: they are given the folder rather than look again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DRAWING_WINDOWS_PREFIX)
if(DRAWING_WINDOWS_PREFIX)
  list(APPEND CMAKE_PREFIX_PATH ${DRAWING_WINDOWS_PREFIX})
  # pkg-config sees the dependencies' files only, never the desktop's.
  set(ENV{PKG_CONFIG_LIBDIR} ${DRAWING_WINDOWS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
