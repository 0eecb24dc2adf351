# One place for the framework configuration. JUCE is compiled once into
# quillbeat_juce; the product library, the deliverables, tools and tests link it.

pkg_check_modules(QB_CODECS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib libcurl)
pkg_check_modules(QB_OPUS REQUIRED IMPORTED_TARGET opus)

add_library(quillbeat_juce_options INTERFACE)
target_compile_definitions(quillbeat_juce_options INTERFACE
    JUCE_WEB_BROWSER=0                 # no embedded browser: links open in the user's browser
    JUCE_USE_CURL=1                    # HTTP for the update check
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0    # linked directly, found through pkg-config
    JUCE_VST3_CAN_REPLACE_VST2=0       # there is no VST2 predecessor
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=0       # every dialog is asynchronous
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

add_library(quillbeat_juce STATIC)
target_link_libraries(quillbeat_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_cryptography
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        quillbeat_juce_options
        juce::juce_recommended_config_flags
        PkgConfig::QB_CODECS
        PkgConfig::QB_OPUS)

# Hand the modules' include paths and definitions to every user of the library
# without handing on their sources, so JUCE is compiled only here.
target_include_directories(quillbeat_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:quillbeat_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(quillbeat_juce INTERFACE
    $<TARGET_PROPERTY:quillbeat_juce,COMPILE_DEFINITIONS>)
set_target_properties(quillbeat_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
