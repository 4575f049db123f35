// Entry of every test executable: GoogleTest's usual main, ended the way the program ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ProcessEnd.h"
#include "sim/SimDiskBus.h"

namespace {

// The test running now, for the last words of a process that dies without GoogleTest's summary.
std::string RunningTest() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return "(between tests)";
    return std::string(info->test_suite_name()) + "." + info->name();
}

void SayOnStderr(const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// GoogleTest reports an exception in a test's own thread; one in any other thread ends the process
// here, and under Wine with its debug output off that would otherwise be silent.
LONG WINAPI SayUnhandledException(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    char line[160];
    std::snprintf(line, sizeof line, "\n[test main] unhandled exception 0x%08lx at %p on thread %lu during ",
                  static_cast<unsigned long>(record->ExceptionCode), record->ExceptionAddress,
                  static_cast<unsigned long>(GetCurrentThreadId()));
    std::fflush(stdout);
    SayOnStderr(line + RunningTest() + "\n");
    return EXCEPTION_CONTINUE_SEARCH;
}

// Reached only when something calls exit() instead of the tests' own end.
void SayUnexpectedExit() {
    std::fflush(stdout);
    SayOnStderr("\n[test main] the process was ended by exit() during " + RunningTest() + "\n");
}

// abort() (a failed check of our own containers, std::terminate) ends the process with code 3.
void SayAbort(int) {
    std::fflush(stdout);
    SayOnStderr("\n[test main] abort() during " + RunningTest() + "\n");
}

// Says when the first test starts: the harness tells a program that ended before any test ran
// (a start that failed under Wine) from one whose tests failed.
class FirstTestLine : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& info) override {
        if (said_) return;
        said_ = true;
        std::printf("[test main] first test: %s.%s\n", info.test_suite_name(), info.name());
    }
    bool said_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Failures are written as they happen: a process that dies later must not take them with it.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetUnhandledExceptionFilter(SayUnhandledException);
    std::atexit(SayUnexpectedExit);
    std::signal(SIGABRT, SayAbort);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FirstTestLine);
    // No test reaches the host's disks or its registry list of disks: until a test installs a
    // simulation of its own, the disk seams answer from one without any disk.
    static dv::sim::SimDiskBus noDisks;
    dv::SetDiskDriveIo(&noDisks);
    dv::SetDiskEnumRegistry(&noDisks);
    dv::EndProcess(RUN_ALL_TESTS());
}
