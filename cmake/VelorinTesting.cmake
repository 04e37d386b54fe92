# velorin_add_gtest(<target>): links a GoogleTest executable and registers it
# with CTest. Natively every test case becomes its own CTest test; the Windows
# build runs each test executable whole under Wine (the emulator), inside the
# Wine session that the `wine_session` fixture provides.
#
# Tests find the project's files through VELORIN_TEST_DATA_DIR (the project's
# data/ folder) and VELORIN_TEST_FILES_DIR (tests/data/), given as paths the
# test program itself can open: Wine maps the Linux root to drive Z:.
function(velorin_project_path_for_tests out path)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    string(REPLACE "/" "\\\\" win "${path}")
    set(${out} "Z:${win}" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()

function(velorin_add_gtest target)
  target_link_libraries(${target} PRIVATE gtest_main gmock)
  velorin_project_path_for_tests(data_dir "${PROJECT_SOURCE_DIR}/data")
  velorin_project_path_for_tests(files_dir "${PROJECT_SOURCE_DIR}/tests/data")
  target_compile_definitions(${target} PRIVATE
    "VELORIN_TEST_DATA_DIR=\"${data_dir}\""
    "VELORIN_TEST_FILES_DIR=\"${files_dir}\"")
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine_session RESOURCE_LOCK velorin_display TIMEOUT 900)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
