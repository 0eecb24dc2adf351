/*
 * Checks that a library which pins itself stays in the process after its last dlclose, against a
 * first round showing that it unloads when the pin is not called.
 */
#include "processor/ModulePin.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
const char* const kProbe = QUILLBEAT_PIN_PROBE_MODULE;

bool isLoaded ()
{
    // RTLD_NOLOAD finds the library only if it is already loaded, but success adds a reference,
    // which must be closed again.
    void* handle = ::dlopen (kProbe, RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr)
        ::dlclose (handle);
    return handle != nullptr;
}
} // namespace

TEST (ModulePin, APinnedLibraryStaysLoadedAfterItsLastClose)
{
    // Unpinned, the library goes away with its last close.
    void* handle = ::dlopen (kProbe, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << ::dlerror ();
    ASSERT_EQ (::dlclose (handle), 0);
    ASSERT_FALSE (isLoaded ());

    handle = ::dlopen (kProbe, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << ::dlerror ();
    auto* probe = reinterpret_cast<bool (*) ()> (::dlsym (handle, "quillbeatPinProbe"));
    ASSERT_NE (probe, nullptr);
    EXPECT_TRUE (probe ());
    EXPECT_TRUE (probe ()); // once per process: the second call only reports
    ASSERT_EQ (::dlclose (handle), 0);

    EXPECT_TRUE (isLoaded ());
}
