// Text objects: UTF-16 text with its conversions to and from the forms PDF
// strings take. The rules are set out in catalogue/Text.h.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "engine/EngineInternal.h"
#include "engine/Handles.h"
#include "engine/text/TextCodec.h"
#include "win/CodePage.h"

namespace kestrel::engine {
namespace {

// Errors inside the store are thrown as TextError and raised once its lock
// is released, so a frame handler never runs under the lock.
struct TextError {
  ASErrorCode code;
};
[[noreturn]] void Fail(ASErrorCode code) { throw TextError{code}; }

// Live text objects by handle number. Numbers count up and are never
// reused; the map's nodes keep the units where TextUnicode handed them out.
struct Store {
  std::mutex mutex;
  std::uintptr_t last = 0;
  std::unordered_map<std::uintptr_t, std::u16string> texts;
};

Store& TheStore() { return Lasting<Store>(); }

// Every slot's work runs under Guard, which raises what failed once the
// work has unwound; the store's lock is taken only around the store itself.
template <class Body>
auto Guard(Body&& body) -> decltype(body()) {
  ASErrorCode code = kErrGeneral;
  try {
    return body();
  } catch (const TextError& e) {
    code = e.code;
  } catch (const std::bad_alloc&) {
    code = kErrNoMemory;
  }
  Raise(code);
}

template <class Body>
auto Locked(Body&& body) -> decltype(body(std::declval<Store&>())) {
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  return body(store);
}

std::u16string& Lookup(Store& store, ASText text) {
  auto found = store.texts.find(reinterpret_cast<std::uintptr_t>(text));
  if (found == store.texts.end()) Fail(kErrBadParameter);
  return found->second;
}

ASText Make(std::u16string units) {
  return Locked([&](Store& store) {
    const std::uintptr_t id = store.last + 1;
    store.texts.emplace(id, std::move(units));
    store.last = id;
    return reinterpret_cast<ASText>(id);
  });
}

// A copy of a text's units, taken under the lock.
std::u16string UnitsOf(ASText text) {
  return Locked([&](Store& store) { return Lookup(store, text); });
}

// count units laid out as format says.
std::u16string ReadUnits(const void* data, ASInt32 format, std::size_t count) {
  if (format != kTextUTF16BigEndian && format != kTextUTF16HostEndian) Fail(kErrBadParameter);
  std::u16string units(count, u'\0');
  if (count == 0) return units;
  if (format == kTextUTF16HostEndian) {
    std::memcpy(units.data(), data, count * 2);
  } else {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < count; ++i) {
      units[i] = static_cast<char16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
    }
  }
  return units;
}

// PDFDocEncoding differs from Latin-1 at 0x18-0x1F and 0x7F-0xA0, and
// leaves 0x7F, 0x9F and 0xAD undefined.
constexpr char16_t kFrom18[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char16_t kFrom7F[34] = {
    0xFFFD, 0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152,
    0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC};
constexpr char16_t kReplacement = 0xFFFD;

char16_t FromPDFDoc(unsigned char byte) {
  if (byte >= 0x18 && byte <= 0x1F) return kFrom18[byte - 0x18];
  if (byte >= 0x7F && byte <= 0xA0) return kFrom7F[byte - 0x7F];
  if (byte == 0xAD) return kReplacement;
  return byte;
}

// The PDFDocEncoding byte of a unit; -1 when the encoding lacks it.
int ToPDFDoc(char16_t unit) {
  if (unit == kReplacement) return -1;  // stands for an undefined byte, not a character
  if (unit < 0x100 && FromPDFDoc(static_cast<unsigned char>(unit)) == unit) return unit;
  for (int b = 0x18; b <= 0x1F; ++b) {
    if (kFrom18[b - 0x18] == unit) return b;
  }
  for (int b = 0x7F; b <= 0xA0; ++b) {
    if (kFrom7F[b - 0x7F] == unit) return b;
  }
  return -1;
}

std::u16string DecodePDFText(const unsigned char* bytes, std::size_t length) {
  if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    return ReadUnits(bytes + 2, kTextUTF16BigEndian, (length - 2) / 2);
  }
  if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    const auto* utf8 = reinterpret_cast<const char*>(bytes + 3);
    const int n = static_cast<int>(length - 3);  // length came as an ASInt32
    if (n == 0) return {};
    const int needed = win::MultiByteToWideChar(win::CP_UTF8, 0, utf8, n, nullptr, 0);
    if (needed <= 0) Fail(kErrGeneral);
    std::u16string units(static_cast<std::size_t>(needed), u'\0');
    if (win::MultiByteToWideChar(win::CP_UTF8, 0, utf8, n, units.data(), needed) != needed) Fail(kErrGeneral);
    return units;
  }
  std::u16string units(length, u'\0');
  for (std::size_t i = 0; i < length; ++i) units[i] = FromPDFDoc(bytes[i]);
  return units;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::string EncodePDFDoc(const std::u16string& units) {
  std::string bytes;
  bytes.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const int b = ToPDFDoc(units[i]);
    if (b < 0 && IsHigh(units[i]) && i + 1 < units.size() && IsLow(units[i + 1])) ++i;  // one character
    bytes.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return bytes;
}

// A new engine block holding size bytes of data and then zeros bytes of 0.
char* EngineBlock(const void* data, std::size_t size, std::size_t zeros) {
  auto* block = static_cast<char*>(slots::OrbiSupport::Malloc(size + zeros));
  if (size > 0) std::memcpy(block, data, size);
  std::memset(block + size, 0, zeros);
  return block;
}

}  // namespace

ASText NewTextObject(std::u16string units) {
  return Guard([&] { return Make(std::move(units)); });
}

std::u16string TextObjectUnits(ASText text) {
  return Guard([&] { return UnitsOf(text); });
}

// The units moved in under one hold of the store's lock, with no text
// object made for them on the way.
void SetTextObjectUnits(ASText text, std::u16string units) {
  Guard([&] { Locked([&](Store& store) { Lookup(store, text) = std::move(units); }); });
}

long LiveTextObjectCount() {
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  return static_cast<long>(store.texts.size());
}

namespace slots::ASExtra {

ASText NewText() {
  return Guard([] { return Make(std::u16string()); });
}

ASText TextFromUnicode(const char16_t* text, ASInt32 format) {
  return Guard([&] {
    if (text == nullptr) Fail(kErrBadParameter);
    return Make(ReadUnits(text, format, std::char_traits<char16_t>::length(text)));
  });
}

ASText TextFromSizedUnicode(const void* text, ASInt32 format, ASInt32 byteCount) {
  return Guard([&] {
    if (byteCount < 0 || byteCount % 2 != 0 || (text == nullptr && byteCount > 0)) Fail(kErrBadParameter);
    return Make(ReadUnits(text, format, static_cast<std::size_t>(byteCount) / 2));
  });
}

ASText TextFromPDFText(const char* bytes, ASInt32 length) {
  return Guard([&] {
    if (length < 0 || (bytes == nullptr && length > 0)) Fail(kErrBadParameter);
    return Make(DecodePDFText(reinterpret_cast<const unsigned char*>(bytes), static_cast<std::size_t>(length)));
  });
}

void DestroyText(ASText text) {
  Guard([&] {
    Locked([&](Store& store) {
      if (store.texts.erase(reinterpret_cast<std::uintptr_t>(text)) == 0) Fail(kErrBadParameter);
    });
  });
}

const char16_t* TextUnicode(ASText text) {
  return Guard([&] { return Locked([&](Store& store) { return Lookup(store, text).c_str(); }); });
}

ASInt32 TextLength(ASText text) {
  return Guard([&] {
    return Locked([&](Store& store) {
      const std::size_t n = Lookup(store, text).size();
      if (n > static_cast<std::size_t>(INT32_MAX)) Fail(kErrBadParameter);  // the length cannot say it
      return static_cast<ASInt32>(n);
    });
  });
}

char* TextUnicodeCopy(ASText text, ASInt32 format) {
  const std::string bytes = Guard([&] {
    if (format != kTextUTF16BigEndian && format != kTextUTF16HostEndian) Fail(kErrBadParameter);
    const std::u16string units = UnitsOf(text);
    std::string out(units.size() * 2, '\0');
    if (format == kTextUTF16HostEndian) {
      if (!units.empty()) std::memcpy(out.data(), units.data(), out.size());
      return out;
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
      out[2 * i] = static_cast<char>(units[i] >> 8);
      out[2 * i + 1] = static_cast<char>(units[i] & 0xFF);
    }
    return out;
  });
  return EngineBlock(bytes.data(), bytes.size(), 2);
}

char* TextPDFDocCopy(ASText text, ASInt32* length) {
  const std::string bytes = Guard([&] {
    std::string out = EncodePDFDoc(UnitsOf(text));
    if (out.size() > static_cast<std::size_t>(INT32_MAX)) Fail(kErrBadParameter);  // the length cannot say it
    return out;
  });
  char* block = EngineBlock(bytes.data(), bytes.size(), 1);
  if (length != nullptr) *length = static_cast<ASInt32>(bytes.size());
  return block;
}

void TextCopy(ASText target, ASText source) {
  Guard([&] {
    Locked([&](Store& store) {
      std::u16string& to = Lookup(store, target);
      const std::u16string& from = Lookup(store, source);
      if (&to != &from) to = from;
    });
  });
}

}  // namespace slots::ASExtra

}  // namespace kestrel::engine
