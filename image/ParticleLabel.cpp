#include "image/ParticleLabel.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Sums of one provisional label; folded into the label's root by the merge.
struct Particle {
    int64_t sumX = 0, sumY = 0;
    uint64_t valueSum = 0;
    int32_t count = 0;
    RECT bounds{};

    void Start(int x, int y, uint32_t value) {
        sumX = x, sumY = y, valueSum = value, count = 1;
        bounds = RECT{x, y, x, y};
    }
    void Add(int x, int y, uint32_t value) {
        sumX += x, sumY += y, valueSum += value, ++count;
        bounds.left = std::min<LONG>(bounds.left, x);
        bounds.top = std::min<LONG>(bounds.top, y);
        bounds.right = std::max<LONG>(bounds.right, x);
        bounds.bottom = std::max<LONG>(bounds.bottom, y);
    }
    void Absorb(Particle& o) {
        sumX += o.sumX, sumY += o.sumY, valueSum += o.valueSum, count += o.count;
        bounds.left = std::min(bounds.left, o.bounds.left);
        bounds.top = std::min(bounds.top, o.bounds.top);
        bounds.right = std::max(bounds.right, o.bounds.right);
        bounds.bottom = std::max(bounds.bottom, o.bounds.bottom);
        o = Particle{};
    }
};

// Provisional labels with a union-find over them. A link always points to a smaller label (or to
// itself), so the merge can fold labels from the largest down in one pass.
class Labels {
public:
    uint32_t Count() const { return static_cast<uint32_t>(link_.size()); }
    bool IsLabel(uint32_t v) const { return v < Count(); }
    Particle& operator[](uint32_t label) { return parts_[label]; }

    // A new particle of one pixel; kNoParticleLabel when every label is taken.
    uint32_t Start(int x, int y, uint32_t value) {
        if (Count() >= kMaxParticleLabels) return kNoParticleLabel;
        const uint32_t k = Count();
        link_.push_back(k);
        parts_.emplace_back().Start(x, y, value);
        return k;
    }

    uint32_t Root(uint32_t v) {
        while (link_[v] != v) v = link_[v] = link_[link_[v]];  // halving keeps links pointing down
        return v;
    }

    // Joins the particles of two labels under the smaller root and returns it.
    uint32_t Join(uint32_t a, uint32_t b) {
        a = Root(a), b = Root(b);
        if (a == b) return a;
        if (a > b) std::swap(a, b);
        link_[b] = a;
        return a;
    }

    void Merge() {
        for (uint32_t j = Count(); j-- > 0;)
            if (link_[j] != j) parts_[link_[j]].Absorb(parts_[j]);
    }

private:
    std::vector<uint32_t> link_;
    std::vector<Particle> parts_;
};

void ClearFrame(uint32_t* marks, int w, int h) {
    std::fill(marks, marks + w, MARK_CLEAR);
    std::fill(marks + static_cast<size_t>(h - 1) * w, marks + static_cast<size_t>(h) * w, MARK_CLEAR);
    for (int r = 1; r < h - 1; ++r) {
        marks[static_cast<size_t>(r) * w] = MARK_CLEAR;
        marks[static_cast<size_t>(r) * w + w - 1] = MARK_CLEAR;
    }
}

RECT ScanRect(const RECT* rect, int w, int h) {
    if (!rect) return RECT{0, 0, w, h};
    return RECT{std::clamp<LONG>(rect->left, 0, w), std::clamp<LONG>(rect->top, 0, h),
                std::clamp<LONG>(rect->right, 0, w), std::clamp<LONG>(rect->bottom, 0, h)};
}

bool Passes(const Particle& p, int minPixels, int maxPixels, double aspectLimit) {
    if (p.count < minPixels || p.count > maxPixels) return false;
    const LONG bw = std::max<LONG>(1, std::labs(p.bounds.right - p.bounds.left));
    const LONG bh = std::max<LONG>(1, std::labs(p.bounds.bottom - p.bounds.top));
    return aspectLimit > static_cast<double>(std::max(bw, bh)) / static_cast<double>(std::min(bw, bh));
}

ParticleRecord RecordOf(const Particle& p) {
    ParticleRecord r{};
    r.nPixels = p.count;
    r.nCenterX = static_cast<int32_t>(p.sumX / p.count);
    r.nCenterY = static_cast<int32_t>(p.sumY / p.count);
    r.rcBounds = p.bounds;
    r.llValueSum = p.valueSum;
    return r;
}

// The label a set cell joins, from its neighbours already scanned: the three cells of the row above
// and the one on its left (the others hold no label yet). The cell above touches both upper
// corners' particles through its own neighbours, and the left cell the upper-left one, so only the
// upper-right and the left (or upper-left) particles can still be apart.
uint32_t NeighbourLabel(Labels& labels, const uint32_t* above, const uint32_t* row, int x) {
    if (labels.IsLabel(above[x])) return above[x];
    const uint32_t side = labels.IsLabel(row[x - 1]) ? row[x - 1]
                          : labels.IsLabel(above[x - 1]) ? above[x - 1]
                                                         : kNoParticleLabel;
    if (!labels.IsLabel(above[x + 1])) return side;
    return side == kNoParticleLabel ? above[x + 1] : labels.Join(side, above[x + 1]);
}

}  // namespace

int LabelParticles(uint32_t* marks, const CDibImage* picture, const RECT* rect, int minPixels, int maxPixels,
                   double aspectLimit, std::vector<ParticleRecord>* out) {
    if (!out) return 0;
    out->clear();
    if (!marks || !picture || picture->IsEmpty()) return 0;
    const int w = picture->m_nWidth, h = picture->m_nHeight, bpp = picture->m_nBpp / 8;
    const bool deep = picture->m_nBpp == 16;
    ClearFrame(marks, w, h);
    const RECT r = ScanRect(rect, w, h);
    Labels labels;
    for (int y = r.top; y < r.bottom; ++y) {
        const int mapRow = h - 1 - y;
        uint32_t* row = marks + static_cast<size_t>(mapRow) * w;
        const uint8_t* px = picture->Row(mapRow);
        for (int x = r.left; x < r.right; ++x) {
            if (row[x] != MARK_SET) continue;  // set cells lie inside the cleared frame
            const uint8_t* p = px + static_cast<size_t>(x) * bpp;
            const uint32_t value = deep ? static_cast<uint32_t>(p[0] | (p[1] << 8)) : p[0];
            uint32_t n = NeighbourLabel(labels, row + w, row, x);  // the row above is the next in memory
            if (n == kNoParticleLabel) {
                n = labels.Start(x, y, value);
                if (n == kNoParticleLabel) return kParticleLabelOverflow;
            } else {
                labels[n].Add(x, y, value);
            }
            row[x] = n;
        }
    }
    labels.Merge();
    for (uint32_t k = 0; k < labels.Count(); ++k) {
        const Particle& p = labels[k];
        if (p.count && Passes(p, minPixels, maxPixels, aspectLimit)) out->push_back(RecordOf(p));
    }
    return static_cast<int>(out->size());
}
