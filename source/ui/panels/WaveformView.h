#pragma once

#include "ui/look/ThemePalette.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The Work page's strip of the rendered cue track: the waveform of the session's thumbnail, a loading
// state while the output is produced, the playback position, and the gestures that seek, reveal and
// drag the file out.
namespace quillbeat
{
class WaveformView : public juce::Component, private juce::ChangeListener, private juce::Timer
{
public:
    explicit WaveformView (juce::AudioThumbnail& thumbnail);
    ~WaveformView () override;

    // The rendered file shown; stored, never repainted for.
    void setAudioFile (const juce::String& path);
    // The voice's short name put into drag copies' names.
    void setDragSuffix (const juce::String& tag);
    void setDragFileProvider (std::function<juce::File ()> provider);
    void setOnSeek (std::function<void (float fraction)> callback);
    void setOnReveal (std::function<void ()> callback);

    void setLoadingState (bool isLoading, bool hasOutput, bool thumbnailReady);
    // Clamped to 0..1; repaints only for a move of 0.0005 or more or a change of visibility.
    void setPlayhead (float fraction, bool visible);
    // Never below 0.75; always repaints.
    void setUiScale (float scale);
    void setTheme (int theme);

    // Unties the view from the thumbnail, which outlives it: no more timer, notifications or states.
    void detachFromThumbnail ();

    bool isLoading () const { return loading; }
    bool isWaitingForThumbnail () const { return waitingForThumbnail; }
    const juce::String& getAudioFile () const { return audioFile; }
    const juce::String& getDragSuffix () const { return dragSuffix; }
    float getPlayheadFraction () const { return playheadFraction; }
    bool isPlayheadVisible () const { return playheadVisible; }
    float getUiScale () const { return uiScale; }
    const ThemePalette& getPalette () const { return palette; }

    void paint (juce::Graphics&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback () override;

    juce::AudioThumbnail& thumbnail;
    std::function<juce::File ()> dragFileProvider;
    std::function<void ()> onReveal;
    std::function<void (float)> onSeek;
    juce::String audioFile;
    juce::String dragSuffix;
    bool dragStarted = false;
    ThemePalette palette;
    bool loading = false;
    bool waitingForThumbnail = false;
    bool revealActive = false;
    float revealProgress = 1.0f;
    float spinnerAngle = 0.0f;
    float uiScale = 1.0f;
    juce::uint32 revealStartMs = 0;
    float playheadFraction = 0.0f;
    bool playheadVisible = false;
    bool attached = true;
};
} // namespace quillbeat
