/*
 * Draws a borrowed thumbnail's waveform with a playhead, or a message in its place. paint chooses
 * from the stored state: loading or waiting first, then an empty thumbnail, then the waveform. The
 * thumbnail's change notifications ask for repaints until detachFromThumbnail removes the
 * listener, so the thumbnail must live at least that long.
 */
#include "ui/panels/WaveformView.h"

#include "common/ShutdownBreadcrumbs.h"
#include "common/UiTexts.h"
#include "ui/look/UiFonts.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
constexpr float kMinimumUiScale = 0.75f;
constexpr float kPlayheadStep = 0.0005f;
constexpr int kInset = 2;
} // namespace

WaveformView::WaveformView (juce::AudioThumbnail& source)
    : thumbnail (source), palette (makeThemePalette (kSkinAirport))
{
    thumbnail.addChangeListener (this);
}

WaveformView::~WaveformView ()
{
    appendShutdownBreadcrumb ("waveform-dtor-begin");
    detachFromThumbnail ();
    appendShutdownBreadcrumb ("waveform-dtor-end");
}

// May run before destruction and again from the destructor: once attached is false, the second run
// no longer touches the thumbnail.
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

void WaveformView::setLoadingState (bool isLoading, bool hasOutput, bool thumbnailReady)
{
    loading = isLoading;
    // Output without a ready thumbnail counts as waiting only when loading is over: (false, true,
    // false) waits, (true, true, false) is just loading.
    waitingForThumbnail = !isLoading && hasOutput && !thumbnailReady;
    revealActive = false;
    revealProgress = 1.0f;
    repaint ();
}

void WaveformView::setPlayhead (float fraction, bool visible)
{
    // NaN would slip through the clamp, since every comparison with it is false, so it is mapped
    // to the start.
    const float clamped = std::isnan (fraction) ? 0.0f : juce::jlimit (0.0f, 1.0f, fraction);
    // Measured from the last stored position, so small moves add up: after 0.5000, a call with
    // 0.5003 is skipped but 0.5006 is taken.
    if (visible == playheadVisible && std::abs (clamped - playheadFraction) < kPlayheadStep)
        return;
    playheadFraction = clamped;
    playheadVisible = visible;
    repaint ();
}

void WaveformView::setUiScale (float scale)
{
    // std::max with NaN as its first argument returns NaN, hence the separate test.
    uiScale = std::isnan (scale) ? kMinimumUiScale : std::max (scale, kMinimumUiScale);
    repaint ();
}

void WaveformView::setTheme (int theme)
{
    palette = makeThemePalette (theme);
    repaint ();
}

void WaveformView::paint (juce::Graphics& g)
{
    g.fillAll (palette.well);
    if (loading || waitingForThumbnail)
    {
        g.setColour (palette.textMuted);
        g.setFont (makeUiFont (11.0f * uiScale, kUiFontRegular));
        g.drawText (textLoadingWaveform (), getLocalBounds (), juce::Justification::centred, true);
        return;
    }
    if (thumbnail.getTotalLength () <= 0.0)
    {
        g.setColour (palette.textMuted);
        g.setFont (makeUiFont (13.0f, kUiFontRegular));
        g.drawText (textNoWaveform (), getLocalBounds (), juce::Justification::centred, true);
        return;
    }
    const auto inner = getLocalBounds ().reduced (kInset);
    if (inner.isEmpty ())
        return;
    g.setColour (palette.waveform);
    thumbnail.drawChannels (g, inner, 0.0, thumbnail.getTotalLength (), 1.0f);
    if (playheadVisible)
    {
        // In a view 200 wide the inner width is 196, so a fraction of 0.5 gives 2 + 98 = 100, the
        // centre.
        const float x = (float)kInset + (float)inner.getWidth () * playheadFraction;
        g.setColour (palette.accent);
        g.drawLine (x, (float)inner.getY (), x, (float)inner.getBottom (), 1.5f * uiScale);
    }
}

void WaveformView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint ();
}

void WaveformView::timerCallback ()
{
    stopTimer ();
}
} // namespace quillbeat
