// Sensor start-up sequences of nine first-line USB 2.0 types, run by the capture start in the
// order 81, 86, 87, 88, 79, 89 (and 98), 90, 85, 75. Each returns at once for any other type;
// otherwise it halts the camera and sends its register table through the camera record. The
// results of the writes are ignored: a refused write does not stop the sequence.
#include "view/ImageDlg.h"

#include "Clock.h"
#include "camera/CameraUnit.h"
#include "camera/StartupRegisterTables.h"

namespace {

void RunStartupTable(CCameraUnit& unit, const StartupTable& table) {
    for (const StartupStep& step : table.steps) {
        switch (step.op) {
        case StartupOp::Halt: unit.Halt(); break;
        case StartupOp::Pause: dv::CurrentClock().Sleep(step.fill); break;
        case StartupOp::Block:
            for (uint32_t i = 0; i < step.count; ++i)
                unit.WriteRegister(static_cast<int>(step.first + i),
                                   static_cast<int>(i < step.values.size() ? step.values[i] : step.fill));
            break;
        case StartupOp::Write:
            unit.WriteRegister(static_cast<int>(step.first), static_cast<int>(step.fill));
            break;
        case StartupOp::List:
            for (const RegisterWrite& w : step.pairs)
                unit.WriteRegister(static_cast<int>(w.address), static_cast<int>(w.value));
            break;
        case StartupOp::BitMode16: unit.SetBitMode16(static_cast<int>(step.fill)); break;
        }
    }
}

// The sequence of `type` (and `other`) when the window's camera is of that type.
void RunFor(CCameraUnit& unit, int type, int other = -1) {
    if (unit.m_Type != type && unit.m_Type != other) return;
    if (const StartupTable* table = FindStartupTable(type)) RunStartupTable(unit, *table);
}

}  // namespace

void CImageDlg::WriteStartupRegistersType81() { RunFor(Camera(), 81); }
void CImageDlg::WriteStartupRegistersType86() { RunFor(Camera(), 86); }
void CImageDlg::WriteStartupRegistersType87() { RunFor(Camera(), 87); }
void CImageDlg::WriteStartupRegistersType88() { RunFor(Camera(), 88); }
void CImageDlg::WriteStartupRegistersType79() { RunFor(Camera(), 79); }
void CImageDlg::WriteStartupRegistersType89() { RunFor(Camera(), 89, 98); }
void CImageDlg::WriteStartupRegistersType90() { RunFor(Camera(), 90); }
void CImageDlg::WriteStartupRegistersType85() { RunFor(Camera(), 85); }
void CImageDlg::WriteStartupRegistersType75() { RunFor(Camera(), 75); }
