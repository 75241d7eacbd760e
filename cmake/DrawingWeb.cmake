# The browser build's options (emscripten): what the library is compiled with, and the link
# options every program linked with it gets, so that it is a working page. Included by
# drawing/CMakeLists.txt; installed programs get the same through the package's targets.
#   DRAWING_WEB_ASYNCIFY (ON)  a program's own while loop works as on the desktop: renderFrame
#                              gives the browser its turn (ASYNCIFY). OFF builds smaller and
#                              faster pages, whose programs run their frames with DrawingFrameLoop.
#   DRAWING_WEB_THREADS (ON)   threads (the recorders' workers, a program's own): the page then
#                              needs cross-origin isolation, and shows its frame through a copy out
#                              of the shared memory. OFF (against an SDL2 built without threads,
#                              which the toolchain finds) needs no isolation and shows the frame in
#                              place; starting a thread fails there.
include_guard(GLOBAL)
option(DRAWING_WEB_ASYNCIFY "In the browser, let programs keep their own loop (ASYNCIFY)" ON)
option(DRAWING_WEB_THREADS "In the browser, build with threads (pages need cross-origin isolation)"
       ON)

# Gives `target` (the library) the browser's options; `shell` is the page around the canvas,
# which an installed package takes from its own share/drawing folder.
function(drawing_web_options target shell)
  target_compile_definitions(${target} PRIVATE
                             DRAWING_WEB_ASYNCIFY=$<BOOL:${DRAWING_WEB_ASYNCIFY}>)
  target_compile_options(${target} PUBLIC -fexceptions)
  set(page "$<BUILD_INTERFACE:${shell}>$<INSTALL_INTERFACE:$<INSTALL_PREFIX>/${CMAKE_INSTALL_DATADIR}/drawing/shell.html>")
  # A program is linked again when the page changes.
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_DEPENDS "$<BUILD_INTERFACE:${shell}>")
  # Exceptions, a growing memory, the end of main ending the runtime (so "Exiting" and the page's
  # end are seen), the files a page's program saves reached through FS, and the page around the
  # canvas (not minified: Debian's emscripten 3.1.6 fails at it).
  target_link_options(${target} PUBLIC -fexceptions -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
                      -sMAXIMUM_MEMORY=2GB -sEXPORTED_RUNTIME_METHODS=FS -sMINIFY_HTML=0
                      "SHELL:--shell-file ${page}"
                      $<$<BOOL:${DRAWING_WEB_ASYNCIFY}>:-sASYNCIFY>
                      $<$<BOOL:${DRAWING_WEB_ASYNCIFY}>:-sASYNCIFY_STACK_SIZE=65536>)
  # Threads, each on a worker of the page's. A thread's worker is ready at once only if the page
  # started it with the page (a pool); one made later starts only when the program next gives the
  # page its turn, so a thread waited on before that never runs. The pool is two workers: SDL's
  # timer thread, which SDL_Init starts and SDL_Quit waits on, and the library's own worker (a GIF
  # recording's). A program that starts threads of its own and waits on them sets its target's
  # DRAWING_WEB_WORKERS to the whole pool (those two included), as the ray tracing examples do.
  if(DRAWING_WEB_THREADS)
    target_compile_options(${target} PUBLIC -pthread)
    set(workers "$<TARGET_PROPERTY:DRAWING_WEB_WORKERS>")
    target_link_options(${target} PUBLIC -pthread -Wno-pthreads-mem-growth
                        "-sPTHREAD_POOL_SIZE=$<IF:$<BOOL:${workers}>,${workers},2>")
  endif()
endfunction()

# Installs what an outside project needs to build pages against the installed library: the page,
# the toolchain that finds everything (DrawingWebToolchain.cmake beside the package's config) and,
# when the build was configured through that toolchain, the dependencies it found, so that the
# install stands alone.
function(drawing_web_install shell cmake_dir)
  install(FILES ${shell} DESTINATION ${CMAKE_INSTALL_DATADIR}/drawing)
  file(RELATIVE_PATH to_prefix /${cmake_dir} /)
  set(prefix_file ${CMAKE_CURRENT_BINARY_DIR}/DrawingWebPrefix.cmake)
  file(WRITE ${prefix_file} "# Where the installed browser package's dependencies lie: its own prefix.\n"
                            "get_filename_component(DRAWING_WEB_PREFIX \"\${CMAKE_CURRENT_LIST_DIR}/${to_prefix}\" ABSOLUTE)\n")
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/DrawingWebToolchain.cmake ${prefix_file}
          DESTINATION ${cmake_dir})
  if(DRAWING_WEB_PREFIX)
    install(DIRECTORY ${DRAWING_WEB_PREFIX}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
    install(DIRECTORY ${DRAWING_WEB_PREFIX}/lib/ DESTINATION ${CMAKE_INSTALL_LIBDIR})
    # A build without threads carries the SDL2 built without them.
    if(NOT DRAWING_WEB_THREADS AND IS_DIRECTORY ${DRAWING_WEB_PREFIX}/no-threads)
      install(DIRECTORY ${DRAWING_WEB_PREFIX}/no-threads/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
      install(DIRECTORY ${DRAWING_WEB_PREFIX}/no-threads/lib/ DESTINATION ${CMAKE_INSTALL_LIBDIR})
    endif()
    # Some of the dependencies' pkg-config and CMake files name the folder they were built into:
    # they are made to name the install instead (the pkg-config files, relative to themselves).
    file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
    install(CODE "
      set(lib \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\")
      file(GLOB_RECURSE files \"\${lib}/pkgconfig/*.pc\" \"\${lib}/cmake/*.cmake\")
      foreach(file IN LISTS files)
        file(READ \${file} text)
        foreach(built IN ITEMS \"${DRAWING_WEB_PREFIX}/no-threads\" \"${DRAWING_WEB_PREFIX}\")
          if(file MATCHES [[[.]pc$]])
            string(REPLACE \"\${built}\" \"\\\${pcfiledir}/${pc_to_prefix}\" text \"\${text}\")
          else()
            string(REPLACE \"\${built}\" \"\${CMAKE_INSTALL_PREFIX}\" text \"\${text}\")
          endif()
        endforeach()
        file(WRITE \${file} \"\${text}\")
      endforeach()")
  endif()
endfunction()
