# add_unit_test(NAME SOURCES file... [LIBRARIES library...] [DISCOVERY option...]): one GoogleTest
# program, registered with CTest under NAME; DISCOVERY options go to gtest_discover_tests (time
# limits, say). Sources are relative to the calling folder or absolute. The test sees only the
# folders of the libraries it links, as every layer does (cmake/layers.cmake).
find_package(GTest REQUIRED)
include(GoogleTest)

function(add_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;DISCOVERY" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
  gtest_discover_tests(${name} TEST_PREFIX "${name}." ${ARG_DISCOVERY})
endfunction()
