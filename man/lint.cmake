# Runs mandoc -Tlint over PAGES and fails on any message, style hints
# included, but for those that depend on which other manuals the machine has
# ("referenced manual not found", an outdated mandoc.db).
execute_process(COMMAND ${MANDOC} -Tlint ${PAGES}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
string(REGEX REPLACE "[^\n]*(STYLE: referenced manual not found|outdated mandoc\\.db)[^\n]*\n?" ""
       remaining "${out}${err}")
if(NOT remaining STREQUAL "")
  message(FATAL_ERROR "mandoc -Tlint:\n${remaining}")
endif()
if(status GREATER 1)
  message(FATAL_ERROR "mandoc -Tlint ended with status ${status}")
endif()
list(LENGTH PAGES count)
message(STATUS "${count} manual pages are clean")
