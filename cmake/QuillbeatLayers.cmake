# The product's layers run one way: common -> timeline -> speech -> processor -> ui (look, panels, editor).
# Each is one static library with its sources listed, and an include folder of its own in the build
# tree that holds only its headers, so a file can include only its own layer and the layers it links:
# an include against the flow does not compile.
#
# quillbeat_add_layer(<target> FOLDER <path under source/> JUCE <view> [DEPENDS <layer>...] SOURCES <file>...)
function(quillbeat_add_layer target)
    cmake_parse_arguments(LAYER "" "FOLDER;JUCE" "DEPENDS;SOURCES" ${ARGN})
    set(view ${CMAKE_BINARY_DIR}/include-views/${target})
    get_filename_component(parent ${view}/${LAYER_FOLDER} DIRECTORY)
    file(REMOVE_RECURSE ${view})
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${view}/${LAYER_FOLDER} SYMBOLIC)

    add_library(${target} STATIC ${LAYER_SOURCES})
    target_include_directories(${target} PUBLIC ${view})
    target_link_libraries(${target}
        PUBLIC ${LAYER_DEPENDS} quillbeat_juce_view_${LAYER_JUCE}
        PRIVATE quillbeat_warnings)
endfunction()
