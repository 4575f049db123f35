// The in-process COM server of the simulated capture source: class objects, the module's
// lifetime, and its own registration (the classes, then the filter in the video input category).
#include <windows.h>
#include <olectl.h>
#include <strmif.h>
#include <uuids.h>

#include <iterator>

#include "sim/dshow/SimCaptureFilter.h"
#include "sim/dshow/SimCaptureIds.h"
#include "sim/dshow/SimCom.h"
#include "sim/dshow/SimComServer.h"
#include "sim/dshow/SimPropertyPage.h"

namespace dv::sim {
namespace {

// Each lambda adapts SimCreateObject to the table's plain function pointer. The two property-page
// entries differ only by the Kind they pass.
const SimClassEntry kClasses[] = {
    {&kClsidSimCapture, kSimCaptureName,
     [](REFIID iid, void** out) { return SimCreateObject<SimCaptureFilter>(iid, out); }},
    {&kClsidSimDevicePage, kSimDevicePageTitle,
     [](REFIID iid, void** out) { return SimCreateObject<SimPropertyPage>(iid, out, SimPropertyPage::Kind::Device); }},
    {&kClsidSimFormatPage, kSimFormatPageTitle,
     [](REFIID iid, void** out) { return SimCreateObject<SimPropertyPage>(iid, out, SimPropertyPage::Kind::Format); }},
};

// With add false, the null filter makes SimMapFilter unregister. The instance name is the friendly
// name in both directions, so removal finds the same entry. MERIT_DO_NOT_USE keeps graph building
// from picking the filter automatically, and the single capture pin advertises only video RGB24.
HRESULT RegisterInCategory(bool add) {
    if (!add) return SimMapFilter(kClsidSimCapture, kSimCaptureName, CLSID_VideoInputDeviceCategory, kSimCaptureName, nullptr);
    REGPINTYPES type = {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24};
    REGFILTERPINS2 pin = {};
    pin.dwFlags = 0;
    pin.cInstances = 1;
    pin.nMediaTypes = 1;
    pin.lpMediaType = &type;
    pin.clsPinCategory = &PIN_CATEGORY_CAPTURE;
    REGFILTER2 filter = {};
    filter.dwVersion = 2;
    filter.dwMerit = MERIT_DO_NOT_USE;
    filter.cPins2 = 1;
    filter.rgPins2 = &pin;
    return SimMapFilter(kClsidSimCapture, kSimCaptureName, CLSID_VideoInputDeviceCategory, kSimCaptureName, &filter);
}

}  // namespace

const SimServerTable& SimServer() {
    // Both counts cover the full list, so all three classes are written under CLSID.
    static const SimServerTable server = {kClasses, std::size(kClasses), std::size(kClasses), RegisterInCategory};
    return server;
}

}  // namespace dv::sim
