/*
 * Decides, before anything is rendered, whether the output paths may be written. Each output first
 * has its kind checked, then its identity is compared with those of the inputs and of the outputs
 * before it. Identity rests on what the file system says rather than on spelling, so links and
 * different routes to one file are recognised. The first problem found is returned as the message
 * for the user.
 */
#include "RenderToolPaths.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include <vector>

namespace quillbeat
{
namespace
{
// What a path resolves to: the file it opens when it exists, otherwise its resolved folder and name.
struct PathIdentity
{
    // device and inode mean something only when exists is true; resolved is filled in either case.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    juce::String resolved;
};

PathIdentity identify (const juce::File& file)
{
    PathIdentity identity;
    struct stat info
    {
    };
    // stat follows links, so a symbolic link gets the identity of its target, and two hard links
    // to a file get the same one.
    if (::stat (file.getFullPathName ().toRawUTF8 (), &info) == 0)
    {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
    }
    char folder[PATH_MAX] = {};
    // Only the folder is resolved, because realpath fails on a name that does not exist yet. A new
    // file reached through a linked folder thus gets the same text as by the direct route. If the
    // folder cannot be resolved, the plain path has to do.
    if (::realpath (file.getParentDirectory ().getFullPathName ().toRawUTF8 (), folder) != nullptr)
        identity.resolved = juce::String::fromUTF8 (folder) + "/" + file.getFileName ();
    else
        identity.resolved = file.getFullPathName ();
    return identity;
}

bool sameFile (const PathIdentity& a, const PathIdentity& b)
{
    // A file that exists cannot be one that does not, so names are compared only when both are
    // missing.
    if (a.exists || b.exists)
        return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
    return a.resolved == b.resolved;
}

// Why the path cannot take a new file, or empty.
juce::String kindProblem (const juce::String& option, const juce::File& file)
{
    const auto path = file.getFullPathName ();
    struct stat info
    {
    };
    // lstat looks at the name itself, so a link is seen as a link, even one whose target is
    // missing; stat would report the target instead.
    if (::lstat (path.toRawUTF8 (), &info) != 0)
    {
        if (!file.getParentDirectory ().isDirectory ())
            return option + " names a folder that does not exist: " + file.getParentDirectory ().getFullPathName ();
        return {};
    }
    if (S_ISREG (info.st_mode))
        return {};
    const auto prefix = option + " must be a regular file or a new name, not ";
    if (S_ISDIR (info.st_mode))
        return prefix + "a folder: " + path;
    if (S_ISLNK (info.st_mode))
        return prefix + "a link: " + path;
    return prefix + "a device, FIFO or socket: " + path;
}

struct NamedPath
{
    juce::String option;
    juce::File file;
};
} // namespace

juce::String checkRenderToolOutputs (const RenderToolOptions& options, const juce::File& packFile)
{
    std::vector<NamedPath> outputs{{"--out", options.outputFile}};
    // The report is optional, and an unset path must not be checked as if it were an output.
    if (options.reportFile != juce::File ())
        outputs.push_back ({"--report", options.reportFile});
    const std::vector<NamedPath> inputs{{"--midi", options.midiFile}, {"--pack", packFile}};

    for (size_t i = 0; i < outputs.size (); ++i)
    {
        const auto& output = outputs[i];
        if (const auto problem = kindProblem (output.option, output.file); problem.isNotEmpty ())
            return problem;
        const auto identity = identify (output.file);
        std::vector<NamedPath> others (inputs);
        // Adding only the earlier outputs compares each pair once: --out meets --midi and --pack,
        // then --report meets those two and --out.
        others.insert (others.end (), outputs.begin (), outputs.begin () + static_cast<std::ptrdiff_t> (i));
        for (const auto& other : others)
            if (sameFile (identity, identify (other.file)))
                return output.option + " must not be the same file as " + other.option + ": " +
                       output.file.getFullPathName ();
    }
    return {};
}
juce::String checkRenderToolInputs (const RenderToolOptions& options)
{
    // The import says "not found" for a folder, which leaves a user looking for a missing file.
    if (options.midiFile.isDirectory ())
        return "--midi names a folder, not a MIDI file: " + options.midiFile.getFullPathName ();
    return {};
}
} // namespace quillbeat
