// Engine path names made from file names, and back.
#pragma once

#include <string>

#include "engine/include/KestrelTypes.h"

namespace kestrel {

// Owns one engine path name of the default file system, made from a wide
// file name; releases it when destroyed.
class EnginePathName {
 public:
  // Throws std::runtime_error "empty file name" for an empty name.
  explicit EnginePathName(const std::u16string& fileName);
  ~EnginePathName();
  EnginePathName(const EnginePathName&) = delete;
  EnginePathName& operator=(const EnginePathName&) = delete;

  ASPathName Get() const { return path_; }

 private:
  ASPathName path_ = nullptr;
};

// The file name an engine path name stands for. Raises InternalError
// "can't make file system representation" when the engine cannot tell.
std::u16string PathNameToWideString(ASPathName path);

// A new engine path name of the "Cstring" type from narrow text; the caller
// releases it.
ASPathName MakeCStringPathName(const std::string& text);

}  // namespace kestrel
