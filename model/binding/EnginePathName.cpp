#include "model/binding/EnginePathName.h"

#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/framework/Exceptions.h"

namespace kestrel {

EnginePathName::EnginePathName(const std::u16string& fileName) {
  if (fileName.empty()) throw std::runtime_error("empty file name");
  const ASAtom type = binding::Core::AtomFromString("WinUnicodePath");
  path_ = binding::OrbiSupport::PathFromText(nullptr, type, fileName.c_str(), nullptr);
}

EnginePathName::~EnginePathName() {
  if (path_ == nullptr) return;
  try {
    binding::release::OrbiSupport::ReleasePathName(nullptr, path_);
  } catch (...) {
    // Nothing sensible to do about a failed release in a destructor.
  }
}

std::u16string PathNameToWideString(ASPathName path) {
  ASPlatformPath platform = nullptr;
  const ASAtom type = binding::Core::AtomFromString("WinUnicodePath");
  if (binding::OrbiSupport::PathToPlatform(nullptr, path, type, &platform) != 0) {
    throw kestrel::framework::InternalError("can't make file system representation");
  }
  struct Release {
    ASPlatformPath path;
    ~Release() {
      try {
        binding::OrbiSupport::ReleasePlatformPath(nullptr, path);
      } catch (...) {
        // Swallowed: the text was copied or the copy failed already.
      }
    }
  } release{platform};
  const char16_t* text = binding::OrbiSupport::PlatformPathText(platform);
  return text == nullptr ? std::u16string() : std::u16string(text);
}

ASPathName MakeCStringPathName(const std::string& text) {
  const ASAtom type = binding::Core::AtomFromString("Cstring");
  return binding::OrbiSupport::PathFromText(nullptr, type, text.c_str(), nullptr);
}

}  // namespace kestrel
