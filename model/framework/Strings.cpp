/*
 * Converts text between the ANSI code page and the Unicode encoding forms, and builds directory
 * paths from the module's own file name. Code-page conversions ask the system twice, first for the
 * length and then for the text. Conversions out of UTF-8 and UTF-16 run a decoder that passes code
 * points to a callback, which appends them in the target form; those out of UTF-32 loop over the
 * code points directly. The resource layout flag is the one piece of shared mutable state.
 */
#include "model/framework/Strings.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <stdexcept>
#include <vector>

#include "model/framework/Exceptions.h"
#include "win/CodePage.h"
#include "win/System.h"

namespace kestrel::framework {
namespace {

constexpr char kToWideFailed[] = "Can't convert string to wide string";
constexpr char kToNarrowFailed[] = "Can't convert wide string to string";

// Relaxed access is enough because the flag stands alone: no other data is published through it.
std::atomic<std::uint32_t> g_resourceLayout{1};

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes UTF-8 leniently by the rules of the library: the lead byte tells
// how many trailing bytes follow; only well-formed sequences convert.
// Calls emit(code point) for each; returns false when the input is bad.
// With lenient set, an ill-formed sequence gives U+FFFD for its first byte
// and decoding goes on at the next one; otherwise it fails.
template <class Emit>
bool DecodeUTF8(const std::string& text, Emit emit, bool lenient = false) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char lead = s[i];
    // Bytes 0x80 to 0xBF cannot lead a sequence; they count as 0 trailing here and are rejected on
    // the next line.
    std::size_t trailing = lead <= 0xBF ? 0 : lead <= 0xDF ? 1 : lead <= 0xEF ? 2 : lead <= 0xF7 ? 3 : lead <= 0xFB ? 4 : 5;
    // The whole sequence must fit in what is left. 0xC0 and 0xC1 could only start overlong forms,
    // and leads above 0xF4 only values past U+10FFFF.
    bool wellFormed = trailing < n - i && !((lead >= 0x80 && lead <= 0xC1) || lead > 0xF4);
    // The mask keeps the lead's payload bits. For E2 82 AC it is 0x0F, giving 2; the trailing
    // bytes then make 0x82 and 0x20AC.
    char32_t cp = trailing == 0 ? lead : lead & (0x3F >> trailing);
    for (std::size_t k = 1; wellFormed && k <= trailing; ++k) {
      const unsigned char t = s[i + k];
      unsigned char lo = 0x80, hi = 0xBF;
      if (k == 1) {
        // These four leads narrow the range of the first trailing byte: E0 and F0 to shut out
        // overlong forms, ED to shut out surrogates, F4 to stay within U+10FFFF.
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
      }
      if (t < lo || t > hi) wellFormed = false;
      cp = (cp << 6) | (t & 0x3F);
    }
    if (!wellFormed) {
      if (!lenient) return false;
      emit(char32_t{0xFFFD});
      // Stepping one byte, not the whole announced sequence, keeps good text that follows a broken
      // lead: E2 41 gives U+FFFD and then 'A'.
      ++i;
      continue;
    }
    emit(cp);
    i += trailing + 1;
  }
  return true;
}

// Decodes UTF-16: a surrogate pair gives one code point; an unpaired
// surrogate passes through as its own value, except a high surrogate at the
// very end, which fails.
template <class Emit>
bool DecodeUTF16(const std::u16string& text, Emit emit) {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t u = text[i];
    if (IsHighSurrogate(u)) {
      if (i + 1 == n) return false;
      const char32_t next = text[i + 1];
      if (IsLowSurrogate(next)) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        emit(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    emit(u);
  }
  return true;
}

// Does not check its input: a surrogate value is written in the three-byte form, which DecodeUTF8
// refuses to read back. Callers that need strict UTF-8 must replace lone surrogates first.
void AppendUTF8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Expects at most U+10FFFF; beyond that the first unit would leave the high surrogate range.
// U+1F600 leaves 0xF600 after the subtraction, split into D83D and DE00.
void AppendUTF16(std::u16string& out, char32_t cp) {
  if (cp > 0xFFFF) {
    out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

}  // namespace

std::u16string ToWideString(const char* text, std::size_t byteCount) {
  // The system call treats a length of zero as an error, so empty input has to be answered here.
  if (text == nullptr || byteCount == 0) return {};
  // The system takes the length as an int, and -1 would mean NUL-terminated text.
  if (byteCount > static_cast<std::size_t>(INT_MAX)) throw InternalError(kToWideFailed);
  const int n = static_cast<int>(byteCount);
  // With no buffer the call returns the number of units needed. Because the length is explicit, no
  // terminator is counted.
  const int needed = win::MultiByteToWideChar(win::CP_ACP, win::MB_PRECOMPOSED, text, n, nullptr, 0);
  if (needed == 0) throw InternalError(kToWideFailed);
  std::u16string result(static_cast<std::size_t>(needed), u'\0');
  if (win::MultiByteToWideChar(win::CP_ACP, win::MB_PRECOMPOSED, text, n, result.data(), needed) == 0) {
    throw InternalError(kToWideFailed);
  }
  return result;
}

std::u16string ToWideString(const std::string& text) { return ToWideString(text.data(), text.size()); }

std::u16string ToWideString(const char* text) {
  return text == nullptr ? std::u16string() : ToWideString(text, std::char_traits<char>::length(text));
}

namespace {

// usedDefault, when given, learns whether a character was replaced.
std::string Narrow(const std::u16string& text, win::BOOL* usedDefault) {
  if (text.empty()) return {};
  if (text.size() > static_cast<std::size_t>(INT_MAX)) throw InternalError(kToNarrowFailed);
  // ASCII, the common case of keys and names, is itself in the code page:
  // one pass, with no count of the bytes first.
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
    // This path skips the system call that would set the flag, so it is cleared here.
    if (usedDefault != nullptr) *usedDefault = 0;
    return std::string(text.begin(), text.end());
  }
  const int n = static_cast<int>(text.size());
  // The counting call does not ask about replaced characters; the filling call below reports them.
  const int needed = win::WideCharToMultiByte(win::CP_ACP, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
  if (needed == 0) throw InternalError(kToNarrowFailed);
  std::string result(static_cast<std::size_t>(needed), '\0');
  if (win::WideCharToMultiByte(win::CP_ACP, 0, text.data(), n, result.data(), needed, nullptr, usedDefault) == 0) {
    throw InternalError(kToNarrowFailed);
  }
  return result;
}

}  // namespace

std::string ToNarrowString(const std::u16string& text) { return Narrow(text, nullptr); }

std::string ToNarrowNameString(const std::u16string& text) {
  win::BOOL replaced = 0;
  std::string result = Narrow(text, &replaced);
  // The flag can be judged only after the conversion, so the text with its substitute is built and
  // then discarded.
  if (replaced != 0) throw std::invalid_argument(kNameOutsideCodePage);
  return result;
}

std::string ToNarrowPasswordString(const std::u16string& text) {
  win::BOOL replaced = 0;
  std::string result = Narrow(text, &replaced);
  if (replaced != 0) throw std::runtime_error("Can't convert wide string to string");
  return result;
}

std::u16string UTF8ToUTF16(const std::string& text) {
  std::u16string out;
  // UTF-16 never needs more units than UTF-8 has bytes: four bytes become two units at most.
  out.reserve(text.size());
  if (!DecodeUTF8(text, [&](char32_t cp) { AppendUTF16(out, cp); })) {
    throw InternalError("Error converting UTF-8 to UTF-16");
  }
  return out;
}

std::u16string UTF8ToUTF16Lenient(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  // The result can be ignored, since lenient decoding has no failing path.
  DecodeUTF8(text, [&](char32_t cp) { AppendUTF16(out, cp); }, true);
  return out;
}

std::u32string UTF8ToUTF32(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  if (!DecodeUTF8(text, [&](char32_t cp) { out.push_back(cp); })) {
    throw InternalError("Error converting UTF-8 to UTF-32");
  }
  return out;
}

std::string UTF16ToUTF8(const std::u16string& text) {
  std::string out;
  // One unit needs at most three bytes; a pair needs four for its two units.
  out.reserve(text.size() * 3);
  if (!DecodeUTF16(text, [&](char32_t cp) { AppendUTF8(out, cp); })) {
    throw InternalError("Error converting UTF-16 to UTF-8");
  }
  return out;
}

std::u32string UTF16ToUTF32(const std::u16string& text) {
  std::u32string out;
  out.reserve(text.size());
  if (!DecodeUTF16(text, [&](char32_t cp) { out.push_back(cp); })) {
    throw InternalError("Error converting UTF-16 to UTF-32");
  }
  return out;
}

std::u16string UTF32ToUTF16(const std::u32string& text) {
  std::u16string out;
  out.reserve(text.size() * 2);
  for (char32_t cp : text) {
    // Surrogate values are replaced too; otherwise D83D and DE00 as separate code points would
    // merge into one pair in the output. Unlike UTF32ToUTF8, this does not raise an error.
    AppendUTF16(out, (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF ? char32_t{0xFFFD} : cp);
  }
  return out;
}

std::string UTF32ToUTF8(const std::u32string& text) {
  std::string out;
  out.reserve(text.size() * 4);
  bool outOfRange = false;
  for (char32_t cp : text) {
    if (cp > 0x10FFFF) {
      // The error is raised after the loop, so text holding this substitute is not returned.
      outOfRange = true;
      cp = 0xFFFD;
    }
    AppendUTF8(out, cp);
  }
  if (outOfRange) throw InternalError("Error converting UTF-32 to UTF-8");
  return out;
}

std::u16string GetModuleDirectory() {
  std::vector<char16_t> buffer(32768);
  // The address of this function identifies the module containing this code, which need not be the
  // program's executable.
  const win::HMODULE self = win::GetModuleHandleFromAddress(reinterpret_cast<const void*>(&GetModuleDirectory));
  const win::DWORD n = self == nullptr ? 0 : win::GetModuleFileNameW(self, buffer.data(), static_cast<win::DWORD>(buffer.size()));
  if (n == 0) return {};
  std::u16string name(buffer.data(), n);
  // The index is tested before it is decremented, so position 0 is examined and the unsigned
  // counter does not wrap inside the loop. "/opt/lib/a.so" gives "/opt/lib/".
  for (std::size_t i = name.size(); i-- > 0;) {
    if (IsSeparator(name[i])) return name.substr(0, i + 1);
  }
  return u"./";
}

std::string GetModuleDirectoryA() { return ToNarrowString(GetModuleDirectory()); }

std::u16string GetDefaultResourceDirectory() {
  // Any flag other than 1 selects the local layout. If the module directory is empty, the result
  // is relative to the working directory.
  return GetModuleDirectory() + (GetResourceLayout() == 1 ? u"../../Resources/" : u"Resources/");
}

std::string GetDefaultResourceDirectoryA() { return ToNarrowString(GetDefaultResourceDirectory()); }

// The value is stored unchecked and read afresh for each path, so a change affects later calls,
// not strings already returned.
void SetResourceLayout(std::uint32_t layout) { g_resourceLayout.store(layout, std::memory_order_relaxed); }

std::uint32_t GetResourceLayout() { return g_resourceLayout.load(std::memory_order_relaxed); }

}  // namespace kestrel::framework
