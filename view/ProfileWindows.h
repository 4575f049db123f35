// The image window's way to the line-profile windows: it opens one when a profile line is placed,
// has it repainted after each new sampling, asks on its timer whether the user has closed one, and
// removes the closed ones and, when it is destroyed, all of them.
#pragma once
#include "app/AppSettings.h"
#include "view/FrameAnalysis.h"

class CWnd;

namespace dv::view {

class IProfileWindows {
public:
    virtual ~IProfileWindows() = default;
    // Opens the window of `record` modeless under `parent`, with its check boxes copied from the
    // window of `copyFrom` when given, else from `param`; shows it with its controls set.
    virtual void Open(CWnd* parent, LineProfileRecord& record, const LineProfileRecord* copyFrom,
                      const LineProfileSettings& param) = 0;
    // Whether the record's window exists, is hidden and reports itself closed.
    virtual bool Closed(const LineProfileRecord& record) = 0;
    // Asks the record's window to repaint its graph, unless it is hidden (a frame's new samples).
    // Any thread: nothing waits for the window's thread.
    virtual void Invalidate(const LineProfileRecord& record) = 0;
    // Destroys and deletes the record's window (pDlg null afterwards); its check boxes are stored
    // into `param` first when it is given.
    virtual void Close(LineProfileRecord& record, LineProfileSettings* param) = 0;
};

// The program's profile windows.
IProfileWindows& DefaultProfileWindows();

}  // namespace dv::view
