// Multi-byte sensor quantities of the IMX heads: a value split over consecutive registers, low
// byte first, the high part masked to the bits the sensor keeps. Each byte is one register
// transaction through the head's plain or ready-waiting write.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "camera/t2/SensorBase.h"

enum class ImxWriteForm : uint8_t { kPlain, kWhenReady };

inline int WriteImxByte(CSensorBase& head, ImxWriteForm form, int address, uint32_t value) {
    const uint32_t byte = value & 0xFF;
    return form == ImxWriteForm::kWhenReady ? head.WriteRegisterWhenReady(address, byte)
                                            : head.WriteRegister(address, byte);
}

// Low byte to `lowAddress`, (value >> 8) & highMask to the next register; 1 when both succeed.
inline int WriteImxPair(CSensorBase& head, ImxWriteForm form, int lowAddress, uint32_t value, uint32_t highMask) {
    const int low = WriteImxByte(head, form, lowAddress, value);
    const int high = WriteImxByte(head, form, lowAddress + 1, (value >> 8) & highMask);
    return low && high ? 1 : 0;
}

// Low, middle and high byte (masked) to three consecutive registers; 1 when all succeed.
inline int WriteImxTriple(CSensorBase& head, ImxWriteForm form, int lowAddress, uint32_t value, uint32_t highMask) {
    const int low = WriteImxByte(head, form, lowAddress, value);
    const int middle = WriteImxByte(head, form, lowAddress + 1, value >> 8);
    const int high = WriteImxByte(head, form, lowAddress + 2, (value >> 16) & highMask);
    return low && middle && high ? 1 : 0;
}

// Window rounding to the multiples a sensor's window registers take (non-negative values).
inline int ImxRoundUp(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }
inline int ImxRoundDown(int value, int multiple) { return value / multiple * multiple; }

// Whether every value is a multiple of `multiple`.
inline bool ImxAllMultiplesOf(int multiple, std::initializer_list<int> values) {
    for (int v : values)
        if (v % multiple) return false;
    return true;
}

// A window as it was asked for, kept so that a bit-depth change can ask for it again (the record
// holds the window as the sensor sends it, which differs with binning and rounding).
struct ImxWindowRequest {
    int x = 0, width = 0, y = 0, height = 0, binning = 0;
};
