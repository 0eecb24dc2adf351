#pragma once

#include <functional>

namespace quillbeat
{
// Long operations poll a cancel predicate at fixed points; an empty one never cancels.
inline bool isCancelled (const std::function<bool ()>& shouldCancel)
{
    return shouldCancel && shouldCancel ();
}
} // namespace quillbeat
