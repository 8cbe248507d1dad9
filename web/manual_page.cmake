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
set(html "${before}${statuses}${after}")
# Landmarks and a language, for readers that go by them.
string(REPLACE "<html>" "<html lang=\"en\">" html "${html}")
string(REPLACE "<title>" "<link rel=\"icon\" href=\"../favicon.svg\" type=\"image/svg+xml\"/>\n  <title>"
       html "${html}")
string(REPLACE "<body>" "<body>\n<nav><a href=\"../index.html\">Back to the page</a></nav>" html
       "${html}")
string(REPLACE "<table class=\"head\">" "<header><table class=\"head\">" html "${html}")
string(FIND "${html}" "</table>" head_end)
string(SUBSTRING "${html}" 0 ${head_end} head)
string(SUBSTRING "${html}" ${head_end} -1 rest)
string(REGEX REPLACE "^</table>" "</table></header>" rest "${rest}")
set(html "${head}${rest}")
string(REPLACE "<div class=\"manual-text\">" "<main class=\"manual-text\">" html "${html}")
string(REPLACE "</div>\n<table class=\"foot\">" "</main>\n<footer><table class=\"foot\">" html
       "${html}")
string(REPLACE "</table>\n</body>" "</table></footer>\n</body>" html "${html}")

# The pages with a list of statuses must carry what the page links to.
if(statuses MATCHES "<dt>" OR html MATCHES "<dt id=\"status-")
  foreach(anchor status-106 status-201 status-system location)
    if(NOT html MATCHES "id=\"${anchor}\"")
      message(FATAL_ERROR "${SOURCE}: no ${anchor} line in EXIT STATUS for the page to link to")
    endif()
  endforeach()
endif()
file(WRITE ${OUTPUT} "${html}")
