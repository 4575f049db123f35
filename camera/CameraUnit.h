// CCameraUnit: the record of one camera slot. It holds the camera type code and the adapter of its
// family, every per-camera setting that the settings file and the dialogs bind, the tables of the
// frame processing, the gain block, the configuration file path and the recording state. Every
// camera operation of the program is a method that dispatches on the type code to the adapter.
//
// The record has no lock and no virtual functions; it is never copied. The settings words, the
// picture settings and the gain block are plain blocks (base structs) so that the dialogs can take
// and restore snapshots of them by assignment, and their word layout is fixed below.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <mutex>
#include <string>

#include "camera/Capture.h"
#include "camera/CameraInfo.h"
#include "camera/CameraModelTable.h"
#include "camera/PublishedTable.h"
#include "camera/CameraTypes.h"
#include "view/AviWriter.h"

class CQVMSdkLib;
class CTavrelUSB3Lib;
class CTavrelU3T2Base;

// The words between the palette and the gain block: the level line (9), then 258 words that are 0
// by default (the camera feature parts, the histogram counts pointer, the histogram switches and
// unused words), then an unused word and the histogram range (3).
constexpr int kWordsAfterPalette = 270;
constexpr int kZeroWordsAfterLevelLine = 258;
// The unused words of the zero run: what the named fields (nine ints and a pointer) leave of it.
constexpr int kPictureReservedWords =
    kZeroWordsAfterLevelLine - 9 - static_cast<int>(sizeof(uint32_t*) / sizeof(int));

#pragma pack(push, 4)

// Settings words 0..55: the index is the word number the image window and the dialogs use. Keys
// named are those of the sections "Camera1"/"Camera2" and "Filter1"/"Filter2" of "Dravion.ini".
struct CameraSettingsWords {
    int m_DisplayMode = 0;      // 0 still, 1 live, 2 trigger
    int m_SettingType = 0;      // "Type": configured camera type code
    int m_SettingDevice = 0;    // "Device": device index
    int m_SizeEH = 0;           // "Size.EH": output width
    int m_SizeEV = 0;           // "Size.EV": output height
    int m_SizeEHS = 0;          // "Size.EHS": output x start
    int m_SizeEVS = 0;          // "Size.EVS": output y start
    int m_Color = 0;            // "Color": 0 8-bit mono, 1 16-bit mono, 2 24-bit colour, -1 ask the camera
    int m_SubSample = 0;        // "SubSample": subsampling / binning step
    int m_Timer = 0;            // "Timer": per-frame pause in ms
    int m_Clock = 0;            // "Clock": sensor clock selection
    GUID m_SubType = {};        // words 11..14: DirectShow media subtype
    int m_Brightness = 0;       // word 15
    int m_Contrast = 0;
    int m_Hue = 0;
    int m_Saturation = 0;
    int m_Sharpness = 0;
    int m_Gamma = 0;            // word 20
    int m_BayerBGain = 0;       // words 21..23: white-balance gains in percent
    int m_BayerGGain = 0;
    int m_BayerRGain = 0;
    int m_BayerMode = 0;        // Bayer phase 0..3
    int m_BayerAutoWB = 0;      // white-balance request
    int m_BayerArea = 0;        // process only the displayed area
    int m_UserBytesValid = 0;   // 1 when the nine ID bytes were read at capture start
    int m_UserByteFlag = 0;     // the flag ReadUserBytes returned with them
    int m_UserBytes[9] = {};    // words 29..37, one byte per word
    int m_MirrorV = 0;          // word 38
    int m_MirrorH = 0;
    int m_BinaryFlg = 0;        // word 40: binarised display on
    int m_BinaryType = 0;       // binarisation method 0..4
    int m_Binary = 0;           // threshold
    int m_AutoIris = 0;         // word 43: 0 off, 1 by exposure, 2 by gain
    int m_Reserved44 = 0;
    double m_AIArea[4] = {};    // words 45..52: "AIArea.l", ".t", ".r", ".b"
    int m_AILevel = 0;          // word 53: automatic exposure target level
    int m_Reserved54 = 0;
    int m_DotFilterOn = 0;      // word 55
};

// Frame-processing tables and the per-camera picture settings that follow them: the tone curves,
// the pseudo-colour palette, the level line, and the fields of the camera feature parts.
struct CameraPictureSettings {
    // The tone tables are rewritten by the tone curve while frames read them: each is published
    // whole (see PublishedTable) and a frame pins the one it uses.
    dv::PublishedTable<uint8_t[4][256]> m_ToneLut8;  // 8-bit tables of the four curves
    dv::PublishedTable<uint16_t[1024]> m_ToneLut10;
    dv::PublishedTable<uint16_t[4096]> m_ToneLut12;
    dv::PublishedTable<uint16_t[16384]> m_ToneLut14;
    dv::PublishedTable<uint16_t[65536]> m_ToneLut16;
    int m_TonePoints[4][256] = {};       // curve control points, -1 = none
    int m_ToneCurveType[4] = {};         // interpolation kind per curve
    int m_FalseColorMode = 0;
    uint32_t m_Palette[256] = {};        // pseudo-colour palette
    // Level line (nine words): whether it is drawn, the results of the last frame (rows from top)
    // and its inputs.
    int m_LevelShow = 0;
    int m_LevelPeakX = 0;
    int m_LevelPeakY = 0;
    int m_LevelLeft = 0;
    int m_LevelBottom = 0;
    int m_LevelRight = 0;
    int m_LevelTop = 0;
    int m_LevelMargin = 0;
    int m_LevelThreshold = 0;
    // Camera feature parts of the image settings.
    int m_DefectCorrection = 0;
    int m_ShadingCorrection = 0;
    int m_ShadingRequest = 0;
    int m_ShadingRegistered = 0;
    int m_RawImage = 0;
    int m_PeltierOn = 0;
    int m_TargetTemp = 0;                // target sensor temperature
    uint32_t* m_HistogramCounts = nullptr;  // one count per bin, owned by the histogram part
    int m_HistCorrection = 0;
    int m_HistAutoFollow = 0;
    int m_PictureReserved[kPictureReservedWords] = {};  // unused, 0
    int m_PictureReservedWord = 0;                      // unused, 50 by default
    int m_HistLow = 0;
    int m_HistHigh = 0;
};

// The gain block of 32 words: the sections "Analog1"/"Analog2" of "Dravion.ini" and the registry
// "Gain" values of the camera model.
struct CameraGainBlock {
    int m_GlobalGain = 0;         // "GlobalGain"
    int m_ColorGain[4] = {};      // "ColorGain0".."ColorGain3": G1, R, B, G2
    int m_ChannelGainMode = 0;
    int m_ChannelGain[4] = {};    // "ChannelGain1".."ChannelGain4": CCD tap gains
    int m_Offset = 0;             // "Offset"
    int m_ChannelOffset[4] = {};  // "Offset1".."Offset4": CCD tap offsets
    int m_Exposure = 0;           // "Exposure"
    int m_ChannelFlags[4] = {};   // per-quadrant switches of the frame processing
    double m_ExposureEx = 0.0;    // "ExposureEx": seconds
    int m_GlobalReset = 0;
    int m_GainMode = 0;
    int m_PgaGainLow = 0;
    int m_PgaGainHigh = 0;
    int m_LongExposureOn = 0;
    int m_LongExposureMs = 0;     // 1..10000
    uint32_t m_LongExposureStart = 0;  // tick count of the long-exposure start
    int m_LongExposureBusy = 0;
    int m_GainReserved[2] = {};
};

#pragma pack(pop)

constexpr int kSettingsWordBytes = 4;
static_assert(offsetof(CameraSettingsWords, m_SubType) == 11 * kSettingsWordBytes);
static_assert(offsetof(CameraSettingsWords, m_Brightness) == 15 * kSettingsWordBytes);
static_assert(offsetof(CameraSettingsWords, m_BayerBGain) == 21 * kSettingsWordBytes);
static_assert(offsetof(CameraSettingsWords, m_UserBytes) == 29 * kSettingsWordBytes);
static_assert(offsetof(CameraSettingsWords, m_MirrorV) == 38 * kSettingsWordBytes);
static_assert(offsetof(CameraSettingsWords, m_AutoIris) == 43 * kSettingsWordBytes);
static_assert(offsetof(CameraSettingsWords, m_AIArea) == 45 * kSettingsWordBytes);
static_assert(offsetof(CameraSettingsWords, m_AILevel) == 53 * kSettingsWordBytes);
static_assert(offsetof(CameraSettingsWords, m_DotFilterOn) == 55 * kSettingsWordBytes);
static_assert(sizeof(CameraSettingsWords) == 56 * kSettingsWordBytes);
static_assert(sizeof(GUID) == 16);
static_assert(offsetof(CameraPictureSettings, m_LevelShow) ==
              offsetof(CameraPictureSettings, m_Palette) + sizeof(CameraPictureSettings::m_Palette));
static_assert(sizeof(CameraPictureSettings) - offsetof(CameraPictureSettings, m_LevelShow) ==
                  kWordsAfterPalette * kSettingsWordBytes,
              "the words between the palette and the gain block");
static_assert(offsetof(CameraPictureSettings, m_PictureReservedWord) -
                  offsetof(CameraPictureSettings, m_DefectCorrection) ==
              kZeroWordsAfterLevelLine * kSettingsWordBytes);
static_assert(offsetof(CameraGainBlock, m_ExposureEx) == 20 * kSettingsWordBytes);
static_assert(sizeof(CameraGainBlock) == 32 * kSettingsWordBytes, "the gain block is 32 words");

class CCameraUnit : public CameraSettingsWords, public CameraPictureSettings, public CameraGainBlock {
public:
    CCameraUnit();
    ~CCameraUnit();
    CCameraUnit(const CCameraUnit&) = delete;
    CCameraUnit& operator=(const CCameraUnit&) = delete;

    // Adapter part. While a camera is created exactly one adapter pointer is set and m_Type is its
    // code; otherwise every pointer is null and m_Type is 0.
    int m_Type = 0;
    CCapture* m_pCapture = nullptr;            // code 1
    CQVMSdkLib* m_pUsb2Camera = nullptr;       // codes 44..102
    CTavrelUSB3Lib* m_pUsb3Camera = nullptr;   // codes 2..17
    CTavrelU3T2Base* m_pT2Camera = nullptr;    // codes 18..43
    // DirectShow device names ("FriendlyName"), filled by GetDeviceCount for code 1; device i is
    // present when name i is not empty.
    wchar_t m_DeviceName[kMaxDirectShowDevices][kDeviceNameChars] = {};
    int m_DeviceIndex = 0;                     // last index given to SelectDevice (not for T2)

    // Remaining fields.
    wchar_t m_ConfigFile[MAX_PATH] = {};       // per-camera configuration file of the camera start
    std::wstring m_SensorTempText;             // sensor temperature shown by the settings parts
    std::wstring m_FpgaTempText;               // "%.3f °C"
    double m_FpgaTemp = 0.0;                   // last FPGA temperature read
    std::atomic<int> m_Recording{0};           // 1 while an AVI recording is open (display thread reads it)
    wchar_t m_RecordPath[MAX_PATH] = {};       // path of the current (or last) recording's ".avi" file
    int m_RecordFlag = 0;
    // The re-encoding's manual-reset event while one exists; the window's timer closes and clears
    // it once signalled.
    std::atomic<HANDLE> m_RecordRetiming{nullptr};
    CAviWriter m_AviWriter;                    // the recording's writer
    // Held by the display thread around each frame and by the stop around the close, so the last
    // frame is written before the file is completed.
    std::mutex m_AviLock;

    // Record and model table.
    // Back to no camera: m_Type 0, no adapter, device names cleared, device index 0. Deletes nothing.
    CCameraUnit& ClearAdapterState();
    // The description column of the model table row m_Type; null when m_Type is outside 1..113.
    const wchar_t* GetModelInfo() const;
    // "T2 present": a T2 type code with its adapter. Only then is the T2 adapter called.
    bool IsT2Present() const { return IsT2TypeCode(m_Type) && m_pT2Camera != nullptr; }

    // Factory and lifecycle.
    // Creates the adapter of a type code 1..102: 1 on success, 0 otherwise (record unchanged). The
    // two trailing arguments are accepted for the callers' sake and not used.
    int CreateCamera(int type, double unused1 = 0.0, int unused2 = 1);
    // Deletes the adapter and clears the adapter part; 1.
    int DestroyAdapter();
    // 1 when an adapter exists and m_Type is not -1.
    int IsCreated() const;
    // Opens device index of the family: 0 on success, non-zero on failure. option is the video
    // standard of the converters (codes 101, 102) and is not used otherwise.
    int SelectDevice(int index, int option);
    // The index of the device the adapter has open; -1 for codes without an adapter family.
    int GetDeviceIndex();
    // How many device indices the caller should probe.
    int GetDeviceCount();
    // 1 when device index of the family is present.
    int IsDeviceAvailable(int index);
    // The DirectShow device's formats (type 1): re-reads its current format and copies its format
    // list into out (room for kMaxCaptureFormats); 1 when copied. Other types: 1, nothing copied.
    int GetDirectShowFormats(CaptureFormat* out);
    // True for the types whose size list is fixed (no registry list is read): 75, 95, 101, 102.
    bool HasFixedSizeList() const;

    // Capture, frames and trigger. Results are the families' own: start answers 1 on success for
    // T2 cameras and 0 for the others; frame status is 0 stopped, 1 error or no stream, 2 no new
    // frame, 3 new frame; trigger wait is 0 frame ready, 21 not yet, 1 error.
    int StartCapture();
    int StopCapture();
    int GetFrameStatus();
    // raw 1: the frame as transferred; other values ask the USB 2.0 adapters for 24-bit colour.
    int GetImage(void* buffer, int arg1, int arg2, int raw);
    int GetSnapshot(void* buffer, int arg1, int arg2, int raw);
    int SetTriggerMode(int on, void* context);
    int WaitTriggerFrame();
    int RearmTrigger();
    void SetTimeout(int timeout);
    void ResyncSensor();
    double GetFrameRate();

    // Exposure and global gain, in the camera's own units (T2: 0.1 ms and gain steps). Codes
    // without the feature answer 0 to every one of them (GetExposure: -1 for code 83).
    int SetExposure(int exposure);
    int GetExposure();
    int GetExposureMax();
    int GetExposureMin();
    int GetDefaultExposure();
    int IsExposureExSupported();
    int SetExposureEx(double seconds);
    int SetGain(int gain);
    int GetGain();
    int GetGainMax();
    int GetGainMin();
    int GetDefaultGain();

    // Colour gains of the Bayer sites G1, R, B, G2; 0 for codes without colour gains.
    int SetColorGainG1(int value);
    int SetColorGainR(int value);
    int SetColorGainB(int value);
    int SetColorGainG2(int value);
    int ReadColorGainG1();
    int ReadColorGainR();
    int ReadColorGainB();
    int ReadColorGainG2();
    int GetColorGainMaxG1();
    int GetColorGainMaxR();
    int GetColorGainMaxB();
    int GetColorGainMaxG2();
    int GetColorGainMinG1();
    int GetColorGainMinR();
    int GetColorGainMinB();
    int GetColorGainMinG2();
    int GetDefaultColorGainG1();
    int GetDefaultColorGainR();
    int GetDefaultColorGainB();
    int GetDefaultColorGainG2();

    // Geometry, mirror, clock and transfer modes.
    int GetMaxWidth();
    int GetMaxHeight();
    int GetDefaultWidth() const;
    int GetDefaultHeight() const;
    // 0 success, non-zero failure; 1 for codes whose window cannot be set.
    int SetOutputSize(int x, int y, int width, int height, int mode, int unused, const GUID& subType);
    int SetMirrorH(int on);
    int SetMirrorV(int on);
    int GetDefaultMirrorV();
    int GetDefaultBayerMode();
    int SetClock(int selection);
    int GetClock();
    int SetBitMode16(int on);
    // Stops the camera before a start-up register table: 1, or 0 for types without a halt
    // (and for a record without its adapter).
    int Halt();
    int SetColorMode(int mode);  // 0 monochrome, 1 colour
    int SetLineTagOffset(int offset);
    int GetBitDepth() const;
    int GetSubSampleCount() const;

    // Registers, camera memory and camera information. ok (optional) is 1 only on a good read.
    int ReadRegister(int address, int* ok = nullptr);
    int WriteRegister(int address, int value);
    int ReadFpgaRegister(int reg, int* ok = nullptr);
    int WriteFpgaRegister(int reg, int value);
    int ReadEeprom(int address, unsigned char* out);
    int ReadUserByte(int index, int* ok = nullptr);
    int ReadInfoBlock(int device, int addressWidth, int address, int length, unsigned char* out);
    int GetColorType();  // 1 monochrome, 2 colour, -1 unknown
    // The raw ID text (at most 31 characters and a terminator) into out[32].
    int ReadIdString(char* out);
    int ReadUserBytes(unsigned char* buffer, int count, int* flag);
    int IsMonochromeVariant();
    int ReadCameraInfo(CameraInfo* info);
    int GetInfoFormat(int* format);
    int SetDefectCorrectionLevel(int level);
    int SetConverterBrightness(int value);
    int SetConverterContrast(int value);
    int SetConverterHue(int value);
    int SetConverterSaturation(int value);

    // Camera type predicates: 1 when m_Type is in the feature's set of codes. No adapter is asked.
    int IsNoxType() const;
    int HasBayerConversion() const;
    int HasDeviceCount() const;
    int HasColorGains() const;
    int HasSensorControls() const;
    int IsTriggerSupported() const;
    int HasClockSelect() const;
    int HasHardwareMirror() const;
    int IsRawBayerType() const;
    int CanSetOutputSize() const;
    int IsDiskType() const;
    int MirrorHChangesBayerPhase() const;
    int MirrorVChangesBayerPhase() const;
    int CanMirrorH() const;

private:
    int FetchImage(void* buffer, int arg1, int arg2, int raw);
    std::atomic<bool> m_bFirstFrameMarked{false};  // the start-up benchmark's mark, once
    int ColorGainRegister(int site) const;
    int SetColorGainAt(int site, int value);
    int ReadColorGainAt(int site);
    int ColorGainLimitAt(int site, int which);
};
