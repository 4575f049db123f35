/*
 * Gives the Nox CMOS models their shared behaviour on top of the Nox base. Selection opens the
 * device, sends the init command, runs the model's InitSensor, sets a full-sensor window and then
 * calls the model's ResetAfterSelect. Depth, clock and trigger go through FPGA registers, while
 * the mirrors only store flags. The window helpers keep the requested window and the sensor window
 * words in members, which the getters and the models read back.
 */
#include "camera/usb2/nox/NoxCmosSdk.h"

#include "Clock.h"


CNoxCmosSdk::CNoxCmosSdk(int sensorWidth, int sensorHeight, int depth16, int depth8)
    : m_nSensorWidth(sensorWidth), m_nSensorHeight(sensorHeight), m_nDepth16(depth16),
      m_nDepth8(depth8) {}

void CNoxCmosSdk::Wait(DWORD ms) { dv::CurrentClock().Sleep(ms); }

// The programme runs at every selection; the results of its steps are not looked at.
int CNoxCmosSdk::SelectDevice(int deviceNumber, int) {
    // An OpenDevice failure returns its own code before any command goes out.
    const int opened = OpenDevice(deviceNumber);
    if (opened != USB2_OK) return opened;
    // A device that opened but fails DeviceOpens reports USB2_OPEN_FAILED.
    if (!DeviceOpens()) return USB2_OPEN_FAILED;
    SendInitCommand();
    InitSensor();
    // Mode 0 is full resolution over the whole sensor.
    SetCaptureWindow(0, 0, m_nSensorWidth, m_nSensorHeight, 0);
    ResetAfterSelect();
    return USB2_OK;
}

int CNoxCmosSdk::SetBitMode16(int on) { return SwitchDepth(on, m_nDepth16, m_nDepth8); }

int CNoxCmosSdk::SetClock(int selection) { return WriteFpgaRegister(NOX_FPGA_CLOCK, selection); }

int CNoxCmosSdk::GetClock(unsigned char* selection) {
    // The value starts at 0, so a device that does not open yields a selection of 0 rather than
    // garbage.
    int value = 0;
    const int ok = ReadFpgaRegister(NOX_FPGA_CLOCK, &value);
    // Only the low byte of the register value is kept.
    if (selection) *selection = static_cast<unsigned char>(value);
    return ok;
}

int CNoxCmosSdk::SetMirrorH(int on) {
    m_bMirrorH = on ? 1 : 0;
    return 0;
}

int CNoxCmosSdk::SetMirrorV(int on) {
    m_bMirrorV = on ? 1 : 0;
    return 0;
}

bool CNoxCmosSdk::WindowFits(int x, int y, int width, int height, int minWidth,
                             int minHeight) const {
    // For example, on a 1280-wide sensor, x = 1000 with width 300 ends at 1300 and is rejected.
    return x >= 0 && y >= 0 && width >= minWidth && height >= minHeight &&
           x + width <= m_nSensorWidth && y + height <= m_nSensorHeight;
}

int CNoxCmosSdk::UpdateRegister(int address, int keep, int set) {
    int value = 0;
    if (!ReadRegister(address, &value)) return 0;
    return WriteRegister(address, (value & keep) | set);
}

int CNoxCmosSdk::SetTriggerReadMode1(int on) {
    constexpr int kReadMode1 = 0x1E, kTriggerBit = 0x100;
    if (!WriteFpgaRegister(NOX_FPGA_TRIGGER, on != 0)) return 0;
    // When on is 0, the keep mask 0xFEFF clears bit 8 and sets nothing.
    if (!UpdateRegister(kReadMode1, on == 1 ? 0xFFFF : 0xFEFF, on == 1 ? kTriggerBit : 0)) return 0;
    // The flag changes only after both writes succeed; a failure leaves the previous mode
    // recorded.
    m_nTriggerMode = on != 0;
    return 1;
}

void CNoxCmosSdk::StoreWindow(int x, int y, int width, int height, int mode) {
    m_nSkipMode = mode;
    m_nWindowX = x, m_nWindowY = y, m_nWindowWidth = width, m_nWindowHeight = height;
}

void CNoxCmosSdk::WriteSensorWindow(int startRow, int startColumn, int rows, int columns) {
    // The stored words are updated before the writes, and the write results are not checked.
    m_nSensorWindow[0] = startRow, m_nSensorWindow[1] = startColumn;
    m_nSensorWindow[2] = rows, m_nSensorWindow[3] = columns;
    WriteRegister(1, startRow);
    WriteRegister(2, startColumn);
    WriteRegister(3, rows);
    WriteRegister(4, columns);
}
