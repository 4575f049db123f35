// The camera factory and adapter lifecycle over every type code, with recording fakes in place of
// the adapters: which adapter is made, the calls made on create, select and destroy, m_Type and the
// model information.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "RecordingAdapters.h"
#include "camera/CameraUnit.h"

namespace {

using Log = std::vector<std::string>;

// USB product id of each T2 code 18..43, as the camera type table gives them.
constexpr int kT2Ids[] = {0x3020, 0x3040, 0x3030, 0x3042, 0x30F0, 0x3100, 0x3050, 0x30C0, 0x30B0,
                          0x3090, 0x31C4, 0x31F0, 0x31B0, 0x31C0, 0x31B4, 0x32A0, 0x32B0, 0x32E0,
                          0x3300, 0x3360, 0x3310, 0x3320, 0x3330, 0x3340, 0x3350, 0x33E0};

// What the record does for a range of codes. In the texts, "#" stands for the type code and "$"
// for the T2 product id in hexadecimal. Select is called with index 3 and option 5; the fakes
// answer 6 to a selection so that passing their answer on is visible.
struct LifecycleRow {
    // first and last bound the codes the row covers, inclusive. The logs hold the expected record
    // texts before "#" and "$" are filled in.
    int first, last;
    Log onCreate;
    Log onSelect;
    int selectResult;
    Log onDestroy;
};

// Code 100 makes no call on select and answers 0. Codes 44 and 73 alone get SetAutoGain 0 at
// creation. The converters log their ring of 10 before construction and pass the option 5 on to
// SelectDevice. Every other USB2 code passes 0.
const LifecycleRow kLifecycle[] = {
    {1, 1, {"new CCapture"}, {"CCapture::SetDeviceIndex 3"}, 0, {"delete CCapture"}},
    {2, 17, {"new Usb3 #"}, {"Usb3::SetDeviceIndex 3"}, 6, {"delete Usb3 #"}},
    {18, 43,
     {"new T2", "T2::CreateController null null", "T2::GetDeviceCount $", "T2::SetProductId $"},
     {"T2::SelectDevice 3"}, 6, {"delete T2"}},
    {44, 44, {"new Nox #", "Usb2::SetAutoGain 0"}, {"Usb2::SelectDevice 3 0"}, 6, {"delete Nox #"}},
    {45, 66, {"new Nox #"}, {"Usb2::SelectDevice 3 0"}, 6, {"delete Nox #"}},
    {67, 72, {"new Usb2 #"}, {"Usb2::SelectDevice 3 0"}, 6, {"delete Usb2 #"}},
    {73, 73, {"new Usb2 #", "Usb2::SetAutoGain 0"}, {"Usb2::SelectDevice 3 0"}, 6, {"delete Usb2 #"}},
    {74, 99, {"new Usb2 #"}, {"Usb2::SelectDevice 3 0"}, 6, {"delete Usb2 #"}},
    {100, 100, {"new Usb2 #"}, {}, 0, {"delete Usb2 #"}},
    {101, 102, {"converter ring 10", "new Converter #"}, {"Usb2::SelectDevice 3 5"}, 6,
     {"delete Converter #"}},
};

// Stands for codes no row covers: nothing is recorded and a selection answers 1. It is recognised
// by its address, not by its contents.
const LifecycleRow kNotCreated = {0, 0, {}, {}, 1, {}};

// Returns the first row whose range contains the code, or kNotCreated.
const LifecycleRow& RowOf(int type) {
    for (const LifecycleRow& row : kLifecycle)
        if (type >= row.first && type <= row.last) return row;
    return kNotCreated;
}

// For a T2 code the "$" text is the product id in upper-case hexadecimal without a prefix. For
// example code 30 takes kT2Ids[12] = 0x31B0, so "T2::SetProductId $" becomes "T2::SetProductId
// 31B0". Outside 18..43 the id stays empty.
Log Expand(const Log& texts, int type) {
    char id[16] = "";
    if (type >= 18 && type <= 43) snprintf(id, sizeof(id), "%X", kT2Ids[type - 18]);
    Log out;
    for (std::string text : texts) {
        // Each "#" is replaced in turn. The decimal code inserted contains no "#", so the loop
        // ends.
        for (size_t at; (at = text.find('#')) != std::string::npos;) text.replace(at, 1, std::to_string(type));
        for (size_t at; (at = text.find('$')) != std::string::npos;) text.replace(at, 1, id);
        out.push_back(text);
    }
    return out;
}

// True when none of the four adapter members is set.
bool NoAdapter(const CCameraUnit& unit) {
    return !unit.m_pCapture && !unit.m_pUsb2Camera && !unit.m_pUsb3Camera && !unit.m_pT2Camera;
}

// Counts the adapter members that are set. A created record must hold exactly one.
int AdapterCount(const CCameraUnit& unit) {
    return (unit.m_pCapture != nullptr) + (unit.m_pUsb2Camera != nullptr) +
           (unit.m_pUsb3Camera != nullptr) + (unit.m_pT2Camera != nullptr);
}

class CameraFactory : public ::testing::Test {
protected:
    RecordingAdapters fakes;
    std::unique_ptr<CCameraUnit> unit = std::make_unique<CCameraUnit>();
};

TEST_F(CameraFactory, LifecycleOfEveryTypeCode) {
    // The fakes answer 6 to a selection, so any answer passed through differs from the 0 and 1 the
    // record produces itself.
    RecordingAdapters::Answers().selectResult = 6;
    // The range runs from negative codes through every factory code to codes beyond 102, so both
    // the created and the refused paths are checked.
    for (int type = -3; type <= 120; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        const LifecycleRow& row = RowOf(type);
        const bool creatable = &row != &kNotCreated;
        auto record = std::make_unique<CCameraUnit>();

        // The three-argument form of CreateCamera answers 1 only for codes that have a row.
        EXPECT_EQ(record->CreateCamera(type, 0.0, 1), creatable ? 1 : 0);
        EXPECT_EQ(RecordingAdapters::Take(), Expand(row.onCreate, type));
        EXPECT_EQ(record->m_Type, creatable ? type : 0);
        EXPECT_EQ(record->IsCreated(), creatable ? 1 : 0);
        EXPECT_EQ(AdapterCount(*record), creatable ? 1 : 0);
        // The model information is the table's own pointer for the code, compared by address.
        EXPECT_EQ(record->GetModelInfo(),
                  creatable ? CameraModelTable[type].deviceDescription : nullptr);

        EXPECT_EQ(record->SelectDevice(3, 5), row.selectResult);
        EXPECT_EQ(RecordingAdapters::Take(), Expand(row.onSelect, type));
        // Every code outside 18..43 stores the index 3, including codes that created nothing. T2
        // codes leave the record index at 0.
        EXPECT_EQ(record->m_DeviceIndex, type >= 18 && type <= 43 ? 0 : 3);

        // DestroyAdapter answers 1 whether or not an adapter existed, and it resets the type, the
        // adapter members and the index.
        EXPECT_EQ(record->DestroyAdapter(), 1);
        EXPECT_EQ(RecordingAdapters::Take(), Expand(row.onDestroy, type));
        EXPECT_EQ(record->m_Type, 0);
        EXPECT_EQ(record->IsCreated(), 0);
        EXPECT_TRUE(NoAdapter(*record));
        EXPECT_EQ(record->m_DeviceIndex, 0);

        // Destroying the record after DestroyAdapter must record no further delete.
        record.reset();
        EXPECT_TRUE(RecordingAdapters::Take().empty()) << "the adapter was deleted twice";
    }
}

TEST_F(CameraFactory, RecordDestructorDeletesTheAdapter) {
    for (int type : {1, 5, 30, 50, 80, 100, 101}) {
        SCOPED_TRACE(type);
        auto record = std::make_unique<CCameraUnit>();
        ASSERT_EQ(record->CreateCamera(type), 1);
        std::string made;
        for (const std::string& entry : RecordingAdapters::Take())
            if (entry.rfind("new ", 0) == 0) made = entry;
        record.reset();
        const Log log = RecordingAdapters::Take();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].substr(0, 7), "delete ");
        // The single delete text must name the same adapter as its creation, for example "new Nox
        // 50" and "delete Nox 50".
        EXPECT_EQ(log[0].substr(7), made.substr(4));
    }
}

TEST_F(CameraFactory, FailedAllocationCreatesNothingAndMakesNoSetupCalls) {
    // With allocation failing, nothing is recorded for any family, not even the converter ring
    // line. No setup call reaches an adapter that was never built.
    RecordingAdapters::Answers().failAllocation = true;
    for (int type : {1, 2, 17, 18, 21, 43, 44, 66, 73, 99, 100, 101, 102}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(unit->CreateCamera(type), 0);
        EXPECT_TRUE(RecordingAdapters::Take().empty());
        EXPECT_EQ(unit->m_Type, 0);
        EXPECT_EQ(unit->IsCreated(), 0);
        EXPECT_TRUE(NoAdapter(*unit));
    }
}

TEST_F(CameraFactory, CodesOutsideTheFactoryLeaveTheRecordAsItWas) {
    ASSERT_EQ(unit->CreateCamera(45), 1);
    RecordingAdapters::Take();
    // Refused codes answer 0 before anything is released. The type 45 adapter stays in place and
    // nothing is deleted.
    for (int type : {0, -1, 103, 111, 113, 114, 1000}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(unit->CreateCamera(type), 0);
        EXPECT_EQ(unit->m_Type, 45);
        EXPECT_NE(unit->m_pUsb2Camera, nullptr);
        EXPECT_TRUE(RecordingAdapters::Take().empty());
    }
}

TEST_F(CameraFactory, CreatingAgainReleasesThePreviousAdapterFirst) {
    ASSERT_EQ(unit->CreateCamera(45), 1);
    ASSERT_EQ(unit->CreateCamera(30), 1);
    // The old adapter is deleted before the new one is built. The T2 setup then runs
    // CreateController, the device count for the product id, and SetProductId, in that order.
    const Log expected = {"new Nox 45", "delete Nox 45", "new T2", "T2::CreateController null null",
                          "T2::GetDeviceCount 31B0", "T2::SetProductId 31B0"};
    EXPECT_EQ(RecordingAdapters::Take(), expected);
    EXPECT_EQ(unit->m_Type, 30);
    EXPECT_EQ(AdapterCount(*unit), 1);
    EXPECT_NE(unit->m_pT2Camera, nullptr);
}

TEST_F(CameraFactory, FreshRecordHasNoCamera) {
    EXPECT_EQ(unit->m_Type, 0);
    EXPECT_TRUE(NoAdapter(*unit));
    EXPECT_EQ(unit->IsCreated(), 0);
    EXPECT_EQ(unit->GetModelInfo(), nullptr);
    // With no adapter the record reports index -1 and no devices. A selection answers 1 and
    // destruction still answers 1.
    EXPECT_EQ(unit->GetDeviceIndex(), -1);
    EXPECT_EQ(unit->GetDeviceCount(), 0);
    EXPECT_EQ(unit->IsDeviceAvailable(0), 0);
    EXPECT_EQ(unit->SelectDevice(0, 0), 1);
    EXPECT_EQ(unit->DestroyAdapter(), 1);
    EXPECT_EQ(unit->m_Type, 0);
    EXPECT_TRUE(RecordingAdapters::Take().empty());
}

TEST_F(CameraFactory, ModelInfoFollowsTheTypeCode) {
    struct Case {
        int type;
        const wchar_t* expected;
    };
    // Model information comes from the table by type code alone. Codes 103 and 113 have entries
    // even though the factory refuses them, while 0, negative codes and 114 give null.
    const Case cases[] = {
        {-1, nullptr},
        {0, nullptr},
        {1, CameraModelTable[1].deviceDescription},
        {17, CameraModelTable[17].deviceDescription},
        {103, CameraModelTable[103].deviceDescription},
        {113, CameraModelTable[113].deviceDescription},
        {114, nullptr},
        {-100, nullptr},
    };
    for (const Case& c : cases) {
        unit->m_Type = c.type;
        EXPECT_EQ(unit->GetModelInfo(), c.expected) << c.type;
    }
    // The type goes back to 0 so the record is left with no type.
    unit->m_Type = 0;
}

TEST_F(CameraFactory, IsCreatedNeedsAnAdapterAndATypeOtherThanMinusOne) {
    ASSERT_EQ(unit->CreateCamera(67), 1);
    EXPECT_EQ(unit->IsCreated(), 1);
    // With the type set to -1 the record reports not created, even though its adapter is still
    // held.
    unit->m_Type = -1;
    EXPECT_EQ(unit->IsCreated(), 0);
    unit->m_Type = 67;
}

TEST_F(CameraFactory, DeviceCountPerFamily) {
    struct Case {
        int type;
        int count;
        Log calls;
    };
    const Case cases[] = {
        {1, 2, {"CCapture::EnumDeviceNames"}},
        {2, 3, {"Usb3::GetDeviceCount"}},
        {17, 3, {"Usb3::GetDeviceCount"}},
        {18, 32, {"T2::GetMaxDeviceCount"}},
        {43, 32, {"T2::GetMaxDeviceCount"}},
        {44, 8, {}},
        {76, 8, {}},
        {100, 8, {}},
        {102, 8, {}},
    };
    RecordingAdapters::Answers().directShowNames = {0, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(unit->CreateCamera(c.type), 1);
        RecordingAdapters::Take();
        EXPECT_EQ(unit->GetDeviceCount(), c.count);
        EXPECT_EQ(RecordingAdapters::Take(), c.calls);
        unit->DestroyAdapter();
        RecordingAdapters::Take();
    }
}

TEST_F(CameraFactory, DirectShowDevicesArePresentByName) {
    RecordingAdapters::Answers().directShowNames = {0, 2};
    ASSERT_EQ(unit->CreateCamera(1), 1);
    // The stale name in slot 5 does not survive. Counting refreshes the names, so only positions 0
    // and 2 from directShowNames are present afterwards.
    wcscpy(unit->m_DeviceName[5], L"stale entry");
    EXPECT_EQ(unit->GetDeviceCount(), 2);
    const int expected[kMaxDirectShowDevices] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < kMaxDirectShowDevices; ++i) EXPECT_EQ(unit->IsDeviceAvailable(i), expected[i]) << i;
    // Indices outside 0..kMaxDirectShowDevices - 1 are never present.
    for (int index : {-1, 10, 11, 1000}) EXPECT_EQ(unit->IsDeviceAvailable(index), 0) << index;
}

TEST_F(CameraFactory, DevicePresenceAndIndexAskTheFamilyAdapter) {
    struct Case {
        int type;
        Log presence;
        Log index;
    };
    // Each family forwards presence and index to its own adapter call. The USB3 family uses
    // IsValidDevice and GetDeviceIndex, and T2 uses IsDevicePresent and GetDeviceIndex. The USB2
    // family, including the dummy and the converters, uses IsDeviceAvailable and GetDeviceNumber.
    const Case cases[] = {
        {2, {"Usb3::IsValidDevice 7"}, {"Usb3::GetDeviceIndex"}},
        {25, {"T2::IsDevicePresent 7"}, {"T2::GetDeviceIndex"}},
        {44, {"Usb2::IsDeviceAvailable 7"}, {"Usb2::GetDeviceNumber"}},
        {76, {"Usb2::IsDeviceAvailable 7"}, {"Usb2::GetDeviceNumber"}},
        {99, {"Usb2::IsDeviceAvailable 7"}, {"Usb2::GetDeviceNumber"}},
        {100, {"Usb2::IsDeviceAvailable 7"}, {"Usb2::GetDeviceNumber"}},
        {101, {"Usb2::IsDeviceAvailable 7"}, {"Usb2::GetDeviceNumber"}},
    };
    RecordingAdapters::Answers().available = 1;
    RecordingAdapters::Answers().deviceIndex = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(unit->CreateCamera(c.type), 1);
        RecordingAdapters::Take();
        EXPECT_EQ(unit->IsDeviceAvailable(7), 1);
        EXPECT_EQ(RecordingAdapters::Take(), c.presence);
        EXPECT_EQ(unit->GetDeviceIndex(), 4);
        EXPECT_EQ(RecordingAdapters::Take(), c.index);
        unit->DestroyAdapter();
        RecordingAdapters::Take();
    }
    ASSERT_EQ(unit->CreateCamera(1), 1);
    RecordingAdapters::Take();
    EXPECT_EQ(unit->GetDeviceIndex(), 4);
    // For DirectShow the index comes from the capture class's GetDeviceNumber.
    EXPECT_EQ(RecordingAdapters::Take(), Log{"CCapture::GetDeviceNumber"});
}

TEST_F(CameraFactory, DirectShowSelectionAnswersOneWhenTheIndexIsRefused) {
    ASSERT_EQ(unit->CreateCamera(1), 1);
    // When the capture class refuses an index the record answers 1; when it accepts, 0.
    RecordingAdapters::Answers().captureAccepts = 0;
    EXPECT_EQ(unit->SelectDevice(10, 1), 1);
    RecordingAdapters::Answers().captureAccepts = 1;
    EXPECT_EQ(unit->SelectDevice(9, 1), 0);
}

TEST_F(CameraFactory, T2CodeWithoutItsAdapterTakesTheAnswersOfNoFamily) {
    // "T2 present" needs both the code and the adapter.
    unit->m_Type = 30;
    EXPECT_FALSE(unit->IsT2Present());
    // With the code set but no adapter, every query takes the no-family answers and no adapter
    // call is made.
    EXPECT_EQ(unit->SelectDevice(0, 0), 1);
    EXPECT_EQ(unit->m_DeviceIndex, 0);
    EXPECT_EQ(unit->GetDeviceCount(), 0);
    EXPECT_EQ(unit->GetDeviceIndex(), -1);
    EXPECT_EQ(unit->IsDeviceAvailable(0), 0);
    EXPECT_TRUE(RecordingAdapters::Take().empty());
    unit->m_Type = 0;
}

TEST_F(CameraFactory, T2SelectionPassesTheAdapterAnswerAndKeepsTheRecordIndex) {
    ASSERT_EQ(unit->CreateCamera(33), 1);
    EXPECT_TRUE(unit->IsT2Present());
    // The T2 adapter's answer of -1 is passed through unchanged. The record's own index stays 2
    // rather than becoming 5.
    RecordingAdapters::Answers().selectResult = -1;
    unit->m_DeviceIndex = 2;
    EXPECT_EQ(unit->SelectDevice(5, 0), -1);
    EXPECT_EQ(unit->m_DeviceIndex, 2);
}

TEST_F(CameraFactory, ClearAdapterStateForgetsWithoutDeleting) {
    ASSERT_EQ(unit->CreateCamera(1), 1);
    CCapture* adapter = unit->m_pCapture;
    wcscpy(unit->m_DeviceName[3], L"name");
    unit->m_DeviceIndex = 3;
    RecordingAdapters::Take();
    // ClearAdapterState returns the record itself. It records no delete, so the forgotten adapter
    // has to be freed by the caller.
    EXPECT_EQ(&unit->ClearAdapterState(), unit.get());
    EXPECT_TRUE(RecordingAdapters::Take().empty());
    EXPECT_EQ(unit->m_Type, 0);
    EXPECT_TRUE(NoAdapter(*unit));
    // Clearing also empties the stored device names and resets the index to 0.
    EXPECT_EQ(unit->m_DeviceName[3][0], 0);
    EXPECT_EQ(unit->m_DeviceIndex, 0);
    delete adapter;
}

}  // namespace
