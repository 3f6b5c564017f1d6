# glimline_add_test(NAME SOURCES... LIBS ...)
# One GoogleTest program per folder; every test runs on Qt's offscreen platform with its
# own device root under the build tree, so no test touches the user's registry.
function(glimline_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} device_test_main)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      TIMEOUT 120
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GLIMLINE_DEVICE_ROOT=${CMAKE_BINARY_DIR}/test-device-root/${name};GLIMLINE_SERVICE_HOST=127.0.0.1:9")
endfunction()
