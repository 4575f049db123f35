// Look-up tables of the point adjustments (gamma, contrast, brightness), each of top + 1 entries,
// and the cache that keeps them between frames while the settings stay the same.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>
#include "image/HueSaturation.h"

// Gamma of every format but the full 16-bit range: base-10 logarithms, exponent from nGamma
// (below 100 brightens). Equal, entry for entry, to the smallest-k search over log10(k - 2) <= t
// <= log10(k), found from a guess near 10^t instead of a scan from 3.
void BuildLogGammaTable(uint16_t* table, int top, int32_t gamma);

// The same table by the scan itself, one linear search per entry (of the order of top^2 / 2
// logarithms); kept to check the fast build against.
void BuildLogGammaTableByScan(uint16_t* table, int top, int32_t gamma);

// Gamma of the full 16-bit range: 65,535 x (v / 65,535)^(100 / nGamma) (below 100 darkens).
void BuildPowerGammaTable(uint16_t* table, int32_t gamma);

// Contrast: cut c scaled by `scale` to the sample range; all zero when c > limit.
void BuildContrastTable(uint16_t* table, int top, int32_t cut, int scale, int limit);

// Brightness: trunc(v x f) in single precision, clamped to 0..top.
void BuildBrightnessTable(uint16_t* table, int top, int32_t gain);
float BrightnessFactor(int32_t gain);

// Tables kept by one caller between calls, keyed by the settings and the format they were built
// for. Owned by one processing worker and used by one thread at a time (like its parameter
// blocks); memory is taken when a larger format first needs it, never per frame.
class AdjustCache {
public:
    // kGammaBytePairs: the gamma of byte pictures as a table of byte pairs (65,536 entries).
    enum Slot { kGamma, kContrast, kBrightness, kGammaBytePairs, kSlotCount };
    enum ByteSlot { kSharpMeans, kSharpResults, kByteSlotCount };
    struct Key {
        int32_t a, b, c, d;
        bool operator==(const Key&) const = default;
    };

    // The slot's table for `key`, built by `build(table)` when the key differs from the last one.
    template <class Build>
    const uint16_t* Table(Slot slot, const Key& key, int entries, Build&& build) {
        return Get(m_slots[slot], key, entries, build);
    }
    template <class Build>
    const uint8_t* Bytes(ByteSlot slot, const Key& key, int entries, Build&& build) {
        return Get(m_byteSlots[slot], key, entries, build);
    }

    // The byte-pair table (65,536 entries) of one 256-entry curve, built by `build(pairs)` when the
    // curve differs from the last one asked for. Compared entry by entry, as the curve is composed
    // from settings and tone tables that no key covers.
    template <class Build>
    const uint16_t* CurvePairs(const uint16_t curve[256], Build&& build) {
        if (!m_curveValid || !std::equal(curve, curve + 256, m_curve)) {
            m_curveValid = false;
            m_curvePairs.resize(65536);
            build(m_curvePairs.data());
            std::copy(curve, curve + 256, m_curve);
            m_curveValid = true;
            ++m_curveBuilds;
        }
        return m_curvePairs.data();
    }

    HslPairTables& Hsl() { return m_hsl; }
    // How many tables were built so far (for checking that steady frames build none).
    int Builds() const { return m_builds; }
    // How many curves' byte-pair tables were built so far.
    int CurveBuilds() const { return m_curveBuilds; }

private:
    template <typename E>
    struct Entry {
        bool valid = false;
        Key key{};
        std::vector<E> table;
    };

    template <typename E, class Build>
    const E* Get(Entry<E>& e, const Key& key, int entries, Build& build) {
        if (!e.valid || !(e.key == key) || static_cast<int>(e.table.size()) < entries) {
            e.valid = false;
            if (static_cast<int>(e.table.size()) < entries) e.table.resize(entries);
            build(e.table.data());
            e.key = key;
            e.valid = true;
            ++m_builds;
        }
        return e.table.data();
    }

    Entry<uint16_t> m_slots[kSlotCount];
    Entry<uint8_t> m_byteSlots[kByteSlotCount];
    HslPairTables m_hsl;
    bool m_curveValid = false;
    uint16_t m_curve[256] = {};
    std::vector<uint16_t> m_curvePairs;
    int m_builds = 0, m_curveBuilds = 0;
};
