#include "engine/documents/Reaper.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "engine/Handles.h"
#include "engine/cos/CosInternal.h"

namespace kestrel::engine::reaper {
namespace {

// At most this many remains wait or are being freed: beyond it a close
// frees on its caller's thread, so memory never piles up behind a slow
// reaper.
constexpr std::size_t kMaxWaiting = 4;

struct State {
  std::mutex mutex;
  std::condition_variable work;
  std::condition_variable freed;
  std::deque<std::shared_ptr<void>> waiting;
  bool busy = false;      // the thread is freeing one
  bool stopping = false;  // the process is exiting or the engine unloading
  long freedCount = 0;
  std::thread thread;
};

// Never destroyed: a close that comes after the joiner below ran finds it
// stopping and frees on its own thread.
State& TheState() { return Lasting<State>(); }

void Work() {
  State& state = TheState();
  std::unique_lock<std::mutex> lock(state.mutex);
  for (;;) {
    state.work.wait(lock, [&] { return state.stopping || !state.waiting.empty(); });
    if (state.waiting.empty()) return;  // stopping, and everything freed
    std::shared_ptr<void> remains = std::move(state.waiting.front());
    state.waiting.pop_front();
    state.busy = true;
    lock.unlock();
    {
      cos::Scope scope;  // a destructor that resolves a handle finds a scope
      remains.reset();
    }
    lock.lock();
    state.busy = false;
    ++state.freedCount;
    if (state.waiting.empty()) state.freed.notify_all();
  }
}

// qpdf makes some of its own statics on first use in its destructors (the
// value every object it held becomes); statics go in the reverse order of
// their making, so these must exist before the joiner below, which frees
// with them. A small document taken apart here makes them.
void MakeQpdfStatics() {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle dict = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /A [1 (b) /C 2.5] >>"));
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, "data");
  stream.getDict().replaceKey("/D", dict);
  pdf.getTrailer().replaceKey("/E", stream);
}

// Stops and joins the thread when the process exits or the engine is
// unloaded: whatever still waits is freed first, before qpdf's own statics
// go (they were made before this), so nothing is left behind.
struct Joiner {
  ~Joiner() {
    State& state = TheState();
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      state.stopping = true;
    }
    state.work.notify_all();
    if (state.thread.joinable()) state.thread.join();
  }
};

}  // namespace

bool FreeLater(std::shared_ptr<void>& remains) {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.stopping || state.waiting.size() + (state.busy ? 1 : 0) >= kMaxWaiting) return false;
  if (!state.thread.joinable()) {
    try {
      MakeQpdfStatics();
      static Joiner joiner;
      state.thread = std::thread(Work);
    } catch (const std::exception&) {  // no thread, or no memory for the warm-up
      return false;
    }
  }
  state.waiting.push_back(std::move(remains));
  state.work.notify_one();
  return true;
}

void WaitUntilFreed() {
  State& state = TheState();
  std::unique_lock<std::mutex> lock(state.mutex);
  state.freed.wait(lock, [&] { return state.waiting.empty() && !state.busy; });
}

long FreedCount() {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.freedCount;
}

}  // namespace kestrel::engine::reaper
