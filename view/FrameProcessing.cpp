#include "view/FrameProcessing.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "camera/CameraTypes.h"
#include "camera/CameraUnit.h"
#include "image/AdjustImage.h"
#include "image/Bayer.h"
#include "image/CameraRawParams.h"
#include "image/DisplayConvert.h"
#include "image/FlipImage.h"
#include "image/MosaicGains.h"
#include "image/RawFrame.h"
#include "image/WhiteBalance.h"
#include "view/BandTeam.h"

namespace {

constexpr int kColumnRepairType = 17;
constexpr int kCameraWhiteBalanceType = 76;
constexpr int kMirrorPhaseType = 85;
constexpr int kCameraWhiteBalanceFrames = 20;
constexpr int kSharpRadius = 2;
constexpr int kRawFormatYuvFlipped = 7;  // the converter's YUV 4:2:2
constexpr int kRawFormatYuv = 8;         // type 76's YUV 4:2:2
constexpr int kAreaMargin = 2;

bool IsRawBayerTypeCode(int type) { return type == 59 || (type >= 82 && type <= 85); }

int SwapPhaseRows(int phase) { return phase >= 0 && phase <= 3 ? phase ^ 1 : phase; }

// The grey luminance of a B, G, R pixel, as everywhere in the program.
inline int Luminance(const uint8_t* p) { return std::min((11 * p[0] + 30 * p[2] + 59 * p[1]) / 100, 255); }

inline void PutColour(uint8_t* p, uint32_t colour) {
    p[0] = static_cast<uint8_t>(colour >> 16);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour);
}

// Per-site gains from the nine ID bytes: the pattern's starting phase, then eight coefficients.
SiteGains SiteGainsOf(const CCameraUnit& camera, int bitDepth) {
    SiteGains g{};
    g.nPhase = camera.m_UserBytes[0];
    for (int k = 0; k < 8; ++k) g.anCoef[k] = camera.m_UserBytes[1 + k];
    g.nBits = bitDepth;
    return g;
}

void ApplySiteGains(CDibImage& image, const CCameraUnit& camera, int bitDepth, const RECT* area) {
    const SiteGains gains = SiteGainsOf(camera, bitDepth);
    BayerParams p;
    p.pSiteGains = &gains;
    p.nSiteMode = camera.m_UserByteFlag;
    image.Process(ApplyMosaicGains, &image, &p, area, area);
}

void FlipWhole(CDibImage& image) {
    FlipParams f{sizeof(FlipParams), PARAM_KIND_FLIP, 1, 0, 10, 1};
    image.Process(FlipImage, nullptr, &f);
}

void ConvertRaw(CDibImage& display, CDibImage* raw, int format, int flip) {
    if (!raw) return;
    CameraRawParams p;
    p.InitForFormat(format, flip);
    display.Process(ConvertRawFrame, raw, &p);
}

// Bands per runner of a team: a few more bands than threads, so a runner slowed by the machine
// holds up the frame by a small band only.
constexpr int kBandsPerRunner = 2;

// Work memory of runner k (0: the frame's own thread).
RunnerWork WorkOf(FrameScratch& scratch, int runner) {
    if (runner == 0) return RunnerWork{scratch.adjust, scratch.sharpenRows};
    RunnerScratch& r = *scratch.bandRunners[runner - 1];
    return RunnerWork{r.adjust, r.sharpenRows};
}

// Work memory for a team of `runners` (made once, kept between frames).
void EnsureRunners(FrameScratch& scratch, int runners) {
    while (static_cast<int>(scratch.bandRunners.size()) < runners - 1)
        scratch.bandRunners.push_back(std::make_unique<RunnerScratch>());
}

int RunnersOf(const FrameJob& job) { return job.bands ? std::max(job.bands->Runners(), 1) : 1; }

// Calls step(rows, work) over memory rows [begin, end): in bands on the job's team, else once.
template <typename Step>
void ForBands(const FrameJob& job, FrameScratch& scratch, int begin, int end, Step step) {
    if (end <= begin) return;
    BandTeam* team = job.bands;
    if (RunnersOf(job) <= 1) {
        step(RowSpan{begin, end}, WorkOf(scratch, 0));
        return;
    }
    EnsureRunners(scratch, team->Runners());
    const int bands = team->Runners() * kBandsPerRunner;
    auto run = [&](int band, int runner) {
        const RowSpan rows = BandRows(begin, end, bands, band);
        if (rows.end > rows.begin) step(rows, WorkOf(scratch, runner));
    };
    team->Run(bands, run);
}

// The area's rows (memory rows), or the whole picture's.
RECT AreaOrWhole(const CDibImage& image, const RECT* area) {
    return area ? *area : RECT{0, 0, image.m_nWidth, image.m_nHeight};
}

RECT WithRows(RECT r, int top, int bottom) {
    r.top = top;
    r.bottom = bottom;
    return r;
}

// A copy of the image's format and width and `rows` rows; false when it cannot be made.
bool CopyPictureFor(const CDibImage& image, int rows, CDibImage& copy) {
    return copy.KeepBuffer(image.m_nWidth, rows, image.m_nBpp) == 1;
}

// The copies the sharpness reads: each runner's window of a step's rows and the few before them
// (kept between frames), and for a team the picture-sized copy of its bands' edge rows. False when
// one cannot be made (the frame is then adjusted without the sharpness).
bool SharpenMemoryFor(const CDibImage& image, FrameScratch& scratch, int runners, int step) {
    const int windowRows = std::min(image.m_nHeight, step + 2 * kSharpRadius + 2);
    EnsureRunners(scratch, runners);
    for (int k = 0; k < runners; ++k)
        if (!CopyPictureFor(image, windowRows, WorkOf(scratch, k).sharpenRows)) return false;
    return runners <= 1 || CopyPictureFor(image, image.m_nHeight, scratch.sharpenSource);
}

// The bytes of rectangle r (picture memory rows) copied from one picture into another of its
// format, each holding those rows from its own first row (`fromTop`, `toTop`); a copy within one
// picture moves its rows up.
void CopyRect(const CDibImage& from, int fromTop, CDibImage& to, int toTop, const RECT& r) {
    const int bytes = from.m_nBpp / 8;
    const size_t span = static_cast<size_t>(r.right - r.left) * bytes;
    for (int y = r.top; y < r.bottom; ++y)
        std::memmove(to.Row(y - toTop) + r.left * bytes, from.Row(y - fromTop) + r.left * bytes, span);
}

// Rows of one step of the single thread's pipeline: about this many bytes of the picture, so the
// rows the per-sample steps write into the copy are still in the cache when the sharpness reads
// them (a pass over the whole frame would leave them in memory).
constexpr size_t kPipelineBytes = 256 * 1024;
constexpr int kPipelineMinRows = 16;

int PipelineRows(const CDibImage& t, const RECT& whole) {
    const size_t rowBytes = static_cast<size_t>(whole.right - whole.left) * (t.m_nBpp / 8);
    return std::max(kPipelineMinRows, static_cast<int>(kPipelineBytes / std::max<size_t>(rowBytes, 1)));
}

// The tail's adjustments on image T over the area: gamma, the tone curve and contrast in one
// table pass, then the sharpness (which reads kSharpRadius rows around each row it writes) and
// the brightness. With the sharpness on, the table pass writes into a copy the sharpness reads
// (T keeps its samples until the sharpness writes them); the samples the sharpness does not write
// are taken back from the copy. One thread runs the two in steps of a few rows, and the copy holds
// only the rows a step needs (its own and the few before it): a window that stays in the cache
// and is never written back to memory. Each band of a team does the same over its own rows with
// a window of its own; the rows near a band's edges, whose sharpness reads its neighbours' copy
// rows, are sharpened from those copy rows kept in a picture-sized copy once both bands are done.
//
// `before(cache, top, end)` runs the steps that come before the adjustments on rows [top, end) of
// T, step by step as they are adjusted (a colour frame's demosaic and hue and saturation, when
// nothing reads the frame between them): the rows are adjusted while they are in the cache.
template <typename Before>
void AdjustTail(const FrameJob& job, CDibImage& t, const RECT* area, FrameScratch& scratch, Before before) {
    CCameraUnit& cam = *job.camera;
    const int type = cam.m_Type;
    AdjustParams base;
    base.nBits = job.bitDepth;
    base.bLsbAligned = IsT2TypeCode(type) ? 0 : 1;
    base.nGamma = cam.m_Gamma;
    // One whole set of tables for the whole frame, even while the tone curve is being edited.
    const auto lut8 = cam.m_ToneLut8.Pin();
    const auto lut16 = ToneTableFor(cam, job.bitDepth);
    base.pLut = lut8.get()[0];
    base.pLutR = lut8.get()[1];
    base.pLutG = lut8.get()[2];
    base.pLutB = lut8.get()[3];
    base.pLut16 = lut16.get();
    base.nContrastCut = cam.m_Contrast;
    base.nSharpRadius = kSharpRadius;
    base.nSharpStrength = cam.m_Sharpness;
    base.nGain = cam.m_Brightness;
    if (type == kCameraTypeConverter) base.nContrastCut = 0;
    const bool brightness = cam.m_Brightness != 0 && type != kCameraTypeConverter;
    const RECT whole = AreaOrWhole(t, area);
    const int runners = RunnersOf(job);
    const int step = PipelineRows(t, whole);

    auto run = [&](AdjustCache& cache, int op, CDibImage* src, const RECT& rows) {
        AdjustParamsEx p(base, &cache);
        p.nType = op;
        RECT r = rows;
        t.Process(AdjustFramePass, src ? src : &t, &p, &r, &r);
    };
    // Without the sharpness (or the memory for its copy): every step per sample, a few rows at a time.
    const bool sharpness = cam.m_Sharpness != 0 && SharpenMemoryFor(t, scratch, runners, step);
    if (!sharpness) {
        ForBands(job, scratch, whole.top, whole.bottom, [&](RowSpan rows, RunnerWork w) {
            for (int top = rows.begin; top < rows.end; top += step) {
                const RECT r = WithRows(whole, top, std::min(top + step, rows.end));
                before(w.cache, r.top, r.bottom);
                run(w.cache, ADJUST_GAMMA_TONE_CONTRAST, nullptr, r);
                if (brightness) run(w.cache, ADJUST_BRIGHTNESS, nullptr, r);
            }
        });
        return;
    }

    // A runner's window of copy rows: its first row is picture row `top`.
    struct Window {
        CDibImage& rows;
        int top;
        RECT Of(const RECT& r) const { return RECT{r.left, r.top - top, r.right, r.bottom - top}; }
    };
    // The table pass of rows [top, end) into the window: straight from T where it writes every
    // byte of a pixel (a 32-bit pass leaves the fourth byte), else in place on T and copied.
    const bool direct = t.m_nBpp != 32 && AdjustChainWrites(base, t.m_nBpp);
    auto intoWindow = [&](AdjustCache& cache, const Window& w, int top, int end) {
        before(cache, top, end);
        const RECT rows = WithRows(whole, top, end);
        if (!direct) {
            run(cache, ADJUST_GAMMA_TONE_CONTRAST, nullptr, rows);
            CopyRect(t, 0, w.rows, w.top, rows);
            return;
        }
        AdjustParamsEx p(base, &cache);
        p.nType = ADJUST_GAMMA_TONE_CONTRAST;
        RECT from = rows, to = w.Of(rows);
        w.rows.Process(AdjustFramePass, &t, &p, &to, &from);
    };
    // The sharpness writes rows and columns kSharpRadius .. size - kSharpRadius - 2 of the area;
    // with brightness on, it writes them bright.
    const int sharpTop = whole.top + kSharpRadius, sharpEnd = whole.bottom - kSharpRadius - 1;
    const int sharpLeft = whole.left + kSharpRadius, sharpRight = whole.right - kSharpRadius - 1;
    const bool wide = sharpRight > sharpLeft;
    const int op = brightness ? ADJUST_SHARPNESS_BRIGHTNESS : ADJUST_SHARPNESS;
    // Written rows [top, end), reading copy rows [top - kSharpRadius, end + kSharpRadius + 1).
    auto sharpen = [&](AdjustCache& cache, const Window& w, int top, int end) {
        if (!wide || end <= top) return;
        const RECT reads = WithRows(whole, top - kSharpRadius, end + kSharpRadius + 1);
        AdjustParamsEx p(base, &cache);
        p.nType = op;
        RECT dst = reads, src = w.Of(reads);
        t.Process(AdjustFramePass, &w.rows, &p, &dst, &src);
    };
    // The samples of rows [begin, end) the sharpness does not write: the table pass's result from
    // the window, then the brightness alone.
    auto rest = [&](AdjustCache& cache, const Window& w, int begin, int end) {
        const int top = std::max(begin, sharpTop), bottom = std::min(end, sharpEnd);
        const bool sharpens = wide && bottom > top;
        const RECT parts[] = {WithRows(whole, begin, sharpens ? top : end), WithRows(whole, sharpens ? bottom : end, end),
                              RECT{whole.left, top, sharpens ? sharpLeft : whole.left, bottom},
                              RECT{sharpens ? sharpRight : whole.right, top, whole.right, bottom}};
        for (const RECT& r : parts) {
            if (r.right <= r.left || r.bottom <= r.top) continue;
            CopyRect(w.rows, w.top, t, 0, r);
            if (brightness) run(cache, ADJUST_BRIGHTNESS, nullptr, r);
        }
    };

    // Rows [begin, end) in steps of a few rows: each step's table pass into the window, its rows'
    // samples the sharpness leaves, then the sharpness of the rows from `from` (up to `to`) whose
    // copy rows the window holds. Before a step the window keeps only the rows the sharpness
    // still reads. With `edges`, the copy rows within kEdgeRows of the band's edges go there too.
    constexpr int kEdgeRows = 2 * kSharpRadius + 2;
    CDibImage* edges = runners > 1 ? &scratch.sharpenSource : nullptr;
    auto inSteps = [&](RunnerWork work, int begin, int end, int from, int to) {
        Window w{work.sharpenRows, begin};
        int sharpened = from;
        for (int top = begin; top < end; top += step) {
            const int bottom = std::min(top + step, end);
            const int keep = sharpened >= to ? top : std::max(w.top, std::min(top, sharpened - kSharpRadius));
            if (keep > w.top) {
                CopyRect(w.rows, w.top, w.rows, keep, WithRows(whole, keep, top));  // rows move to the window's top
                w.top = keep;
            }
            intoWindow(work.cache, w, top, bottom);
            rest(work.cache, w, top, bottom);
            if (edges) {
                const int topEnd = std::min(bottom, begin + kEdgeRows), bottomTop = std::max(top, end - kEdgeRows);
                if (topEnd > top) CopyRect(w.rows, w.top, *edges, 0, WithRows(whole, top, topEnd));
                if (bottom > bottomTop)
                    CopyRect(w.rows, w.top, *edges, 0, WithRows(whole, std::max(bottomTop, topEnd), bottom));
            }
            const int upTo = std::min(to, bottom - kSharpRadius - 1);
            if (upTo > sharpened) sharpen(work.cache, w, sharpened, upTo), sharpened = upTo;
        }
    };
    if (runners <= 1) {
        inSteps(WorkOf(scratch, 0), whole.top, whole.bottom, sharpTop, sharpEnd);
        return;
    }
    // A band does the same over its own rows, all but the rows within the radius of its edges,
    // whose windows reach into its neighbours' copy rows; it keeps its copy rows near its edges.
    // Each band writes only its own rows of T and of the kept copy.
    auto inner = [&](RowSpan rows, RunnerWork work) {
        inSteps(work, rows.begin, rows.end, std::max(rows.begin + kSharpRadius, sharpTop),
                std::min(rows.end - kSharpRadius - 1, sharpEnd));
    };
    // The rows of a band near its top (or bottom) edge, sharpened from the kept copy rows.
    auto nearEdge = [&](RowSpan rows, AdjustCache& cache, bool top) {
        const Window kept{*edges, 0};
        const int lo = std::max(rows.begin, sharpTop), hi = std::min(rows.end, sharpEnd);
        const int innerTop = std::max(rows.begin + kSharpRadius, sharpTop);
        const int innerEnd = std::max(innerTop, std::min(rows.end - kSharpRadius - 1, sharpEnd));
        if (top) sharpen(cache, kept, lo, std::min(innerTop, hi));
        else sharpen(cache, kept, std::max(innerEnd, lo), hi);
    };
    const int bands = runners * kBandsPerRunner;
    if ((whole.bottom - whole.top) / bands < 2 * kEdgeRows) {
        // Bands so thin that an edge's rows reach past the next band: the edges in a run of their own.
        ForBands(job, scratch, whole.top, whole.bottom, inner);
        ForBands(job, scratch, whole.top, whole.bottom, [&](RowSpan rows, RunnerWork work) {
            nearEdge(rows, work.cache, true);
            nearEdge(rows, work.cache, false);
        });
        return;
    }
    // Edge e lies between bands e - 1 and e (edges 0 and `bands` at the area's ends, with one band
    // each): the band that finishes it last sharpens its rows, in the same run.
    std::vector<std::atomic<int>>& finished = scratch.bandEdges;
    if (static_cast<int>(finished.size()) != bands + 1) finished = std::vector<std::atomic<int>>(bands + 1);
    for (auto& f : finished) f.store(0, std::memory_order_relaxed);
    auto finish = [&](int edge, AdjustCache& cache) {
        const int bandsAtEdge = (edge == 0 || edge == bands) ? 1 : 2;
        if (finished[edge].fetch_add(1, std::memory_order_acq_rel) + 1 != bandsAtEdge) return;
        if (edge > 0) nearEdge(BandRows(whole.top, whole.bottom, bands, edge - 1), cache, false);
        if (edge < bands) nearEdge(BandRows(whole.top, whole.bottom, bands, edge), cache, true);
    };
    auto band = [&](int k, int runner) {
        const RunnerWork work = WorkOf(scratch, runner);
        inner(BandRows(whole.top, whole.bottom, bands, k), work);
        finish(k, work.cache);
        finish(k + 1, work.cache);
    };
    job.bands->Run(bands, band);
}

// Hue and saturation of the picture's rectangle `rows` (memory rows).
void HueSaturationRows(CDibImage& image, int hue, int saturation, AdjustCache& cache, RECT rows) {
    AdjustParamsEx p(&cache);
    p.nType = ADJUST_HUE_SATURATION;
    p.nHue = hue;
    p.nSaturation = saturation;
    image.Process(AdjustImage, &image, &p, &rows, &rows);
}

void HueSaturation(const FrameJob& job, CDibImage& image, const RECT* area, FrameScratch& scratch) {
    const int hue = job.camera->m_Hue, saturation = job.camera->m_Saturation;  // one setting for the frame
    if (hue == 0 && saturation == 0) return;
    const RECT whole = AreaOrWhole(image, area);
    ForBands(job, scratch, whole.top, whole.bottom, [&](RowSpan rows, RunnerWork w) {
        HueSaturationRows(image, hue, saturation, w.cache, WithRows(whole, rows.begin, rows.end));
    });
}

void Analyse(IFrameHooks& hooks, const CDibImage& x, int reversed) {
    hooks.UpdateFocusValue(x);
    hooks.UpdateHistogram(x);
    hooks.SampleProfiles(x, reversed);
}

// The camera's own white balance of type 76: on at the first frame of a request, gains read back
// on every frame, off after the twentieth.
void CameraWhiteBalance(CCameraUnit& cam, IFrameHooks& hooks) {
    if (cam.m_BayerAutoWB == 0) return;
    if (cam.m_BayerAutoWB == 1) hooks.SetCameraWhiteBalance(1);
    cam.m_BayerAutoWB += 1;
    hooks.ReadColorGains(cam.m_ColorGain);
    hooks.GainsFound(IFrameHooks::FoundGains::Colour);
    if (cam.m_BayerAutoWB > kCameraWhiteBalanceFrames) {
        hooks.SetCameraWhiteBalance(0);
        cam.m_BayerAutoWB = 0;
    }
}

void Demosaic(const FrameJob& job, CDibImage& a, CDibImage& b, const RECT* topDown, const RECT* bottomUp,
              FrameScratch& scratch) {
    CCameraUnit& cam = *job.camera;
    BayerParams p;
    p.bFlip = job.flip;
    p.nPhase = DemosaicPhase(cam);
    // The white-balance request: the gains become the camera's settings; an open filter dialog
    // is told to show them from the record.
    if (cam.m_BayerAutoWB) {
        b.Process(AutoWhiteBalance, nullptr, &p);
        cam.m_BayerBGain = p.nGainB;
        cam.m_BayerGGain = p.nGainG;
        cam.m_BayerRGain = p.nGainR;
        cam.m_BayerAutoWB = 0;
        job.hooks->GainsFound(IFrameHooks::FoundGains::Bayer);
    }
    const CpuCapsRecord none;
    const RECT* dst = nullptr;
    const RECT* src = nullptr;
    PrepareDemosaic(cam, job.caps ? *job.caps : none, job.flip, topDown, bottomUp, &p, &dst, &src);
    // An 8-bit mosaic in bands of destination rows (every row it writes depends on the source
    // alone); a 16-bit one whole.
    if (b.m_nBpp != 8) {
        a.Process(DemosaicBayer, &b, &p, dst, src);
        return;
    }
    ForBands(job, scratch, 0, a.m_nHeight, [&](RowSpan rows, RunnerWork) {
        a.Process(DemosaicBayer, &b, &p, dst, src, rows.begin, rows.end);
    });
}

void ProcessColour(const FrameJob& job, CDibImage& a, CDibImage* b, const RECT* topDown, const RECT* bottomUp,
                   FrameScratch& scratch) {
    CCameraUnit& cam = *job.camera;
    IFrameHooks& hooks = *job.hooks;
    const int type = cam.m_Type;
    if (b && job.repairPairs) RepairColumns(*b, type, *job.repairPairs);
    if (type == kCameraTypeConverter || type == kCameraTypeConverterBore) {  // both send YUV 4:2:2
        ConvertRaw(a, job.raw, kRawFormatYuvFlipped, 1);
        Analyse(hooks, a, 0);
        return;
    }
    if (type == kCameraWhiteBalanceType) {
        ConvertRaw(a, job.raw, kRawFormatYuv, 0);
        Analyse(hooks, a, 0);
        CameraWhiteBalance(cam, hooks);
        return;
    }
    if (type == kCameraTypeDirectShow) {
        Analyse(hooks, a, 0);
        return;
    }
    if (!b) return;
    if (cam.m_FalseColorMode == 1) {
        PseudoColourMosaic(*b, a, cam.m_Palette, job.flip);
        return;
    }
    Demosaic(job, a, *b, topDown, bottomUp, scratch);
    if (job.frameDone) job.frameDone->store(1);
    hooks.UpdateFocusValue(a);
    hooks.UpdateHistogram(a);
    HueSaturation(job, a, bottomUp, scratch);
    hooks.SampleProfiles(a, 0);
    if (cam.m_FalseColorMode == 2) ApplyLevelLine(a, cam, scratch);
}

// Whether a colour frame's demosaic and hue and saturation run with the adjustments, a few rows
// at a time: an 8-bit mosaic (demosaiced by rows), and nothing that reads the whole frame between
// those steps: no analyses looking, no level line or pseudo colour, no white-balance request.
bool ColourInSteps(const FrameJob& job, const CDibImage* b) {
    const CCameraUnit& cam = *job.camera;
    const int type = cam.m_Type;
    if (!b || b->m_nBpp != 8 || job.hooks->AnalysesFrame()) return false;
    if (type == kCameraTypeConverter || type == kCameraTypeConverterBore || type == kCameraWhiteBalanceType ||
        type == kCameraTypeDirectShow)
        return false;
    return cam.m_FalseColorMode == 0 && cam.m_BayerAutoWB == 0;
}

// The demosaic of an 8-bit mosaic into the display picture and its hue and saturation, on rows
// of the display picture (memory rows of the area, or of the whole picture).
class ColourRows {
public:
    ColourRows(const FrameJob& job, CDibImage& a, const CDibImage& b, const RECT* topDown, const RECT* bottomUp)
        : m_a(a), m_b(b), m_whole(AreaOrWhole(a, bottomUp)) {
        const CCameraUnit& cam = *job.camera;
        m_p.nPhase = DemosaicPhase(cam);
        const CpuCapsRecord none;
        PrepareDemosaic(cam, job.caps ? *job.caps : none, job.flip, topDown, bottomUp, &m_p, &m_dst, &m_src);
        m_hue = cam.m_Hue;
        m_saturation = cam.m_Saturation;
    }
    // The demosaic's rows outside the area: the whole picture's border, which it writes too.
    void Outside() {
        DemosaicRows(0, m_whole.top);
        DemosaicRows(m_whole.bottom, m_a.m_nHeight);
    }
    void operator()(AdjustCache& cache, int top, int end) {
        if (end <= top) return;
        DemosaicRows(top, end);
        if (m_hue == 0 && m_saturation == 0) return;
        HueSaturationRows(m_a, m_hue, m_saturation, cache, WithRows(m_whole, top, end));
    }

private:
    void DemosaicRows(int top, int end) {
        if (end <= top) return;  // an empty row range would demosaic the whole picture
        BayerParams p = m_p;
        m_a.Process(DemosaicBayer, &m_b, &p, m_dst, m_src, top, end);
    }

    CDibImage& m_a;
    const CDibImage& m_b;
    const RECT m_whole;
    BayerParams m_p;
    const RECT* m_dst = nullptr;
    const RECT* m_src = nullptr;
    int m_hue = 0, m_saturation = 0;
};

}  // namespace

int NeedsSoftwareFlipFor(int type, int hardwareMirror, int mirrorV) {
    if (IsRawBayerTypeCode(type) || hardwareMirror) return 0;
    return mirrorV ? 1 : 0;
}

int AreaOfInterest(int bayerArea, int frameDone, const RECT* visible, int width, int height, RECT* topDown,
                   RECT* bottomUp) {
    if (!bayerArea || frameDone != 1 || !visible) return 0;
    RECT r{std::max<LONG>(visible->left - kAreaMargin, 0), std::max<LONG>(visible->top - kAreaMargin, 0),
           std::min<LONG>(visible->right + kAreaMargin, width), std::min<LONG>(visible->bottom + kAreaMargin, height)};
    if (r.left == 0 && r.top == 0 && r.right == width && r.bottom == height) return 0;
    if (r.right <= r.left || r.bottom <= r.top) return 0;  // nothing visible: the whole picture as ever
    *topDown = r;
    *bottomUp = RECT{r.left, height - r.bottom, r.right, height - r.top};
    return 1;
}

int DemosaicPhase(const CCameraUnit& camera) {
    if (camera.m_Type == kMirrorPhaseType && camera.m_MirrorV) return SwapPhaseRows(camera.m_BayerMode);
    return camera.m_BayerMode;
}

dv::TablePin<uint16_t> ToneTableFor(const CCameraUnit& camera, int bitDepth) {
    if (IsT2TypeCode(camera.m_Type)) return camera.m_ToneLut16.Pin();
    switch (bitDepth) {
    case 12: return camera.m_ToneLut12.Pin();
    case 14: return camera.m_ToneLut14.Pin();
    case 16: return camera.m_ToneLut16.Pin();
    default: return camera.m_ToneLut10.Pin();
    }
}

void PrepareDemosaic(const CCameraUnit& camera, const CpuCapsRecord& caps, int flip, const RECT* topDown,
                     const RECT* bottomUp, BayerParams* p, const RECT** dstRect, const RECT** srcRect) {
    p->bFlip = flip;
    p->bPostPass = 1;
    p->nGainB = camera.m_BayerBGain;
    p->nGainG = camera.m_BayerGGain;
    p->nGainR = camera.m_BayerRGain;
    p->nMethod = ChooseBayerMethod(caps, camera.m_Type, p->nGainB, p->nGainG, p->nGainR);
    *dstRect = bottomUp;
    *srcRect = bottomUp;
    if (flip && topDown && ((topDown->bottom - topDown->top) & 1)) {
        p->nPhase = SwapPhaseRows(p->nPhase);
        *srcRect = topDown;
    }
}

int RepairColumns(CDibImage& image, int type, const std::vector<std::pair<int, int>>& pairs) {
    if (image.IsEmpty()) return 0;
    if (type != kColumnRepairType) return 1;
    const int bytes = image.m_nBpp / 8;
    const long long rowBytes = static_cast<long long>(image.m_nWidth) * bytes;
    for (const auto& [column, distance] : pairs) {
        // In 64 bits: the pairs come from a file, and any int pair must fail the test, not wrap past it.
        const long long at = static_cast<long long>(column) * bytes;
        if (column < 0 || distance < 0 || at - distance < 0 || at + distance >= rowBytes) continue;
        for (int r = 0; r < image.m_nHeight; ++r) {
            uint8_t* row = image.Row(r);
            row[at] = static_cast<uint8_t>((row[at - distance] + row[at + distance]) >> 1);
        }
    }
    return 1;
}

void FlipQuadrants(CDibImage& image, const int flags[4], std::vector<uint8_t>& rowBuffer) {
    if (image.IsEmpty() || !(flags[0] || flags[1] || flags[2] || flags[3])) return;
    const size_t half = static_cast<size_t>(image.m_nWidth) * image.m_nBpp / 16;
    const int h = image.m_nHeight, mid = h / 2;
    if (rowBuffer.size() < half) rowBuffer.resize(half);
    for (int k = 0; k < 4; ++k) {
        if (!flags[k]) continue;
        const int first = k < 2 ? mid : 0;  // buffer rows: the upper half of the picture is at the end
        const int last = k < 2 ? h - 1 : mid - 1;
        const size_t offset = (k & 1) ? half : 0;
        for (int lo = first, hi = last; lo < hi; ++lo, --hi) {
            uint8_t* a = image.Row(lo) + offset;
            uint8_t* b = image.Row(hi) + offset;
            std::memcpy(rowBuffer.data(), a, half);
            std::memcpy(a, b, half);
            std::memcpy(b, rowBuffer.data(), half);
        }
    }
}

void PseudoColourMosaic(const CDibImage& mosaic, CDibImage& display, const uint32_t palette[256], int flip) {
    if (mosaic.IsEmpty() || display.IsEmpty() || mosaic.m_nBpp != 8 || display.m_nBpp != 24) return;
    const int w = std::min(mosaic.m_nWidth, display.m_nWidth);
    const int h = std::min(mosaic.m_nHeight, display.m_nHeight);
    for (int r = 0; r < h; ++r) {
        const uint8_t* in = mosaic.Row(r);
        uint8_t* out = display.Row(flip ? h - 1 - r : r);
        for (int x = 0; x < w; ++x, out += 3) PutColour(out, palette[in[x]]);
    }
}

void ApplyLevelLine(CDibImage& a, CCameraUnit& cam, FrameScratch& scratch) {
    if (a.IsEmpty() || a.m_nBpp != 24) return;
    const int w = a.m_nWidth, h = a.m_nHeight;
    std::vector<int>& cols = scratch.columnSums;
    std::vector<int>& rows = scratch.rowSums;
    cols.assign(w, 0);  // keeps the memory of the last frame of this size
    rows.assign(h, 0);
    const int threshold = cam.m_LevelThreshold;
    for (int r = 0; r < h; ++r) {
        uint8_t* p = a.Row(r);
        int rowSum = 0;
        for (int x = 0; x < w; ++x, p += 3) {
            const int l = Luminance(p);
            PutColour(p, cam.m_Palette[l]);
            if (l >= threshold) {
                cols[x] += l;
                rowSum += l;
            }
        }
        rows[r] = rowSum;
    }
    const int peakX = static_cast<int>(std::max_element(cols.begin(), cols.end()) - cols.begin());
    const int peakRow = static_cast<int>(std::max_element(rows.begin(), rows.end()) - rows.begin());
    const int level = Luminance(a.Row(peakRow) + peakX * 3) - cam.m_LevelMargin;
    auto below = [&](int x, int r) { return Luminance(a.Row(r) + x * 3) < level; };

    // Each search keeps the last index it visited; one with nothing to visit leaves its field.
    for (int x = peakX - 1; x >= 0; --x) {
        cam.m_LevelLeft = x;
        if (below(x, peakRow)) break;
    }
    for (int x = peakX + 1; x < w; ++x) {
        cam.m_LevelRight = x;
        if (below(x, peakRow)) break;
    }
    for (int r = peakRow - 1; r >= 0; --r) {
        cam.m_LevelBottom = h - 1 - r;
        if (below(peakX, r)) break;
    }
    for (int r = peakRow + 1; r < h; ++r) {
        cam.m_LevelTop = h - 1 - r;
        if (below(peakX, r)) break;
    }
    cam.m_LevelPeakX = peakX;
    cam.m_LevelPeakY = h - 1 - peakRow;
}

bool ClaimFrame(int k, int workers, uint64_t frameCount, int slot, uint64_t& claim) {
    if (workers <= 0 || frameCount <= claim || slot % workers != k) return false;
    claim = frameCount;
    return true;
}

void PublishProcessed(uint64_t claim, int slot, std::atomic<uint64_t>& processedCount, std::atomic<int>& displaySlot,
                      std::mutex& lock) {
    const std::lock_guard<std::mutex> hold(lock);
    if (claim <= processedCount.load(std::memory_order_relaxed)) return;
    displaySlot.store(slot, std::memory_order_release);
    processedCount.store(claim, std::memory_order_release);
}

int ProcessFrame(const FrameJob& job, FrameScratch& scratch) {
    if (!job.camera || !job.display) return 1;
    CCameraUnit& cam = *job.camera;
    IFrameHooks none;
    FrameJob j = job;
    if (!j.hooks) j.hooks = &none;
    IFrameHooks& hooks = *j.hooks;
    CDibImage& a = *j.display;
    CDibImage* b = j.processed && !j.processed->IsEmpty() ? j.processed : nullptr;
    const int colour = cam.m_Color;

    RECT topDown{}, bottomUp{};
    const int done = j.frameDone ? j.frameDone->load() : 0;
    const bool hasArea = !a.IsEmpty() &&
                         AreaOfInterest(cam.m_BayerArea, done, j.visible, a.m_nWidth, a.m_nHeight, &topDown, &bottomUp);
    const RECT* area = hasArea ? &bottomUp : nullptr;
    const RECT* areaTopDown = hasArea ? &topDown : nullptr;

    // Per-site gains where they survive: on the 8-bit frame in A, and on the 16-bit frame in B
    // (A is only written from B later, so gains applied to A would be lost).
    if (cam.m_UserBytesValid) {
        if (colour == 0 && !a.IsEmpty()) ApplySiteGains(a, cam, j.bitDepth, area);
        if (colour == 1 && b) ApplySiteGains(*b, cam, j.bitDepth, area);
    }

    CDibImage* tail = &a;
    std::optional<ColourRows> colourRows;  // a colour frame's first steps, run with the adjustments
    switch (colour) {
    case 0:
        if (j.repairPairs) RepairColumns(a, cam.m_Type, *j.repairPairs);
        if (j.flip) FlipWhole(a);
        Analyse(hooks, a, 0);
        break;
    case 1:
        if (!b) return 1;
        Analyse(hooks, *b, j.flip);
        tail = b;
        break;
    case 2:
        if (ColourInSteps(j, b)) {
            if (j.repairPairs) RepairColumns(*b, cam.m_Type, *j.repairPairs);
            colourRows.emplace(j, a, *b, areaTopDown, area);
            colourRows->Outside();
            break;
        }
        ProcessColour(j, a, b, areaTopDown, area, scratch);
        break;
    default:
        break;
    }
    if (tail->IsEmpty()) return 1;

    if (colourRows) {
        AdjustTail(j, *tail, area, scratch, *colourRows);
        if (j.frameDone) j.frameDone->store(1);
    } else {
        AdjustTail(j, *tail, area, scratch, [](AdjustCache&, int, int) {});
    }
    // How a 16-bit frame becomes the display picture (below); the hook's copy converts it alike.
    const FlipParams display{sizeof(FlipParams), PARAM_KIND_FLIP, j.flip, 0, j.bitDepth,
                             IsT2TypeCode(cam.m_Type) ? 0 : 1};
    hooks.OnNewFrame(*tail, display);
    if (colour == 1) {
        FlipParams f = display;
        a.Process(ConvertToDisplay, b, &f);
        if (j.repairPairs) RepairColumns(a, cam.m_Type, *j.repairPairs);
    }
    FlipQuadrants(a, cam.m_ChannelFlags, scratch.rowBuffer);
    return 1;
}
