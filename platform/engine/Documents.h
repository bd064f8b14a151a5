// Engine documents: each holds one Cos document (its qpdf document and
// handle table) and is counted by the engine; its handle dies with it and is
// never reused.
#pragma once

#include "EngineInternal.h"
#include "KestrelCosTypes.h"

namespace kestrel::engine {

struct Document {
  CosDoc cos = nullptr;  // opened and closed with the document
  // Holders of the PDDoc: the one who made or opened it, and each acquire.
  // Guarded by the object layer's lock.
  int references = 1;
};

// The live document of a handle; raises kErrBadParameter for a dead one.
Document& GetDocument(PDDoc doc);
// The live document of a handle, or null; raises nothing.
Document* FindDocument(PDDoc doc);

}  // namespace kestrel::engine
