/*
 * Converts between text and the engine's path names, with an atom telling the engine how to read
 * the text. EnginePathName owns the path name it makes and releases it on destruction, whereas
 * MakeCStringPathName returns a bare one that nothing here releases. PathNameToWideString goes the
 * other way, through a temporary platform path.
 */
#include "engine/EnginePathName.h"

#include <stdexcept>

#include "Source/Support/Framework/Exceptions.h"
#include "engine/EngineCalls.h"

namespace kestrel {

EnginePathName::EnginePathName(const std::u16string& fileName) {
  if (fileName.empty()) throw std::runtime_error("empty file name");
  const ASAtom type = engine::Core::AtomFromString("WinUnicodePath");
  path_ = engine::OrbiSupport::PathFromText(nullptr, type, fileName.c_str(), nullptr);
}

EnginePathName::~EnginePathName() {
  if (path_ == nullptr) return;
  try {
    engine::release::OrbiSupport::ReleasePathName(nullptr, path_);
  } catch (...) {
    // Nothing sensible to do about a failed release in a destructor.
  }
}

std::u16string PathNameToWideString(ASPathName path) {
  ASPlatformPath platform = nullptr;
  const ASAtom type = engine::Core::AtomFromString("WinUnicodePath");
  if (engine::OrbiSupport::PathToPlatform(nullptr, path, type, &platform) != 0) {
    throw QM::Framework::InternalError("can't make file system representation");
  }
  // Declared after the status check, so only a platform path that was really made is released,
  // even when copying the text throws.
  struct Release {
    ASPlatformPath path;
    ~Release() {
      try {
        engine::OrbiSupport::ReleasePlatformPath(nullptr, path);
      } catch (...) {
        // Swallowed: the text was copied or the copy failed already.
      }
    }
  } release{platform};
  const char16_t* text = engine::OrbiSupport::PlatformPathText(platform);
  // The string is built before release is destroyed, so the text is copied while its platform path
  // still exists.
  return text == nullptr ? std::u16string() : std::u16string(text);
}

ASPathName MakeCStringPathName(const std::string& text) {
  const ASAtom type = engine::Core::AtomFromString("Cstring");
  return engine::OrbiSupport::PathFromText(nullptr, type, text.c_str(), nullptr);
}

}  // namespace kestrel
