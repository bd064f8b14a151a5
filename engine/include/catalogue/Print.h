// Slots of printing (KestrelPrintTypes.h).
//
// PrintDocument prints the pages the record selects: the print parameters'
// page ranges (first and last page counted from 0, the page-selection code
// kPageSpecAll, kPageSpecOdd or kPageSpecEven), or, without any, the
// record's StartPage to EndPage (an EndPage below 0, or 0 with StartPage 0,
// runs to the last page). Each page is drawn as PostScript (level 2, or 3
// for a PsLevel of 3 or more), fitted to the paper: the record's
// PaperWidth and PaperHeight, else the DEVMODE's paper, else the page's own
// size. Before each page the cancel procedure is asked (nonzero raises
// kErrPrintCancelled) and notification kNotifyPagePrinting is sent; after
// it, kNotifyPagePrinted. Progress goes to the record's progress procedure
// under the stage names "KRXPrintBegin" (1), "KRXPrintPage" (2) and
// "KRXPrintEnd" (3), and "Flattening" (1) for a page drawn partly as
// images; a nonzero answer stops the job as a cancel does. Pages outside
// the document or an unknown selection code raise kErrPageRange; output
// that cannot be written, kErrPrintOutput; a queue that refuses the job,
// kErrPrintQueue. A job to a queue leaves its number in StartResult.
//
// RegisterNotification adds (number, procedure, data) to the thread's
// list; the same triple registered twice is called twice. Unregister takes
// one registration of the triple away; an unknown one is no error.
//
// OpenFileWriteStream makes a stream that writes to the file (flags 0);
// close it with ReadStreamClose, which leaves the file open. Reading it
// raises kErrBadParameter.
#pragma once

#include "engine/include/KestrelFileSys.h"
#include "engine/include/KestrelPrintTypes.h"
#include "engine/include/KestrelPrintUserTypes.h"

#define KESTREL_SLOTS_PRINT(S)                                                                                 \
  S(KestrelLibrary, 0x2ec0, PrintDocument, void, (kestrel::PDDoc doc, kestrel::EnginePrintUserParams* record)) \
  S(KestrelLibrary, 0x2ec4, RegisterNotification, void,                                                        \
    (kestrel::ASInt32 number, kestrel::ASInt32 zero, kestrel::EngineNotificationProc proc, void* data))        \
  S(KestrelLibrary, 0x2ec8, UnregisterNotification, void,                                                      \
    (kestrel::ASInt32 number, kestrel::ASInt32 zero, kestrel::EngineNotificationProc proc, void* data))        \
  S(OrbiSupport, 0x2ecc, OpenFileWriteStream, kestrel::ASStm, (kestrel::ASFile file, kestrel::ASInt32 flags))
