// A capture start of the image window on a simulated type-75 camera: the start-up table goes to
// the camera after the device is selected and before the capture window is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "camera/StartupRegisterTables.h"
#include "camera/usb2/FirstLineCcdModels.h"
#include "camera/usb2/FirstLineCmosModels.h"
#include "tests/view/SimCameraFixture.h"

namespace {

class StartupRegistersSim : public usb2test::Usb2SimTest {
protected:
    void TearDown() override {
        dlg.StopCapture();
        if (theApp.m_pPrimaryView == &dlg) theApp.m_pPrimaryView = nullptr;
        CCameraUnit& unit = theApp.m_Camera[0];
        unit.DestroyAdapter();
        ResetCameraRecord(unit);
    }
    TestImageDlg dlg;
};

TEST_F(StartupRegistersSim, TypeSeventyFiveTableGoesBetweenSelectionAndWindow) {
    auto camera = m_bus.AddCamera(75, 0);
    camera->ClearCalls();
    CCameraUnit& unit = theApp.m_Camera[0];
    ResetCameraRecord(unit);
    unit.m_pUsb2Camera = new CModel75Sdk;
    unit.m_Type = 75;
    unit.m_SizeEH = 640;
    unit.m_SizeEV = 480;
    unit.m_DisplayMode = 1;
    ASSERT_EQ(dlg.StartCapture(), 1);
    dlg.StopCapture();

    // Packets in order: 'i' for the initialise command, 'w' for a register write.
    struct Event {
        char kind;
        int address, value;
    };
    std::vector<Event> events;
    for (const dv::sim::SimPacket& p : camera->SentPackets()) {
        if (p[0] == 6) events.push_back({'i', 0, 0});
        if (p[0] == 4) events.push_back({'w', p[1] << 8 | p[2], p[3]});
    }
    const StartupTable* table = FindStartupTable(75);
    ASSERT_NE(table, nullptr);
    std::vector<RegisterWrite> expected(static_cast<size_t>(table->writeCount));
    ASSERT_EQ(ExpandStartupWrites(*table, expected.data(), table->writeCount), 102);

    // Find the halt that is followed by the whole table.
    size_t at = events.size();
    for (size_t i = 0; i + expected.size() < events.size(); ++i) {
        if (events[i].kind != 'i') continue;
        bool match = true;
        for (size_t k = 0; k < expected.size() && match; ++k) {
            const Event& e = events[i + 1 + k];
            match = e.kind == 'w' && e.address == static_cast<int>(expected[k].address) &&
                    e.value == static_cast<int>(expected[k].value);
        }
        if (match) {
            at = i;
            break;
        }
    }
    ASSERT_LT(at, events.size()) << "the table was not sent after a halt";
    // The selection (its own initialise command and start-up writes, at construction or at the
    // start) came first...
    EXPECT_TRUE(std::any_of(events.begin(), events.begin() + static_cast<long>(at),
                            [](const Event& e) { return e.kind == 'i'; }));
    // ...and the capture window's resolution programme (mode 5 for 480 lines) comes after.
    const size_t after = at + 1 + expected.size();
    ASSERT_LT(after, events.size());
    EXPECT_EQ(events[after].kind, 'w');
    EXPECT_EQ(events[after].address, 0x3008);
    EXPECT_EQ(events[after].value, 0x82);
}

// Type 79's table goes to the timing generator right after the halt, each value cut to its
// register's width.
TEST_F(StartupRegistersSim, TypeSeventyNineTableGoesToTheTimingGeneratorAfterTheHalt) {
    auto camera = m_bus.AddCamera(79, 0);
    camera->ClearCalls();
    CCameraUnit& unit = theApp.m_Camera[0];
    ResetCameraRecord(unit);
    unit.m_pUsb2Camera = new CModel79Sdk;
    unit.m_Type = 79;
    unit.m_SizeEH = 640;
    unit.m_SizeEV = 480;
    unit.m_DisplayMode = 1;
    ASSERT_EQ(dlg.StartCapture(), 1);
    dlg.StopCapture();

    // Timing writes as (address, data) and the halts as (-1, 0), in order.
    std::vector<std::pair<int, int>> events;
    for (const dv::sim::SimPacket& p : camera->SentPackets()) {
        if (p[0] == 6) events.push_back({-1, 0});
        if (p[0] != 4 || (p[1] != 16 && p[1] != 26 && p[1] != 32)) continue;
        const uint32_t word = p[2] | p[3] << 8 | p[4] << 16 | static_cast<uint32_t>(p[5]) << 24;
        const int width = p[1] - 10;
        events.push_back({static_cast<int>(word & 1023),
                          static_cast<int>((word >> 10) & ((1u << width) - 1))});
    }
    const StartupTable* table = FindStartupTable(79);
    ASSERT_NE(table, nullptr);
    std::vector<RegisterWrite> expected(static_cast<size_t>(table->writeCount));
    const int count = ExpandStartupWrites(*table, expected.data(), table->writeCount);
    ASSERT_GT(count, 0);
    expected.resize(static_cast<size_t>(count));
    auto widthOf = [](int address) { return address < 192 ? 6 : address < 384 ? 16 : 22; };
    bool found = false;
    for (size_t i = 0; i + expected.size() < events.size() && !found; ++i) {
        if (events[i].first != -1) continue;
        found = true;
        for (size_t k = 0; k < expected.size() && found; ++k) {
            const int a = static_cast<int>(expected[k].address);
            const int v = static_cast<int>(expected[k].value & ((1u << widthOf(a)) - 1));
            found = events[i + 1 + k] == std::make_pair(a, v);
        }
    }
    EXPECT_TRUE(found) << "the table was not sent after a halt";
}

}  // namespace
