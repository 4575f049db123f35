// The black level of a camera as the black-level part sees it: range, current value, default and
// the set operation, plus the automatic black level where the camera has one. The T2 heads answer
// through their adapter, camera type 55 through its own model class; any other camera has none.
#pragma once
#include <memory>

class CCameraUnit;

class CBlackLevelAccess {
public:
    virtual ~CBlackLevelAccess() = default;
    virtual int GetMin() { return 0; }
    virtual int GetMax() { return 0; }
    virtual int Get() { return 0; }
    virtual int GetDefault() { return 0; }
    // Whether the camera took the value; cameras without a black level take nothing.
    virtual bool Set(int value) { (void)value; return false; }
    virtual bool HasAuto() { return false; }
    // Whether the flag could be read.
    virtual bool GetAuto(int* on) { (void)on; return false; }
    virtual void SetAuto(bool on) { (void)on; }
};

// The access that fits the record's camera.
std::unique_ptr<CBlackLevelAccess> MakeBlackLevelAccess(CCameraUnit& camera);
