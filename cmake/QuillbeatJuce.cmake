# One place for the framework configuration. JUCE's modules are configured as one unit, so they are
# compiled once, together, into quillbeat_juce. Nobody sees their headers through it: each layer of the
# product names the modules it uses and gets an include folder holding only those (quillbeat_add_layer).

pkg_check_modules(QB_CODECS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib libcurl)
pkg_check_modules(QB_OPUS REQUIRED IMPORTED_TARGET opus)

add_library(quillbeat_juce_options INTERFACE)
target_compile_definitions(quillbeat_juce_options INTERFACE
    JUCE_WEB_BROWSER=0                 # no embedded browser: links open in the user's browser
    JUCE_USE_CURL=1                    # HTTP for the update check
    JUCE_JACK=1                        # the standalone plays through JACK on machines without a sound card
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0    # linked directly, found through pkg-config
    JUCE_VST3_CAN_REPLACE_VST2=0       # there is no VST2 predecessor
    JUCE_PLUGINHOST_VST3=1             # the tests load the built plug-in through JUCE's own VST3 host
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=0       # every dialog is asynchronous
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    # Debug builds send failed assertions to the current logger, where the tests turn them into failures.
    $<$<CONFIG:Debug>:JUCE_LOG_ASSERTIONS=1>)

set(QUILLBEAT_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_cryptography
    juce_audio_basics juce_audio_formats juce_dsp
    juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_devices juce_audio_processors juce_audio_utils)

add_library(quillbeat_juce STATIC)
foreach(module ${QUILLBEAT_JUCE_MODULES})
    target_link_libraries(quillbeat_juce PRIVATE juce::${module})
endforeach()
target_link_libraries(quillbeat_juce PUBLIC
    quillbeat_juce_options
    PkgConfig::QB_CODECS)
set_target_properties(quillbeat_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

get_target_property(QUILLBEAT_JUCE_MODULES_DIR juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
list(GET QUILLBEAT_JUCE_MODULES_DIR 0 QUILLBEAT_JUCE_MODULES_DIR)

# Every module's definitions, the same in every translation unit, so all of them agree on JUCE's types.
add_library(quillbeat_juce_definitions INTERFACE)
target_compile_definitions(quillbeat_juce_definitions INTERFACE
    $<TARGET_PROPERTY:quillbeat_juce,COMPILE_DEFINITIONS>)
target_link_libraries(quillbeat_juce_definitions INTERFACE quillbeat_juce)

# quillbeat_juce_view(<name> <module>...): an interface target whose include folder holds only the named
# modules (and whatever they include themselves, which the caller lists too).
function(quillbeat_juce_view name)
    set(folder ${CMAKE_BINARY_DIR}/include-views/juce-${name})
    file(REMOVE_RECURSE ${folder})
    file(MAKE_DIRECTORY ${folder})
    foreach(module ${ARGN})
        file(CREATE_LINK ${QUILLBEAT_JUCE_MODULES_DIR}/${module} ${folder}/${module} SYMBOLIC)
    endforeach()
    add_library(quillbeat_juce_view_${name} INTERFACE)
    target_include_directories(quillbeat_juce_view_${name} SYSTEM INTERFACE ${folder})
    target_link_libraries(quillbeat_juce_view_${name} INTERFACE quillbeat_juce_definitions)
endfunction()

# The plug-in and user-interface layers see every module, with the framework's own include folders.
add_library(quillbeat_juce_view_all INTERFACE)
target_include_directories(quillbeat_juce_view_all SYSTEM INTERFACE
    $<TARGET_PROPERTY:quillbeat_juce,INCLUDE_DIRECTORIES>)
target_link_libraries(quillbeat_juce_view_all INTERFACE quillbeat_juce_definitions)

quillbeat_juce_view(base juce_core juce_events juce_data_structures juce_cryptography)
quillbeat_juce_view(timeline juce_core juce_events juce_data_structures juce_cryptography juce_audio_basics)
quillbeat_juce_view(speech juce_core juce_events juce_data_structures juce_cryptography juce_audio_basics
    juce_audio_formats juce_dsp)
