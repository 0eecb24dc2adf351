# Fails when a C++ file is not formatted as the repository's .clang-format says: every tracked file of the
# source tree, or the files given.
#
# cmake -DCLANG_FORMAT=<program> -DSOURCE_DIR=<repository> [-DFILES=<file;...>] -P QuillbeatFormatCheck.cmake
if(NOT FILES)
    execute_process(COMMAND git -C ${SOURCE_DIR} ls-files -- "*.cpp" "*.h"
        OUTPUT_VARIABLE tracked RESULT_VARIABLE listed OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT listed EQUAL 0)
        message(FATAL_ERROR "cannot list the tracked files of ${SOURCE_DIR}")
    endif()
    string(REPLACE "\n" ";" FILES "${tracked}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --style=file:${SOURCE_DIR}/.clang-format --dry-run --Werror ${FILES}
    WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE formatted ERROR_VARIABLE complaints)
if(NOT formatted EQUAL 0)
    # clang-format reports every difference; each file that is off is named once.
    string(REGEX MATCHALL "[^\n:]+:[0-9]+:[0-9]+: error: code should be clang-formatted" differences
        "${complaints}")
    set(offending "")
    foreach(difference ${differences})
        string(REGEX REPLACE ":[0-9]+:[0-9]+: error: .*" "" file "${difference}")
        list(APPEND offending "${file}")
    endforeach()
    if(NOT offending)
        message(FATAL_ERROR "clang-format failed:\n${complaints}")
    endif()
    list(REMOVE_DUPLICATES offending)
    list(JOIN offending "\n" report)
    message(FATAL_ERROR "not formatted as .clang-format says (clang-format -i them):\n${report}")
endif()
