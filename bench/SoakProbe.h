// What the soak run reads from the running program from outside: its memory and handle counts,
// and the texts of its status bar's panes.
#pragma once
#include <windows.h>

#include <string>

namespace bench::soak {

struct ProcessFigures {
    double privateMb = 0;     // private bytes (commit charge)
    double workingSetMb = 0;  // resident pages
    DWORD handles = 0;        // kernel handles
    DWORD gdiObjects = 0;     // 0: the system does not report them
    DWORD userObjects = 0;    // 0: the system does not report them
    int threads = 0;
};

// The program's process opened for queries; a refused open or query ends the run.
class ProcessProbe {
public:
    explicit ProcessProbe(DWORD pid);
    ~ProcessProbe();
    ProcessProbe(const ProcessProbe&) = delete;
    ProcessProbe& operator=(const ProcessProbe&) = delete;

    ProcessFigures Read() const;

private:
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

HWND StatusBarOf(HWND main);
// The rate of a "%.1f fps" text; -1 when the text is not one.
double RateOf(const std::wstring& text);

}  // namespace bench::soak
