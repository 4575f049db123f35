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
// `m_nCrossLinesInFile`, whether it was refused or could not be read into the flags beside it).
void ReadMeasureSections(CMeasureApp& app);
// "Measure", "Scale", "Counter".
void WriteMeasureSections(CMeasureApp& app);
// The cross-line file at the close, by what its read found: a file that could not be read is left
// as it is; one refused is kept unless the run has cross lines to write in its place; else the
// chain's cross lines are written (WriteCrossLineFile). False when it could not be written (it
// keeps what it held).
bool WriteCrossLines(CMeasureApp& app);
// The calibration entry at "m_Scale.Select" becomes the unit, decimals and units per pixel of the
// default-style prototype; an entry whose arms sum to 0 in a direction leaves that direction as it is.
void ApplyCalibrationToPrototype(CMeasureApp& app);

enum class CrossLineFileRead {
    Read,      // read, missing (file or folder not found) or empty
    Refused,   // refused whole: a size that is not a whole number of records, a record read whose
               // length, kind or camera is wrong
    NotRead,   // there, and could not be opened (held by another program past the wait) or read
};
// Appends one cross-line item per record to the chain; of a file that holds more than
// kMaxCrossLineRecords records (an earlier build wrote up to 100,000), the first
// kMaxCrossLineRecords. A file that cannot be opened is tried again for a bounded time
// (dv::FileOpenedWaitingForReaders). `records`, when given, receives how many records the file
// holds (0 unless it was read). No item is added unless it was read; the file stays as it is
// either way.
CrossLineFileRead ReadCrossLineFile(CMeasureWorkspace& ws, LPCWSTR path, unsigned long long* records = nullptr);
// Writes one record per cross-line item of the chain (the first kMaxCrossLineRecords), or deletes
// the file when the chain is empty. The records replace the file only written whole
// (ReplaceFileWhole), so a failed write keeps the earlier file. With `keepWithoutCrossLines` (the
// file was refused at the start) a chain without cross lines leaves the file as it is. 1 on success.
int WriteCrossLineFile(CMeasureWorkspace& ws, LPCWSTR path, bool keepWithoutCrossLines = false);
