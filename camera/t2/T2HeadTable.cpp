/*
 * Maps each USB product id of a T2 camera to the head that drives it. Every row of kT2HeadRows
 * carries up to two product ids, a model variant per id, the head's class name, its sensor's I2C
 * address and a constructor made by Make for that class; 0x3050 uses MakeSensorICX274 instead.
 * FindT2Head scans the rows and returns the matching row together with the variant in the same
 * slot as the id. kT2ChipTestAlternative sits outside the table, so the lookup never returns it;
 * the adapter puts it in place of the 0x3020 row after asking the sensor.
 */
#include "camera/t2/T2HeadTable.h"

#include "camera/t2/heads/SensorICX274.h"
#include "camera/t2/heads/SensorMT9F001.h"
#include "camera/t2/heads/SensorMT9J001.h"
#include "camera/t2/heads/SensorMT9P001.h"
#include "camera/t2/heads/SensorPid3090.h"
#include "camera/t2/heads/SensorFpgaRegister.h"
#include "camera/t2/heads/SensorFpgaBridge.h"
#include "camera/t2/heads/SensorPid33A0.h"
#include "camera/t2/heads/SensorPid3130.h"
#include "camera/t2/heads/SensorPid3140.h"
#include "camera/t2/heads/SensorPid3180.h"
#include "camera/t2/heads/SensorPid3200.h"
#include "camera/t2/heads/SensorPid31E0.h"
#include "camera/t2/heads/SensorPid32D0.h"
#include "camera/t2/heads/SensorPid3220.h"
#include "camera/t2/heads/SensorIMX159.h"
#include "camera/t2/heads/SensorIMX174.h"
#include "camera/t2/heads/SensorIMX178.h"
#include "camera/t2/heads/SensorIMX183.h"
#include "camera/t2/heads/SensorIMX226.h"
#include "camera/t2/heads/SensorIMX250.h"
#include "camera/t2/heads/SensorIMX252.h"
#include "camera/t2/heads/SensorIMX487.h"
#include "camera/t2/heads/SensorIMX535.h"
#include "camera/t2/heads/SensorIMX675.h"
#include "camera/t2/heads/SensorIMX990.h"
#include "camera/t2/heads/SensorIMX992.h"
#include "camera/t2/heads/SensorIMX273.h"
#include "camera/t2/heads/SensorPid32B0.h"
#include "camera/t2/heads/SensorPid32C0.h"

namespace {
// Gives every head class a function of the T2HeadConstructor shape. The head comes from plain new,
// so the caller owns it; the adapter deletes it when it replaces or releases the head. A failed
// allocation throws rather than returning null.
template <class Head>
CSensorBase* Make(CControllerBase* controller, uint8_t i2cAddress) {
    return new Head(controller, i2cAddress);
}
}  // namespace

// The heads by product id; a head class not built yet has a null constructor. Product id 0x3350
// has no head at all.
const T2HeadRow kT2HeadRows[kT2HeadRowCount] = {
    // product ids       variants     class                address  constructor
    {{0x3020, 0}, {0, 0}, "CSensorMT9F001", 0x20, Make<CSensorMT9F001>},  // or MT9F002 (chip test)
    {{0x3030, 0}, {0, 0}, "CSensorMT9P001", 0x90, Make<CSensorMT9P001>},
    {{0x3040, 0x3042}, {0, 0}, "CSensorMT9J001", 0x20, Make<CSensorMT9J001>},
    {{0x3050, 0}, {0, 0}, "CSensorICX274", 0x00, MakeSensorICX274},
    {{0x3090, 0}, {0, 0}, "CSensorPid3090", 0x00, Make<CSensorPid3090>},
    {{0x30B0, 0}, {0, 0}, "CSensorPid30B0", 0x00, Make<CSensorPid30B0>},
    {{0x30C0, 0}, {0, 0}, "CSensorPid30C0", 0x00, Make<CSensorPid30C0>},
    {{0x30F0, 0}, {0, 0}, "CSensorIMX178", 0x48, Make<CSensorIMX178>},
    {{0x3100, 0}, {0, 0}, "CSensorIMX174", 0x48, Make<CSensorIMX174>},
    {{0x3110, 0}, {0, 0}, "CSensorIMX183", 0x48, Make<CSensorIMX183>},
    {{0x3120, 0}, {0, 0}, "CSensorIMX159", 0x48, Make<CSensorIMX159>},
    {{0x3130, 0}, {0, 0}, "CSensorPid3130", 0x42, Make<CSensorPid3130>},
    {{0x3140, 0}, {0, 0}, "CSensorPid3140", 0x6C, Make<CSensorPid3140>},
    {{0x3150, 0}, {0, 0}, "CSensorPid3150", 0x6C, Make<CSensorPid3150>},
    {{0x3170, 0}, {0, 0}, "CSensorPid3170", 0x6C, Make<CSensorPid3170>},
    {{0x3180, 0}, {0, 0}, "CSensorPid3180", 0x48, Make<CSensorPid3180>},
    {{0x3190, 0}, {0, 0}, "CSensorPid3190", 0x20, Make<CSensorPid3190>},
    {{0x31A0, 0}, {0, 0}, "CSensorPid31A0", 0x20, Make<CSensorPid31A0>},
    {{0x31B0, 0}, {59, 0}, "CSensorIMX250", 0x48, Make<CSensorIMX250>},
    {{0x31B4, 0}, {0, 0}, "CSensorIMX264", 0x48, Make<CSensorIMX264>},
    {{0x31C0, 0}, {0, 0}, "CSensorIMX252", 0x48, Make<CSensorIMX252>},
    {{0x31C4, 0}, {0, 0}, "CSensorIMX265", 0x48, Make<CSensorIMX265>},
    {{0x31D0, 0}, {0, 0}, "CSensorPid31D0", 0x20, Make<CSensorPid31D0>},
    {{0x31E0, 0}, {0, 0}, "CSensorPid31E0", 0x6C, Make<CSensorPid31E0>},
    {{0x31F0, 0}, {0, 0}, "CSensorIMX226", 0x48, Make<CSensorIMX226>},
    {{0x3200, 0}, {0, 0}, "CSensorPid3200", 0x48, Make<CSensorPid3200>},
    {{0x3210, 0}, {0, 0}, "CSensorPid3210", 0x20, Make<CSensorPid3210>},
    {{0x3220, 0}, {105, 0}, "CSensorPid3220", 0x6C, Make<CSensorPid3220>},
    {{0x3260, 0x3270}, {109, 110}, "CSensorIMX990", 0x48, Make<CSensorIMX990>},
    {{0x3280, 0x3290}, {111, 112}, "CSensorIMX991", 0x48, Make<CSensorIMX991>},
    {{0x32A0, 0}, {113, 0}, "CSensorIMX250", 0x48, Make<CSensorIMX250>},
    {{0x32B0, 0}, {61, 0}, "CSensorPid32B0", 0x48, Make<CSensorPid32B0>},
    {{0x32C0, 0x33B0}, {114, 114}, "CSensorPid32C0", 0x48, Make<CSensorPid32C0>},
    {{0x32D0, 0}, {0, 0}, "CSensorPid32D0", 0x6C, Make<CSensorPid32D0>},
    {{0x32E0, 0}, {0, 0}, "CSensorIMX536", 0x48, Make<CSensorIMX536>},
    {{0x32F0, 0}, {0, 0}, "CSensorIMX487", 0x48, Make<CSensorIMX487>},
    {{0x3300, 0}, {0, 0}, "CSensorIMX273", 0x48, Make<CSensorIMX273>},
    {{0x3310, 0}, {116, 0}, "CSensorPid3310", 0x40, Make<CSensorPid3310>},
    {{0x3320, 0}, {117, 0}, "CSensorPid3320", 0x40, Make<CSensorPid3320>},
    {{0x3330, 0}, {118, 0}, "CSensorPid3330", 0x40, Make<CSensorPid3330>},
    {{0x3340, 0}, {119, 0}, "CSensorPid3340", 0x40, Make<CSensorPid3340>},
    {{0x3360, 0}, {0, 0}, "CSensorIMX675", 0x48, Make<CSensorIMX675>},
    {{0x3370, 0x3380}, {129, 130}, "CSensorIMX992", 0x48, Make<CSensorIMX992>},
    {{0x33A0, 0}, {0, 0}, "CSensorPid33A0", 0x48, Make<CSensorPid33A0>},
    {{0x33C0, 0x33D0}, {131, 132}, "CSensorIMX993", 0x48, Make<CSensorIMX993>},
    {{0x33E0, 0}, {0, 0}, "CSensorIMX535", 0x48, Make<CSensorIMX535>},
};

// Same product id and I2C address 0x20 as the table's first row, so only the class and the
// constructor change when the sensor's answer selects it.
const T2HeadRow kT2ChipTestAlternative = {{0x3020, 0}, {0, 0}, "CSensorMT9F002", 0x20, Make<CSensorMT9F002>};

// Each of the 52 ids occurs once across the 46 rows, so the scan order never decides between rows.
// Slot i of productIds pairs with slot i of modelVariants: 0x3270 gives the CSensorIMX990 row with
// variant 110, 0x3260 the same row with 109, and 0x33B0 the CSensorPid32C0 row with 114. An id in
// no row, such as 0x3350, gives a null row and variant 0.
T2HeadChoice FindT2Head(int productId) {
    // Rows mark a missing second id with 0, so without this check product id 0 would match the
    // second slot of the first row.
    if (productId <= 0) return {};
    for (const T2HeadRow& row : kT2HeadRows)
        for (int i = 0; i < 2; ++i)
            if (row.productIds[i] == productId) return {&row, row.modelVariants[i]};
    return {};
}
