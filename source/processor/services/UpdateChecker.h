#pragma once

#include "processor/services/AliveToken.h"
#include "processor/services/CancellableHttp.h"
#include "processor/services/ReleaseRecord.h"
#include "processor/services/ServiceSettings.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Asks the maker's release endpoints whether a newer version exists, on a worker thread of its
// own, and hands the answer to the message thread; remembers the one version the user skipped.
namespace quillbeat
{
struct UpdateCheckResult
{
    bool reachable = false;       // an endpoint answered with a usable release record
    bool updateAvailable = false; // newer than the running version and downloadable
    UpdateInfo info;              // empty unless reachable
};

using UpdateCallback = std::function<void (UpdateCheckResult)>;

// The release endpoints, in the order they are asked.
juce::StringArray releaseEndpointUrls (const ServiceSettings& settings);

// The release in one endpoint's answer; every fault of the answer is logged (category "update") and gives
// nothing.
std::optional<UpdateInfo> readReleaseAnswer (const HttpResponse& response, const juce::String& url,
                                             const ServiceSettings& settings);

// One endpoint's release; every failure is logged (category "update") and gives nothing.
std::optional<UpdateInfo> fetchRelease (const juce::String& url, CancellableHttp& http,
                                        const ServiceSettings& settings);

// The first endpoint only, or each in turn until one yields a release, then compared with the
// running version. Logs the outcome.
UpdateCheckResult checkLatestRelease (const juce::String& currentVersion, CancellableHttp& http, bool tryAllEndpoints,
                                      const ServiceSettings& settings);

// <application data>/Quillbeat/update-prefs.json, beside the user preferences.
juce::File updatePrefsFile ();

class UpdateChecker
{
public:
    // Loads the skipped version.
    explicit UpdateChecker (ServiceSettings settings = {});
    // Drops the pending check; a running worker ends on its own without delivering.
    ~UpdateChecker ();

    // Message thread; returns at once. Supersedes any pending check: only the latest check can
    // deliver, at most once, on the message thread, and only while the alive flag holds. An
    // empty callback or alive flag starts nothing and leaves a running check alone.
    void check (const juce::String& currentVersion, UpdateCallback callback, AliveToken aliveToken,
                bool tryAllEndpoints);

    // Drops the pending check without a callback; returns at once.
    void cancel ();

    // Stores the version normalised and saves it.
    void setSkippedVersion (const juce::String& version);
    bool isVersionSkipped (const juce::String& version) const;

    void savePrefs () const;
    // A missing or unparsable file leaves the skipped version as it is.
    void loadPrefs ();

    struct State;

private:
    std::shared_ptr<State> state;
    juce::String skippedVersion; // normalised; message thread only
};
} // namespace quillbeat
