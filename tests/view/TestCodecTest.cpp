// The project's lossless test compressor as the build's Wine prefix has it registered: an exact
// round trip through ICCompress and ICDecompress, its place among the installed compressors and in
// the DirectShow video compressor category, and a recording re-encoded with it.
#include <gtest/gtest.h>

#include <objbase.h>
#include <strmif.h>
#include <uuids.h>
#include <vfw.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sim/vfw/TestCodec.h"
#include "tests/view/RiffWalker.h"
#include "view/AviWriter.h"
#include "view/ImageDlg.h"
#include "view/RecDlg.h"

namespace {

using dv::sim::kTestCodecDescription;
using dv::sim::kTestCodecHandler;

constexpr int kWidth = 321;  // rows padded to 4 bytes
constexpr int kHeight = 240;

BITMAPINFOHEADER Rgb24(int width, int height) {
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof(h);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = ((width * 3 + 3) & ~3) * height;
    return h;
}

std::vector<BYTE> Picture(const BITMAPINFOHEADER& h, int seed) {
    std::vector<BYTE> bits(h.biSizeImage);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>((i * 7 + seed * 13 + (i / 977)) & 0xFF);
    return bits;
}

// The codec's own HIC, closed at the end of the scope.
struct Codec {
    explicit Codec(UINT mode) : hic(ICOpen(ICTYPE_VIDEO, kTestCodecHandler, mode)) {}
    ~Codec() {
        if (hic) ICClose(hic);
    }
    HIC hic;
};

const char kNotRegistered[] = "the test compressor is not registered in this prefix (scripts/common.sh register_test_codec)";

}  // namespace

TEST(TestCodec, CompressedPicturesComeBackExactly) {
    Codec compressor(ICMODE_COMPRESS);
    ASSERT_NE(compressor.hic, nullptr) << kNotRegistered;
    ICINFO info = {};
    info.dwSize = sizeof(info);
    ASSERT_EQ(ICGetInfo(compressor.hic, &info, sizeof(info)), sizeof(ICINFO));
    EXPECT_STREQ(info.szDescription, kTestCodecDescription);

    BITMAPINFOHEADER in = Rgb24(kWidth, kHeight);
    BITMAPINFOHEADER coded = {};
    ASSERT_EQ(ICCompressGetFormat(compressor.hic, &in, &coded), ICERR_OK);
    EXPECT_EQ(coded.biCompression, kTestCodecHandler);
    EXPECT_EQ(ICCompressQuery(compressor.hic, &in, &coded), ICERR_OK);
    BITMAPINFOHEADER grey = in;
    grey.biBitCount = 8;
    EXPECT_NE(ICCompressQuery(compressor.hic, &grey, nullptr), ICERR_OK) << "24-bit pictures only";

    const std::vector<BYTE> picture = Picture(in, 1);
    std::vector<BYTE> packed(ICCompressGetSize(compressor.hic, &in, &coded));
    ASSERT_GE(packed.size(), picture.size());
    ASSERT_EQ(ICCompressBegin(compressor.hic, &in, &coded), ICERR_OK);
    DWORD flags = 0, ckid = 0;
    ASSERT_EQ(ICCompress(compressor.hic, ICCOMPRESS_KEYFRAME, &coded, packed.data(), &in,
                         const_cast<BYTE*>(picture.data()), &ckid, &flags, 0, 0, 0, nullptr, nullptr),
              static_cast<DWORD>(ICERR_OK));
    ICCompressEnd(compressor.hic);
    EXPECT_EQ(flags & AVIIF_KEYFRAME, static_cast<DWORD>(AVIIF_KEYFRAME));
    EXPECT_NE(std::memcmp(packed.data(), picture.data(), picture.size()), 0) << "the data is coded";

    Codec decompressor(ICMODE_DECOMPRESS);
    ASSERT_NE(decompressor.hic, nullptr);
    BITMAPINFOHEADER out = {};
    ASSERT_EQ(ICDecompressGetFormat(decompressor.hic, &coded, &out), ICERR_OK);
    EXPECT_EQ(out.biCompression, static_cast<DWORD>(BI_RGB));
    std::vector<BYTE> back(out.biSizeImage, 0);
    ASSERT_EQ(ICDecompressBegin(decompressor.hic, &coded, &out), ICERR_OK);
    ASSERT_EQ(ICDecompress(decompressor.hic, 0, &coded, packed.data(), &out, back.data()),
              static_cast<DWORD>(ICERR_OK));
    ICDecompressEnd(decompressor.hic);
    EXPECT_EQ(back, picture);
}

TEST(TestCodec, ListedAmongTheCompressorsAndFoundByItsName) {
    bool listed = false;
    ICINFO info = {};
    for (DWORD i = 0; ICInfo(ICTYPE_VIDEO, i, &info); ++i) listed = listed || info.fccHandler == kTestCodecHandler;
    ASSERT_TRUE(listed) << kNotRegistered;

    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    IGraphBuilder* graph = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                           reinterpret_cast<void**>(&graph))));
    IBaseFilter* filter = CRecDlg::FindCompressorFilter(graph, kTestCodecDescription);
    EXPECT_NE(filter, nullptr) << "the video compressor category names the codec by its description";
    if (filter) filter->Release();
    EXPECT_EQ(CRecDlg::FindCompressorFilter(graph, L"No Such Compressor"), nullptr);
    graph->Release();
    CoUninitialize();
}

namespace {

std::vector<uint8_t> LoadFile(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(h, nullptr));
    DWORD got = 0;
    if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    return bytes;
}

// A recording of `frames` pictures made by the program's own writer.
std::vector<std::vector<BYTE>> Record(const std::wstring& path, int frames) {
    CAviWriter writer;
    writer.m_nWidth = kWidth;
    writer.m_nHeight = kHeight;
    writer.m_nBitCount = 24;
    writer.m_nRate = 30;
    std::vector<std::vector<BYTE>> pictures;
    if (!writer.Open(path.c_str())) return pictures;
    for (int i = 0; i < frames; ++i) {
        pictures.push_back(Picture(Rgb24(kWidth, kHeight), i));
        writer.AddFrame(pictures.back().data());
    }
    writer.m_nRate = 0;  // keep the open-time rate
    writer.Close();
    return pictures;
}

// Under Wine the re-encoding graph's AVI source is GStreamer's "avidemux" (64-bit or 32-bit "good"
// plugins of the host); without it the graph cannot be built and only the failure path runs.
bool HostHasAviDemuxer() {
    const wchar_t* plugin = sizeof(void*) == 8 ? L"Z:\\usr\\lib\\x86_64-linux-gnu\\gstreamer-1.0\\libgstavi.so"
                                               : L"Z:\\usr\\lib\\i386-linux-gnu\\gstreamer-1.0\\libgstavi.so";
    return GetFileAttributesW(plugin) != INVALID_FILE_ATTRIBUTES;
}

// The data of the first chunk named `fcc` after `from`, or an empty range.
std::pair<size_t, uint32_t> FindChunk(const std::vector<uint8_t>& f, const char (&fcc)[5], size_t from = 0) {
    for (size_t i = from; i + 8 <= f.size(); ++i)
        if (std::memcmp(f.data() + i, fcc, 4) == 0) return {i + 8, riff_walker::U32(f, i + 4)};
    return {0, 0};
}

}  // namespace

TEST(TestCodec, ARecordingReencodedWithItIsCodedAndDecodesToTheRecordedFrames) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring avi = std::wstring(temp) + L"dv_codec_reencode.avi";
    const std::wstring tmp = std::wstring(temp) + L"dv_codec_reencode.tmp";
    DeleteFileW(avi.c_str());
    DeleteFileW(tmp.c_str());
    const auto pictures = Record(avi, 6);
    ASSERT_EQ(pictures.size(), 6u);
    const std::vector<uint8_t> original = LoadFile(avi);
    const int ok = CImageDlg::RetimeRecording(avi.c_str(), tmp.c_str(), kTestCodecDescription, &CRecDlg::ReencodeAvi);
    const std::vector<uint8_t> after = LoadFile(avi);
    DeleteFileW(avi.c_str());
    EXPECT_EQ(GetFileAttributesW(tmp.c_str()), INVALID_FILE_ATTRIBUTES) << "no .tmp is left";
    DeleteFileW(tmp.c_str());
    if (!ok && !HostHasAviDemuxer()) {
        EXPECT_EQ(after, original) << "a failed re-encoding keeps the recording";
        GTEST_SKIP() << "this Wine reads AVI files through GStreamer's avidemux, and the host has no GStreamer "
                        "\"good\" plugins: the re-encoding graph cannot be built, its failure path ran";
    }
    ASSERT_EQ(ok, 1);
    const auto strf = FindChunk(after, "strf");
    ASSERT_GE(strf.second, sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER coded = {};
    std::memcpy(&coded, after.data() + strf.first, sizeof(coded));
    EXPECT_EQ(coded.biCompression, kTestCodecHandler);
    EXPECT_EQ(coded.biWidth, kWidth);
    EXPECT_EQ(coded.biHeight, kHeight);
    const auto movi = FindChunk(after, "movi");
    const auto frame = FindChunk(after, "00dc", movi.first);
    ASSERT_GT(frame.second, 0u) << "no coded frame";
    ASSERT_LE(frame.first + frame.second, after.size());
    Codec decompressor(ICMODE_DECOMPRESS);
    ASSERT_NE(decompressor.hic, nullptr);
    BITMAPINFOHEADER out = Rgb24(kWidth, kHeight);
    std::vector<BYTE> back(out.biSizeImage, 0);
    coded.biSizeImage = frame.second;
    ASSERT_EQ(ICDecompress(decompressor.hic, 0, &coded, const_cast<uint8_t*>(after.data() + frame.first), &out,
                           back.data()),
              static_cast<DWORD>(ICERR_OK));
    EXPECT_EQ(back, pictures[0]);
}
