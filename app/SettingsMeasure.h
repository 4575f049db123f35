// The measurement sections of "Dravion.ini" ("Measure", "Scale", "Counter") and the cross-line file
// "Ombrevane.dat" beside it.
#pragma once
#include <windows.h>

class CMeasureApp;
class CMeasureWorkspace;

// Most calibration entries a settings file may hold; a larger or negative count reads as none.
constexpr int kMaxScaleEntries = 1000;
// Most cross-line records read from and written to the cross-line file: as many cross lines as the
// measurement chain takes (dv::measure::kMaxCrossLines), so the file the program writes is always
// read back whole.
constexpr int kMaxCrossLineRecords = 1000;

void DefaultMeasureSettings(CMeasureApp& app);
// "Measure", "Scale", "Counter", then the cross-line file (how many records it holds into
// `m_nCrossLinesInFile`).
void ReadMeasureSections(CMeasureApp& app);
// "Measure", "Scale", "Counter", then the cross-line file is written or deleted; false when the
// cross-line file could not be written (it keeps what it held).
bool WriteMeasureSections(CMeasureApp& app);
// The calibration entry at "m_Scale.Select" becomes the unit, decimals and units per pixel of the
// default-style prototype; an entry whose arms sum to 0 in a direction leaves that direction as it is.
void ApplyCalibrationToPrototype(CMeasureApp& app);

// Appends one cross-line item per record to the chain; of a file that holds more than
// kMaxCrossLineRecords records (an earlier build wrote up to 100,000), the first
// kMaxCrossLineRecords. `records`, when given, receives how many records the file holds (0 when
// it is missing or refused). 1 when the file was read, is missing or is empty; 0 when it is
// refused whole (a size that is not a whole number of records, a record read whose length, kind
// or camera is wrong): then no item is added. The file stays as it is either way.
int ReadCrossLineFile(CMeasureWorkspace& ws, LPCWSTR path, unsigned long long* records = nullptr);
// Writes one record per cross-line item of the chain (the first kMaxCrossLineRecords), or deletes
// the file when the chain is empty. The records replace the file only written whole
// (ReplaceFileWhole), so a failed write keeps the earlier file. With `keepWithoutCrossLines` (the
// file was refused at the start) a chain without cross lines leaves the file as it is. 1 on success.
int WriteCrossLineFile(CMeasureWorkspace& ws, LPCWSTR path, bool keepWithoutCrossLines = false);
