// The page notifications of a print job, sent to what the thread has
// registered (KestrelLibrary RegisterNotification).
#pragma once

#include <string>

#include "engine/include/KestrelPrintTypes.h"

namespace kestrel::engine::print {

void NotifyPagePrinting(PDDoc doc, ASInt32 page);
void NotifyPagePrinted(PDDoc doc, ASInt32 page);

// Sends the job's PostScript to the queue the record names, with the
// options of its DEVMODE; answers the print system's job number.
ASInt32 SubmitToQueue(const EnginePrintUserParams& record, const std::string& postScript);

}  // namespace kestrel::engine::print
