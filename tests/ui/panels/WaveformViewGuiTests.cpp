// The Work page's waveform strip on a real file and a thumbnail filled from it: where a click seeks, when a
// drag starts and what it hands out, the reveal driven by the test's clock, and the repaints the playhead
// asks for.
#include "ui/panels/WaveformView.h"

#include "speech/CueFiles.h"
#include "ui/look/PaintProbe.h"
#include "ui/support/MouseEvents.h"
#include "ui/support/RepaintCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <unistd.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
constexpr int kRate = 48000;
constexpr int kSamples = 2 * kRate;

// A folder of the test's own, the drag folder's home inside it, removed at the end.
struct ScratchHome
{
    ScratchHome ()
    {
        // mkdtemp writes the unique suffix over the X's in place, so the pattern has to be a
        // writable array, not a string literal. Each new ScratchHome then points XDG_CACHE_HOME at
        // its own folder: with two alive at once, the later one decides.
        char pattern[] = "/tmp/waveform-view-XXXXXX";
        root = juce::File (juce::CharPointer_UTF8 (::mkdtemp (pattern)));
        ::setenv ("XDG_CACHE_HOME", root.getChildFile ("cache").getFullPathName ().toRawUTF8 (), 1);
    }
    ~ScratchHome () { root.deleteRecursively (); }
    juce::File root;
};

// A two-second WAV of a tone, written as a render writes its track, and a thumbnail of it.
struct Track
{
    explicit Track (const juce::File& folder) : file (folder.getChildFile ("Quillbeat_Cue.wav"))
    {
        buffer.setSize (1, kSamples);
        // 0.05 radians a sample is about 382 Hz at 48 kHz, a period of about 126 samples. One of
        // the strip's 400 pixels covers 240 samples, nearly two periods, so the waveform stands
        // about equally high everywhere and the pixel counts don't depend on where they look.
        for (int i = 0; i < kSamples; ++i)
            buffer.setSample (0, i, 0.8f * std::sin (0.05f * (float)i));
        juce::WavAudioFormat wav;
        // The writer owns the stream. Both go at the end of this constructor, which completes the
        // WAV header and closes the file before View hands its path on.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), kRate, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, kSamples);
        formats.registerBasicFormats ();
        // The thumbnail gets its samples from the buffer, not from the file, so a test can delete
        // the file and still have a waveform.
        thumbnail.reset (1, kRate, kSamples);
        thumbnail.addBlock (0, buffer, 0, kSamples);
    }

    juce::File file;
    juce::AudioBuffer<float> buffer;
    // The thumbnail is constructed with references to formats and cache, so both must be declared
    // before it.
    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache cache{2};
    juce::AudioThumbnail thumbnail{64, formats, cache};
};

// The member order matters: track writes into home's folder and view is built on track's
// thumbnail. Destruction runs the other way, so the view goes before its thumbnail and the folder
// is removed last.
struct View
{
    View () : track (home.root), view (track.thumbnail)
    {
        view.setSize (404, 104); // an inner rectangle of 400 x 100
        // The view reads its time from now, so adding to now is the whole passing of time in these
        // tests; nothing sleeps.
        view.setClock ([this] { return now; });
        view.setAudioFile (track.file.getFullPathName ());
        view.setDragSuffix ("male");
        view.setOnSeek ([this] (float f) { seeks.push_back (f); });
        view.setOnReveal ([this] { ++reveals; });
        view.setDragStarter ([this] (const WaveformView::DragFile& d, juce::Component&) { drags.push_back (d); });
    }

    void press (float x, float y) { view.mouseDown (pressAt (view, x, y)); }
    // The event carries its own press position, so from must repeat the point given to press for
    // the distance to come out right.
    void dragTo (float x, float y, juce::Point<float> from) { view.mouseDrag (mouseAt (view, {x, y}, from, true)); }

    ScratchHome home;
    Track track;
    WaveformView view;
    juce::uint32 now = 5000;
    std::vector<float> seeks;
    std::vector<WaveformView::DragFile> drags;
    int reveals = 0;
};

// Counts over the full height, from fromX up to but not including toX. The tolerance of 40 lets
// pixels slightly off the palette's colour count too.
int waveformPixels (const juce::Image& image, const ThemePalette& palette, int fromX, int toX)
{
    return countPixels (image, {fromX, 0, toX - fromX, image.getHeight ()},
                        [&] (juce::Colour c) { return channelDistance (c, palette.waveform) < 40; });
}
} // namespace

TEST (WaveformViewGui, AClickSeeksOnlyInsideTheInset)
{
    View v;
    struct Case
    {
        float x, y;
        std::optional<float> seek;
    };
    // The fraction is (x - 2) / 400: x = 202 gives 0.5 and x = 100 gives 0.245. The inner
    // rectangle holds x from 2 to 401 and y from 2 to 101, so 401 is the last column that seeks,
    // at 399/400 and not at 1, while 402 and 1 already lie outside. An empty seek means the press
    // must be ignored.
    for (const auto& c : {Case{2, 50, 0.0f}, Case{202, 50, 0.5f}, Case{401, 50, 399.0f / 400.0f}, Case{402, 50, {}},
                          Case{1, 50, {}}, Case{100, 1, {}}, Case{100, 102, {}}, Case{100, 2, 0.245f}})
    {
        v.seeks.clear ();
        v.press (c.x, c.y);
        ASSERT_EQ (v.seeks.size (), c.seek ? 1u : 0u) << c.x << "," << c.y;
        if (c.seek)
        {
            EXPECT_FLOAT_EQ (v.seeks.front (), *c.seek) << c.x;
        }
    }
    v.seeks.clear ();
    v.view.setLoadingState (true, false, false);
    v.press (100, 50);
    EXPECT_TRUE (v.seeks.empty ()) << "no seek while the output is produced";
    v.view.setLoadingState (false, true, false);
    v.press (100, 50);
    EXPECT_EQ (v.seeks.size (), 1u) << "waiting for the thumbnail still seeks";
}

TEST (WaveformViewGui, ADragStartsPastSevenPixelsOncePerPress)
{
    View v;
    const juce::Point<float> from (50, 50);
    v.press (from.x, from.y);
    v.dragTo (57, 50, from);
    EXPECT_TRUE (v.drags.empty ()) << "7 px is no drag";
    v.dragTo (58, 50, from);
    ASSERT_EQ (v.drags.size (), 1u);
    v.dragTo (90, 50, from);
    EXPECT_EQ (v.drags.size (), 1u) << "one drag per press";
    v.view.mouseUp (mouseAt (v.view, {90, 50}, from, true));
    v.press (from.x, from.y);
    // Straight down by 10 px: vertical distance starts a drag as well. The list isn't cleared
    // between presses, hence two in all.
    v.dragTo (50, 60, from);
    EXPECT_EQ (v.drags.size (), 2u) << "the next press drags again";
}

TEST (WaveformViewGui, TheDragCopyIsNamedForTheSourceAndReused)
{
    View v;
    // The source's modification time in milliseconds is part of the name, which ties a copy to one
    // state of the output.
    const auto mtime = v.track.file.getLastModificationTime ().toMilliseconds ();
    const auto expected =
        dragExportFolder ().getChildFile ("drag_Quillbeat_Cue_male_t" + juce::String (mtime) + ".wav");
    EXPECT_TRUE (expected.getFullPathName ().startsWith (v.home.root.getFullPathName ()));

    const auto first = v.view.prepareDragFile ();
    EXPECT_EQ (first.file, expected);
    EXPECT_TRUE (first.canMove) << "the target may move our copy";
    EXPECT_TRUE (first.file.hasIdenticalContentTo (v.track.file));

    // Spoils the copy but leaves its name in place, so a second call that trusted the name alone
    // would hand out this text instead of the audio.
    ASSERT_TRUE (expected.replaceWithText ("moved away and back"));
    const auto second = v.view.prepareDragFile ();
    EXPECT_EQ (second.file, expected) << "the same output keeps its copy's name";
    EXPECT_TRUE (second.file.hasIdenticalContentTo (v.track.file));
    EXPECT_TRUE (v.track.file.existsAsFile ());
}

// What a drag hands out when the copy's name is already taken: never at the cost of the rendered file.
TEST (WaveformViewGui, ACopyPathTakenHandsOutTheSourceOrAFreshCopy)
{
    View v;
    const auto sourceBytes = v.track.file.getSize ();
    const auto copyPath = makeDragExportPath (v.track.file, "male");
    ASSERT_TRUE (prepareDragExportFolder ());
    const auto victim = v.home.root.getChildFile ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));
    enum Plant
    {
        linkToSource,
        linkElsewhere,
        folder
    };
    struct Case
    {
        Plant plant;
        bool copied;
    };
    // A link to the source would turn the copy into a write onto the source itself, so the source
    // is handed out. A link elsewhere gives way to a real copy. A folder in the way stays, and the
    // source is handed out again.
    for (const auto& c : {Case{linkToSource, false}, Case{linkElsewhere, true}, Case{folder, false}})
    {
        // Clears what the previous case planted. By default links aren't followed here, so the
        // link goes and the file it points to stays.
        copyPath.deleteRecursively ();
        if (c.plant == folder)
            ASSERT_TRUE (copyPath.createDirectory ());
        else
            ASSERT_TRUE ((c.plant == linkToSource ? v.track.file : victim).createSymbolicLink (copyPath, true));

        const auto drag = v.view.prepareDragFile ();
        // juce::File compares paths, not contents, so the source and a link to it at copyPath
        // count as different files.
        EXPECT_EQ (drag.file, c.copied ? copyPath : v.track.file) << c.plant;
        EXPECT_EQ (drag.canMove, c.copied) << "the rendered file goes copy-only: " << c.plant;
        EXPECT_EQ (v.track.file.getSize (), sourceBytes) << "the source is whole: " << c.plant;
        EXPECT_EQ (victim.loadFileAsString (), "keep me") << "no write through a link: " << c.plant;
        if (c.plant == linkToSource)
        {
            EXPECT_TRUE (copyPath.isSymbolicLink ()) << "nothing deleted before the check";
        }
    }
}

TEST (WaveformViewGui, AVanishedFileDragsAndRevealsNothingButSeeks)
{
    View v;
    v.view.setDragFileProvider ([&] { return v.home.root.getChildFile ("gone.wav"); });
    // The path set in View's constructor goes too, so neither it nor the provider's path leads to
    // a file.
    ASSERT_TRUE (v.track.file.deleteFile ());
    const juce::Point<float> from (50, 50);
    v.press (from.x, from.y);
    EXPECT_EQ (v.seeks.size (), 1u);
    v.dragTo (80, 50, from);
    v.dragTo (90, 50, from);
    EXPECT_TRUE (v.drags.empty ());
    v.view.mouseDoubleClick (pressAt (v.view, 50, 50));
    EXPECT_EQ (v.reveals, 0);
    EXPECT_FALSE (dragExportFolder ().exists () &&
                  dragExportFolder ().getNumberOfChildFiles (juce::File::findFiles) > 0);

    // The counter-check: the same double click reveals when the file exists, so the zero above is
    // due to the missing file. This View moves XDG_CACHE_HOME to its own folder, so the look into
    // the export folder has to come first.
    View present;
    present.view.mouseDoubleClick (pressAt (present.view, 50, 50));
    EXPECT_EQ (present.reveals, 1);
}

TEST (WaveformViewGui, TheRevealSweepsOverOneSecondOfTheClockThenStops)
{
    View v;
    const auto palette = v.view.getPalette ();
    v.view.setPlayhead (0.95f, true); // at x = 382, beyond the half-way sweep
    v.view.setLoadingState (true, false, false);
    EXPECT_TRUE (v.view.isAnimating ());
    // The tick is called by hand, so the result doesn't hang on a real timer; one tick turns the
    // spinner by 0.22.
    v.view.timerCallback ();
    EXPECT_FLOAT_EQ (v.view.getSpinnerAngle (), 0.22f);

    v.view.setLoadingState (false, true, true);
    EXPECT_TRUE (v.view.isRevealActive ());
    v.now += 500;
    v.view.timerCallback ();
    EXPECT_FLOAT_EQ (v.view.getRevealProgress (), 0.5f);
    auto image = v.view.createComponentSnapshot (v.view.getLocalBounds ());
    // 0.875 of 400 is 350, so the edge lies at x = 352. The counts keep a pixel or two away from
    // it, where the two sides may blend.
    const int edge = 2 + juce::roundToInt (400.0f * 0.875f); // 1 - (1 - 0.5)^3 of the width
    EXPECT_GT (waveformPixels (image, palette, 2, edge - 2), 1000);
    EXPECT_EQ (waveformPixels (image, palette, edge + 1, 404), 0);
    // Taking the playhead away must change no pixel, which shows that it wasn't drawn in the first
    // image although it was set visible.
    v.view.setPlayhead (0.95f, false);
    EXPECT_EQ (differingPixels (image, v.view.createComponentSnapshot (v.view.getLocalBounds ())), 0)
        << "no playhead during the reveal";
    v.view.setPlayhead (0.95f, true);

    // 999 ms since the reveal began, still running; the one added below makes the full 1000.
    v.now += 499;
    v.view.timerCallback ();
    EXPECT_TRUE (v.view.isAnimating ());
    v.now += 1;
    v.view.timerCallback ();
    EXPECT_FALSE (v.view.isRevealActive ());
    EXPECT_FALSE (v.view.isAnimating ()) << "the timer stops itself";
    image = v.view.createComponentSnapshot (v.view.getLocalBounds ());
    EXPECT_GT (waveformPixels (image, palette, edge + 1, 402), 500);
    v.view.setPlayhead (0.95f, false);
    const auto hidden = v.view.createComponentSnapshot (v.view.getLocalBounds ());
    EXPECT_GT (differingPixels (image, hidden), 100) << "the playhead once revealed";
    // The playhead's centre is at x = 382, so the first 378 columns leave it 4 px of room and must
    // match exactly.
    EXPECT_EQ (differingPixels (image.getClippedImage ({0, 0, 378, 104}), hidden.getClippedImage ({0, 0, 378, 104})), 0)
        << "drawn at its place only";
}

TEST (WaveformViewGui, ThePlayheadRepaintsOnlyForAVisibleMove)
{
    View v;
    v.view.setVisible (true); // a hidden component asks for no repaint at all
    auto& repaints = countRepaints (v.view);
    struct Case
    {
        float fraction;
        bool visible;
        int repaints;
        float stored;
    };
    // Each row starts from the state the row before left. 0.2504 is 0.0004 from 0.25, too little
    // to repaint, and isn't stored; 0.2506 is therefore measured from 0.25 and repaints. Small
    // steps thus add up instead of being lost. Hiding repaints without a move, and -1 and 3 are
    // clamped to 0 and 1.
    for (const auto& c : {Case{0.25f, true, 1, 0.25f}, Case{0.25f, true, 0, 0.25f}, Case{0.2504f, true, 0, 0.25f},
                          Case{0.2506f, true, 1, 0.2506f}, Case{0.2506f, false, 1, 0.2506f}, Case{-1.0f, true, 1, 0.0f},
                          Case{3.0f, true, 1, 1.0f}})
    {
        const int before = repaints.count;
        v.view.setPlayhead (c.fraction, c.visible);
        EXPECT_EQ (repaints.count - before, c.repaints) << c.fraction << " " << c.visible;
        EXPECT_FLOAT_EQ (v.view.getPlayheadFraction (), c.stored);
    }
    // A scale below the range is raised to its lower limit, 0.75.
    v.view.setUiScale (0.5f);
    EXPECT_FLOAT_EQ (v.view.getUiScale (), 0.75f);
}
