/*
 * Scales an operation's filter steps to the user's range and forwards each new value once.
 */
#include "image/fusion/ProgressCallback.h"

#include <algorithm>

namespace FUSION {

// Counting in long long and taking at least 1 keeps Step from overflowing or dividing by zero.
CUserProgressCallback::CUserProgressCallback(const CRef<CProgressCallback>& user, int passes)
    : m_user(user), m_nTotal(std::max(1LL, static_cast<long long>(passes) * kStepsPerPass)) {}

bool CUserProgressCallback::Step(int n) {
    m_nDone = std::min(m_nTotal, m_nDone + n);
    // With 3 passes the total is 48; after 16 steps a user range of 100 sees 33.
    const int value = static_cast<int>(m_nDone * m_user->Count() / m_nTotal);
    if (value == m_nLastForwarded) return true;
    m_nLastForwarded = value;
    return m_user->Step(value);
}

void CUserProgressCallback::Finish() {
    // Stepping the last count forwards the full range unless it was already forwarded.
    m_nDone = m_nTotal - 1;
    Step(1);
}

CRef<CProgressCallback> CUserProgressCallback::Clone() const {
    return CRef<CProgressCallback>(new CUserProgressCallback(m_user, static_cast<int>(m_nTotal / kStepsPerPass)));
}

}  // namespace FUSION
