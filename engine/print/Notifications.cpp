/*
 * Keeps a per-thread list of notification procedures and calls those registered for a number, in
 * registration order, as a print job starts and ends each page.
 */
#include <algorithm>
#include <vector>

#include "engine/EngineInternal.h"
#include "engine/print/Print.h"

namespace kestrel::engine {
namespace {

struct Registration {
  ASInt32 number;
  EngineNotificationProc proc;
  void* data;
  bool operator==(const Registration&) const = default;
};

std::vector<Registration>& Registered() {
  // One list per thread: a procedure registered on one thread is not called for a job that runs on
  // another.
  thread_local std::vector<Registration> list;
  return list;
}

// A copy: a procedure may register or unregister while it is called.
std::vector<Registration> Of(ASInt32 number) {
  std::vector<Registration> found;
  for (const Registration& r : Registered()) {
    if (r.number == number) found.push_back(r);
  }
  return found;
}

}  // namespace

namespace print {

void NotifyPagePrinting(PDDoc doc, ASInt32 page) {
  for (const Registration& r : Of(kNotifyPagePrinting)) {
    // The list holds one general pointer type, so the number alone decides which signature the
    // call uses.
    reinterpret_cast<EnginePageStartProc>(r.proc)(doc, page, 0, r.data);
  }
}

void NotifyPagePrinted(PDDoc doc, ASInt32 page) {
  for (const Registration& r : Of(kNotifyPagePrinted)) {
    reinterpret_cast<EnginePageEndProc>(r.proc)(doc, page, 0, 0, r.data);
  }
}

}  // namespace print

namespace slots::KestrelLibrary {

void RegisterNotification(ASInt32 number, ASInt32, EngineNotificationProc proc, void* data) {
  if (proc == nullptr) Raise(kErrBadParameter);
  // Duplicates are kept: the same triple registered twice is called twice per page.
  Registered().push_back({number, proc, data});
}

void UnregisterNotification(ASInt32 number, ASInt32, EngineNotificationProc proc, void* data) {
  auto& list = Registered();
  // Number, procedure and data must all match; only the first match goes, and no match is silently
  // ignored.
  const auto found = std::find(list.begin(), list.end(), Registration{number, proc, data});
  if (found != list.end()) list.erase(found);
}

}  // namespace slots::KestrelLibrary

}  // namespace kestrel::engine
