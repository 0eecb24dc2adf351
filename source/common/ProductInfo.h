#pragma once

// The product's identity, the same in every deliverable.
namespace quillbeat
{
inline constexpr const char* kProductName = "Quillbeat";
inline constexpr const char* kCompanyName = "Veldmark";
inline constexpr const char* kVersionString = QUILLBEAT_VERSION_STRING;

// The product's releases web page, named by the update messages.
inline constexpr const char* kReleasesPageUrl = "https://www.veldmark.com/quillbeat/releases";
} // namespace quillbeat
