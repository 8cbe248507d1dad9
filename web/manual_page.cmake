# One manual page as HTML for the site: mandoc's rendering, with an anchor
# on each exit status's line (status-NNN; status-system for the system's
# own numbers) and on the paragraph that explains a stop's location, so
# that the page can link to them.
#   cmake -DMANDOC=... -DSOURCE=page.1 -DOUTPUT=page.html -P manual_page.cmake
execute_process(COMMAND ${MANDOC} -T html -O style=manual.css,man=%N.html ${SOURCE}
                OUTPUT_VARIABLE html RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "mandoc failed on ${SOURCE}")
endif()

string(FIND "${html}" "id=\"EXIT_STATUS\"" status_start)
if(status_start LESS 0)
  message(FATAL_ERROR "${SOURCE} has no EXIT STATUS")
endif()
string(SUBSTRING "${html}" 0 ${status_start} before)
string(SUBSTRING "${html}" ${status_start} -1 statuses)
string(FIND "${statuses}" "</section>" status_end)
string(SUBSTRING "${statuses}" ${status_end} -1 after)
string(SUBSTRING "${statuses}" 0 ${status_end} statuses)
string(REGEX REPLACE "<dt>([0-9]+)</dt>" "<dt id=\"status-\\1\">\\1</dt>" statuses "${statuses}")
string(REGEX REPLACE "<dt>(2, 13, [^<]*)</dt>" "<dt id=\"status-system\">\\1</dt>" statuses
       "${statuses}")
string(REPLACE "<p class=\"Pp\">The location LLLLLLLL" "<p class=\"Pp\" id=\"location\">The location LLLLLLLL"
       statuses "${statuses}")
string(REPLACE "<body>" "<body>\n<p class=\"back\"><a href=\"../index.html\">Back to the page</a></p>"
       html "${before}${statuses}${after}")

# The pages with a list of statuses must carry what the page links to.
if(statuses MATCHES "<dt>" OR html MATCHES "<dt id=\"status-")
  foreach(anchor status-106 status-201 status-system location)
    if(NOT html MATCHES "id=\"${anchor}\"")
      message(FATAL_ERROR "${SOURCE}: no ${anchor} line in EXIT STATUS for the page to link to")
    endif()
  endforeach()
endif()
file(WRITE ${OUTPUT} "${html}")
