#include "ui/look/DialogUnits.h"

#include <cmath>

namespace quillbeat
{
int scaledPx (float units, float scale)
{
    // nearbyint rounds in the default mode, to nearest with ties to even.
    return (int)std::nearbyint ((double)units * (double)scale);
}
} // namespace quillbeat
