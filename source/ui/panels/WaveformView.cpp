#include "ui/panels/WaveformView.h"

#include "common/ShutdownBreadcrumbs.h"
#include "common/UiTexts.h"
#include "speech/CueFiles.h"
#include "ui/look/Spinner.h"
#include "ui/look/UiFonts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace quillbeat
{
namespace
{
constexpr float kMinimumUiScale = 0.75f;
constexpr float kPlayheadStep = 0.0005f;
constexpr int kInset = 2;
constexpr int kFrameMs = 16;
constexpr float kRevealMs = 1000.0f;
constexpr float kSpinnerStep = 0.22f;
constexpr int kDragThreshold = 7;
constexpr int kMilitaryGrid = 28;

float easeOutCubic (float t)
{
    const float u = 1.0f - t;
    return 1.0f - u * u * u;
}

bool isExistingFile (const juce::File& file)
{
    return file.getFullPathName ().isNotEmpty () && file.existsAsFile ();
}

// The path a name finally reaches, links followed; for a name not there yet, its resolved folder and the
// name. Paths are compared exactly: two names differing in case are two files here.
juce::String resolvedPath (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.getFullPathName ().toLowerCase ();
#else
    const auto resolve = [] (const juce::File& f) -> juce::String
    {
        char* real = ::realpath (f.getFullPathName ().toRawUTF8 (), nullptr);
        if (real == nullptr)
            return {};
        const auto result = juce::String::fromUTF8 (real);
        std::free (real);
        return result;
    };
    if (auto whole = resolve (file); whole.isNotEmpty ())
        return whole;
    const auto folder = resolve (file.getParentDirectory ());
    return folder.isEmpty () ? file.getFullPathName () : folder + "/" + file.getFileName ();
#endif
}

void startExternalDrag (const WaveformView::DragFile& drag, juce::Component& source)
{
    juce::DragAndDropContainer::performExternalDragDropOfFiles ({drag.file.getFullPathName ()}, drag.canMove, &source,
                                                                nullptr);
}
} // namespace

WaveformView::WaveformView (juce::AudioThumbnail& source)
    : thumbnail (source), palette (makeThemePalette (kSkinAirport)), dragStarter (startExternalDrag)
{
    thumbnail.addChangeListener (this);
}

WaveformView::~WaveformView ()
{
    appendShutdownBreadcrumb ("waveform-dtor-begin");
    detachFromThumbnail ();
    appendShutdownBreadcrumb ("waveform-dtor-end");
}

void WaveformView::detachFromThumbnail ()
{
    stopTimer ();
    if (attached)
        thumbnail.removeChangeListener (this);
    attached = false;
    loading = false;
    waitingForThumbnail = false;
    revealActive = false;
}

void WaveformView::setAudioFile (const juce::String& path)
{
    audioFile = path;
}

void WaveformView::setDragSuffix (const juce::String& tag)
{
    dragSuffix = tag;
}

void WaveformView::setDragFileProvider (std::function<juce::File ()> provider)
{
    dragFileProvider = std::move (provider);
}

void WaveformView::setOnSeek (std::function<void (float)> callback)
{
    onSeek = std::move (callback);
}

void WaveformView::setOnReveal (std::function<void ()> callback)
{
    onReveal = std::move (callback);
}

void WaveformView::setClock (std::function<juce::uint32 ()> now)
{
    clock = std::move (now);
}

void WaveformView::setDragStarter (DragStarter starter)
{
    dragStarter = std::move (starter);
}

void WaveformView::startAnimationTimer ()
{
    if (attached)
        startTimer (kFrameMs);
}

void WaveformView::setLoadingState (bool isLoading, bool hasOutput, bool thumbnailReady)
{
    if (isLoading)
    {
        const bool wasLoading = loading;
        loading = true;
        waitingForThumbnail = false;
        revealActive = false;
        revealProgress = 0.0f;
        if (!wasLoading || !isTimerRunning ())
        {
            if (!isTimerRunning ())
                spinnerAngle = 0.0f;
            startAnimationTimer ();
        }
        repaint ();
        return;
    }
    loading = false;
    if (!hasOutput)
    {
        waitingForThumbnail = false;
        revealActive = false;
        revealProgress = 0.0f;
        stopTimer ();
        repaint ();
        return;
    }
    if (thumbnailReady)
    {
        waitingForThumbnail = false;
        if (thumbnail.isFullyLoaded ())
            startReveal ();
        return;
    }
    waitingForThumbnail = true;
    if (!isTimerRunning ())
        spinnerAngle = 0.0f;
    startAnimationTimer ();
    repaint ();
}

void WaveformView::startReveal ()
{
    waitingForThumbnail = false;
    revealActive = true;
    revealProgress = 0.0f;
    revealStartMs = clock ();
    startAnimationTimer ();
    repaint ();
}
void WaveformView::setPlayhead (float fraction, bool visible)
{
    const float clamped = std::isnan (fraction) ? 0.0f : juce::jlimit (0.0f, 1.0f, fraction);
    if (visible == playheadVisible && std::abs (clamped - playheadFraction) < kPlayheadStep)
        return;
    playheadFraction = clamped;
    playheadVisible = visible;
    repaint ();
}

void WaveformView::setUiScale (float scale)
{
    uiScale = std::isnan (scale) ? kMinimumUiScale : std::max (scale, kMinimumUiScale);
    repaint ();
}

void WaveformView::setTheme (int theme)
{
    palette = makeThemePalette (theme);
    repaint ();
}

juce::Rectangle<int> WaveformView::innerBounds () const
{
    return {kInset, kInset, std::max (0, getWidth () - 2 * kInset), std::max (0, getHeight () - 2 * kInset)};
}

juce::File WaveformView::currentSourceFile () const
{
    if (audioFile.isNotEmpty () && juce::File::isAbsolutePath (audioFile))
        if (const juce::File file (audioFile); file.existsAsFile ())
            return file;
    return dragFileProvider ? dragFileProvider () : juce::File ();
}

WaveformView::DragFile WaveformView::prepareDragFile () const
{
    const auto source = currentSourceFile ();
    if (!isExistingFile (source))
        return {};
    const auto copy = makeDragExportPath (source, dragSuffix);
    // Nothing is deleted before this check: a copy's name that reaches the rendered file is that file.
    if (resolvedPath (copy) == resolvedPath (source))
        return {source, false};
    if (writeDragCopy (source, copy))
        return {copy, true};
    return {source, false};
}

void WaveformView::mouseDown (const juce::MouseEvent& event)
{
    dragStarted = false;
    if (!onSeek || loading || thumbnail.getTotalLength () <= 0.0)
        return;
    const auto inner = innerBounds ();
    const auto at = event.getPosition ();
    if (at.x < kInset || at.x >= inner.getWidth () + kInset || at.y < kInset || at.y >= inner.getHeight () + kInset)
        return;
    onSeek (juce::jlimit (0.0f, 1.0f, (float)(at.x - kInset) / (float)std::max (inner.getWidth (), 1)));
}

void WaveformView::mouseDrag (const juce::MouseEvent& event)
{
    if (dragStarted || juce::roundToInt (event.getDistanceFromDragStart ()) <= kDragThreshold)
        return;
    const auto drag = prepareDragFile ();
    if (!isExistingFile (drag.file))
        return; // the next drag event tries again
    dragStarted = true;
    if (dragStarter)
        dragStarter (drag, *this);
}

void WaveformView::mouseUp (const juce::MouseEvent&)
{
    dragStarted = false;
}

void WaveformView::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onReveal && isExistingFile (currentSourceFile ()))
        onReveal ();
}

void WaveformView::paint (juce::Graphics& g)
{
    const int width = getWidth (), height = getHeight ();
    g.fillAll (palette.well);
    if (palette.theme == kSkinMilitary)
    {
        g.setColour (palette.outline.withAlpha ((juce::uint8)0x38));
        if (height > 0)
            for (int x = kMilitaryGrid; x < width; x += kMilitaryGrid)
                g.fillRect (x, 0, 1, height);
        if (width > 0)
            for (int y = kMilitaryGrid; y < height; y += kMilitaryGrid)
                g.fillRect (0, y, width, 1);
    }
    if (loading || waitingForThumbnail)
    {
        const float s = uiScale;
        const float avail = (float)height - std::min ((float)height, 22.0f * s);
        const auto spinnerArea = juce::Rectangle<float> (0.0f, 0.0f, (float)width, avail)
                                     .withSizeKeepingCentre (0.75f * (float)width, 0.75f * avail);
        drawSpinner (g, palette, spinnerArea, s, 58.0f, spinnerAngle);
        const int band = std::min (height, juce::roundToInt (26.0f * s));
        g.setColour (palette.textMuted);
        g.setFont (makeUiFont (11.0f * s, kUiFontRegular));
        g.drawText (textLoadingWaveform (), juce::Rectangle<int> (0, height - band, width, band),
                    juce::Justification::centred, true);
        return;
    }
    const double length = thumbnail.getTotalLength ();
    if (length <= 0.0)
    {
        g.setColour (palette.textMuted);
        g.setFont (makeUiFont (13.0f, kUiFontRegular));
        g.drawText (textNoWaveform (), getLocalBounds (), juce::Justification::centred, true);
        return;
    }
    const float reveal = revealActive ? easeOutCubic (revealProgress) : 1.0f;
    const auto inner = innerBounds ();
    if (!inner.isEmpty ())
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (inner.withWidth (std::max (1, juce::roundToInt ((float)inner.getWidth () * reveal))));
        g.setColour (palette.waveform);
        thumbnail.drawChannels (g, inner, 0.0, length, 1.0f);
    }
    if (reveal < 1.0f)
        return;
    if (playheadVisible)
    {
        const float x = (float)kInset + (float)inner.getWidth () * playheadFraction;
        g.setColour (palette.accent);
        g.drawLine (x, (float)kInset, x, (float)(kInset + inner.getHeight ()), 1.5f * uiScale);
    }
    if (isExistingFile (currentSourceFile ()))
    {
        g.setColour (palette.textSecondary.withAlpha ((juce::uint8)0xd9));
        g.setFont (makeUiFont (10.0f, kUiFontRegular));
        g.drawFittedText (textWaveformDragHint (), 6, 6, std::max (0, width - 12), std::max (0, height - 12),
                          juce::Justification::bottomRight, 2);
    }
}

void WaveformView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (waitingForThumbnail && thumbnail.isFullyLoaded ())
        startReveal ();
    else if (!revealActive)
        repaint ();
}

void WaveformView::timerCallback ()
{
    if (loading || waitingForThumbnail)
    {
        spinnerAngle += kSpinnerStep;
        repaint ();
        return;
    }
    if (!revealActive)
    {
        stopTimer (); // left running by the spinner
        repaint ();
        return;
    }
    const juce::uint32 elapsed = clock () - revealStartMs;
    revealProgress = juce::jlimit (0.0f, 1.0f, (float)elapsed / kRevealMs);
    repaint ();
    if (revealProgress >= 1.0f)
    {
        revealActive = false;
        revealProgress = 1.0f;
        stopTimer ();
    }
}
} // namespace quillbeat
