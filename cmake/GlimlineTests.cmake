# glimline_add_test(NAME SOURCES... LIBS ...)
# One GoogleTest program per folder; every test runs on Qt's offscreen platform with its
# own device root under the build tree, so no test touches the user's registry.
function(glimline_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} device_test_main)
  glimline_discover_tests(${name} "" "" "")
endfunction()

# glimline_add_dense_screen_tests(NAME FILTER)
# The tests of program NAME that FILTER selects (a GoogleTest filter) run again on screens of
# two and of one and a half device pixels per logical pixel, named Scale2.* and Scale1.5.*.
function(glimline_add_dense_screen_tests name filter)
  foreach(scale 2 1.5)
    glimline_discover_tests(${name} "Scale${scale}." "${filter}" "QT_SCALE_FACTOR=${scale}")
  endforeach()
endfunction()

# The tests of a program registered with a name prefix, a filter and more environment.
function(glimline_discover_tests name prefix filter environment)
  set(filter_option)
  if(filter)
    set(filter_option TEST_FILTER ${filter})
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${prefix}"
    ${filter_option}
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      TIMEOUT 120
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GLIMLINE_DEVICE_ROOT=${CMAKE_BINARY_DIR}/test-device-root/${name};GLIMLINE_SERVICE_HOST=127.0.0.1:9;${environment}")
endfunction()
