// Large buffers of pixels and samples, faulted in at a lower cost: used by
// the engine's drawing surfaces and by the library's page buffers alike.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kestrel {

// Asks that a large buffer about to be written be backed by huge pages: a
// 600-dpi page's 100 MB otherwise costs some 25,000 page faults, more than
// drawing the page. Nothing for small buffers or where unsupported; the
// advice is only advice, and its failure changes nothing but the speed.
inline void AdviseLarge(void* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (data == nullptr || size < 4 * kHuge) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace kestrel
