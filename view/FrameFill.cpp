/*
 * Turns a camera transfer into a ring slot through plain functions over CDibImage: a table maps
 * the raw Bayer camera types to raw formats for the conversion, a full-sensor frame is cut to the
 * output window by row copies, packed rows are spread to the stride layout or flipped, and listed
 * defect pixels are replaced from their unlisted neighbours. The defect repair keeps one sorted
 * key table per thread, rebuilt only when the list's storage or size changes, and searches it by
 * binary search. Two predicates choose the cut's start row and whether a slot needs converting at
 * all.
 */
#include "view/FrameFill.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "image/CameraRawParams.h"
#include "image/FlipImage.h"
#include "image/RawFrame.h"

namespace dv::view {

namespace {

constexpr int kType22 = 22;
constexpr int kType69 = 69;
constexpr int kType29 = 29;
constexpr int kRawFormatEvenRepitch = 6;

// Raw formats of the raw Bayer cameras, one row per type.
struct RawBayerRow {
    int type, format;
};
// Searched linearly by RawBayerFormat; a type not listed yields 0, which ConvertBayerFrame treats
// as no raw Bayer camera.
constexpr RawBayerRow kRawBayerFormats[] = {{59, 5}, {82, 1}, {83, 2}, {84, 3}, {85, 4}};

// A buffer with a zero or negative size counts as having no pixels even when it is not empty.
bool HasPixels(const CDibImage& img) { return !img.IsEmpty() && img.m_nWidth > 0 && img.m_nHeight > 0; }

// Row bytes without padding, e.g. 640 pixels at 16 bits give 1280; when this equals the stride,
// RepackFrame leaves the rows as they are.
int PackedRowBytes(const CDibImage& img) { return img.m_nWidth * (img.m_nBpp / 8); }

// Runs RepitchRows in place with unflipped raw parameters for the format; returns 1 whatever
// Process reports.
int Repitch(CDibImage& target, int rawFormat) {
    CameraRawParams p;
    p.InitForFormat(rawFormat, 0);
    target.Process(RepitchRows, nullptr, &p);
    return 1;
}

// Listed defects in a sorted lookup, rebuilt only when the list changes (the capture thread calls
// this per frame; its list changes only at a start).
class DefectLookup {
public:
    // The cache is keyed on the vector's data pointer and size only, not on its contents.
    const std::vector<int64_t>& For(const std::vector<std::pair<int, int>>& list) {
        if (list.data() != m_source || list.size() != m_size) {
            m_keys.clear();
            m_keys.reserve(list.size());
            for (const auto& p : list) m_keys.push_back(Key(p.first, p.second));
            std::sort(m_keys.begin(), m_keys.end());
            m_source = list.data();
            m_size = list.size();
        }
        return m_keys;
    }
    // Row in the upper 32 bits and column as unsigned in the lower, so keys sort by row, then
    // column, and a negative column cannot change the row part; (3, 2) gives 0x0000000200000003.
    static int64_t Key(int x, int y) { return (static_cast<int64_t>(y) << 32) | static_cast<uint32_t>(x); }

private:
    const void* m_source = nullptr;
    // Starts at the largest size so the first call always builds, even for an empty list whose
    // data pointer is null.
    size_t m_size = static_cast<size_t>(-1);
    std::vector<int64_t> m_keys;
};

// Holds references only, so it lives just for one RepairDefectPixels call.
struct DefectSlot {
    CDibImage& img;
    const SensorWindow& window;
    const std::vector<int64_t>& listed;
    int bytes;

    // (u, r): column and row from the slot's top-left.
    uint8_t* At(int u, int r) const { return img.Row(img.m_nHeight - 1 - r) + u * bytes; }
    // At maps slot row r to buffer row height - 1 - r because buffer rows are bottom-up; 16-bit
    // values are read low byte first.
    int Value(int u, int r) const {
        const uint8_t* p = At(u, r);
        return bytes == 2 ? (p[0] | (p[1] << 8)) : p[0];
    }
    void Set(int u, int r, int v) const {
        uint8_t* p = At(u, r);
        p[0] = static_cast<uint8_t>(v);
        if (bytes == 2) p[1] = static_cast<uint8_t>(v >> 8);
    }
    bool Inside(int u, int r) const { return u >= 0 && r >= 0 && u < img.m_nWidth && r < img.m_nHeight; }
    // Slot coordinates go back to full-sensor ones by adding the window's left and top, the
    // coordinates the list holds.
    bool Listed(int u, int r) const {
        return std::binary_search(listed.begin(), listed.end(), DefectLookup::Key(u + window.left, r + window.top));
    }
    // The nearest unlisted pixel from (u, r) going (du, dr); adds it to the sum.
    void Nearest(int u, int r, int du, int dr, int& sum, int& n) const {
        // Listed neighbours are passed over: with defects at columns 4 and 5, the leftward walk
        // from 5 takes column 3; reaching the slot's edge adds nothing.
        for (u += du, r += dr; Inside(u, r); u += du, r += dr) {
            if (Listed(u, r)) continue;
            sum += Value(u, r);
            ++n;
            return;
        }
    }
};

}  // namespace

int RawBayerFormat(int type) {
    for (const RawBayerRow& row : kRawBayerFormats)
        if (row.type == type) return row.format;
    return 0;
}

int ConvertBayerFrame(const CDibImage& raw, CDibImage& target, int type, int mirrorV, const RECT& source) {
    const int format = RawBayerFormat(type);
    if (!format || !HasPixels(raw) || !HasPixels(target) || &raw == &target) return 0;
    CameraRawParams p;
    p.InitForFormat(format, mirrorV ? 1 : 0);
    target.Process(ConvertRawFrame, &raw, &p, nullptr, &source);
    return 1;
}

// E.g. maxHeight 2048, height 1000, y start 100: no mirror gives 2048 - 1000 - 100 = 948, a mirror
// gives 100.
int WideFrameStartRow(int type, int mirrorV, int hardwareMirror, int maxHeight, int sizeEV, int sizeEVS) {
    if ((mirrorV == 0 && !hardwareMirror) || type == kType22) return maxHeight - sizeEV - sizeEVS;
    return sizeEVS;
}

int ConvertWideFrame(const CDibImage& raw, CDibImage& target, int startColumn, int startRow) {
    if (!HasPixels(raw) || !HasPixels(target) || &raw == &target) return 0;
    // The start column is clamped at 0 and turned into bytes, e.g. column 10 of a 24-bit frame
    // starts at byte 30.
    const int64_t startByte = static_cast<int64_t>(std::max(startColumn, 0)) * (raw.m_nBpp / 8);
    if (startByte >= raw.m_nStride) return 1;
    // The smaller of the target's stride and the rest of the raw row, so no copy reads past the
    // raw row.
    const int bytes = static_cast<int>(std::min<int64_t>(target.m_nStride, raw.m_nStride - startByte));
    for (int i = 0; i < target.m_nHeight; ++i) {
        const int64_t row = static_cast<int64_t>(startRow) + i;
        if (row < 0) continue;
        if (row >= raw.m_nHeight) break;
        std::memcpy(target.Row(i), raw.Row(static_cast<int>(row)) + startByte, bytes);
    }
    return 1;
}

int RepackFrame(CDibImage& target, int type) {
    if (!HasPixels(target)) return 1;
    // Types 91 to 95 are flipped instead, whatever their stride.
    if (type >= 91 && type <= 95) {
        FlipParams p{sizeof(FlipParams), PARAM_KIND_FLIP, 1, 0, 10, 1};
        target.Process(FlipImage, nullptr, &p);
        return 1;
    }
    if (PackedRowBytes(target) == target.m_nStride) return 1;
    const bool evenRows = type == kType69 || (type >= 2 && type <= 17);
    return Repitch(target, evenRows ? kRawFormatEvenRepitch : 0);
}

void PatchLastRowType95(CDibImage& target) {
    // Needs three rows so that row height - 3 exists.
    if (!HasPixels(target) || target.m_nHeight < 3) return;
    std::memcpy(target.Row(target.m_nHeight - 1), target.Row(target.m_nHeight - 3), target.m_nStride);
}

SensorWindow DefectRepairWindow(int canSetOutputSize, int sizeEHS, int sizeEH, int sizeEVS, int sizeEV,
                                int maxWidth, int maxHeight) {
    if (!canSetOutputSize) return SensorWindow{0, 0, maxWidth, maxHeight};
    // Rows count from the sensor's bottom: maxHeight 2048, height 1000, y start 100 give rows 948
    // to 1948.
    return SensorWindow{sizeEHS, maxHeight - sizeEV - sizeEVS, sizeEHS + sizeEH, maxHeight - sizeEVS};
}

int RepairDefectPixels(CDibImage& target, const std::vector<std::pair<int, int>>& defects, const SensorWindow& window) {
    if (!HasPixels(target)) return 0;
    const int bytes = target.m_nBpp / 8;
    if (bytes != 1 && bytes != 2) return 0;
    // One lookup per thread, so concurrent capture threads never rebuild each other's keys.
    thread_local DefectLookup lookup;
    const DefectSlot slot{target, window, lookup.For(defects), bytes};
    for (const auto& [x, y] : defects) {
        // Defects outside the window, or past the slot's size, are not in this slot.
        if (x < window.left || x >= window.right || y < window.top || y >= window.bottom) continue;
        const int u = x - window.left, r = y - window.top;
        if (!slot.Inside(u, r)) continue;
        int sum = 0, n = 0;
        // Nearest skips listed pixels, so no repaired value feeds another repair and the list's
        // order does not change the result.
        slot.Nearest(u, r, -1, 0, sum, n);
        slot.Nearest(u, r, 1, 0, sum, n);
        slot.Nearest(u, r, 0, -1, sum, n);
        slot.Nearest(u, r, 0, 1, sum, n);
        // Integer mean: neighbours 100, 101 and 103 give 304 / 3 = 101; with none found the pixel
        // stays.
        if (n) slot.Set(u, r, sum / n);
    }
    return 1;
}

int NeedsConversionFor(int type, int slotWidth, int slotHeight, int subSample, int canSetOutputSize, int maxWidth,
                       int maxHeight, int softwareSubsample) {
    // Type 29 is native only at 4000 by 3000 without subsampling or 2048 by 1080 with it.
    if (type == kType29) {
        if (subSample == 0) return !(slotWidth == 4000 && slotHeight == 3000);
        return !(slotWidth == 2048 && slotHeight == 1080);
    }
    if (!canSetOutputSize && (slotWidth != maxWidth || slotHeight != maxHeight)) return 1;
    return softwareSubsample ? 1 : 0;
}

}  // namespace dv::view
