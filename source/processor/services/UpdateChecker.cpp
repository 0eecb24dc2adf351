/*
 * Runs update checks on a detached worker and brings the result back to the message thread. check
 * stores the callback, the alive flag and a fresh HTTP object in the shared State and starts a
 * worker, which walks the endpoints, takes the callback out of State and posts it. Each check and
 * each cancel raises the generation number, and a worker or posted message that carries an older
 * number drops its result. The skipped version is separate from this: it lives in the checker
 * itself and in a small JSON file.
 */
#include "processor/services/UpdateChecker.h"

#include "processor/services/DetachedJob.h"

#include "common/DiagnosticLog.h"
#include "common/FileReplace.h"
#include "common/JsonReading.h"
#include "common/JsonWriter.h"
#include "common/ShutdownBreadcrumbs.h"
#include "common/UserPrefs.h"
#include "processor/services/LogLineText.h"
#include "processor/services/ReleaseVersion.h"

#include <juce_events/juce_events.h>

#include <mutex>

namespace quillbeat
{
namespace
{
constexpr const char* kLogCategory = "update";
constexpr const char* kRequestHeaders = "Accept: application/json\r\nUser-Agent: Quillbeat-Update/1\r\n";
constexpr const char* kUpdatePrefsFileName = "update-prefs.json";
constexpr const char* kSkippedVersionKey = "skippedVersion";
// Server text in a log line that may end up in a feedback mail.
constexpr int kMaxServerTextInLog = 200;

void logUpdate (const juce::String& message)
{
    DiagnosticLog::instance ().add (message, kLogCategory);
}

// The release record carries Windows links only; elsewhere the product page is the one offered.
juce::String linkOfferedOnThisPlatform (const juce::String& windowsLink, const ServiceSettings& settings)
{
#if JUCE_WINDOWS
    juce::ignoreUnused (settings);
    return windowsLink;
#else
    return windowsLink.isEmpty () ? juce::String () : productPageUrl (settings);
#endif
}

// Tied to scope so that the exit mark is written on each early return of runUpdateCheck too.
struct WorkerBreadcrumbs
{
    WorkerBreadcrumbs () { appendShutdownBreadcrumb ("update-thread-begin"); }
    ~WorkerBreadcrumbs () { appendShutdownBreadcrumb ("update-thread-exit"); }
};
} // namespace

// Shared by the checker and its workers. Each worker holds its own shared_ptr, so the State
// outlives a checker that is destroyed during a request.
struct UpdateChecker::State
{
    explicit State (ServiceSettings s) : settings (std::move (s)) {}

    const ServiceSettings settings;
    // These two are atomic because deliverUpdateResult and check read them without taking the
    // mutex.
    std::atomic<bool> shuttingDown{false};
    std::atomic<int> generation{0};

    std::mutex mutex;
    std::shared_ptr<CancellableHttp> http = std::make_shared<CancellableHttp> (); // guarded by mutex
    UpdateCallback callback;                                                      // guarded by mutex
    AliveToken aliveToken;                                                        // guarded by mutex
};

namespace
{
using State = UpdateChecker::State;

bool isAlive (const AliveToken& token)
{
    return token != nullptr && token->load ();
}

void deliverUpdateResult (const std::shared_ptr<State>& state, int generation, const AliveToken& alive,
                          const UpdateCallback& callback, const UpdateCheckResult& result)
{
    // Tested again on the message thread, since a cancel, a newer check or the end of the
    // callback's owner may come between posting and running.
    if (state->generation.load () == generation && !state->shuttingDown.load () && isAlive (alive))
        callback (result);
}

// Worker body. The HTTP object is passed in rather than read from State, because by the time the
// worker starts State may already hold that of a newer check.
void runUpdateCheck (std::shared_ptr<State> state, std::shared_ptr<CancellableHttp> http, juce::String currentVersion,
                     bool tryAllEndpoints, int generation)
{
    WorkerBreadcrumbs breadcrumbs;
    const auto result = checkLatestRelease (currentVersion, *http, tryAllEndpoints, state->settings);
    appendShutdownBreadcrumb ("update-thread-after-http");

    UpdateCallback callback;
    AliveToken alive;
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        // The generation must be compared before the callback is touched: if check 2 replaced
        // check 1, the worker of check 1 sees 2 instead of 1 and leaves, and the callback of check
        // 2 stays in State for its own worker.
        if (state->generation.load () != generation || state->shuttingDown.load ())
            return;
        // Moving the callback out under the lock means that no later step can find and deliver it
        // a second time.
        callback = std::move (state->callback);
        state->callback = nullptr;
        alive = state->aliveToken;
    }

    if (!isAlive (alive) || callback == nullptr)
        return;

    appendShutdownBreadcrumb ("update-thread-end");
    // The message captures the State as well, so the generation can still be read if the checker
    // is gone when it runs.
    juce::MessageManager::callAsync ([state, generation, alive, callback = std::move (callback), result]
                                     { deliverUpdateResult (state, generation, alive, callback, result); });
}
} // namespace

juce::StringArray releaseEndpointUrls (const ServiceSettings& settings)
{
    const auto base = settings.scheme + "://";
    return {base + settings.releaseServiceHost + "/v1/release/latest",
            base + settings.releaseServiceHost + "/release-latest.json",
            base + settings.webSiteHost + "/wp-json/quillbeat/v1/release/latest"};
}

std::optional<UpdateInfo> readReleaseAnswer (const HttpResponse& response, const juce::String& url,
                                             const ServiceSettings& settings)
{
    // The tests run from transport to content: connection, status, completeness, then JSON. Only a
    // whole body from a 2xx answer reaches the parser.
    if (!response.ok)
    {
        const auto what = response.failure.isEmpty () ? juce::String ("no connection")
                                                      : cutAndEscapeForLog (response.failure, kMaxServerTextInLog);
        logUpdate ("Update check failed: " + what + " (" + url + ")");
        return std::nullopt;
    }
    if (response.statusCode < 200 || response.statusCode > 299)
    {
        logUpdate ("Update check HTTP " + juce::String (response.statusCode) + " (" + url +
                   "): " + cutAndEscapeForLog (response.body, kMaxServerTextInLog));
        return std::nullopt;
    }
    // A cut body is refused outright and logged by its real cause, not as a parse error.
    if (response.bodyCut)
    {
        logUpdate ("Update check failed: answer longer than " + juce::String (CancellableHttp::kMaxBodyBytes) +
                   " bytes (" + url + ")");
        return std::nullopt;
    }

    juce::String why;
    const auto parsed = parseJsonText (response.body, &why);
    if (!parsed)
    {
        logUpdate ("Update check parse error: " + cutAndEscapeForLog (why, kMaxServerTextInLog));
        return std::nullopt;
    }
    return parseRelease (*parsed, settings);
}

std::optional<UpdateInfo> fetchRelease (const juce::String& url, CancellableHttp& http, const ServiceSettings& settings)
{
    // Looked at before the request so that a check already cancelled opens no connection.
    if (http.isCancelled ())
        return std::nullopt;

    auto response = http.request (url, "GET", {}, kRequestHeaders);
    // A cancel is no fault of the server's, whatever the request saw.
    if (http.isCancelled ())
        response = HttpResponse{};
    return readReleaseAnswer (response, url, settings);
}

// Runs on the worker and blocks for as long as the requests take. A result with reachable false
// means that no endpoint gave a usable record, whether through failure or cancel.
UpdateCheckResult checkLatestRelease (const juce::String& currentVersion, CancellableHttp& http, bool tryAllEndpoints,
                                      const ServiceSettings& settings)
{
    std::optional<UpdateInfo> release;
    for (const auto& url : releaseEndpointUrls (settings))
    {
        if (http.isCancelled ())
            break;
        release = fetchRelease (url, http, settings);
        // With tryAllEndpoints false the loop ends after the first endpoint even when it gave
        // nothing.
        if (release.has_value () || !tryAllEndpoints)
            break;
    }

    UpdateCheckResult result;
    if (!release.has_value ())
    {
        logUpdate ("Update check: no releases in response");
        return result;
    }

    result.reachable = true;
    result.info = *release;
    // The link is replaced before the decision below. Off Windows the offer therefore still
    // depends on the record naming a Windows installer, though the product page is what gets
    // opened.
    result.info.downloadUrl = linkOfferedOnThisPlatform (release->downloadUrl, settings);
    const bool newer = compareVersions (release->version, currentVersion) > 0;
    // A newer version without a link is not announced: reachable stays true, updateAvailable
    // false, and the log tells this case from being up to date.
    result.updateAvailable = newer && result.info.downloadUrl.isNotEmpty ();

    const auto version = cutAndEscapeForLog (release->version, kMaxServerTextInLog);
    if (newer && !result.updateAvailable)
        logUpdate ("Server has v" + version + " but no Windows installer; not prompting");
    else if (result.updateAvailable)
        logUpdate ("Update available: " + version);
    else
        logUpdate ("Up to date (" + currentVersion + ", latest " + version + ")");
    return result;
}

juce::File updatePrefsFile ()
{
    return userPrefsPath ().getSiblingFile (kUpdatePrefsFileName);
}

UpdateChecker::UpdateChecker (ServiceSettings settings) : state (std::make_shared<State> (std::move (settings)))
{
    loadPrefs ();
}

UpdateChecker::~UpdateChecker ()
{
    // Set before cancel so that a worker reaching its check from here on stops, whatever
    // generation it carries.
    state->shuttingDown = true;
    cancel ();
}

void UpdateChecker::check (const juce::String& currentVersion, UpdateCallback callback, AliveToken aliveToken,
                           bool tryAllEndpoints)
{
    if (callback == nullptr || aliveToken == nullptr || state->shuttingDown.load ())
        return;

    auto http = std::make_shared<CancellableHttp> ();
    // Declared outside the locked block, so the old callback and whatever it captured are
    // destroyed after the mutex is released. Its destructor could otherwise run foreign code under
    // the lock.
    UpdateCallback replaced;
    int generation = 0;
    {
        // HTTP object, callback, alive flag and generation change under one lock, so a finishing
        // worker sees either the whole old check or the whole new one.
        const std::lock_guard<std::mutex> lock (state->mutex);
        const auto previous = std::exchange (state->http, http);
        replaced = std::exchange (state->callback, std::move (callback));
        state->aliveToken = std::move (aliveToken);
        generation = ++state->generation;
        if (previous != nullptr)
            previous->cancel ();
    }

    // Captures the State and not the checker, which may be destroyed before the job ends.
    launchDetachedJob ([state = state, http, currentVersion, tryAllEndpoints, generation]
                       { runUpdateCheck (state, http, currentVersion, tryAllEndpoints, generation); });
}

void UpdateChecker::cancel ()
{
    std::shared_ptr<CancellableHttp> http;
    UpdateCallback dropped;
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        // Raising the number is what silences a result already posted to the message thread;
        // cancelling the request alone would not reach it.
        ++state->generation;
        dropped = std::exchange (state->callback, nullptr);
        state->aliveToken = nullptr;
        http = state->http;
    }
    // Called after the lock is released, on a copy of the pointer that keeps the object alive.
    if (http != nullptr)
        http->cancel ();
}

void UpdateChecker::setSkippedVersion (const juce::String& version)
{
    skippedVersion = normaliseVersion (version);
    savePrefs ();
}

bool UpdateChecker::isVersionSkipped (const juce::String& version) const
{
    // Compared by major, minor and patch only: skipping "2.6" also skips "v2.6.0" and
    // "2.6.0-beta", but not 2.6.1. With nothing skipped the answer is false, even for a version
    // that parses as 0.0.0.
    return skippedVersion.isNotEmpty () && compareVersions (normaliseVersion (version), skippedVersion) == 0;
}

void UpdateChecker::savePrefs () const
{
    const auto file = updatePrefsFile ();
    // The folder may not exist yet on a first save.
    file.getParentDirectory ().createDirectory ();
    auto object = std::make_unique<juce::DynamicObject> ();
    object->setProperty (kSkippedVersionKey, skippedVersion);
    // Not reported: the skipped version still holds for this session.
    replaceFileWithText (file, toSingleLineJson (juce::var (object.release ())));
}

void UpdateChecker::loadPrefs ()
{
    const auto file = updatePrefsFile ();
    if (!file.existsAsFile ())
        return;
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData (bytes))
        return;
    const auto parsed = parseJsonText (bytes.getData (), bytes.getSize ());
    if (!parsed)
        return;
    // A file that parses but lacks the key clears the skipped version, unlike the early returns
    // above.
    skippedVersion = normaliseVersion (readTrimmedProperty (*parsed, kSkippedVersionKey));
}
} // namespace quillbeat
