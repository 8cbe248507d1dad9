# The page's part of the site: the shipped examples it prefills, copied
# from examples/ so that there is one copy of each; and the browser test.
set(page_examples pelvane2/input1.txt tarvel/input2.txt tarvelw/input.txt)
set(page_example_files "")
foreach(example IN LISTS page_examples)
  add_custom_command(OUTPUT ${site}/examples/${example}
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different
                             ${PROJECT_SOURCE_DIR}/examples/${example} ${site}/examples/${example}
                     DEPENDS ${PROJECT_SOURCE_DIR}/examples/${example} VERBATIM)
  list(APPEND page_example_files ${site}/examples/${example})
endforeach()
add_custom_target(page_examples ALL DEPENDS ${page_example_files})

# The page and run() in headless Chromium, against the reference build's
# native programs; skipped (77) without Chromium, its driver or Selenium.
if(BUILD_TESTING AND POINTLISTS_REFERENCE_BUILD)
  add_test(NAME Web.Browser
           COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/web/browser_test.py
                   ${site} ${POINTLISTS_REFERENCE_BUILD} ${CMAKE_CURRENT_BINARY_DIR}/browser)
  set_tests_properties(Web.Browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 RUN_SERIAL ON)
  # The web workflow run on its own: no default build to compare with.
  add_test(NAME Web.BrowserWithoutTheDefaultBuild
           COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/web/browser_test.py
                   ${site} ${CMAKE_CURRENT_BINARY_DIR}/absent ${CMAKE_CURRENT_BINARY_DIR}/browser-absent)
  set_tests_properties(Web.BrowserWithoutTheDefaultBuild PROPERTIES
    PASS_REGULAR_EXPRESSION "SKIPPED: no [^ ]*/absent/convexity/pelvane2: build the default preset first")
endif()
