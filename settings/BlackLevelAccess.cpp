/*
 * Picks the black-level access that fits a camera and hides how each family is reached. A present
 * T2 head is checked first, and every call is forwarded to its adapter. Camera type 55 goes
 * through its model class, found by a dynamic_cast. Any other camera gets the base class, which
 * reports zeros, has no automatic mode and refuses every set.
 */
#include "settings/BlackLevelAccess.h"

#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "camera/usb2/nox/NoxCmosModels2.h"

namespace {
// Only this type code selects the model-class access; the T2 check in MakeBlackLevelAccess runs
// before it.
constexpr int kBlackLevelType = 55;

class T2BlackLevel : public CBlackLevelAccess {
public:
    explicit T2BlackLevel(CTavrelU3T2Base& t2) : m_t2(t2) {}
    int GetMin() override { return m_t2.GetBlackLevelMin(); }
    int GetMax() override { return m_t2.GetBlackLevelMax(); }
    int Get() override { return m_t2.GetBlackLevel(); }
    int GetDefault() override { return m_t2.GetBlackLevelDefault(); }
    // The adapter answers with an int: any nonzero result counts as accepted.
    bool Set(int value) override { return m_t2.SetBlackLevel(value) != 0; }
    bool HasAuto() override { return m_t2.IsAutoBlackLevelSupported() != 0; }
    bool GetAuto(int* on) override { return m_t2.GetAutoBlackLevel(on) != 0; }
    void SetAuto(bool on) override { m_t2.SetAutoBlackLevel(on ? 1 : 0); }

private:
    CTavrelU3T2Base& m_t2;
};

// Type 55 keeps its black level in sensor register 0x301E through its model class, 0..65535,
// default 300; without its adapter nothing is read or written.
class Model55BlackLevel : public CBlackLevelAccess {
public:
    // The cast yields null when m_pUsb2Camera is not a CModel55Sdk, and every call below then
    // falls back to 0 or false. GetMin, HasAuto, GetAuto and SetAuto are not overridden, so the
    // minimum is 0 and there is no automatic black level.
    explicit Model55BlackLevel(CCameraUnit& camera) : m_model(dynamic_cast<CModel55Sdk*>(camera.m_pUsb2Camera)) {}
    int GetMax() override { return CModel55Sdk::kBlackLevelMax; }
    int Get() override {
        int value = 0;
        // A failed read or a missing model class gives 0; a successful read keeps only the low 16
        // bits.
        return m_model && m_model->GetBlackLevel(&value) ? value & 0xFFFF : 0;
    }
    int GetDefault() override { return CModel55Sdk::kDefaultBlackLevel; }
    bool Set(int value) override { return m_model && m_model->SetBlackLevel(value) != 0; }

private:
    CModel55Sdk* m_model;
};
}  // namespace

std::unique_ptr<CBlackLevelAccess> MakeBlackLevelAccess(CCameraUnit& camera) {
    if (camera.IsT2Present()) return std::make_unique<T2BlackLevel>(*camera.m_pT2Camera);
    if (camera.m_Type == kBlackLevelType) return std::make_unique<Model55BlackLevel>(camera);
    return std::make_unique<CBlackLevelAccess>();
}
