/*
 * Converts text between UTF-16, UTF-8 and the ANSI code page. The Unicode pair is done by hand,
 * one code point at a time, with U+FFFD in place of what is ill-formed. The code page work goes
 * through the win layer, which is asked for the size first and then fills a buffer of that size.
 * AnsiToUtf8 passes through UTF-16 on its way, and TextGetEncoded hands a text object's UTF-8 out
 * as an engine block.
 */
#include "engine/text/TextCodec.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "win/CodePage.h"

namespace kestrel::engine {
namespace {

// Expects a code point up to U+10FFFF that is no surrogate, which Utf16ToUtf8 ensures. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // The 20 bits left after the subtraction are shared between two units: U+1F600 leaves 0xF600,
    // which gives D83D DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A stray continuation byte (80 to BF) or a lead of F8 and above gets -1, which fails the
    // character before any further byte is read.
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    char32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    // i + extra is the index of the character's last byte.
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) {
        ok = false;
      } else {
        c = (c << 6) | (next & 0x3F);
      }
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // ok must be tested first, since an extra of -1 would index outside kMin. C0 80 decodes to 0,
    // below the minimum of 0x80 for two bytes, and is refused.
    if (ok && (c < kMin[static_cast<std::size_t>(extra)] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))) ok = false;
    // Only one byte is skipped, so a good character right after a broken one survives: E2 82 41
    // gives U+FFFD twice, then "A".
    if (!ok) {
      AppendUtf16(out, 0xFFFD);
      ++i;
      continue;
    }
    AppendUtf16(out, c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string AnsiToUtf8(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) Raise(kErrBadParameter);
  const int n = win::MultiByteToWideChar(win::CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(n), u'\0');
  win::MultiByteToWideChar(win::CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                           wide.data(), n);
  return Utf16ToUtf8(wide);
}

std::string UnitsToAnsi(std::u16string_view units) {
  // The code page's calls count in int: a longer text goes in slices that
  // never part a surrogate pair.
  constexpr std::size_t kSlice = std::size_t{1} << 30;
  std::string bytes;
  while (!units.empty()) {
    std::size_t n = std::min(units.size(), kSlice);
    // A high surrogate at the end of a full slice is left for the next one, where its partner
    // follows.
    if (n < units.size() && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF) --n;
    const int count = static_cast<int>(n);
    const int needed = win::WideCharToMultiByte(win::CP_ACP, 0, units.data(), count, nullptr, 0, nullptr, nullptr);
    if (needed > 0) {
      const std::size_t at = bytes.size();
      bytes.resize(at + static_cast<std::size_t>(needed));
      win::WideCharToMultiByte(win::CP_ACP, 0, units.data(), count, bytes.data() + at, needed, nullptr, nullptr);
    }
    // The slice is dropped even when it converted to nothing, so the loop always ends.
    units.remove_prefix(n);
  }
  return bytes;
}

namespace slots::ASExtra {

char* TextGetEncoded(ASText text, ASInt32 encoding) {
  if (encoding != kTextEncodingUTF8) Raise(kErrBadParameter);
  const std::string bytes = Utf16ToUtf8(TextObjectUnits(text));
  // The extra byte holds the terminating zero, which c_str() supplies. No length is returned, so a
  // U+0000 inside the text looks like its end to a reader of C strings.
  auto* block = static_cast<char*>(slots::OrbiSupport::Malloc(bytes.size() + 1));
  std::memcpy(block, bytes.c_str(), bytes.size() + 1);
  return block;
}

}  // namespace slots::ASExtra

}  // namespace kestrel::engine
