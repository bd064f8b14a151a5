// Printer settings and printing, on CUPS. Printers are CUPS queues; each
// call behaves as its Windows namesake does towards its caller: DEVMODEW and
// DEVNAMES blocks in global memory, paper sizes in tenths of a millimetre,
// paper and bin identifiers, DocumentPropertiesW merging a DEVMODE against
// what the queue supports. No dialog can be shown: PrintDlgW answers only in
// return-default mode (the CUPS default queue), or through the test hook of
// win/TestHooks.h, which plays the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "win/Types.h"

namespace win {

using LONG = std::int32_t;
using SHORT = std::int16_t;
using HGLOBAL = void*;
using HWND = void*;
using HDC = void*;

// ---- global memory ----

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A fixed block's handle is its address; a moveable block's handle is a
// small number (below 2^31, so it travels as a 32-bit integer) that
// GlobalLock turns into its address. Handles are never reused. Null on
// failure, with the last error set.
WIN_API HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// The block's address; null (ERROR_INVALID_HANDLE) for a handle this layer
// did not make or has freed.
WIN_API void* GlobalLock(HGLOBAL memory);
// Nonzero while the block stays locked; 0 when the last lock went (last
// error ERROR_SUCCESS) or on failure.
WIN_API BOOL GlobalUnlock(HGLOBAL memory);
// Null on success; the handle itself when it names no live block.
WIN_API HGLOBAL GlobalFree(HGLOBAL memory);
// The block's size in bytes; 0 for a handle that names no live block.
WIN_API std::size_t GlobalSize(HGLOBAL memory);

// ---- DEVMODEW ----

inline constexpr int CCHDEVICENAME = 32;
inline constexpr int CCHFORMNAME = 32;

struct DEVMODEW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  SHORT dmOrientation;
  SHORT dmPaperSize;
  SHORT dmPaperLength;  // tenths of a millimetre
  SHORT dmPaperWidth;   // tenths of a millimetre
  SHORT dmScale;
  SHORT dmCopies;
  SHORT dmDefaultSource;
  SHORT dmPrintQuality;
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
static_assert(sizeof(DEVMODEW) == 220);

inline constexpr WORD DM_SPECVERSION = 0x0401;

// dmFields bits.
inline constexpr DWORD DM_ORIENTATION = 0x00000001;
inline constexpr DWORD DM_PAPERSIZE = 0x00000002;
inline constexpr DWORD DM_PAPERLENGTH = 0x00000004;
inline constexpr DWORD DM_PAPERWIDTH = 0x00000008;
inline constexpr DWORD DM_COPIES = 0x00000100;
inline constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
inline constexpr DWORD DM_DUPLEX = 0x00001000;
inline constexpr DWORD DM_COLLATE = 0x00008000;

inline constexpr SHORT DMORIENT_PORTRAIT = 1;
inline constexpr SHORT DMDUP_SIMPLEX = 1;
inline constexpr SHORT DMDUP_VERTICAL = 2;    // long edge
inline constexpr SHORT DMDUP_HORIZONTAL = 3;  // short edge
inline constexpr SHORT DMCOLLATE_FALSE = 0;
inline constexpr SHORT DMCOLLATE_TRUE = 1;

// Paper identifiers: the standard ones for the papers a queue names in the
// usual way (DMPAPER_LETTER 1, DMPAPER_LEGAL 5, DMPAPER_A3 8, DMPAPER_A4 9,
// DMPAPER_A5 11, ...); any other paper gets DMPAPER_USER + 1 + its position.
inline constexpr SHORT DMPAPER_LETTER = 1;
inline constexpr SHORT DMPAPER_A4 = 9;
inline constexpr SHORT DMPAPER_USER = 256;
// Bin identifiers: the standard ones for trays named in the usual way
// (DMBIN_UPPER 1, DMBIN_LOWER 2, DMBIN_MANUAL 4, DMBIN_AUTO 7, ...); any
// other tray gets DMBIN_USER + its position.
inline constexpr SHORT DMBIN_UPPER = 1;
inline constexpr SHORT DMBIN_AUTO = 7;
inline constexpr SHORT DMBIN_USER = 256;

// DocumentPropertiesW modes and results.
inline constexpr DWORD DM_OUT_BUFFER = 2;
inline constexpr DWORD DM_IN_BUFFER = 8;
inline constexpr LONG IDOK = 1;

// ---- printers ----

inline constexpr DWORD PRINTER_ACCESS_USE = 0x00000008;
inline constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;

struct PRINTER_DEFAULTSW {
  WCHAR* pDatatype;
  DEVMODEW* pDevMode;
  DWORD DesiredAccess;
};

// Opens the CUPS queue of that name. Nonzero on success; else 0 with the
// last error ERROR_INVALID_PRINTER_NAME (no such queue) or
// RPC_S_SERVER_UNAVAILABLE (no print system answers).
WIN_API BOOL OpenPrinterW(const WCHAR* printerName, HANDLE* printer, const PRINTER_DEFAULTSW* defaults);
WIN_API BOOL ClosePrinter(HANDLE printer);

// Mode 0 with no buffers: the size of the queue's DEVMODE. DM_OUT_BUFFER:
// fills output with the queue's defaults. DM_IN_BUFFER | DM_OUT_BUFFER: the
// fields that input marks in dmFields are taken where the queue supports
// them (an unknown paper, an unknown tray, copies beyond the queue's
// maximum, duplex on a queue that has none keep the queue's default), the
// result written to output (which may be input). IDOK on success; a
// negative value on failure, with the last error set.
WIN_API LONG DocumentPropertiesW(HWND window, HANDLE printer, const WCHAR* deviceName, DEVMODEW* output,
                                 const DEVMODEW* input, DWORD mode);

// Capabilities of DeviceCapabilitiesW.
inline constexpr WORD DC_PAPERS = 2;       // WORD paper identifiers
inline constexpr WORD DC_PAPERSIZE = 3;    // POINT sizes, tenths of a millimetre
inline constexpr WORD DC_BINS = 6;         // WORD bin identifiers
inline constexpr WORD DC_DUPLEX = 7;       // 1 when the queue prints on both sides
inline constexpr WORD DC_BINNAMES = 12;    // 24 WCHARs each, not always terminated
inline constexpr WORD DC_PAPERNAMES = 16;  // 64 WCHARs each
inline constexpr WORD DC_COPIES = 18;      // the most copies a job may ask
inline constexpr WORD DC_COLLATE = 22;     // 1 when the queue collates

struct POINT {
  LONG x;
  LONG y;
};

// With a null output: the number of entries (or the value, for the single
// valued capabilities); with one: fills it and returns the same. -1 on
// failure, with the last error set. The queue is found by device alone;
// port and devMode are not read.
WIN_API int DeviceCapabilitiesW(const WCHAR* device, const WCHAR* port, WORD capability, WCHAR* output,
                                const DEVMODEW* devMode);

// ---- the print dialog ----

struct DEVNAMES {
  WORD wDriverOffset;  // offsets in characters from the block's start
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};
inline constexpr WORD DN_DEFAULTPRN = 0x0001;

struct PRINTDLGW {
  DWORD lStructSize;  // sizeof(PRINTDLGW)
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  void* hInstance;
  std::intptr_t lCustData;
  void* lpfnPrintHook;
  void* lpfnSetupHook;
  const WCHAR* lpPrintTemplateName;
  const WCHAR* lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};

inline constexpr DWORD PD_PAGENUMS = 0x00000002;
inline constexpr DWORD PD_NOSELECTION = 0x00000004;
inline constexpr DWORD PD_COLLATE = 0x00000010;
inline constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
inline constexpr DWORD PD_USEDEVMODECOPIESANDCOLLATE = 0x00040000;
inline constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
inline constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;

// CommDlgExtendedError codes.
inline constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
inline constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;

// In return-default mode: the CUPS default queue, with its defaults, in new
// moveable hDevMode and hDevNames blocks (the caller frees them); 0 and
// PDERR_NODEFAULTPRN without one. Otherwise a dialog would be shown, and none
// can be: 0 with CDERR_DIALOGFAILURE, unless the test hook answers it.
WIN_API BOOL PrintDlgW(PRINTDLGW* dialog);
// The reason of the calling thread's last failed PrintDlgW; 0 when the user
// cancelled.
WIN_API DWORD CommDlgExtendedError();
// There are no windows here: always null.
WIN_API HWND GetForegroundWindow();

// ---- jobs ----

// Not a Windows call: hands a finished PostScript file to the queue
// printerName as one job named title (null: the file's name), with the
// copies, collation, paper, tray and duplex that devMode marks in dmFields
// (null: the queue's defaults). Returns the job's CUPS id; 0 on failure,
// with the last error set and LastPrintSystemMessage saying why.
WIN_API int SubmitPostScriptJob(const WCHAR* printerName, const DEVMODEW* devMode, const char* path,
                                const char* title);
// The print system's text for the calling thread's last failed printer
// call; empty when there was none.
WIN_API std::string LastPrintSystemMessage();

}  // namespace win
