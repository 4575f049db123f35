// The camera type predicates: each answers 1 exactly for its set of codes, with or without an
// adapter, and never asks the adapter.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "CameraUnitFixture.h"
#include "camera/CameraPredicates.h"

namespace {

// "2-6, 12, 14-17" -> {2..6, 12, 14..17}
std::set<int> Codes(const std::string& text) {
    std::set<int> codes;
    std::stringstream in(text);
    std::string item;
    // Each comma-separated item is split at its dash. An item without one gives from == to, and
    // stoi skips the space after each comma. For example, " 14-17" yields from 14 and to 17 and
    // inserts 14, 15, 16 and 17.
    while (std::getline(in, item, ',')) {
        const size_t dash = item.find('-');
        const int from = std::stoi(item.substr(0, dash));
        const int to = dash == std::string::npos ? from : std::stoi(item.substr(dash + 1));
        for (int code = from; code <= to; ++code) codes.insert(code);
    }
    return codes;
}

// This ties each predicate's member form on the record to its free form by code and to the code
// list both must match. The member returns int and the free form returns bool, so the tests
// compare the member's answer against 1 or 0.
struct Predicate {
    const char* name;
    int (CCameraUnit::*member)() const;
    bool (*byCode)(int);
    const char* codes;
};

// The sets as the text lists them.
const Predicate kPredicates[] = {
    {"IsNoxType", &CCameraUnit::IsNoxType, camera_type::IsNoxType, "44-66"},
    {"HasBayerConversion", &CCameraUnit::HasBayerConversion, camera_type::HasBayerConversion,
     "2-75, 77-99, 103-113"},
    {"HasDeviceCount", &CCameraUnit::HasDeviceCount, camera_type::HasDeviceCount, "5-17, 44-102"},
    {"HasColorGains", &CCameraUnit::HasColorGains, camera_type::HasColorGains,
     "3-6, 18-21, 24, 45, 50-55, 67-72, 76, 91-95"},
    {"HasSensorControls", &CCameraUnit::HasSensorControls, camera_type::HasSensorControls,
     "2-99, 103-113"},
    {"IsTriggerSupported", &CCameraUnit::IsTriggerSupported, camera_type::IsTriggerSupported,
     "7-11, 28, 39, 43-51, 55-70, 73, 79-81, 85-90"},
    {"HasClockSelect", &CCameraUnit::HasClockSelect, camera_type::HasClockSelect,
     "4, 44, 45, 50-54, 61, 67-73, 81, 91-95, 103-107"},
    {"HasHardwareMirror", &CCameraUnit::HasHardwareMirror, camera_type::HasHardwareMirror,
     "2-6, 20, 22, 23, 25-37, 43, 44, 46, 49, 51-55, 62, 63, 68, 70-73, 91-95, 103-111"},
    {"IsRawBayerType", &CCameraUnit::IsRawBayerType, camera_type::IsRawBayerType, "59, 82-85"},
    {"CanSetOutputSize", &CCameraUnit::CanSetOutputSize, camera_type::CanSetOutputSize,
     "1, 3-6, 18-21, 23, 24, 28, 30-39, 41-55, 61-63, 67-76, 91-95, 100, 101, 103-108"},
    {"IsDiskType", &CCameraUnit::IsDiskType, camera_type::IsDiskType, "103-111"},
    {"MirrorHChangesBayerPhase", &CCameraUnit::MirrorHChangesBayerPhase,
     camera_type::MirrorHChangesBayerPhase,
     "2, 4, 5, 18-21, 23-38, 43, 46, 48, 49, 51-53, 62, 63, 70-72, 92"},
    {"MirrorVChangesBayerPhase", &CCameraUnit::MirrorVChangesBayerPhase,
     camera_type::MirrorVChangesBayerPhase,
     "2-16, 18-21, 23-38, 43, 45-54, 56-67, 69-72, 77, 79-82, 84, 86, 87, 90, 94, 95, 97, 99, "
     "112, 113"},
    {"CanMirrorH", &CCameraUnit::CanMirrorH, camera_type::CanMirrorH,
     "2, 4, 5, 20, 22, 23, 25-28, 30-38, 43, 44, 46, 49, 51-53, 55, 62, 63, 71-73, 103-111"},
};

}  // namespace

// Make, Log, Reply, AllCodes and m_camera come from CameraUnitFixture. Holding gives the names of
// the listed predicates that answer non-zero for the record made last.
class CameraPredicatesTest : public CameraUnitFixture {
protected:
    // The predicates that answer 1 for the record.
    std::set<std::string> Holding() {
        std::set<std::string> names;
        for (const Predicate& p : kPredicates)
            if ((m_camera.get()->*p.member)()) names.insert(p.name);
        return names;
    }
};

TEST_F(CameraPredicatesTest, EachPredicateHoldsExactlyForItsCodes) {
    for (const Predicate& p : kPredicates) {
        // The code list is parsed once per predicate and then looked up for every code the fixture
        // offers.
        const std::set<int> members = Codes(p.codes);
        for (int code : AllCodes()) {
            const bool expected = members.count(code) != 0;
            EXPECT_EQ(expected, p.byCode(code)) << p.name << " code " << code;
            // Each code is checked twice, once with an adapter and once without. An empty log
            // right after the call shows that the predicate made no adapter call in either case.
            for (bool withAdapter : {true, false}) {
                Make(code, withAdapter);
                EXPECT_EQ(expected ? 1 : 0, (m_camera.get()->*p.member)())
                    << p.name << " code " << code << (withAdapter ? "" : " without adapter");
                EXPECT_TRUE(Log().empty()) << p.name << " asks no adapter";
            }
        }
    }
}

TEST_F(CameraPredicatesTest, CasesTheCallersRelyOn) {
    // Of all the listed predicates, code 1 holds only CanSetOutputSize.
    Make(1);
    EXPECT_EQ(std::set<std::string>{"CanSetOutputSize"}, Holding());

    // Code 100 counts devices and can set its output size. It has no sensor controls, since it
    // lies outside both 2-99 and 103-113.
    Make(100);
    EXPECT_EQ(1, m_camera->HasDeviceCount());
    EXPECT_EQ(1, m_camera->CanSetOutputSize());
    EXPECT_EQ(0, m_camera->HasSensorControls());

    // Code 76 is the one USB 2.0 code without Bayer conversion.
    for (int code = 44; code <= 99; ++code)
        EXPECT_EQ(code != 76, camera_type::HasBayerConversion(code)) << code;

    // The two phase sets differ.
    const struct {
        int code;
        bool h, v;
    } phases[] = {{17, false, false}, {45, false, true}, {92, true, false}, {48, true, true}};
    // Code 17 is in neither phase set. Code 45 is only in the vertical one (45-54), 92 is only in
    // the horizontal one, and 48 is in both.
    for (const auto& c : phases) {
        EXPECT_EQ(c.h, camera_type::MirrorHChangesBayerPhase(c.code)) << c.code;
        EXPECT_EQ(c.v, camera_type::MirrorVChangesBayerPhase(c.code)) << c.code;
    }

    // Among all the lists, 112 and 113 appear only in 103-113 for Bayer conversion and sensor
    // controls, and in the vertical phase list.
    for (int code : {112, 113}) {
        Make(code);
        EXPECT_EQ((std::set<std::string>{"HasBayerConversion", "HasSensorControls",
                                         "MirrorVChangesBayerPhase"}),
                  Holding())
            << code;
    }
    // Codes 0, 114, -1 and 200 appear in no list, so no predicate may hold for them.
    for (int code : {0, 114, -1, 200}) {
        Make(code);
        EXPECT_TRUE(Holding().empty()) << code;
    }
}

TEST_F(CameraPredicatesTest, OfferedControlsMatchWhatTheOperationsDo) {
    // A code that offers colour gains has a non-zero colour gain range (T2 through its head), and
    // a code without colour gains writes none. Code 75 has a colour gain routine that the
    // settings do not offer.
    for (int code = 1; code <= 113; ++code) {
        if ((code >= 18 && code <= 43) || code == 75) continue;
        Make(code);
        // With the USB 2.0 maximum query answered 100, a code that offers colour gains must report
        // a positive red maximum.
        Reply("Usb2::GetColorGainMax value", 100);
        if (camera_type::HasColorGains(code)) {
            EXPECT_GT(m_camera->GetColorGainMaxR(), 0) << code;
        } else {
            // The discarded Log() call takes what Make logged. The empty check that follows
            // therefore concerns SetColorGainR alone.
            Log();
            m_camera->SetColorGainR(5);
            EXPECT_TRUE(Log().empty()) << code;
        }
    }
    // Clock selection is offered only where a clock can be set.
    for (int code = 1; code <= 113; ++code) {
        if (!camera_type::HasClockSelect(code)) continue;
        Make(code);
        // Clock answers are given for the USB 3 set and for the USB 2.0 set and apply. Whichever
        // family a clock-select code belongs to, SetClock(0) must return 1.
        Reply("Usb3::SetClock", 1);
        Reply("Usb2::SetClock", 1);
        Reply("Usb2::ApplyClock", 1);
        EXPECT_EQ(1, m_camera->SetClock(0)) << code;
    }
}
