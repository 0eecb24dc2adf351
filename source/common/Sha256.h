#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// SHA-256 through OpenSSL's libcrypto, which uses the processor's SHA instructions: every render hashes a
// cue track of up to hundreds of megabytes, about ten times faster than juce::SHA256 does.
namespace quillbeat
{
class Sha256
{
public:
    Sha256 ();
    ~Sha256 ();
    Sha256 (const Sha256&) = delete;
    Sha256& operator= (const Sha256&) = delete;

    // False once any step failed; the digest is then empty.
    bool update (const void* data, std::size_t size);
    // 64 lowercase hex digits, or empty after a failure. Ends the hash: call once.
    juce::String finishHex ();

private:
    struct Context;
    std::unique_ptr<Context> context;
    bool failed = false;
};

juce::String sha256Hex (const void* data, std::size_t size);
// Hashes up to maxBytes from the stream's position (to its end when maxBytes is negative); a stream that
// ends early is hashed as far as it went, so callers check its position.
juce::String sha256Hex (juce::InputStream& stream, std::int64_t maxBytes);
} // namespace quillbeat
