/*
 * Interprets a startup programme (a span of steps) against a target. RunStartupProgram fills a
 * member array from the target's ProgramGet values and the argument. Runner then executes the
 * steps in order, and a Choice step runs the steps of the chosen case before continuing. Each
 * member write updates both the local array and the target through ProgramSet, so a later choice
 * in the same run sees a value read earlier.
 */
#include "camera/usb2/StartupProgram.h"

#include <windows.h>

#include <array>

#include "Clock.h"

namespace startup {

namespace {

struct Runner {
    IProgramTarget& target;
    std::array<int, static_cast<size_t>(Member::Count)> members{};

    void Run(Program steps) {
        for (const ProgramStep& s : steps) Do(s);
    }

    void Do(const ProgramStep& s) {
        switch (s.kind) {
        case Step::Write: target.ProgramWrite(s.a, s.v); break;
        case Step::Wait: dv::CurrentClock().Sleep(static_cast<DWORD>(s.v)); break;
        case Step::Read: {
            int value = 0;
            if (!target.ProgramRead(s.a, &value)) value = 0;
            Keep(s.m, (value >> s.shift) & s.mask);
            break;
        }
        case Step::ReadModifyWrite: {
            int value = 0;
            if (!target.ProgramRead(s.a, &value)) value = 0;
            target.ProgramWrite(s.a, value | s.v);
            break;
        }
        case Step::TableFill: target.ProgramFill(s.v, s.table); break;
        case Step::Choice: Run(CaseOf(s)); break;
        case Step::DebugText: OutputDebugStringW(s.text); break;
        case Step::Operation: target.ProgramOperation(s.op, s.a, s.v); break;
        case Step::SetMember: Keep(s.m, s.v); break;
        }
    }

    void Keep(Member m, int value) {
        members[static_cast<size_t>(m)] = value;
        target.ProgramSet(m, value);
    }

    // An exact match wins over kAnyOther wherever that case appears in the list. With no match and
    // no kAnyOther case, the choice runs no steps.
    Program CaseOf(const ProgramStep& s) const {
        const int value = members[static_cast<size_t>(s.m)];
        for (const ProgramCase& c : s.cases)
            if (c.match == value) return c.steps;
        for (const ProgramCase& c : s.cases)
            if (c.match == kAnyOther) return c.steps;
        return {};
    }
};

}  // namespace

int RunStartupProgram(Program steps, IProgramTarget& target, int argument) {
    Runner runner{target};
    for (size_t m = 0; m < runner.members.size(); ++m) runner.members[m] = target.ProgramGet(static_cast<Member>(m));
    // Argument is set after the seeding loop, so whatever the target returned for it is discarded.
    runner.members[static_cast<size_t>(Member::Argument)] = argument;
    runner.Run(steps);
    return 1;
}

}  // namespace startup
