// Progress of a fuser's filtering: a user object receives a percentage and may ask to cancel.
// The program installs none; a fuser given one wraps it in a CUserProgressCallback that its
// filter steps.
#pragma once
#include "image/fusion/RefTarget.h"

namespace FUSION {

class CProgressCallback : public CRefTarget {
public:
    // n steps done (a user object: the percentage so far); false asks to cancel.
    virtual bool Step(int n) = 0;
    // A user object: its range (the value of Step at the end); the adapter: the steps of one
    // filter pass.
    virtual int Count() const = 0;
    virtual CRef<CProgressCallback> Clone() const = 0;
};

// Counts the steps of a whole operation (`passes` filter passes of Count() steps each) and
// forwards the share done, scaled to the user's range, whenever it changes.
class CUserProgressCallback : public CProgressCallback {
public:
    static constexpr int kStepsPerPass = 16;

    CUserProgressCallback(const CRef<CProgressCallback>& user, int passes);
    bool Step(int n) override;
    // The operation ended: the user object sees the end of its range.
    void Finish();
    int Count() const override { return kStepsPerPass; }
    CRef<CProgressCallback> Clone() const override;

private:
    CRef<CProgressCallback> m_user;
    long long m_nTotal;
    long long m_nDone = 0;
    int m_nLastForwarded = -1;
};

}  // namespace FUSION
