// Atoms: process-wide numbers for strings, never released.
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/EngineInternal.h"
#include "engine/Handles.h"

namespace kestrel::engine {
namespace {

struct AtomTable {
  // Atom 0 is the empty text, so a record's zeroed atom reads as "".
  AtomTable() {
    texts.emplace_back();
    atoms.emplace(texts.back(), 0);
  }
  std::mutex mutex;
  std::deque<std::string> texts;  // stable addresses for AtomGetString
  std::unordered_map<std::string_view, ASAtom> atoms;
};

// Never destroyed, as every engine registry (Handles.h).
AtomTable& Atoms() { return Lasting<AtomTable>(); }

}  // namespace

ASAtom Atom(const char* text) { return slots::Core::AtomFromString(text); }

namespace slots::Core {

ASAtom AtomFromString(const char* text) {
  if (text == nullptr) Raise(kErrBadParameter);
  AtomTable& table = Atoms();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.atoms.find(text);
  if (found != table.atoms.end()) return found->second;
  const auto atom = static_cast<ASAtom>(table.texts.size());
  table.texts.emplace_back(text);
  table.atoms.emplace(table.texts.back(), atom);
  return atom;
}

const char* AtomGetString(ASAtom atom) {
  if (atom == ASAtomNull) return "";
  AtomTable& table = Atoms();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (atom >= table.texts.size()) Raise(kErrBadParameter);
  return table.texts[atom].c_str();
}

}  // namespace slots::Core

}  // namespace kestrel::engine
