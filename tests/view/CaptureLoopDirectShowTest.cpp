// The DirectShow frame callback: each buffer goes into the display slot, cut to the slot's size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <mmsystem.h>

#include "tests/view/ImageDlgFixture.h"

namespace {

// Processing that leaves pixels as they are: gamma 100 and identity tone tables.
inline void NeutralPicture(CCameraUnit& unit) {
    unit.m_Gamma = 100;
    for (auto& lut : unit.m_ToneLut8)
        for (int i = 0; i < 256; ++i) lut[i] = static_cast<uint8_t>(i);
}

class DirectShowCallbackTest : public ImageDlgTest {
protected:
    void SetUp() override {
        ImageDlgTest::SetUp();
        Unit().m_Type = 1;  // DirectShow device: 24-bit frames straight into the display slot
        Unit().m_Color = 2;
        NeutralPicture(Unit());
        ASSERT_EQ(1, dlg.m_ringDisplay[0].Create(8, 4, 24));
        slotBytes = dlg.m_ringDisplay[0].BufferSize();
    }
    std::vector<BYTE> Slot() const {
        const CDibImage& s = dlg.m_ringDisplay[0];
        return std::vector<BYTE>(s.m_pBits, s.m_pBits + s.BufferSize());
    }
    size_t slotBytes = 0;
};

TEST_F(DirectShowCallbackTest, LongBufferIsCutToTheSlot) {
    std::vector<BYTE> buffer(slotBytes + 100);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<BYTE>(i * 7);
    EXPECT_EQ(S_OK, dlg.BufferCB(0.0, buffer.data(), static_cast<LONG>(buffer.size())));
    const std::vector<BYTE> slot = Slot();
    ASSERT_EQ(slotBytes, slot.size());
    EXPECT_EQ(0, std::memcmp(slot.data(), buffer.data(), slotBytes));
    EXPECT_EQ(1, dlg.m_nDisplayFrames.load());
}

TEST_F(DirectShowCallbackTest, ShortBufferFillsOnlyTheFirstBytes) {
    std::memset(dlg.m_ringDisplay[0].m_pBits, 0x5A, slotBytes);
    std::vector<BYTE> buffer(10, 0x11);
    EXPECT_EQ(S_OK, dlg.BufferCB(0.0, buffer.data(), static_cast<LONG>(buffer.size())));
    const std::vector<BYTE> slot = Slot();
    for (size_t i = 0; i < slot.size(); ++i) ASSERT_EQ(i < 10 ? 0x11 : 0x5A, slot[i]) << i;
}

TEST_F(DirectShowCallbackTest, NothingHappensWithoutABufferOrASlot) {
    std::memset(dlg.m_ringDisplay[0].m_pBits, 0x5A, slotBytes);
    EXPECT_EQ(S_OK, dlg.BufferCB(0.0, nullptr, 100));
    BYTE one = 1;
    EXPECT_EQ(S_OK, dlg.BufferCB(0.0, &one, 0));
    EXPECT_EQ(0x5A, Slot()[0]);
    dlg.m_ringDisplay[0].Destroy();
    EXPECT_EQ(S_OK, dlg.BufferCB(0.0, &one, 1));
    EXPECT_EQ(0, dlg.m_nDisplayFrames.load());
}

// The DirectShow road runs no pipeline thread: the status bar still gets its rates while it is
// live, and none once it is stopped.
TEST_F(DirectShowCallbackTest, StatusBarShowsTheRatesOfTheRunningDevice) {
    theApp.m_nCurCamera = 0;
    cam.frameRate = 29.97;
    ASSERT_EQ(1, dlg.StartCapture());
    dlg.m_dwDisplayFpsStart = timeGetTime() - 2000;
    BYTE one = 1;
    ASSERT_EQ(S_OK, dlg.BufferCB(0.0, &one, 1));  // one frame closes a rate window of 2 s
    dlg.HeartbeatTick();
    EXPECT_EQ(std::wstring(L"0.5 fps"), dlg.m_szDisplayFps);
    EXPECT_EQ(std::wstring(L"30.0 fps"), dlg.m_szCameraFps);
    dlg.StopCapture();
    dlg.HeartbeatTick();
    EXPECT_EQ(std::wstring(L"0.0 fps"), dlg.m_szDisplayFps);
    EXPECT_EQ(std::wstring(L"0.0 fps"), dlg.m_szCameraFps);
}

}  // namespace
