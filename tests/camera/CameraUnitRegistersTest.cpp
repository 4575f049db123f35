// Registers, camera memory and camera information of the camera record: the register routes and
// truncations of every code, the ID text's stop rules, the ID bytes, the colour type and the
// camera information record of each layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "CameraUnitFixture.h"
#include "Clock.h"

namespace {

// Prints a value in decimal, which is how the fake call log shows numbers; for example, N(0x1234)
// gives "4660".
std::string N(int v) { return std::to_string(v); }

// Stores the text one byte per address from address upward, with no terminator, so the address
// after the text keeps whatever the map held; in the T2 case of the ID text test, that missing
// entry is the failed read that ends the text.
void PutText(std::map<int, int>& memory, int address, const char* text) {
    for (int i = 0; text[i]; ++i) memory[address + i] = static_cast<unsigned char>(text[i]);
}

}  // namespace

class CameraUnitRegistersTest : public CameraUnitFixture {
protected:
    // Declared before m_useClock because members are built in declaration order and m_useClock
    // takes a reference to this clock; the camera's delays then advance this clock's tick count
    // for the whole test, which the ID text test measures.
    dv::ManualClock m_clock;
    dv::ScopedClock m_useClock{m_clock};
};

TEST_F(CameraUnitRegistersTest, SensorRegisterReadRoutesOfEveryCode) {
    for (int code : AllCodes()) {
        Make(code);
        // The T2 path answers 0x2345 directly, while every USB path answers 0x12345; the shared
        // expectation of 0x2345 below shows that the USB results are cut to their low 16 bits
        // (0x12345 & 0xFFFF = 0x2345).
        Reply("T2::ReadSensorRegister", 0x2345);
        for (const char* name : {"Usb3::ReadRegister", "Usb3::ReadRegister16", "Usb2::ReadRegister",
                                 "Usb2::ReadRegister16", "Usb2::ReadTimingRegister"})
            Reply(std::string(name) + " value", 0x12345);
        // Most routes pass the address 0x1234 whole, but some pass only its low byte, 0x34 (52 in
        // the log).
        const std::string whole = N(0x1234), low8 = N(0x34);
        std::string call;
        if (IsT2(code)) call = "T2::ReadSensorRegister 0 " + whole;
        else if (code == 3 || code == 5 || code == 6) call = "Usb3::ReadRegister " + whole;
        else if (code == 4 || In(code, {{7, 10}})) call = "Usb3::ReadRegister16 " + whole;
        else if (In(code, {{44, 45}, {47, 47}, {50, 51}, {67, 67}, {70, 70}, {73, 73}, {94, 94}}))
            call = "Usb2::ReadRegister " + low8;
        else if (In(code, {{46, 46}, {48, 49}, {54, 54}, {62, 63}, {68, 69}, {75, 77}, {85, 85},
                           {91, 93}}))
            call = "Usb2::ReadRegister " + whole;
        else if (In(code, {{52, 53}, {55, 55}, {71, 72}})) call = "Usb2::ReadRegister16 " + whole;
        else if (code == 95) call = "Usb2::ReadRegister16 " + low8;
        else if (In(code, {{56, 61}, {64, 66}, {79, 79}, {81, 81}, {86, 90}, {96, 99}}))
            call = "Usb2::ReadTimingRegister " + whole;
        // Starts at -7 so the checks prove that ReadRegister writes ok on every code, including
        // codes with no route, where ok must become 0.
        int ok = -7;
        const int value = m_camera->ReadRegister(0x1234, &ok);
        // A code with no route answers 0, sets ok to 0 and makes no call at all.
        EXPECT_EQ(call.empty() ? 0 : 0x2345, value) << "code " << code;
        EXPECT_EQ(call.empty() ? 0 : 1, ok) << "code " << code;
        EXPECT_EQ(call.empty() ? std::vector<std::string>{} : Calls({call}), Log()) << "code " << code;
    }
}

// A reply of 0 to the call's ok makes the read fail, so the value 99 is thrown away and the method
// answers 0 with ok 0.
TEST_F(CameraUnitRegistersTest, FailedRegisterReadAnswersZeroWithOkZero) {
    Make(30);
    Reply("T2::ReadSensorRegister ok", 0);
    Reply("T2::ReadSensorRegister", 99);
    int ok = -1;
    EXPECT_EQ(0, m_camera->ReadRegister(5, &ok));
    EXPECT_EQ(0, ok);
    Make(52);
    Reply("Usb2::ReadRegister16", 0);
    Reply("Usb2::ReadRegister16 value", 99);
    EXPECT_EQ(0, m_camera->ReadRegister(5, &ok));
    EXPECT_EQ(0, ok);
    // With no ok pointer, the failing read still answers 0.
    EXPECT_EQ(0, m_camera->ReadRegister(5)) << "no ok pointer is fine";
    // Built with false, as the later test says "without adapter", the T2 code answers 0 and ok 0
    // without any reply being set.
    Make(30, false);
    EXPECT_EQ(0, m_camera->ReadRegister(5, &ok));
    EXPECT_EQ(0, ok);
}

TEST_F(CameraUnitRegistersTest, SensorRegisterWriteRoutesOfEveryCode) {
    // These values are chosen so that each cut shows in the log: a16 is 0x2345 (low 16 bits), a8
    // is 0x45 (low byte) and v16 is 0x3456.
    const int address = 0x12345, value = 0x123456;
    const std::string a = N(address), a16 = N(0x2345), a8 = N(0x45);
    const std::string v = N(value), v16 = N(0x3456);
    for (int code : AllCodes()) {
        Make(code);
        std::string call;
        if (IsT2(code)) call = "T2::WriteSensorRegister 0 " + a16 + " " + v16;
        else if (code == 5 || code == 6) call = "Usb3::WriteRegister " + a + " " + v;
        else if (code == 7 || In(code, {{10, 17}})) call = "Usb3::WriteRegister " + a16 + " " + v;
        else if (code == 8 || code == 9) call = "Usb3::WriteRegister16 " + a + " " + v;
        else if (In(code, {{44, 45}, {47, 47}, {50, 51}, {54, 54}, {67, 70}, {73, 73}, {75, 75},
                           {77, 77}, {91, 94}}))
            call = "Usb2::WriteRegister " + a + " " + v;
        else if (code == 46) call = "Usb2::WriteRegister " + a8 + " " + v16;
        else if (code == 48 || code == 49) call = "Usb2::WriteRegister " + a8 + " " + v;
        else if (In(code, {{59, 59}, {62, 63}, {66, 66}, {76, 76}, {85, 85}, {88, 89}, {98, 99}}))
            call = "Usb2::WriteRegister " + a16 + " " + v;
        else if (code == 60 || code == 61) call = "Usb2::WriteRegister " + a16 + " " + v16;
        else if (In(code, {{52, 53}, {55, 55}, {71, 72}})) call = "Usb2::WriteRegister16 " + a + " " + v;
        else if (code == 95) call = "Usb2::WriteRegister16 " + a8 + " " + v;
        else if (In(code, {{56, 58}, {96, 97}})) call = "Usb2::WriteTimingRegister " + a16 + " " + v16;
        else if (In(code, {{64, 65}, {79, 79}, {81, 81}, {86, 87}, {90, 90}}))
            call = "Usb2::WriteTimingRegister " + a16 + " " + v;
        // WriteRegister returns 1 when a route exists and 0 with no call otherwise; the write
        // routes differ from the read routes, since codes 3 and 4 read but do not write, and codes
        // 11 to 17 write through Usb3.
        EXPECT_EQ(call.empty() ? 0 : 1, m_camera->WriteRegister(address, value)) << "code " << code;
        EXPECT_EQ(call.empty() ? std::vector<std::string>{} : Calls({call}), Log()) << "code " << code;
    }
}

TEST_F(CameraUnitRegistersTest, Code79TimingPatternWordsReachTheWriterWhole) {
    Make(79);
    // Code 79 is in the whole-value timing list, so 0x32016 and 0x22002B reach the writer
    // unchanged even though they are wider than 16 bits.
    m_camera->WriteRegister(0x200, 0x32016);
    m_camera->WriteRegister(0x202, 0x22002B);
    EXPECT_EQ(Calls({"Usb2::WriteTimingRegister 512 " + N(0x32016),
                     "Usb2::WriteTimingRegister 514 " + N(0x22002B)}),
              Log());
    Make(95);
    // Code 95 reads through ReadRegister16 but sends only the low byte, 0x34, of the address.
    m_camera->ReadRegister(0x1234);
    EXPECT_EQ(Calls({"Usb2::ReadRegister16 " + N(0x34)}), Log());
}

TEST_F(CameraUnitRegistersTest, FpgaRegistersOfEveryCode) {
    for (int code : AllCodes()) {
        Make(code);
        // Both addresses are filled because T2 reads use 0x105 cut to 5 (0x105 & 0xFF), while the
        // USB2 reads pass 261 (0x105) whole.
        Answers().fpga = {{5, 0x1ABC}, {0x105, 0x1ABC}};
        int expected = 0;
        std::vector<std::string> calls;
        if (IsT2(code)) {
            expected = 0x1ABC;
            calls.push_back("T2::ReadFpgaRegister 5");
        } else if (In(code, {{44, 66}})) {
            // Codes 44 to 66 keep only the low byte of 0x1ABC, giving 0xBC, while codes 91 to 99
            // and the T2 codes return all of it.
            expected = 0xBC;
            calls.push_back("Usb2::ReadFpgaRegister 261");
        } else if (In(code, {{91, 99}})) {
            expected = 0x1ABC;
            calls.push_back("Usb2::ReadFpgaRegister 261");
        }
        int ok = -1;
        EXPECT_EQ(expected, m_camera->ReadFpgaRegister(0x105, &ok)) << "code " << code;
        EXPECT_EQ(calls.empty() ? 0 : 1, ok) << "code " << code;

        // Both writers reply 3, so the test shows that WriteFpgaRegister passes the call's result
        // through instead of returning 1.
        Reply("T2::WriteFpgaRegister", 3);
        Reply("Usb2::WriteFpgaRegister", 3);
        std::string write;
        // T2 writes cut the address to 5 and the value 0x12345 to 0x2345; code 21 is a T2 code
        // that does not write at all.
        if (IsT2(code) && code != 21) write = "T2::WriteFpgaRegister 5 " + N(0x2345);
        else if (In(code, {{44, 66}, {91, 99}})) write = "Usb2::WriteFpgaRegister 261 " + N(0x12345);
        // The write is appended after the read call, so the log must hold the read first and then
        // the write.
        if (!write.empty()) calls.push_back(write);
        EXPECT_EQ(write.empty() ? 0 : 3, m_camera->WriteFpgaRegister(0x105, 0x12345)) << code;
        EXPECT_EQ(calls, Log()) << "code " << code;
    }
    // Without an adapter, a T2 code's FPGA write returns 0.
    Make(20, false);
    EXPECT_EQ(0, m_camera->WriteFpgaRegister(1, 1));
}

TEST_F(CameraUnitRegistersTest, CameraMemoryUserBytesAndInfoBlock) {
    for (int code : AllCodes()) {
        Make(code);
        Answers().eeprom = {{0x1800, 0x5A}};
        Answers().userBytes = {{3, 0x77}};
        unsigned char byte = 0;
        // Only T2 codes and codes 44 to 66 read the EEPROM, and even on those codes a null output
        // pointer returns 0.
        const bool eeprom = IsT2(code) || In(code, {{44, 66}});
        EXPECT_EQ(eeprom ? 1 : 0, m_camera->ReadEeprom(0x1800, &byte)) << "code " << code;
        EXPECT_EQ(eeprom ? 0x5A : 0, byte) << "code " << code;
        EXPECT_EQ(0, m_camera->ReadEeprom(0x1800, nullptr)) << "code " << code;

        const bool user = In(code, {{44, 93}, {96, 102}});
        int ok = -1;
        EXPECT_EQ(user ? 0x77 : 0, m_camera->ReadUserByte(3, &ok)) << "code " << code;
        EXPECT_EQ(user ? 1 : 0, ok) << "code " << code;
        // User byte 4 has no answer, so codes with user bytes return 255 and other codes return 0;
        // in both cases ok ends at 0.
        EXPECT_EQ(user ? 255 : 0, m_camera->ReadUserByte(4, &ok)) << "code " << code;
        EXPECT_EQ(0, ok) << "code " << code;

        const bool nox = In(code, {{44, 66}});
        unsigned char out = 0;
        // 0x51 is the same 81 that appears in the ReadI2c log entries of the Nox info test; only
        // codes 44 to 66 read the block, and this one-byte block returns the EEPROM byte 0x5A.
        EXPECT_EQ(nox ? 1 : 0, m_camera->ReadInfoBlock(0x51, 2, 0x1800, 1, &out)) << code;
        EXPECT_EQ(nox ? 0x5A : 0, out) << "code " << code;
        EXPECT_EQ(0, m_camera->ReadInfoBlock(0x51, 2, 0x1800, 1, nullptr)) << code;
    }
}

TEST_F(CameraUnitRegistersTest, ColourTypeFromTheCamerasMemory) {
    const struct {
        int code;
        int address;  // EEPROM address; -1 user byte 5; 0 none
    } cases[] = {{44, 0x1EB0}, {66, 0x1EB0}, {18, 0x1030}, {43, 0x1030}, {67, -1},
                 {102, -1},    {94, -1},     {1, 0},       {3, 0},        {11, 0},       {103, 0}};
    for (const auto& c : cases) {
        Make(c.code);
        // With no answers set, every case answers -1.
        EXPECT_EQ(-1, m_camera->GetColorType()) << "nothing readable, code " << c.code;
        Answers().eeprom = {{c.address, 2}};
        Answers().userBytes = {{5, 1}};
        int expected = -1;
        // A case with an EEPROM address answers the stored byte 2; a user-byte case answers user
        // byte 5, which is 1, except code 94, which stays at -1 even with the byte present.
        if (c.address > 0) expected = 2;
        if (c.address < 0 && c.code != 94 && c.code != 95) expected = 1;
        EXPECT_EQ(expected, m_camera->GetColorType()) << "code " << c.code;
    }
}

// The disk-class types whose sensors are monochrome say so without reading anything.
TEST_F(CameraUnitRegistersTest, MonochromeDiskSensorsReportMonochrome) {
    for (int code : {7, 12, 13, 14, 15, 16, 17}) {
        Make(code);
        EXPECT_EQ(1, m_camera->GetColorType()) << "code " << code;
    }
}

TEST_F(CameraUnitRegistersTest, IdTextStopsAtAnErasedByteAFailedReadOr31Bytes) {
    char out[32];
    // Nox line from 0x1EC0, stopping at the erased byte, which is not stored.
    Make(50);
    PutText(Answers().eeprom, 0x1EC0, "SN-0042");
    // The 255 at index 7 ends the text, and that byte itself is not copied into out.
    Answers().eeprom[0x1EC0 + 7] = 255;
    std::memset(out, '#', sizeof(out));
    EXPECT_EQ(1, m_camera->ReadIdString(out));
    EXPECT_STREQ("SN-0042", out);
    // out[31] becomes 0 even though the text is only 7 long, so the last byte of the buffer is
    // zeroed as well as the byte after the text.
    EXPECT_EQ(0, out[31]);

    // T2 from 0x1040, stopping at the first failed read; 10 ms after each stored byte.
    Make(30);
    PutText(Answers().eeprom, 0x1040, "T2/17");
    const DWORD before = m_clock.TickCount();
    std::memset(out, '#', sizeof(out));
    EXPECT_EQ(1, m_camera->ReadIdString(out));
    EXPECT_STREQ("T2/17", out);
    // Five stored characters at 10 ms each make 50 ticks; the failed read of the sixth byte adds
    // no delay.
    EXPECT_EQ(50u, m_clock.TickCount() - before);

    // At most 31 characters, so the text keeps its terminator.
    Make(30);
    // Forty characters are available, but the read stops after 31, and the log count below shows
    // that no 32nd read is made.
    PutText(Answers().eeprom, 0x1040, "0123456789012345678901234567890123456789");
    std::memset(out, '#', sizeof(out));
    EXPECT_EQ(1, m_camera->ReadIdString(out));
    EXPECT_EQ(31u, std::strlen(out));
    int reads = 0;
    for (const std::string& entry : Log()) reads += entry.rfind("T2::ReadEeprom", 0) == 0;
    EXPECT_EQ(31, reads);
}

TEST_F(CameraUnitRegistersTest, IdTextThatIsEmptyLeavesTheBufferAlone) {
    char out[32];
    // First byte erased: success, out unchanged.
    Make(60);
    Answers().eeprom = {{0x1EC0, 255}};
    std::memset(out, '#', sizeof(out));
    EXPECT_EQ(1, m_camera->ReadIdString(out));
    EXPECT_EQ('#', out[0]);
    // First byte 0: something was read, out unchanged.
    Answers().eeprom = {{0x1EC0, 0}, {0x1EC1, 'A'}};
    EXPECT_EQ(1, m_camera->ReadIdString(out));
    EXPECT_EQ('#', out[0]);
    // The very first read fails: 0.
    Answers().eeprom.clear();
    EXPECT_EQ(0, m_camera->ReadIdString(out));
    EXPECT_EQ('#', out[0]);
    // Codes without an ID text and a null buffer.
    for (int code : {1, 17, 67, 100, 110}) {
        Make(code);
        // These codes return 0 without any answers being set.
        EXPECT_EQ(0, m_camera->ReadIdString(out)) << code;
    }
    Make(60);
    Answers().eeprom = {{0x1EC0, 'A'}};
    // A null buffer returns 0 even though readable text exists.
    EXPECT_EQ(0, m_camera->ReadIdString(nullptr));
    // A T2 code without adapter cannot read.
    Make(30, false);
    EXPECT_EQ(0, m_camera->ReadIdString(out));
}

TEST_F(CameraUnitRegistersTest, NineIdBytesByCode) {
    unsigned char bytes[9];
    int flag = -1;
    Make(51);
    // 0x1911 holds 99, which never shows up in the output: bytes[0] comes from 0x1910, and the
    // later bytes skip 0x1911.
    Answers().eeprom = {{0x1910, 1}, {0x1912, 2}, {0x1913, 3}, {0x1911, 99}};
    std::memset(bytes, 0xEE, sizeof(bytes));
    EXPECT_EQ(1, m_camera->ReadUserBytes(bytes, 3, &flag));
    EXPECT_EQ(1, bytes[0]);
    EXPECT_EQ(2, bytes[1]);  // byte i at 0x1911 + i
    EXPECT_EQ(3, bytes[2]);
    // Only count bytes are written, so bytes[3] keeps its fill value.
    EXPECT_EQ(0xEE, bytes[3]);
    EXPECT_EQ(0, flag);

    Make(53);
    Answers().eeprom = {{0x1910, 0}};
    // When address 0x1910 holds 0 and nothing else is answered, code 53 returns 0 but still sets
    // flag to 1.
    EXPECT_EQ(0, m_camera->ReadUserBytes(bytes, 9, &flag)) << "all zero";
    EXPECT_EQ(1, flag);

    Make(19);
    // Code 19 reads its bytes from 0x1033 upward and sets flag to 1.
    Answers().eeprom = {{0x1033, 4}, {0x1034, 5}};
    EXPECT_EQ(1, m_camera->ReadUserBytes(bytes, 2, &flag));
    EXPECT_EQ(4, bytes[0]);
    EXPECT_EQ(5, bytes[1]);
    EXPECT_EQ(1, flag);

    Make(72);
    // Code 72 takes its bytes from user bytes: bytes[0] from user byte 5, bytes[1] from 8 and
    // bytes[8] from 15.
    Answers().userBytes = {{5, 7}, {8, 6}, {15, 9}};
    EXPECT_EQ(1, m_camera->ReadUserBytes(bytes, 9, &flag));
    EXPECT_EQ(7, bytes[0]);
    EXPECT_EQ(6, bytes[1]);
    EXPECT_EQ(9, bytes[8]);
    EXPECT_EQ(255, bytes[2]) << "a failed user byte reads 255";
    EXPECT_EQ(1, flag);

    // Counts of 0, 10 and -1 are refused, as is a null buffer; the other checks use counts from 2
    // to 9.
    for (int count : {0, 10, -1}) EXPECT_EQ(0, m_camera->ReadUserBytes(bytes, count, &flag));
    EXPECT_EQ(0, m_camera->ReadUserBytes(nullptr, 3, &flag));
    for (int code : {1, 20, 50, 71, 100}) {
        Make(code);
        EXPECT_EQ(0, m_camera->ReadUserBytes(bytes, 3, &flag)) << code;
    }
}

TEST_F(CameraUnitRegistersTest, MonochromeVariant) {
    for (int code : {70, 72}) {
        Make(code);
        // Codes 70 and 72 answer 1 with no answers set up.
        EXPECT_EQ(1, m_camera->IsMonochromeVariant()) << code;
    }
    for (int code : {1, 18, 20, 50, 52, 71, 100}) {
        Make(code);
        EXPECT_EQ(0, m_camera->IsMonochromeVariant()) << code;
    }
    // The model string read from the camera decides for codes 19, 51 and 53; reads of 16 bytes.
    Make(51);
    // The model string is read as 16 single-byte reads; the two texts differ only in their fourth
    // character.
    PutText(Answers().eeprom, 0x1900, "DN-M05MB-rev2");
    EXPECT_EQ(1, m_camera->IsMonochromeVariant());
    EXPECT_EQ(16u, Log().size());
    PutText(Answers().eeprom, 0x1900, "DN-C05MB-rev2");
    EXPECT_EQ(0, m_camera->IsMonochromeVariant());
    Make(19);
    PutText(Answers().eeprom, 0x1000, "DT2-M05MB");
    EXPECT_EQ(1, m_camera->IsMonochromeVariant());
    // Without an adapter, code 19 answers 0.
    Make(19, false);
    EXPECT_EQ(0, m_camera->IsMonochromeVariant());
}

TEST_F(CameraUnitRegistersTest, InfoFormatOfTheT2Heads) {
    int format = 0;
    const struct {
        int code, format;
    } rows[] = {{18, 2}, {20, 2}, {22, 2}, {24, 2}, {27, 2}, {28, 4}, {37, 4}, {43, 4},
                {38, 3}, {42, 3}, {21, 0}, {1, 0},  {50, 0}, {100, 0}};
    for (const auto& r : rows) {
        Make(r.code);
        format = -1;
        // A row with format 0 expects a return of 0 and does not check format.
        EXPECT_EQ(r.format ? 1 : 0, m_camera->GetInfoFormat(&format)) << r.code;
        if (r.format) {
            EXPECT_EQ(r.format, format) << r.code;
        }
    }
    EXPECT_EQ(0, m_camera->GetInfoFormat(nullptr));
    Make(23);
    // Code 23 picks its format from FPGA registers 19 and 18: with 0x20 and 0x1F it gets 2, and
    // with 0x20 and 0x20 it gets 4.
    Answers().fpga = {{19, 0x20}, {18, 0x1F}};
    EXPECT_EQ(1, m_camera->GetInfoFormat(&format));
    EXPECT_EQ(2, format);
    Answers().fpga = {{19, 0x20}, {18, 0x20}};
    EXPECT_EQ(1, m_camera->GetInfoFormat(&format));
    EXPECT_EQ(4, format);
}

TEST_F(CameraUnitRegistersTest, CameraInfoOfTheNoxLine) {
    Make(48);
    Answers().fpga = {{28, 0x35}, {29, 0x119}, {30, 3}, {31, 7}};
    auto& memory = Answers().eeprom;
    // Because 0x1E00 reads as 255, the info block is read from 0x1800, with the name at its start
    // and two stamps of eight 16-bit words at offsets 32 and 48.
    memory[0x1E00] = 255;  // erased: the block is at 0x1800
    PutText(memory, 0x1800, "Firmware_A.bin");
    const unsigned short first[8] = {2021, 4, 3, 15, 9, 5, 7, 123};
    const unsigned short second[8] = {2022, 12, 1, 31, 23, 59, 58, 0};
    for (int i = 0; i < 8; ++i) {
        // Each word is stored low byte first, at the even offset, with the high byte at the odd
        // offset.
        memory[0x1800 + 32 + 2 * i] = first[i] & 0xFF;
        memory[0x1800 + 33 + 2 * i] = first[i] >> 8;
        memory[0x1800 + 48 + 2 * i] = second[i] & 0xFF;
        memory[0x1800 + 49 + 2 * i] = second[i] >> 8;
    }
    CameraInfo info;
    EXPECT_EQ(1, m_camera->ReadCameraInfo(&info));
    EXPECT_EQ(1, info.kind);
    EXPECT_EQ(0x35, info.versionByte);
    EXPECT_STREQ(L"2025.03-07", info.firmwareDate);
    EXPECT_STREQ(L"Firmware_A.bin", info.name);
    // The stamp is built from words 0, 1, 3, 4, 5 and 6: {2021, 4, 3, 15, 9, 5, 7, 123} gives
    // "2021.04-15  09:05'07", with words 2 and 7 not shown.
    EXPECT_STREQ(L"2021.04-15  09:05'07", info.firstTimeStamp);
    EXPECT_STREQ(L"2022.12-31  23:59'58", info.secondTimeStamp);
    const std::vector<std::string> log = Log();
    // 7680 is the 0x1E00 probe, and 6207 is 0x183F, offset 63 of the block read one byte at a
    // time; the missing 7681 shows that the 0x1E00 block is not read after the probe finds it
    // erased.
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "Usb2::ReadI2c 81 2 7680 1"));
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "Usb2::ReadI2c 81 2 6207 1"));
    EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "Usb2::ReadI2c 81 2 7681 1"));

    // A name of 31 bytes or more is cut after 31.
    Make(50);
    // With no erased probe byte, code 50 reads its name from 0x1E00, and a 36-character text is
    // kept to its first 31.
    PutText(Answers().eeprom, 0x1E00, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    CameraInfo longName;
    EXPECT_EQ(1, m_camera->ReadCameraInfo(&longName));
    EXPECT_STREQ(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", longName.name);
    EXPECT_EQ(0, m_camera->ReadCameraInfo(nullptr));
}

TEST_F(CameraUnitRegistersTest, CameraInfoOfTheT2Layouts) {
    Make(25);
    Answers().fpga = {{16, 0x34}, {17, 0x12}};
    CameraInfo version;
    EXPECT_EQ(1, m_camera->ReadCameraInfo(&version));
    EXPECT_EQ(2, version.kind);
    // The word is register 17 as the high byte and register 16 as the low byte: 0x12 << 8 | 0x34 =
    // 0x1234.
    EXPECT_EQ(0x1234, version.versionWord);

    Make(40);
    Answers().fpga = {{16, 1}, {17, 2}, {18, 3}, {19, 4}, {20, 5}, {21, 6}, {22, 7}, {23, 8}, {24, 9}};
    CameraInfo bytes;
    EXPECT_EQ(1, m_camera->ReadCameraInfo(&bytes));
    EXPECT_EQ(3, bytes.kind);
    // Registers 16 to 19 and 24 keep their places, while registers 20 to 23 land reversed in
    // positions 4 to 7.
    const uint8_t expectedBytes[9] = {1, 2, 3, 4, 8, 7, 6, 5, 9};
    EXPECT_EQ(0, std::memcmp(expectedBytes, bytes.infoBytes, 9));

    Make(31);
    Answers().fpga = {{16, 0x1FF}, {17, 0x02}, {18, 0x24}, {19, 0x20}, {20, 0x11}, {21, 0x30}, {22, 3}};
    CameraInfo words;
    EXPECT_EQ(1, m_camera->ReadCameraInfo(&words));
    EXPECT_EQ(4, words.kind);
    EXPECT_EQ(0x02FF, words.firstWord);  // the low byte of register 16
    // The second word is register 19 over register 18, giving 0x2024, and threeBytes are registers
    // 20 to 22.
    EXPECT_EQ(0x2024, words.secondWord);
    EXPECT_EQ(0x11, words.threeBytes[0]);
    EXPECT_EQ(0x30, words.threeBytes[1]);
    EXPECT_EQ(3, words.threeBytes[2]);

    for (int code : {21, 1, 17, 67, 100}) {
        Make(code);
        CameraInfo none;
        EXPECT_EQ(0, m_camera->ReadCameraInfo(&none)) << code;
        // Unsupported codes return 0 and leave kind at 0.
        EXPECT_EQ(0, none.kind) << code;
    }
}

TEST_F(CameraUnitRegistersTest, DefectCorrectionAndConverterControls) {
    Make(33);
    Reply("T2::SetDefectCorrectionLevel", 1);
    // Code 33 passes the call's result of 1 back, while codes 1, 17, 50 and 101 refuse with 0.
    EXPECT_EQ(1, m_camera->SetDefectCorrectionLevel(2));
    EXPECT_EQ(Calls({"T2::SetDefectCorrectionLevel 2"}), Log());
    for (int code : {1, 17, 50, 101}) {
        Make(code);
        EXPECT_EQ(0, m_camera->SetDefectCorrectionLevel(2)) << code;
    }
    for (int code : AllCodes()) {
        Make(code);
        Reply("Usb2::SetBrightness", 4);
        Reply("Usb2::SetContrast", 4);
        Reply("Usb2::SetHue", 4);
        Reply("Usb2::SetSaturation", 4);
        // Only codes 101 and 102 drive the converter, returning the calls' result of 4 unchanged;
        // every other code returns 0 and logs no call.
        const bool converter = code == 101 || code == 102;
        EXPECT_EQ(converter ? 4 : 0, m_camera->SetConverterBrightness(10)) << code;
        EXPECT_EQ(converter ? 4 : 0, m_camera->SetConverterContrast(11)) << code;
        EXPECT_EQ(converter ? 4 : 0, m_camera->SetConverterHue(12)) << code;
        EXPECT_EQ(converter ? 4 : 0, m_camera->SetConverterSaturation(13)) << code;
        const std::vector<std::string> expected =
            converter ? Calls({"Usb2::SetBrightness 10", "Usb2::SetContrast 11", "Usb2::SetHue 12",
                               "Usb2::SetSaturation 13"})
                      : std::vector<std::string>{};
        EXPECT_EQ(expected, Log()) << code;
    }
}
