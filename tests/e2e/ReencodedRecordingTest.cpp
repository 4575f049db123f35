// The program records with a compressor chosen: "Codec.cp" names the project's test compressor
// "DVLS", two recording commands record the live picture of a simulated type-67 camera, and the
// re-encoding thread replaces the recording with a DVLS-coded one of the same frames. The file
// stays in artefacts/test_e2e/ for an independent reader (tests/e2e/ffprobe_reencoded.sh).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/AviStreamIndex.h"
#include "sim/vfw/TestCodec.h"
#include "support/WaitUntil.h"
#include "support/WindowHarness.h"
#include "tests/e2e/RecordingFiles.h"

using namespace testing_support;

namespace {

constexpr UINT kToggleRecording = WM_APP + 0x23;
constexpr DWORD kStartMs = 40000;
constexpr DWORD kReencodeMs = 60000;
constexpr uint32_t kRecordedFrames = 8;
constexpr uint64_t kFrameBytes = 1280 * 1024 * 3;  // a colour frame of the simulated type 67, as recorded

std::wstring SettingsDir(const std::wstring& root) { return root + L"\\AppData\\Velmor\\Dravion"; }

// One type-67 camera started at once, and the test compressor as the movie settings' choice.
void SeedSettings(const std::wstring& root) {
    const std::wstring dir = SettingsDir(root);
    CreateDirectoryW((root + L"\\AppData").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor").c_str(), nullptr);
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring ini = dir + L"\\Dravion.ini", codec = dir + L"\\Codec.cp";
    WritePrivateProfileStringW(L"Design", L"Login", L"0", ini.c_str());
    WritePrivateProfileStringW(L"Camera1", L"Type", L"67", ini.c_str());
    WritePrivateProfileStringW(L"codec", L"Type", L"vidc", codec.c_str());
    WritePrivateProfileStringW(L"codec", L"Handler", dv::sim::kTestCodecName, codec.c_str());
    WritePrivateProfileStringW(L"codec", L"name", dv::sim::kTestCodecDescription, codec.c_str());
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini.c_str());  // flush
}

// The video stream of an AVI file; false when it is none. The file is read in place and shared
// for deleting and renaming: the program's re-encoding thread renames it while this test looks.
bool ReadStream(const std::wstring& path, dv::sim::AviVideoStream& stream) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    dv::sim::AviStreamIndex index;
    const bool ok = index.Parse(
        [file](uint64_t offset, uint32_t bytes, void* out) {
            LARGE_INTEGER at;
            at.QuadPart = static_cast<LONGLONG>(offset);
            DWORD got = 0;
            return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, out, bytes, &got, nullptr) &&
                   got == bytes;
        },
        static_cast<uint64_t>(size.QuadPart));
    CloseHandle(file);
    if (!ok || index.Streams().size() != 1) return false;
    stream = index.Streams()[0];
    return true;
}

DWORD Compression(const dv::sim::AviVideoStream& stream) {
    BITMAPINFOHEADER h = {};
    std::memcpy(&h, stream.format.data(), sizeof(h));
    return h.biCompression;
}

// Waits until the recording folder holds one coded recording and no .tmp file.
bool WaitForCodedRecording(const std::wstring& root, std::wstring& avi, dv::sim::AviVideoStream& stream) {
    for (DWORD waited = 0; waited < kReencodeMs; waited += 250, Sleep(250)) {
        std::vector<std::wstring> avis, tmps;
        e2e::FindFiles(root, L".avi", avis);
        e2e::FindFiles(root, L".tmp", tmps);
        if (avis.size() != 1 || !tmps.empty()) continue;
        if (ReadStream(avis[0], stream) && Compression(stream) == dv::sim::kTestCodecHandler) {
            avi = avis[0];
            return true;
        }
    }
    return false;
}

void WriteText(const std::wstring& path, const std::string& text) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD put = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
    CloseHandle(h);
}

}  // namespace

TEST(ReencodedRecording, ARecordingWithTheTestCompressorChosenIsReencodedWithIt) {
    const std::wstring root = MakeScratchDir(L"e2e_reencode");
    SeedSettings(root);
    LaunchedProgram program(BinDir() + L"\\Dravion.exe", L"",
                            {L"DRAVION_USER_FOLDERS=" + root, L"DRAVION_SIMULATE=67"});
    ASSERT_TRUE(program.Started());
    HWND main = program.WaitForWindow(L"Dravion Version ", kStartMs);
    ASSERT_NE(main, nullptr) << "no main dialog";
    Sleep(3000);  // the user waits for the live picture before recording (the frames are waited for below)
    HandledSpan span;
    span.firstSent = GetTickCount();
    ASSERT_TRUE(SendAndWait(main, kToggleRecording)) << "the recording command was not handled";
    span.firstDone = GetTickCount();
    // Recording until it holds enough frames for a rate, however slowly a busy machine makes them.
    EXPECT_TRUE(testing_support::WaitUntil([&] { return e2e::RecordingHolds(root, kRecordedFrames, kFrameBytes); }, kReencodeMs, 250))
        << "the recording did not reach " << kRecordedFrames << " frames";
    span.secondSent = GetTickCount();
    ASSERT_TRUE(SendAndWait(main, kToggleRecording)) << "the second recording command was not handled";
    span.secondDone = GetTickCount();

    std::wstring avi;
    dv::sim::AviVideoStream stream;
    const bool coded = WaitForCodedRecording(root, avi, stream);
    EXPECT_EQ(program.Close(main, 30000), 0u);
    ASSERT_TRUE(coded) << "no DVLS-coded recording (and no .tmp) within " << kReencodeMs / 1000 << " s";

    BITMAPINFOHEADER h = {};
    std::memcpy(&h, stream.format.data(), sizeof(h));
    const uint32_t frames = static_cast<uint32_t>(stream.frames.size());
    EXPECT_GT(frames, 5u);
    EXPECT_EQ(stream.frameCount, frames) << "no frame is left empty";
    const double rate = 1e7 / static_cast<double>(stream.FrameTime());
    // The achieved rate: the frames over the time the program recorded, which lies between the
    // shortest and the longest span the commands allow.
    EXPECT_GE(rate, frames / span.LongestSeconds() * 0.5 - 2) << "the recording's achieved rate";
    EXPECT_LE(rate, frames / span.ShortestSeconds() * 1.5 + 2) << "the recording's achieved rate";
    const std::wstring dir = ArtefactDir(L"test_e2e");
    ASSERT_TRUE(CopyFileW(avi.c_str(), (dir + L"\\recording_dvls.avi").c_str(), FALSE));
    // What an independent reader must find: the picture's size, the frames and the rate.
    WriteText(dir + L"\\recording_dvls.expect", std::to_string(h.biWidth) + "," + std::to_string(h.biHeight) + "," +
                                                   std::to_string(frames) + "," + std::to_string(rate) + "\n");
}
