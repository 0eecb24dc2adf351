#pragma once

#include "processor/GenerationSettings.h"
#include "processor/automation/ArtifactReceipt.h"
#include "processor/automation/DocumentSnapshot.h"
#include "speech/CueRenderReport.h"
#include "timeline/BarCueOverrides.h"
#include "timeline/CueEvent.h"
#include "timeline/ProjectTimeline.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

// One generation pass: what it renders (made on the message thread) and what came of it (made on the
// generation thread, handed back by shared pointer).
namespace quillbeat
{
struct GenerationRequest
{
    ProjectTimeline timeline;
    DocumentSnapshot document; // the frozen copy the pass renders
    CuePlanSettings cuePlan;
    int32_t speechVoicePack = 0;
    int32_t announceRateStep = kAutomaticRateStep;
    std::vector<BarCueOverride> cueOverrides;
    juce::String outputPath; // the slot WAV the finished track replaces
    juce::String renderPath; // the pass's own file beside it
    int64_t timelineRevision = 0;
    int32_t jobId = 0;
};

// A result that still owns its request takes its render file with it when it goes, so a result dropped as
// stale (or never delivered) leaves nothing behind.
struct RenderResult
{
    std::unique_ptr<GenerationRequest> request;
    std::vector<CueEvent> cues;
    std::vector<int32_t> unfitBars;
    CueRenderReport report;
    AutomationArtifacts::ArtifactReceipt receipt;
    juce::var reportJson;
    juce::String error;
    bool success = false;

    RenderResult () = default;
    RenderResult (const RenderResult&) = delete;
    RenderResult& operator= (const RenderResult&) = delete;
    ~RenderResult ();
};

// ".render-" + 32 lowercase hexadecimal digits of a new random UUID + ".wav".
juce::String makeRenderFileName ();
bool isPassRenderFileName (const juce::String& name);

// Removes the render files (and the renderer's partial files) that a pass of a dead process left in the
// slot folder. Only names of that form are touched.
void removeLeftoverRenderFiles (const juce::File& slotFolder);
} // namespace quillbeat
