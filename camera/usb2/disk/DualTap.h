// What the dual-tap disk-class cameras (types 12..17) share: every row arrives as byte pairs,
// the first byte of a pair from the left half of the row (from its left edge), the second from
// the right half (from its right edge); one register set for binning, gain and exposure.
#pragma once
#include <cstdint>

// Rebuilds `height` rows of 2 x halfWidth bytes from src (pairs) into dst (plain rows).
void RebuildDualTapRows(const unsigned char* src, unsigned char* dst, int halfWidth, int height);

// Registers of the dual-tap cameras (16-bit addresses and values).
constexpr int kDualTapRegBinningGate = 0x3000;  // 0 before and 1 after a binning change
constexpr int kDualTapRegReorder = 0x3001;      // 0 while rows come as pairs
constexpr int kDualTapRegBinning = 0x3002;      // 1 for binning modes 1..3
constexpr int kDualTapRegGainFlag = 0x3003;     // 1 before every gain value
constexpr int kDualTapRegGain = 0x0005;
constexpr int kDualTapRegExposure = 0x2004;

// How each type limits and writes its gain and exposure.
struct DualTapLimits {
    int type;
    uint32_t gainMax;         // the gain's low 16 bits, at most this
    bool gainAfterFlagOnly;   // the gain is written only when the 0x3003 write succeeded
    uint32_t exposureMin;     // unsigned comparison of the whole value
    uint32_t exposureMax;     // 0: the exposure's low 16 bits, no limit
};
const DualTapLimits& FindDualTapLimits(int type);

uint32_t LimitDualTapGain(const DualTapLimits& limits, int value);
uint32_t LimitDualTapExposure(const DualTapLimits& limits, int value);

// The tags of the two halves received for the frame being written into a slot (-1: none).
struct HalfFrameTags {
    int second = -1;
    int first = -1;
};
enum class HalfKind { None, First, Second };
// Which half a half frame is, by the low nibble of its first byte (0x0 first, 0xF second).
HalfKind HalfKindOf(unsigned char tagByte);
// Notes a half in the slot's tags; true when the frame is complete (both halves of one tag).
bool NoteHalf(HalfFrameTags& tags, unsigned char tagByte);

// Consecutive failed frame reads after which capture reports an error.
constexpr int kDualTapMaxFailedReads = 50;
