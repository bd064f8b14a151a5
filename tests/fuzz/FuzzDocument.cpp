// Opens the input as a document from memory and walks all of it: objects,
// decoded streams, pages, labels, name trees, outline, optional content.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/FuzzHost.h"
#include "tests/support/DocumentWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kestrel::fuzz::StartLibrary();
  kestrel::fuzz::OpenedDocument doc(std::string(reinterpret_cast<const char*>(data), size));
  if (doc.Get() != nullptr) {
    kestrel::test::WalkLimits limits;
    limits.streamBytes = 8 << 20;  // keeps each run short
    kestrel::test::DocumentWalk(doc.Get()->GetPDDoc(), limits).Run();
  }
  return 0;
}
