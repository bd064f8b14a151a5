/*
 * Converts text between UTF-16 and either Windows-1252 or UTF-8, behind the two Win32 conversion
 * calls and two string helpers for the layer's own use. The Win32 calls check their arguments,
 * then decode one character at a time into a Sink, which stores the result or, at capacity 0, only
 * counts it. Finish turns the Sink into the return value or sets the last error. The helpers use
 * the same decoder and encoder but build strings directly. CP_ACP is handled as Windows-1252.
 */
#include "win/CodePage.h"

#include <array>
#include <atomic>
#include <cstring>

#include "Internal.h"
#include "win/System.h"

namespace win {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five undefined bytes map to the
// control characters of the same value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80..0x9F a Windows-1252 byte equals its code point: 0xE9 stays U+00E9, while 0x80 is
// looked up and gives U+20AC.
char16_t AnsiToUnit(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

// The byte for a unit, or -1 when Windows-1252 has no such character.
int UnitToAnsi(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
  // The index is the distance from 0x80, so U+20AC at index 0 gives byte 0x80 again.
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == unit) return static_cast<int>(0x80 + i);
  }
  return -1;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes one well-formed UTF-8 sequence at s[i..n); returns its length, or
// 0 when the bytes there are not well-formed.
std::size_t DecodeUtf8(const unsigned char* s, std::size_t i, std::size_t n, char32_t& cp) {
  unsigned char b = s[i];
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  std::size_t len;
  // These bounds apply to the second byte only; later bytes take the full range 0x80..0xBF.
  unsigned char lo = 0x80, hi = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
    // After 0xE0 a lower second byte would be an overlong form; after 0xED a higher one would
    // encode a surrogate.
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
    // After 0xF0 a lower second byte would be overlong; after 0xF4 a higher one would pass
    // U+10FFFF.
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Callers keep i < n, so the subtraction cannot wrap; a sequence cut off by the end counts as
  // malformed.
  if (n - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char t = s[i + k];
    if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) return 0;
    // E2 82 AC goes 0x02, 0x82, 0x20AC. On a later failure cp holds a partial value, which callers
    // must replace.
    cp = (cp << 6) | (t & 0x3F);
  }
  return len;
}

// Writes units through a sink that either counts or stores; returns false
// when the destination is too small.
struct Sink {
  char16_t* wdst = nullptr;
  char* ndst = nullptr;
  std::size_t capacity = 0;  // 0: count only
  std::size_t count = 0;
  bool overflow = false;
  // Once the buffer is full nothing more is stored and count stays at capacity; the conversion
  // loops stop on overflow.
  void Put(char16_t u) {
    if (capacity) {
      if (count >= capacity) {
        overflow = true;
        return;
      }
      wdst[count] = u;
    }
    ++count;
  }
  void PutByte(char b) {
    if (capacity) {
      if (count >= capacity) {
        overflow = true;
        return;
      }
      ndst[count] = b;
    }
    ++count;
  }
};

// One code point as UTF-8 bytes, a lone surrogate as U+FFFD.
template <class Put>
void EncodeUtf8(char32_t cp, Put put) {
  if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    put(static_cast<char>(cp));
  } else if (cp < 0x800) {
    put(static_cast<char>(0xC0 | (cp >> 6)));
    put(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    put(static_cast<char>(0xE0 | (cp >> 12)));
    put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    put(static_cast<char>(0xF0 | (cp >> 18)));
    put(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool ValidCodePage(UINT cp) { return cp == CP_ACP || cp == CP_1252 || cp == CP_UTF8; }

int Fail(DWORD code) {
  SetLastError(code);
  return 0;
}

// A count above INT32_MAX cannot be returned as an int, so it fails too. Zero is the failure
// value.
int Finish(const Sink& sink) {
  if (sink.overflow) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (sink.count > static_cast<std::size_t>(INT32_MAX)) return Fail(ERROR_INVALID_PARAMETER);
  return static_cast<int>(sink.count);
}

}  // namespace

namespace detail {

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // UTF-8 never needs more UTF-16 units than it has bytes, so one reservation is enough.
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    std::size_t len = DecodeUtf8(s, i, text.size(), cp);
    if (len == 0) {
      // Skipping a single byte lets decoding resume at the next possible start byte.
      cp = 0xFFFD;
      len = 1;
    }
    if (cp > 0xFFFF) {
      // U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(const char16_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const char16_t* p = text; *p != 0; ++p) {
    char32_t cp = *p;
    // Reading p[1] stays in bounds because *p is not the terminator; a high surrogate at the end
    // sees the NUL and stays alone.
    if (IsHigh(*p) && IsLow(p[1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
      ++p;
    }
    EncodeUtf8(cp, [&](char b) { out += b; });
  }
  return out;
}

}  // namespace detail

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, WCHAR* dst, int dstLen) {
  detail::CountConversion();
  if (!ValidCodePage(codePage) || src == nullptr || srcLen == 0 || srcLen < -1 || dstLen < 0 ||
      (dst == nullptr && dstLen > 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const DWORD allowed = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : (MB_PRECOMPOSED | MB_ERR_INVALID_CHARS);
  if (flags & ~allowed) return Fail(ERROR_INVALID_FLAGS);

  // With srcLen -1 the terminator is converted and counted; with an explicit length no NUL is
  // added.
  const std::size_t n = srcLen == -1 ? std::strlen(src) + 1 : static_cast<std::size_t>(srcLen);
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  Sink sink;
  sink.wdst = dst;
  sink.capacity = static_cast<std::size_t>(dstLen);

  if (codePage != CP_UTF8) {
    for (std::size_t i = 0; i < n && !sink.overflow; ++i) sink.Put(AnsiToUnit(s[i]));
    return Finish(sink);
  }
  for (std::size_t i = 0; i < n && !sink.overflow;) {
    char32_t cp;
    std::size_t len = DecodeUtf8(s, i, n, cp);
    if (len == 0) {
      // Strict callers get an error at the first malformed byte; others get U+FFFD for it.
      if (flags & MB_ERR_INVALID_CHARS) return Fail(ERROR_NO_UNICODE_TRANSLATION);
      cp = 0xFFFD;
      len = 1;
    }
    if (cp > 0xFFFF) {
      sink.Put(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      sink.Put(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      sink.Put(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return Finish(sink);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefault) {
  detail::CountConversion();
  if (!ValidCodePage(codePage) || src == nullptr || srcLen == 0 || srcLen < -1 || dstLen < 0 ||
      (dst == nullptr && dstLen > 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (flags != 0) return Fail(ERROR_INVALID_FLAGS);
  // UTF-8 can encode every code point, so the default-character parameters are refused there.
  if (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefault != nullptr)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }

  std::size_t n = 0;
  if (srcLen == -1) {
    while (src[n] != 0) ++n;
    ++n;
  } else {
    n = static_cast<std::size_t>(srcLen);
  }
  Sink sink;
  sink.ndst = dst;
  sink.capacity = static_cast<std::size_t>(dstLen);
  bool defaulted = false;

  for (std::size_t i = 0; i < n && !sink.overflow; ++i) {
    char16_t u = src[i];
    char32_t cp = u;
    // The low half must lie within n, so a pair cut by srcLen is treated as a lone surrogate.
    if (IsHigh(u) && i + 1 < n && IsLow(src[i + 1])) {
      cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(src[i + 1]) - 0xDC00);
      ++i;
    }
    if (codePage != CP_UTF8) {
      // Surrogates, paired or alone, have no Windows-1252 byte. A pair was already joined, so it
      // yields one default character, not two.
      int b = cp <= 0xFFFF && !IsHigh(u) && !IsLow(u) ? UnitToAnsi(static_cast<char16_t>(cp)) : -1;
      if (b < 0) {
        defaulted = true;
        sink.PutByte(defaultChar ? *defaultChar : '?');
      } else {
        sink.PutByte(static_cast<char>(b));
      }
      continue;
    }
    EncodeUtf8(cp, [&](char b) { sink.PutByte(b); });
  }
  // Set before Finish, so the caller gets it even when the buffer was too small.
  if (usedDefault) *usedDefault = defaulted ? 1 : 0;
  return Finish(sink);
}

}  // namespace win
