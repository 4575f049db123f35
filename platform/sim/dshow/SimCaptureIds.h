// Names of the simulated DirectShow video capture source (an in-process COM server of its own,
// registered in the build's Wine prefix under the video input device category) that the capture
// graph, its tests and the scripts share.
#pragma once
#include <windows.h>

namespace dv::sim {

// The capture filter and its two property pages (device page on the filter, format page on the
// stream configuration of each pin).
constexpr CLSID kClsidSimCapture = {0x99dcc9d9, 0xe88c, 0x444d, {0x94, 0xa5, 0x8d, 0xec, 0xea, 0x07, 0xa4, 0x93}};
constexpr CLSID kClsidSimDevicePage = {0x1e91f074, 0xaad6, 0x4860, {0x8b, 0x71, 0xca, 0x30, 0xea, 0xb4, 0x46, 0xb1}};
constexpr CLSID kClsidSimFormatPage = {0x73cdf034, 0x82a0, 0x43b7, {0x88, 0xb3, 0xdc, 0x2b, 0x86, 0xe9, 0x36, 0xc3}};

// "FriendlyName" of the device in the video input category.
constexpr wchar_t kSimCaptureName[] = L"Dravion Simulated Camera";
// File name of the server the build makes next to the program.
constexpr wchar_t kSimCaptureDll[] = L"DravionSimCapture.dll";

// Behaviour switches, read by each new filter from this environment variable of the process that
// creates it (comma-separated words): "preview" adds a preview pin after the capture pin,
// "refuse" makes the filter refuse to run.
constexpr char kSimCaptureEnv[] = "DRAVION_SIMCAPTURE";

// Titles of the property pages, as the frame shows them on its tabs.
constexpr wchar_t kSimDevicePageTitle[] = L"Simulated Device";
constexpr wchar_t kSimFormatPageTitle[] = L"Stream Format";

}  // namespace dv::sim
