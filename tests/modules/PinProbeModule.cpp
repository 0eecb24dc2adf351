// A small shared library for the module-pin test: the pin code inside it pins this library.
#include "processor/ModulePin.h"

extern "C" __attribute__ ((visibility ("default"))) bool quillbeatPinProbe ()
{
    return quillbeat::pinModuleOnce ();
}
