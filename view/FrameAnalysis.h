// Frame analysis of the image window: the focus value with its automatic search and manual sweep
// of the focus register, the histogram, the samples along each line profile, and the colour of
// one pixel. Everything here works on explicit inputs (the frame, the settings, the state, the
// time and a seam for the focus register), so the window's thin members only gather them.
//
// The analyses run on the processing workers, several at once for consecutive frames; their
// results are written without a lock and the last writer wins. A focus turn is taken under the
// sweep's lock (FocusSweepState) and a profile's sample vector is guarded by the profile's own lock.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "image/DibImage.h"

class CProfileDlg;

// The focus register of the cameras that have a motorised focus (FPGA register 48).
constexpr int kFocusRegister = 48;
// Focus positions are one byte; the sweep's history has one entry per position.
constexpr int kFocusPositions = 256;
// Turns of the search and the sweep are at least this far apart, so the lens has settled.
constexpr DWORD kFocusStepIntervalMs = 500;
constexpr int kFocusFirstStep = 20;

// The "AutoFocus" options.
struct FocusLimits {
    int min = 80;      // "AutoFocus.Min"
    int max = 180;     // "AutoFocus.Max"
    int always = 0;    // "AutoFocus.Always": continuous search
    int threshold = 60;  // "AutoFocus.TH": a focus value this high is good
};

// The window's focus-search members.
struct FocusSearchState {
    int search = 0;    // a search is climbing
    int dir = 1;       // +1 or -1: direction of the next step
    int step = kFocusFirstStep;
    int best = -1;     // best value of this search
    int bestPos = 0;   // position where it was measured
    int steps = 0;     // steps taken in this search
    int searches = 0;  // searches begun since the last reset; odd flips the starting direction
    DWORD stepTime = 0;
};

// The manual sweep started by the focus popup's "Auto" button, shared by the popup's thread and
// the image window's workers (several at once). `lock` guards `time`, `offset` and `history`; it is
// held for each whole focus turn (StepFocus with the window's search members copied in and out)
// and for the popup's writes of the "AutoFocus" options that a turn reads. `running` is also read
// without the lock (the popup's timer, the first test of a turn): it is stored with release after
// the rest of the state is whole (the start in StartFocusSweep, the end in the turn that finishes
// the sweep) and read with acquire.
struct FocusSweepState {
    std::mutex lock;
    std::atomic<int> running{0};
    DWORD time = 0;   // time of the sweep's last step
    int offset = 0;   // added to the best position found
    int history[kFocusPositions] = {};
};

// Starts the sweep unless one runs: the history cleared, the offset (when one is given) and the
// time set, then `running` published. False when a sweep runs already.
bool StartFocusSweep(FocusSweepState& sweep, const int* offset, DWORD now);

// What the search and the sweep do to the camera and the popup. The program writes the register
// through the camera record; the popup reads the position itself (nothing is sent to it from a
// worker thread), so ShowFocusPosition only tells it to look.
class IFocusDrive {
public:
    virtual ~IFocusDrive() = default;
    virtual void WriteFocusPosition(int position) = 0;  // FPGA register 48
    virtual void ShowFocusPosition(int position) = 0;
};

// The focus value of a frame: the mean Sobel magnitude over the middle of the picture (columns
// and rows 0.3 to 0.7), measured on 8-bit grey. 16-bit and 24-bit frames are converted into
// `work` first, only over that window (the caller keeps `work` between frames, so steady frames
// allocate nothing). -1 when the frame is empty or of another format.
int MeasureFocusValue(const CDibImage& frame, CDibImage& work);

// One turn of the continuous search (limits.always) and of the manual sweep for the value `e`
// measured at `position` (the current focus position, updated when the lens is moved). The caller
// holds sweep.lock.
void StepFocus(FocusSearchState& search, FocusSweepState& sweep, const FocusLimits& limits, int e, int& position,
               DWORD now, IFocusDrive& drive);

// Histogram table as the histogram popup reads it.
constexpr int kHistogramEntries = 65536;
// Entries that can be non-zero after the scaling: table 0 at 0..255, the colour tables at 256..1023.
constexpr int kHistogramUsedEntries = 1024;
constexpr int kHistogramScale = 100;

// Levels per bin of a 16-bit frame reduced to 256 bins, by the camera's bit depth.
int HistogramLevelsPerBin(int bitDepth);

// Fills `table` (kHistogramEntries ints) with the scaled histogram of the frame: 8-bit levels at
// 0..255, 24-bit colour bytes (blue, green, red) as three tables from 256 on, 16-bit levels reduced
// to 256 bins; every count divided by 100, every entry from kHistogramUsedEntries on 0. Returns 1,
// 0 for an empty frame or another format (the table is then untouched).
int BuildHistogramTable(const CDibImage& frame, int bitDepth, int32_t* table);

// One sample of a line profile: grey (or luminance), red, green, blue.
struct ProfileSample {
    int16_t grey;
    int16_t red;
    int16_t green;
    int16_t blue;
};

// A line profile of the profile window: the line, the samples along it and the window that shows
// them. The lock guards the sample vector: its size, and the samples while a worker writes them.
struct LineProfileRecord {
    int x1 = 0, y1 = 0;
    int x2 = -1, y2 = -1;  // -1 while the line is being placed
    int bits = 8;          // significant bits of the samples
    std::vector<ProfileSample> samples;
    CProfileDlg* pDlg = nullptr;
    int hold = 0;          // set: the line is not sampled
    CRITICAL_SECTION cs;

    LineProfileRecord() { InitializeCriticalSection(&cs); }
    ~LineProfileRecord() { DeleteCriticalSection(&cs); }
    LineProfileRecord(const LineProfileRecord&) = delete;
    LineProfileRecord& operator=(const LineProfileRecord&) = delete;
};

// Samples the line of `profile` in `frame` (points in picture pixels from the top-left; with
// `reversed` the walk starts at row height - 1 - y1 going the other way up). Returns 1 when the
// line was sampled, 0 when it is held, not placed yet or the frame is empty.
int SampleProfile(const CDibImage& frame, int reversed, int bitDepth, LineProfileRecord& profile);

// The colour of pixel (x, y) from the top-left as (red << 16) | (green << 8) | blue; 0 outside the
// picture. Grey levels repeat in all three bytes; 16-bit samples are taken as 10-bit.
COLORREF GetPixelColor(const CDibImage& frame, int x, int y);

