// Engine documents: each wraps one qpdf document and is counted by the
// engine; its handle dies with it and is never reused.
#pragma once

#include <qpdf/QPDF.hh>

#include <atomic>
#include <memory>

#include "EngineInternal.h"

namespace kestrel::engine {

struct Document {
  std::unique_ptr<QPDF> pdf;
  // Holders of the PDDoc: the one who made or opened it, and each acquire.
  std::atomic<int> references{1};
};

// The live document of a handle; raises kErrBadParameter for a dead one.
Document& GetDocument(PDDoc doc);

}  // namespace kestrel::engine
