// The texts of the camera firmware information box: the serial number, the T2 controller firmware
// (MAX10 and the USB controller) and the camera's own information record, put together by kind.
#pragma once
#include <cstdint>
#include <string>

#include "camera/CameraInfo.h"

// "SN: %s" of an identification string that was read (ANSI, at most 32 bytes); "SN: unknown" for
// a null text.
std::wstring SerialText(const char* idText);
// "MAX10 Version: ..." of the MAX10 firmware; the versions and dates are BCD.
std::wstring Max10Text(uint32_t version, uint16_t year, uint8_t month, uint8_t day);
// "Cypress Version: ..." of the 64-byte device information block of the USB controller.
std::wstring CypressText(const uint8_t* block);
// The message of a filled record; empty for an unknown kind.
std::wstring FirmwareInfoText(const CameraInfoRecord& info, const std::wstring& max10, const std::wstring& cypress,
                              const std::wstring& serial);

// The message of a camera of type 21, whose firmware version cannot be read.
inline constexpr wchar_t kFirmwareUnsupportedText[] = L"Reading Fpga Firmware Version is\r\nunsupported for JX-Type. \r\n\r\n";
