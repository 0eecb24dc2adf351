#include "common/FileReplace.h"

namespace quillbeat
{

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile ());
        if (!out.openedOk ())
            return false;
        out.setPosition (0);
        out.truncate ();
        if (!out.writeText (text, false, false, nullptr))
            return false;
        out.flush ();
        if (out.getStatus ().failed ())
            return false;
    }
    // The temporary file is only renamed once it holds the whole text.
    return temporary.getFile ().existsAsFile () && temporary.overwriteTargetFileWithTemporary ();
}

} // namespace quillbeat
