// Path names of the default file system. A "WinUnicodePath" (UTF-16) or a
// "Cstring" (ANSI code page) name maps to a POSIX path in UTF-8, with either
// separator read as '/'.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/EngineInternal.h"
#include "engine/Handles.h"
#include "engine/include/KestrelFileSys.h"
#include "win/CodePage.h"


namespace kestrel::engine {
namespace {

struct PathName {
  std::string path;  // UTF-8, '/' separators
};

// A path turned back into UTF-16. The record owns the text, so the pointer PlatformPathText hands
// out is good until ReleasePlatformPath.
struct PlatformPath {
  std::u16string text;
};

// Path names never change once made, so a shared reference is all a user
// of one needs.
HandleRegistry<PathName, ASPathName>& PathNames() { return Lasting<HandleRegistry<PathName, ASPathName>>(); }

HandleRegistry<PlatformPath, ASPlatformPath>& PlatformPaths() {
  return Lasting<HandleRegistry<PlatformPath, ASPlatformPath>>();
}

std::string Utf16ToUtf8(const std::u16string& text) {
  if (text.empty()) return {};
  // The first call only measures and the second fills a string of that size. The length is passed
  // explicitly, so no terminating null is counted. Empty text returned earlier, because this
  // interface treats a length of 0 as an error.
  const int n = win::WideCharToMultiByte(win::CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  win::WideCharToMultiByte(win::CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                           nullptr);
  return out;
}

std::u16string Convert(win::UINT codePage, const std::string& text) {
  if (text.empty()) return {};
  // Measured first here too, since the lengths differ: an é is two bytes in UTF-8 and one unit in
  // UTF-16.
  const int n = win::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  win::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

}  // namespace

long LivePathNameCount() { return PathNames().LiveCount(); }

std::shared_ptr<const std::string> FindDiskPath(ASPathName path) {
  std::shared_ptr<const PathName> name = PathNames().Find(path);
  // Points at the path inside the record but shares ownership of the whole record, so the text
  // outlives the release of its handle for as long as someone holds this.
  return name == nullptr ? nullptr : std::shared_ptr<const std::string>(name, &name->path);
}

ASPathName CopyPathName(ASPathName path) {
  std::shared_ptr<const PathName> name = PathNames().Find(path);
  if (name == nullptr) Raise(kErrBadParameter);
  // The copy is a record of its own under a new handle, so each of the two must be released
  // separately.
  return PathNames().Add(std::make_shared<PathName>(*name));
}

std::string PathNameText(ASPathName path) {
  std::shared_ptr<const PathName> name = PathNames().Find(path);
  if (name == nullptr) Raise(kErrBadParameter);
  return name->path;
}

namespace slots::OrbiSupport {

ASPathName PathFromText(ASFileSys fs, ASAtom textType, const void* text, void*) {
  if (fs != nullptr || text == nullptr) Raise(kErrBadParameter);
  std::u16string name;
  if (textType == Atom("WinUnicodePath")) {
    // Takes the units up to the first null, so the client's text must be terminated.
    name = static_cast<const char16_t*>(text);
  } else if (textType == Atom("Cstring")) {
    name = Convert(win::CP_ACP, static_cast<const char*>(text));
  } else {
    Raise(kErrUnknownPathType);
  }
  if (name.empty()) Raise(kErrBadPathName);
  // Done on UTF-16 and not on the client's bytes, because in some double-byte code pages the value
  // of a backslash can be the second half of another character. "docs\a.pdf" becomes "docs/a.pdf".
  std::replace(name.begin(), name.end(), u'\\', u'/');
  auto path = std::make_unique<PathName>();
  path->path = Utf16ToUtf8(name);
  return PathNames().Add(std::move(path));
}

void ReleasePathName(ASFileSys fs, ASPathName path) {
  if (fs != nullptr) {
    // A custom file system's path name is its own to dispose of.
    if (fs->size < sizeof(ASFileSysRec)) Raise(kErrBadParameter);
    if (fs->disposePathName != nullptr) fs->disposePathName(path);
    return;
  }
  // A second release finds nothing and raises. A disk file opened from this name keeps its own
  // share of the text.
  if (PathNames().Remove(path) == nullptr) Raise(kErrBadParameter);
}

ASInt32 PathToPlatform(ASFileSys fs, ASPathName path, ASAtom platformType, ASPlatformPath* result) {
  if (result == nullptr || fs != nullptr) return kErrBadParameter;
  if (platformType != Atom("WinUnicodePath")) return kErrUnknownPathType;
  std::shared_ptr<const PathName> name = PathNames().Find(path);
  if (name == nullptr) return kErrBadParameter;
  auto platform = std::make_unique<PlatformPath>();
  // The separators stay '/', as stored; they are not turned back into backslashes.
  platform->text = Convert(win::CP_UTF8, name->path);
  *result = PlatformPaths().Add(std::move(platform));
  return 0;
}

void ReleasePlatformPath(ASFileSys, ASPlatformPath path) {
  if (PlatformPaths().Remove(path) == nullptr) Raise(kErrBadParameter);
}

const char16_t* PlatformPathText(ASPlatformPath path) {
  std::shared_ptr<const PlatformPath> platform = PlatformPaths().Find(path);
  if (platform == nullptr) Raise(kErrBadParameter);
  return platform->text.c_str();  // the caller's handle keeps it
}

}  // namespace slots::OrbiSupport

}  // namespace kestrel::engine
