# The suites that run on Windows (cross-built with mingw-w64 and run under wine by
# scripts/windows): those that need no child processes, X server tools, valgrind or shell
# scripts. The rest of the suite runs on Linux only, for now.
add_library(test_main STATIC TestMain.cpp)
target_link_libraries(test_main PUBLIC GTest::gtest)

add_executable(geometry_tests GeometryTest.cpp)
target_link_libraries(geometry_tests PRIVATE drawing test_main)
gtest_discover_tests(geometry_tests DISCOVERY_MODE PRE_TEST)

add_executable(rendering_helpers_tests RenderingHelpersTest.cpp)
target_include_directories(rendering_helpers_tests PRIVATE ${PROJECT_SOURCE_DIR}/examples)
target_link_libraries(rendering_helpers_tests PRIVATE drawing test_main)
gtest_discover_tests(rendering_helpers_tests DISCOVERY_MODE PRE_TEST)

add_executable(frame_clock_tests FrameClockTest.cpp)
target_link_libraries(frame_clock_tests PRIVATE drawing test_main)
gtest_discover_tests(frame_clock_tests DISCOVERY_MODE PRE_TEST)
