// The video converter head of product id 0x3130: no sensor controls, only a framed text exchange
// with the converter (UserDataAccess): [length + 1, 0x02, TEXT, 0x03] out over I2C after a
// request to send in FPGA register 57, replies announced in FPGA registers 3 and 4 and ending in
// 0x06 (reported as "o") or 0x05 ("n").
#pragma once
#include "camera/t2/heads/SensorCommon.h"

class CSensorPid3130 : public CSensorCommon {
public:
    static constexpr int kMaxText = 8;
    static constexpr int kReplyCapacity = 64;
    static constexpr int kUserDataSend = 0, kUserDataReceive = 1;

    explicit CSensorPid3130(CControllerBase* controller = nullptr, uint8_t i2cAddress = 0x42);

    int IsReady() override { return 1; }
    int Init() override { return 1; }
    int SetBitMode16(int) override { return 1; }
    // The window is the converter's own: neither set nor reported.
    int GetWindow(int* x, int* width, int* y, int* height, int* binning) override {
        return CSensorBase::GetWindow(x, width, y, height, binning);
    }
    // Mode 0: data holds the length (at most 8) and the text; mode 1: data (64 bytes) takes the
    // reply.
    int UserDataAccess(int mode, void* data) override;

private:
    int SendFrame(const uint8_t* frame, int length);
    int WaitAcknowledgement();
    // The reply into buffer (kReplyCapacity + 1 bytes); its length, 0 when none came.
    int ReceiveFrame(uint8_t* buffer);
};
