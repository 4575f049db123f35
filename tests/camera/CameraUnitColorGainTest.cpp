// Colour gains of the camera record: the colour register each code addresses, which codes set and
// read a gain, their ranges and defaults, and the T2 slots.
#include <gtest/gtest.h>

#include <functional>

#include "CameraUnitFixture.h"

namespace {

// Sites in the order G1, R, B, G2.
int RegisterOf(int code, int site) {
    // Indexed by site in the order G1, R, B, G2. Every code not matched below falls here,
    // including codes whose expected log never uses the register, so the value only matters where
    // a row builds a register-addressed call.
    static const int eightBit[4] = {0x2B, 0x2D, 0x2C, 0x2E};
    static const int sixteenBit[4] = {0x3056, 0x305A, 0x3058, 0x305C};
    // Both green sites name the same register, which is what the code 75 test relies on when it
    // sees G1 and G2 writes land on one address.
    static const int code75[4] = {0x3402, 0x3400, 0x3404, 0x3402};
    if (code == 75) return code75[site];
    // Codes 4..6, 52..55, 71..72 and 95 use the wider register numbers; for example RegisterOf(52,
    // 1) gives 0x305A, while RegisterOf(45, 1) falls through to 0x2D.
    if (In(code, {{4, 6}, {52, 55}, {71, 72}, {95, 95}})) return sixteenBit[site];
    return eightBit[site];
}

// Suffixes of the per-colour T2 routine names, in the same site order as RegisterOf, so
// "T2::SetColorGain" + kT2Sites[1] names the red routine.
const char* const kT2Sites[4] = {"G1", "R", "B", "G2"};

}  // namespace

class CameraUnitColorGainTest : public CameraUnitFixture {
protected:
    // Site 3 and any value outside 0..2 reach the G2 member through the default branch.
    int Set(int site, int value) {
        switch (site) {
        case 0: return m_camera->SetColorGainG1(value);
        case 1: return m_camera->SetColorGainR(value);
        case 2: return m_camera->SetColorGainB(value);
        default: return m_camera->SetColorGainG2(value);
        }
    }
    int Read(int site) {
        switch (site) {
        case 0: return m_camera->ReadColorGainG1();
        case 1: return m_camera->ReadColorGainR();
        case 2: return m_camera->ReadColorGainB();
        default: return m_camera->ReadColorGainG2();
        }
    }
    int Max(int site) {
        switch (site) {
        case 0: return m_camera->GetColorGainMaxG1();
        case 1: return m_camera->GetColorGainMaxR();
        case 2: return m_camera->GetColorGainMaxB();
        default: return m_camera->GetColorGainMaxG2();
        }
    }
    int Min(int site) {
        switch (site) {
        case 0: return m_camera->GetColorGainMinG1();
        case 1: return m_camera->GetColorGainMinR();
        case 2: return m_camera->GetColorGainMinB();
        default: return m_camera->GetColorGainMinG2();
        }
    }
    int Default(int site) {
        switch (site) {
        case 0: return m_camera->GetDefaultColorGainG1();
        case 1: return m_camera->GetDefaultColorGainR();
        case 2: return m_camera->GetDefaultColorGainB();
        default: return m_camera->GetDefaultColorGainG2();
        }
    }
};

// Gives every code and site the value 300, which does not fit in a byte, so a code that masks to 8
// bits shows up as 44 rather than 300.
TEST_F(CameraUnitColorGainTest, SettersWriteTheColoursRegisterOnEveryCode) {
    for (int code : AllCodes()) {
        for (int site = 0; site < 4; ++site) {
            // A fresh record per code and site clears the replies and the log, so one site's calls
            // cannot leak into the next expectation.
            Make(code);
            // All three families answer 9, so a result of 9 proves the routine was called and its
            // answer passed through; a code with no route answers 0.
            Reply("Usb2::SetColorGain", 9);
            Reply("Usb3::SetColorGain", 9);
            Reply("T2::SetColorGain" + std::string(kT2Sites[site]), 9);
            std::vector<std::string> expected;
            const std::string reg = std::to_string(RegisterOf(code, site));
            // The branches run in order: T2 codes pass only the value, codes 3..6 go to Usb3 with
            // the register, codes 94 and 95 send 300 & 0xFF = 44, the listed Usb2 ranges send 300
            // whole, and any other code calls nothing.
            if (code >= 18 && code <= 43)
                expected = {"T2::SetColorGain" + std::string(kT2Sites[site]) + " 300"};
            else if (In(code, {{3, 6}}))
                expected = {"Usb3::SetColorGain " + reg + " 300"};
            else if (code == 94 || code == 95)
                expected = {"Usb2::SetColorGain " + reg + " " + std::to_string(300 & 0xFF)};
            else if (In(code, {{45, 45}, {50, 55}, {67, 72}, {75, 76}, {91, 93}}))
                expected = {"Usb2::SetColorGain " + reg + " 300"};
            EXPECT_EQ(expected.empty() ? 0 : 9, Set(site, 300)) << "code " << code << " site " << site;
            EXPECT_EQ(expected, Log()) << "code " << code << " site " << site;
        }
    }
}

TEST_F(CameraUnitColorGainTest, ReadBackAsksTheSameRegisterAndFailsToZero) {
    for (int code : AllCodes()) {
        for (int site = 0; site < 4; ++site) {
            Make(code);
            // Only the "value" key is set here, which the read hands back as the gain; the
            // routine's own result is left unset in this loop.
            Reply("Usb2::ReadColorGain value", 41);
            Reply("Usb3::ReadColorGain value", 41);
            Reply("T2::GetColorGain" + std::string(kT2Sites[site]), 41);
            std::vector<std::string> expected;
            const std::string reg = std::to_string(RegisterOf(code, site));
            // The routing matches the setter except that codes 94 and 95 join the plain Usb2
            // range, because reading has no byte mask to show.
            if (code >= 18 && code <= 43)
                expected = {"T2::GetColorGain" + std::string(kT2Sites[site])};
            else if (In(code, {{3, 6}}))
                expected = {"Usb3::ReadColorGain " + reg};
            else if (In(code, {{45, 45}, {50, 55}, {67, 72}, {75, 76}, {91, 95}}))
                expected = {"Usb2::ReadColorGain " + reg};
            EXPECT_EQ(expected.empty() ? 0 : 41, Read(site)) << "code " << code;
            EXPECT_EQ(expected, Log()) << "code " << code << " site " << site;
        }
    }
    // Setting the bare routine name to 0 makes the routine report failure, so the read answers 0
    // even though a value of 41 is waiting.
    Make(52);
    Reply("Usb2::ReadColorGain", 0);
    Reply("Usb2::ReadColorGain value", 41);
    EXPECT_EQ(0, m_camera->ReadColorGainR()) << "a failed read answers 0";
}

TEST_F(CameraUnitColorGainTest, Code75AddressesOneGreenRegisterFromBothGreens) {
    Make(75);
    m_camera->SetColorGainG1(20);
    m_camera->SetColorGainG2(21);
    // 0x3402 is the code75 entry for both G1 and G2, so both writes should carry the same register
    // with their own values.
    const std::string green = std::to_string(0x3402);
    EXPECT_EQ(Calls({"Usb2::SetColorGain " + green + " 20", "Usb2::SetColorGain " + green + " 21"}),
              Log());
    // One reply feeds both reads, so equal answers show that both green reads address the same
    // register.
    Reply("Usb2::ReadColorGain value", 21);
    EXPECT_EQ(m_camera->ReadColorGainG1(), m_camera->ReadColorGainG2());
}

TEST_F(CameraUnitColorGainTest, RangesAndDefaults) {
    struct Row {
        int code, max, min, def;
    };
    // Each row holds for all four sites; rows of zeros are codes with no colour gain, and code 20
    // checks a T2 code made without its head.
    const Row constants[] = {
        {3, 63, 0, 16},   {4, 127, 0, 32},  {5, 127, 0, 100}, {6, 125, 1, 100}, {45, 63, 0, 14},
        {47, 15, 0, 11},  {67, 63, 0, 14},  {74, 255, 0, 255}, {91, 63, 0, 14}, {93, 63, 0, 14},
        {94, 63, 0, 14},  {95, 127, 0, 14}, {1, 0, 0, 0},     {2, 0, 0, 0},     {44, 0, 0, 0},
        {46, 0, 0, 0},    {73, 0, 0, 0},    {77, 0, 0, 0},    {90, 0, 0, 0},    {100, 0, 0, 0},
        {113, 0, 0, 0},   {20, 0, 0, 0},
    };
    for (const Row& r : constants) {
        for (int site = 0; site < 4; ++site) {
            // Code 20 is built without an adapter so its answers come from no head at all; every
            // other row gets its factory adapter, yet the empty log shows none of them is asked.
            Make(r.code, r.code != 20);
            EXPECT_EQ(r.max, Max(site)) << "code " << r.code;
            EXPECT_EQ(r.min, Min(site)) << "code " << r.code;
            EXPECT_EQ(r.def, Default(site)) << "code " << r.code;
            EXPECT_TRUE(Log().empty()) << "code " << r.code;
        }
    }
}

TEST_F(CameraUnitColorGainTest, ModelRoutinesAnswerWithTheColoursRegister) {
    // code, maximum constant (-1: from the model), minimum from model, default from model
    const struct {
        // A max of -1 means the model routine supplies the maximum; otherwise the constant is
        // expected. constMin and constDef count only when the matching flag is false.
        int code, max;
        bool minFromModel, defFromModel;
        int constMin, constDef;
    } cases[] = {
        {50, 63, true, true, 0, 0},   {51, 63, true, true, 0, 0},   {52, 127, true, true, 0, 0},
        {53, 127, true, true, 0, 0},  {55, 127, true, true, 0, 0},  {68, 63, true, false, 0, 14},
        {69, 63, true, true, 0, 0},   {70, 63, true, true, 0, 0},   {71, 127, true, true, 0, 0},
        {72, 127, true, true, 0, 0},  {75, -1, true, true, 0, 0},   {76, -1, true, true, 0, 0},
    };
    for (const auto& c : cases) {
        Make(c.code);
        // Values 700, 3 and 55 differ from every constant in the table, so each result shows at
        // once whether it came from the model routine.
        Reply("Usb2::GetColorGainMax value", 700);
        Reply("Usb2::GetColorGainMin value", 3);
        Reply("Usb2::GetDefaultColorGain value", 55);
        // The blue site's register: 0x3058 for codes 52, 53, 55, 71 and 72, 0x3404 for code 75,
        // and 0x2C for the rest.
        const std::string blue = std::to_string(RegisterOf(c.code, 2));
        EXPECT_EQ(c.max < 0 ? 700 : c.max, m_camera->GetColorGainMaxB()) << c.code;
        EXPECT_EQ(c.minFromModel ? 3 : c.constMin, m_camera->GetColorGainMinB()) << c.code;
        EXPECT_EQ(c.defFromModel ? 55 : c.constDef, m_camera->GetDefaultColorGainB()) << c.code;
        std::vector<std::string> expected;
        // The expected log keeps the order max, min, default, because the three getters above are
        // called in that order.
        if (c.max < 0) expected.push_back("Usb2::GetColorGainMax " + blue);
        if (c.minFromModel) expected.push_back("Usb2::GetColorGainMin " + blue);
        if (c.defFromModel) expected.push_back("Usb2::GetDefaultColorGain " + blue);
        EXPECT_EQ(expected, Log()) << c.code;
    }
    // A routine that fails answers 0.
    Make(76);
    // A zero status from the routine wins over the 700 waiting in its value slot, so the maximum
    // answers 0.
    Reply("Usb2::GetColorGainMax", 0);
    Reply("Usb2::GetColorGainMax value", 700);
    EXPECT_EQ(0, m_camera->GetColorGainMaxR());
}

TEST_F(CameraUnitColorGainTest, T2HeadsHaveOneRangeForAllColours) {
    Make(19);
    // T2 range routines answer through their return value, so these replies carry no "value" key,
    // and one reply serves all four colours.
    Reply("T2::GetColorGainMax", 4095);
    Reply("T2::GetColorGainMin", 1);
    Reply("T2::GetColorGainDefault", 256);
    for (int site = 0; site < 4; ++site) {
        EXPECT_EQ(4095, Max(site));
        EXPECT_EQ(1, Min(site));
        EXPECT_EQ(256, Default(site));
    }
    // Without its head the T2 code has nothing to call: the setter, the read and the maximum all
    // answer 0.
    Make(19, false);
    EXPECT_EQ(0, m_camera->SetColorGainB(5));
    EXPECT_EQ(0, m_camera->ReadColorGainB());
    EXPECT_EQ(0, m_camera->GetColorGainMaxB());
}
