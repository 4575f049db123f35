// Per-frame processing of one ring slot: column repair, per-site gains, raw conversion or Bayer
// demosaicing with the white-balance request (or pseudo colour), the analyses, the picture
// adjustments (gamma, tone tables, contrast, sharpness, brightness, hue and saturation), the
// level line, the multi-focus feed, the 16-to-8-bit display conversion and the quadrant flips.
//
// ProcessFrame works on an explicit job (the camera record, the slot's three images, the
// capabilities, the visible area) and a per-worker scratch that keeps the adjustment tables and
// work buffers between frames, so steady frames allocate nothing. The window's ProcessFrame and
// worker loop only gather the job; tests and benchmarks build it directly.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "camera/PublishedTable.h"
#include "image/AdjustTables.h"
#include "image/BayerParams.h"
#include "image/CpuCaps.h"
#include "image/DibImage.h"
#include "image/FlipParams.h"

class BandTeam;
class CCameraUnit;

// Everything of a frame that reaches outside it: the analyses of the window, the multi-focus
// popup and the camera's own white balance (type 76). The defaults do nothing.
class IFrameHooks {
public:
    virtual ~IFrameHooks() = default;
    virtual void UpdateFocusValue(const CDibImage&) {}
    virtual void UpdateHistogram(const CDibImage&) {}
    virtual void SampleProfiles(const CDibImage&, int /*reversed*/) {}
    // Whether any of the three analyses above looks at frames now. They read a colour frame between
    // its steps (demosaiced, then with hue and saturation); when none looks, the steps run together
    // a few rows at a time.
    virtual bool AnalysesFrame() const { return false; }
    // The processed frame (8- or 24-bit display picture, or the 16-bit frame in B) and how a 16-bit
    // frame is turned into the display picture.
    virtual void OnNewFrame(CDibImage&, const FlipParams& /*display*/) {}
    virtual void SetCameraWhiteBalance(int /*on*/) {}
    // The four colour gains read back from the camera: G1, R, B, G2.
    virtual void ReadColorGains(int gains[4]) { (void)gains; }
    // Gains of a white balance are in the record (the Bayer gains, or the colour gains read back):
    // the window lets an open filter dialog know, without waiting for it.
    enum class FoundGains { Bayer, Colour };
    virtual void GainsFound(FoundGains) {}
};

// Work memory of a helper of a band team: a cache serves one thread at a time.
struct RunnerScratch {
    AdjustCache adjust;
    CDibImage sharpenRows;
};

// Work memory of one processing thread, kept between its frames.
struct FrameScratch {
    AdjustCache adjust;         // adjustment tables, rebuilt only when a setting changes
    CDibImage sharpenRows;      // the rows of the copy the sharpness reads that a step needs
    CDibImage sharpenSource;    // a team's copy rows near its bands' edges (picture-sized)
    std::vector<int> columnSums, rowSums;
    std::vector<uint8_t> rowBuffer;  // one quadrant row
    std::vector<std::unique_ptr<RunnerScratch>> bandRunners;  // runner k of a team uses entry k - 1
    std::vector<std::atomic<int>> bandEdges;  // per edge between a team's bands: the bands done with it
};

// One runner's work memory for one step of the frame.
struct RunnerWork {
    AdjustCache& cache;
    CDibImage& sharpenRows;
};

// One slot's work.
struct FrameJob {
    CCameraUnit* camera = nullptr;
    CDibImage* display = nullptr;    // A: the display image (8-bit grey or 24-bit colour)
    CDibImage* processed = nullptr;  // B: 16-bit grey or the 8-bit Bayer mosaic
    CDibImage* raw = nullptr;        // C: raw transfer of the converter cameras
    int bitDepth = 10;               // the camera's significant bits
    int flip = 0;                    // the frame needs a vertical flip in software
    const CpuCapsRecord* caps = nullptr;
    const RECT* visible = nullptr;   // visible part of the picture (top-down), or null
    std::atomic<int>* frameDone = nullptr;  // the window's "a frame was demosaiced" flag
    const std::vector<std::pair<int, int>>* repairPairs = nullptr;  // column repair of type 17
    IFrameHooks* hooks = nullptr;
    // Threads that process this frame together in bands of rows (the demosaic, hue and
    // saturation and the adjustments), with the bytes of one thread; null: this thread alone.
    BandTeam* bands = nullptr;
};

// Processes the slot; always 1 (the image library's statuses are not acted on).
int ProcessFrame(const FrameJob& job, FrameScratch& scratch);

// --- The rules of the processing, as plain functions ---

// Whether the frame needs a vertical flip in software: the mirror setting, unless the camera
// mirrors itself or is one of the raw Bayer types 59 and 82 to 85.
int NeedsSoftwareFlipFor(int type, int hardwareMirror, int mirrorV);

// The area of interest: the visible rectangle widened by 2 pixels and clipped to the picture,
// when `bayerArea` and `frameDone` are set and it leaves something out. On 1, `topDown` and
// `bottomUp` (memory rows) hold it; 0 means the whole picture.
int AreaOfInterest(int bayerArea, int frameDone, const RECT* visible, int width, int height, RECT* topDown,
                   RECT* bottomUp);

// The tone table of the frame's bit depth: 12, 14 and 16 bits their own, anything else the
// 10-bit one; T2 cameras always the 16-bit one. Pinned for the frame (see PublishedTable).
dv::TablePin<uint16_t> ToneTableFor(const CCameraUnit& camera, int bitDepth);

// The Bayer phase of the camera's mosaic: m_BayerMode, its rows swapped for camera type 85 with
// the vertical mirror on.
int DemosaicPhase(const CCameraUnit& camera);

// The Bayer block of the demosaicing (gains and method included); the rectangles to use come
// back in `dstRect` and `srcRect` (null for the whole picture).
void PrepareDemosaic(const CCameraUnit& camera, const CpuCapsRecord& caps, int flip, const RECT* topDown,
                     const RECT* bottomUp, BayerParams* params, const RECT** dstRect, const RECT** srcRect);

// The column repair of camera type 17: on every row, the byte of each listed column becomes the
// mean of the bytes `distance` before and after it. Pairs that reach outside a row are skipped.
// 1, or 0 without an image.
int RepairColumns(CDibImage& image, int type, const std::vector<std::pair<int, int>>& pairs);

// Reverses the rows of each quadrant whose flag is set (quadrants 0 and 1 the upper half of the
// picture, left and right; 2 and 3 the lower half). `rowBuffer` is the caller's.
void FlipQuadrants(CDibImage& image, const int flags[4], std::vector<uint8_t>& rowBuffer);

// Pseudo colour of an 8-bit mosaic into a 24-bit picture of the same size through the palette
// (COLORREF entries); rows reversed when `flip` is set.
void PseudoColourMosaic(const CDibImage& mosaic, CDibImage& display, const uint32_t palette[256], int flip);

// Pseudo colour with the level line on a 24-bit picture: every pixel through the palette by its
// luminance, then the peak column and row of the bright parts and the edges where the level
// falls below the peak's less the margin, into the record's level fields (rows from the top).
void ApplyLevelLine(CDibImage& display, CCameraUnit& camera, FrameScratch& scratch);

// --- The worker's claim rule ---

// The newest complete slot: the one before the slot the capture thread fills next.
inline int NewestSlot(int writeSlot, int ringSize) { return writeSlot <= 0 ? ringSize - 1 : writeSlot - 1; }

// Whether worker k takes the frame with count `frameCount` in slot `slot`: only a frame newer
// than its claim, and only a slot of its own (slot modulo workers). On true the claim moves on.
bool ClaimFrame(int k, int workers, uint64_t frameCount, int slot, uint64_t& claim);

// A finished frame becomes the one shown when it is newer than the newest shown so far. Workers
// finish frames at once: `lock` keeps slot and count a pair, the slot stored before the count
// (release), so a reader that takes the count and then the slot always gets that frame or a newer one.
void PublishProcessed(uint64_t claim, int slot, std::atomic<uint64_t>& processedCount, std::atomic<int>& displaySlot,
                      std::mutex& lock);
