// Frees what closed documents leave (their qpdf documents, handle tables and
// indexes) on a thread of its own, so that a close costs its caller next to
// nothing: qpdf's destructor hands every block it read back to the
// allocator, which for a large file takes as long as reading it did.
#pragma once

#include <memory>

namespace kestrel::engine::reaper {

// Takes remains to be freed on the reaper's thread: they must be reachable
// from nowhere else. False, and remains left to the caller, when a few are
// waiting already or no thread can be had; then the caller frees them.
bool FreeLater(std::shared_ptr<void>& remains);

// Blocks until everything handed over so far is freed.
void WaitUntilFreed();

// How many remains the reaper has freed since the process started.
long FreedCount();

}  // namespace kestrel::engine::reaper
