/*
 * Computes SHA-256 digests as hex text, either step by step with the Sha256 class or in one call
 * over a buffer or stream. One flag, failed, carries the state: it is set when a libcrypto call
 * fails and also once the digest is taken, after which update and finishHex do no more work.
 */
#include "common/Sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace quillbeat
{
namespace
{
constexpr int kStreamChunkBytes = 1 << 20;
}

struct Sha256::Context
{
    EVP_MD_CTX* md = EVP_MD_CTX_new ();
    ~Context () { EVP_MD_CTX_free (md); }
};

Sha256::Sha256 () : context (std::make_unique<Context> ())
{
    failed = context->md == nullptr || EVP_DigestInit_ex (context->md, EVP_sha256 (), nullptr) != 1;
}

// Defined here because unique_ptr needs the complete Context to delete it.
Sha256::~Sha256 () = default;

bool Sha256::update (const void* data, std::size_t size)
{
    // An empty piece leaves the digest unchanged, and its data pointer is not used.
    if (!failed && size > 0)
        failed = EVP_DigestUpdate (context->md, data, size) != 1;
    return !failed;
}

juce::String Sha256::finishHex ()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (failed || EVP_DigestFinal_ex (context->md, digest, &length) != 1)
    {
        failed = true;
        return {};
    }
    failed = true; // finished: a second call yields nothing
    return juce::String::toHexString (digest, (int)length, 0);
}

juce::String sha256Hex (const void* data, std::size_t size)
{
    Sha256 hash;
    // The result can be ignored, as a failure makes finishHex return an empty string.
    hash.update (data, size);
    return hash.finishHex ();
}

juce::String sha256Hex (juce::InputStream& stream, std::int64_t maxBytes)
{
    Sha256 hash;
    std::vector<char> chunk ((size_t)kStreamChunkBytes);
    auto remaining = maxBytes < 0 ? std::numeric_limits<std::int64_t>::max () : maxBytes;
    while (remaining > 0)
    {
        // Capped at the chunk size, so the count fits both an int and the buffer.
        const auto wanted = (int)std::min<std::int64_t> (remaining, kStreamChunkBytes);
        const auto got = stream.read (chunk.data (), wanted);
        if (got <= 0)
            break;
        if (!hash.update (chunk.data (), (std::size_t)got))
            return {};
        remaining -= got;
    }
    return hash.finishHex ();
}
} // namespace quillbeat
