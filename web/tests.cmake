# The WebAssembly build's tests, under node (the toolchain's emulator).
#
# Unit tests: those that need no process and no signal. A death test
# (it forks) is skipped with its reason (tests/death_tests.h).
set(pointlists_web_test_options -sEXIT_RUNTIME=1 -sUSE_OFFSET_CONVERTER=1)
function(pointlists_web_unit_tests target)
  add_executable(${target} ${ARGN})
  target_link_options(${target} PRIVATE ${pointlists_web_test_options})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
endfunction()

add_library(program_harness STATIC ${CMAKE_CURRENT_SOURCE_DIR}/program_harness.cc)
target_link_libraries(program_harness PUBLIC pointlists_options)

pointlists_web_unit_tests(textfiles_tests
  error_numbers_test.cc
  number_text_test.cc
  fixed_text_test.cc
  powers_of_ten_test.cc
  run_frame_test.cc
  text_stream_test.cc)
target_link_libraries(textfiles_tests PRIVATE textfiles program_harness GTest::gtest_main)

pointlists_web_unit_tests(hull_tests hull_test.cc)
target_link_libraries(hull_tests PRIVATE hull GTest::gtest_main)

# The software arithmetic's own tests; its comparison with the x87 unit
# skips itself, as on every machine without one.
pointlists_web_unit_tests(extended_backends_tests extended_backends_test.cc wide_integer_test.cc)
target_link_libraries(extended_backends_tests PRIVATE pointlists_options GTest::gtest_main)
