// XMP metadata of dictionaries: the text of the stream under "Metadata".
// The rules are set out in catalogue/Metadata.h.
#include <climits>
#include <optional>
#include <string>

#include "engine/cos/CosInternal.h"
#include "engine/documents/Xmp.h"
#include "win/CodePage.h"

namespace kestrel::engine {
namespace {

constexpr char kMetadataKey[] = "/Metadata";

// Fails rather than raises, so it belongs inside cos::Run. A stream is refused too: qpdf does not
// count one as a dictionary.
cos::Resolved ExpectDict(CosObj dict) {
  cos::Resolved object = cos::Resolve(dict);
  if (object.IsNull() || !object.entry->object.isDictionary()) cos::Fail(kErrCosWrongType);
  return object;
}

// The stream's data with its filters undone; nothing when there is no
// metadata stream.
std::optional<std::string> ReadMetadata(CosObj dict) {
  // Only the bytes are fetched under the lock. ObjGetXMP decodes them after Run has returned,
  // which is why the converters below use Raise and not Fail.
  return cos::Run([&]() -> std::optional<std::string> {
    QPDFObjectHandle stream = ExpectDict(dict).entry->object.getKey(kMetadataKey);
    if (!stream.isStream()) return std::nullopt;
    // Read as the document's own packet is, with its cap: a small file can
    // hold a stream that decodes to gigabytes.
    return xmp::ReadMetadataStream(stream);
  });
}

// Converts in two passes: the first call measures, the second fills a string of exactly that size,
// and a differing count raises. Empty input returns early because the conversion reports 0 for it,
// which would read as failure.
std::u16string FromUTF8(const char* bytes, std::size_t size) {
  if (size == 0) return {};
  if (size > static_cast<std::size_t>(INT_MAX)) Raise(kErrNoMemory);
  const int n = static_cast<int>(size);
  const int needed = win::MultiByteToWideChar(win::CP_UTF8, 0, bytes, n, nullptr, 0);
  if (needed <= 0) Raise(kErrGeneral);
  std::u16string units(static_cast<std::size_t>(needed), u'\0');
  if (win::MultiByteToWideChar(win::CP_UTF8, 0, bytes, n, units.data(), needed) != needed) Raise(kErrGeneral);
  return units;
}

// Needs at least the two bytes of the byte order mark, which DecodeXMP has checked; with fewer,
// the unsigned subtraction would wrap. For FE FF 00 41 00, (5 - 2) / 2 gives one unit, made of
// bytes 2 and 3: 0x0041, "A".
std::u16string FromUTF16(const std::string& data, bool bigEndian) {
  std::u16string units((data.size() - 2) / 2, u'\0');  // a lone last byte is dropped
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto hi = static_cast<unsigned char>(data[2 + 2 * i + (bigEndian ? 0 : 1)]);
    const auto lo = static_cast<unsigned char>(data[2 + 2 * i + (bigEndian ? 1 : 0)]);
    units[i] = static_cast<char16_t>((hi << 8) | lo);
  }
  return units;
}

// The byte order mark picks the encoding and is left out of the text; data without one is taken as
// UTF-8.
std::u16string DecodeXMP(const std::string& data) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
  if (data.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) return FromUTF16(data, true);
  if (data.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) return FromUTF16(data, false);
  if (data.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
    return FromUTF8(data.data() + 3, data.size() - 3);
  }
  return FromUTF8(data.data(), data.size());
}

std::string ToUTF8(const std::u16string& units) {
  if (units.empty()) return {};
  // One UTF-16 unit takes at most three UTF-8 bytes (a surrogate pair takes four for its two), so
  // below this limit the measured size fits an int.
  if (units.size() > static_cast<std::size_t>(INT_MAX / 3)) Raise(kErrNoMemory);
  const int n = static_cast<int>(units.size());
  // The last two arguments have to be null for UTF-8.
  const int needed = win::WideCharToMultiByte(win::CP_UTF8, 0, units.data(), n, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) Raise(kErrGeneral);
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  if (win::WideCharToMultiByte(win::CP_UTF8, 0, units.data(), n, bytes.data(), needed, nullptr, nullptr) != needed) {
    Raise(kErrGeneral);
  }
  return bytes;
}

}  // namespace

namespace slots::PDMetadata {

// Returns 0 and leaves *text untouched when the dictionary has no metadata stream.
ASBool ObjGetXMP(CosObj dict, ASText* text) {
  if (text == nullptr) Raise(kErrBadParameter);
  const std::optional<std::string> data = ReadMetadata(dict);
  if (!data) return 0;
  *text = NewTextObject(DecodeXMP(*data));
  return 1;
}

void ObjSetXMP(CosObj dict, ASText text) {
  // Converted before the lock is taken, since ToUTF8 raises, and before anything in the document
  // changes.
  const std::string data = ToUTF8(TextObjectUnits(text));
  cos::Run([&] {
    cos::Resolved object = ExpectDict(dict);
    QPDFObjectHandle& target = object.entry->object;
    QPDFObjectHandle stream = target.getKey(kMetadataKey);
    if (!stream.isStream()) {
      // qpdf makes a new stream an indirect object, so the dictionary receives a reference to it.
      stream = object.doc->Pdf().newStream();
      QPDFObjectHandle streamDict = stream.getDict();
      streamDict.replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
      streamDict.replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
      target.replaceKey(kMetadataKey, stream);
      // The dictionary changes only when it gains the key. An existing stream is refilled in
      // place, so whatever else refers to it sees the new text.
      object.doc->MarkChanged(*object.entry);
    }
    // Plain text, so that any reader finds the packet without a filter.
    stream.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    // Marked in both cases, because the data is new even when the stream is not.
    object.doc->MarkChanged(stream.getObjGen());
  });
}

}  // namespace slots::PDMetadata

}  // namespace kestrel::engine
