/*
 * Passes the engine's print callbacks on to the held cancel and progress objects. The data pointer
 * leads to a holder, and an exception thrown on the way is kept there instead of passing through
 * the engine, after which the int callbacks answer 1.
 */
#include "model/output/PrintCallbacks.h"

#include <cstring>
#include <exception>

#include "model/binding/EngineCalls.h"
#include "model/framework/Strings.h"
#include "model/interop/CallbackClasses.h"

namespace kestrel {
namespace {

// Calls the held object unless it is gone or failed before; answers 1 once
// it has failed.
template <class Holder, class Body>
std::int32_t Guarded(void* data, Body&& body) {
  auto* holder = static_cast<Holder*>(data);
  // Tested first, so the first exception is kept and the object is not called again.
  if (holder->error) return 1;
  auto* proc = holder->Proc();
  if (proc == nullptr) return 0;
  try {
    return body(*proc);
  } catch (...) {
    holder->error = std::current_exception();
    return 1;
  }
}

// The engine takes no answer here, so a failure shows only in the holder's error.
void PageReport(PDDoc doc, std::int32_t page, float fraction, void* data) {
  Guarded<CPrintProgressProc::Callback>(data, [&](CPrintProgressProc& proc) {
    proc.Call(page, binding::PDModel::GetNumPages(doc), fraction, u"", 200);
    return 0;
  });
}

}  // namespace

std::int32_t EnginePrintCancelCallback(void*, void* data) {
  return Guarded<CPrintCancelProc::Callback>(data, [](CPrintCancelProc& proc) { return proc.Call() ? 1 : 0; });
}

std::int32_t EnginePrintProgressCallback(std::int32_t first, std::int32_t second, float fraction, const char* stageName,
                                         std::int32_t stage, void* data) {
  // The prefix tests below need a string, so without one only an earlier failure is reported.
  if (stageName == nullptr) return static_cast<CPrintProgressProc::Callback*>(data)->error ? 1 : 0;
  if (fraction < 0) fraction = 0;
  // Values above 1 are taken as percentages: 50 becomes 0.5, while exactly 1 stays 1.
  if (fraction > 1.0F) fraction = static_cast<float>(static_cast<double>(fraction) / 100.0);
  return Guarded<CPrintProgressProc::Callback>(data, [&](CPrintProgressProc& proc) {
    if (std::strncmp(stageName, "KRXPrint", 8) == 0 || std::strncmp(stageName, "PrintingProgressName", 20) == 0) {
      if (stage >= 1 && stage <= 21) proc.Call(first, second, fraction, u"", stage);
    } else if (std::strncmp(stageName, "Flattening", 10) == 0) {
      // The offset keeps these apart from the print stages 1 to 21: stage 3 is reported as 103.
      // Numbers outside the range are dropped without a call.
      if (stage >= 0 && stage <= 7) proc.Call(first, second, fraction, u"", stage + 100);
    } else {
      proc.Call(first, second, fraction, kestrel::framework::ToWideString(stageName), stage);
    }
    return 0;
  });
}

void EnginePrintPageStartCallback(PDDoc doc, std::int32_t page, std::int32_t, void* data) {
  PageReport(doc, page, 0.0F, data);
}

void EnginePrintPageEndCallback(PDDoc doc, std::int32_t page, std::int32_t, std::int32_t, void* data) {
  PageReport(doc, page, 1.0F, data);
}

}  // namespace kestrel
