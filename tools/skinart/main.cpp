// quillbeat-skinart --out FOLDER: writes the skin's eight PNG images into FOLDER.
#include "SkinArtwork.h"

#include <iostream>

// Returns 2 for a bad command line and 1 at the first folder or file failure, leaving images
// already written in place.
int main (int argc, char** argv)
{
    if (argc != 3 || juce::String (argv[1]) != "--out")
    {
        std::cerr << "usage: quillbeat-skinart --out FOLDER" << std::endl;
        return 2;
    }
    // An absolute argument replaces the working directory here; a relative one is resolved against
    // it.
    const juce::File folder = juce::File::getCurrentWorkingDirectory ().getChildFile (juce::String (argv[2]));
    if (!folder.createDirectory ())
    {
        std::cerr << "cannot create " << folder.getFullPathName () << std::endl;
        return 1;
    }
    juce::PNGImageFormat png;
    for (const auto& art : quillbeat::skinart::drawAllArtwork ())
    {
        const auto file = folder.getChildFile (art.fileName);
        // FileOutputStream appends to an existing file, so an old image must go first.
        file.deleteFile ();
        juce::FileOutputStream out (file);
        if (!out.openedOk () || !png.writeImageToStream (art.image, out))
        {
            std::cerr << "cannot write " << file.getFullPathName () << std::endl;
            return 1;
        }
    }
    return 0;
}
