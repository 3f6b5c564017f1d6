# glimline_add_test(NAME SOURCES... LIBS ... [FILTER filter])
# One GoogleTest program per folder; every test runs on Qt's offscreen platform with its
# own device root under the build tree, so no test touches the user's registry. FILTER (a
# GoogleTest filter) leaves out tests that are registered again with another environment.
function(glimline_add_test name)
  cmake_parse_arguments(ARG "" "FILTER" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} device_test_main)
  glimline_discover_tests(${name} "" "${ARG_FILTER}" "")
endfunction()

# glimline_add_dense_screen_tests(NAME FILTER)
# The tests of program NAME that FILTER selects (a GoogleTest filter) run again on screens of
# two and of one and a half device pixels per logical pixel, named Scale2.* and Scale1.5.*.
function(glimline_add_dense_screen_tests name filter)
  foreach(scale 2 1.5)
    glimline_discover_tests(${name} "Scale${scale}." "${filter}" "QT_SCALE_FACTOR=${scale}")
  endforeach()
endfunction()

# The tests of a program registered with a name prefix, a filter and more environment, each
# given 120 seconds (or the seconds that follow the environment).
# gtest_discover_tests would pass only the first variable of a test's environment on, so the
# environment is set by a script of our own that ctest runs after the discovered tests are in.
function(glimline_discover_tests name prefix filter environment)
  set(timeout 120)
  if(ARGC GREATER 4)
    set(timeout ${ARGV4})
  endif()
  set(filter_option)
  if(filter)
    set(filter_option TEST_FILTER ${filter})
  endif()
  string(MAKE_C_IDENTIFIER "${name}_${prefix}_tests" test_list)
  gtest_discover_tests(${name}
    TEST_PREFIX "${prefix}"
    ${filter_option}
    TEST_LIST ${test_list}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${timeout})
  set(all_environment
      "QT_QPA_PLATFORM=offscreen;GLIMLINE_DEVICE_ROOT=${CMAKE_BINARY_DIR}/test-device-root/${name};GLIMLINE_SERVICE_HOST=127.0.0.1:9;${environment}")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${test_list}_environment.cmake)
  file(WRITE ${script} "foreach(test IN LISTS ${test_list})
  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"${all_environment}\")
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
