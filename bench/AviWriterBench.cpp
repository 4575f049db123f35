// Recording speed: CAviWriter::AddFrame beside a plain WriteFile of the same pixel bytes into the
// same folder, for a VGA and a 5-megapixel 24-bit frame. Each run writes one whole recording of
// kFrames frames on both sides (open, frames, close), so the writer's headers, chunk headers and
// indexes count against it.
#include "Bench.h"

#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "view/AviWriter.h"

namespace {

constexpr int kFrames = 16;

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "AviWriter bench: %s failed (error %lu)\n", what, GetLastError());
    std::exit(1);
}

std::wstring BenchPath(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    Check(GetTempPathW(MAX_PATH, dir) != 0, "GetTempPathW");
    return std::wstring(dir) + L"dravion_bench_" + name;
}

struct FrameSize {
    int width, height;
    const char* text;
    const wchar_t* avi;
    const wchar_t* raw;
};

const FrameSize kSizes[] = {
    {640, 480, "640x480 24-bit", L"vga.avi", L"vga.raw"},
    {2448, 2048, "2448x2048 24-bit", L"5mp.avi", L"5mp.raw"},
};

std::vector<BYTE>& Pixels(const FrameSize& s) {
    static std::vector<BYTE> buffers[std::size(kSizes)];
    std::vector<BYTE>& p = buffers[&s - kSizes];
    if (p.empty()) {
        p.resize(dv::avi::FrameBytesOf(s.width, s.height, 24));
        for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<BYTE>(i * 7 + i / 4093);
    }
    return p;
}

void WriteAvi(const FrameSize& s) {
    const std::vector<BYTE>& pixels = Pixels(s);
    CAviWriter w;
    w.m_nWidth = s.width;
    w.m_nHeight = s.height;
    w.m_nBitCount = 24;
    w.m_nRate = 30;
    Check(w.Open(BenchPath(s.avi).c_str()) == 1, "CAviWriter::Open");
    for (int i = 0; i < kFrames; ++i) Check(w.AddFrame(pixels.data()) == 1, "CAviWriter::AddFrame");
    w.m_nRate = 3000;
    w.Close();
    Check(w.m_hFile == nullptr, "CAviWriter::Close");
}

void WritePlain(const FrameSize& s) {
    const std::vector<BYTE>& pixels = Pixels(s);
    HANDLE h = CreateFileW(BenchPath(s.raw).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    Check(h != INVALID_HANDLE_VALUE, "CreateFileW");
    for (int i = 0; i < kFrames; ++i) {
        DWORD written = 0;
        Check(WriteFile(h, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr) && written == pixels.size(),
              "WriteFile");
    }
    Check(CloseHandle(h) != 0, "CloseHandle");
}

}  // namespace

DV_BENCH {
    for (const FrameSize& s : kSizes) {
        const FrameSize* size = &s;
        const double mp = kFrames * s.width * static_cast<double>(s.height) / 1e6;
        const double mb = kFrames * static_cast<double>(dv::avi::FrameBytesOf(s.width, s.height, 24)) / 1e6;
        const std::string text = s.text + std::string(" x") + std::to_string(kFrames);
        bench::Case avi{"AviWriter AddFrame (one recording)", text, mp, [size] { Pixels(*size); },
                        [size] { WriteAvi(*size); }};
        avi.megabytes = mb;
        avi.teardown = [size] { DeleteFileW(BenchPath(size->avi).c_str()); };
        bench::Case plain{"AviWriter baseline: WriteFile same bytes", text, mp, [size] { Pixels(*size); },
                          [size] { WritePlain(*size); }};
        plain.megabytes = mb;
        plain.teardown = [size] { DeleteFileW(BenchPath(size->raw).c_str()); };
        cases.push_back(std::move(avi));
        cases.push_back(std::move(plain));
    }
});
