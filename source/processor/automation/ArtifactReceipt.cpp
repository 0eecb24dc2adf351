/*
 * Records a file's path, SHA-256 and size, and later proves that the file still matches. Making
 * and verifying a receipt both go through hashArtifact, which reads one opened snapshot and
 * accepts the digest only if the file held still meanwhile. Failures return false with a code in
 * ErrorInfo.
 */
#include "processor/automation/ArtifactReceipt.h"

#include "processor/automation/FileSnapshotInput.h"

#include "common/Sha256.h"

#include "speech/CancelCheck.h"

#include <limits>

namespace quillbeat::AutomationArtifacts
{

namespace
{
constexpr int kSha256HexDigits = 64;

void clearArtifactError (ErrorInfo& error)
{
    // Goes through setArtifactError, so the observed document revision survives the clearing.
    setArtifactError (error, {}, {}, {});
}

bool failCancelled (ErrorInfo& error, const juce::String& path)
{
    return setArtifactError (error, "cancelled", path, "Artifact verification was cancelled");
}

juce::String sha256HexOf (FileSnapshotInput& snapshot)
{
    return sha256Hex (snapshot, snapshot.getTotalLength ());
}

// Every byte was read, the open file is still the one that was opened, and the path still names it.
bool snapshotHeld (FileSnapshotInput& snapshot, const juce::String& path, ErrorInfo& error)
{
    if (snapshot.getPosition () != snapshot.getTotalLength () || !snapshot.identityStillMatches (error))
        return false;
    // Opens the path a second time and compares identities: a file replaced under the same name
    // leaves the first handle intact but is noticed here.
    const FileSnapshotInput again (path, error, {});
    return again.isOpen () && again.getIdentity () == snapshot.getIdentity ();
}
} // namespace

bool setArtifactError (ErrorInfo& error, const juce::String& code, const juce::String& path,
                       const juce::String& message)
{
    return setError (error, code, path, message, error.observedDocumentRevision);
}

// Fills the receipt only after all checks have passed, so a failed call leaves the caller's
// receipt unchanged.
bool hashArtifact (const juce::String& path, ArtifactReceipt& receipt, ErrorInfo& error, std::int64_t byteBudget,
                   const std::function<bool ()>& shouldCancel)
{
    clearArtifactError (error);
    if (isCancelled (shouldCancel))
        return failCancelled (error, path);

    FileSnapshotInput snapshot (path, error, shouldCancel);
    if (!snapshot.isOpen ())
        return false;
    const auto size = snapshot.getTotalLength ();
    // Checked before hashing, so an empty or oversized file costs no full read.
    if (size < 1 || size > byteBudget)
        return setArtifactError (error, "artifact_changed", path,
                                 "Artifact is empty or exceeds its recorded byte budget");

    const auto digest = sha256HexOf (snapshot);
    // Cancellation is tested before the digest is judged, because a read that was cut short would
    // otherwise be reported as a changed artifact.
    if (snapshot.wasCancelled () || isCancelled (shouldCancel))
        return failCancelled (error, path);
    if (!snapshotHeld (snapshot, path, error))
        return setArtifactError (error, "artifact_changed", path, "Artifact changed or could not be fully read");

    receipt.path = path;
    receipt.sha256 = digest;
    receipt.bytes = size;
    return true;
}

bool makeArtifactReceipt (const juce::String& path, ArtifactReceipt& receipt, ErrorInfo& error,
                          const std::function<bool ()>& shouldCancel)
{
    // A new receipt has no recorded size yet, so the budget is the largest 64-bit value.
    return hashArtifact (path, receipt, error, std::numeric_limits<std::int64_t>::max (), shouldCancel);
}

// Hashes the file afresh and compares it with the receipt, whose form is checked first.
bool verifyArtifactReceipt (const ArtifactReceipt& receipt, ErrorInfo& error,
                            const std::function<bool ()>& shouldCancel)
{
    clearArtifactError (error);
    // Rooted paths only: JUCE would also take "~user/..." as absolute and look the user up.
    const bool wellFormed =
        receipt.path.startsWithChar ('/') && isLowercaseHexSha256 (receipt.sha256) && receipt.bytes > 0;
    if (!wellFormed)
        return setArtifactError (error, "artifact_changed", receipt.path, "Artifact receipt is invalid");

    ArtifactReceipt fresh;
    // The recorded size serves as the budget: with 1000 bytes recorded, a file of 1001 is refused
    // before hashing, while one of 999 is hashed and fails the comparison below.
    if (!hashArtifact (juce::File (receipt.path).getFullPathName (), fresh, error, receipt.bytes, shouldCancel))
        return false;
    if (fresh.bytes == receipt.bytes && fresh.sha256 == receipt.sha256)
        return true;
    return setArtifactError (error, "artifact_changed", receipt.path,
                             "Artifact no longer matches its recorded SHA-256 and size");
}

// Uppercase digits are refused because digests are compared as plain text.
bool isLowercaseHexSha256 (const juce::String& text)
{
    return text.length () == kSha256HexDigits && text.containsOnly ("0123456789abcdef");
}

} // namespace quillbeat::AutomationArtifacts
