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
# Its accessibility audit runs axe-core, installed for the test alone:
#   npm install --prefix build/web/test-tools axe-core@4
# It is injected by the test and never served with the site.
if(BUILD_TESTING AND POINTLISTS_REFERENCE_BUILD)
  add_test(NAME Web.Browser
           COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/web/browser_test.py
                   ${site} ${POINTLISTS_REFERENCE_BUILD} ${CMAKE_CURRENT_BINARY_DIR}/browser)
  set_tests_properties(Web.Browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 RUN_SERIAL ON
    ENVIRONMENT AXE_CORE=${CMAKE_BINARY_DIR}/test-tools/node_modules/axe-core/axe.min.js)
endif()

# The manual pages, rendered for the site at build time; tarvelw shares
# tarvel's. One small style sheet serves them all.
find_program(MANDOC mandoc)
if(NOT MANDOC)
  message(FATAL_ERROR "The site's manual pages are rendered by mandoc: apt-get install mandoc")
endif()
set(page_manuals "")
foreach(manual pelvane2 tarvel pointplot)
  set(source ${PROJECT_SOURCE_DIR}/man/${manual}.1)
  add_custom_command(OUTPUT ${site}/manual/${manual}.html
                     COMMAND ${CMAKE_COMMAND} -DMANDOC=${MANDOC} -DSOURCE=${source}
                             -DOUTPUT=${site}/manual/${manual}.html
                             -P ${CMAKE_CURRENT_SOURCE_DIR}/manual_page.cmake
                     DEPENDS ${source} ${CMAKE_CURRENT_SOURCE_DIR}/manual_page.cmake VERBATIM)
  list(APPEND page_manuals ${site}/manual/${manual}.html)
endforeach()
add_custom_command(OUTPUT ${site}/manual/manual.css
                   COMMAND ${CMAKE_COMMAND} -E copy_if_different
                           ${CMAKE_CURRENT_SOURCE_DIR}/manual.css ${site}/manual/manual.css
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/manual.css VERBATIM)
add_custom_target(page_manuals ALL DEPENDS ${page_manuals} ${site}/manual/manual.css)
