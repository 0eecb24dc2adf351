#include "processor/ModulePin.h"

#include <dlfcn.h>

namespace quillbeat
{
namespace
{
bool pinContainingModule ()
{
    Dl_info info{};
    if (::dladdr (reinterpret_cast<const void*> (&pinContainingModule), &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == '\0')
        return false;

    // Loads nothing new: takes one more reference on the module already mapped and marks it never to be
    // unloaded. The handle is deliberately never closed.
    return ::dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}
} // namespace

bool pinModuleOnce ()
{
    static const bool pinned = pinContainingModule ();
    return pinned;
}
} // namespace quillbeat
