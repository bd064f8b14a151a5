// The user's print record of a print job: where the output goes (a
// stream, a file or a printer queue), the printer's names and DEVMODE, and
// the job's callbacks.
#pragma once

#include "KestrelPrintTypes.h"

namespace kestrel {

// Where the job's output goes: with EmitToFile, to outputStream (a write
// stream of OrbiSupport OpenFileWriteStream); else, with OutFileName, into
// that file; else to the queue DeviceName names, as a job with the options
// of devMode (a DEVMODEW block of the Windows layer).
struct EnginePrintUserParams {
  ASUns32 size = sizeof(EnginePrintUserParams);
  ASBool EmitToFile = 0;
  ASUns16 reserved06 = 0;
  EnginePrintParams* printParams = nullptr;
  ASStm outputStream = nullptr;
  // In points; -1 unset.
  ASInt16 PaperWidth = -1;
  ASInt16 PaperHeight = -1;
  ASUns8 reserved14[8] = {};
  ASBool EmitToPrinter = 0;
  ASUns8 reserved1E[26] = {};
  ASInt32 StartPage = 0;
  ASInt32 EndPage = 0;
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
  // Zero-terminated UTF-16, or null.
  const char16_t* InFileName = nullptr;
  const char16_t* OutFileName = nullptr;
  const char16_t* DeviceName = nullptr;
  const char16_t* DriverName = nullptr;
  const char16_t* PortName = nullptr;
  void* devMode = nullptr;
  ASUns8 reserved8C[24] = {};
  EnginePrintProgressProc progressProc = nullptr;
  void* progressProcClientData = nullptr;
};

}  // namespace kestrel
