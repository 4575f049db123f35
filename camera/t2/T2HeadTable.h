// Which sensor head drives a T2 camera: one row per head, naming the USB product ids it serves,
// its class, the I2C address of its sensor and, for the heads shared by several models, the model
// variant id of each product id. A head class that has not been built yet has no constructor in
// its row; opening such a camera fails with an error that names the class.
#pragma once
#include <cstdint>

#include "camera/t2/ControllerBase.h"
#include "camera/t2/SensorBase.h"

using T2HeadConstructor = CSensorBase* (*)(CControllerBase* controller, uint8_t i2cAddress);

struct T2HeadRow {
    uint16_t productIds[2];    // 0: no second id
    int32_t modelVariants[2];  // per product id; 0: SetModelVariant is not called
    const char* headClass;
    uint8_t i2cAddress;
    T2HeadConstructor make;    // null until the head class exists
};

inline constexpr int kT2HeadRowCount = 46;
inline constexpr int kT2HeadProductIdCount = 52;
extern const T2HeadRow kT2HeadRows[kT2HeadRowCount];

// The camera whose head is chosen by asking its sensor: its second head, taken when the chip
// answers kT2ChipTestAnswer.
inline constexpr uint16_t kT2ChipTestProductId = 0x3020;
inline constexpr uint8_t kT2ChipTestAnswer[2] = {0x2E, 0x01};
extern const T2HeadRow kT2ChipTestAlternative;

// One product id's head: the row and the id's model variant (0 when none).
struct T2HeadChoice {
    const T2HeadRow* row = nullptr;  // null: no head for the id
    int32_t modelVariant = 0;
};
T2HeadChoice FindT2Head(int productId);
