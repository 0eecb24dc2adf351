#pragma once

#include <atomic>
#include <memory>

namespace quillbeat
{
// The owner's alive flag: background work delivers its result only while it holds true.
using AliveToken = std::shared_ptr<const std::atomic<bool>>;
} // namespace quillbeat
