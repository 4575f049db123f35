/*
 * A fixed table of 27 part rows, each giving a number, class name, factory, template id and
 * support rule, with lookup functions over it. IsPartFeatureSupported turns a rule into camera
 * queries, and asks the T2 adapter only when the camera reports one present. CreatePart calls
 * whatever factory the atomic pointer holds. That pointer starts as CreateFromTable, and a
 * ScopedPartFactory swaps in another for its own lifetime and then puts the previous one back.
 */
#include "settings/PartsTable.h"

#include <atomic>
#include <new>

#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "res/ids_settings.h"
#include "settings/PartsBayerConvertDlg.h"
#include "settings/PartsBlackLevelDlg.h"
#include "settings/PartsColorGainDlg.h"
#include "settings/PartsDefectPixelCorrectionDlg.h"
#include "settings/PartsHistogramDlg.h"
#include "settings/PartsMaskfilterDlg.h"
#include "settings/PartsExposureDlg.h"
#include "settings/PartsExposureSelectDlg.h"
#include "settings/PartsExposureSetDlg.h"
#include "settings/PartsExposureUnitDlg.h"
#include "settings/PartsCoolingDlg.h"
#include "settings/PartsGainDlg.h"
#include "settings/PartsGainPGADlg.h"
#include "settings/PartsLongexposureDlg.h"
#include "settings/PartsShortExposureModeDlg.h"
#include "settings/PartsStoredModesDlg.h"
#include "settings/PartsIniDlg.h"
#include "settings/PartsMirrorDlg.h"
#include "settings/PartsSoftfilterDlg.h"

namespace {
using S = PartSupport;
// With no T2 adapter, the BlackLevel rule holds only for a camera whose m_Type equals this value.
constexpr int kBlackLevelType = 55;

// Nothrow new turns an allocation failure into null, the same result CreateFromTable gives for a
// row without a constructor.
template <class Part>
CPartsBaseDlg* Make(CWnd* host) {
    return new (std::nothrow) Part(host);
}
}  // namespace

// The parts' classes join the program one by one; until a class is there its row has no
// constructor and the host leaves the part out.
const PartRow kPartTable[kPartCount] = {
    {0, "CPartsBayerConvertDlg", Make<CPartsBayerConvertDlg>, IDD_PARTS_BAYER_CONVERT, S::ColorCamera},
    {1, "CPartsSoftfilterBWDlg", Make<CPartsSoftfilterBWDlg>, IDD_PARTS_SOFTFILTER_BW, S::Never},
    {2, "CPartsSoftfilterColorDlg", Make<CPartsSoftfilterColorDlg>, IDD_PARTS_SOFTFILTER_COLOR, S::Always},
    {3, "CPartsGainDlg", Make<CPartsGainDlg>, IDD_PARTS_GAIN, S::Never},
    {4, "CPartsGainGroupboxDlg", Make<CPartsGainGroupboxDlg>, IDD_PARTS_GAIN_GROUPBOX, S::SensorControls},
    {5, "CPartsColorGainDlg", Make<CPartsColorGainDlg>, IDD_PARTS_COLOR_GAIN, S::ColorCamera},
    {6, "CPartsExposureDlg", Make<CPartsExposureDlg>, IDD_PARTS_EXPOSURE, S::ExposureSteps},
    {7, "CPartsExposureSetDlg", Make<CPartsExposureSetDlg>, IDD_PARTS_EXPOSURE_SET, S::Never},
    {8, "CPartsExposureSelectDlg", Make<CPartsExposureSelectDlg>, IDD_PARTS_EXPOSURE_SELECT, S::Never},
    {9, "CPartsExposureUnitDlg", Make<CPartsExposureUnitDlg>, IDD_PARTS_EXPOSURE_UNIT, S::ExposureSeconds},
    {10, "CPartsLongexposureDlg", Make<CPartsLongexposureDlg>, IDD_PARTS_LONGEXPOSURE, S::Never},
    {11, "CPartsShortExposureModeDlg", Make<CPartsShortExposureModeDlg>, IDD_PARTS_SHORT_EXPOSURE, S::ShortExposureMode},
    {12, "CPartsFramerateDlg", Make<CPartsFramerateDlg>, IDD_PARTS_FRAMERATE, S::Never},
    {13, "CPartsPertierVoltageDlg", Make<CPartsPertierVoltageDlg>, IDD_PARTS_PELTIER_VOLTAGE, S::Never},
    {14, "CPartsPertierDlg", Make<CPartsPertierDlg>, IDD_PARTS_PELTIER, S::Never},
    {15, "CPartsSensorTempDlg", Make<CPartsSensorTempDlg>, IDD_PARTS_SENSOR_TEMP, S::Never},
    {16, "CPartsFPGATempDlg", Make<CPartsFPGATempDlg>, IDD_PARTS_FPGA_TEMP, S::FpgaTemperature},
    {17, "CPartsBlackLevelDlg", Make<CPartsBlackLevelDlg>, IDD_PARTS_BLACK_LEVEL, S::BlackLevel},
    {18, "CPartsGainPGADlg", Make<CPartsGainPGADlg>, IDD_PARTS_GAIN_PGA, S::PgaGain},
    {19, "CPartsMaskfilterDlg", Make<CPartsMaskfilterDlg>, IDD_PARTS_MASKFILTER, S::Never},
    {20, "CPartsMirrorDlg", Make<CPartsMirrorDlg>, IDD_PARTS_MIRROR, S::Always},
    {21, "CPartsHdrmodeDlg", Make<CPartsHdrmodeDlg>, IDD_PARTS_HDRMODE, S::Never},
    {22, "CPartsShutterModeDlg", Make<CPartsShutterModeDlg>, IDD_PARTS_SHUTTER_MODE, S::Never},
    {23, "CPartsGlobalResetDlg", Make<CPartsGlobalResetDlg>, IDD_PARTS_GLOBAL_RESET, S::Never},
    {24, "CPartsDefectPixelCorrectionDlg", Make<CPartsDefectPixelCorrectionDlg>, IDD_PARTS_DEFECT_PIXEL, S::DefectCorrection},
    {25, "CPartsIniDlg", Make<CPartsIniDlg>, IDD_PARTS_INI, S::Always},
    {26, "CPartsHistogramDlg", Make<CPartsHistogramDlg>, IDD_PARTS_HISTOGRAM, S::Never},
};

bool IsPartFeatureSupported(PartSupport support, CCameraUnit& camera) {
    // t2 stays null unless IsT2Present; every rule that calls a T2 query tests t2 first, so
    // m_pT2Camera is never used for other cameras.
    CTavrelU3T2Base* t2 = camera.IsT2Present() ? camera.m_pT2Camera : nullptr;
    switch (support) {
    case S::Always: return true;
    case S::Never: return false;
    // A non-T2 camera always counts as colour; a T2 asks its head.
    case S::ColorCamera: return !t2 || t2->IsColorSupported();
    case S::SensorControls: return camera.HasSensorControls() != 0;
    // ExposureSteps and ExposureSeconds exclude each other on a T2 with exposure in seconds. For
    // example, such a T2 hides part 6 and shows part 9. A non-T2 camera with sensor controls shows
    // part 6 and hides part 9.
    case S::ExposureSteps:
        if (t2 && t2->IsExposureExSupported()) return false;
        return camera.HasSensorControls() != 0;
    case S::ExposureSeconds: return t2 && t2->IsExposureExSupported();
    case S::ShortExposureMode: return t2 && t2->HasShortExposureMode();
    case S::FpgaTemperature: return t2 && t2->HasFpgaTemperature();
    // A T2 decides by its head alone, whatever m_Type is; any other camera needs type 55.
    case S::BlackLevel: return t2 ? t2->IsBlackLevelSupported() != 0 : camera.m_Type == kBlackLevelType;
    case S::PgaGain: return t2 && t2->IsPgaGainSupported();
    case S::DefectCorrection: return t2 && t2->IsDefectCorrectionSupported();
    }
    // This is reached only for a value outside the enum's listed members.
    return false;
}

bool IsPartSupported(int number, CCameraUnit& camera) {
    // Numbers such as -1 or 27 give false before kPartTable is read.
    if (number < 0 || number >= kPartCount) return false;
    return IsPartFeatureSupported(kPartTable[number].support, camera);
}

namespace {
CPartsBaseDlg* CreateFromTable(int number, CWnd* host) {
    // The result is null both for an out-of-range number and for a row whose create pointer is
    // null.
    if (number < 0 || number >= kPartCount || !kPartTable[number].create) return nullptr;
    return kPartTable[number].create(host);
}
std::atomic<PartFactory> g_factory{CreateFromTable};
}  // namespace

// The pointer is loaded once per call, so the call uses whichever factory was current at that
// moment.
CPartsBaseDlg* CreatePart(int number, CWnd* host) { return g_factory.load()(number, host); }

// exchange installs the new factory and returns the old one in one step; the old one is kept for
// the destructor.
ScopedPartFactory::ScopedPartFactory(PartFactory factory) : m_previous(g_factory.exchange(factory)) {}

// This restores the factory that was current at construction, not CreateFromTable, so nested
// scopes unwind correctly only in reverse order.
ScopedPartFactory::~ScopedPartFactory() { g_factory.store(m_previous); }
