// The settings export file: a private-profile file that carries the picture and gain settings of
// one camera ("MM-Filter" "Version" 1000, then "Filter<n>" and "Analog<n>", n = camera index + 1).
// Sections of the other camera index in the same file are left as they are.
#pragma once
#include <windows.h>

#include "app/AppTexts.h"

class CCameraUnit;

// Writes the record's settings for camera index `cameraIndex` (0 or 1), the file replaced in one
// go by a whole copy (the bytes the keys written one by one give); 1, or 0 when it could not be
// written whole: the file is then as it was.
int WriteImageSettingsFile(CCameraUnit& camera, int cameraIndex, const wchar_t* path);
// The export the user asked for: WriteImageSettingsFile, and a failure told in a message box owned
// by `owner`. 1 when written.
int ExportImageSettingsFile(HWND owner, CCameraUnit& camera, int cameraIndex, const wchar_t* path);
// Reads the file's settings of camera index `cameraIndex` into the record, each key with the
// word's current value as default; a value outside its word's range keeps the word. 0 with
// nothing changed when "MM-Filter" "Version" is missing or 0, else 1.
int ReadImageSettingsFile(CCameraUnit& camera, int cameraIndex, const wchar_t* path);

// The prompts' filter of settings files: "<text of textId>\0*.ini\0\0" in the interface language.
constexpr size_t kSettingsFileFilterChars = kTextMax + 16;
void SettingsFileFilter(wchar_t (&filter)[kSettingsFileFilterChars], UINT textId);
// The save prompt's first name: `folder` followed by the local time "%4d%02d%02d%02d%02d%02d".
void TimeStampedSettingsPath(wchar_t (&path)[MAX_PATH], const wchar_t* folder);
