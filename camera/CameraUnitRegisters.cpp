// Registers, camera memory and camera information of CCameraUnit: raw sensor, timing and FPGA
// register access, EEPROM and user bytes, the Nox information memory, and what is built on them
// (colour type, ID text, ID bytes, monochrome-variant test, camera information record), plus the
// defect-correction level and the video converter's picture controls.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "Clock.h"
#include "WideFormat.h"
#include "camera/CameraAdapterFactory.h"
#include "camera/CameraCodeSet.h"
#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "camera/usb2/QVMSdkLib.h"
#include "camera/usb2/disk/DiskModelCalls.h"
#include "camera/usb2/disk/TavrelUSB3Lib.h"

namespace {

// Mask that keeps all 32 bits: a table row with it passes the address or value through unchanged.
constexpr uint32_t kWhole = 0xFFFFFFFFu;

// Reinterprets the value as unsigned before masking, so a negative int keeps its bit pattern:
// Low(0x1234, 0xFF) gives 0x34 and Low(-1, 0xFFFF) gives 65535.
int Low(int value, uint32_t mask) { return static_cast<int>(static_cast<uint32_t>(value) & mask); }

// Which adapter routine reaches a sensor (or timing) register of a code.
enum class RegRoute {
    // No table row below names None; both switches treat it as a failed access and return 0.
    None,
    Usb3Register,     // the disk-class model's register routine
    Usb3Register16,   // the disk-class adapter's 16-bit register access
    Usb2Register,     // the USB 2.0 model's register routine (8-bit addressed on the base)
    Usb2Register16,   // 16-bit register addresses
    Usb2Timing,       // the timing generator of the CCD models
};

// One row of the read table: the type codes it covers, the adapter routine, and the mask applied
// to the address before that routine is called.
struct ReadRow {
    CameraCodeSet codes;
    RegRoute route;
    uint32_t addressMask;
};
constexpr ReadRow kRegisterReads[] = {
    {{3, 5, 6}, RegRoute::Usb3Register, kWhole},
    {{{4, 4}, {7, 10}}, RegRoute::Usb3Register16, kWhole},
    {{44, 45, 47, 50, 51, 67, 70, 73, 94}, RegRoute::Usb2Register, 0xFF},
    {{46, 48, 49, 54, 62, 63, 68, 69, {75, 77}, 85, {91, 93}}, RegRoute::Usb2Register, kWhole},
    {{52, 53, 55, 71, 72}, RegRoute::Usb2Register16, kWhole},
    {{95}, RegRoute::Usb2Register16, 0xFF},
    {{{56, 61}, {64, 66}, 79, 81, 86, 87, {88, 90}, {96, 99}}, RegRoute::Usb2Timing, kWhole},
    // 1, 2, 11..17, 74, 78, 80, 82..84, 100 and above: no register read.
};

// Like ReadRow, plus a mask for the written value; code 46 with 0xFF and 0xFFFF turns
// WriteRegister(0x1234, 0x12345) into register 0x34, value 0x2345.
struct WriteRow {
    CameraCodeSet codes;
    RegRoute route;
    uint32_t addressMask;
    uint32_t valueMask;
};
// The write table does not mirror the read table: codes 7 and 10 read through the 16-bit adapter
// access but write through the model routine with a 16-bit address, and codes 11..17 can be
// written but not read.
constexpr WriteRow kRegisterWrites[] = {
    {{5, 6}, RegRoute::Usb3Register, kWhole, kWhole},
    {{7, 10, {11, 17}}, RegRoute::Usb3Register, 0xFFFF, kWhole},
    {{8, 9}, RegRoute::Usb3Register16, kWhole, kWhole},
    {{44, 45, 47, 50, 51, 54, {67, 70}, 73, 75, 77, {91, 94}}, RegRoute::Usb2Register, kWhole,
     kWhole},
    {{46}, RegRoute::Usb2Register, 0xFF, 0xFFFF},
    {{48, 49}, RegRoute::Usb2Register, 0xFF, kWhole},
    {{59, 62, 63, 66, 76, 85, 88, 89, 98, 99}, RegRoute::Usb2Register, 0xFFFF, kWhole},
    {{60, 61}, RegRoute::Usb2Register, 0xFFFF, 0xFFFF},
    {{52, 53, 55, 71, 72}, RegRoute::Usb2Register16, kWhole, kWhole},
    {{95}, RegRoute::Usb2Register16, 0xFF, kWhole},
    {{{56, 58}, 96, 97}, RegRoute::Usb2Timing, 0xFFFF, 0xFFFF},
    {{64, 65, 79, 81, 86, 87, 90}, RegRoute::Usb2Timing, 0xFFFF, kWhole},
    // 1..4, 74, 78, 80, 82..84, 100 and above: no register write.
};

// FPGA registers of the USB 2.0 codes and the width of their values.
struct FpgaRow {
    CameraCodeSet codes;
    uint32_t valueMask;
};
// Codes 44..66 read 8-bit FPGA values and 91..99 16-bit ones; WriteFpgaRegister uses the table
// only to allow the code and sends the value unmasked. Codes 67..90 have no FPGA access.
constexpr FpgaRow kUsb2Fpga[] = {
    {{{44, 66}}, 0xFF},
    {{{91, 99}}, 0xFFFF},
};
// Only WriteFpgaRegister refuses this T2 code; ReadFpgaRegister has no such check.
constexpr int kT2WithoutFpgaAccess = 21;

// USB 2.0 codes allowed to read EEPROM bytes and the I2C information block.
constexpr CameraCodeSet kEepromByteCodes{{44, 66}};
// Codes 94 and 95 lie outside both ranges and have no user bytes.
constexpr CameraCodeSet kUserByteCodes{{44, 93}, {96, 102}};
// Returned when the code has user bytes but the camera is absent or the read fails, unlike the 0
// returned for codes without user bytes; only ok tells a read 255 from a failure.
constexpr int kUserByteReadFailed = 255;

// Camera memory addresses of the colour type and the ID text.
constexpr int kNoxColorTypeAddress = 0x1EB0;
// The T2 colour-type byte, read with ReadEeprom like the Nox one.
constexpr int kT2ColorTypeAddress = 0x1030;
// User byte index that holds the colour type for codes 67..102.
constexpr int kColorTypeUserByte = 5;
// Disk-class types whose sensor has no colour mosaic: they have no memory that tells, and a
// colour start would demosaic their grey picture into false colour.
constexpr CameraCodeSet kMonochromeDiskSensor{7, {12, 17}};
// GetColorType's answer for kMonochromeDiskSensor codes, given without any read.
constexpr int kColorTypeMonochrome = 1;
// First EEPROM addresses of the ID text for Nox and T2 heads.
constexpr int kNoxIdAddress = 0x1EC0;
constexpr int kT2IdAddress = 0x1040;
// Buffer size with its terminator, so at most 31 characters are read.
constexpr int kIdTextBytes = 32;
// Pause after each stored ID byte before the next EEPROM read.
constexpr int kIdPauseMs = 10;
// An erased byte ends the ID text and, at 0x1E00, switches the information memory to its fallback
// start.
constexpr unsigned char kErasedByte = 255;

// The nine ID bytes: where byte 0 and byte i (1..count-1) come from, and the flag stored with them.
enum class IdSource { Eeprom, UserByte };
// The flag field is copied to the caller's flag whatever the reads return.
struct IdBytesRow {
    CameraCodeSet codes;
    IdSource source;
    int firstAddress;  // byte 0
    int restBase;      // byte i at restBase + i
    int flag;
};
// Byte i for i >= 1 comes from restBase + i, so code 51 reads byte 0 at 0x1910 and byte 1 at
// 0x1912, never 0x1911; code 70 reads user byte 5, then 8, 9 and on, skipping 6 and 7.
constexpr IdBytesRow kIdBytes[] = {
    {{19}, IdSource::Eeprom, 0x1033, 0x1033, 1},
    {{51}, IdSource::Eeprom, 0x1910, 0x1911, 0},
    {{53}, IdSource::Eeprom, 0x1910, 0x1911, 1},
    {{70}, IdSource::UserByte, 5, 7, 0},
    {{72}, IdSource::UserByte, 5, 7, 1},
};
// Upper bound of count in ReadUserBytes; larger counts return 0 before any read.
constexpr int kMaxIdBytes = 9;

// Model designations of the monochrome variants, compared with the start of the camera's model
// string. Placeholder designations: the cameras' own are model data.
struct VariantRow {
    CameraCodeSet codes;
    int address;
    const char* model;
    int length;
};
// Sixteen bytes are read from address but only the first length are compared: code 51 reads
// 0x1900..0x190F and matches when the first 8 equal the model text.
constexpr VariantRow kMonochromeVariants[] = {
    {{19}, 0x1000, "DT2-M05MB", 9},
    {{51}, 0x1900, "DN-M05MB", 8},
    {{53}, 0x1900, "DN-M10MBX", 9},
};
// These two codes answer 1 without reading any memory.
constexpr CameraCodeSet kAlwaysMonochromeVariant{70, 72};
constexpr int kVariantReadBytes = 16;

// Information layouts of the T2 heads.
constexpr CameraCodeSet kInfoVersionWord{{18, 20}, 22, {24, 27}};
constexpr CameraCodeSet kInfoNineBytes{{38, 42}};
constexpr CameraCodeSet kInfoWords{{28, 37}, 43};
// Code 23's layout depends on its FPGA version, register 19 as high byte and 18 as low: 0x20 and
// 0x10 give 0x2010, below 0x2020, so the version-word layout.
constexpr int kCode23 = 23;
constexpr int kCode23WordsFromVersion = 0x2020;

// The Nox information memory: 64 bytes from 0x1E00, or from 0x1800 when 0x1E00 is erased.
constexpr int kInfoDevice = 0x51;
constexpr int kInfoAddressWidth = 2;
constexpr int kInfoPrimary = 0x1E00;
constexpr int kInfoFallback = 0x1800;
// Layout of the 64 bytes: name in bytes 0..30, two 16-byte time stamps at 32 and 48.
constexpr int kInfoBytes = 64;
constexpr int kInfoNameBytes = 31;
constexpr int kInfoFirstStamp = 32;
constexpr int kInfoSecondStamp = 48;

// Little-endian 16-bit value: bytes 0x34 then 0x12 give 0x1234.
uint16_t Word(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Reads year, month, day, hour, minute and second at offsets 0, 2, 6, 8, 10 and 12; the day of
// week at 4 and the milliseconds at 14 are left out.
void FormatStamp(wchar_t (&out)[kCameraInfoTextChars], const unsigned char* p) {
    // SYSTEMTIME: year, month, day of week, day, hour, minute, second, milliseconds.
    dv::FormatWide(out, L"%04d.%02d-%02d  %02d:%02d'%02d", Word(p), Word(p + 2), Word(p + 6),
                   Word(p + 8), Word(p + 10), Word(p + 12));
}

}  // namespace

// A returned 0 is also a valid register value, so callers need ok, which is set only after a
// successful read. T2 heads are served first, with the address cut to 16 bits; other codes go
// through the read table.
int CCameraUnit::ReadRegister(int address, int* ok) {
    if (ok) *ok = 0;
    if (IsT2Present()) {
        int flag = 0;
        const unsigned short reg = static_cast<unsigned short>(address & 0xFFFF);
        const unsigned short value = m_pT2Camera->ReadSensorRegister(0, reg, &flag);
        if (!flag) return 0;
        if (ok) *ok = 1;
        return value;
    }
    // No row for the code means the type has no register reads at all.
    const ReadRow* row = FindCodeRow(kRegisterReads, m_Type);
    if (!row) return 0;
    const int reg = Low(address, row->addressMask);
    int value = 0;
    int read = 0;
    switch (row->route) {
    case RegRoute::Usb3Register:
        read = CallDiskModel(CurrentDiskModelCalls(m_Type), &DiskModelCalls::readRegister, m_pUsb3Camera, reg,
                             &value);
        break;
    case RegRoute::Usb3Register16:
        if (m_pUsb3Camera) read = m_pUsb3Camera->ReadRegister16(reg, &value);
        break;
    case RegRoute::Usb2Register:
        if (m_pUsb2Camera) read = m_pUsb2Camera->ReadRegister(reg, &value);
        break;
    case RegRoute::Usb2Register16:
        if (m_pUsb2Camera) read = m_pUsb2Camera->ReadRegister16(reg, &value);
        break;
    case RegRoute::Usb2Timing:
        if (m_pUsb2Camera) read = m_pUsb2Camera->ReadTimingRegister(reg, &value);
        break;
    case RegRoute::None:
        break;
    }
    if (!read) return 0;
    if (ok) *ok = 1;
    // Cut to 16 bits, so the result is always in 0..65535 whatever the routine stored.
    return Low(value, 0xFFFF);
}

// T2 heads return their own write result; other codes trim address and value by their row and
// answer 0 when the adapter pointer is missing.
int CCameraUnit::WriteRegister(int address, int value) {
    if (IsT2Present())
        return m_pT2Camera->WriteSensorRegister(0, static_cast<unsigned short>(address & 0xFFFF),
                                                static_cast<unsigned short>(value & 0xFFFF));
    const WriteRow* row = FindCodeRow(kRegisterWrites, m_Type);
    if (!row) return 0;
    const int reg = Low(address, row->addressMask);
    const int data = Low(value, row->valueMask);
    switch (row->route) {
    case RegRoute::Usb3Register:
        return CallDiskModel(CurrentDiskModelCalls(m_Type), &DiskModelCalls::writeRegister, m_pUsb3Camera, reg,
                             data);
    case RegRoute::Usb3Register16:
        return m_pUsb3Camera ? m_pUsb3Camera->WriteRegister16(reg, data) : 0;
    case RegRoute::Usb2Register:
        return m_pUsb2Camera ? m_pUsb2Camera->WriteRegister(reg, data) : 0;
    case RegRoute::Usb2Register16:
        return m_pUsb2Camera ? m_pUsb2Camera->WriteRegister16(reg, data) : 0;
    case RegRoute::Usb2Timing:
        return m_pUsb2Camera ? m_pUsb2Camera->WriteTimingRegister(reg, data) : 0;
    case RegRoute::None:
        break;
    }
    return 0;
}

// T2 register numbers are cut to 8 bits; USB 2.0 values are masked to the row's width, 8 bits for
// 44..66 and 16 for 91..99.
int CCameraUnit::ReadFpgaRegister(int reg, int* ok) {
    if (ok) *ok = 0;
    if (IsT2Present()) {
        int flag = 0;
        const unsigned short value =
            m_pT2Camera->ReadFpgaRegister(static_cast<unsigned char>(reg & 0xFF), &flag);
        if (!flag) return 0;
        if (ok) *ok = 1;
        return value;
    }
    const FpgaRow* row = FindCodeRow(kUsb2Fpga, m_Type);
    if (!row || !m_pUsb2Camera) return 0;
    int value = 0;
    if (!m_pUsb2Camera->ReadFpgaRegister(reg, &value)) return 0;
    if (ok) *ok = 1;
    return Low(value, row->valueMask);
}

int CCameraUnit::WriteFpgaRegister(int reg, int value) {
    // Chooses by type code rather than by a present camera, so a T2 code without its camera
    // answers 0 instead of falling through to the USB 2.0 path.
    if (IsT2TypeCode(m_Type)) {
        // That head has no FPGA register access.
        if (m_Type == kT2WithoutFpgaAccess || !m_pT2Camera) return 0;
        return m_pT2Camera->WriteFpgaRegister(static_cast<unsigned char>(reg & 0xFF),
                                              static_cast<unsigned short>(value & 0xFFFF));
    }
    if (!FindCodeRow(kUsb2Fpga, m_Type) || !m_pUsb2Camera) return 0;
    return m_pUsb2Camera->WriteFpgaRegister(reg, value);
}

// Returns 1 or 0; callers that ignore the result rely on their own zeroed bytes when a read fails.
int CCameraUnit::ReadEeprom(int address, unsigned char* out) {
    if (!out) return 0;
    if (IsT2Present()) return m_pT2Camera->ReadEeprom(address, out) ? 1 : 0;
    if (!kEepromByteCodes.Has(m_Type) || !m_pUsb2Camera) return 0;
    return m_pUsb2Camera->ReadEepromByte(address, out) ? 1 : 0;
}

// Codes without user bytes return 0, and a missing camera or failed read returns
// kUserByteReadFailed; in both cases ok stays 0.
int CCameraUnit::ReadUserByte(int index, int* ok) {
    if (ok) *ok = 0;
    if (!kUserByteCodes.Has(m_Type)) return 0;
    unsigned char value = 0;
    if (!m_pUsb2Camera || !m_pUsb2Camera->ReadUserData(index, &value)) return kUserByteReadFailed;
    if (ok) *ok = 1;
    return value;
}

int CCameraUnit::ReadInfoBlock(int device, int addressWidth, int address, int length,
                               unsigned char* out) {
    if (!out || !kEepromByteCodes.Has(m_Type) || !m_pUsb2Camera) return 0;
    return m_pUsb2Camera->ReadI2c(device, addressWidth, address, length, out);
}

// Returns the stored byte, kColorTypeMonochrome for monochrome disk sensors, or -1 when the type
// has no colour memory or the read fails. The T2 check runs after the Nox check, so a type passing
// both uses the T2 address.
int CCameraUnit::GetColorType() {
    if (kMonochromeDiskSensor.Has(m_Type)) return kColorTypeMonochrome;
    int address = -1;
    if (IsNoxType()) address = kNoxColorTypeAddress;
    if (IsT2TypeCode(m_Type)) address = kT2ColorTypeAddress;
    if (address >= 0) {
        unsigned char value = 0;
        return ReadEeprom(address, &value) ? value : -1;
    }
    // For 94 and 95 ReadUserByte leaves ok at 0, so these two codes also get -1.
    if (m_Type >= 67 && m_Type <= 102) {
        int ok = 0;
        const int value = ReadUserByte(kColorTypeUserByte, &ok);
        return ok ? value : -1;
    }
    return -1;
}

// Reads the ID text one EEPROM byte at a time from the Nox or T2 start address until an erased
// byte, a failed read or 31 bytes, pausing after each stored byte.
int CCameraUnit::ReadIdString(char* out) {
    if (!out) return 0;
    int start = 0;
    if (IsNoxType())
        start = kNoxIdAddress;
    else if (IsT2TypeCode(m_Type))
        start = kT2IdAddress;
    else
        return 0;

    // At most 31 bytes, so that the text keeps its terminating zero.
    char text[kIdTextBytes] = {};
    int stored = 0;
    bool firstErased = false;
    while (stored < kIdTextBytes - 1) {
        unsigned char value = 0;
        if (!ReadEeprom(start + stored, &value)) break;
        if (value == kErasedByte) {
            // Records whether the very first byte was erased, which still counts as an answer
            // below.
            firstErased = stored == 0;
            break;
        }
        text[stored++] = static_cast<char>(value);
        dv::CurrentClock().Sleep(kIdPauseMs);
    }
    // out gets all 32 bytes, terminator included, only when the first stored byte is non-zero.
    if (text[0] != 0) {
        std::memcpy(out, text, sizeof(text));
        return 1;
    }
    // Otherwise 1 means bytes were stored or the text was erased from its start, and out is left
    // as it was; 0 means the first read failed.
    return stored > 0 || firstErased ? 1 : 0;
}

// Fills count bytes (1..9) from the row's source and returns 1 when any byte is non-zero. Failed
// EEPROM reads leave 0, while a failed user-byte read yields 255, which counts as non-zero.
int CCameraUnit::ReadUserBytes(unsigned char* buffer, int count, int* flag) {
    if (!buffer || count < 1 || count > kMaxIdBytes) return 0;
    const IdBytesRow* row = FindCodeRow(kIdBytes, m_Type);
    if (!row) return 0;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const int where = i == 0 ? row->firstAddress : row->restBase + i;
        unsigned char value = 0;
        if (row->source == IdSource::Eeprom)
            ReadEeprom(where, &value);
        else
            value = static_cast<unsigned char>(ReadUserByte(where));
        buffer[i] = value;
        any = any || value != 0;
    }
    if (flag) *flag = row->flag;
    return any ? 1 : 0;
}

// A failed EEPROM read leaves that byte 0, which can only make the comparison fail.
int CCameraUnit::IsMonochromeVariant() {
    if (kAlwaysMonochromeVariant.Has(m_Type)) return 1;
    const VariantRow* row = FindCodeRow(kMonochromeVariants, m_Type);
    if (!row) return 0;
    unsigned char model[kVariantReadBytes] = {};
    for (int i = 0; i < kVariantReadBytes; ++i) ReadEeprom(row->address + i, &model[i]);
    return std::memcmp(model, row->model, row->length) == 0 ? 1 : 0;
}

// Writes the layout constant for the code and returns 1, or 0 with format untouched for codes that
// have none.
int CCameraUnit::GetInfoFormat(int* format) {
    if (!format) return 0;
    if (kInfoVersionWord.Has(m_Type)) {
        *format = CAMERA_INFO_VERSION;
    } else if (m_Type == kCode23) {
        const int version = ReadFpgaRegister(19) * 256 + ReadFpgaRegister(18);
        *format = version < kCode23WordsFromVersion ? CAMERA_INFO_VERSION : CAMERA_INFO_WORDS;
    } else if (kInfoWords.Has(m_Type)) {
        *format = CAMERA_INFO_WORDS;
    } else if (kInfoNineBytes.Has(m_Type)) {
        *format = CAMERA_INFO_BYTES;
    } else {
        return 0;
    }
    return 1;
}

// Nox heads fill the name and time-stamp record from I2C memory; other heads fill a version, byte
// or word record from FPGA registers 16..24, chosen by GetInfoFormat.
int CCameraUnit::ReadCameraInfo(CameraInfo* info) {
    if (!info) return 0;
    if (IsNoxType()) {
        info->kind = CAMERA_INFO_NOX;
        info->versionByte = static_cast<uint8_t>(ReadFpgaRegister(28));
        // The three registers give year within the century, month and day, each printed as two
        // digits after their low byte is kept.
        dv::FormatWide(info->firmwareDate, L"20%02d.%02d-%02d", ReadFpgaRegister(29) & 0xFF,
                       ReadFpgaRegister(30) & 0xFF, ReadFpgaRegister(31) & 0xFF);

        unsigned char first = 0;
        // Probes one byte: when 0x1E00 is erased the whole block is read from 0x1800 instead.
        ReadInfoBlock(kInfoDevice, kInfoAddressWidth, kInfoPrimary, 1, &first);
        const int start = first == kErasedByte ? kInfoFallback : kInfoPrimary;
        unsigned char memory[kInfoBytes] = {};
        // Byte-by-byte reads; a failed one leaves that byte 0.
        for (int i = 0; i < kInfoBytes; ++i)
            ReadInfoBlock(kInfoDevice, kInfoAddressWidth, start + i, 1, &memory[i]);

        // Bytes 0..30 plus a zero, so the name is terminated even when memory fills all 31 bytes;
        // it is converted with the ANSI code page.
        char name[kInfoNameBytes + 1] = {};
        std::memcpy(name, memory, kInfoNameBytes);
        MultiByteToWideChar(CP_ACP, 0, name, -1, info->name, kCameraInfoTextChars);
        info->name[kCameraInfoTextChars - 1] = 0;
        FormatStamp(info->firstTimeStamp, memory + kInfoFirstStamp);
        FormatStamp(info->secondTimeStamp, memory + kInfoSecondStamp);
        return 1;
    }

    int format = 0;
    if (!GetInfoFormat(&format)) return 0;
    auto reg = [this](int n) { return ReadFpgaRegister(n); };
    info->kind = format;
    switch (format) {
    case CAMERA_INFO_VERSION:
        // Register 17 is the high byte and 16 the low: 0x12 and 0x34 give 0x1234.
        info->versionWord = static_cast<uint16_t>(reg(17) * 256 + reg(16));
        break;
    case CAMERA_INFO_BYTES:
        // Registers 16..24 in order, then bytes 4..7 are replaced by registers 23, 22, 21 and 20.
        for (int i = 0; i < 9; ++i) info->infoBytes[i] = static_cast<uint8_t>(reg(16 + i));
        if (kInfoNineBytes.Has(m_Type)) {
            // These heads keep their date bytes in reverse register order.
            for (int i = 0; i < 4; ++i) info->infoBytes[4 + i] = static_cast<uint8_t>(reg(23 - i));
        }
        break;
    case CAMERA_INFO_WORDS:
        // Low bytes are masked before adding; the sum is cut to 16 bits.
        info->firstWord = static_cast<uint16_t>(reg(17) * 256 + (reg(16) & 0xFF));
        info->secondWord = static_cast<uint16_t>(reg(19) * 256 + (reg(18) & 0xFF));
        for (int i = 0; i < 3; ++i) info->threeBytes[i] = static_cast<uint8_t>(reg(20 + i));
        break;
    }
    return 1;
}

// Only T2 heads support it; other types return 0.
int CCameraUnit::SetDefectCorrectionLevel(int level) {
    return IsT2Present() ? m_pT2Camera->SetDefectCorrectionLevel(static_cast<unsigned>(level)) : 0;
}

// The converters: code 101 programs its video decoder, code 102 has fixed settings and answers 1.
int CCameraUnit::SetConverterBrightness(int value) {
    // Only the two converter codes pass; the value goes to the USB 2.0 camera unchanged, and a
    // missing camera answers 0.
    if (m_Type != kCameraTypeConverter && m_Type != kCameraTypeConverterBore) return 0;
    return m_pUsb2Camera ? m_pUsb2Camera->SetBrightness(value) : 0;
}

int CCameraUnit::SetConverterContrast(int value) {
    if (m_Type != kCameraTypeConverter && m_Type != kCameraTypeConverterBore) return 0;
    return m_pUsb2Camera ? m_pUsb2Camera->SetContrast(value) : 0;
}

int CCameraUnit::SetConverterHue(int value) {
    if (m_Type != kCameraTypeConverter && m_Type != kCameraTypeConverterBore) return 0;
    return m_pUsb2Camera ? m_pUsb2Camera->SetHue(value) : 0;
}

int CCameraUnit::SetConverterSaturation(int value) {
    if (m_Type != kCameraTypeConverter && m_Type != kCameraTypeConverterBore) return 0;
    return m_pUsb2Camera ? m_pUsb2Camera->SetSaturation(value) : 0;
}

// T2 heads and the disk-class cameras have their own (empty) halt; every USB 2.0 type halts
// with the initialise command (type 54's own through its class).
int CCameraUnit::Halt() {
    // Chooses by type code; a present camera yields 1 after the call, whose own outcome is not
    // checked.
    if (IsT2TypeCode(m_Type)) return m_pT2Camera ? (m_pT2Camera->Halt(), 1) : 0;
    if (IsDiskUsb3TypeCode(m_Type)) return m_pUsb3Camera ? (m_pUsb3Camera->Halt(), 1) : 0;
    if (IsUsb2TypeCode(m_Type)) return m_pUsb2Camera ? (m_pUsb2Camera->SendInitCommand(), 1) : 0;
    return 0;
}
