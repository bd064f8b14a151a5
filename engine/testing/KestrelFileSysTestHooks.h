// Test-only controls of the engine's files and read streams, outside the
// library's exports. The library never calls them.
#pragma once

#include "engine/include/KestrelFileSys.h"
#include "engine/testing/KestrelTestHooks.h"

namespace kestrel::test {

// Open engine files and read streams, process-wide.
KESTREL_TEST_API long LiveFiles();
KESTREL_TEST_API long LiveReadStreams();

// The calling thread's disk writes take bytes more bytes in all, then fail
// with kErrFileWrite, as a full disk would; a negative count writes freely.
KESTREL_TEST_API void FailDiskWritesAfter(long long bytes);

// Parses the PDF in one file and writes it to another, as opening and
// saving a document will: qpdf reads the first through an input source over
// the engine file and writes through a pipeline over the second. Answers the
// number of pages; engine errors are raised as by the slots.
KESTREL_TEST_API int CopyPdf(ASFileSys inFs, ASPathName in, ASFileSys outFs, ASPathName out);

}  // namespace kestrel::test
