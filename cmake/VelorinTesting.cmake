# velorin_add_gtest(<target>): links a GoogleTest executable and registers it
# with CTest. Three kinds of build run the tests:
#
#  - native: every test case becomes its own CTest test;
#  - the Windows build: each test executable runs whole under Wine (its
#    CMAKE_CROSSCOMPILING_EMULATOR, cmake/wine-run.sh), inside the Wine
#    session that the `wine_session` fixture provides;
#  - a Linux cross build (aarch64, s390x, i686): the programs run under qemu's
#    user-mode emulation (its CMAKE_CROSSCOMPILING_EMULATOR), every test case
#    its own CTest test as natively. The test programs know it:
#    tests/support/emulation.h (RunningUnderEmulator, VELORIN_SKIP_UNDER_EMULATOR)
#    and the child processes started through tests/tools/run_program.h, which
#    start the build's own programs under the same emulator.
#
# Tests find the project's files through VELORIN_TEST_DATA_DIR (the project's
# data/ folder) and VELORIN_TEST_FILES_DIR (tests/data/), given as paths the
# test program itself can open: Wine maps the Linux root to drive Z:.
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(VELORIN_TESTS_UNDER_WINE TRUE)
else()
  set(VELORIN_TESTS_UNDER_WINE FALSE)
endif()
if(CMAKE_CROSSCOMPILING AND NOT WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
  set(VELORIN_TESTS_UNDER_EMULATOR TRUE)
else()
  set(VELORIN_TESTS_UNDER_EMULATOR FALSE)
endif()

function(velorin_project_path_for_tests out path)
  if(VELORIN_TESTS_UNDER_WINE)
    string(REPLACE "/" "\\\\" win "${path}")
    set(${out} "Z:${win}" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()

# The emulator that runs this build's programs, as the C++ initialiser list of
# its words ("/usr/bin/qemu-i386","-L","/usr/i686-linux-gnu",...) for the
# compile definition VELORIN_TEST_EMULATOR; empty when the tests run natively
# (or under Wine, which tests/support/emulation.h does not count).
function(velorin_test_emulator_initialiser out)
  set(words "")
  if(VELORIN_TESTS_UNDER_EMULATOR)
    # The child processes are started with execv, which searches no PATH.
    list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 program)
    if(NOT IS_ABSOLUTE "${program}")
      find_program(VELORIN_EMULATOR_PROGRAM "${program}" NO_CACHE REQUIRED)
      set(program "${VELORIN_EMULATOR_PROGRAM}")
    endif()
    set(arguments ${CMAKE_CROSSCOMPILING_EMULATOR})
    list(REMOVE_AT arguments 0)
    set(words "\"${program}\"")
    foreach(argument IN LISTS arguments)
      string(APPEND words ",\"${argument}\"")
    endforeach()
  endif()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

function(velorin_add_gtest target)
  target_link_libraries(${target} PRIVATE gtest_main gmock)
  velorin_project_path_for_tests(data_dir "${PROJECT_SOURCE_DIR}/data")
  velorin_project_path_for_tests(files_dir "${PROJECT_SOURCE_DIR}/tests/data")
  target_compile_definitions(${target} PRIVATE
    "VELORIN_TEST_DATA_DIR=\"${data_dir}\""
    "VELORIN_TEST_FILES_DIR=\"${files_dir}\"")
  if(VELORIN_TESTS_UNDER_WINE)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine_session RESOURCE_LOCK velorin_display TIMEOUT 900)
  elseif(CMAKE_CROSSCOMPILING AND NOT VELORIN_TESTS_UNDER_EMULATOR)
    # Nothing here can run the programs (no qemu): the build still succeeds,
    # and the tests fail when run.
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
