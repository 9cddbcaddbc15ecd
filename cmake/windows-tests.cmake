# The unit tests of the Windows build, cross-compiled with GoogleTest's own
# sources (Debian's libgtest-dev puts them in /usr/src/googletest) and run
# under Wine by tools/wine-test.sh. Tests that need POSIX, /bin/sh or DOSBox
# are left out; tests/windows/ holds the tests of the Windows host layer.
set(TRELK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree for the cross build")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${TRELK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB_RECURSE TEST_SOURCES CONFIGURE_DEPENDS tests/*.cpp)
list(FILTER TEST_SOURCES EXCLUDE REGEX ".*/tests/windows/standin/.*")
# Left out: the tests that need POSIX, /bin/sh scripts or DOSBox, known by
# what they include (POSIX headers, the POSIX host test helpers); DOSBox runs
# and the runs of the programs through the POSIX harness come with them.
set(TRELK_POSIX_TEST_INCLUDE
    "#include [<\"](unistd|poll|spawn|fcntl|dirent|sys/[a-z]+|tests/platform/HostTempDir|tests/support/ProgramRun|tests/e2e/E2eHarness)\\.h[>\"]")
set(TRELK_POSIX_TESTS "")
foreach(source ${TEST_SOURCES})
  file(STRINGS ${source} posix_lines REGEX "${TRELK_POSIX_TEST_INCLUDE}")
  if(posix_lines)
    list(APPEND TRELK_POSIX_TESTS ${source})
  endif()
endforeach()
list(REMOVE_ITEM TEST_SOURCES ${TRELK_POSIX_TESTS})
add_executable(trelk_tests ${TEST_SOURCES})
target_link_libraries(trelk_tests PRIVATE trelk_core trelkcon_core gtest gtest_main)
target_compile_definitions(trelk_tests PRIVATE TRELK_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TRELK_VERSION="${PROJECT_VERSION}")
add_dependencies(trelk_tests trelk trelkcon)

# Stand-in compiler and linker for the end-to-end runs under Wine.
add_executable(standin_clipper tests/windows/standin/clipper.cpp)
set_target_properties(standin_clipper PROPERTIES OUTPUT_NAME CLIPPER RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standin)
add_executable(standin_link tests/windows/standin/link.cpp)
set_target_properties(standin_link PROPERTIES OUTPUT_NAME LINK RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standin)
