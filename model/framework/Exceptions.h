// The exceptions the library raises on its own account. Each mixes
// ExceptionBase into a standard exception, so callers can catch either.
#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace kestrel::framework {

class ExceptionSaver;

class ExceptionBase {
 public:
  // A holder that can throw a copy of this exception again, as its own type.
  virtual boost::shared_ptr<ExceptionSaver> Save() const = 0;

 protected:
  ExceptionBase() = default;
  ExceptionBase(const ExceptionBase&) = default;
  ExceptionBase& operator=(const ExceptionBase&) = default;
  ~ExceptionBase() = default;
};

class ExceptionSaver {
 public:
  [[noreturn]] virtual void Rethrow() const = 0;

 protected:
  ~ExceptionSaver() = default;
};

template <class T>
class ExceptionSaverType final : public ExceptionSaver {
 public:
  explicit ExceptionSaverType(const T& e) : saved_(boost::make_shared<T>(e)) {}
  [[noreturn]] void Rethrow() const override { throw T(*saved_); }

 private:
  boost::shared_ptr<T> saved_;
};

// Writes "Exception: " and the text to the framework log at level 400.
void LogException(const std::string& text);

// The common part of the framework exceptions: the standard base first,
// ExceptionBase second, and Save for the concrete class.
template <class Derived, class StdBase>
class FrameworkException : public StdBase, public ExceptionBase {
 public:
  boost::shared_ptr<ExceptionSaver> Save() const override {
    return boost::make_shared<ExceptionSaverType<Derived>>(static_cast<const Derived&>(*this));
  }

 protected:
  explicit FrameworkException(const std::string& text) : StdBase(text) {}
};

#define QM_FRAMEWORK_MESSAGE_EXCEPTION(Name, StdBase)                                     \
  class Name : public FrameworkException<Name, StdBase> {                                 \
   public:                                                                                \
    explicit Name(const std::string& message) : FrameworkException(message) {             \
      LogException(message);                                                              \
    }                                                                                     \
  }

// Bad arguments.
QM_FRAMEWORK_MESSAGE_EXCEPTION(BadInput, std::runtime_error);
// Internal failures, and operations a class does not support.
QM_FRAMEWORK_MESSAGE_EXCEPTION(InternalError, std::runtime_error);
QM_FRAMEWORK_MESSAGE_EXCEPTION(PermissionError, std::runtime_error);
QM_FRAMEWORK_MESSAGE_EXCEPTION(PageIndexRangeError, std::range_error);

#undef QM_FRAMEWORK_MESSAGE_EXCEPTION

// A failed Windows call. Code 0 stands for the calling thread's last error.
class WindowsError : public FrameworkException<WindowsError, std::runtime_error> {
 public:
  explicit WindowsError(std::uint32_t code = 0);
  std::uint32_t GetErrorCode() const { return errorCode; }

  std::uint32_t errorCode;

 private:
  struct Resolved {
    std::uint32_t code;
  };
  explicit WindowsError(Resolved code);
};

// An error of the core engine. The text is the title ("Kestrel Library
// Error" when empty), ": ", the engine's message for the code (else the
// fallback, else a placeholder), a ',' unless the message ends in
// punctuation, " Error number: " and the code, then the additional
// information when there is some.
class KestrelLibraryError : public FrameworkException<KestrelLibraryError, std::runtime_error> {
 public:
  KestrelLibraryError(std::int32_t code, const std::u16string& title, const std::u16string& additionalInformation,
                      const std::u16string& fallbackMessage);

  std::u16string GetTitle() const { return title_; }
  std::u16string GetAdditionalInformation() const { return additionalInformation_; }

  std::int32_t errorCode;

 private:
  std::u16string title_;
  std::u16string additionalInformation_;
};

// The engine's message for an error code: "Unknown" when the engine has
// none, empty when the engine cannot be asked.
std::string GetEngineErrorMessage(std::int32_t code);

}  // namespace kestrel::framework
