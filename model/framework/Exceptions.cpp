/*
 * Builds the texts of the framework's Windows and engine exceptions and logs each one as it is
 * constructed. A constructor first turns its numeric code into a message, passes that to the
 * standard base, then sends what() to the framework log. Engine text comes through
 * GetEngineErrorMessage, whose empty result makes the composer use the caller's fallback.
 */
#include "model/framework/Exceptions.h"

#include <cstring>
#include <vector>

#include "model/binding/EngineCalls.h"
#include "model/framework/Log.h"
#include "model/framework/Strings.h"
#include "win/System.h"

namespace kestrel::framework {
namespace {

std::string WindowsMessage(std::uint32_t code) {
  char* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own block in buffer, hence the cast;
  // LocalFree must release it after the copy.
  const win::DWORD n = win::FormatMessageA(win::FORMAT_MESSAGE_ALLOCATE_BUFFER | win::FORMAT_MESSAGE_FROM_SYSTEM,
                                           nullptr, code, win::LANG_NEUTRAL_DEFAULT,
                                           reinterpret_cast<char*>(&buffer), 0, nullptr);
  if (n == 0 || buffer == nullptr) return "Unknown Windows error " + std::to_string(code);
  std::string text(buffer, n);
  win::LocalFree(buffer);
  return text;
}

std::string ComposeEngineErrorText(std::int32_t code, const std::u16string& title, const std::u16string& info,
                                   const std::u16string& fallback) {
  std::string message = GetEngineErrorMessage(code);
  if (message.empty()) {
    message = fallback.empty() ? "<Unable to retrieve error message string>" : ToNarrowString(fallback);
  }
  std::string text = ToNarrowString(title.empty() ? std::u16string(u"Kestrel Library Error") : title);
  text += ": ";
  text += message;
  // "Bad page" with code 7 gives "Bad page, Error number: 7"; "Bad page." gets no comma.
  if (!message.empty() && std::strchr(".,;:", message.back()) == nullptr) text += ',';
  text += " Error number: ";
  text += std::to_string(code);
  if (!info.empty()) {
    text += ", Additional information: ";
    text += ToNarrowString(info);
  }
  return text;
}

}  // namespace

void LogException(const std::string& text) {
  GetFrameworkLog().Write(kLogError, u"Exception: " + ToWideString(text));
}

// The last error is read before WindowsMessage makes system calls that could change it, and
// Resolved carries one value to both text and errorCode.
WindowsError::WindowsError(std::uint32_t code) : WindowsError(Resolved{code != 0 ? code : win::GetLastError()}) {}

WindowsError::WindowsError(Resolved code) : FrameworkException(WindowsMessage(code.code)), errorCode(code.code) {
  LogException(what());
}

KestrelLibraryError::KestrelLibraryError(std::int32_t code, const std::u16string& title,
                                         const std::u16string& additionalInformation,
                                         const std::u16string& fallbackMessage)
    : FrameworkException(ComposeEngineErrorText(code, title, additionalInformation, fallbackMessage)),
      errorCode(code),
      title_(title),
      additionalInformation_(additionalInformation) {
  LogException(what());
}

std::string GetEngineErrorMessage(std::int32_t code) {
  try {
    std::vector<char> buffer(256);
    // Grow until the text fits with room to spare; past a megabyte keep
    // what came.
    for (;;) {
      const char* text = kestrel::binding::OrbiSupport::GetErrorMessage(code, buffer.data(),
                                                                     static_cast<kestrel::ASInt32>(buffer.size()));
      // "Unknown" is not empty, so the caller's fallback is not used here.
      if (text == nullptr) return "Unknown";
      const std::size_t length = std::strlen(text);
      // A text that fills the buffer may be cut: at 256 bytes, length 254 returns, while 255
      // retries with 512.
      if (length + 1 < buffer.size() || buffer.size() >= (1u << 20)) return std::string(text, length);
      buffer.resize(buffer.size() * 2);
    }
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace kestrel::framework
