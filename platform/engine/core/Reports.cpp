// Reports to clients: their detail containers, and the test hook that makes
// a report as a long operation would.
#include "EngineInternal.h"
#include "Handles.h"
#include "KestrelReportTypes.h"
#include "KestrelTestHooks.h"

namespace kestrel::engine {
namespace {

// Details of a report. This engine's reports carry none of their own yet;
// the container exists so that its owner can be held to destroying it.
struct Cabinet {};

HandleRegistry<Cabinet, ASCab>& Cabinets() { return Lasting<HandleRegistry<Cabinet, ASCab>>(); }

}  // namespace

namespace slots::ASExtra {

void DestroyCabinet(ASCab cabinet) {
  if (cabinet == nullptr) return;
  if (Cabinets().Remove(cabinet) == nullptr) Raise(kErrBadParameter);
}

}  // namespace slots::ASExtra

}  // namespace kestrel::engine

namespace kestrel::test {

void SendReport(ReportProc proc, void* data, ASInt16 kind, ASErrorCode code, const char16_t* message,
                const char16_t* text, bool withDetails) {
  using namespace kestrel::engine;
  const ASText messageText = message ? slots::ASExtra::TextFromUnicode(message, kTextUTF16HostEndian) : nullptr;
  const ASText secondText = text ? slots::ASExtra::TextFromUnicode(text, kTextUTF16HostEndian) : nullptr;
  const ASCab details = withDetails ? Cabinets().Add(std::make_unique<Cabinet>()) : nullptr;
  struct Texts {
    ASText a, b;
    ~Texts() {
      if (a) slots::ASExtra::DestroyText(a);
      if (b) slots::ASExtra::DestroyText(b);
    }
  } texts{messageText, secondText};
  proc(kind, code, messageText, secondText, details, data);
}

long LiveCabinets() { return engine::Cabinets().LiveCount(); }

}  // namespace kestrel::test
