// The firmware information texts over filled records of each kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/FirmwareInfoText.h"

namespace {

const std::wstring kSerial = L"SN: AB12";

// The year and the month/day pairs are printed as hex digits, so 0x2024 reads "2024" and 0x11
// reads "11". The version is bytes 3 down to 0, and byte 8 is the development status in lower-case
// hex ("0a"). The FPGA, MAX10, Cypress and serial blocks are joined by blank lines.
TEST(FirmwareInfoText, Kind3ShowsTheVersionBytesFromTheMostSignificantDown) {
    CameraInfoRecord info{};
    info.kind = CAMERA_INFO_BYTES;
    const uint8_t bytes[9] = {0x01, 0x02, 0x03, 0x04, 0x20, 0x24, 0x11, 0x05, 0x0A};
    std::memcpy(info.infoBytes, bytes, sizeof(bytes));
    // The Max10 arguments are also printed in hex, so 0x0102, 0x2024, 0x03 and 0x15 read as "0102"
    // and "2024/03/15".
    const std::wstring max10 = Max10Text(0x0102, 0x2024, 0x03, 0x15);
    // The Cypress block keeps its version little-endian at offsets 24–25 (0x34, 0x12 → "1234").
    // Its year is little-endian at 26–27 and is read as decimal 2024, with month and day at 28 and
    // 29 padded to two digits.
    uint8_t block[64] = {};
    block[24] = 0x34;
    block[25] = 0x12;
    block[26] = 2024 & 0xFF;
    block[27] = 2024 >> 8;
    block[28] = 7;
    block[29] = 9;
    const std::wstring cypress = CypressText(block);
    EXPECT_EQ(max10, L"MAX10 Version:\t0102\r\nRelease date:\t2024/03/15");
    EXPECT_EQ(cypress, L"Cypress Version:\t1234\r\nRelease date:\t2024/07/09");
    EXPECT_EQ(FirmwareInfoText(info, max10, cypress, kSerial),
              L"Fpga Version:\t04.03.02.01\r\nRelease date:\t2024/11/05\r\nDevelopment Status:\t0a\r\n\r\n" + max10 +
                  L"\r\n\r\n" + cypress + L"\r\n\r\n" + kSerial);
}

// The words kind prints firstWord in upper-case hex ("0A1B"), secondWord as the year, and
// threeBytes as month, day and status. An empty MAX10 text keeps both of its separators, so four
// CR-LF pairs sit between the FPGA part and the Cypress text.
TEST(FirmwareInfoText, MissingMax10LeavesAnEmptyLine) {
    CameraInfoRecord info{};
    info.kind = CAMERA_INFO_WORDS;
    info.firstWord = 0x0A1B;
    info.secondWord = 0x2023;
    info.threeBytes[0] = 0x12;
    info.threeBytes[1] = 0x31;
    info.threeBytes[2] = 1;
    EXPECT_EQ(FirmwareInfoText(info, L"", L"C", L"SN: unknown"),
              L"Fpga Version:\t0A1B\r\nRelease date:\t2023/12/31\r\nDevelopment Status:\t01\r\n\r\n\r\n\r\nC\r\n\r\nSN: unknown");
}

// The version kind prints versionWord as four hex digits and drops the MAX10 text it is given.
TEST(FirmwareInfoText, Kind2AndTheNoxBoxHaveNoMax10Line) {
    CameraInfoRecord info{};
    info.kind = CAMERA_INFO_VERSION;
    info.versionWord = 0x00FE;
    EXPECT_EQ(FirmwareInfoText(info, L"M", L"C", kSerial), L"Fpga Firmware Version:\t00FE\r\n\r\nC\r\n\r\n" + kSerial);

    // The NOX kind prints versionByte in two digits and builds its Cypress part from the record's
    // own wide strings. The Cypress and MAX10 texts passed in do not appear.
    CameraInfoRecord nox{};
    nox.kind = CAMERA_INFO_NOX;
    nox.versionByte = 7;
    wcscpy(nox.firmwareDate, L"2019.04-01");
    wcscpy(nox.name, L"FW.bin");
    wcscpy(nox.firstTimeStamp, L"2019.04-01  10:20'30");
    wcscpy(nox.secondTimeStamp, L"2019.05-02  11:21'31");
    const std::wstring text = FirmwareInfoText(nox, L"M", L"C", kSerial);
    EXPECT_EQ(text,
              L"Fpga Firmware info\r\n  Version:\t\t07\r\n  Update:\t\t2019.04-01\r\n\r\nCypress Firmware Info:\r\n"
              L"  File Name:\tFW.bin\r\n  File Updated:\t2019.04-01  10:20'30\r\n  File Downloaded:\t2019.05-02  11:21'31"
              L"\r\n\r\n\r\nSN: AB12");
    EXPECT_EQ(text.find(L"MAX10"), std::wstring::npos);
}

// An unknown kind yields an empty string, and the serial text is dropped as well.
TEST(FirmwareInfoText, KindOutsideTheFourGivesNoText) {
    CameraInfoRecord info{};
    info.kind = 9;
    EXPECT_EQ(FirmwareInfoText(info, L"M", L"C", kSerial), L"");
}

TEST(FirmwareInfoText, SerialTexts) {
    // A null id gives "unknown", while an empty one leaves just the "SN: " prefix.
    EXPECT_EQ(SerialText(nullptr), L"SN: unknown");
    EXPECT_EQ(SerialText("QV-1234"), L"SN: QV-1234");
    EXPECT_EQ(SerialText(""), L"SN: ");
    // At most 32 bytes are taken of an unterminated text.
    char longId[40];
    std::memset(longId, 'x', sizeof(longId));
    EXPECT_EQ(SerialText(longId), L"SN: " + std::wstring(32, L'x'));
}

}  // namespace
