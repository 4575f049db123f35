// The disk-class camera protocol against the simulated disks: counting from the disk list, the
// drive scan, the command sectors byte for byte, polled and direct frame reads, register
// commands and the transfer sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "camera/usb2/disk/DiskModelTable.h"
#include "camera/usb2/disk/DiskProtocol.h"
#include "DiskSimFixture.h"

using dv::sim::SimDiskCamera;
using dv::sim::SimDiskSector;

namespace {

class DiskProtocol : public DiskSimFixture {
protected:
    // Closing in the destructor releases the drive even when an assertion ends the test early.
    // This runs when no handle was ever opened too.
    ~DiskProtocol() override { CloseDiskCamera(&m_drive); }

    // Opens a camera of type 8 at drive 0 and returns it.
    std::shared_ptr<SimDiskCamera> OpenType8() {
        // A 64 by 48 picture makes the transfer 3072 bytes, which is exactly six sectors.
        auto camera = AddCamera(8, 0);
        camera->SetPicture(64, 48);
        m_drive = OpenDiskCamera(FindDiskModel(8)->modelId, 0);
        EXPECT_NE(m_drive, INVALID_HANDLE_VALUE);
        return camera;
    }

    // The drive number behind the open handle.
    int OpenedDrive() {
        // Writes the marker through the handle, then asks the bus which drive received it. Gives
        // -1 if the write fails.
        return WriteDiskRegister8(m_drive, kMarkerRegister, kMarker) ? MarkedDrive() : -1;
    }

    HANDLE m_drive = INVALID_HANDLE_VALUE;
};

// The plain disk and the four odd entries must not count: one names "DS", one lacks "USB3.0", one
// lacks "VELMOR" and one is too long to read. That leaves two type 8 entries and one type 9 entry.
TEST_F(DiskProtocol, CountsTheDiskListEntriesOfTheModel) {
    m_bus.AddPlainDisk();
    AddCamera(8, 1);
    AddCamera(8, 2);
    AddCamera(9, 3);
    std::vector<std::string> list = m_bus.DiskList();
    list.push_back("USBSTOR\\Disk&Ven_VELMOR&Prod_USB3.0_U3D-08DS&Rev_1.00\\X&0");  // "DS"
    list.push_back("USBSTOR\\Disk&Ven_VELMOR&Prod_USB2.0_U3D-08&Rev_1.00\\X&0");    // no "USB3.0"
    list.push_back("USBSTOR\\Disk&Ven_OTHER&Prod_USB3.0_U3D-08&Rev_1.00\\X&0");     // no "VELMOR"
    list.push_back(std::string(300, 'x'));  // longer than the text buffer: not read
    m_bus.SetDiskList(list);
    EXPECT_EQ(CountDiskCameras("U3D-08"), 2);
    EXPECT_EQ(CountDiskCameras("U3D-09"), 1);
    EXPECT_EQ(CountDiskCameras("U3D-12"), 0);
    EXPECT_EQ(CountDiskCameras(""), 0) << "an empty model string matches no camera";
    // No registry key may stay open after counting.
    EXPECT_EQ(m_bus.OpenKeys(), 0);
    m_bus.SetCountValue(1);  // "Count" bounds the entries read
    // With Count at 1 only the first entry, the plain disk, is read, so no camera is found. A
    // negative Count finds none either.
    EXPECT_EQ(CountDiskCameras("U3D-08"), 0);
    m_bus.SetCountValue(-1);
    EXPECT_EQ(CountDiskCameras("U3D-08"), 0);
    m_bus.SetKeyMissing(true);
    EXPECT_EQ(CountDiskCameras("U3D-08"), 0);
    EXPECT_EQ(m_bus.OpenKeys(), 0);
    EXPECT_EQ(m_bus.DriveOpens(), 0);  // counting never opens a drive
}

// Drive 4 has the wrong model id, drive 2 the wrong signature and drive 5 another model, so the
// scan skips them. Drive 6 differs only in its version text and is still recognised. Indexes 0, 1
// and 2 therefore land on drives 3, 6 and 7.
TEST_F(DiskProtocol, TheScanKeepsTheNthRecognisedDrive) {
    m_bus.AddPlainDisk(0);
    AddCamera(8, 3);
    AddCamera(8, 7);
    AddCamera(9, 5);                                  // another model
    AddCamera(8, 4)->SetModelId(0x02C1);              // the signature but another model id
    AddCamera(8, 6)->SetSignature("VELMOR USB 3.0 Camera V9.9-beta");  // another version text
    AddCamera(8, 2)->SetSignature("VELMOR USB 2.0 Camera V1.0");       // not the signature
    const uint16_t id = FindDiskModel(8)->modelId;
    const int expected[] = {3, 6, 7};
    for (int index = 0; index < 3; ++index) {
        m_drive = OpenDiskCamera(id, index);
        ASSERT_NE(m_drive, INVALID_HANDLE_VALUE) << index;
        EXPECT_EQ(OpenedDrive(), expected[index]) << index;
        EXPECT_EQ(m_bus.OpenHandles(), 1) << "every other drive closed again";
        EXPECT_TRUE(CloseDiskCamera(&m_drive));
        EXPECT_EQ(m_drive, INVALID_HANDLE_VALUE);
    }
    // There are only three recognised drives, so index 3 finds nothing and leaves no handle open.
    // Closing the now invalid handle returns false.
    EXPECT_EQ(OpenDiskCamera(id, 3), INVALID_HANDLE_VALUE);
    EXPECT_EQ(m_bus.OpenHandles(), 0);
    EXPECT_FALSE(CloseDiskCamera(&m_drive));
}

// Drives 1 and 2 fail on every seek or status read, so index 0 falls through to drive 9.
TEST_F(DiskProtocol, TheScanSkipsDrivesThatFailAndStopsAtTheDriveCount) {
    AddCamera(8, 1)->Faults().failSeeks = 100;
    AddCamera(8, 2)->Faults().failStatusReads = 100;
    AddCamera(8, 9);
    AddCamera(8, 20);
    const uint16_t id = FindDiskModel(8)->modelId;
    m_drive = OpenDiskCamera(id, 0);
    EXPECT_EQ(OpenedDrive(), 9);
    CloseDiskCamera(&m_drive);
    EXPECT_EQ(OpenDiskCamera(id, 1), INVALID_HANDLE_VALUE);  // drive 20 is beyond 0..15
    // Passing a drive count of 32 widens the scan, so drive 20 becomes index 1.
    m_drive = OpenDiskCamera(id, 1, 32);                    // type 2 scans 0..31
    EXPECT_EQ(OpenedDrive(), 20);
}

// Every command sector byte for byte: the bytes a command does not list are 0.
TEST_F(DiskProtocol, CommandSectorsByteForByte) {
    // The whole sector is compared, so any stray byte beyond the first four fails the case.
    auto camera = OpenType8();
    struct Case {
        const char* what;
        bool (*send)(HANDLE);
        std::vector<std::vector<int>> heads;  // the first four bytes of each sector
    };
    // The first byte is the opcode: 16 starts, 32 writes and 33 reads. An 8-bit write of 0x1AB
    // carries only 0xAB. A 16-bit write takes two sectors, with byte 1 set to 0 for the address
    // and 1 for the value, each sent high byte first.
    const Case cases[] = {
        {"start", [](HANDLE d) { return SendDiskStart(d); }, {{16, 0, 0, 0}}},
        {"8-bit write", [](HANDLE d) { return WriteDiskRegister8(d, 0x1234, 0x1AB); },
         {{32, 0x12, 0x34, 0xAB}}},
        {"8-bit read", [](HANDLE d) { unsigned char v; return ReadDiskRegister8(d, 0x0102, &v); },
         {{33, 0x01, 0x02, 0}}},
        {"16-bit write", [](HANDLE d) { return WriteDiskRegisterWord(d, 0x3040, 0xBEEF); },
         {{32, 0, 0x30, 0x40}, {32, 1, 0xBE, 0xEF}}},
        {"16-bit read", [](HANDLE d) { uint16_t v; return ReadDiskRegisterWord(d, 0x0202, 0, &v); },
         {{33, 0, 0x02, 0x02}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camera->ClearCommands();
        EXPECT_TRUE(c.send(m_drive));
        const auto sent = camera->Commands();
        ASSERT_EQ(sent.size(), c.heads.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            SimDiskSector expected{};
            for (size_t b = 0; b < 4; ++b) expected[b] = static_cast<unsigned char>(c.heads[i][b]);
            EXPECT_EQ(sent[i], expected) << i;
        }
    }
}

TEST_F(DiskProtocol, RegisterReadsTakeTheirReplyBytes) {
    auto camera = OpenType8();
    camera->SetRegisterByte(0x0102, 0x9C);
    camera->SetRegisterByte(0x0202, 0x12);
    camera->SetRegisterByte(0x0203, 0x34);
    unsigned char byte = 0;
    EXPECT_TRUE(ReadDiskRegister8(m_drive, 0x0102, &byte));
    EXPECT_EQ(byte, 0x9C);
    uint16_t word = 0;
    const DWORD before = m_clock.TimeGetTime();
    // A pause argument of 10 must show up as at least 10 on the simulated clock between the
    // command and the reply.
    EXPECT_TRUE(ReadDiskRegisterWord(m_drive, 0x0202, 10, &word));
    EXPECT_EQ(word, 0x1234);  // byte 258 low, 259 high
    EXPECT_GE(m_clock.TimeGetTime() - before, 10u) << "the pause between command and reply";
    EXPECT_TRUE(WriteDiskRegister8(m_drive, 0x0300, 0x77));
    EXPECT_EQ(camera->RegisterByte(0x0300), 0x77);
}

// Each fault is used up once. A failed write and a failed seek on the first sector each leave no
// command at all, and the third call goes through.
TEST_F(DiskProtocol, ASixteenBitWriteWhoseFirstSectorFailsSendsNoSecond) {
    auto camera = OpenType8();
    camera->SetWriteForm(dv::sim::SimDiskWriteForm::Words);
    camera->Faults().failWrites = 1;
    EXPECT_FALSE(WriteDiskRegisterWord(m_drive, 0x3040, 0x1234));
    EXPECT_TRUE(camera->Commands().empty());
    camera->Faults().failSeeks = 1;
    EXPECT_FALSE(WriteDiskRegisterWord(m_drive, 0x3040, 0x1234));
    EXPECT_TRUE(camera->Commands().empty());
    EXPECT_TRUE(WriteDiskRegisterWord(m_drive, 0x3040, 0x1234));
    EXPECT_EQ(camera->RegisterWord(0x3040), 0x1234);
}

TEST_F(DiskProtocol, PolledFrameRead) {
    auto camera = OpenType8();
    const DWORD bytes = DiskTransferBytes(64, 48, 0);
    std::vector<unsigned char> frame(bytes);
    // The first 3072 bytes hold the whole picture, because 64 * 48 needs no padding.
    ASSERT_TRUE(ReadDiskFramePolled(m_drive, frame.data(), bytes, 3000));
    EXPECT_EQ(std::vector<unsigned char>(frame.begin(), frame.begin() + 64 * 48), camera->Picture(0));
    // Poll count 1: one status read, and a frame not yet ready fails at once.
    const int reads = camera->StatusReads();
    EXPECT_FALSE(ReadDiskFramePolled(m_drive, frame.data(), bytes, 1));
    EXPECT_EQ(camera->StatusReads(), reads + 1);
    EXPECT_EQ(camera->FramesSent(), 1u) << "nothing read from the image area";
    camera->Faults().neverReady = true;
    // When the camera is never ready, 50 polls mean 50 status reads, which with the earlier single
    // poll makes 51.
    EXPECT_FALSE(ReadDiskFramePolled(m_drive, frame.data(), bytes, 50));
    EXPECT_EQ(camera->StatusReads(), reads + 51);
    camera->Faults().neverReady = false;
    camera->Faults().failStatusReads = 1;  // a failed poll ends the read at once
    // The failed status read adds nothing to the count, and the read stops without polling again.
    EXPECT_FALSE(ReadDiskFramePolled(m_drive, frame.data(), bytes, 3000));
    EXPECT_EQ(camera->StatusReads(), reads + 51);
}

TEST_F(DiskProtocol, AShortOrFailedImageReadIsAFailure) {
    auto camera = OpenType8();
    const DWORD bytes = DiskTransferBytes(64, 48, 0);
    std::vector<unsigned char> frame(bytes);
    camera->Faults().shortImageReads = 1;
    // Each fault lasts one read: a short read fails, then a failed read fails, and the third read
    // succeeds.
    EXPECT_FALSE(ReadDiskFramePolled(m_drive, frame.data(), bytes, 3000));
    camera->Faults().failImageReads = 1;
    EXPECT_FALSE(ReadDiskFramePolled(m_drive, frame.data(), bytes, 3000));
    EXPECT_TRUE(ReadDiskFramePolled(m_drive, frame.data(), bytes, 3000));
}

TEST_F(DiskProtocol, DirectFrameReadStartsAndReadsWithoutPolling) {
    auto camera = AddCamera(5, 0);
    camera->SetPicture(64, 48);
    m_drive = OpenDiskCamera(FindDiskModel(5)->modelId, 0);
    ASSERT_NE(m_drive, INVALID_HANDLE_VALUE);
    uint16_t word = 0;
    ASSERT_TRUE(ReadDiskRegisterWord(m_drive, 0, 1, &word));
    EXPECT_EQ(word, 0x2C01);  // the identification word that selects the direct protocol
    const int reads = camera->StatusReads();
    std::vector<unsigned char> frame(DiskTransferBytes(64, 48, 0));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ReadDiskFrameDirect(m_drive, frame.data(), static_cast<DWORD>(frame.size())));
    // The direct read never reads the status. The four commands are the identification read and
    // three starts, and the buffer holds picture 2, the third one sent.
    EXPECT_EQ(camera->StatusReads(), reads);
    EXPECT_EQ(camera->Commands().size(), 4u);  // the read command and three starts
    EXPECT_EQ(camera->Commands().back()[0], 16);
    EXPECT_EQ(std::vector<unsigned char>(frame.begin(), frame.begin() + 64 * 48), camera->Picture(2));
}

TEST_F(DiskProtocol, EveryStepFailsWithoutAnOpenDrive) {
    unsigned char byte = 0;
    uint16_t word = 0;
    std::vector<unsigned char> frame(512);
    DiskSector sector;
    // INVALID_HANDLE_VALUE and a null handle are both rejected by every call, before anything is
    // sent.
    for (HANDLE none : {INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr)}) {
        EXPECT_FALSE(ReadDiskStatus(none, &sector));
        EXPECT_FALSE(SendDiskStart(none));
        EXPECT_FALSE(WriteDiskRegister8(none, 1, 2));
        EXPECT_FALSE(ReadDiskRegister8(none, 1, &byte));
        EXPECT_FALSE(WriteDiskRegisterWord(none, 1, 2));
        EXPECT_FALSE(ReadDiskRegisterWord(none, 1, 0, &word));
        EXPECT_FALSE(ReadDiskFramePolled(none, frame.data(), 512, 3000));
        EXPECT_FALSE(ReadDiskFrameDirect(none, frame.data(), 512));
    }
}

// The transfer is rounded up to a whole 512-byte sector. For example, 2456 * 2058 = 5054448, which
// becomes 5054464. Modes 1 to 3 divide each side by 2, 4 or 8: 1600 by 1200 in mode 2 gives 120000
// bytes, rounded to 120320. Modes 17 and 18 only shrink the image, so the transfer stays full
// size.
TEST(DiskFrameSizes, TransferAndImageSizesPerBinningMode) {
    struct Case {
        int width, height, mode;
        DWORD transfer, image;
    };
    const Case cases[] = {
        {1360, 1024, 0, 1360 * 1024, 1360 * 1024},            // already whole sectors
        {2456, 2058, 0, 2456 * 2058 + 16, 2456 * 2058},       // rounded up to the next sector
        {2456, 2058, 1, 1263616, 1228 * 1029},                // 1263612 rounded up
        {1600, 1200, 2, 120320, 400 * 300},
        {1360, 1024, 3, 22016, 170 * 128},
        {1360, 1024, 17, 1360 * 1024, 680 * 512},             // the camera bins: full transfer
        {1360, 1024, 18, 1360 * 1024, 340 * 256},
        {1360, 1024, 5, 1360 * 1024, 1360 * 1024},            // other modes: unchanged
        {1, 1, 0, 512, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " mode " << c.mode);
        EXPECT_EQ(DiskTransferBytes(c.width, c.height, c.mode), c.transfer);
        EXPECT_EQ(DiskTransferBytes(c.width, c.height, c.mode) % 512, 0u);
        EXPECT_EQ(DiskImageBytes(c.width, c.height, c.mode), c.image);
    }
}

TEST(DiskModels, ModelIdsAndStringsOfTypes2To17) {
    // The ids are indexed by type minus 2. Every model string must be non-empty and free of "DS",
    // which the disk count rejects.
    const uint16_t ids[] = {0x0680, 0x0250, 0x0270, 0x0540, 0x0570, 0x0650, 0x02C0, 0x02E0,
                            0x0300, 0x0630, 0x0700, 0x0790, 0x06D0, 0x0730, 0x06E0, 0x06C0};
    for (int type = 2; type <= 17; ++type) {
        ASSERT_NE(FindDiskModel(type), nullptr) << type;
        EXPECT_EQ(FindDiskModel(type)->type, type);
        EXPECT_EQ(FindDiskModel(type)->modelId, ids[type - 2]) << type;
        EXPECT_FALSE(DiskModelString(type).empty()) << type;
        EXPECT_EQ(DiskModelString(type).find("DS"), std::string::npos) << type;
    }
    EXPECT_EQ(FindDiskModel(1), nullptr);
    EXPECT_EQ(FindDiskModel(18), nullptr);
    // A type without a model gives an empty string.
    EXPECT_EQ(DiskModelString(18), "");
}

}  // namespace
