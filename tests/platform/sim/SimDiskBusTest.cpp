// The simulated disks of the disk-class cameras: the environment's camera list, the drive names
// and handles, the status sector, the command sectors in both write forms, the paced image area
// in the models' layouts, the disk list behind the registry seam, and the injected faults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "DiskDriveIo.h"
#include "DiskEnumRegistry.h"
#include "sim/SimDiskBus.h"

using dv::sim::SimDiskBus;
using dv::sim::SimDiskCamera;
using dv::sim::SimDiskSector;
using dv::sim::SimDiskWriteForm;

namespace {

// Reads the environment's list once, before anything else of this program asks for it.
TEST(SimDiskEnvironment, TheListMakesOneCameraPerDiskCodeBehindASystemDisk) {
    dv::ScopedDiskDriveIo drives(nullptr);
    dv::ScopedDiskEnumRegistry registry(nullptr);
    // DRAVION_SIMULATE is set only around the CurrentDiskDriveIo call that reads it, and it is
    // cleared right after so no other test sees it.
    SetEnvironmentVariableA("DRAVION_SIMULATE", "8, 67,2,18,abc,17");
    dv::IDiskDriveIo& io = dv::CurrentDiskDriveIo();
    SetEnvironmentVariableA("DRAVION_SIMULATE", nullptr);
    // The simulated bus serves as the disk IO and, as checked below, also as the disk-enumeration
    // registry.
    auto* bus = dynamic_cast<SimDiskBus*>(&io);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(static_cast<dv::IDiskEnumRegistry*>(bus), &dv::CurrentDiskEnumRegistry());
    const auto disks = bus->Drives();
    ASSERT_EQ(disks.size(), 5u);  // system disk, 8, two disks of 2, 17
    // Of the listed codes only 8, 2 and 17 make disks, and 2 makes two of them. 67, 18 and the
    // non-number abc add none, and drive 0 is the system disk.
    const int types[] = {0, 8, 2, 2, 17};
    for (size_t i = 0; i < disks.size(); ++i) {
        EXPECT_EQ(disks[i]->Drive(), static_cast<int>(i));
        EXPECT_EQ(disks[i]->Type(), types[i]) << i;
    }
    // The two disks of type 2 are told apart by Part, 0 then 1.
    EXPECT_EQ(disks[2]->Part(), 0);
    EXPECT_EQ(disks[3]->Part(), 1);
    const auto list = bus->DiskList();
    ASSERT_EQ(list.size(), 5u);
    // Each camera entry carries both texts searched for and not the third. The system disk's entry
    // at 0 lacks the first.
    for (size_t i = 1; i < list.size(); ++i) {
        EXPECT_NE(list[i].find("VELMOR"), std::string::npos) << list[i];
        EXPECT_NE(list[i].find("USB3.0"), std::string::npos) << list[i];
        EXPECT_EQ(list[i].find("DS"), std::string::npos) << list[i];
    }
    EXPECT_EQ(list[0].find("VELMOR"), std::string::npos);
    // The simulation is the whole disk world: other names fail.
    EXPECT_EQ(io.Open(L"\\\\.\\PhysicalDrive9"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(io.Open(L"C:\\Windows\\win.ini"), INVALID_HANDLE_VALUE);
}

TEST(SimDiskEnvironment, DriverServiceKeysCountTheListedUsb2Cameras) {
    SimDiskBus bus;
    // The list's 67, 67 and 70 give the 3 and the two keys below, while 3 and 18 add nothing to
    // the count.
    EXPECT_EQ(bus.AddServiceCountsFromList("67, 3,67,70,18"), 3);
    const struct {
        const char* key;
        DWORD count;
    } rows[] = {{"VlmU267", 2}, {"vlmu270", 1}};  // compared without case
    for (const auto& r : rows) {
        HKEY key = nullptr;
        ASSERT_EQ(bus.OpenKey(HKEY_LOCAL_MACHINE, r.key, KEY_READ, &key), ERROR_SUCCESS) << r.key;
        DWORD count = 0, size = sizeof(count), type = 0;
        EXPECT_EQ(bus.QueryValue(key, "Count", &type, reinterpret_cast<BYTE*>(&count), &size), ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(count, r.count) << r.key;
        // The key holds only Count, with no numbered value.
        EXPECT_EQ(bus.QueryValue(key, "0", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(bus.CloseKey(key), ERROR_SUCCESS);
    }
    HKEY key = nullptr;
    EXPECT_EQ(bus.OpenKey(HKEY_LOCAL_MACHINE, "VlmU268", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // Every key opened in the loop was closed, so none stays open.
    EXPECT_EQ(bus.OpenKeys(), 0);
}

class SimDisk : public ::testing::Test {
protected:
    // m_clock is declared before m_clockScope and m_bus after it, so the scope installs a clock
    // that is already built, and the bus is made and destroyed while that scope holds.
    SimDisk() : m_clockScope(m_clock) {}
    // The destructor body runs before the members are destroyed, so the last opened handle is
    // closed while the bus still exists.
    ~SimDisk() override {
        if (m_handle != INVALID_HANDLE_VALUE) m_bus.Close(m_handle);
    }

    // Adds a camera of `type` at `drive`, keeps the first disk it makes and opens that drive for
    // the helpers below. A later call replaces m_handle.
    std::shared_ptr<SimDiskCamera> Camera(int type, int drive = 0) {
        auto camera = m_bus.AddCamera(type, drive).front();
        m_handle = m_bus.Open((L"\\\\.\\PhysicalDrive" + std::to_wstring(drive)).c_str());
        return camera;
    }
    // The disk's sectors sit at fixed offsets: status at 0x20000, commands one sector later at
    // 0x20200, and the image from 0x20400. Each helper seeks first and then moves whole 512-byte
    // sectors.
    SimDiskSector Status() {
        SimDiskSector sector{};
        DWORD done = 0;
        EXPECT_TRUE(m_bus.Seek(m_handle, 0x20000));
        EXPECT_TRUE(m_bus.Read(m_handle, sector.data(), 512, &done));
        EXPECT_EQ(done, 512u);
        return sector;
    }
    // The command sector is zero past the given head bytes.
    bool Command(std::initializer_list<int> head) {
        SimDiskSector sector{};
        int i = 0;
        for (int b : head) sector[i++] = static_cast<unsigned char>(b);
        DWORD done = 0;
        return m_bus.Seek(m_handle, 0x20200) && m_bus.Write(m_handle, sector.data(), 512, &done);
    }
    std::vector<unsigned char> Image(DWORD bytes) {
        std::vector<unsigned char> data(bytes);
        DWORD done = 0;
        EXPECT_TRUE(m_bus.Seek(m_handle, 0x20400));
        EXPECT_TRUE(m_bus.Read(m_handle, data.data(), bytes, &done));
        EXPECT_EQ(done, bytes);
        return data;
    }

    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    SimDiskBus m_bus;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

TEST_F(SimDisk, StatusSectorCarriesSignatureModelIdAndReplies) {
    auto camera = Camera(5);
    SimDiskSector s = Status();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.data()), 26), "VELMOR USB 3.0 Camera V1.0");
    // The model id is stored low byte first, 0x40 | 0x05 << 8 = 0x0540 for type 5.
    EXPECT_EQ(s[26], 0x40);
    EXPECT_EQ(s[27], 0x05);
    EXPECT_EQ(s[256], 0);  // not started: no frame
    camera->SetRegisterByte(0x3040, 0xAB);
    camera->SetRegisterByte(0x3041, 0xCD);
    // Command 33 reads a register. In the 8-bit form {33, high, low, 0} the byte comes back at
    // 257.
    ASSERT_TRUE(Command({33, 0x30, 0x40, 0}));  // as an 8-bit read
    EXPECT_EQ(Status()[257], 0xAB);
    // In the 16-bit form {33, 0, high, low}, the word 0xABCD, with 0x3040 high and 0x3041 low, is
    // replied at 258 low byte first.
    ASSERT_TRUE(Command({33, 0, 0x30, 0x40}));  // as a 16-bit read
    s = Status();
    EXPECT_EQ(s[258], 0xCD);
    EXPECT_EQ(s[259], 0xAB);
    // A changed signature and model id show in the next status read.
    camera->SetSignature("VELMOR USB 3.0 Camera V2.7");
    camera->SetModelId(0x1234);
    s = Status();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.data()), 26), "VELMOR USB 3.0 Camera V2.7");
    EXPECT_EQ(s[26] | s[27] << 8, 0x1234);
}

TEST_F(SimDisk, WriteFormsOfTheRegisterCommands) {
    auto camera = Camera(4);  // two 8-bit writes per 16-bit value
    // Command 32 in the byte form {32, high, low, value} writes one byte.
    ASSERT_TRUE(Command({32, 0x30, 0x5E, 0x7F}));
    EXPECT_EQ(camera->RegisterByte(0x305E), 0x7F);
    camera->SetWriteForm(SimDiskWriteForm::Words);
    // In the word form, a 0 in the second byte sets the address and a 1 writes the value to it.
    ASSERT_TRUE(Command({32, 0, 0x30, 0x40}));
    EXPECT_EQ(camera->RegisterWord(0x3040), 0);  // the address alone writes nothing
    ASSERT_TRUE(Command({32, 1, 0x12, 0x34}));
    EXPECT_EQ(camera->RegisterWord(0x3040), 0x1234);
    ASSERT_TRUE(Command({32, 1, 0x56, 0x78}));  // a value without an address is dropped
    EXPECT_EQ(camera->RegisterWord(0x3040), 0x1234);
    // Commands records every command sector as written, the dropped one included. [1][2] is the
    // address's high byte in the second command.
    ASSERT_EQ(camera->Commands().size(), 4u);
    EXPECT_EQ(camera->Commands()[1][2], 0x30);
}

TEST_F(SimDisk, TheIdentificationWordDecidesTheWriteFormOfType3) {
    auto camera = Camera(3);
    // With this identification word the camera takes the word form, and once the word is cleared
    // it takes the byte form.
    EXPECT_EQ(camera->RegisterWord(0), 0x1801);
    ASSERT_TRUE(Command({32, 0, 0x00, 0x35}));
    ASSERT_TRUE(Command({32, 1, 0x00, 0x3F}));
    EXPECT_EQ(camera->RegisterWord(0x35), 0x3F);
    camera->SetIdentificationWord(0);
    ASSERT_TRUE(Command({32, 0x00, 0x35, 0x11}));
    EXPECT_EQ(camera->RegisterByte(0x35), 0x11);
}

TEST_F(SimDisk, FramesArePacedAndFlaggedReady) {
    auto camera = Camera(8);  // streams without a start command
    camera->SetPicture(64, 48);
    const DWORD period = camera->FramePeriodMs();
    const DWORD start = m_clock.TimeGetTime();
    // The loop polls status until byte 256 shows a ready frame. The cap of 1000 polls ends it if
    // none comes.
    int polls = 0;
    while (Status()[256] != 1 && polls < 1000) ++polls;
    EXPECT_GE(m_clock.TimeGetTime() - start, period);  // each poll costs time
    EXPECT_LT(polls, 1000);
    // 64 × 48 one-byte samples make 3072 bytes, exactly six sectors, and reading them takes the
    // frame.
    const auto frame = Image(64 * 48);
    EXPECT_EQ(Status()[256], 0);  // taken: the next one is not due yet
    EXPECT_EQ(camera->FramesSent(), 1u);
    // The frame read equals the camera's picture 0, so the first frame sent is frame 0.
    EXPECT_EQ(frame, camera->Picture(0));
    EXPECT_NE(camera->Picture(0), camera->Picture(40));  // the chart moves
}

TEST_F(SimDisk, CamerasThatNeedTheStartCommandSendNothingBefore) {
    auto camera = Camera(12);
    EXPECT_FALSE(camera->Streaming());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Status()[256], 0);
    // Command 16 starts the stream, and Starts counts it.
    ASSERT_TRUE(Command({16}));
    EXPECT_TRUE(camera->Streaming());
    EXPECT_EQ(camera->Starts(), 1);
}

TEST_F(SimDisk, LayoutsOfTheImageArea) {
    {  // padded rows: 672 bytes per row, the picture in the first columns
        auto camera = Camera(7, 0);
        // A picture of 656 × 494 in rows of 672 needs 331,968 bytes. 331,968 mod 512 is 192, so
        // the read is rounded up by 320 to 332,288 bytes, 649 whole sectors.
        const auto frame = Image(672 * 494 + 512 - (672 * 494) % 512);
        const auto picture = camera->Picture(0);
        for (int row : {0, 100, 493}) {
            EXPECT_EQ(0, std::memcmp(&frame[row * 672], &picture[row * 656], 656)) << row;
            // Byte 660 lies in the 16 padding bytes past the 656 picture bytes and must be zero.
            EXPECT_EQ(frame[row * 672 + 660], 0) << row;
        }
    }
    {  // dual tap: byte pairs from the left edge and the right edge
        auto camera = Camera(12, 1);
        camera->SetPicture(6, 2);
        ASSERT_TRUE(Command({16}));
        const auto frame = Image(512);
        const auto p = camera->Picture(0);
        // Row 1 starts at 6 in both buffers. Its bytes come in the order 0, 5, 1, 4, 2, 3, pairing
        // columns from the outside in.
        const int expect[6] = {0, 5, 1, 4, 2, 3};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(frame[6 + i], p[6 + expect[i]]) << i;
    }
    {  // half frames: first then second, both tagged with the frame
        auto camera = Camera(17, 2);
        camera->SetPicture(32, 32);
        ASSERT_TRUE(Command({16}));
        const int tags[4] = {0x00, 0x0F, 0x10, 0x1F};
        // Each Image call takes the next half frame, so four reads walk the halves of two frames.
        for (int t : tags) EXPECT_EQ(Image(512)[0], t);
    }
    {  // type 2: the frame number in the first byte, the second disk's odd
        // Type 2 makes two disks, drives 4 and 5, and the handle opened for drive 5 replaces the
        // one in m_handle.
        auto disks = m_bus.AddCamera(2, 4);
        ASSERT_EQ(disks.size(), 2u);
        EXPECT_EQ(disks[1]->Drive(), 5);
        m_handle = m_bus.Open(L"\\\\.\\PhysicalDrive5");
        disks[1]->SetPicture(32, 16);
        ASSERT_TRUE(Command({16}));
        EXPECT_EQ(Image(512)[0], 1);
        EXPECT_EQ(Image(512)[0], 3);
    }
}

TEST_F(SimDisk, FaultsAndRawDiskRules) {
    auto camera = Camera(8);
    camera->SetPicture(32, 32);
    // done starts at 1 to show that the failed read clears it.
    DWORD done = 1;
    unsigned char sector[512];
    ASSERT_TRUE(m_bus.Seek(m_handle, 0x20000));
    EXPECT_FALSE(m_bus.Read(m_handle, sector, 100, &done));  // not whole sectors
    EXPECT_EQ(done, 0u);
    camera->Faults().failSeeks = 1;
    // failSeeks = 1 fails one seek only, and the next one succeeds.
    EXPECT_FALSE(m_bus.Seek(m_handle, 0x20000));
    EXPECT_TRUE(m_bus.Seek(m_handle, 0x20400));
    camera->Faults().shortImageReads = 1;
    std::vector<unsigned char> frame(1024);
    EXPECT_TRUE(m_bus.Read(m_handle, frame.data(), 1024, &done));
    // shortImageReads = 1 makes one image read return 512 of the 1024 bytes asked for.
    EXPECT_EQ(done, 512u);
    camera->Faults().neverReady = true;
    // With neverReady set, no poll shows a frame.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Status()[256], 0);
    camera->Unplug();
    // After Unplug, reads on the open handle fail and the drive cannot be opened again, yet the
    // handle already open still counts.
    EXPECT_FALSE(m_bus.Read(m_handle, sector, 512, &done));
    EXPECT_EQ(m_bus.Open(L"\\\\.\\PhysicalDrive0"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(m_bus.OpenHandles(), 1);
}

TEST_F(SimDisk, ATransferAtAnotherThreadsFilePointerIsCounted) {
    Camera(8);
    // The seek comes from this thread and the read from another thread at the pointer this one
    // set, which counts one interleaved step. Status seeks on its own thread first, so the count
    // stays 1.
    ASSERT_TRUE(m_bus.Seek(m_handle, 0x20000));
    std::thread([&] {
        unsigned char sector[512];
        DWORD done = 0;
        m_bus.Read(m_handle, sector, 512, &done);
    }).join();
    EXPECT_EQ(m_bus.InterleavedSteps(), 1);
    Status();
    EXPECT_EQ(m_bus.InterleavedSteps(), 1);
}

TEST_F(SimDisk, DiskListThroughTheRegistryCalls) {
    m_bus.AddPlainDisk();
    m_bus.AddCamera(9);
    HKEY key = nullptr;
    // The list key answers only under HKEY_LOCAL_MACHINE.
    EXPECT_NE(m_bus.OpenKey(HKEY_CURRENT_USER, dv::kDiskEnumKey, KEY_READ, &key), ERROR_SUCCESS);
    ASSERT_EQ(m_bus.OpenKey(HKEY_LOCAL_MACHINE, dv::kDiskEnumKey, KEY_READ, &key), ERROR_SUCCESS);
    DWORD count = 0, size = sizeof(count), type = 0;
    ASSERT_EQ(m_bus.QueryValue(key, "Count", &type, reinterpret_cast<BYTE*>(&count), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    // The plain disk and the type 9 camera make a Count of 2, with values 0 and 1.
    EXPECT_EQ(count, 2u);
    char text[256] = {};
    // Four bytes are too few for the entry text, so the query answers ERROR_MORE_DATA.
    size = 4;
    EXPECT_EQ(m_bus.QueryValue(key, "1", nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_MORE_DATA);
    size = sizeof(text);
    ASSERT_EQ(m_bus.QueryValue(key, "1", &type, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The returned size counts the terminating zero.
    EXPECT_EQ(size, std::strlen(text) + 1);
    EXPECT_NE(std::strstr(text, "U3D-09"), nullptr) << text;
    EXPECT_EQ(m_bus.QueryValue(key, "2", nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_FILE_NOT_FOUND);
    // A count of -1 takes the Count value away.
    m_bus.SetCountValue(-1);
    EXPECT_EQ(m_bus.QueryValue(key, "Count", nullptr, reinterpret_cast<BYTE*>(&count), &size),
              ERROR_FILE_NOT_FOUND);
    // OpenKeys counts the keys opened and not yet closed.
    EXPECT_EQ(m_bus.OpenKeys(), 1);
    EXPECT_EQ(m_bus.CloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(m_bus.OpenKeys(), 0);
    m_bus.SetKeyMissing(true);
    EXPECT_EQ(m_bus.OpenKey(HKEY_LOCAL_MACHINE, dv::kDiskEnumKey, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
}

}  // namespace
