// The application sections of "Dravion.ini": "Option", "ThumbNail", "Design" and "2CamMode".
// The reader and the writer call these pieces in the file's order (CMeasureApp::LoadSettings,
// CMeasureApp::SaveSettings), with the compressor file and the resource modules between them.
#pragma once

class CMeasureApp;

void DefaultAppSettings(CMeasureApp& app);

// "SaveOrign", "ShowPos", "SaveDir".
void ReadOptionHead(CMeasureApp& app);
void WriteOptionHead(CMeasureApp& app);
// "ThumbNail", then the rest of "Option" from the zoom keys to "Save.Base". The reader creates the
// picture folder "CurDir" (one level) right after reading it.
void ReadThumbNailAndOption(CMeasureApp& app);
void WriteThumbNailAndOption(CMeasureApp& app);
// "Design" from "Move" to "Select"; then "Login" and the category pairs.
void ReadDesignHead(CMeasureApp& app);
void ReadDesignTail(CMeasureApp& app);
void WriteDesign(CMeasureApp& app);
// "2CamMode".
void ReadTwoCamMode(CMeasureApp& app);
void WriteTwoCamMode(CMeasureApp& app);
