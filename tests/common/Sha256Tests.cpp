#include "common/Sha256.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quillbeat;

TEST (Sha256, KnownDigests)
{
    struct Case
    {
        const char* text;
        const char* hex;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (sha256Hex (c.text, std::strlen (c.text)), c.hex) << c.text;
}

// A stream longer than one read chunk, hashed whole and in part, matches the one-shot digest.
TEST (Sha256, StreamMatchesBytesAcrossChunks)
{
    juce::MemoryBlock bytes ((size_t)(3 << 20) + 17);
    for (size_t i = 0; i < bytes.getSize (); ++i)
        bytes[i] = (char)(i * 131 + (i >> 9));

    juce::MemoryInputStream whole (bytes, false);
    EXPECT_EQ (sha256Hex (whole, -1), sha256Hex (bytes.getData (), bytes.getSize ()));

    juce::MemoryInputStream part (bytes, false);
    EXPECT_EQ (sha256Hex (part, 1000), sha256Hex (bytes.getData (), 1000));

    // A stream that ends before the asked length is hashed as far as it went.
    juce::MemoryInputStream shortStream (bytes.getData (), 10, false);
    EXPECT_EQ (sha256Hex (shortStream, 1 << 20), sha256Hex (bytes.getData (), 10));
    EXPECT_TRUE (shortStream.isExhausted ());
}

TEST (Sha256, FinishedHashGivesNothingMore)
{
    Sha256 hash;
    hash.update ("abc", 3);
    EXPECT_EQ (hash.finishHex ().length (), 64);
    EXPECT_FALSE (hash.update ("d", 1));
    EXPECT_TRUE (hash.finishHex ().isEmpty ());
}
