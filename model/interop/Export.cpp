#include "model/interop/Export.h"

namespace kestrel::interop::frame {

bool PassChecks(std::initializer_list<Check> checks) {
  for (const Check& check : checks) {
    if (check.pointer != nullptr) continue;
    std::string message;
    switch (check.kind) {
      case CheckKind::Self:
        message = std::string("Attempt to dereference null ") + check.name + " *";
        break;
      case CheckKind::ConstSelf:
        message = std::string("Attempt to dereference null ") + check.name + " const *";
        break;
      case CheckKind::Ref:
        message = std::string(check.name) + " & type is null";
        break;
      case CheckKind::ConstRef:
        message = std::string(check.name) + " const & type is null";
        break;
      case CheckKind::Value:
        message = std::string("Attempt to dereference null ") + check.name;
        break;
      case CheckKind::String:
        message = "null string";
        break;
    }
    RaiseArgumentException(ArgumentExceptionCode::ArgumentNull, message.c_str(), nullptr);
    return false;
  }
  return true;
}

void SetPendingLibraryException(const kestrel::framework::KestrelLibraryError& error) {
  RaiseLibraryException(error.what(), error.errorCode, error.GetTitle(), error.GetAdditionalInformation());
}

void ReportUnexpected() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc& e) {
    RaiseException(ExceptionCode::OutOfMemory, e.what());
  } catch (const std::exception& e) {
    RaiseException(ExceptionCode::Application, e.what());
  } catch (...) {
    RaiseException(ExceptionCode::Application, "Unknown exception");
  }
}

}  // namespace kestrel::interop::frame
