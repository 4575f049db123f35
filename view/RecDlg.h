// CRecDlg: the movie settings dialog's operations that live beyond the dialog: the compressor
// options file "Codec.cp" and the re-encoding of a finished recording through a DirectShow graph.
#pragma once
#include <windows.h>
#include <vfw.h>
#include <strmif.h>
#include <control.h>

#include "mfc/Mfc.h"


class CRecDlg : public CDialog {
public:
    static constexpr UINT IDD = 6233;
    explicit CRecDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

    // Reads "Type", "Handler" and "name" of section "codec" of `path` into `cv` (opened for
    // compression) and, when the installed compressor's description equals the stored name,
    // `info`; then `codecSet` = 1 and 1. Otherwise 0: `info` unchanged and no compressor kept open.
    static int LoadCodecSettings(LPCWSTR path, COMPVARS* cv, ICINFO* info, int& codecSet);
    // Writes the three keys when `codecSet`, the file replaced in one go by a whole copy (the bytes
    // the keys written one by one give); 1, or 0 when it could not be written whole: the file is
    // then as it was.
    static int SaveCodecSettings(LPCWSTR path, const COMPVARS* cv, const ICINFO* info, int codecSet);

    // Re-encodes the AVI file `source` into `destination` through the video compressor whose
    // friendly name is `compressor` (none found: straight into the multiplexer). 1 done, 0 failed.
    // COM must be initialised on the calling thread.
    static int ReencodeAvi(LPCWSTR source, LPCWSTR destination, LPCWSTR compressor);
    // Stops the re-encoding graph; the multiplexer completes its file (index, headers) then.
    using StopGraphFn = HRESULT (*)(IMediaControl* control);
    // ReencodeAvi with the graph stopped by `stop` (null: IMediaControl::Stop). A stop that fails
    // fails the re-encoding.
    static int ReencodeAviWith(LPCWSTR source, LPCWSTR destination, LPCWSTR compressor, StopGraphFn stop);
    // The video compressor named `name` (exact friendly name), added to `graph` as "Compress
    // Filtter"; null when the graph is missing, the name empty or no compressor has that name.
    static IBaseFilter* FindCompressorFilter(IGraphBuilder* graph, LPCWSTR name);

    // A four-character code from the low bytes of the first four characters of `text`, first
    // character lowest; and back as "%c%c%c%c", lowest byte first.
    static DWORD FourCcFromText(const wchar_t* text);
    static void FourCcToText(DWORD code, wchar_t (&text)[5]);

protected:
    // Every change is applied at once (RecDlgWindow.cpp); a right click closes the dialog.
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnRButtonDown(UINT flags, CPoint pt) override;
    void OnPaint() override;
    void OnFolderMode(int mode);
    void OnBrowseFolder();
    void OnChooseCodec();
    void OnTextPosChange();
    // The description of the chosen compressor, or the uncompressed text, into edit 1037.
    void ShowCodecName();
};
