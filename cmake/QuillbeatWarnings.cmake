# Warnings for the project's own code; JUCE's headers are included as system headers. With QUILLBEAT_WERROR
# (the optimised build of scripts/build.sh, so CI) a warning in our code fails the build.
option(QUILLBEAT_WERROR "Treat warnings in the project's own code as errors" OFF)
add_library(quillbeat_warnings INTERFACE)
target_compile_options(quillbeat_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wunused -Wdouble-promotion -Wformat=2
    -Wimplicit-fallthrough -Wno-missing-field-initializers
    $<$<BOOL:${QUILLBEAT_WERROR}>:-Werror>)
