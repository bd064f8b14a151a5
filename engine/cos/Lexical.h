// The character classes of PDF's syntax (ISO 32000-1, 7.2.2), shared by
// the readers of content, CMaps and calculator functions and the content
// writer.
#pragma once

namespace kestrel::engine::cos {

// White space: NUL, tab, line feed, form feed, carriage return, space.
inline bool IsPdfSpace(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

inline bool IsPdfDelimiter(unsigned char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// A hexadecimal digit's value, or -1.
inline int HexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace kestrel::engine::cos
