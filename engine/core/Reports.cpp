// Reports to clients: their detail containers, and the test hook that makes
// a report as a long operation would.
#include <map>
#include <string>

#include "engine/EngineInternal.h"
#include "engine/Handles.h"
#include "engine/include/KestrelReportTypes.h"
#include "engine/testing/KestrelTestHooks.h"

namespace kestrel::engine {
namespace {

// Details of a report, or the settings of a conversion: named texts, which
// the cabinet owns. Reports carry none of their own yet; the container
// exists so that its owner can be held to destroying it.
struct Cabinet {
  std::map<std::string, ASText> texts;
  Cabinet() = default;
  Cabinet(const Cabinet&) = delete;
  Cabinet& operator=(const Cabinet&) = delete;
  ~Cabinet() {
    for (auto& [key, text] : texts) {
      try {
        slots::ASExtra::DestroyText(text);
      } catch (...) {  // a text destroyed elsewhere: nothing is left to free
      }
    }
  }
};

HandleRegistry<Cabinet, ASCab>& Cabinets() { return Lasting<HandleRegistry<Cabinet, ASCab>>(); }

}  // namespace

namespace slots::ASExtra {

ASCab NewCabinet() { return Cabinets().Add(std::make_unique<Cabinet>()); }

void PutTextInCabinet(ASCab cabinet, const char* key, ASText text) {
  if (key == nullptr || text == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<Cabinet> found = Cabinets().Find(cabinet);
  if (found == nullptr) Raise(kErrBadParameter);
  TextObjectUnits(text);  // a dead text is refused before the cabinet takes it
  auto [at, added] = found->texts.emplace(key, text);
  if (!added && at->second != text) {
    slots::ASExtra::DestroyText(at->second);
    at->second = text;
  }
}

void DestroyCabinet(ASCab cabinet) {
  if (cabinet == nullptr) return;
  if (Cabinets().Remove(cabinet) == nullptr) Raise(kErrBadParameter);
}

}  // namespace slots::ASExtra

std::optional<std::u16string> CabinetText(ASCab cabinet, const std::string& key) {
  std::shared_ptr<Cabinet> found = Cabinets().Find(cabinet);
  if (found == nullptr) Raise(kErrBadParameter);
  auto at = found->texts.find(key);
  if (at == found->texts.end()) return std::nullopt;
  return TextObjectUnits(at->second);
}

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
