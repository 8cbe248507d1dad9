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

pointlists_web_unit_tests(textfiles_tests ${textfiles_test_sources})
target_link_libraries(textfiles_tests PRIVATE textfiles program_harness GTest::gtest_main)

pointlists_web_unit_tests(hull_tests hull_test.cc)
target_link_libraries(hull_tests PRIVATE hull GTest::gtest_main)

# The software arithmetic's own tests; its comparison with the x87 unit
# skips itself, as on every machine without one.
pointlists_web_unit_tests(extended_backends_tests extended_backends_test.cc wide_integer_test.cc)
target_link_libraries(extended_backends_tests PRIVATE pointlists_options GTest::gtest_main)

# The arithmetic's bits, for the comparison below.
add_executable(extended_digest extended_digest.cc)
target_link_libraries(extended_digest PRIVATE pointlists_options)
pointlists_web_module(extended_digest)

# The wrapper under node: traps, error numbers, the promises of a run.
add_test(NAME Web.RunWrapper
         COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --test ${PROJECT_SOURCE_DIR}/web/run_test.mjs)
set_tests_properties(Web.RunWrapper PROPERTIES ENVIRONMENT BUILD_DIR=${CMAKE_BINARY_DIR})

find_package(Python3 COMPONENTS Interpreter REQUIRED)
find_program(XMLLINT xmllint)
if(NOT XMLLINT)
  set(XMLLINT "")
endif()

# These programs, through web/run-node.mjs, against the default build's:
# its comparison of builds and the pictures' test, each run both ways.
# Skipped (77) when the default build is not there.
set(run_node ${CMAKE_CROSSCOMPILING_EMULATOR} ${PROJECT_SOURCE_DIR}/web/run-node.mjs)
list(JOIN run_node " " run_node_words)
set(reference_comparison ${POINTLISTS_REFERENCE_BUILD}/tests/build_comparison_tests)
add_test(NAME Web.SameResultsAsTheDefaultBuild
         COMMAND sh -c "test -x \"$0\" || { echo \"no $0: build the default preset first\"; exit 77; }; exec \"$0\""
                 ${reference_comparison})
set_tests_properties(Web.SameResultsAsTheDefaultBuild PROPERTIES
  SKIP_RETURN_CODE 77 TIMEOUT 900
  ENVIRONMENT "POINTLISTS_COMPARED_BUILD=${CMAKE_BINARY_DIR};POINTLISTS_EMULATOR=${run_node_words}")
add_test(NAME Web.SamePicturesAsTheDefaultBuild
         COMMAND sh -c "test -x \"$0\" || { echo \"no $0: build the default preset first\"; exit 77; }; exec \"$@\""
                 ${POINTLISTS_REFERENCE_BUILD}/pointplot/pointplot
                 ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/pointplot_test.py
                 ${CMAKE_BINARY_DIR}/pointplot/pointplot.wasm ${CMAKE_BINARY_DIR}/hull/tarvel.wasm
                 ${CMAKE_BINARY_DIR}/convexity/pelvane2.wasm "${XMLLINT}"
                 ${run_node})
set_tests_properties(Web.SamePicturesAsTheDefaultBuild PROPERTIES
  SKIP_RETURN_CODE 77
  ENVIRONMENT "POINTPLOT_REFERENCE_BUILD=${POINTLISTS_REFERENCE_BUILD};POINTPLOT_TEXT_NAMES_ONLY=1")

# tarvel(1)'s web-debug recipe against this build, which is that recipe's
# build; manual_web_locations writes this build's stop into the page.
if(POINTLISTS_WEB_DWARF)
  add_test(NAME Web.DebugRecipeInTheManual
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/web/debug_recipe.py
                   ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(Web.DebugRecipeInTheManual PROPERTIES SKIP_RETURN_CODE 77)
  add_custom_target(manual_web_locations
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/web/debug_recipe.py --update
            ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}
    DEPENDS program_links
    COMMENT "Writing this build's stop in the web-debug recipe into tarvel(1)"
    VERBATIM)
endif()

# The npm package installed into an empty project and run by a consumer
# under node, against the default build's programs; its TypeScript
# declarations under tsc --strict. Skipped (77) without npm, the default
# build or, for the declarations, tsc.
foreach(part run types)
  if(part STREQUAL "run")
    set(name Web.NpmPackageGivesTheNativeBytes)
  else()
    set(name Web.NpmPackageTypesUnderStrictTsc)
  endif()
  add_test(NAME ${name}
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/web/npm_package_test.py
                   ${CMAKE_BINARY_DIR}/package ${POINTLISTS_REFERENCE_BUILD}
                   ${PROJECT_SOURCE_DIR}/examples ${part} ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
