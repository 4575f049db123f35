// The project's lossless test compressor as the build's Wine prefix has it registered: an exact
// round trip through ICCompress and ICDecompress, its place among the installed compressors and in
// the DirectShow video compressor category, and recordings re-encoded with it (read back through
// the project's AVI reader filter, which the build's prefix has in place of the platform splitter).
#include <gtest/gtest.h>

#include <objbase.h>
#include <strmif.h>
#include <uuids.h>
#include <vfw.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/AviStreamIndex.h"
#include "sim/vfw/TestCodec.h"
#include "view/AviWriter.h"
#include "view/ImageDlg.h"
#include "view/RecDlg.h"

namespace {

using dv::sim::kTestCodecDescription;
using dv::sim::kTestCodecHandler;

// A 24-bit row of 321 pixels is 963 bytes, so every row carries one padding byte, and the round
// trips below must bring those bytes back too.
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
    // The stride is rounded up to a multiple of four by adding 3 and clearing the low two bits:
    // (963 + 3) & ~3 = 964, times 240 rows gives 231360 bytes.
    h.biSizeImage = ((width * 3 + 3) & ~3) * height;
    return h;
}

std::vector<BYTE> Picture(const BITMAPINFOHEADER& h, int seed) {
    std::vector<BYTE> bits(h.biSizeImage);
    // Each byte depends on its index and on the seed, padding bytes included, so pictures of
    // different seeds differ and a dropped, doubled or reordered frame fails the byte comparison.
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>((i * 7 + seed * 13 + (i / 977)) & 0xFF);
    return bits;
}

// The codec's own HIC, closed at the end of the scope.
struct Codec {
    // ICOpen finds the codec by its handler code; hic stays null when it is not installed, which
    // each test checks before use, and the destructor closes only an opened handle.
    explicit Codec(UINT mode) : hic(ICOpen(ICTYPE_VIDEO, kTestCodecHandler, mode)) {}
    ~Codec() {
        if (hic) ICClose(hic);
    }
    HIC hic;
};

// Streamed after the assertions that fail when the codec cannot be found, so the failure says how
// to register it.
const char kNotRegistered[] = "the test compressor is not registered in this prefix (scripts/common.sh register_build_dll)";

}  // namespace

TEST(TestCodec, CompressedPicturesComeBackExactly) {
    Codec compressor(ICMODE_COMPRESS);
    ASSERT_NE(compressor.hic, nullptr) << kNotRegistered;
    ICINFO info = {};
    info.dwSize = sizeof(info);
    // ICGetInfo returns the number of bytes it filled in, so equality with sizeof(ICINFO) means
    // the whole structure, description included, was written.
    ASSERT_EQ(ICGetInfo(compressor.hic, &info, sizeof(info)), sizeof(ICINFO));
    EXPECT_STREQ(info.szDescription, kTestCodecDescription);

    BITMAPINFOHEADER in = Rgb24(kWidth, kHeight);
    BITMAPINFOHEADER coded = {};
    // The codec picks the coded format itself; its biCompression must then be the codec's own
    // handler code.
    ASSERT_EQ(ICCompressGetFormat(compressor.hic, &in, &coded), ICERR_OK);
    EXPECT_EQ(coded.biCompression, kTestCodecHandler);
    EXPECT_EQ(ICCompressQuery(compressor.hic, &in, &coded), ICERR_OK);
    BITMAPINFOHEADER grey = in;
    grey.biBitCount = 8;
    // With a null output format the query asks whether the codec takes this input at all; an 8-bit
    // picture must be refused.
    EXPECT_NE(ICCompressQuery(compressor.hic, &grey, nullptr), ICERR_OK) << "24-bit pictures only";

    const std::vector<BYTE> picture = Picture(in, 1);
    // The buffer is sized by the codec's own largest output for this input, and it must be at
    // least the raw size, since a lossless coder cannot promise to shrink every picture.
    std::vector<BYTE> packed(ICCompressGetSize(compressor.hic, &in, &coded));
    ASSERT_GE(packed.size(), picture.size());
    ASSERT_EQ(ICCompressBegin(compressor.hic, &in, &coded), ICERR_OK);
    DWORD flags = 0, ckid = 0;
    // The keyframe request is answered through flags, which must carry AVIIF_KEYFRAME afterwards;
    // the call sits between ICCompressBegin and ICCompressEnd.
    ASSERT_EQ(ICCompress(compressor.hic, ICCOMPRESS_KEYFRAME, &coded, packed.data(), &in,
                         const_cast<BYTE*>(picture.data()), &ckid, &flags, 0, 0, 0, nullptr, nullptr),
              static_cast<DWORD>(ICERR_OK));
    ICCompressEnd(compressor.hic);
    EXPECT_EQ(flags & AVIIF_KEYFRAME, static_cast<DWORD>(AVIIF_KEYFRAME));
    // Output equal to the input would pass the round trip without any coding, so the packed bytes
    // must differ.
    EXPECT_NE(std::memcmp(packed.data(), picture.data(), picture.size()), 0) << "the data is coded";

    Codec decompressor(ICMODE_DECOMPRESS);
    ASSERT_NE(decompressor.hic, nullptr);
    BITMAPINFOHEADER out = {};
    ASSERT_EQ(ICDecompressGetFormat(decompressor.hic, &coded, &out), ICERR_OK);
    EXPECT_EQ(out.biCompression, static_cast<DWORD>(BI_RGB));
    // Sized by the decompressor's own output format, so comparing the whole vector below also
    // fails when that size differs from the picture's.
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
    // ICInfo enumerates installed compressors by index and returns false past the last one; the
    // loop notes a match on the handler code anywhere in the list.
    for (DWORD i = 0; ICInfo(ICTYPE_VIDEO, i, &info); ++i) listed = listed || info.fccHandler == kTestCodecHandler;
    ASSERT_TRUE(listed) << kNotRegistered;

    // COM is set up for the filter graph and the category lookup and closed after the graph is
    // released.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    IGraphBuilder* graph = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                           reinterpret_cast<void**>(&graph))));
    // The lookup goes by the description text; a found filter carries a reference that is released
    // here, and an unknown name must give null.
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
    // The whole file is read in one call; an empty file skips ReadFile and a missing file gives an
    // empty vector, which the later comparisons then fail on.
    bytes.resize(GetFileSize(h, nullptr));
    DWORD got = 0;
    if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    return bytes;
}

// A recording of `frames` pictures made by the program's own writer.
std::vector<std::vector<BYTE>> Record(const std::wstring& path, int frames, const dv::avi::SegmentLimits& limits = {}) {
    CAviWriter writer(limits);
    writer.m_nWidth = kWidth;
    writer.m_nHeight = kHeight;
    writer.m_nBitCount = 24;
    writer.m_nRate = 30;
    std::vector<std::vector<BYTE>> pictures;
    // A writer that cannot open the file gives no pictures, which the callers' count assertions
    // catch.
    if (!writer.Open(path.c_str())) return pictures;
    for (int i = 0; i < frames; ++i) {
        pictures.push_back(Picture(Rgb24(kWidth, kHeight), i));
        writer.AddFrame(pictures.back().data());
    }
    writer.m_nRate = 0;  // keep the open-time rate
    writer.Close();
    return pictures;
}

// The recording at `avi` re-encoded with the test compressor in place; its bytes afterwards.
struct Reencoded {
    // RetimeRecording's result; 1 is taken as success.
    int ok = 0;
    // The recording's bytes before and after re-encoding, read from the same path.
    std::vector<uint8_t> before, after;
    // Whether the scratch .tmp file still exists after the call.
    bool tmpLeft = false;
};

Reencoded Reencode(const std::wstring& avi) {
    // The last four characters are swapped for ".tmp", e.g. dv_codec_reencode.avi becomes
    // dv_codec_reencode.tmp; it is deleted first so a file from an earlier run is not counted as
    // left over.
    const std::wstring tmp = avi.substr(0, avi.size() - 4) + L".tmp";
    DeleteFileW(tmp.c_str());
    Reencoded r;
    r.before = LoadFile(avi);
    // The re-encoding step is passed in as CRecDlg::ReencodeAvi, and the result is read back from
    // the original path, so the new file has taken the recording's place.
    r.ok = CImageDlg::RetimeRecording(avi.c_str(), tmp.c_str(), kTestCodecDescription, &CRecDlg::ReencodeAvi);
    r.after = LoadFile(avi);
    r.tmpLeft = GetFileAttributesW(tmp.c_str()) != INVALID_FILE_ATTRIBUTES;
    // Both files are removed whatever the outcome, so every run starts from nothing.
    DeleteFileW(avi.c_str());
    DeleteFileW(tmp.c_str());
    return r;
}

// The re-encoded file holds one coded stream of the recording's size whose frames decode, through
// the codec's own decompressor, to the recorded pictures in order.
void ExpectCodedPictures(const std::vector<uint8_t>& file, const std::vector<std::vector<BYTE>>& pictures) {
    dv::sim::AviStreamIndex index;
    ASSERT_TRUE(index.Parse(
        [&file](uint64_t offset, uint32_t size, void* out) {
            // The bounds test compares size with the bytes left after offset instead of adding the
            // two, so a huge offset or size cannot wrap; a read past the end returns false and
            // Parse fails.
            if (offset > file.size() || size > file.size() - offset) return false;
            std::memcpy(out, file.data() + offset, size);
            return true;
        },
        file.size()));
    ASSERT_EQ(index.Streams().size(), 1u);
    const dv::sim::AviVideoStream& stream = index.Streams()[0];
    BITMAPINFOHEADER coded = {};
    // The stream's format block must hold a whole BITMAPINFOHEADER before it is copied out.
    ASSERT_GE(stream.format.size(), sizeof(coded));
    std::memcpy(&coded, stream.format.data(), sizeof(coded));
    EXPECT_EQ(coded.biCompression, kTestCodecHandler);
    EXPECT_EQ(coded.biWidth, kWidth);
    EXPECT_EQ(coded.biHeight, kHeight);
    ASSERT_EQ(stream.frames.size(), pictures.size()) << "every recorded frame is coded once";
    Codec decompressor(ICMODE_DECOMPRESS);
    ASSERT_NE(decompressor.hic, nullptr);
    // Frames are decoded to the raw 24-bit layout of the recording, reusing one output buffer for
    // every frame.
    BITMAPINFOHEADER out = Rgb24(kWidth, kHeight);
    std::vector<BYTE> back(out.biSizeImage, 0);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const dv::sim::AviFrame& frame = stream.frames[i];
        // Coded frames differ in length, so the input header is given each chunk's own size before
        // decoding it.
        coded.biSizeImage = frame.size;
        ASSERT_EQ(ICDecompress(decompressor.hic, 0, &coded, const_cast<uint8_t*>(file.data() + frame.offset), &out,
                               back.data()),
                  static_cast<DWORD>(ICERR_OK))
            << "frame " << i;
        EXPECT_EQ(back, pictures[i]) << "frame " << i;
    }
}

std::wstring TempFile(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + name;
}

// The AVI multiplexer writes its file through an IStream on the File Writer's input pin.
bool FileWriterTakesAStream() {
    // The File Writer is made, given a temporary file name, and its first pin is asked for
    // IStream; the interfaces are released in reverse order, each only if it was obtained, and the
    // file is deleted.
    IBaseFilter* writer = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&writer))))
        return false;
    bool takes = false;
    IFileSinkFilter* sink = nullptr;
    IEnumPins* pins = nullptr;
    IPin* pin = nullptr;
    const std::wstring path = TempFile(L"dv_codec_writer.avi");
    if (SUCCEEDED(writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink))) &&
        SUCCEEDED(sink->SetFileName(path.c_str(), nullptr)) && SUCCEEDED(writer->EnumPins(&pins)) &&
        pins->Next(1, &pin, nullptr) == S_OK) {
        IStream* stream = nullptr;
        takes = SUCCEEDED(pin->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream)));
        if (stream) stream->Release();
    }
    if (pin) pin->Release();
    if (pins) pins->Release();
    if (sink) sink->Release();
    writer->Release();
    DeleteFileW(path.c_str());
    return takes;
}

// COM for one test.
struct ComScope {
    // The braces around its uses end the scope before Reencode runs, so this thread's COM is
    // uninitialized again before the re-encoding.
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

const char kNoStreamWriter[] =
    "the File Writer takes no IStream on its input pin, which the AVI multiplexer writes through: the project's "
    "DravionAviReader.dll is not registered in this prefix (scripts/common.sh register_build_dll)";

}  // namespace

TEST(TestCodec, ARecordingReencodedWithItIsCodedAndDecodesToTheRecordedFrames) {
    const std::wstring avi = TempFile(L"dv_codec_reencode.avi");
    DeleteFileW(avi.c_str());
    const auto pictures = Record(avi, 6);
    ASSERT_EQ(pictures.size(), 6u);
    {
        ComScope com;
        ASSERT_TRUE(FileWriterTakesAStream()) << kNoStreamWriter;
    }
    const Reencoded r = Reencode(avi);
    EXPECT_FALSE(r.tmpLeft) << "no .tmp is left";
    ASSERT_EQ(r.ok, 1) << "the re-encoding graph (File Source, AVI reader, compressor, AVI mux) failed";
    ExpectCodedPictures(r.after, pictures);
}

// A long recording continues in OpenDML "AVIX" segments: the re-encoded file has the frames of all.
TEST(TestCodec, ARecordingOfSeveralSegmentsIsReencodedWhole) {
    const std::wstring avi = TempFile(L"dv_codec_segments.avi");
    DeleteFileW(avi.c_str());
    dv::avi::SegmentLimits limits;
    // Only two frames are allowed in a segment, so the five recorded frames cannot all fit in the
    // first one.
    limits.maxFrames = 2;
    const auto pictures = Record(avi, 5, limits);
    ASSERT_EQ(pictures.size(), 5u);
    {
        ComScope com;
        ASSERT_TRUE(FileWriterTakesAStream()) << kNoStreamWriter;
    }
    const Reencoded r = Reencode(avi);
    ASSERT_EQ(r.ok, 1);
    ExpectCodedPictures(r.after, pictures);
}

// The File Writer's file ends where the multiplexer's stream ends: over a longer file of the same
// name, and over the longer stream of an earlier run of the same filter.
TEST(TestCodec, TheFileWriterFileEndsWhereItsStreamEnds) {
    ComScope com;
    ASSERT_TRUE(FileWriterTakesAStream()) << kNoStreamWriter;
    const std::wstring path = TempFile(L"dv_writer_end.bin");
    {
        // A 300-byte file of 0x77, longer than either run writes, is put at the path first, so a
        // writer that does not cut the file would leave its tail.
        HANDLE old = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(old, INVALID_HANDLE_VALUE);
        const std::vector<BYTE> longer(300, 0x77);
        DWORD put = 0;
        WriteFile(old, longer.data(), static_cast<DWORD>(longer.size()), &put, nullptr);
        CloseHandle(old);
    }
    IBaseFilter* writer = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                           reinterpret_cast<void**>(&writer))));
    IFileSinkFilter* sink = nullptr;
    IEnumPins* pins = nullptr;
    IPin* pin = nullptr;
    IStream* stream = nullptr;
    ASSERT_TRUE(SUCCEEDED(writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink))));
    ASSERT_TRUE(SUCCEEDED(sink->SetFileName(path.c_str(), nullptr)));
    ASSERT_TRUE(SUCCEEDED(writer->EnumPins(&pins)));
    ASSERT_EQ(pins->Next(1, &pin, nullptr), S_OK);
    ASSERT_TRUE(SUCCEEDED(pin->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream))));
    const auto fileSize = [&path] {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
        return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    };
    // Each run writes its stream, then goes back to patch its start, as the multiplexer does.
    for (const ULONG bytes : {100u, 10u}) {
        SCOPED_TRACE(bytes);
        // Pause starts a run and Stop ends it, and the file size is checked only after Stop.
        ASSERT_TRUE(SUCCEEDED(writer->Pause()));
        const std::vector<BYTE> data(bytes, 0x11);
        ULONG written = 0;
        EXPECT_EQ(stream->Write(data.data(), bytes, &written), S_OK);
        // A zero LARGE_INTEGER seeks back to the start of the stream.
        EXPECT_TRUE(SUCCEEDED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr)));
        EXPECT_EQ(stream->Write(data.data(), 4, &written), S_OK);
        ASSERT_TRUE(SUCCEEDED(writer->Stop()));
        EXPECT_EQ(fileSize(), bytes);
    }
    stream->Release();
    pin->Release();
    pins->Release();
    sink->Release();
    writer->Release();
    // After every interface is released, the file must still end at the last run's 10 bytes.
    EXPECT_EQ(fileSize(), 10u) << "closed as the stream ended";
    DeleteFileW(path.c_str());
}
