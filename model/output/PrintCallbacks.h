// The engine's callbacks of a print job, calling the user's cancel and
// progress objects through their holders (CPrintCancelProc::Callback,
// CPrintProgressProc::Callback as client data). An exception of the user's
// object is kept in its holder and stops the job (the answer 1); the
// document's print operation raises it once the job has ended. A held
// object that was deleted is not called.
#pragma once

#include <cstdint>

#include "engine/include/KestrelPrintTypes.h"

namespace kestrel {

std::int32_t EnginePrintCancelCallback(void* engineValue, void* data);
// Reports as the user's object sees them: printing stages 1 to 21,
// flattening stages as 100 and up, other stages with their name as text;
// a fraction above 1 is a percentage.
std::int32_t EnginePrintProgressCallback(std::int32_t first, std::int32_t second, float fraction, const char* stageName,
                                         std::int32_t stage, void* data);
// Page notifications: (page, page count, 0.0 or 1.0, "", 200).
void EnginePrintPageStartCallback(PDDoc doc, std::int32_t page, std::int32_t engineValue, void* data);
void EnginePrintPageEndCallback(PDDoc doc, std::int32_t page, std::int32_t engineValue1, std::int32_t engineValue2,
                                void* data);

}  // namespace kestrel
