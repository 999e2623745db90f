# The include rule of the platform layer: platform/internal/ holds what the
# platform's own sources share (signal clean-up, program start, directory
# lookups), and code above platform/ never includes it. Run with
# cmake -DSOURCE_DIR=<the source tree> -P include_rules.cmake (a test does),
# or include()d with SOURCE_DIR set (the configuration does).
set(above_platform)
foreach(dir make doscmd doscc screen greet fuzz tests examples)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h ${SOURCE_DIR}/${dir}/*.c)
  list(APPEND above_platform ${found})
endforeach()
set(broken)
foreach(source IN LISTS above_platform)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]platform/internal/")
  if(includes)
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
    list(APPEND broken "${shown}: ${includes}")
  endif()
endforeach()
if(broken)
  list(JOIN broken "\n  " lines)
  message(FATAL_ERROR "platform/internal/ is for the platform's own sources, but it is included by:\n  ${lines}")
endif()
