// The table of the 27 camera feature parts of the image-settings host: number (the index in the
// host's part table, also the order of creation and layout), class, dialog template and the rule
// by which the part decides whether the current camera has its feature.
#pragma once
#include <windows.h>

class CCameraUnit;
class CPartsBaseDlg;
class CWnd;

constexpr int kPartCount = 27;

// Part numbers the host and other parts name.
enum PartNumber : int {
    kPartBayerConvert = 0,
    kPartSoftfilterColor = 2,
    kPartColorGain = 5,
    kPartExposure = 6,
    kPartExposureSet = 7,
    kPartExposureSelect = 8,
    kPartExposureUnit = 9,
    kPartLongexposure = 10,
    kPartBlackLevel = 17,
    kPartDefectPixelCorrection = 24,
};

// When a part's feature is there. "T2" is a type 18..43 record that holds its T2 adapter.
enum class PartSupport {
    Always,
    Never,
    ColorCamera,       // T2: the head delivers colour; every other camera: always
    SensorControls,    // CCameraUnit::HasSensorControls
    ExposureSteps,     // not for a T2 taking its exposure in seconds; else sensor controls
    ExposureSeconds,   // T2 taking its exposure in seconds
    ShortExposureMode, // T2 with the short exposure mode
    FpgaTemperature,   // T2 line-sensor heads
    BlackLevel,        // T2: the head's black level; otherwise type 55 only
    PgaGain,           // T2 with PGA gain stages
    DefectCorrection,  // T2 with in-camera defect correction; otherwise never
};

// Makes a part object of its class for the host (not its window).
using PartCreate = CPartsBaseDlg* (*)(CWnd* host);

struct PartRow {
    int number;
    const char* className;
    PartCreate create;  // null while the part's class is not part of the program
    UINT templateId;
    PartSupport support;
};

extern const PartRow kPartTable[kPartCount];

// Whether the camera has the feature of the rule.
bool IsPartFeatureSupported(PartSupport support, CCameraUnit& camera);
// The same for part number `number`; false outside 0..26.
bool IsPartSupported(int number, CCameraUnit& camera);

// How the host makes its parts: by default from the table; tests put their own parts in place for
// the lifetime of a ScopedPartFactory. Null when the part has no class.
using PartFactory = CPartsBaseDlg* (*)(int number, CWnd* host);
CPartsBaseDlg* CreatePart(int number, CWnd* host);
class ScopedPartFactory {
public:
    explicit ScopedPartFactory(PartFactory factory);
    ~ScopedPartFactory();
    ScopedPartFactory(const ScopedPartFactory&) = delete;
    ScopedPartFactory& operator=(const ScopedPartFactory&) = delete;

private:
    PartFactory m_previous;
};
