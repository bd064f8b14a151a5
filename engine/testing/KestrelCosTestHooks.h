// Test-only controls of the engine's object layer, outside the library's
// exports. The library never calls them.
#pragma once

#include <string>

#include "engine/include/KestrelCosTypes.h"
#include "engine/testing/KestrelTestHooks.h"

namespace kestrel::test {

// Open Cos documents and live object handles, process-wide.
KESTREL_TEST_API long LiveCosDocuments();
KESTREL_TEST_API long LiveCosHandles();
// Live handles of one Cos document; -1 when it is not open.
KESTREL_TEST_API long LiveCosHandles(CosDoc doc);

// The references a document holds; 0 once it has closed.
KESTREL_TEST_API int DocumentReferences(PDDoc doc);

// A Cos document of the engine's own, without a PDDoc, and its close.
KESTREL_TEST_API CosDoc NewCosDocWithoutPDDoc();
KESTREL_TEST_API void CloseCosDocWithoutPDDoc(CosDoc doc);

// A new indirect stream holding data as it is (no filter), and the raw data
// of a stream. Engine errors are raised as by the slots.
KESTREL_TEST_API CosObj NewStream(CosDoc doc, const std::string& data);
KESTREL_TEST_API std::string StreamData(CosObj stream);

// Objects of the document still reserved for a copy (none should be left:
// a document holding one cannot be written).
KESTREL_TEST_API long ReservedObjects(CosDoc doc);

// Document locks taken against the lock order (tried, not waited for),
// process-wide, since the engine started.
KESTREL_TEST_API long OutOfOrderLocks();

// The object as the engine writes it, references as "n g R" and strings
// flagged hex in hex; an indirect object shows its value, a stream its
// dictionary.
KESTREL_TEST_API std::string ObjectText(CosObj obj);

}  // namespace kestrel::test
