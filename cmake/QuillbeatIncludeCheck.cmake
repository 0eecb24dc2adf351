# Fails when a file under ROOT includes through a parent folder ("../"): such an include resolves next to
# the including file, past the layer's own include folder, so it would cross the layers unseen.
#
# cmake -DROOT=<folder> -P QuillbeatIncludeCheck.cmake
file(GLOB_RECURSE sources LIST_DIRECTORIES false ${ROOT}/*.cpp ${ROOT}/*.h)
set(found "")
foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
        if(line MATCHES "[<\"]([^\">]*)[\">]")
            set(path ${CMAKE_MATCH_1})
            if(path MATCHES "(^|/)\\.\\.(/|$)")
                file(RELATIVE_PATH shown ${ROOT} ${source})
                list(APPEND found "${shown}: ${line}")
            endif()
        endif()
    endforeach()
endforeach()
if(found)
    list(JOIN found "\n" report)
    message(FATAL_ERROR "include through a parent folder:\n${report}")
endif()
