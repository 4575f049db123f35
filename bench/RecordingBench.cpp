// Recording cost per frame at 5 megapixels: CImageDlg::RecordFrame of the shown slot into an open
// recording (an 8-bit slot expanded to grey RGB first, a 24-bit slot as it is), each run one whole
// recording of kFrames frames (start, frames, stop), beside CAviWriter::AddFrame of the same
// 24-bit bytes without the recording control.
#include "Bench.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/MeasureApp.h"
#include "view/ImageDlg.h"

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

}  // namespace

DV_BENCH {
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
