// The constants of the eighteen Sony IMX heads as data: what each constructor puts into its
// parameter record, its model variant and frame bookkeeping words, the register access bodies it
// uses and, for the short-wave infrared heads, the two model variant ids it accepts. The head
// classes add only their behaviour.
#pragma once
#include <cstdint>

// Which shared body a head uses for each register operation.
enum class ImxWriteBody : uint8_t { kPlain, kShadowed, kLocked, kLockedPause };
enum class ImxReadBody : uint8_t { kPlain, kWaiting, kShadow, kLocked, kLockedStatusWait };
enum class ImxWriteReadyBody : uint8_t { kBase, kWaiting, kDirect, kVerified, kRequested };
enum class ImxReadReadyBody : uint8_t { kBase, kRetried, kWaiting, kRequested };
// GetTriggerMode: the accessor that writes the mode and returns 0 or 1; 1 without writing;
// the base answer (0); or the head's own.
enum class ImxTriggerAnswer : uint8_t { kWritesReturns0, kWritesReturns1, kReturns1, kBase, kOwn };

struct ImxAccessForm {
    ImxWriteBody write;
    ImxReadBody read;
    ImxWriteReadyBody writeReady;
    ImxReadReadyBody readReady;
    ImxTriggerAnswer trigger;
    uint8_t verifyPauseMs;    // pause between tries of the verified and requested writes
    bool verifyTimed;         // the verified write raises the timer resolution for its pause
    bool verifyByPlainRead;   // verified/requested write reads back with ReadRegister
};

struct ImxRange {
    int32_t min, max, def;
};

struct ImxHeadRow {
    const char* headClass;
    int32_t sensorWidth, sensorHeight;
    int32_t originX, originY, defaultWidth, defaultHeight;
    int32_t lineLength, frameLength;
    ImxRange gain;
    int32_t gainCurrent;  // the current gain where it does not start at the default
    int32_t gainSupported;
    ImxRange exposure;
    ImxRange shutter;
    int32_t shutterCurrent;
    double secondsMin, secondsMax, secondsDefault;
    int32_t pixelClockKhz;
    int32_t attribute6, attribute7, attribute16;
    int32_t exposureExSupported;
    ImxRange black;
    int32_t blackSupported;
    int32_t autoBlackSupported;
    int32_t mirrorHSupported;
    int32_t bitsPerPixel;
    int32_t orientation;
    int32_t modelVariant;
    int32_t frameWords[4];  // head words 2, 3, 6, 7: standard and current frame, requested and current line
    int32_t triggerMode;    // -1: the base value stays
    int32_t variantIds[2];  // model variants SetModelVariant accepts (0: the base operation)
    int32_t variantOrientations[2];
    ImxAccessForm access;
};

inline constexpr int kImxHeadCount = 18;
extern const ImxHeadRow kImxHeadRows[kImxHeadCount];

// The row of a head class ("CSensorIMX183"); null for another class.
const ImxHeadRow* FindImxHead(const char* headClass);
