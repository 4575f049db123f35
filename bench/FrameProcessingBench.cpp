// The per-frame processing of the live pipeline (ProcessFrame) at 5 and 20 megapixels: 8-bit
// Bayer mosaics demosaiced to colour, and 12-bit frames kept as 16-bit grey and converted for
// display; with the default picture settings and with every adjustment on. One worker processes
// one frame per run; six workers process two frames each at once (the rate column then counts
// all twelve), as the window runs them on pictures up to 10 megapixels. Above that the window's
// one worker processes each frame in bands of rows with helpers (CImageDlg::BandRunners of this
// machine): the "in bands" rows, each read against the one-thread form of the same frame timed
// alternately with it in the same run. A one-worker row is read against a memcpy of its output in
// the same run. The "analysis window open" rows take the path of a colour frame while a focus,
// histogram or profile window looks (the demosaic and hue/saturation over the whole frame),
// against the same frame with none open.
//
// The "stage" rows time each step of the two 5 MP "all adjustments" frames alone over the whole
// picture, with the frame's own settings, so the figures show where a frame's time goes. One
// worker runs the table pass and the sharpness in steps of a few rows (each step's rows read
// from the cache), so the frame takes less than those two rows' sum.
#include "Bench.h"

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "camera/CameraUnit.h"
#include "image/AdjustImage.h"
#include "image/Bayer.h"
#include "image/CpuCaps.h"
#include "image/DisplayConvert.h"
#include "image/MosaicGains.h"
#include "view/BandTeam.h"
#include "view/FrameProcessing.h"
#include "view/ImageDlg.h"

namespace {

struct Size {
    int w, h;
    const char* text;
};
constexpr Size k5Mp{2592, 1944, "2592x1944"};
constexpr Size k20Mp{5472, 3648, "5472x3648"};

enum class Kind { Bayer8, Grey12 };

struct WorkerSlot {
    CDibImage display, processed;
    FrameScratch scratch;
    std::atomic<int> done{0};
    FrameJob job;
};

// An analysis window open (focus value, histogram or line profile): the processing then leaves the
// demosaic and hue/saturation of a colour frame whole, so that the analyses can read the frame
// between them. The analyses themselves are timed in AnalysisBench.
class LookingHooks : public IFrameHooks {
public:
    bool AnalysesFrame() const override { return true; }
};

// One case's frames and settings. Only one case's memory is held at a time (two where a row is
// read against another form of the same frame).
struct Bench {
    std::unique_ptr<CCameraUnit> camera = std::make_unique<CCameraUnit>();
    CpuCapsRecord caps;
    std::vector<std::unique_ptr<WorkerSlot>> workers;
    std::unique_ptr<BandTeam> bands;

    LookingHooks looking;

    Bench(Size size, Kind kind, bool everything, int workerCount, int bandRunners = 1, bool analysesLook = false) {
        if (bandRunners > 1) bands = std::make_unique<BandTeam>(bandRunners);
        GetSimdFlags(&caps);
        CCameraUnit& c = *camera;
        c.m_Type = 67;
        c.m_Color = kind == Kind::Bayer8 ? 2 : 1;
        c.m_Gamma = 100;
        c.m_BayerBGain = c.m_BayerGGain = c.m_BayerRGain = 100;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 256; ++i) c.m_ToneLut8[k][i] = uint8_t(i);
        for (int i = 0; i < 1024; ++i) c.m_ToneLut10[i] = uint16_t(i);
        for (int i = 0; i < 4096; ++i) c.m_ToneLut12[i] = uint16_t(i);
        if (everything) {
            c.m_Gamma = 120;
            c.m_Contrast = 10;
            c.m_Sharpness = 20;
            c.m_Brightness = 10;
            c.m_Hue = 20;
            c.m_Saturation = 20;
            c.m_BayerBGain = 120;
            c.m_BayerRGain = 90;
            c.m_UserBytesValid = 1;
            const int bytes[9] = {0, 130, 126, 128, 131, 0, 0, 0, 0};
            for (int k = 0; k < 9; ++k) c.m_UserBytes[k] = bytes[k];
        }
        for (int k = 0; k < workerCount; ++k) {
            auto s = std::make_unique<WorkerSlot>();
            s->display.CreateBuffer(size.w, size.h, kind == Kind::Bayer8 ? 24 : 8);
            s->processed.CreateBuffer(size.w, size.h, kind == Kind::Bayer8 ? 8 : 16);
            Fill(s->processed, kind);
            s->job.camera = camera.get();
            s->job.display = &s->display;
            s->job.processed = &s->processed;
            s->job.bitDepth = kind == Kind::Bayer8 ? 10 : 12;
            s->job.caps = &caps;
            s->job.frameDone = &s->done;
            s->job.bands = bands.get();
            if (analysesLook) s->job.hooks = &looking;
            workers.push_back(std::move(s));
        }
    }

    // A smooth scene with a little texture, as the camera delivers it.
    static void Fill(CDibImage& img, Kind kind) {
        for (int r = 0; r < img.m_nHeight; ++r) {
            uint8_t* row = img.Row(r);
            for (int x = 0; x < img.m_nWidth; ++x) {
                const int v = (x * 255 / img.m_nWidth + r * 64 / img.m_nHeight + ((x ^ r) & 7)) & 255;
                if (kind == Kind::Bayer8)
                    row[x] = uint8_t(v);
                else
                    reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v * 16);
            }
        }
    }

    void RunOne() { bench::RequireOk(ProcessFrame(workers[0]->job, workers[0]->scratch), "ProcessFrame"); }

    void RunParallel(int framesEach) {
        std::vector<std::thread> threads;
        for (auto& w : workers)
            threads.emplace_back([&w, framesEach] {
                for (int i = 0; i < framesEach; ++i) bench::RequireOk(ProcessFrame(w->job, w->scratch), "ProcessFrame");
            });
        for (auto& t : threads) t.join();
    }
};

std::unique_ptr<Bench> g_bench;
std::unique_ptr<Bench> g_reference;  // the same frame in the form a row is read against

// The same frame processed another way, timed alternately with the row in the same run.
bench::Reference OtherForm(std::string name, Size size, Kind kind, bool everything) {
    return {std::move(name), [=] { g_reference = std::make_unique<Bench>(size, kind, everything, 1); },
            [] { g_reference->RunOne(); }};
}

void Add(std::vector<bench::Case>& cases, Size size, Kind kind, bool everything, int workerCount) {
    constexpr int kFramesEach = 2;
    const double mp = size.w * double(size.h) / 1e6;
    std::string name = std::string("ProcessFrame ") + (kind == Kind::Bayer8 ? "8-bit Bayer" : "12-bit grey") +
                       (everything ? ", all adjustments" : ", defaults") +
                       (workerCount == 1 ? ", 1 worker" : ", 6 workers");
    std::string text = std::string(size.text) + (kind == Kind::Bayer8 ? " 8->24" : " 16/12->8");
    const double frames = workerCount == 1 ? 1 : double(workerCount) * kFramesEach;
    // One worker's row is read against a copy of the bytes one frame's processing writes: the
    // 24-bit display picture, or the 16-bit frame and its 8-bit display picture (3 bytes a pixel
    // either way).
    bench::Reference copy = workerCount == 1 ? bench::CopyFloor(size_t(size.w) * size.h * 3) : bench::Reference{};
    cases.push_back({name, text, mp * frames,
                     [=] {
                         g_bench.reset();  // the previous case's frames go first
                         g_reference.reset();
                         g_bench = std::make_unique<Bench>(size, kind, everything, workerCount);
                     },
                     [=] {
                         if (workerCount == 1)
                             g_bench->RunOne();
                         else
                             g_bench->RunParallel(kFramesEach);
                     },
                     copy});
}

// The window's setting for a large picture: one worker, the frame in bands on this machine.
void AddBanded(std::vector<bench::Case>& cases, Size size, Kind kind, bool everything) {
    const int runners = CImageDlg::BandRunners(size.w, size.h, static_cast<int>(std::thread::hardware_concurrency()));
    const double mp = size.w * double(size.h) / 1e6;
    std::string name = std::string("ProcessFrame ") + (kind == Kind::Bayer8 ? "8-bit Bayer" : "12-bit grey") +
                       (everything ? ", all adjustments" : ", defaults") + ", 1 worker in bands on " +
                       std::to_string(runners) + " threads (the window's setting)";
    std::string text = std::string(size.text) + (kind == Kind::Bayer8 ? " 8->24" : " 16/12->8");
    // Against the one-worker form of the same frame, timed alternately: the ratio of two rows run
    // seconds apart moved with the machine's load.
    cases.push_back({name, text, mp,
                     [=] {
                         g_bench.reset();
                         g_reference.reset();
                         g_bench = std::make_unique<Bench>(size, kind, everything, 1, runners);
                     },
                     [] { g_bench->RunOne(); }, OtherForm("the same frame, 1 worker alone", size, kind, everything),
                     false, 0, [] { g_reference.reset(); }});
}

// A colour frame while an analysis window is open, against the same frame with none open (its
// colour steps run in windows of rows with the adjustments), timed alternately.
void AddAnalysesLook(std::vector<bench::Case>& cases, Size size, bool everything) {
    const double mp = size.w * double(size.h) / 1e6;
    std::string name = std::string("ProcessFrame 8-bit Bayer") + (everything ? ", all adjustments" : ", defaults") +
                       ", 1 worker, an analysis window open (focus, histogram or profile)";
    cases.push_back({name, std::string(size.text) + " 8->24", mp,
                     [=] {
                         g_bench.reset();
                         g_reference.reset();
                         g_bench = std::make_unique<Bench>(size, Kind::Bayer8, everything, 1, 1, true);
                     },
                     [] { g_bench->RunOne(); },
                     OtherForm("the same frame, no analysis open", size, Kind::Bayer8, everything), false, 0,
                     [] { g_reference.reset(); }});
}

// ---- One stage of a 5 MP "all adjustments" frame alone ----

struct Stages {
    Bench frame;
    CDibImage copy;  // what the sharpness reads
    AdjustCache cache;
    AdjustParams base;

    explicit Stages(Kind kind) : frame(k5Mp, kind, true, 1) {
        WorkerSlot& w = *frame.workers[0];
        const CCameraUnit& c = *frame.camera;
        if (kind == Kind::Bayer8) Demosaic();  // the stages after it work on its colour picture
        CDibImage& t = Tail();
        copy.CreateBuffer(t.m_nWidth, t.m_nHeight, t.m_nBpp);
        CopyForSharpness();
        // The frame's settings, as the processing's tail takes them from the record.
        base.nBits = w.job.bitDepth;
        base.bLsbAligned = 1;
        base.nGamma = c.m_Gamma;
        base.pLut = c.m_ToneLut8.Pin().get()[0];
        base.pLutR = c.m_ToneLut8.Pin().get()[1];
        base.pLutG = c.m_ToneLut8.Pin().get()[2];
        base.pLutB = c.m_ToneLut8.Pin().get()[3];
        base.pLut16 = c.m_ToneLut12.Pin().get();
        base.nContrastCut = c.m_Contrast;
        base.nSharpRadius = 2;
        base.nSharpStrength = c.m_Sharpness;
        base.nGain = c.m_Brightness;
        base.nHue = c.m_Hue;
        base.nSaturation = c.m_Saturation;
    }
    CDibImage& Tail() {
        WorkerSlot& w = *frame.workers[0];
        return w.job.bitDepth == 12 ? w.processed : w.display;
    }
    void Demosaic() {
        WorkerSlot& w = *frame.workers[0];
        BayerParams p;
        p.nPhase = 0;
        const RECT* dst = nullptr;
        const RECT* src = nullptr;
        PrepareDemosaic(*frame.camera, frame.caps, 0, nullptr, nullptr, &p, &dst, &src);
        bench::Require(w.display.Process(DemosaicBayer, &w.processed, &p, dst, src), "DemosaicBayer");
    }
    void Adjust(int type) {
        AdjustParamsEx p(base, &cache);
        p.nType = type;
        CDibImage& t = Tail();
        const int status = t.Process(AdjustFramePass, type == ADJUST_SHARPNESS || type == ADJUST_SHARPNESS_BRIGHTNESS ? &copy : &t, &p);
        // Hue/saturation reports 0; the others 1 when they ran.
        bench::Check(status == (type == ADJUST_HUE_SATURATION ? IMG_OK : 1), "AdjustFramePass");
    }
    void CopyForSharpness() {
        CDibImage& t = Tail();
        for (int r = 0; r < t.m_nHeight; ++r) std::memcpy(copy.Row(r), t.Row(r), size_t(t.m_nWidth) * t.m_nBpp / 8);
    }
    // The table pass as the frame runs it with the sharpness on: from the picture into the copy
    // the sharpness reads.
    void TablesIntoCopy() {
        AdjustParamsEx p(base, &cache);
        p.nType = ADJUST_GAMMA_TONE_CONTRAST;
        bench::Check(copy.Process(AdjustFramePass, &Tail(), &p) == 1, "AdjustFramePass");
    }
    void SiteGains() {
        const CCameraUnit& c = *frame.camera;
        ::SiteGains g{};
        g.nPhase = c.m_UserBytes[0];
        for (int k = 0; k < 8; ++k) g.anCoef[k] = c.m_UserBytes[1 + k];
        g.nBits = 12;
        BayerParams p;
        p.pSiteGains = &g;
        p.nSiteMode = c.m_UserByteFlag;
        CDibImage& t = Tail();
        bench::Require(t.Process(ApplyMosaicGains, &t, &p), "ApplyMosaicGains");
    }
    void Display() {
        WorkerSlot& w = *frame.workers[0];
        FlipParams f{sizeof(FlipParams), PARAM_KIND_FLIP, 0, 0, 12, 1};
        bench::Require(w.display.Process(ConvertToDisplay, &w.processed, &f), "ConvertToDisplay");
    }
};

std::unique_ptr<Stages> g_stages;

void AddStage(std::vector<bench::Case>& cases, Kind kind, const char* stage, void (*run)(Stages&)) {
    std::string name = std::string("ProcessFrame stage ") + (kind == Kind::Bayer8 ? "8-bit Bayer" : "12-bit grey") +
                       ", all adjustments: " + stage;
    std::string text = std::string(k5Mp.text) + (kind == Kind::Bayer8 ? " 24-bit" : " 16/12");
    cases.push_back({name, text, k5Mp.w * double(k5Mp.h) / 1e6,
                     [=] {
                         g_bench.reset();
                         g_reference.reset();
                         g_stages.reset();
                         g_stages = std::make_unique<Stages>(kind);
                     },
                     [=] { run(*g_stages); },
                     bench::CopyFloor(size_t(k5Mp.w) * k5Mp.h * 3)});
}

void AddStages(std::vector<bench::Case>& cases) {
    // In the frame's order.
    AddStage(cases, Kind::Bayer8, "demosaic 8->24", [](Stages& s) { s.Demosaic(); });
    AddStage(cases, Kind::Bayer8, "hue/saturation", [](Stages& s) { s.Adjust(ADJUST_HUE_SATURATION); });
    AddStage(cases, Kind::Bayer8, "gamma/tone/contrast table pass", [](Stages& s) { s.Adjust(ADJUST_GAMMA_TONE_CONTRAST); });
    AddStage(cases, Kind::Bayer8, "gamma/tone/contrast table pass into the copy the sharpness reads (as the frame runs it)",
             [](Stages& s) { s.TablesIntoCopy(); });
    AddStage(cases, Kind::Bayer8, "copy the sharpness reads (the frame no longer makes it)", [](Stages& s) { s.CopyForSharpness(); });
    AddStage(cases, Kind::Bayer8, "sharpness", [](Stages& s) { s.Adjust(ADJUST_SHARPNESS); });
    AddStage(cases, Kind::Bayer8, "brightness", [](Stages& s) { s.Adjust(ADJUST_BRIGHTNESS); });
    AddStage(cases, Kind::Bayer8, "sharpness with brightness, one pass (as the frame runs them)",
             [](Stages& s) { s.Adjust(ADJUST_SHARPNESS_BRIGHTNESS); });
    AddStage(cases, Kind::Grey12, "per-site gains", [](Stages& s) { s.SiteGains(); });
    AddStage(cases, Kind::Grey12, "gamma/tone/contrast table pass", [](Stages& s) { s.Adjust(ADJUST_GAMMA_TONE_CONTRAST); });
    AddStage(cases, Kind::Grey12, "gamma/tone/contrast table pass into the copy the sharpness reads (as the frame runs it)",
             [](Stages& s) { s.TablesIntoCopy(); });
    AddStage(cases, Kind::Grey12, "copy the sharpness reads (the frame no longer makes it)", [](Stages& s) { s.CopyForSharpness(); });
    AddStage(cases, Kind::Grey12, "sharpness", [](Stages& s) { s.Adjust(ADJUST_SHARPNESS); });
    AddStage(cases, Kind::Grey12, "brightness", [](Stages& s) { s.Adjust(ADJUST_BRIGHTNESS); });
    AddStage(cases, Kind::Grey12, "sharpness with brightness, one pass (as the frame runs them)",
             [](Stages& s) { s.Adjust(ADJUST_SHARPNESS_BRIGHTNESS); });
    AddStage(cases, Kind::Grey12, "16->8 display", [](Stages& s) { s.Display(); });
}

}  // namespace

DV_BENCH {
    for (Kind kind : {Kind::Bayer8, Kind::Grey12})
        for (bool everything : {false, true}) {
            Add(cases, k5Mp, kind, everything, 1);
            Add(cases, k5Mp, kind, everything, 6);
            Add(cases, k20Mp, kind, everything, 1);
            AddBanded(cases, k20Mp, kind, everything);
        }
    for (bool everything : {false, true}) AddAnalysesLook(cases, k5Mp, everything);
    AddStages(cases);
});
