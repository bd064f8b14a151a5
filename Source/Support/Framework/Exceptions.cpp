/*
 * Writes an exception's text to the framework log at error level, behind a fixed prefix.
 */
#include "Source/Support/Framework/Exceptions.h"

#include "Source/Support/Framework/Log.h"
#include "Source/Support/Framework/Strings.h"

namespace QM::Framework {

void LogException(const std::string& text) {
  GetFrameworkLog().Write(kLogError, u"Exception: " + ToWideString(text));
}

}  // namespace QM::Framework
