# The unit tests of the Windows build, cross-compiled with GoogleTest's own
# sources (Debian's libgtest-dev puts them in /usr/src/googletest) and run
# under Wine by tools/wine-test.sh.
set(TRELK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree for the cross build")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${TRELK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Tests are picked by folder: the OS-neutral ones, tests/platform/windows/ and
# tests/support/windows/. Left out are the POSIX folders (posix/, dosbox/ at any
# depth) and the folders whose tests run the programs through /bin/sh, the
# POSIX harness or DOSBox: tests/e2e/, tests/examples/, tests/dosbox/;
# tests/windows/ holds the stand-ins of the end-to-end runs under Wine.
file(GLOB_RECURSE TEST_SOURCES CONFIGURE_DEPENDS tests/*.cpp)
list(FILTER TEST_SOURCES EXCLUDE REGEX ".*/tests/(e2e|examples|dosbox|windows)/.*")
list(FILTER TEST_SOURCES EXCLUDE REGEX ".*/tests/(.*/)?(posix|dosbox)/.*")
add_executable(trelk_tests ${TEST_SOURCES})
target_link_libraries(trelk_tests PRIVATE trelk_core trelkcon_core gtest gtest_main)
target_compile_definitions(trelk_tests PRIVATE TRELK_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TRELK_VERSION="${PROJECT_VERSION}")
add_dependencies(trelk_tests trelk trelkcon)

# Stand-in compiler and linker for the end-to-end runs under Wine.
add_executable(standin_clipper tests/windows/standin/clipper.cpp)
set_target_properties(standin_clipper PROPERTIES OUTPUT_NAME CLIPPER RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standin)
add_executable(standin_link tests/windows/standin/link.cpp)
set_target_properties(standin_link PROPERTIES OUTPUT_NAME LINK RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standin)
