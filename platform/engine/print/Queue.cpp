/*
 * Raises kErrPrintQueue for every submission, whether or not the record names a device; nothing is
 * queued.
 */
#include "EngineInternal.h"
#include "print/Print.h"

namespace kestrel::engine::print {

void SubmitToQueue(const EnginePrintUserParams& record, const std::string&) {
  if (record.DeviceName == nullptr || record.DeviceName[0] == 0) Raise(kErrPrintQueue);
  Raise(kErrPrintQueue);
}

}  // namespace kestrel::engine::print
