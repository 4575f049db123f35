/*
 * Rebuilds dual-tap rows from byte pairs, tells the tagged halves of a frame apart and pairs them,
 * and limits gain and exposure per camera type from a fixed table. The capture loops call
 * RebuildDualTapRows after each good read, the type-17 loop calls NoteHalf with each half's first
 * byte, and each model looks up its limits row once when it is constructed.
 */
#include "camera/usb2/disk/DualTap.h"

#include <algorithm>
#include <iterator>

// Example with halfWidth 3: the pairs (a,b), (c,d), (e,f) give the row a c e f d b. Both src and
// dst advance 2 x halfWidth bytes per row.
void RebuildDualTapRows(const unsigned char* src, unsigned char* dst, int halfWidth, int height) {
    const int width = 2 * halfWidth;
    for (int y = 0; y < height; ++y, dst += width) {
        unsigned char* left = dst;
        unsigned char* right = dst + width - 1;
        for (int j = 0; j < halfWidth; ++j, src += 2) {
            left[j] = src[0];
            *(right - j) = src[1];
        }
    }
}

HalfKind HalfKindOf(unsigned char tagByte) {
    switch (tagByte & 0xF) {
    case 0x0: return HalfKind::First;
    case 0xF: return HalfKind::Second;
    default: return HalfKind::None;
    }
}

// The high nibble is the frame's tag. Completion needs a second half and a first half with the
// same tag, in either order of arrival. A None half leaves the tags as they were.
bool NoteHalf(HalfFrameTags& tags, unsigned char tagByte) {
    const HalfKind kind = HalfKindOf(tagByte);
    if (kind == HalfKind::Second) tags.second = tagByte >> 4;
    if (kind == HalfKind::First) tags.first = tagByte >> 4;
    return tags.second != -1 && tags.second == tags.first;
}

namespace {
// type, gain maximum, gain only after the flag, exposure minimum and maximum (0: low 16 bits).
constexpr DualTapLimits kLimits[] = {
    {12, 1023, true, 2, 4453},
    {13, 1023, true, 1, 1267},
    {14, 0xFFFF, false, 0, 0},
    {15, 511, true, 1, 2523},
    {16, 0xFFFF, false, 0, 0},
    {17, 0xFFFF, false, 0, 0},
};
}  // namespace

// An unknown type falls back to the last row, which is type 17's and sets no limits.
const DualTapLimits& FindDualTapLimits(int type) {
    for (const DualTapLimits& row : kLimits)
        if (row.type == type) return row;
    return kLimits[std::size(kLimits) - 1];
}

// The value is masked to 16 bits before the cap, so -1 becomes 0xFFFF and then 1023 for type 12.
uint32_t LimitDualTapGain(const DualTapLimits& limits, int value) {
    return std::min<uint32_t>(static_cast<uint32_t>(value) & 0xFFFF, limits.gainMax);
}

// The clamp compares unsigned values, so a negative value counts as huge. For type 12, an input of
// 1 gives 2 and an input of -1 gives 4453.
uint32_t LimitDualTapExposure(const DualTapLimits& limits, int value) {
    const auto v = static_cast<uint32_t>(value);
    if (limits.exposureMax == 0) return v & 0xFFFF;
    return std::clamp(v, limits.exposureMin, limits.exposureMax);
}
