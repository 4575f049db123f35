// Multi-focus fusion as the user runs it: the marked files of the file list fused into an image
// window (4 and 8 five-megapixel BMP files loaded, fused and written into the display slot), and
// one live step of the popup (a Start taking a processed frame: fused and read back).
#include "Bench.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/MeasureApp.h"
#include "image/PictureFile.h"
#include "view/ImageDlg.h"
#include "view/MultiFocusDlg.h"

namespace {

constexpr int kWidth = 2592, kHeight = 1944;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

std::wstring TempFolder() {
    wchar_t dir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    std::wstring folder = std::wstring(dir) + L"dravion_bench_fusion";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// A textured picture with a grain of its own per focus step.
void FillPicture(CDibImage& p, int step) {
    uint32_t seed = 17u + step;
    for (int y = 0; y < p.m_nHeight; ++y) {
        BYTE* row = p.Row(y);
        for (int x = 0; x < p.m_nWidth * 3; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = static_cast<BYTE>(((x / 3 + y) % 199) / 2 + (seed >> 28) * (step + 1));
        }
    }
}

struct FileStack {
    std::vector<std::wstring> paths;
    CImageDlg window;
};

std::unique_ptr<FileStack> MakeFiles(int count) {
    auto s = std::make_unique<FileStack>();
    CDibImage p;
    bench::RequireOk(p.Create(kWidth, kHeight, 24), "CDibImage::Create");
    const std::wstring folder = TempFolder();
    for (int i = 0; i < count; ++i) {
        FillPicture(p, i);
        const std::wstring path = folder + L"\\focus" + std::to_wstring(i) + L".bmp";
        bench::RequireOk(SaveImageFile(path.c_str(), p, 90, 8, 0), "SaveImageFile");
        s->paths.push_back(path);
    }
    theApp.m_fileList.RemoveAll();
    for (const std::wstring& path : s->paths) {
        theApp.m_fileList.AddFile(path.c_str());
        theApp.m_fileList.GetAt(theApp.m_fileList.Count() - 1)->m_bMarked = 1;
    }
    return s;
}

void RemoveFiles(FileStack& s) {
    theApp.m_fileList.RemoveAll();
    for (const std::wstring& path : s.paths) DeleteFileW(path.c_str());
}

// The popup's step on a processing thread: a frame fused into the work image and read back.
class LiveStep : public CMultiFocusDlg {
public:
    CDibImage frame;
    void Seed() {
        bench::RequireOk(frame.Create(kWidth, kHeight, 24), "CDibImage::Create");
        FillPicture(frame, 0);
        bench::Check(TakeFrame(frame) == 1, "the first frame");  // the work image, then the worker seeds
        for (int i = 0; i < 60000 && m_nWorkerState.load() != kWorkerIdle; ++i) Sleep(1);
        bench::Check(m_nWorkerState.load() == kWorkerIdle, "the worker's seed");
        FillPicture(frame, 1);
    }
    void Step() {
        bench::Check(TakeFrame(frame) == 1, "the frame fused");
        m_nWorkerState = kWorkerIdle;  // the re-seed is the worker's, not timed here
    }
};

}  // namespace

DV_BENCH {
    for (int count : {4, 8}) {
        auto state = std::make_shared<std::unique_ptr<FileStack>>();
        bench::Case c{"CImageDlg::FuseMarkedImages (load, fuse, result into the display slot)",
                      std::to_string(kWidth) + "x" + std::to_string(kHeight) + " x" + std::to_string(count),
                      count * kMegapixels,
                      [state, count] { *state = MakeFiles(count); },
                      [state] {
                          bench::RequireOk((*state)->window.FuseMarkedImages(), "FuseMarkedImages");
                          bench::Check((*state)->window.DisplayImage().m_nWidth == kWidth, "the fused picture");
                      }};
        c.perPictureMegapixels = kMegapixels;
        c.teardown = [state] {
            RemoveFiles(**state);
            state->reset();
        };
        cases.push_back(std::move(c));
    }
    auto live = std::make_shared<std::unique_ptr<LiveStep>>();
    bench::Case step{"CMultiFocusDlg live step on a Start (frame AddImage + GetResult into the work image)",
                     std::to_string(kWidth) + "x" + std::to_string(kHeight) + " 24-bit", kMegapixels,
                     [live] {
                         *live = std::make_unique<LiveStep>();
                         (*live)->Seed();
                     },
                     [live] { (*live)->Step(); }};
    step.teardown = [live] { live->reset(); };
    cases.push_back(std::move(step));
});
