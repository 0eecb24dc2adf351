#pragma once

// Keeps the module (plug-in library or program) that holds this code loaded for the rest of the
// process, so that a host cannot unload a plug-in while one of its background jobs still runs.
namespace quillbeat
{
// The first call pins the module; later calls return the first call's result. True when the module is
// pinned, false when it could not be named (a program's own file is never unloaded anyway).
bool pinModuleOnce ();
} // namespace quillbeat
