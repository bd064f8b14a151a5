// The engine's print-user record: one print job as its user asked for it
// (output switches, pages, copies, the printer's names and driver settings,
// the job's cancel and progress callbacks). It points to the job's print
// parameters. The engine's print operation reads it and writes nothing back
// but the output stream it is handed.
#pragma once

#include "engine/include/KestrelStreamTypes.h"
#include "engine/include/KestrelTypes.h"

namespace win {
struct DEVMODEW;
}

namespace kestrel {

struct EnginePrintParams;

// Asked between pages whether to stop: nonzero stops the job. The first
// argument is the engine's and means nothing to the callee.
using EnginePrintCancelProc = ASInt32 (*)(void* engineValue, void* clientData);
// A progress report: two counts, a fraction, the stage's name (may be null)
// and its number. The result is ignored.
using EnginePrintProgressProc = ASInt32 (*)(ASInt32 first, ASInt32 second, float fraction, const char* stageName,
                                            ASInt32 stage, void* clientData);

struct EnginePrintUserParams {
  ASInt32 size = sizeof(EnginePrintUserParams);
  ASBool EmitToFile = 0;
  ASInt16 reserved0 = 0;
  EnginePrintParams* printParams = nullptr;
  ASStm outputStream = nullptr;  // where a PostScript export goes
  ASInt16 PaperWidth = 0;        // points
  ASInt16 PaperHeight = 0;
  ASUns32 reserved1[2] = {};
  ASBool EmitToPrinter = 0;
  ASUns16 reserved2[13] = {};
  ASInt32 StartPage = 0;  // counted from 0
  ASInt32 EndPage = 0;    // counted from 0, included
  ASInt32 ShrinkToFit = 0;
  ASInt32 PrintAnnots = 0;
  ASInt32 PsLevel = 0;
  ASInt32 NCopies = 0;
  ASInt32 BinaryOK = 0;
  ASInt32 EmitHalftones = 0;
  ASInt32 Reverse = 0;
  ASInt32 FarEastFontOpt = 0;
  ASInt32 TransQuality = 0;
  ASInt32 DoOPP = 0;
  EnginePrintCancelProc cancelProc = nullptr;
  void* cancelProcClientData = nullptr;
  ASInt32 StartResult = 0;
  // Zero-terminated UTF-16 names, null when not set.
  const char16_t* InFileName = nullptr;
  const char16_t* OutFileName = nullptr;
  const char16_t* DeviceName = nullptr;  // the printer (CUPS queue)
  const char16_t* DriverName = nullptr;
  const char16_t* PortName = nullptr;
  // The printer driver's settings, or null: copies, collation, paper, tray
  // and duplex of a job to the printer.
  win::DEVMODEW* devMode = nullptr;
  ASUns32 reserved3[6] = {};
  EnginePrintProgressProc progressProc = nullptr;
  void* progressProcClientData = nullptr;
};

}  // namespace kestrel
