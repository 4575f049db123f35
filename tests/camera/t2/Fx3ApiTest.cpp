// The FX3 transport over the simulated driver: joining and leaving the shared device table (in
// this process and from a second one), enumeration with instance numbers and its limits, opening,
// and the transfer operations with their headers, completions, time-outs and aborts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "Clock.h"
#include "Fx3DriverIo.h"
#include "WideFormat.h"
#include "camera/t2/Fx3Api.h"
#include "sim/SimFx3Bus.h"
#include "support/Fx3Frames.h"
#include "support/WindowHarness.h"

using dv::Fx3TransferHeader;
using dv::sim::SimFx3Bus;
using dv::sim::SimFx3Camera;
using dv::sim::SimFx3Request;
using testing_support::Fx3Le;
using testing_support::Fx3VendorFrame;

namespace {

// Checks the FX3 transport against a simulated bus and driver. A named shared mapping holds a
// device table: every CFx3Api made under the same name joins it and counts as a user, and the last
// one to leave closes it. Enumeration fills each entry with vendor, product, instance and path.
// Transfers run as begin, wait and finish on an OVERLAPPED whose event the caller owns. The
// second-process test relaunches this executable filtered to Fx3ApiChild, passes the mapping name
// in kChildVar and gets a named event back.
const wchar_t kChildVar[] = L"DV_FX3_TABLE_CHILD";
constexpr uint16_t kPid18 = 0x3020, kPid19 = 0x3040;

// Each fixture takes one name at construction and uses it for every CFx3Api it makes, so the tests
// read and write their own tables.
std::wstring UniqueMappingName() { return testing_support::UniqueFx3MappingName(); }

// The mapping as another process sees it.
bool ReadMapping(const std::wstring& name, Fx3SharedTable* table) {
    // Opens by name only, so this returns false once no CFx3Api holds the mapping. Both handles
    // are closed again, so the read never keeps the mapping alive.
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    if (!mapping) return false;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(Fx3SharedTable));
    if (view) std::memcpy(table, view, sizeof(Fx3SharedTable));
    if (view) UnmapViewOfFile(view);
    CloseHandle(mapping);
    return view != nullptr;
}

// The path of this test executable, which the second-process test starts again as the child.
std::wstring SelfPath() {
    wchar_t p[MAX_PATH];
    GetModuleFileNameW(nullptr, p, MAX_PATH);
    return p;
}

// Keeps the camera's requests of one I/O control code, in the order the driver got them.
std::vector<SimFx3Request> RequestsOf(const SimFx3Camera& camera, DWORD code) {
    std::vector<SimFx3Request> found;
    for (const SimFx3Request& r : camera.Requests())
        if (r.code == code) found.push_back(r);
    return found;
}

// Member order matters: the bus is built before m_io installs it and the clock before m_clockScope
// scopes it. Destruction runs in reverse, so both scopes end before the bus and clock go.
class Fx3Api : public ::testing::Test {
protected:
    Fx3Api() : m_io(m_bus), m_clockScope(m_clock), m_name(UniqueMappingName()) {}

    SimFx3Bus m_bus;
    dv::ScopedFx3DriverIo m_io;
    dv::ManualClock m_clock;
    dv::ScopedClock m_clockScope;
    std::wstring m_name;
};

TEST_F(Fx3Api, TheFirstObjectStartsAnEmptyTableAndCountsItsUsers) {
    {
        CFx3Api first(m_name.c_str());
        ASSERT_TRUE(first.HasSharedView());
        EXPECT_EQ(first.GetUserCount(), 1);
        EXPECT_EQ(first.GetDeviceTableCount(), 0);
        // A free entry reads as product 0, instance -1 and an empty path.
        for (int i = 0; i < kFx3MaxDevices; ++i) {
            const Fx3DeviceEntry e = first.GetDeviceEntry(i);
            EXPECT_EQ(e.productId, 0);
            EXPECT_EQ(e.instance, -1);
            EXPECT_EQ(e.path[0], L'\0');
        }
        Fx3SharedTable shared{};
        // The raw mapping agrees with the counts the object reports.
        ASSERT_TRUE(ReadMapping(m_name, &shared));
        EXPECT_EQ(shared.users, 1);
        EXPECT_EQ(shared.count, 0);
        {
            CFx3Api second(m_name.c_str());
            EXPECT_EQ(second.GetUserCount(), 2);
            ASSERT_TRUE(ReadMapping(m_name, &shared));
            EXPECT_EQ(shared.users, 2);
        }
        ASSERT_TRUE(ReadMapping(m_name, &shared));
        EXPECT_EQ(shared.users, 1);
    }
    // The last user gone, the mapping is gone with it, and a new first user starts empty again.
    m_bus.AddCamera(18);
    {
        CFx3Api api(m_name.c_str());
        EXPECT_EQ(api.EnumerateDevices(), 1);
    }
    // With every earlier object gone the mapping was closed, so this one starts fresh at one user
    // and no entries, although a camera was enumerated just before.
    CFx3Api again(m_name.c_str());
    EXPECT_EQ(again.GetUserCount(), 1);
    EXPECT_EQ(again.GetDeviceTableCount(), 0);
}

// Runs only as the second process: the parent holds a table of three cameras under the name.
TEST(Fx3ApiChild, InheritsTheTableOfTheFirstProcess) {
    wchar_t name[128];
    // Without the variable the test skips, so an ordinary run of the suite passes it; the parent
    // sets the variable to its mapping name.
    if (!GetEnvironmentVariableW(kChildVar, name, 128)) GTEST_SKIP() << "runs as a child only";
    CFx3Api api(name);
    EXPECT_EQ(api.GetUserCount(), 2);
    ASSERT_EQ(api.GetDeviceTableCount(), 3);
    // Indexes follow the parent's enumeration order, so the second camera of the first model is
    // instance 1 at index 2.
    EXPECT_EQ(api.FindDeviceIndex(kPid18, 0), 0);
    EXPECT_EQ(api.FindDeviceIndex(kPid19, 0), 1);
    EXPECT_EQ(api.FindDeviceIndex(kPid18, 1), 2);
    // An rfind at position 0 is a starts-with check on the path's prefix and pid token.
    EXPECT_EQ(std::wstring(api.GetDeviceEntry(2).path).rfind(L"\\\\?\\usb#vid_d5a0&pid_3020#", 0),
              0u);    // Tells the parent that this process did join and check the table.
    // The parent checks this event after the child exits, so a skipped or failed child cannot pass
    // for one that joined.
    HANDLE joined = OpenEventW(EVENT_MODIFY_STATE, FALSE, (std::wstring(name) + L"-joined").c_str());
    ASSERT_NE(joined, nullptr);
    SetEvent(joined);
    CloseHandle(joined);
}

TEST_F(Fx3Api, ASecondProcessInheritsTheTable) {
    m_bus.AddCamera(18);
    m_bus.AddCamera(19);
    m_bus.AddCamera(18);
    CFx3Api api(m_name.c_str());
    ASSERT_EQ(api.EnumerateDevices(), 3);
    // A manual-reset event, created before the launch so the child can open it by name and the
    // signal stays set for the zero-wait check.
    HANDLE joined = CreateEventW(nullptr, TRUE, FALSE, (m_name + L"-joined").c_str());
    ASSERT_NE(joined, nullptr);
    testing_support::LaunchedProgram child(SelfPath(), L"--gtest_filter=Fx3ApiChild.*",
                                           {std::wstring(kChildVar) + L"=" + m_name});
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.WaitForExit(60000), 0u);
    EXPECT_EQ(WaitForSingleObject(joined, 0), WAIT_OBJECT_0);
    CloseHandle(joined);
    Fx3SharedTable shared{};
    ASSERT_TRUE(ReadMapping(m_name, &shared));
    // The child's object left on exit, so only this one still counts as a user.
    EXPECT_EQ(shared.users, 1);  // the child left again
    EXPECT_EQ(shared.count, 3);
}

TEST_F(Fx3Api, CamerasOfOneModelGetInstancesInTheOrderFoundAndAreAddedOnce) {
    auto a = m_bus.AddCamera(18);
    auto other = m_bus.AddCamera(19);
    auto b = m_bus.AddCamera(18);
    CFx3Api api(m_name.c_str());
    ASSERT_EQ(api.EnumerateDevices(), 3);
    // A second enumeration adds no duplicates.
    ASSERT_EQ(api.EnumerateDevices(), 3);
    const struct {
        int index;
        const SimFx3Camera* camera;
        int instance;
    } rows[] = {{0, a.get(), 0}, {1, other.get(), 0}, {2, b.get(), 1}};
    for (const auto& row : rows) {
        const Fx3DeviceEntry e = api.GetDeviceEntry(row.index);
        EXPECT_EQ(e.vendorId, SimFx3Camera::kVendorId);
        EXPECT_EQ(e.productId, row.camera->ProductId());
        EXPECT_EQ(e.instance, row.instance);
        EXPECT_EQ(std::wstring(e.path), row.camera->Path());
    }
    EXPECT_EQ(api.FindDeviceIndex(kPid18, 1), 2);
    EXPECT_EQ(api.FindDeviceIndex(kPid18, 2), -1);
    EXPECT_EQ(api.FindDeviceIndex(0x3030, 0), -1);
    // Free entries hold product 0 and instance -1, yet the lookup finds none, so it passes over
    // free slots.
    EXPECT_EQ(api.FindDeviceIndex(0, -1), -1);  // free entries are nobody's
    Fx3SharedTable shared{};
    ASSERT_TRUE(ReadMapping(m_name, &shared));
    EXPECT_EQ(shared.count, 3);
    const Fx3DeviceEntry third = api.GetDeviceEntry(2);
    // The object's entry and the mapping's match byte for byte.
    EXPECT_EQ(std::memcmp(&shared.entries[2], &third, sizeof(Fx3DeviceEntry)), 0);
}

TEST_F(Fx3Api, AnUnpluggedCameraKeepsItsEntryAndComesBackAsANewInstance) {
    auto first = m_bus.AddCamera(18);
    CFx3Api api(m_name.c_str());
    ASSERT_EQ(api.EnumerateDevices(), 1);
    EXPECT_EQ(api.IsDeviceIndexValid(0), 1);
    m_bus.RemoveCamera(first->Path());
    // An unplugged camera keeps its entry and the count, but its index no longer counts as valid.
    EXPECT_EQ(api.EnumerateDevices(), 1);
    EXPECT_EQ(api.IsDeviceIndexValid(0), 0);
    m_bus.AddCamera(18);  // plugged in again: another path
    // The camera plugged in again is appended as instance 1 instead of taking entry 0 back.
    ASSERT_EQ(api.EnumerateDevices(), 2);
    EXPECT_EQ(api.GetDeviceEntry(1).instance, 1);
    EXPECT_EQ(api.IsDeviceIndexValid(1), 1);
}

TEST_F(Fx3Api, InterfacesThatCannotBeReadOrOpenedAreSkippedAndTheNextOnesStillTried) {
    auto a = m_bus.AddCamera(18);
    auto b = m_bus.AddCamera(19);
    auto c = m_bus.AddCamera(20);
    // Each fault fires once. So the first enumeration lists only c, and the second retries a and
    // b, appending a at index 1.
    m_bus.failDetails = 1;       // the first interface's path
    b->Faults().failOpens = 1;   // the second one's open
    CFx3Api api(m_name.c_str());
    ASSERT_EQ(api.EnumerateDevices(), 1);
    EXPECT_EQ(std::wstring(api.GetDeviceEntry(0).path), c->Path());
    ASSERT_EQ(api.EnumerateDevices(), 3);
    EXPECT_EQ(std::wstring(api.GetDeviceEntry(1).path), a->Path());
    // Every probe, failed or not, closed its handle.
    EXPECT_EQ(m_bus.OpenHandles(), 0);  // every probe closed its handle
}

TEST_F(Fx3Api, AThirtyThirdCameraIsIgnored) {
    std::vector<std::shared_ptr<SimFx3Camera>> cameras;
    // Products cycle through 18 to 43. The test name and its indexes take the table as 32 entries,
    // so index 31 holds cameras[31] and cameras[32] appears nowhere.
    for (int i = 0; i < 33; ++i) cameras.push_back(m_bus.AddCamera(18 + i % 26));
    CFx3Api api(m_name.c_str());
    ASSERT_EQ(api.EnumerateDevices(), kFx3MaxDevices);
    EXPECT_EQ(api.EnumerateDevices(), kFx3MaxDevices);
    EXPECT_EQ(std::wstring(api.GetDeviceEntry(31).path), cameras[31]->Path());
    for (int i = 0; i < kFx3MaxDevices; ++i)
        EXPECT_NE(std::wstring(api.GetDeviceEntry(i).path), cameras[32]->Path());
}

TEST_F(Fx3Api, OpeningOutsideTheTableNeverReachesTheDriver) {
    m_bus.AddCamera(18);
    CFx3Api api(m_name.c_str());
    ASSERT_EQ(api.EnumerateDevices(), 1);
    const int opensBefore = m_bus.OpenCalls();
    // 32 is one past the table, 1 an unfilled entry, -1 and 1000 out of range. The handle starts
    // as non-null so the check proves it is cleared.
    for (int index : {32, 1, -1, 1000}) {
        HANDLE handle = reinterpret_cast<HANDLE>(1);
        EXPECT_EQ(api.OpenDevice(&handle, index, 1), 0) << index;
        EXPECT_EQ(handle, nullptr) << index;
        EXPECT_EQ(api.IsDeviceIndexValid(index), 0) << index;
    }
    EXPECT_EQ(m_bus.OpenCalls(), opensBefore);
    HANDLE handle = nullptr;
    ASSERT_EQ(api.OpenDevice(&handle, 0, 1), 1);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(api.CloseDeviceHandle(&handle), 1);
    EXPECT_EQ(handle, nullptr);
    // Closing a handle that is already null fails and returns 0.
    EXPECT_EQ(api.CloseDeviceHandle(&handle), 0);
    EXPECT_EQ(api.SetInterfaceGuid(nullptr), 0);
}

TEST_F(Fx3Api, OnlyTheInterfaceClassSetIsListed) {
    m_bus.AddCamera(18);
    CFx3Api api(m_name.c_str());
    // With an interface class that no simulated camera has, enumeration lists nothing; going back
    // to the driver's class lists the camera again.
    const GUID other = {0x11111111, 0x2222, 0x3333, {4, 5, 6, 7, 8, 9, 10, 11}};
    ASSERT_EQ(api.SetInterfaceGuid(&other), 1);
    EXPECT_EQ(api.EnumerateDevices(), 0);
    ASSERT_EQ(api.SetInterfaceGuid(&dv::kFx3DriverInterfaceGuid), 1);
    EXPECT_EQ(api.EnumerateDevices(), 1);
}

TEST(Fx3ApiPaths, IdsComeFromTheVidAndPidTokens) {
    const struct {
        const wchar_t* path;
        bool ok;
        uint16_t vid, pid;
    } rows[] = {
        {L"\\\\?\\usb#vid_04b4&pid_00f1#5&1a2b#{328184c5-93e6-49b7-94b8-2ada13aabb39}", true,
         0x04B4, 0x00F1},
        {L"\\\\?\\USB#VID_D5A0&PID_33E0#X#{guid}", true, 0xD5A0, 0x33E0},
        // A longer prefix than usual: fixed character offsets would read the wrong digits.
        {L"\\\\?\\usb#ext#vid_1234&pid_abcd&mi_00#7#{guid}", true, 0x1234, 0xABCD},
        {L"\\\\?\\usb#vid_1234#nopid", false, 0, 0},
        {L"\\\\?\\usb#vid_12&pid_3456#short", false, 0, 0},
        {L"", false, 0, 0},
    };
    // For rows that fail, vid and pid are not checked.
    for (const auto& row : rows) {
        uint16_t vid = 0, pid = 0;
        EXPECT_EQ(CFx3Api::ParseDeviceIds(row.path, &vid, &pid), row.ok) << row.path;
        if (!row.ok) continue;
        EXPECT_EQ(vid, row.vid) << row.path;
        EXPECT_EQ(pid, row.pid) << row.path;
    }
}

// The system's own calls, on an interface class that nothing has and a path that does not exist.
TEST(Fx3ApiWin32, TheSystemListsNothingOfAnUnknownClassAndOpensNoMissingPath) {
    // The system's driver calls replace the simulated bus for this test's scope only.
    dv::ScopedFx3DriverIo io(dv::Win32Fx3Driver());
    CFx3Api api(UniqueMappingName().c_str());
    const GUID nobody = {0x5F1C0D2A, 0x7E33, 0x4B1D, {0x9A, 0x41, 0x0C, 0x6E, 0x52, 0x13, 0x88, 0x07}};
    ASSERT_EQ(api.SetInterfaceGuid(&nobody), 1);
    EXPECT_EQ(api.EnumerateDevices(), 0);
    // Opens through the driver itself, not CFx3Api; a missing path gives INVALID_HANDLE_VALUE, not
    // null.
    HANDLE h = dv::Win32Fx3Driver().Open(L"\\\\?\\usb#vid_d5a0&pid_0001#none#{nobody}", true);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
}

// A camera in the table and an overlapped handle on it, for the transfer operations.
class Fx3Transfer : public Fx3Api {
protected:
    void SetUp() override {
        m_camera = m_bus.AddCamera(18);
        // The window size and the 40 ms frame period set FrameBytes and when each frame comes due
        // on the manual clock.
        m_camera->SetWindow(64, 8);
        m_camera->SetFramePeriodMs(40);
        ASSERT_EQ(m_api.EnumerateDevices(), 1);
        ASSERT_EQ(m_api.OpenDevice(&m_handle, 0, 1), 1);
        // An auto-reset event, so each completion wakes exactly one wait.
        m_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        m_overlapped.hEvent = m_event;
    }
    void TearDown() override {
        m_api.CloseDeviceHandle(&m_handle);
        CloseHandle(m_event);
    }
    // One direct transfer of `size` bytes from endpoint 0x81, waited for up to `waitMs`.
    int ReadDirect(void* out, DWORD size, DWORD waitMs, DWORD* moved) {
        // When the wait runs out, the pipe is aborted and FinishTransfer still runs, so the header
        // is handed back and the overlapped completes before it is used again; the read then
        // counts as failed.
        Fx3HeaderPtr header = m_api.BeginTransfer(m_handle, out, size, 0x81, moved, &m_overlapped);
        if (!m_api.WaitTransfer(&m_overlapped, waitMs)) {
            m_api.AbortPipe(m_handle, 0x81);
            m_api.FinishTransfer(m_handle, std::move(header), &m_overlapped, moved);
            return 0;
        }
        return m_api.FinishTransfer(m_handle, std::move(header), &m_overlapped, moved);
    }

    // Built after the base members, so it joins the mapping under m_name with the simulated driver
    // already installed; SetUp then enumerates and opens on it.
    CFx3Api m_api{m_name.c_str()};
    std::shared_ptr<SimFx3Camera> m_camera;
    HANDLE m_handle = nullptr;
    HANDLE m_event = nullptr;
    OVERLAPPED m_overlapped{};
};

TEST_F(Fx3Transfer, AControlTransferSendsTheFrameAsItIsAndCountsTheHeader) {
    HANDLE plain = nullptr;
    // A second handle, opened with 0 where the fixture's overlapped handle uses 1, for the control
    // transfer.
    ASSERT_EQ(m_api.OpenDevice(&plain, 0, 0), 1);
    std::vector<uint8_t> frame = Fx3VendorFrame(0xC0, 0xB0, 0, 0);
    const std::vector<uint8_t> sent = frame;
    DWORD moved = 0;
    ASSERT_EQ(m_api.ControlTransfer(plain, frame.data(), static_cast<DWORD>(frame.size()), &moved),
              1);
    m_api.CloseDeviceHandle(&plain);
    // The 38-byte header plus the 64 data bytes, filled in place.
    EXPECT_EQ(moved, 38u + 64u);
    const auto info = m_camera->DeviceInfo();
    // The device info lands right after the header; the header's words at 14 and 18 stay zero.
    EXPECT_EQ(std::memcmp(frame.data() + 38, info.data(), 64), 0);
    EXPECT_EQ(Fx3Le(&frame[14], 4), 0u);
    EXPECT_EQ(Fx3Le(&frame[18], 4), 0u);
    const auto log = RequestsOf(*m_camera, dv::kFx3IoctlControlTransfer);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(std::memcmp(log[0].header.data(), sent.data(), 38), 0);
    EXPECT_EQ(log[0].data, std::vector<uint8_t>(sent.begin() + 38, sent.end()));
    // The driver's output size is the whole frame: 38 + 64 = 102.
    EXPECT_EQ(log[0].outSize, 102u);
}

TEST_F(Fx3Transfer, ADirectTransferDoneAtOnceNeedsNoWait) {
    uint8_t header[64] = {};
    DWORD moved = 0;
    const DWORD before = m_clock.TimeGetTime();
    // With a wait of 0 ms and a frame due at once, the transfer completes with no wait and the
    // manual clock does not move.
    ASSERT_EQ(ReadDirect(header, 64, 0, &moved), 1);
    EXPECT_EQ(m_clock.TimeGetTime(), before);
    EXPECT_EQ(moved, 64u);
    // Word 16 of the frame header is the frame size and word 32 the frame number, 1 for the first.
    EXPECT_EQ(Fx3Le(header + 16, 4), m_camera->FrameBytes());
    EXPECT_EQ(Fx3Le(header + 32, 4), 1u);
    // The header the driver got: the endpoint, all else zero (data offset and length 0).
    const auto log = RequestsOf(*m_camera, dv::kFx3IoctlDirectTransfer);
    ASSERT_EQ(log.size(), 1u);
    // Only byte 13, the endpoint, is set.
    std::array<uint8_t, 38> expected{};
    expected[13] = 0x81;
    EXPECT_EQ(log[0].header, expected);
    EXPECT_EQ(log[0].outSize, 64u);
}

TEST_F(Fx3Transfer, AFrameNotYetDueStaysPendingUntilItsTime) {
    std::vector<uint8_t> frame(m_camera->FrameBytes());
    uint8_t header[64];
    DWORD moved = 0;
    // The header first, then the frame itself, whose bytes equal what RenderFrame(1) gives.
    ASSERT_EQ(ReadDirect(header, 64, 0, &moved), 1);
    ASSERT_EQ(ReadDirect(frame.data(), static_cast<DWORD>(frame.size()), 0, &moved), 1);
    EXPECT_EQ(moved, frame.size());
    std::vector<uint8_t> expected;
    m_camera->RenderFrame(1, &expected);
    EXPECT_EQ(frame, expected);

    const DWORD start = m_clock.TimeGetTime();
    Fx3HeaderPtr pending = m_api.BeginTransfer(m_handle, header, 64, 0x81, &moved, &m_overlapped);
    // The clock has not moved since the first frame, so the next is 40 ms away: a 10 ms wait
    // fails, and a 100 ms wait succeeds with the clock exactly 40 ms on.
    EXPECT_EQ(m_api.WaitTransfer(&m_overlapped, 10), 0);  // the next frame is 40 ms away
    EXPECT_EQ(m_api.WaitTransfer(&m_overlapped, 100), 1);
    EXPECT_EQ(m_clock.TimeGetTime() - start, 40u);
    ASSERT_EQ(m_api.FinishTransfer(m_handle, std::move(pending), &m_overlapped, &moved), 1);
    EXPECT_EQ(moved, 64u);
    // The header now carries frame number 2.
    EXPECT_EQ(Fx3Le(header + 32, 4), 2u);
}

TEST_F(Fx3Transfer, AStuckTransferIsAbortedAfterThreeSeconds) {
    m_camera->Faults().stuckTransfers = 1;
    std::vector<uint8_t> buffer(38 + 64, 0);
    // A buffered transfer carries its own header at the start of the buffer: endpoint 0x81, data
    // at offset 38, 64 bytes, 102 in all.
    auto* h = reinterpret_cast<Fx3TransferHeader*>(buffer.data());
    h->endpoint = 0x81;
    h->dataOffset = 38;
    h->dataLength = 64;
    const std::vector<uint8_t> sent = buffer;
    DWORD moved = 12345;
    const DWORD start = m_clock.TimeGetTime();
    // The call gives up after 3000 to 3050 ms on the manual clock and returns 0; the log holds the
    // transfer and then an abort of endpoint 0x81.
    EXPECT_EQ(m_api.TransferWithTimeout(m_handle, buffer.data(), 102, &moved), 0);
    EXPECT_EQ(moved, 12345u);  // nothing written on failure
    const DWORD waited = m_clock.TimeGetTime() - start;
    EXPECT_GE(waited, 3000u);
    EXPECT_LE(waited, 3050u);
    const auto log = m_camera->Requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].code, dv::kFx3IoctlBufferedTransfer);
    EXPECT_EQ(std::memcmp(log[0].header.data(), sent.data(), 38), 0);
    EXPECT_EQ(log[0].outSize, 102u);
    EXPECT_EQ(log[1].code, dv::kFx3IoctlAbortPipe);
    EXPECT_EQ(log[1].data, std::vector<uint8_t>{0x81});
    // The pipe works again after the abort.
    EXPECT_EQ(m_api.TransferWithTimeout(m_handle, buffer.data(), 102, &moved), 1);
    EXPECT_EQ(moved, 38u + 64u);
    EXPECT_EQ(Fx3Le(&buffer[38 + 32], 4), 1u);
}

TEST_F(Fx3Transfer, AStuckDirectTransferFailsItsWaitAndEndsWithTheAbort) {
    m_camera->Faults().stuckTransfers = 1;
    uint8_t header[64];
    DWORD moved = 0;
    Fx3HeaderPtr pending = m_api.BeginTransfer(m_handle, header, 64, 0x81, &moved, &m_overlapped);
    // The wait times out and the abort completes the transfer, so a zero wait then succeeds while
    // FinishTransfer reports failure.
    EXPECT_EQ(m_api.WaitTransfer(&m_overlapped, 3000), 0);
    ASSERT_EQ(m_api.AbortPipe(m_handle, 0x81), 1);
    EXPECT_EQ(m_api.WaitTransfer(&m_overlapped, 0), 1);
    EXPECT_EQ(m_api.FinishTransfer(m_handle, std::move(pending), &m_overlapped, &moved), 0);
}

// On the system clock: the capture side waits for a transfer that never comes while the calling
// side aborts the pipe, as a stop does.
TEST(Fx3ApiThreads, AnAbortFromAnotherThreadEndsAPendingWait) {
    // No manual clock here, so the 60 s bound is real time and only the abort can end the wait
    // soon.
    SimFx3Bus bus;
    dv::ScopedFx3DriverIo io(bus);
    auto camera = bus.AddCamera(18);
    camera->Faults().stuckTransfers = 1;
    CFx3Api api(UniqueMappingName().c_str());
    ASSERT_EQ(api.EnumerateDevices(), 1);
    HANDLE handle = nullptr;
    ASSERT_EQ(api.OpenDevice(&handle, 0, 1), 1);
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    uint8_t header[64];
    DWORD moved = 0;
    Fx3HeaderPtr pending = api.BeginTransfer(handle, header, 64, 0x81, &moved, &overlapped);
    std::atomic<int> waited{-1};
    std::thread capture([&] { waited = api.WaitTransfer(&overlapped, 60000); });
    // The transfer is queued on the camera before the abort, so the abort meets a pending
    // transfer.
    ASSERT_TRUE(camera->IsPending(&overlapped));
    // An object on another mapping aborts the same handle, as the calling side of a stop does.
    CFx3Api caller(UniqueMappingName().c_str());
    EXPECT_EQ(caller.AbortPipe(handle, 0x81), 1);
    capture.join();
    EXPECT_EQ(waited.load(), 1);
    EXPECT_EQ(api.FinishTransfer(handle, std::move(pending), &overlapped, &moved), 0);
    // FinishTransfer leaves the aborted status as the thread's last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    api.CloseDeviceHandle(&handle);
    CloseHandle(overlapped.hEvent);
}

TEST_F(Fx3Transfer, ANonZeroStatusFailsTheTransferAfterAPause) {
    // A bad status fails the transfer after a 1 ms pause on the manual clock, though the byte
    // count is still written.
    m_camera->Faults().badStatus = 1;
    uint8_t header[64];
    DWORD moved = 0;
    const DWORD start = m_clock.TimeGetTime();
    EXPECT_EQ(ReadDirect(header, 64, 0, &moved), 0);
    EXPECT_EQ(moved, 64u);  // the byte count is still written
    EXPECT_EQ(m_clock.TimeGetTime() - start, 1u);
}

TEST_F(Fx3Transfer, AnUnplugEndsAPendingTransfer) {
    uint8_t header[64];
    DWORD moved = 0;
    std::vector<uint8_t> frame(m_camera->FrameBytes());
    ASSERT_EQ(ReadDirect(header, 64, 0, &moved), 1);
    ASSERT_EQ(ReadDirect(frame.data(), static_cast<DWORD>(frame.size()), 0, &moved), 1);
    Fx3HeaderPtr pending = m_api.BeginTransfer(m_handle, header, 64, 0x81, &moved, &m_overlapped);
    // Unplugging completes the pending transfer: the wait succeeds, FinishTransfer fails, and
    // later queries on the handle fail too.
    m_camera->Unplug();
    EXPECT_EQ(m_api.WaitTransfer(&m_overlapped, 0), 1);
    EXPECT_EQ(m_api.FinishTransfer(m_handle, std::move(pending), &m_overlapped, &moved), 0);
    DWORD word = 0;
    EXPECT_EQ(m_api.QueryDevice(m_handle, &word), 0);
}

TEST_F(Fx3Transfer, ResetsAndTheQuerySendTheirBytes) {
    // The query reads the word back. The log shows it sent four zero bytes expecting four back,
    // the pipe reset sent the endpoint byte, and the port reset sent no data.
    m_camera->SetQueryWord(0x01020304);
    DWORD word = 0;
    ASSERT_EQ(m_api.QueryDevice(m_handle, &word), 1);
    EXPECT_EQ(word, 0x01020304u);
    ASSERT_EQ(m_api.ResetPipe(m_handle, 0x81), 1);
    ASSERT_EQ(m_api.ResetPort(m_handle), 1);
    const auto log = m_camera->Requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].code, dv::kFx3IoctlQuery);
    EXPECT_EQ(log[0].data, std::vector<uint8_t>(4, 0));
    EXPECT_EQ(log[0].outSize, 4u);
    EXPECT_EQ(log[1].code, dv::kFx3IoctlResetPipe);
    EXPECT_EQ(log[1].data, std::vector<uint8_t>{0x81});
    EXPECT_EQ(log[2].code, dv::kFx3IoctlResetPort);
    EXPECT_TRUE(log[2].data.empty());
}

}  // namespace
