# Warnings for the project's own code; JUCE's headers are included as system headers.
add_library(quillbeat_warnings INTERFACE)
target_compile_options(quillbeat_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wunused -Wdouble-promotion -Wformat=2
    -Wimplicit-fallthrough -Wno-missing-field-initializers)
