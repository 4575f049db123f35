// Camera type codes: the one integer that selects camera family, adapter class and model, and the
// USB product ids of the T2 cameras. Row index of the camera model table = type code.
#pragma once

constexpr int kCameraTypeNone = 0;
constexpr int kCameraTypeDirectShow = 1;
constexpr int kCameraTypeDummy = 100;           // the no-camera adapter
constexpr int kCameraTypeConverter = 101;       // analogue video converter
constexpr int kCameraTypeConverterBore = 102;   // its fixed-decoder variant
constexpr int kCameraTypeFirstCreatable = 1;
constexpr int kCameraTypeLastCreatable = 102;
constexpr int kCameraTypeCount = 114;           // model table rows 0..113

// Device indices a camera record may hold: the most any family probes (the T2 device table).
constexpr int kMaxCameraDeviceIndices = 32;

// Ring of frame buffers the factory gives the video converters.
constexpr int kConverterRingCount = 10;

enum class CameraFamily {
    None,           // 0 and every code outside the table
    DirectShow,     // 1
    DiskUsb3,       // 2..17
    T2,             // 18..43
    Nox,            // 44..66
    FirstLine,      // 67..99
    Dummy,          // 100
    Converter,      // 101, 102
    TableOnly,      // 103..113: model table rows that no adapter serves
};

CameraFamily CameraFamilyOf(int type);

inline bool IsT2TypeCode(int type) { return type >= 18 && type <= 43; }
inline bool IsDiskUsb3TypeCode(int type) { return type >= 2 && type <= 17; }
// Codes whose adapter derives CQVMSdkLib: the Nox line, the first line, the dummy and the converters.
inline bool IsUsb2TypeCode(int type) { return type >= 44 && type <= 102; }
inline bool IsCreatableTypeCode(int type) {
    return type >= kCameraTypeFirstCreatable && type <= kCameraTypeLastCreatable;
}

// USB product id of a T2 type code (18..43); -1 for any other code.
int T2ProductIdOfType(int type);
// The T2 type code of a USB product id; 0 when no T2 type has that id.
int TypeOfT2ProductId(int productId);
