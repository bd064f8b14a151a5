// File specifications (see catalogue/Navigation.h).
#include <string>

#include "engine/EngineInternal.h"
#include "engine/navigation/NavigationInternal.h"
#include "engine/pages/PagesInternal.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine {
namespace {

using cos::Fail;
using navigation::HandleOf;
using navigation::WordsOf;

// Runs of separators as one.
std::string Collapsed(const std::string& path) {
  std::string result;
  for (char c : path) {
    if (c == '/' && !result.empty() && result.back() == '/') continue;
    result += c;
  }
  return result;
}

// The device-independent form of a path name's text (its separators are
// '/' already): a drive letter and a share's server become the first
// component of an absolute path; a relative path keeps no leading slash.
std::string DeviceIndependent(const std::string& path, bool relative) {
  if (relative) {
    // Collapsing leaves at most one leading slash to strip: "//docs//a.pdf" becomes "docs/a.pdf".
    std::string result = Collapsed(path);
    while (!result.empty() && result.front() == '/') result.erase(0, 1);
    return result;
  }
  if (path.size() >= 2 && path[1] == ':') {
    std::string rest = path.substr(2);
    // "C:/Docs/a.pdf" is joined as "/C//Docs/a.pdf" and collapsed to "/C/Docs/a.pdf". A share such
    // as "//server/x" needs no case of its own: the line below makes it "/server/x".
    return Collapsed("/" + path.substr(0, 1) + "/" + rest);
  }
  return Collapsed("/" + path);
}

std::string NameOf(QPDFObjectHandle fileSpec) {
  if (fileSpec.isString()) return fileSpec.getUTF8Value();
  if (!fileSpec.isDictionary()) Fail(kErrCosWrongType);
  // /UF, the Unicode name, wins over /F. A dictionary with neither as a string gives an empty
  // name, not an error.
  for (const char* key : {"/UF", "/F"}) {
    QPDFObjectHandle name = fileSpec.getKey(key);
    if (name.isString()) return name.getUTF8Value();
  }
  return std::string();
}

}  // namespace

namespace slots::PDModel {

PDFileSpec FileSpecFromPath(PDDoc doc, ASFileSys fs, ASPathName path, ASFileSys baseFs, ASPathName base) {
  if (fs != nullptr || baseFs != nullptr || path == nullptr) Raise(kErrBadParameter);
  const std::string text = PathNameText(path);
  if (base != nullptr) PathNameText(base);  // checked: a dead base is a bad parameter
  return cos::Run([&] {
    const pages::Opened opened = pages::Open(doc);
    // The base only selects the relative form; its own text is not combined with the path.
    const std::string name = DeviceIndependent(text, base != nullptr);
    // Only a relative path can end up empty, for instance "/" once its slash is stripped, since an
    // absolute one always starts with a slash.
    if (name.empty()) Fail(kErrBadPathName);
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/Filespec"));
    dict.replaceKey("/F", QPDFObjectHandle::newUnicodeString(name));
    dict.replaceKey("/UF", QPDFObjectHandle::newUnicodeString(name));
    dict = opened.cos.MakeIndirect(dict);
    return HandleOf<PDFileSpec>(opened.cos.Intern(dict));
  });
}

void FileSpecGetFileName(PDFileSpec fileSpec, ASText name) {
  if (name == nullptr) Raise(kErrBadParameter);
  const std::string text = cos::Run([&] {
    cos::Resolved given = cos::Resolve(WordsOf(fileSpec));
    if (given.IsNull()) Fail(kErrBadParameter);
    return NameOf(given.entry->object);
  });
  // Reached only when the lookup succeeded, so a failure leaves the caller's text object as it
  // was.
  SetTextObjectUnits(name, Utf8ToUtf16(text));
}

CosObj FileSpecGetCosObj(PDFileSpec fileSpec) { return WordsOf(fileSpec); }

PDFileSpec FileSpecFromCosObj(CosObj obj) { return HandleOf<PDFileSpec>(obj); }

ASBool FileSpecIsValid(PDFileSpec fileSpec) {
  return navigation::Answer([&]() -> ASBool {
    cos::Entry* entry = cos::TryResolve(WordsOf(fileSpec));
    // Tests the type alone: a dictionary without any file name is valid too, and
    // FileSpecGetFileName then yields an empty text.
    return entry != nullptr && (entry->object.isString() || entry->object.isDictionary()) ? 1 : 0;
  });
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
