// What every fuzz target shares: one library for the process, made as .NET
// makes it, documents opened from memory through a .NET stream, and the
// check that an export leaves at most one pending exception. A breach
// aborts, so libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/binding/Library.h"
#include "model/documents/DocumentExports.h"
#include "model/interop/LibraryExports.h"
#include "tests/host/Host.h"
#include "tests/support/TestStreams.h"

namespace kestrel::fuzz {

// The library lives as long as the process, held here so that the leak
// checker sees it held.
inline void* g_library = nullptr;

inline void StartLibrary() {
  if (g_library != nullptr) return;
  host::Install();
  CSharp_new_Library__SWIG_0();
  g_library = host::TakeProxy().object;
}

// The pending exceptions of the export just called: none or one.
inline int Pending() {
  const auto pending = host::TakePending();
  if (pending.size() > 1) {
    std::fprintf(stderr, "an export left %zu pending exceptions:\n", pending.size());
    for (const auto& p : pending) std::fprintf(stderr, "  %s: %s\n", host::KindName(p.kind), p.message.c_str());
    std::abort();
  }
  return static_cast<int>(pending.size());
}

// A fault the calls' results show (not a crash): reported, then an abort.
[[noreturn]] inline void Fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

// A document opened from the bytes as a .NET stream, or null when the open
// failed with its one exception.
class OpenedDocument {
 public:
  explicit OpenedDocument(const std::string& bytes) : stream_(bytes) {
    CSharp_new_Document__SWIG_4(stream_.stream);
    Pending();
    if (!host::Proxies().empty()) doc_ = static_cast<CDocument*>(host::TakeProxy().object);
  }
  // Closes and frees the document alone, as .NET disposing its proxy does;
  // other proxies stay with whoever took them.
  ~OpenedDocument() {
    if (doc_ == nullptr) return;
    CSharp_Document_Close(doc_);
    Pending();
    CSharp_delete_Document(doc_);
    Pending();
  }
  OpenedDocument(const OpenedDocument&) = delete;
  OpenedDocument& operator=(const OpenedDocument&) = delete;
  CDocument* Get() const { return doc_; }

 private:
  test::MemoryStream stream_;
  CDocument* doc_ = nullptr;
};

}  // namespace kestrel::fuzz
