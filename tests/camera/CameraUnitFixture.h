// A camera record of any type code with recording fake adapters: codes 1..102 get the adapter the
// factory makes for them; other codes, and T2 codes "without adapter", get only the type code.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RecordingAdapters.h"
#include "camera/CameraUnit.h"

class CameraUnitFixture : public ::testing::Test {
protected:
    // A fresh record of `type`; the factory's calls are taken from the log.
    // The fakes' replies and memories start empty for each record.
    CCameraUnit& Make(int type, bool withAdapter = true) {
        m_camera = std::make_unique<CCameraUnit>();
        Answers().replies.clear();
        Answers().eeprom.clear();
        Answers().userBytes.clear();
        Answers().fpga.clear();
        if (withAdapter && IsCreatableTypeCode(type)) {
            EXPECT_EQ(1, m_camera->CreateCamera(type)) << "type " << type;
        } else {
            m_camera->m_Type = type;
        }
        RecordingAdapters::Take();
        return *m_camera;
    }
    static std::vector<std::string> Log() { return RecordingAdapters::Take(); }
    static FakeAnswers& Answers() { return RecordingAdapters::Answers(); }
    static void Reply(const std::string& name, int value) { Answers().replies[name] = value; }

    // Every code the tables can name, and some on either side.
    static std::vector<int> AllCodes() {
        std::vector<int> codes;
        for (int code = -1; code <= 116; ++code) codes.push_back(code);
        return codes;
    }

    RecordingAdapters m_fakes;
    std::unique_ptr<CCameraUnit> m_camera;
};

inline std::vector<std::string> Calls(std::initializer_list<std::string> calls) { return calls; }

// Whether the type code lies in one of the inclusive ranges.
inline bool In(int code, std::initializer_list<std::pair<int, int>> ranges) {
    for (auto [from, to] : ranges)
        if (code >= from && code <= to) return true;
    return false;
}
inline bool IsT2(int code) { return code >= 18 && code <= 43; }
