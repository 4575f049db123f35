/*
 * Holds one constant row per Sony IMX head class and finds a row by its class name. Each row gives
 * the sensor size, origin and default window, line and frame length, the ranges for gain,
 * exposure, shutter and black level, timing values, feature flags, frame bookkeeping words and an
 * access form. The access form names the shared register bodies the head uses. Rows share access
 * forms: IMX250 and IMX264 use k250, IMX252 and IMX265 use k252, IMX487 and IMX536 use k487, and
 * IMX992 and IMX993 use k992. FindImxHead compares the name against each row in turn.
 */
#include "camera/t2/heads/ImxHeadTable.h"

#include <cstring>

namespace {

using W = ImxWriteBody;
using R = ImxReadBody;
using WR = ImxWriteReadyBody;
using RR = ImxReadReadyBody;
using T = ImxTriggerAnswer;

// The register access of each head.
constexpr ImxAccessForm kOld174{W::kPlain, R::kPlain, WR::kWaiting, RR::kBase, T::kReturns1, 0, false, false};
// This is the only form whose trigger answer is the head's own.
constexpr ImxAccessForm kOld178{W::kPlain, R::kPlain, WR::kBase, RR::kBase, T::kOwn, 0, false, false};
// The two shadow forms differ only in their read body.
constexpr ImxAccessForm kShadow183{W::kShadowed, R::kShadow, WR::kBase, RR::kBase, T::kWritesReturns0, 0, false, false};
constexpr ImxAccessForm kShadow159{W::kShadowed, R::kWaiting, WR::kBase, RR::kBase, T::kWritesReturns0, 0, false, false};
// This is the only form with the direct write-ready and the retried read-ready.
constexpr ImxAccessForm k226{W::kLocked, R::kLocked, WR::kDirect, RR::kRetried, T::kBase, 0, false, false};
// k250 and k252 differ only in the write body and the trigger answer.
constexpr ImxAccessForm k250{W::kLockedPause, R::kLocked, WR::kWaiting, RR::kWaiting, T::kReturns1, 0, false, false};
constexpr ImxAccessForm k252{W::kLocked, R::kLocked, WR::kWaiting, RR::kWaiting, T::kWritesReturns1, 0, false, false};
// This is the only form with a 50 ms pause, and the only one that raises the timer resolution for
// it.
constexpr ImxAccessForm k273{W::kLocked, R::kLocked, WR::kVerified, RR::kWaiting, T::kBase, 50, true, false};
constexpr ImxAccessForm k487{W::kLocked, R::kLocked, WR::kVerified, RR::kWaiting, T::kBase, 3, false, false};
// This form reads back with ReadRegister, as k990 does.
constexpr ImxAccessForm k535{W::kLockedPause, R::kLocked, WR::kVerified, RR::kBase, T::kWritesReturns1, 3, false, true};
// This is the only form whose read waits on a status.
constexpr ImxAccessForm k675{W::kLocked, R::kLockedStatusWait, WR::kWaiting, RR::kWaiting, T::kWritesReturns1, 0, false, false};
// k990 and k991 differ only in the plain read-back flag. k992 differs from k991 only in its write
// body, which has no pause.
constexpr ImxAccessForm k990{W::kLockedPause, R::kLocked, WR::kRequested, RR::kRequested, T::kWritesReturns1, 3, false, true};
constexpr ImxAccessForm k991{W::kLockedPause, R::kLocked, WR::kRequested, RR::kRequested, T::kWritesReturns1, 3, false, false};
constexpr ImxAccessForm k992{W::kLocked, R::kLocked, WR::kRequested, RR::kRequested, T::kWritesReturns1, 3, false, false};

// kNone serves heads without black level control. kBlack4095 (0 to 4095, default 240) is shared by
// IMX487, 535, 536 and 990 to 993, while IMX273 has its own range with a default of 15.
constexpr ImxRange kNone{0, 0, 0};
constexpr ImxRange kBlack4095{0, 4095, 240};

}  // namespace

// clang-format off
const ImxHeadRow kImxHeadRows[kImxHeadCount] = {
    // class, sensor, origin and default window, line and frame length,
    // gain (current, supported), exposure, shutter (current), seconds, pixel clock, attributes 6/7/16,
    // seconds supported, black (supported, auto), mirror H, bits, orientation, variant,
    // frame words, trigger mode, variant ids and orientations, access
    {"CSensorIMX159", 4800, 3520, 72, 18, 4672, 3504, 5172, 3704,
     {0, 4095, 1920}, 1920, 1, {0, 4095, 1}, {0, 4095, 1}, 1, 0, 0, 0, 36000, 0, 0, 1,
     0, kNone, 0, 0, 1, 0, 0, 0, {0, 0, 0, 0}, -1, {0, 0}, {0, 0}, kShadow159},
    {"CSensorIMX174", 1920, 1200, 0, 0, 1920, 1200, 2160, 1254,
     {0, 480, 0}, 0, 1, {1, 4085, 1244}, {1, 396, 120}, 120, 0.000023427, 0.039625, 0.012076, 74250, 1, 1, 0,
     1, kNone, 0, 0, 1, 0, 0, 0, {1254, 1254, 720, 720}, -1, {0, 0}, {0, 0}, kOld174},
    {"CSensorIMX178", 3072, 2048, 0, 0, 3072, 2048, 3400, 2138,
     {0, 511, 100}, 0, 1, {1, 65535, 2141}, {1, 30000, 200}, 200, 0, 0, 0, 364000, 0, 0, 0,
     0, kNone, 0, 0, 1, 0, 0, 0, {0, 0, 0, 0}, -1, {0, 0}, {0, 0}, kOld178},
    {"CSensorIMX183", 5520, 3680, 0, 0, 5520, 3680, 6020, 3880,
     {0, 8101, 256}, 256, 1, {10, 4444, 10}, {1, 666, 333}, 333, 0, 0, 0, 72000, 0, 0, 1,
     0, kNone, 0, 0, 1, 0, 0, 0, {0, 0, 0, 0}, -1, {0, 0}, {0, 0}, kShadow183},
    {"CSensorIMX226", 4168, 3062, 0, 0, 4160, 3056, 2368, 1582,
     {0, 1957, 0}, 0, 1, {4, 201785336, 3075}, {1, 20000, 281}, 281, 0, 0, 0, 72000, 0, 0, 0,
     0, kNone, 0, 0, 0, 0, 4, 60, {0, 0, 0, 0}, -1, {0, 0}, {0, 0}, k226},
    {"CSensorIMX250", 2448, 2048, 0, 0, 2448, 2048, 582, 2094,
     {0, 480, 0}, 0, 1, {1, 1048575, 1582}, {1, 20000, 200}, 100, 0, 0, 0, 54000, 1, 1, 1,
     0, kNone, 0, 0, 1, 8, 4, 59, {0, 0, 0, 0}, -1, {0, 0}, {0, 0}, k250},
    {"CSensorIMX252", 2048, 1536, 0, 0, 2048, 1536, 2256, 1576,
     {0, 480, 64}, 64, 1, {1, 1048575, 10}, {1, 20000, 170}, 170, 0, 0, 0, 54545, 1, 1, 1,
     0, kNone, 0, 0, 1, 0, 4, 56, {0, 0, 0, 0}, -1, {0, 0}, {0, 0}, k252},
    {"CSensorIMX264", 2448, 2048, 0, 0, 2448, 2048, 2656, 2094,
     {0, 480, 0}, 0, 1, {0, 1048575, 1582}, {1, 20000, 200}, 100, 0, 0, 0, 74250, 1, 1, 1,
     0, kNone, 0, 0, 1, 0, 4, 57, {0, 0, 0, 0}, -1, {0, 0}, {0, 0}, k250},
    {"CSensorIMX265", 2048, 1536, 0, 0, 2048, 1536, 2256, 1576,
     {0, 480, 64}, 64, 1, {1, 1048575, 10}, {1, 20000, 170}, 170, 0, 0, 0, 54545, 1, 1, 1,
     0, kNone, 0, 0, 1, 0, 4, 58, {0, 0, 0, 0}, -1, {0, 0}, {0, 0}, k252},
    {"CSensorIMX273", 1440, 1080, 0, 0, 1440, 1080, 2112, 1130,
     {0, 480, 0}, 0, 1, {1, 1048561, 1116}, {1, 20000, 42}, 42, 0.00001807, 2.0, 0.00426622, 54545, 1, 1, 1,
     1, {0, 4095, 15}, 0, 0, 1, 0, 4, 128, {1130, 1130, 286, 286}, -1, {0, 0}, {0, 0}, k273},
    {"CSensorIMX487", 2848, 2848, 0, 0, 2848, 2848, 2856, 2912,
     {0, 480, 0}, 0, 1, {1, 16777187, 1064}, {1, 20000, 260}, 260, 0.000010591, 2.0, 0.026248, 54545, 1, 1, 1,
     1, kBlack4095, 1, 0, 1, 0, 4, 63, {2992, 2992, 609, 609}, -1, {0, 0}, {0, 0}, k487},
    {"CSensorIMX535", 4096, 3008, 0, 0, 4096, 3008, 4096, 3008,
     {0, 480, 0}, 0, 0, {1, 16777191, 3120}, {1, 20000, 350}, 350, 0.000013697, 2.0, 0.03503, 54545, 0, 1, 1,
     1, kBlack4095, 1, 1, 1, 0, 4, 133, {3144, 3144, 842, 842}, -1, {0, 0}, {0, 0}, k535},
    {"CSensorIMX536", 2848, 2848, 0, 0, 2848, 2848, 2856, 2912,
     {0, 480, 0}, 0, 1, {1, 16777187, 1064}, {1, 20000, 260}, 260, 0.000010591, 2.0, 0.026248, 54545, 1, 1, 1,
     1, kBlack4095, 0, 0, 1, 0, 4, 62, {2988, 2988, 609, 609}, -1, {0, 0}, {0, 0}, k487},
    {"CSensorIMX675", 2592, 4060, 0, 0, 2592, 4060, 2672, 4098,
     {0, 2047, 0}, 0, 1, {2, 2196, 0}, {1, 329, 329}, 329, 0.00003, 0.0003294, 0.0003294, 75000, 1, 1, 1,
     1, kNone, 0, 0, 1, 0, 4, 121, {0, 0, 0, 0}, -1, {0, 0}, {0, 0}, k675},
    {"CSensorIMX990", 1280, 1024, 0, 0, 1280, 1024, 1376, 1048,
     {0, 420, 0}, 0, 1, {15, 16777214, 1064}, {1, 20000, 138}, 138, 0.000020333, 2.0, 0.0138, 54545, 0, 1, 1,
     1, kBlack4095, 1, 1, 1, 8, 4, 109, {0, 0, 0, 0}, -1, {109, 110}, {4, 1}, k990},
    {"CSensorIMX991", 640, 512, 0, 0, 640, 512, 736, 536,
     {0, 420, 0}, 0, 1, {15, 16777214, 539}, {1, 20000, 70}, 70, 0.000020333, 2.0, 0.007, 54545, 0, 1, 1,
     1, kBlack4095, 1, 1, 1, 8, 4, 111, {0, 0, 0, 0}, -1, {111, 112}, {4, 1}, k991},
    {"CSensorIMX992", 2560, 2048, 0, 0, 2560, 2048, 2592, 2140,
     {0, 420, 0}, 0, 1, {2, 16777177, 2102}, {1, 20000, 137}, 137, 0.000027842, 2.0, 0.01370504, 54545, 0, 1, 0,
     1, kBlack4095, 1, 1, 1, 0, 4, 129, {2140, 2140, 489, 489}, 0, {129, 130}, {4, 1}, k992},
    {"CSensorIMX993", 2048, 1536, 0, 0, 2048, 1536, 2080, 1628,
     {0, 420, 0}, 0, 1, {2, 16777163, 1576}, {1, 20000, 102}, 102, 0.000027842, 2.0, 0.010290322, 54545, 0, 1, 0,
     1, kBlack4095, 1, 1, 1, 0, 4, 131, {1628, 1628, 489, 489}, -1, {131, 132}, {4, 1}, k992},
};
// clang-format on

const ImxHeadRow* FindImxHead(const char* headClass) {
    // A null class or an unknown class gives null. Otherwise the first row whose name matches
    // exactly, case included, is returned.
    if (!headClass) return nullptr;
    for (const ImxHeadRow& row : kImxHeadRows)
        if (std::strcmp(row.headClass, headClass) == 0) return &row;
    return nullptr;
}
