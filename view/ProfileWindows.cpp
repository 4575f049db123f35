#include "view/ProfileWindows.h"

namespace dv::view {

namespace {

// STANDIN: no line-profile window exists yet; a placed line is sampled and drawn without one.
class NoProfileWindows : public IProfileWindows {
public:
    void Open(CWnd*, LineProfileRecord&, const LineProfileRecord*, const LineProfileSettings&) override {}
    bool Closed(const LineProfileRecord&) override { return false; }
    void Close(LineProfileRecord& record, LineProfileSettings*) override { record.pDlg = nullptr; }
};

}  // namespace

IProfileWindows& DefaultProfileWindows() {
    static NoProfileWindows windows;
    return windows;
}

}  // namespace dv::view
