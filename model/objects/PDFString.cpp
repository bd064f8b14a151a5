/*
 * Makes PDF string objects from raw bytes or UTF-16 text and reads them back as bytes, text or a
 * one-line form. Bytes go in unchanged, while text first becomes an engine text object that
 * NewStringOfText encodes. Both routes end in AttachString, which ties the new object to the
 * wrapper and sets its hex flag. NewStringOfText stands outside the class because titles of
 * optional content order arrays are made with it too.
 */
#include "model/objects/PDFString.h"

#include <climits>
#include <cstring>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/EngineText.h"
#include "model/objects/TextForms.h"

namespace kestrel {
namespace {

// The engine counts a string's bytes in 32 bits.
ASInt32 ByteCount(std::size_t count) {
  // Refused rather than cast: 2147483647 bytes still pass, while one more would turn negative in
  // 32 bits.
  if (count > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("The string is too long for a PDF string");
  return static_cast<ASInt32>(count);
}

CosObj NewStringOfBytes(CosDoc doc, const std::vector<unsigned char>& bytes, bool indirect) {
  return binding::Cos::NewString(doc, indirect, reinterpret_cast<const char*>(bytes.data()), ByteCount(bytes.size()));
}

// A text object of all the text's units, NULs included.
EngineText TextOf(const std::u16string& text) {
  // The size is in bytes, two for each unit, so 1073741823 units are the most that pass ByteCount.
  return EngineText(binding::ASExtra::TextFromSizedUnicode(text.data(), kTextUTF16HostEndian, ByteCount(text.size() * 2)));
}

}  // namespace

CosObj NewStringOfText(CosDoc doc, const EngineText& text, std::size_t n, bool indirect, bool unicode) {
  if (!unicode) {
    ASInt32 length = 0;
    // The engine sets length during this call, so n plays no part in the single-byte form.
    EngineMemoryGuard bytes(binding::ASExtra::TextPDFDocCopy(text.Get(), &length));
    return binding::Cos::NewString(doc, indirect, bytes.Bytes(), length);
  }
  // Two bytes a unit and two for the mark: "Hi" has n = 2 and takes 6 bytes, FE FF 00 48 00 69.
  const ASInt32 size = ByteCount(2 * n + 2);
  EngineMemoryGuard buffer(binding::OrbiSupport::Malloc(static_cast<ASSize>(size)));
  buffer.Bytes()[0] = static_cast<char>(0xFE);
  buffer.Bytes()[1] = static_cast<char>(0xFF);
  EngineMemoryGuard units(binding::ASExtra::TextUnicodeCopy(text.Get(), kTextUTF16BigEndian));
  // n must not exceed the units that text holds, as this many bytes are copied whatever they
  // contain. A copy that stopped at zero would break on the high byte of plain Latin letters.
  std::memcpy(buffer.Bytes() + 2, units.Bytes(), 2 * n);
  return binding::Cos::NewString(doc, indirect, buffer.Bytes(), size);
}

CPDFString::CPDFString(const std::vector<unsigned char>& bytes, CDocument& document, bool indirect, bool hex)
    : CPDFObject(DocumentContainer(document)) {
  AttachString(NewStringOfBytes(CosDocOf(document), bytes, indirect), hex);
}

CPDFString::CPDFString(const std::vector<unsigned char>& bytes, const CPDFObject& neighbour, bool indirect, bool hex)
    : CPDFObject(neighbour.GetCosObj()) {
  AttachString(NewStringOfBytes(CosDocOf(neighbour), bytes, indirect), hex);
}

CPDFString::CPDFString(std::u16string text, CDocument& document, bool indirect, bool hex, bool unicode)
    : CPDFObject(DocumentContainer(document)) {
  const EngineText engineText = TextOf(text);
  AttachString(NewStringOfText(CosDocOf(document), engineText, text.size(), indirect, unicode), hex);
}

CPDFString::CPDFString(std::u16string text, const CPDFObject& neighbour, bool indirect, bool hex, bool unicode)
    : CPDFObject(neighbour.GetCosObj()) {
  const EngineText engineText = TextOf(text);
  AttachString(NewStringOfText(CosDocOf(neighbour), engineText, text.size(), indirect, unicode), hex);
}

// Without the unicode argument the text is stored in PDFDocEncoding; text outside that encoding
// needs the longer form.
CPDFString::CPDFString(std::u16string text, CDocument& document, bool indirect, bool hex)
    : CPDFString(std::move(text), document, indirect, hex, false) {}

CPDFString::CPDFString(std::u16string text, const CPDFObject& neighbour, bool indirect, bool hex)
    : CPDFString(std::move(text), neighbour, indirect, hex, false) {}

// Common end of the four constructors that build a string. The flag is set on the engine's object,
// where GetStoredAsHex reads it back.
void CPDFString::AttachString(CosObj obj, bool hex) {
  AttachNew(obj, kCosString);
  binding::Cos::StringSetHex(obj, hex);
}

std::vector<unsigned char> CPDFString::GetBytes() const {
  ASInt32 length = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(binding::Cos::StringBytes(GetCosObj(), &length));
  // Copied by the engine's length and not up to a zero, so NUL bytes are kept and the result does
  // not depend on the engine's buffer.
  return std::vector<unsigned char>(bytes, bytes + length);
}

std::u16string CPDFString::GetValue() const {
  ASInt32 length = 0;
  const char* bytes = binding::Cos::StringBytes(GetCosObj(), &length);
  // The decoder goes by the mark: bytes FE FF 00 48 00 69 and bytes 48 69 both give "Hi".
  return EngineText(binding::ASExtra::TextFromPDFText(bytes, length)).GetWString();
}

bool CPDFString::GetStoredAsHex() const { return binding::Cos::StringIsHex(GetCosObj()) != 0; }

std::u16string CPDFString::ToString() const {
  return u"[ PDFString: " + FieldsToString() + u", Value=" + GetValue() + u", Hex=" + BoolText(GetStoredAsHex()) +
         u" ]";
}

}  // namespace kestrel
