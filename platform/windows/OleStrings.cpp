/*
 * Allocates BSTRs as one malloc block holding a 32-bit byte length, the text and a NUL unit, and
 * hands out a pointer to the text. Lengths and freeing step back to the prefix, so they accept
 * only null or strings made here.
 */
#include "win/OleStrings.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "win/TestHooks.h"

namespace win {
namespace {

std::atomic<long> g_liveBstrs{0};
// Test control: allocations on this thread that succeed before one fails;
// negative when none is to fail.
thread_local long t_bstrsBeforeFailure = -1;

using Prefix = std::uint32_t;

Prefix* Header(BSTR s) { return reinterpret_cast<Prefix*>(reinterpret_cast<char*>(s) - sizeof(Prefix)); }

}  // namespace

BSTR SysAllocStringLen(const WCHAR* src, UINT len) {
  // With 2 set, two allocations succeed, the third fails, and the counter rests at -1, which turns
  // the control off.
  if (t_bstrsBeforeFailure >= 0 && t_bstrsBeforeFailure-- == 0) return nullptr;
  // The byte length must fit the 32-bit prefix.
  if (len > (UINT32_MAX - sizeof(Prefix) - sizeof(WCHAR)) / sizeof(WCHAR)) return nullptr;
  const std::size_t bytes = static_cast<std::size_t>(len) * sizeof(WCHAR);
  void* block = std::malloc(sizeof(Prefix) + bytes + sizeof(WCHAR));
  if (block == nullptr) return nullptr;
  *static_cast<Prefix*>(block) = static_cast<Prefix>(bytes);
  BSTR s = reinterpret_cast<BSTR>(static_cast<char*>(block) + sizeof(Prefix));
  if (src != nullptr) {
    std::memcpy(s, src, bytes);
  } else {
    // Without a source the caller gets zeroed text to fill.
    std::memset(s, 0, bytes);
  }
  s[len] = 0;
  g_liveBstrs.fetch_add(1, std::memory_order_relaxed);
  return s;
}

BSTR SysAllocString(const WCHAR* src) {
  if (src == nullptr) return nullptr;
  UINT len = 0;
  while (src[len] != 0) ++len;
  return SysAllocStringLen(src, len);
}

// Read from the prefix, not scanned, so embedded NULs count: a prefix of 6 bytes means 3 units.
UINT SysStringLen(BSTR s) { return s == nullptr ? 0 : *Header(s) / sizeof(WCHAR); }

UINT SysStringByteLen(BSTR s) { return s == nullptr ? 0 : *Header(s); }

void SysFreeString(BSTR s) {
  if (s == nullptr) return;
  std::free(Header(s));
  g_liveBstrs.fetch_sub(1, std::memory_order_relaxed);
}

namespace test {
long LiveBstrCount() { return g_liveBstrs.load(std::memory_order_relaxed); }
void FailBstrAllocationAfter(long successes) { t_bstrsBeforeFailure = successes; }
}  // namespace test

}  // namespace win
