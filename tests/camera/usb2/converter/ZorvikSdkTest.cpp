// The video converter adapters against the simulated converter: selection and its geometry per
// standard code, the decoder table's checks, every decoder setting's packets, format, sampling and
// input read-back, the fixed variant that sends no decoder writes, and streams of interlaced
// frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "camera/CameraUnit.h"
#include "camera/usb2/Usb2SimFixture.h"
#include "camera/usb2/converter/ZorvikSdk.h"
#include "sim/SimUsb2Converter.h"

namespace {

using Writes = std::vector<std::pair<int, int>>;
using dv::sim::SimPacket;

// Fixture for both converter adapters. Make puts a simulated converter of the given type at index
// 0 on the bus before it builds the adapter, so the adapter's construction already talks to that
// camera and its packets land in the camera's log. The helpers below read that log, and a test
// clears it with ClearCalls before the step it checks.
class ConverterTest : public usb2test::Usb2SimTest {
protected:
    // Make must run before Decoder, DecoderWrites, Commands or DecoderReads, since they all
    // dereference m_camera. The 10 passed to the constructor is what GetRingCount reports
    // afterwards.
    template <typename Adapter>
    std::unique_ptr<Adapter> Make(int type) {
        m_camera = m_bus.AddCamera(type, 0);
        auto adapter = std::make_unique<Adapter>(10);
        return adapter;
    }
    dv::sim::SimUsb2Converter& Decoder() {
        // The cast is unchecked. It relies on the camera added for types 101 and 102 having a
        // SimUsb2Converter as its family.
        return *static_cast<dv::sim::SimUsb2Converter*>(m_camera->Family());
    }
    // Decoder writes ([4, register, value]) sent since the last clear.
    Writes DecoderWrites() const {
        Writes writes;
        // Packets whose first byte is 4 are decoder writes. Their second and third bytes are kept
        // as a (register, value) pair in send order, so a test compares the whole sequence.
        for (const SimPacket& p : m_camera->SentPackets())
            if (p[0] == 4) writes.push_back({p[1], p[2]});
        return writes;
    }
    // Takes the first byte of every packet sent since the last clear, in order and without any
    // filter. It is used to check the exact command sequence of an open or a selection.
    std::vector<int> Commands() const {
        std::vector<int> commands;
        for (const SimPacket& p : m_camera->SentPackets()) commands.push_back(p[0]);
        return commands;
    }
    // Registers read ([12, register]) since the last clear.
    std::vector<int> DecoderReads() const {
        std::vector<int> reads;
        // Only command 12 packets count. Their second byte is the register, so repeated reads of
        // one register appear repeatedly.
        for (const SimPacket& p : m_camera->SentPackets())
            if (p[0] == 12) reads.push_back(p[1]);
        return reads;
    }

    // Set by Make, or directly by tests that go through CCameraUnit, and read by every helper
    // above.
    std::shared_ptr<dv::sim::SimUsb2Camera> m_camera;
};

// ---- tables ------------------------------------------------------------------------------------

TEST(ZorvikTables, DecoderTableAccessAndDefaults) {
    const DecoderRegisterTable& t = ZorvikDecoderDefaults();
    // The table is indexed by register number, so entry r must describe register r for all 256
    // entries. The rows then spot-check the flags and defaults, with 0 and 1 standing for false
    // and true.
    for (int r = 0; r < 256; ++r) ASSERT_EQ(t[r].reg, r);
    struct Row {
        int reg, readable, writable, defaultValue;
    } rows[] = {
        {0x00, 1, 1, 0},    {0x01, 1, 1, 0x15}, {0x03, 1, 1, 0x19}, {0x04, 0, 0, 0},
        {0x05, 0, 0, 0},    {0x06, 1, 1, 0},    {0x09, 1, 1, 0x80}, {0x0A, 1, 1, 0x80},
        {0x0B, 1, 1, 0},    {0x0C, 1, 1, 0x80}, {0x0D, 1, 1, 0x40}, {0x0E, 1, 1, 0},
        {0x0F, 0, 0, 0},    {0x10, 0, 0, 0},    {0x15, 1, 1, 0x01}, {0x16, 1, 1, 0x80},
        {0x17, 0, 0, 0},    {0x1A, 1, 1, 0x0C}, {0x1B, 1, 1, 0x14}, {0x1F, 0, 0, 0},
        {0x20, 1, 1, 0},    {0x21, 0, 0, 0},    {0x26, 1, 1, 0},    {0x27, 0, 0, 0},
        {0x28, 1, 1, 0},    {0x29, 0, 0, 0},    {0x7E, 0, 0, 0},    {0x7F, 0, 1, 0},
        {0x80, 1, 0, 0},    {0x88, 1, 0, 0},    {0x8C, 1, 0, 0},    {0x8D, 0, 0, 0},
        {0x8F, 0, 0, 0},    {0x90, 1, 0, 0},    {0xB0, 1, 0, 0},    {0xB1, 1, 1, 0},
        {0xBB, 1, 1, 0},    {0xBC, 0, 0, 0},    {0xBF, 0, 0, 0},    {0xC0, 1, 1, 0},
        {0xC2, 1, 1, 0x04}, {0xC6, 1, 1, 0x40}, {0xC7, 0, 1, 0},    {0xC8, 1, 1, 0x80},
        {0xC9, 0, 1, 0},    {0xCA, 1, 1, 0},    {0xCB, 1, 1, 0x59}, {0xCC, 1, 1, 0x03},
        {0xCD, 1, 1, 0x01}, {0xCF, 1, 1, 0},    {0xD0, 1, 1, 0xFF}, {0xFB, 1, 1, 0xFF},
        {0xFC, 1, 1, 0x7F}, {0xFD, 0, 0, 0},    {0xFF, 0, 0, 0},
    };
    for (const Row& row : rows) {
        // Tags any failure with the register number.
        SCOPED_TRACE(row.reg);
        EXPECT_EQ(t[row.reg].readable, row.readable);
        EXPECT_EQ(t[row.reg].writable, row.writable);
        EXPECT_EQ(t[row.reg].defaultValue, row.defaultValue);
    }
    int readable = 0, writable = 0;
    // Counting the flags over all 256 entries catches a flag set or cleared anywhere outside the
    // listed rows.
    for (const DecoderRegisterEntry& e : t) readable += e.readable, writable += e.writable;
    EXPECT_EQ(readable, 4 + 9 + 6 + 7 + 3 + 11 + 7 + 1 + 51 + 13 + 33);
    EXPECT_EQ(writable, 4 + 9 + 6 + 7 + 3 + 11 + 7 + 1 + 51 + 3);
}

// ---- type 101: selection and geometry ----------------------------------------------------------

TEST_F(ConverterTest, ConstructionSelectsDeviceZeroWithCodeZero) {
    // Construction alone opens device 0 with standard code 0 and square sampling, which
    // GetSamplingMode reports as 1.
    auto adapter = Make<CZorvikSdk>(101);
    EXPECT_EQ(adapter->GetRingCount(), 10);
    EXPECT_EQ(adapter->GetDeviceNumber(), 0);
    EXPECT_EQ(adapter->IsDeviceAvailable(0), 1);
    EXPECT_EQ(adapter->GetSamplingMode(), 1);
    EXPECT_EQ(adapter->GetStoredVideoFormat(), 0);
    // 8-bit transfers, initialise, decoder reset, transfer size: nothing else.
    const std::vector<SimPacket> sent = m_camera->SentPackets();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], usb2test::Packet({10, 0}));
    EXPECT_EQ(sent[1], usb2test::Packet({6}));
    EXPECT_EQ(sent[2], usb2test::Packet({4, 0x7F, 0}));
    EXPECT_EQ(sent[3], usb2test::Packet({9, 0x00, 0x24, 0x06, 0x00}));  // 402,432 bytes
    EXPECT_EQ(Decoder().Resets(), 1);
    EXPECT_EQ(adapter->GetPictureWidth(), 640);
    EXPECT_EQ(adapter->GetPictureLines(), 480);
    EXPECT_EQ(adapter->GetFrameBytes(), 515 * 780);
    EXPECT_EQ(adapter->GetUsedBytes(), 515 * 780);
    // The transfer size is the frame size rounded up to a multiple of 1024. Code 0's 515 x 780 =
    // 401,700 bytes gives 393 x 1024 = 402,432, which packet 9 carried as the little-endian bytes
    // 00 24 06 00. The slot holds two transfers.
    EXPECT_EQ(adapter->GetTransferBytes(), 402432);
    EXPECT_EQ(adapter->GetSlotSize(), 2 * 402432);
    // The adapter's own decoder table starts as an exact copy of the defaults. The lambda compares
    // all four fields one by one.
    EXPECT_TRUE(std::equal(adapter->DecoderTable().begin(), adapter->DecoderTable().end(),
                           ZorvikDecoderDefaults().begin(), [](const auto& a, const auto& b) {
                               return a.reg == b.reg && a.defaultValue == b.defaultValue &&
                                      a.readable == b.readable && a.writable == b.writable;
                           }));
}

// Each selection repeats the whole open sequence, including the decoder reset write, and the
// simulated camera's transfer size and readout geometry follow the chosen record. For code 4, 617
// x 864 = 533,088 bytes rounds up to 521 x 1024 = 533,504.
TEST_F(ConverterTest, EveryStandardCodeSelectsItsRecord) {
    struct Row {
        int code, width, lines, lineLength, frameLines;
    } rows[] = {
        {0, 640, 480, 780, 515}, {1, 640, 470, 780, 510}, {2, 720, 480, 858, 515},
        {3, 720, 470, 858, 510}, {4, 720, 576, 864, 617}, {5, 720, 560, 864, 609},
        {6, 768, 576, 944, 615}, {7, 768, 560, 944, 611},
        {9, 720, 480, 858, 515}, {-1, 720, 480, 858, 515},  // outside 0..7: code 2's record
    };
    auto adapter = Make<CZorvikSdk>(101);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // Clearing before each selection lets Commands and DecoderWrites see only that selection.
        m_camera->ClearCalls();
        ASSERT_EQ(adapter->SelectDevice(0, row.code), 0);
        EXPECT_EQ(adapter->GetPictureWidth(), row.width);
        EXPECT_EQ(adapter->GetPictureLines(), row.lines);
        EXPECT_EQ(adapter->GetFrameBytes(), row.lineLength * row.frameLines);
        EXPECT_EQ(adapter->GetTransferBytes(), (row.lineLength * row.frameLines + 1023) / 1024 * 1024);
        EXPECT_EQ(m_camera->TransferBytes(), static_cast<DWORD>(adapter->GetTransferBytes()));
        EXPECT_EQ(Commands(), (std::vector<int>{10, 6, 4, 9}));
        EXPECT_EQ(DecoderWrites(), (Writes{{0x7F, 0}}));
        EXPECT_EQ(m_camera->Readout().lineLength, row.lineLength);
        EXPECT_EQ(m_camera->Readout().frameLines, row.frameLines);
    }
}

// The eight frame records as the converter's documentation lists them: output size, line
// offset, picture width, line length, field start line, lines per field, field lines total.
struct GeometryRow {
    int width, height, lineOffset, pictureWidth, lineLength, fieldStart, fieldLines, fieldTotal;
};
// Indexed by standard code 0..7, with fields in GeometryRow's order.
constexpr GeometryRow kDocumentedGeometry[] = {
    {640, 480, 88, 640, 780, 12, 240, 263}, {640, 470, 88, 640, 780, 12, 235, 263},
    {720, 480, 84, 720, 858, 12, 240, 263}, {720, 470, 84, 720, 858, 12, 235, 263},
    {720, 576, 79, 720, 864, 16, 288, 313}, {720, 560, 79, 720, 864, 16, 280, 313},
    {768, 576, 100, 768, 944, 14, 288, 313}, {768, 560, 100, 768, 944, 18, 280, 313},
};

// The adapter's geometry after a selection.
class GeometryProbe : public CZorvikSdk {
public:
    using CZorvikSdk::CZorvikSdk;
    // This compiles only while these members stay accessible to a subclass. It copies the fields
    // the adapter set on selection into the same order as a documented row.
    GeometryRow Selected() const {
        return {m_nWindowWidth, m_nWindowHeight, m_nLineOffset, m_nPictureWidth, m_nLineLength,
                m_nFieldStart, m_nFieldLines, m_nFieldTotal};
    }
};

// EXPECT_EQ on GeometryRow needs this. It compares every field, so a single wrong offset or start
// line fails the row.
bool operator==(const GeometryRow& a, const GeometryRow& b) {
    return a.width == b.width && a.height == b.height && a.lineOffset == b.lineOffset &&
           a.pictureWidth == b.pictureWidth && a.lineLength == b.lineLength &&
           a.fieldStart == b.fieldStart && a.fieldLines == b.fieldLines && a.fieldTotal == b.fieldTotal;
}

// Lets gtest print both rows on a failure. It is found through argument-dependent lookup because
// GeometryRow and this operator share the unnamed namespace.
std::ostream& operator<<(std::ostream& out, const GeometryRow& g) {
    return out << g.width << "x" << g.height << " offset " << g.lineOffset << " width " << g.pictureWidth
               << " length " << g.lineLength << " start " << g.fieldStart << " field " << g.fieldLines
               << " total " << g.fieldTotal;
}

// The line offsets and field start lines in particular: the picture lies at those samples and
// lines of the transfer, and a wrong value shifts it without any other sign.
TEST_F(ConverterTest, EachCodesRecordIsTheDocumentedOne) {
    // For each code, three copies are held against the same row: the adapter's static table, the
    // members set by SelectDevice, and the simulator's own table. The last check confirms that the
    // simulator switched to that code.
    auto adapter = Make<GeometryProbe>(101);
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        const GeometryRow& documented = kDocumentedGeometry[code];
        const ZorvikGeometry& g = ZorvikGeometryOf(code);
        EXPECT_EQ((GeometryRow{g.width, g.height, g.lineOffset, g.pictureWidth, g.lineLength, g.fieldStart,
                               g.fieldLines, g.fieldTotal}),
                  documented);
        ASSERT_EQ(adapter->SelectDevice(0, code), 0);
        EXPECT_EQ(adapter->Selected(), documented);
        // The simulated converter keeps its own copy: it sends the picture where the documented record puts it.
        const dv::sim::SimConverterGeometry& sim = dv::sim::SimUsb2Converter::Geometry(code);
        EXPECT_EQ((GeometryRow{documented.width, documented.height, sim.lineOffset, sim.pictureWidth,
                               sim.lineLength, sim.fieldStart, sim.fieldLines, sim.fieldTotal}),
                  documented);
        EXPECT_EQ(Decoder().GeometryCode(), code) << "the converter sends this code's frames";
    }
}

TEST_F(ConverterTest, SelectionOfANumberAboveEightIsRefused) {
    auto adapter = Make<CZorvikSdk>(101);
    m_camera->ClearCalls();
    // The number check comes before any open: the call returns the error and no packet goes out.
    EXPECT_EQ(adapter->SelectDevice(9, 0), USB2_BAD_DEVICE_NUMBER);
    EXPECT_TRUE(m_camera->SentPackets().empty());
}

// ---- type 101: decoder registers ---------------------------------------------------------------

TEST_F(ConverterTest, TableRefusesRegistersWithoutAnExchange) {
    auto adapter = Make<CZorvikSdk>(101);
    // Refusals answer 0 without any packet. An unreadable register sets the out value to 0, which
    // the 0x55 preset shows, and numbers outside 0..255 are refused on both the read and the write
    // path. The two permitted calls come only after the refusals, so the log holds exactly their
    // two packets.
    m_camera->ClearCalls();
    unsigned char value = 0x55;
    EXPECT_EQ(adapter->ReadDecoderRegister(0x7F, &value), 0);  // write-only
    EXPECT_EQ(value, 0);
    value = 0x55;
    EXPECT_EQ(adapter->ReadDecoderRegister(0x04, &value), 0);  // neither
    EXPECT_EQ(value, 0);
    EXPECT_EQ(adapter->ReadDecoderRegister(0x100, &value), 0);
    EXPECT_EQ(adapter->WriteDecoderRegister(0x88, 1), 0);  // status: read-only
    EXPECT_EQ(adapter->WriteDecoderRegister(0xFD, 1), 0);
    EXPECT_EQ(adapter->WriteDecoderRegister(-1, 1), 0);
    EXPECT_TRUE(m_camera->SentPackets().empty());

    EXPECT_EQ(adapter->ReadDecoderRegister(0x88, &value), 1);
    EXPECT_EQ(adapter->WriteDecoderRegister(0xC7, 0x12), 1);
    const std::vector<SimPacket> sent = m_camera->SentPackets();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], usb2test::Packet({12, 0x88}));
    EXPECT_EQ(sent[1], usb2test::Packet({4, 0xC7, 0x12}));
}

TEST_F(ConverterTest, PictureControlsWriteAndReadTheirRegisters) {
    auto adapter = Make<CZorvikSdk>(101);
    struct Row {
        int reg;
        // Member-function pointers let one loop drive all four controls. Each setter takes an int
        // and each getter fills an unsigned char.
        int (CZorvikSdk::*set)(int);
        int (CZorvikSdk::*get)(unsigned char*);
    } rows[] = {
        {0x09, &CZorvikSdk::SetBrightness, &CZorvikSdk::GetBrightness},
        {0x0C, &CZorvikSdk::SetContrast, &CZorvikSdk::GetContrast},
        {0x0B, &CZorvikSdk::SetHue, &CZorvikSdk::GetHue},
        {0x0A, &CZorvikSdk::SetSaturation, &CZorvikSdk::GetSaturation},
    };
    // The value moves by 0x20 per row (0x31, 0x51, 0x71, 0x91), so a write that lands on another
    // control's register would show.
    int value = 0x31;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reg);
        m_camera->ClearCalls();
        EXPECT_EQ(((*adapter).*row.set)(value), 1);
        EXPECT_EQ(m_camera->SentPackets(),
                  (std::vector<SimPacket>{usb2test::Packet({4, row.reg, value})}));
        EXPECT_EQ(Decoder().DecoderRegister(row.reg), value);
        // Changing the simulated register behind the adapter proves that the getter reads the
        // decoder rather than echoing the value just set: it must answer value + 1.
        Decoder().SetDecoderRegister(row.reg, value + 1);
        m_camera->ClearCalls();
        unsigned char got = 0;
        EXPECT_EQ(((*adapter).*row.get)(&got), 1);
        EXPECT_EQ(got, value + 1);
        EXPECT_EQ(DecoderReads(), std::vector<int>{row.reg});
        value += 0x20;
    }
}

TEST_F(ConverterTest, TheRecordsConverterSettingsReachTheDecoder) {
    // The adapter is built through CCameraUnit instead of Make, so m_camera is added by hand
    // first. In call order, the record's four converter setters reach registers 0x09, 0x0C, 0x0B
    // and 0x0A, and DestroyAdapter must leave no handle open.
    m_camera = m_bus.AddCamera(101, 0);
    CCameraUnit unit;
    ASSERT_EQ(unit.CreateCamera(101), 1);
    m_camera->ClearCalls();
    EXPECT_EQ(unit.SetConverterBrightness(200), 1);
    EXPECT_EQ(unit.SetConverterContrast(201), 1);
    EXPECT_EQ(unit.SetConverterHue(202), 1);
    EXPECT_EQ(unit.SetConverterSaturation(203), 1);
    EXPECT_EQ(DecoderWrites(), (Writes{{0x09, 200}, {0x0C, 201}, {0x0B, 202}, {0x0A, 203}}));
    unit.DestroyAdapter();
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

TEST_F(ConverterTest, InputSelection) {
    auto adapter = Make<CZorvikSdk>(101);
    // Each input writes register 0x00 and then 0x20, always both, even when a value is unchanged.
    // For example, input 3 writes 0x00 = 1 and 0x20 = 3.
    const Writes expected[6] = {{{0x00, 0}, {0x20, 0}}, {{0x00, 2}, {0x20, 0}},
                                {{0x00, 0}, {0x20, 3}}, {{0x00, 1}, {0x20, 3}},
                                {{0x00, 8}, {0x20, 3}}, {{0x00, 9}, {0x20, 3}}};
    for (int input = 0; input < 6; ++input) {
        SCOPED_TRACE(input);
        m_camera->ClearCalls();
        EXPECT_EQ(adapter->SetInput(input), 1);
        EXPECT_EQ(DecoderWrites(), expected[input]);
        EXPECT_EQ(Decoder().Input(), input);
        EXPECT_EQ(adapter->GetInput(), input);
    }
    // Inputs outside 0..5 answer 0 before any packet is sent.
    for (int input : {6, 9, -1}) {
        m_camera->ClearCalls();
        EXPECT_EQ(adapter->SetInput(input), 0);
        EXPECT_TRUE(m_camera->SentPackets().empty());
    }
    // GetInput decodes the registers back: 0x00 = 9 with 0x20 = 3 gives input 5.
    Decoder().SetDecoderRegister(0x00, 9);
    Decoder().SetDecoderRegister(0x20, 3);
    EXPECT_EQ(adapter->GetInput(), 5);
    Decoder().SetDecoderRegister(0x00, 3);  // bit 1 decides while 0x20 has no low bits
    Decoder().SetDecoderRegister(0x20, 0x04);
    EXPECT_EQ(adapter->GetInput(), 1);
}

TEST_F(ConverterTest, VideoFormatFollowsTheSamplingMode) {
    auto adapter = Make<CZorvikSdk>(101);
    // These are the values of register 0x28 for formats 0..3 while the sampling mode is 1, as set
    // at construction.
    const int square[4] = {1, 3, 5, 11};
    for (int format = 0; format < 4; ++format) {
        m_camera->ClearCalls();
        EXPECT_EQ(adapter->SetVideoFormat(format), 1);
        EXPECT_EQ(DecoderWrites(), (Writes{{0x28, square[format]}}));
        // The stored format is the requested one, and the decoder receives only register 0x28.
        EXPECT_EQ(adapter->GetStoredVideoFormat(), format);
    }
    m_camera->ClearCalls();
    EXPECT_EQ(adapter->SetVideoFormat(7), 1);  // above 3: automatic
    EXPECT_EQ(DecoderWrites(), (Writes{{0x28, 0}}));

    // BT.601 sampling: one more. Format 1 with sampling 0 writes 0x28 = 4.
    ASSERT_EQ(adapter->SetVideoFormat(0), 1);
    ASSERT_EQ(adapter->SetSquarePixel(0), 1);
    m_camera->ClearCalls();
    EXPECT_EQ(adapter->SetVideoFormat(1), 1);
    EXPECT_EQ(DecoderWrites(), (Writes{{0x28, 4}}));
}

TEST_F(ConverterTest, SquarePixelSetsBitSevenAndTheStandard) {
    auto adapter = Make<CZorvikSdk>(101);
    ASSERT_EQ(adapter->SetVideoFormat(3), 1);
    // Format 3 is stored first so that the switch rewrites 0x28 for it. SetSquarePixel reads 0x0D
    // and changes only bit 7 of what it read, so 0x40 becomes 0xC0 and later returns to 0x40.
    // Register 0x28 is then rewritten for the stored format: 11 with square pixels and 12 without.
    Decoder().SetDecoderRegister(0x0D, 0x40);
    m_camera->ClearCalls();
    EXPECT_EQ(adapter->SetSquarePixel(1), 1);
    EXPECT_EQ(DecoderReads(), std::vector<int>{0x0D});
    EXPECT_EQ(DecoderWrites(), (Writes{{0x0D, 0xC0}, {0x28, 11}}));
    EXPECT_EQ(adapter->GetSquarePixel(), 1);

    m_camera->ClearCalls();
    EXPECT_EQ(adapter->SetSquarePixel(0), 1);
    EXPECT_EQ(DecoderWrites(), (Writes{{0x0D, 0x40}, {0x28, 12}}));
    // Clearing square pixels also sets the adapter's sampling mode to 0.
    EXPECT_EQ(adapter->GetSamplingMode(), 0);
    EXPECT_EQ(adapter->GetSquarePixel(), 0);
    EXPECT_EQ(adapter->GetVideoFormat(), 3);

    // Automatic standard: the sampling is the inverse of status bit 0.
    Decoder().SetDecoderRegister(0x28, 0);
    Decoder().ForceStatus(0x80);
    EXPECT_EQ(adapter->GetSquarePixel(), 1);
    Decoder().ForceStatus(0x81);
    EXPECT_EQ(adapter->GetSquarePixel(), 0);
}

TEST_F(ConverterTest, VideoFormatFromStatusOrStandard) {
    auto adapter = Make<CZorvikSdk>(101);
    // With bit 7 of the status set, its low bits decide and 0x28 is ignored: 0x83 with standard 7
    // gives 1, 0x8A with standard 1 gives 3, and 0x8C gives 0. With bit 7 clear, only 0x28 counts:
    // 11 and 12 give 3, 6 gives 2, 3 and 4 give 1, and 0, 1 and 2 give 0.
    struct Row {
        int status, standard, format;
    } rows[] = {
        {0x85, 0, 2},  {0x00, 12, 3}, {0x80, 0, 0},  {0x81, 0, 0},  {0x82, 0, 1},
        {0x83, 7, 1},  {0x84, 0, 2},  {0x8A, 1, 3},  {0x8B, 0, 3},  {0x8C, 0, 0},
        {0x00, 1, 0},  {0x00, 3, 1},  {0x00, 4, 1},  {0x00, 6, 2},  {0x00, 11, 3},
        {0x00, 0, 0},  {0x05, 2, 0},  // bit 7 clear: the standard register decides
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        // Two traces, so a failure names both the status and the standard.
        SCOPED_TRACE(row.standard);
        Decoder().ForceStatus(row.status);
        Decoder().SetDecoderRegister(0x28, row.standard);
        EXPECT_EQ(adapter->GetVideoFormat(), row.format);
    }
}

TEST_F(ConverterTest, UnpluggedConverterReportsFailure) {
    // Format 1 is stored while plugged in, so the failed call can be seen leaving it alone.
    auto adapter = Make<CZorvikSdk>(101);
    ASSERT_EQ(adapter->SetVideoFormat(1), 1);
    m_camera->Unplug();
    // Once unplugged, every exchange fails. Setters answer 0 and leave the stored format and
    // sampling mode unchanged, a getter clears its out value (7 becomes 0), and the format and
    // square-pixel getters answer 0.
    EXPECT_EQ(adapter->SetVideoFormat(2), 0);
    EXPECT_EQ(adapter->GetStoredVideoFormat(), 1);
    EXPECT_EQ(adapter->SetSquarePixel(0), 0);
    EXPECT_EQ(adapter->GetSamplingMode(), 1);
    EXPECT_EQ(adapter->SetInput(3), 0);
    EXPECT_EQ(adapter->SetBrightness(1), 0);
    unsigned char value = 7;
    EXPECT_EQ(adapter->GetHue(&value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(adapter->GetVideoFormat(), 0);
    EXPECT_EQ(adapter->GetSquarePixel(), 0);
    // A converter that does not open cannot be selected.
    EXPECT_EQ(adapter->SelectDevice(0, 4), USB2_OPEN_FAILED);
    // The failed open leaves no handle behind.
    EXPECT_EQ(m_bus.OpenHandles(), 0);
}

// ---- type 102 ----------------------------------------------------------------------------------

TEST_F(ConverterTest, FixedVariantSelectsWithoutDecoderWrites) {
    // Type 102's adapter opens with commands 10, 6 and 9 only, with no decoder reset write and no
    // reset counted. It starts at 720 x 470. Selecting code 0 then gives 480 lines and a frame of
    // 858 x 515, the size code 2 has in the other adapter's records.
    auto adapter = Make<CZorvikBoreSdk>(102);
    EXPECT_EQ(adapter->GetRingCount(), 10);
    EXPECT_EQ(Commands(), (std::vector<int>{10, 6, 9}));
    EXPECT_EQ(adapter->GetPictureWidth(), 720);  // flag 1 at construction: code 3
    EXPECT_EQ(adapter->GetPictureLines(), 470);
    m_camera->ClearCalls();
    ASSERT_EQ(adapter->SelectDevice(0, 0), 0);
    EXPECT_EQ(Commands(), (std::vector<int>{10, 6, 9}));
    EXPECT_EQ(adapter->GetPictureLines(), 480);
    EXPECT_EQ(adapter->GetFrameBytes(), 858 * 515);
    EXPECT_EQ(Decoder().Resets(), 0);
}

TEST_F(ConverterTest, FixedVariantSettingsSendNothingAndAnswerOne) {
    auto adapter = Make<CZorvikBoreSdk>(102);
    m_camera->ClearCalls();
    // Every picture setting, and a decoder write, answers 1 without sending any packet.
    EXPECT_EQ(adapter->SetBrightness(10), 1);
    EXPECT_EQ(adapter->SetContrast(11), 1);
    EXPECT_EQ(adapter->SetHue(12), 1);
    EXPECT_EQ(adapter->SetSaturation(13), 1);
    EXPECT_EQ(adapter->WriteDecoderRegister(0x7F, 0), 1);
    EXPECT_TRUE(m_camera->SentPackets().empty());
    // The sampling switch reads 0x0D and writes nothing.
    EXPECT_EQ(adapter->SetSquarePixel(1), 1);
    EXPECT_EQ(m_camera->SentPackets(), (std::vector<SimPacket>{usb2test::Packet({12, 0x0D})}));
    // The simulated 0x0D keeps its default 0x40, because the read is all that happens.
    EXPECT_EQ(Decoder().DecoderRegister(0x0D), 0x40);
    // When unplugged, the sampling switch fails because of its read, while brightness still
    // answers 1 since it sends nothing.
    m_camera->Unplug();
    EXPECT_EQ(adapter->SetSquarePixel(1), 0);
    EXPECT_EQ(adapter->SetBrightness(10), 1);

    // The camera is plugged back in before CCameraUnit creates its adapter on it. The record's
    // converter setters also send nothing for type 102.
    m_camera->Plug();
    CCameraUnit unit;
    ASSERT_EQ(unit.CreateCamera(102), 1);
    m_camera->ClearCalls();
    EXPECT_EQ(unit.SetConverterBrightness(1), 1);
    EXPECT_EQ(unit.SetConverterSaturation(1), 1);
    EXPECT_TRUE(m_camera->SentPackets().empty());
    unit.DestroyAdapter();
}

// ---- streams -----------------------------------------------------------------------------------

class ConverterStream : public ConverterTest {
protected:
    // Streams interlaced 16-bit frames of a standard code and checks each picture's size and,
    // on the last one, rows of both fields against the simulated converter's picture.
    void StreamCode(int code, int width, int lines, int frames) {
        // Input 4 is set first because the final check looks for the white blocks it shows. The
        // code is selected next and 16-bit mode switched on, so each pixel takes two bytes.
        auto adapter = Make<CZorvikSdk>(101);
        ASSERT_EQ(adapter->SetInput(4), 1);
        ASSERT_EQ(adapter->SelectDevice(0, code), 0);
        ASSERT_EQ(adapter->SetBitMode16(1), 1);
        ASSERT_EQ(adapter->GetPictureWidth(), width);
        ASSERT_EQ(adapter->GetPictureLines(), lines);
        const size_t bytes = static_cast<size_t>(width) * lines * 2;
        // Guard bytes after the picture are prefilled with 0xA5. Any changed byte there means
        // GetImage wrote past width x lines x 2.
        constexpr size_t kGuard = 4096;
        std::vector<unsigned char> picture(bytes + kGuard, 0xA5);
        ASSERT_EQ(adapter->StartCapture(), 0);
        int copied = 0;
        // Loops until the capture block counts the wanted frames or 200,000 polls pass. Status 1
        // fails the test at once, status 3 means a frame can be copied, and anything else sleeps a
        // millisecond. Only the last copy stays in the picture buffer.
        for (int i = 0; i < 200000 && adapter->GetCaptureBlock().frames.load() < frames; ++i) {
            const int status = adapter->GetFrameStatus();
            ASSERT_NE(status, 1);
            if (status != 3) {
                Sleep(1);
                continue;
            }
            ASSERT_EQ(adapter->GetImage(picture.data(), 0, 0, 1), 0);
            ++copied;
        }
        // The poll limit ends the loop without failing by itself, so this check is what reports a
        // stream that stalled.
        EXPECT_GE(adapter->GetCaptureBlock().frames.load(), frames);
        EXPECT_EQ(adapter->StopCapture(), 0);
        EXPECT_GT(copied, 0);
        EXPECT_TRUE(std::all_of(picture.begin() + bytes, picture.end(),
                                [](unsigned char b) { return b == 0xA5; }))
            << "the copy wrote past the picture";
        // Every image read asked for the whole 16-bit transfer with the second pair.
        int reads = 0;
        // Calls on pipe 2 are the image reads. Each asked for twice the transfer size because of
        // 16-bit mode.
        for (const dv::sim::SimUsb2Call& call : m_camera->Calls())
            if (call.pipe == 2) {
                EXPECT_EQ(call.code, 0x2220A9u);
                EXPECT_EQ(call.size, static_cast<DWORD>(2 * adapter->GetTransferBytes()));
                ++reads;
            }
        EXPECT_GT(reads, 0);
        // Byte 0 of a pixel is luma and byte 1 is chroma.
        auto luma = [&](int x, int y) { return picture[(static_cast<size_t>(y) * width + x) * 2]; };
        auto chroma = [&](int x, int y) {
            return picture[(static_cast<size_t>(y) * width + x) * 2 + 1];
        };
        // Top rows of both fields: the colour bars. Yellow (bar 1) has little blue: U (even
        // column) low; blue (bar 6) much: U high; red (bar 5): V (odd column) high.
        for (int y : {0, 1}) {
            // This is the centre column of bar b among eight bars, rounded down to an even column
            // so that its chroma byte is U; the & applies after the multiply and divide. At width
            // 640, yellow (b = 1) is 3 x 640 / 16 = 120, blue (b = 6) is 520, and red (b = 5) is
            // 440, with red + 1 = 441 giving V.
            const int yellow = (2 * 1 + 1) * width / 16 & ~1, blue = (2 * 6 + 1) * width / 16 & ~1;
            const int red = (2 * 5 + 1) * width / 16 & ~1;
            EXPECT_GT(luma(yellow, y), 180) << y;
            EXPECT_LT(chroma(yellow, y), 100) << y;
            EXPECT_GT(chroma(blue, y), 160) << y;
            EXPECT_GT(chroma(red + 1, y), 160) << y;
        }
        // Input 4 shows five white blocks at the bottom left, in rows of both fields.
        const int blockY = lines - 8 - 16 + 8;
        for (int y : {blockY, blockY + 1}) {
            for (int k = 0; k < 5; ++k) EXPECT_EQ(luma(8 + 24 * k + 4, y), 235) << k;
            EXPECT_NE(luma(8 + 24 * 5 + 4, y), 235);
        }
        // Destroying the adapter must close every handle it opened on the bus.
        adapter.reset();
        EXPECT_EQ(m_bus.OpenHandles(), 0);
    }
};

// Each run streams 300 frames: code 0 at 640 x 480 with square sampling, and code 4 at 720 x 576.
TEST_F(ConverterStream, CodeZeroNtscSquarePixels) { StreamCode(0, 640, 480, 300); }
TEST_F(ConverterStream, CodeFourPalBt601) { StreamCode(4, 720, 576, 300); }

}  // namespace
