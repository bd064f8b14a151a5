// Error frames, raising errors and the table of error messages.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/EngineInternal.h"

namespace kestrel::engine {
namespace {

// Records an engine error in the calling thread's state and turns it into a C++ exception. Raise
// stores code and detail first, then calls the innermost handler pushed by PushExceptionFrame, or
// throws a runtime_error itself when there is no frame. GetErrorCode and GetErrorDetail read that
// state afterwards, and MessageFor supplies the wording.
struct ErrorEntry {
  ASErrorCode code;
  const char* message;
};

constexpr ErrorEntry kErrorTable[] = {
#define KESTREL_ERROR_ENTRY(name, code, message) {code, message},
    KESTREL_ERRORS(KESTREL_ERROR_ENTRY)
#undef KESTREL_ERROR_ENTRY
};

// The message of a code: a test's replacement first, then the table.
std::optional<std::string> MessageFor(ASErrorCode code) {
  {
    Hooks& hooks = GetHooks();
    std::lock_guard<std::mutex> lock(hooks.mutex);
    auto replaced = hooks.messages.find(code);
    // A replacement may itself be empty, which makes the code count as having no message; the
    // table is not consulted then.
    if (replaced != hooks.messages.end()) return replaced->second;
  }
  for (const auto& entry : kErrorTable) {
    if (entry.code == code) return std::string(entry.message);
  }
  return std::nullopt;
}

}  // namespace

ThreadState& Thread() {
  thread_local ThreadState state;
  return state;
}

void Raise(ASErrorCode code) { Raise(code, std::string()); }

void Raise(ASErrorCode code, const std::string& detail) {
  ThreadState& state = Thread();
  state.error = code;
  // Keeps room for the NUL: of a 300-byte detail, the 192-byte field holds the first 191.
  const std::size_t kept = std::min(detail.size(), sizeof state.detail - 1);
  std::memcpy(state.detail, detail.data(), kept);
  state.detail[kept] = '\0';
  if (state.depth > 0) {
    // The frame stays on the stack here; removing it is left to PopExceptionFrame.
    state.frames[state.depth - 1]();
    // A handler must not return to the engine.
    throw std::logic_error("engine exception handler returned");
  }
  std::string text = "engine error " + std::to_string(code);
  if (auto message = MessageFor(code)) text += ": " + *message;
  if (!detail.empty()) text += " (" + detail + ")";
  throw std::runtime_error(text);
}

bool TakeFileReadFault() {
  int& countdown = Thread().readsBeforeNoMemory;
  // Armed with 3, the third call returns true and leaves 0; the first test then keeps the
  // countdown from going negative.
  return countdown > 0 && --countdown == 0;
}

namespace slots::Core {

void RaiseError(ASErrorCode code) { Raise(code); }

void PushExceptionFrame(ASInt32, ASExceptionHandler handler) {
  if (handler == nullptr) Raise(kErrBadParameter);
  ThreadState& state = Thread();
  if (state.depth == ThreadState::kMaxFrames) Raise(kErrTooManyFrames);
  state.frames[state.depth++] = handler;
}

void PopExceptionFrame() {
  ThreadState& state = Thread();
  // A pop without a frame is ignored, as can happen after Shutdown has set the depth to 0.
  if (state.depth > 0) --state.depth;
}

ASErrorCode GetErrorCode() { return Thread().error; }

const char* GetErrorDetail() { return Thread().detail; }

}  // namespace slots::Core

namespace slots::OrbiSupport {

const char* GetErrorMessage(ASErrorCode code, char* buffer, ASInt32 bufferSize) {
  if (buffer == nullptr || bufferSize <= 0) return nullptr;
  auto message = MessageFor(code);
  if (!message) return nullptr;
  // A long message is cut to fit: a buffer of 8 gets 7 characters and the NUL.
  const std::size_t n = std::min(message->size(), static_cast<std::size_t>(bufferSize) - 1);
  std::memcpy(buffer, message->data(), n);
  buffer[n] = '\0';
  return buffer;
}

}  // namespace slots::OrbiSupport

}  // namespace kestrel::engine
