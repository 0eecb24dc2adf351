#include "common/UserPrefs.h"

#include "common/DiagnosticLog.h"
#include "common/FileReplace.h"
#include "common/JsonReading.h"
#include "common/JsonWriter.h"

namespace quillbeat
{
namespace
{
constexpr const char* kProductFolderName = "Quillbeat";
constexpr const char* kUserPrefsFileName = "user-prefs.json";

juce::var readKey (const juce::var& parsed, const char* key, const juce::var& fallback)
{
    if (auto* object = parsed.getDynamicObject ())
        if (object->hasProperty (key))
            return object->getProperty (key);
    return fallback;
}

bool hasKey (const juce::var& parsed, const char* key)
{
    auto* object = parsed.getDynamicObject ();
    return object != nullptr && object->hasProperty (key);
}
} // namespace

juce::File userProductFolder ()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (kProductFolderName);
}

juce::File userPrefsPath ()
{
    return userProductFolder ().getChildFile (kUserPrefsFileName);
}

UserPrefs& UserPrefs::instance ()
{
    // Concurrent first calls load the file once; the fields are atomics, so nothing runs at exit.
    static UserPrefs prefs;
    return prefs;
}

UserPrefs::UserPrefs ()
{
    load ();
}

UserPrefs& UserPrefs::reset ()
{
    auto& prefs = instance ();
    prefs.setDefaults ();
    prefs.load ();
    return prefs;
}

void UserPrefs::setDefaults ()
{
    suppressMidiTimelineImportWarning = false;
    uiLanguage = kUiLanguageSystem;
    fineTuneGridMode = 0;
    previewMetronome = false;
}

void UserPrefs::save ()
{
    const auto file = userPrefsPath ();
    file.getParentDirectory ().createDirectory ();

    auto object = std::make_unique<juce::DynamicObject> ();
    object->setProperty ("suppressMidiTimelineImportWarning", suppressMidiTimelineImportWarning.load ());
    object->setProperty ("uiLanguage", uiLanguageName (uiLanguage.load ()));
    object->setProperty ("fineTuneGridMode", fineTuneGridMode.load ());
    object->setProperty ("previewMetronome", previewMetronome.load ());

    // A failed write keeps the values in memory for this session; the next change tries again.
    if (!replaceFileWithText (file, toSingleLineJson (juce::var (object.release ()))))
        DiagnosticLog::instance ().add ("Preferences could not be saved: " + file.getFullPathName (), "prefs");
}

void UserPrefs::load ()
{
    const auto file = userPrefsPath ();
    if (!file.existsAsFile ())
        return;

    // Text that is not UTF-8, nests too deep or does not parse leaves the defaults in force.
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData (bytes))
        return;
    const auto read = parseJsonText (bytes.getData (), bytes.getSize ());
    if (!read)
        return;
    const auto& parsed = *read;

    suppressMidiTimelineImportWarning = jsonBool (readKey (parsed, "suppressMidiTimelineImportWarning", false));
    uiLanguage = parseUiLanguage (readKey (parsed, "uiLanguage", "system"));
    // A number that is not finite or does not fit an int is no grid the panel knows: the default.
    fineTuneGridMode = jsonInt32 (readKey (parsed, "fineTuneGridMode", 0)).value_or (0);

    // Older files named the metronome preference after the fine-tune page.
    const auto* metronomeKey = hasKey (parsed, "previewMetronome") ? "previewMetronome" : "fineTuneMetronome";
    previewMetronome = jsonBool (readKey (parsed, metronomeKey, false));
}

void UserPrefs::setUiLanguage (UiLanguage language)
{
    if (uiLanguage.exchange (language) != language)
        save ();
}

void UserPrefs::setFineTuneGridMode (int gridMode)
{
    if (fineTuneGridMode.exchange (gridMode) != gridMode)
        save ();
}

void UserPrefs::setPreviewMetronome (bool enabled)
{
    if (previewMetronome.exchange (enabled) != enabled)
        save ();
}

void UserPrefs::suppressMidiImportWarning ()
{
    if (!suppressMidiTimelineImportWarning.exchange (true))
        save ();
}
} // namespace quillbeat
