// Resource ids of the image window and the live pipeline.
#pragma once
#define IDD_IMAGE                 102
#define IDC_IMAGE_PICTURE         1000

// Messages of the capture start.
#define IDS_VIEW_BAD_IMAGE_SIZE   3189
#define IDS_VIEW_MONO_CAMERA      3197
#define IDS_VIEW_START_REFUSED    3965

// Texts drawn into pictures: the recording text and the scale bar's units.
#define IDS_VIEW_RECORDING        3198
#define IDS_VIEW_RETIMING         3199
#define IDS_VIEW_UNIT_UM          3094
#define IDS_VIEW_UNIT_MM          3095
#define IDS_VIEW_UNIT_CM          3096
#define IDS_VIEW_UNIT_M           3097

// The still save: the save dialog's file types ('|'-separated pairs) and a failed write.
#define IDS_VIEW_SAVE_FILTER      3067
#define IDS_VIEW_SAVE_FAILED      3200

// Recording: a frame that could not be written, a re-encoding that failed.
#define IDS_VIEW_RECORD_WRITE_FAILED 3961
#define IDS_VIEW_RETIME_FAILED       3962

// The movie settings dialog. "None" of the text position list has its own id: 3200 is the still
// save's message.
#define IDD_REC_SETTINGS          6233
#define IDC_REC_BROWSE            1001
#define IDC_REC_FOLDER            1014
#define IDC_REC_CODEC             1036
#define IDC_REC_CODEC_NAME        1037
#define IDC_REC_SAME_FOLDER       1200
#define IDC_REC_OWN_FOLDER        1201
#define IDC_REC_TEXT_POS          1202
#define IDS_REC_POS_NONE          3963
#define IDS_REC_UNCOMPRESSED      3964
