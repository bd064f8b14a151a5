// A count of the engine's objects that may keep qpdf objects of a document
// past the call that made them (content trees and their elements, the
// resources they name). A closed document's qpdf state is freed on another
// thread only while none is alive anywhere: qpdf's destructor writes to
// every object it held, so a holder read meanwhile would race with it.
#pragma once

#include <atomic>

namespace kestrel::engine {

inline std::atomic<long> g_liveHolders{0};

// A member of each holder type: counts its object while it lives, copies
// included. Its decrement releases, so that whoever reads the count as 0
// (acquiring) sees every use of the objects the holder had.
class HolderMark {
 public:
  HolderMark() noexcept { g_liveHolders.fetch_add(1, std::memory_order_relaxed); }
  HolderMark(const HolderMark&) noexcept : HolderMark() {}
  HolderMark& operator=(const HolderMark&) noexcept { return *this; }
  ~HolderMark() { g_liveHolders.fetch_sub(1, std::memory_order_release); }
};

// A member of a content object that holds no qpdf objects (a system font,
// kept for the life of the process): takes it out of the count again.
class NotAHolder {
 public:
  NotAHolder() noexcept { g_liveHolders.fetch_sub(1, std::memory_order_relaxed); }
  NotAHolder(const NotAHolder&) noexcept : NotAHolder() {}
  NotAHolder& operator=(const NotAHolder&) noexcept { return *this; }
  ~NotAHolder() { g_liveHolders.fetch_add(1, std::memory_order_relaxed); }
};

inline long LiveHolders() { return g_liveHolders.load(std::memory_order_acquire); }

}  // namespace kestrel::engine
