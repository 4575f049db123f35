/*
 * Builds the text of a camera's firmware information message. SerialText, Max10Text and
 * CypressText each format one part, and the caller passes those parts into FirmwareInfoText.
 * FirmwareInfoText picks one of four layouts by info.kind and fills it with record fields and the
 * parts. A kind matching no case gives an empty string.
 */
#include "settings/FirmwareInfoText.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/Texts.h"

namespace {

constexpr size_t kIdBytes = 32;
// Room for the longest message: five texts of 260 characters and the serial and controller texts.
constexpr size_t kMessageChars = 4096;

const wchar_t kKind1Format[] =
    L"Fpga Firmware info\r\n  Version:\t\t%02d\r\n  Update:\t\t%s\r\n\r\nCypress Firmware Info:\r\n"
    L"  File Name:\t%s\r\n  File Updated:\t%s\r\n  File Downloaded:\t%s\r\n\r\n\r\n%s";
const wchar_t kKind2Format[] = L"Fpga Firmware Version:\t%04X\r\n\r\n%s\r\n\r\n%s";
const wchar_t kKind3Format[] =
    L"Fpga Version:\t%02x.%02x.%02x.%02x\r\nRelease date:\t%02x%02x/%02x/%02x\r\nDevelopment Status:\t%02x"
    L"\r\n\r\n%s\r\n\r\n%s\r\n\r\n%s";
const wchar_t kKind4Format[] =
    L"Fpga Version:\t%04X\r\nRelease date:\t%04x/%02x/%02x\r\nDevelopment Status:\t%02x\r\n\r\n%s\r\n\r\n%s\r\n\r\n%s";

}  // namespace

std::wstring SerialText(const char* idText) {
    if (!idText) return L"SN: unknown";
    // At most 32 bytes are copied into a zero-filled buffer, so a longer or unterminated id is cut
    // and still terminated.
    char bytes[kIdBytes + 1] = {};
    std::memcpy(bytes, idText, strnlen(idText, kIdBytes));
    wchar_t id[kIdBytes + 1] = {};
    // The id is converted in the system ANSI code page, and the last slot is zeroed again
    // afterwards.
    MultiByteToWideChar(CP_ACP, 0, bytes, -1, id, static_cast<int>(kIdBytes));
    id[kIdBytes] = 0;
    wchar_t text[kTextMax];
    return FormatText(text, L"SN: %s", id);
}

std::wstring Max10Text(uint32_t version, uint16_t year, uint8_t month, uint8_t day) {
    wchar_t text[kTextMax];
    return FormatText(text, L"MAX10 Version:\t%04X\r\nRelease date:\t%04x/%02x/%02x", version, year, month, day);
}

std::wstring CypressText(const uint8_t* block) {
    // Pairs are read low byte first: bytes 24-25 are the version and 26-27 the year, followed by
    // bytes 28 and 29. For example, 0x34 then 0x12 gives 0x1234.
    const unsigned version = block[24] | (block[25] << 8);
    const unsigned year = block[26] | (block[27] << 8);
    wchar_t text[kTextMax];
    return FormatText(text, L"Cypress Version:\t%04X\r\nRelease date:\t%04d/%02d/%02d", version, year, block[28],
                      block[29]);
}

std::wstring FirmwareInfoText(const CameraInfoRecord& info, const std::wstring& max10, const std::wstring& cypress,
                              const std::wstring& serial) {
    // The zero-filled buffer is why an unmatched kind returns an empty string.
    std::vector<wchar_t> text(kMessageChars, 0);
    const uint8_t* b = info.infoBytes;
    switch (info.kind) {
    case CAMERA_INFO_NOX:
        FormatText(text.data(), kMessageChars, kKind1Format, info.versionByte, info.firmwareDate, info.name,
                   info.firstTimeStamp, info.secondTimeStamp, serial.c_str());
        break;
    case CAMERA_INFO_VERSION:
        FormatText(text.data(), kMessageChars, kKind2Format, info.versionWord, cypress.c_str(), serial.c_str());
        break;
    case CAMERA_INFO_BYTES:
        // Bytes 3 down to 0 form the version, bytes 4 to 7 the date, and byte 8 the status; all
        // are printed as hex.
        FormatText(text.data(), kMessageChars, kKind3Format, b[3], b[2], b[1], b[0], b[4], b[5], b[6], b[7], b[8],
                   max10.c_str(), cypress.c_str(), serial.c_str());
        break;
    case CAMERA_INFO_WORDS:
        FormatText(text.data(), kMessageChars, kKind4Format, info.firstWord, info.secondWord, info.threeBytes[0],
                   info.threeBytes[1], info.threeBytes[2], max10.c_str(), cypress.c_str(), serial.c_str());
        break;
    default:
        break;
    }
    return text.data();
}
