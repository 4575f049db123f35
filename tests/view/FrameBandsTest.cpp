// A frame processed by a band team (several threads, bands of rows) against the same frame on
// one thread: the same bytes on every processing path that reads neighbours or is cut by rows.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "camera/CameraUnit.h"
#include "image/CpuCaps.h"
#include "support/WaitUntil.h"
#include "view/BandTeam.h"
#include "view/FrameProcessing.h"

namespace {

std::unique_ptr<CCameraUnit> MakeCamera(int colour) {
    auto cam = std::make_unique<CCameraUnit>();
    cam->m_Type = 67;
    cam->m_Color = colour;
    cam->m_BayerMode = 1;
    cam->m_BayerBGain = 110;
    cam->m_BayerGGain = 100;
    cam->m_BayerRGain = 90;
    cam->m_Gamma = 120;
    cam->m_Contrast = 10;
    cam->m_Sharpness = 20;
    cam->m_Brightness = 15;
    cam->m_Hue = 30;
    cam->m_Saturation = 20;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i) cam->m_ToneLut8[k][i] = uint8_t(std::min(255, i + 3 * k));
    for (int i = 0; i < 1024; ++i) cam->m_ToneLut10[i] = uint16_t(1023 - i / 2);
    for (int i = 0; i < 4096; ++i) cam->m_ToneLut12[i] = uint16_t((i * 3) / 4);
    for (int i = 0; i < 16384; ++i) cam->m_ToneLut14[i] = uint16_t(i);
    for (int i = 0; i < 65536; ++i) cam->m_ToneLut16[i] = uint16_t(i);
    return cam;
}

// A busy scene: neighbours differ, so a band edge read wrongly shows.
void Fill(CDibImage& m, int top) {
    for (int r = 0; r < m.m_nHeight; ++r)
        for (int x = 0; x < m.m_nWidth; ++x) {
            const int v = (x * 37 + r * 101 + (x * r) % 13 + ((r & 1) * 2 + (x & 1)) * 40) % (top + 1);
            if (m.m_nBpp == 16) reinterpret_cast<uint16_t*>(m.Row(r))[x] = uint16_t(v);
            else if (m.m_nBpp == 8) m.Row(r)[x] = uint8_t(v);
            else
                for (int c = 0; c < m.m_nBpp / 8; ++c) m.Row(r)[x * (m.m_nBpp / 8) + c] = uint8_t((v + 50 * c) & 255);
        }
}

bool SameBytes(const CDibImage& a, const CDibImage& b) {
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight || a.m_nBpp != b.m_nBpp) return false;
    const size_t row = size_t(a.m_nWidth) * (a.m_nBpp / 8);
    for (int r = 0; r < a.m_nHeight; ++r)
        if (std::memcmp(a.Row(r), b.Row(r), row) != 0) return false;
    return true;
}

struct Slot {
    CDibImage display, processed;
};

struct Case {
    const char* name;
    int colour;      // 0 grey 8-bit, 1 grey 16-bit, 2 Bayer 8-bit
    int bits;        // significant bits of a 16-bit frame
    int flip;
    bool area;       // an area of interest
    bool vector;     // the vector demosaic (else the plain one)
    int w, h;
};

void Prepare(const Case& c, Slot& s) {
    const int displayBpp = c.colour == 2 ? 24 : 8;
    ASSERT_EQ(1, s.display.Create(c.w, c.h, displayBpp));
    std::memset(s.display.m_pBits, 77, s.display.BufferSize());
    if (c.colour == 0) Fill(s.display, 255);
    if (c.colour == 1) {
        ASSERT_EQ(1, s.processed.Create(c.w, c.h, 16));
        Fill(s.processed, (1 << c.bits) - 1);
    }
    if (c.colour == 2) {
        ASSERT_EQ(1, s.processed.Create(c.w, c.h, 8));
        Fill(s.processed, 255);
    }
}

// Processes the case's frame twice with each scratch (the second frame reuses the tables) and
// leaves the result in `s`.
void Process(const Case& c, CCameraUnit& cam, Slot& s, BandTeam* team, IFrameHooks* hooks = nullptr) {
    CpuCapsRecord caps;
    caps.m_dwSimdCaps = caps.m_dwSimdUse = c.vector ? (SIMD_SSE2 | SIMD_SSE3) : 0;
    std::atomic<int> done{c.area ? 1 : 0};
    const RECT visible{c.w / 5, c.h / 4, c.w / 2 + 3, c.h - c.h / 5};  // top-down
    FrameJob job;
    job.camera = &cam;
    job.display = &s.display;
    job.processed = c.colour == 0 ? nullptr : &s.processed;
    job.bitDepth = c.colour == 1 ? c.bits : 10;
    job.flip = c.flip;
    job.caps = &caps;
    job.visible = c.area ? &visible : nullptr;
    job.frameDone = &done;
    job.bands = team;
    job.hooks = hooks;
    FrameScratch scratch;
    Slot first;
    Prepare(c, first);
    std::memcpy(first.display.m_pBits, s.display.m_pBits, s.display.BufferSize());
    if (!s.processed.IsEmpty()) std::memcpy(first.processed.m_pBits, s.processed.m_pBits, s.processed.BufferSize());
    FrameJob warm = job;
    warm.display = &first.display;
    warm.processed = c.colour == 0 ? nullptr : &first.processed;
    ProcessFrame(warm, scratch);
    ProcessFrame(job, scratch);
}

const Case kCases[] = {
    {"Bayer 8-bit, every adjustment", 2, 8, 0, false, true, 203, 157},
    {"Bayer 8-bit, plain demosaic", 2, 8, 0, false, false, 96, 61},
    {"Bayer 8-bit, flipped", 2, 8, 1, false, true, 203, 157},
    {"Bayer 8-bit, area of interest", 2, 8, 0, true, true, 203, 157},
    {"Bayer 8-bit, area of interest, flipped", 2, 8, 1, true, true, 203, 158},
    {"Bayer 8-bit, bands thinner than the sharpness", 2, 8, 0, false, true, 64, 21},
    {"grey 16-bit, 12 bits", 1, 12, 0, false, true, 150, 97},
    {"grey 16-bit, 10 bits, flipped", 1, 10, 1, false, true, 150, 97},
    {"grey 16-bit, area of interest", 1, 12, 0, true, true, 150, 97},
    {"grey 8-bit, flipped", 0, 8, 1, false, true, 150, 97},
    // Rows wide enough that a band takes its table pass and sharpness in several steps.
    {"Bayer 8-bit, bands of several steps", 2, 8, 0, false, true, 3000, 400},
    {"Bayer 8-bit, bands of several steps, area of interest", 2, 8, 1, true, true, 3000, 401},
    {"grey 16-bit, bands of several steps", 1, 12, 0, false, true, 4000, 300},
};

TEST(FrameBands, ABandTeamWritesTheBytesOfOneThread) {
    for (int runners : {2, 3, 8}) {
        BandTeam team(runners);
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + ", runners " + std::to_string(runners));
            auto camOne = MakeCamera(c.colour);
            auto camBands = MakeCamera(c.colour);
            if (c.area) camOne->m_BayerArea = camBands->m_BayerArea = 1;
            Slot one, banded;
            Prepare(c, one);
            Prepare(c, banded);
            Process(c, *camOne, one, nullptr);
            Process(c, *camBands, banded, &team);
            EXPECT_TRUE(SameBytes(one.display, banded.display));
            if (c.colour == 1) {
                EXPECT_TRUE(SameBytes(one.processed, banded.processed));
            }
        }
    }
}

// An analysis that looks at frames: a colour frame's steps then run one after another over the
// whole picture.
class LookingHooks : public IFrameHooks {
public:
    bool AnalysesFrame() const override { return true; }
};

// With no analysis looking, a colour frame is demosaiced, given its hue and saturation and adjusted
// a few rows at a time, on one thread or by bands: the bytes of the steps one after another.
TEST(FrameBands, AColourFrameInStepsWritesTheBytesOfTheWholeSteps) {
    struct Settings {
        const char* name;
        int sharpness, brightness, hue, saturation, gamma;
    };
    const Settings kSettings[] = {
        {"every adjustment", 20, 15, 30, 20, 120},
        {"no sharpness", 0, 15, 30, 20, 120},
        {"no sharpness, no brightness", 0, 0, 30, 20, 120},
        {"no hue or saturation", 20, 15, 0, 0, 120},
        {"defaults", 0, 0, 0, 0, 100},
    };
    BandTeam team(3);
    for (const Case& c : kCases) {
        if (c.colour != 2) continue;
        for (const Settings& set : kSettings) {
            SCOPED_TRACE(std::string(c.name) + ", " + set.name);
            auto make = [&] {
                auto cam = MakeCamera(c.colour);
                cam->m_Sharpness = set.sharpness;
                cam->m_Brightness = set.brightness;
                cam->m_Hue = set.hue;
                cam->m_Saturation = set.saturation;
                cam->m_Gamma = set.gamma;
                if (c.area) cam->m_BayerArea = 1;
                return cam;
            };
            auto camWhole = make(), camSteps = make(), camBands = make();
            LookingHooks looking;
            Slot whole, steps, banded;
            Prepare(c, whole);
            Prepare(c, steps);
            Prepare(c, banded);
            Process(c, *camWhole, whole, nullptr, &looking);
            Process(c, *camSteps, steps, nullptr);
            Process(c, *camBands, banded, &team);
            EXPECT_TRUE(SameBytes(whole.display, steps.display));
            EXPECT_TRUE(SameBytes(whole.display, banded.display));
        }
    }
}

// A manual-reset event, waited for with a generous bound.
class Event {
public:
    Event() : m_h(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event() { CloseHandle(m_h); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    void Set() { SetEvent(m_h); }
    bool Wait() { return WaitForSingleObject(m_h, 60000) == WAIT_OBJECT_0; }

private:
    HANDLE m_h;
};

// The hook of the band teams for one test.
class ScopedBandHook {
public:
    explicit ScopedBandHook(std::function<void(const BandTeam::Moment&)> hook) {
        BandTeam::s_testHook = std::move(hook);
    }
    ~ScopedBandHook() { BandTeam::s_testHook = nullptr; }
    ScopedBandHook(const ScopedBandHook&) = delete;
    ScopedBandHook& operator=(const ScopedBandHook&) = delete;
};

// A helper that comes to its run only once the owner has finished it and begun the next: it is
// held after reading run 1 and let go while run 2 still has a band to take. It must take none of
// run 2's bands with run 1's work.
void LateHelperTakesNoBandOfTheNextRun() {
    Event held, release, left;
    std::atomic<bool> timedOut{false};
    ScopedBandHook hook([&](const BandTeam::Moment& m) {
        if (m.runner != 1 || m.run != 1) return;
        if (m.point == BandTeam::Point::HelperWoken) {
            held.Set();
            if (!release.Wait()) timedOut = true;
        }
        if (m.point == BandTeam::Point::HelperLeft) left.Set();
    });
    BandTeam team(2);
    std::atomic<int> first[2] = {}, second[2] = {};
    auto fn1 = [&](int band, int) { first[band].fetch_add(1); };
    team.Run(2, fn1);  // the owner takes both bands: its helper is held or not yet awake
    ASSERT_TRUE(held.Wait()) << "the helper wakes for run 1";
    bool leftInTime = false;
    auto fn2 = [&](int band, int runner) {
        if (runner == 0 && band == 0) {
            release.Set();  // band 1 is still to take
            leftInTime = left.Wait();
        }
        second[band].fetch_add(1);
    };
    team.Run(2, fn2);
    EXPECT_TRUE(leftInTime) << "the helper leaves run 1";
    EXPECT_FALSE(timedOut.load());
    EXPECT_EQ(first[0].load(), 1);
    EXPECT_EQ(first[1].load(), 1) << "the late helper ran a band of run 2 with run 1's work";
    EXPECT_EQ(second[0].load(), 1);
    EXPECT_EQ(second[1].load(), 1);
}

// Every band runs once per run, on the owner or a helper, and runs follow each other: a helper
// held until its run is over and the next has begun, then runs of a few quick bands, so helpers
// often come to a run its other runners have finished already (they must take no band of the
// next run with the last one's work).
TEST(FrameBands, EveryBandRunsOnceAndTheTeamEndsWhileItsHelpersWait) {
    LateHelperTakesNoBandOfTheNextRun();
    for (int runners : {1, 4, 8}) {
        BandTeam team(runners);
        for (int run = 0; run < 400; ++run) {
            const int bands = 1 + run % 13;
            std::atomic<int> counts[13] = {};
            auto fn = [&, run](int band, int runner) {
                ASSERT_GE(runner, 0);
                ASSERT_LT(runner, runners);
                ASSERT_LT(band, bands) << "a band of another run";
                counts[band].fetch_add(1);
            };
            team.Run(bands, fn);
            for (int b = 0; b < 13; ++b) ASSERT_EQ(counts[b].load(), b < bands ? 1 : 0) << run << " " << b;
        }
    }
    // A team that never ran ends as well.
    { BandTeam idle(6); }
}

// One band per runner, each held until every runner holds one, so every helper of the team takes
// part: the helpers' threads, opened.
std::vector<HANDLE> MeetEveryRunner(BandTeam& team) {
    const int runners = team.Runners();
    std::atomic<int> arrived{0};
    std::mutex lock;
    std::vector<HANDLE> helpers;
    auto fn = [&](int, int runner) {
        if (runner != 0) {
            const std::lock_guard<std::mutex> hold(lock);
            helpers.push_back(OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId()));
        }
        arrived.fetch_add(1);
        testing_support::WaitUntil([&] { return arrived.load() >= runners; }, testing_support::kGenerousWaitMs, 1);
    };
    team.Run(runners, fn);
    EXPECT_EQ(arrived.load(), runners) << "a runner never came to its band";
    return helpers;
}

// A helper whose thread cannot start, whatever the start throws (no thread, no memory), leaves a
// smaller team: the helpers before it run, the frames get the bytes of one thread, and the team's
// end joins every helper it started. No start is tried after the one that failed.
TEST(FrameBands, AHelperThatCannotStartLeavesTheTeamWithThoseThatStarted) {
    constexpr int kAsked = 4;
    const struct {
        const char* name;
        int failing;  // the helper whose start throws
        std::function<void()> fail;
    } starts[] = {
        {"the first: no thread", 1,
         [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }},
        {"the second: no memory", 2, [] { throw std::bad_alloc(); }},
        {"the last: no thread", kAsked - 1,
         [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }},
    };
    const Case* frames[] = {&kCases[0], &kCases[10], &kCases[12]};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        int tried = 0;
        ScopedBandHook hook([&](const BandTeam::Moment& m) {
            if (m.point != BandTeam::Point::Start) return;
            ++tried;
            if (m.runner == start.failing) start.fail();
        });
        std::vector<HANDLE> helpers;
        {
            std::optional<BandTeam> team;
            ASSERT_NO_THROW(team.emplace(kAsked));
            EXPECT_EQ(tried, start.failing);
            EXPECT_EQ(team->Asked(), kAsked);
            ASSERT_EQ(team->Runners(), start.failing);
            helpers = MeetEveryRunner(*team);
            EXPECT_EQ(static_cast<int>(helpers.size()), start.failing - 1);
            for (const Case* c : frames) {
                SCOPED_TRACE(c->name);
                auto camOne = MakeCamera(c->colour);
                auto camBands = MakeCamera(c->colour);
                Slot one, banded;
                Prepare(*c, one);
                Prepare(*c, banded);
                Process(*c, *camOne, one, nullptr);
                Process(*c, *camBands, banded, &*team);
                EXPECT_TRUE(SameBytes(one.display, banded.display));
                if (c->colour == 1) {
                    EXPECT_TRUE(SameBytes(one.processed, banded.processed));
                }
            }
        }
        for (HANDLE h : helpers) {
            EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0) << "a helper outlived its team";
            CloseHandle(h);
        }
    }
}

TEST(FrameBands, BandRowsCoverTheRangeInOrder) {
    for (int bands : {1, 3, 8, 40}) {
        int next = 5;
        for (int k = 0; k < bands; ++k) {
            const RowSpan r = BandRows(5, 26, bands, k);
            EXPECT_EQ(r.begin, next);
            EXPECT_GE(r.end, r.begin);
            next = r.end;
        }
        EXPECT_EQ(next, 26);
    }
}

}  // namespace
