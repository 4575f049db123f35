// Recording cost per frame at 5 megapixels: CImageDlg::RecordFrame of the shown slot into an open
// recording (an 8-bit slot expanded to grey RGB first, a 24-bit slot as it is), each run one whole
// recording of kFrames frames (start, frames, stop), beside CAviWriter::AddFrame of the same
// 24-bit bytes without the recording control.
//
// What the display thread spends per recorded frame, frames paced as a 30 fps camera gives them:
// before, the display thread wrote each frame itself (an 8-bit frame expanded, then
// CAviWriter::AddFrame); now RecordFrame fills the hand-off buffer and the recording's writer
// thread writes meanwhile. Those rows time the paced loop (kPacedFrames frames, 33.3 ms apart);
// the line under each gives the display thread's own time per frame (median over every run).
#include "Bench.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "app/MeasureApp.h"
#include "view/ImageDlg.h"
#include "view/RecordingRules.h"

namespace {

constexpr int kFrames = 16;
constexpr int kWidth = 2448, kHeight = 2048;

std::wstring BenchPath(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    bench::Check(GetTempPathW(MAX_PATH, dir) != 0, "GetTempPathW");
    return std::wstring(dir) + L"dravion_bench_" + name;
}

CImageDlg& Window(int bpp) {
    static std::unique_ptr<CImageDlg> windows[2];
    std::unique_ptr<CImageDlg>& w = windows[bpp == 8 ? 0 : 1];
    if (!w) {
        w = std::make_unique<CImageDlg>();
        CDibImage& slot = w->m_ringDisplay[0];
        bench::RequireOk(slot.Create(kWidth, kHeight, bpp), "CDibImage::Create");
        for (size_t i = 0; i < slot.BufferSize(); ++i) slot.m_pBits[i] = static_cast<BYTE>(i * 7 + i / 4093);
        w->m_nDisplaySlot = 0;
    }
    return *w;
}

void Record(int bpp, const wchar_t* name) {
    CImageDlg& w = Window(bpp);
    const std::wstring path = BenchPath(name);
    DeleteFileW(path.c_str());  // a recording never opens an existing file
    bench::RequireOk(w.StartRecording(path.c_str()), "CImageDlg::StartRecording");
    for (int i = 0; i < kFrames; ++i) bench::RequireOk(w.RecordFrame(), "CImageDlg::RecordFrame");
    bench::RequireOk(w.StopRecording(), "CImageDlg::StopRecording");
}

constexpr int kPacedFrames = 15;
constexpr double kFrameIntervalMs = 1000.0 / 30;

double NowMs() {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// The display thread's time for each recorded frame of the paced runs of one row.
std::vector<double>& Spent(int row) {
    static std::vector<double> spent[4];
    return spent[row];
}

// Runs `record` for kPacedFrames frames due 33.3 ms apart, noting the time each takes.
template <typename F>
void Paced(int row, F record) {
    const double start = NowMs();
    for (int i = 0; i < kPacedFrames; ++i) {
        const double due = start + i * kFrameIntervalMs;
        const double early = due - NowMs();
        if (early > 1) Sleep(static_cast<DWORD>(early));  // the camera's next frame
        const double t0 = NowMs();
        record();
        Spent(row).push_back(NowMs() - t0);
    }
}

// The frames that took longer than the camera's interval are frames the display thread missed.
void PrintSpent(int row) {
    std::vector<double>& v = Spent(row);
    bench::Check(!v.empty(), "recorded frames were timed");
    std::sort(v.begin(), v.end());
    double sum = 0;
    int late = 0;
    for (double ms : v) {
        sum += ms;
        if (ms > kFrameIntervalMs) ++late;
    }
    std::printf("    display thread per recorded frame: median %.3f ms, mean %.3f ms, slowest %.1f ms; %d of %d frames "
                "over 33.3 ms\n",
                v[v.size() / 2], sum / v.size(), v.back(), late, static_cast<int>(v.size()));
    v.clear();
}

// As the display thread recorded before the writer thread: the frame expanded (8-bit) into a
// buffer made once, then written with CAviWriter::AddFrame on the same thread.
struct DirectRecording {
    CAviWriter writer;
    std::vector<uint8_t> grey;
    void Open(const std::wstring& path, int bpp) {
        DeleteFileW(path.c_str());
        writer.m_nWidth = kWidth;
        writer.m_nHeight = kHeight;
        writer.m_nBitCount = 24;
        writer.m_nRate = 30;
        bench::RequireOk(writer.Open(path.c_str()), "CAviWriter::Open");
        grey.assign(bpp == 8 ? writer.FrameBytes() : 0, 0);
    }
    void Write(const CDibImage& frame) {
        const void* pixels = frame.m_pBits;
        if (frame.m_nBpp == 8) {
            dv::view::ExpandGreyToRgb(frame.m_pBits, frame.m_nWidth, frame.m_nHeight, grey.data());
            pixels = grey.data();
        }
        bench::Check(writer.AddFrame(pixels) != 0, "CAviWriter::AddFrame");
    }
};

DirectRecording& Direct(int bpp) {
    static DirectRecording direct[2];
    return direct[bpp == 8 ? 0 : 1];
}

}  // namespace

DV_BENCH {
    const struct {
        int row, bpp;
        bool handOff;
        const char* name;
        const wchar_t* file;
    } paced[] = {
        {0, 24, false, "Recording paced 30 fps, display thread, before: AddFrame on it", L"paced24a.avi"},
        {1, 24, true, "Recording paced 30 fps, display thread, now: RecordFrame hand-off", L"paced24b.avi"},
        {2, 8, false, "Recording paced 30 fps, display thread, before: expand + AddFrame", L"paced8a.avi"},
        {3, 8, true, "Recording paced 30 fps, display thread, now: RecordFrame hand-off", L"paced8b.avi"},
    };
    const std::string pacedSize = std::to_string(kWidth) + "x" + std::to_string(kHeight) + " x" +
                                  std::to_string(kPacedFrames);
    for (const auto& r : paced) {
        const int row = r.row, bpp = r.bpp;
        const bool handOff = r.handOff;
        const std::wstring path = BenchPath(r.file);
        // Each run one recording (opened and completed around the paced frames, untimed per frame).
        bench::Case c{r.name, pacedSize + (bpp == 8 ? " 8-bit" : " 24-bit"), 0, [bpp] { Window(bpp); },
                      [row, bpp, handOff, path] {
                          CImageDlg& w = Window(bpp);
                          DeleteFileW(path.c_str());
                          if (handOff) {
                              bench::RequireOk(w.StartRecording(path.c_str()), "CImageDlg::StartRecording");
                              Paced(row, [&w] { bench::RequireOk(w.RecordFrame(), "CImageDlg::RecordFrame"); });
                              bench::RequireOk(w.StopRecording(), "CImageDlg::StopRecording");
                          } else {
                              DirectRecording& d = Direct(bpp);
                              d.Open(path, bpp);
                              Paced(row, [&w, &d] { d.Write(w.m_ringDisplay[0]); });
                              d.writer.Close();
                          }
                      }};
        c.teardown = [row, path] {
            PrintSpent(row);
            DeleteFileW(path.c_str());
        };
        cases.push_back(std::move(c));
    }

    const double mp = kFrames * kWidth * static_cast<double>(kHeight) / 1e6;
    const double mb = kFrames * static_cast<double>(dv::avi::FrameBytesOf(kWidth, kHeight, 24)) / 1e6;
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight) + " x" + std::to_string(kFrames);
    const struct {
        int bpp;
        const char* name;
        const wchar_t* file;
    } rows[] = {
        {8, "Recording RecordFrame, 8-bit slot as grey RGB (one recording)", L"rec8.avi"},
        {24, "Recording RecordFrame, 24-bit slot (one recording)", L"rec24.avi"},
    };
    for (const auto& r : rows) {
        const int bpp = r.bpp;
        const wchar_t* file = r.file;
        bench::Case c{r.name, size + (bpp == 8 ? " 8-bit" : " 24-bit"), mp, [bpp] { Window(bpp); },
                      [bpp, file] { Record(bpp, file); }};
        c.megabytes = mb;
        c.teardown = [file] { DeleteFileW(BenchPath(file).c_str()); };
        cases.push_back(std::move(c));
    }
});
