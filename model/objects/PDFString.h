// PDF strings: a sequence of bytes, made from bytes or from wide text, with
// a flag that asks for the hexadecimal form when the document is written.
#pragma once

#include <string>
#include <vector>

#include "model/binding/EngineText.h"
#include "model/objects/PDFObject.h"

namespace kestrel {

class CPDFString : public CPDFObject {
 public:
  // Exactly these bytes, NUL bytes included.
  CPDFString(const std::vector<unsigned char>& bytes, CDocument& document, bool indirect, bool hex);
  CPDFString(const std::vector<unsigned char>& bytes, const CPDFObject& neighbour, bool indirect, bool hex);
  // Text as a PDF text string: with unicode, the mark FE FF and then the
  // UTF-16 units high byte first; without, the engine's single-byte text
  // encoding, which has no mark.
  CPDFString(std::u16string text, CDocument& document, bool indirect, bool hex, bool unicode);
  CPDFString(std::u16string text, const CPDFObject& neighbour, bool indirect, bool hex, bool unicode);
  CPDFString(std::u16string text, CDocument& document, bool indirect, bool hex);
  CPDFString(std::u16string text, const CPDFObject& neighbour, bool indirect, bool hex);
  CPDFString(const Container& owner, CosObj obj) : CPDFObject(owner, obj) {}
  CPDFString(const Container& owner, CosObj obj, ASInt32 type) : CPDFObject(owner, obj, type) {}
  CPDFString* QM_SWIG_Internal_Clone() const override { return new CPDFString(*this); }

  std::vector<unsigned char> GetBytes() const;
  // The bytes decoded as a PDF text string, up to the first NUL unit.
  std::u16string GetValue() const;
  bool GetStoredAsHex() const;
  std::u16string ToString() const;

 private:
  void AttachString(CosObj obj, bool hex);
};

// A new string of a text object with n units, as a PDF text string: with
// unicode, the mark FE FF and the units high byte first; without, in
// PDFDocEncoding.
CosObj NewStringOfText(CosDoc doc, const EngineText& text, std::size_t n, bool indirect, bool unicode);

}  // namespace kestrel
