// Free-text annotations: a box on the page that shows the annotation's
// Contents directly, in lines that fit the box's width, aligned by "Q".
// Beyond the dictionary it keeps three drawing settings of its own (font
// face, font size, text color), taken from "DA" and the normal appearance
// when the object is made and never written back; they, "C", the border
// and the Contents are what its appearance is drawn with.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/annotations/Annotation.h"
#include "model/annotations/BorderStyle.h"
#include "model/color/Color.h"

namespace kestrel {

class CFont;
class CGraphicState;
class CText;
class CTextState;

class CFreeTextAnnotation : public CAnnotation, public HasBorderStyle {
 public:
  // A new annotation with the default-appearance string "DA" on the page,
  // after the last annotation or at position.
  CFreeTextAnnotation(CPage& page, const CRect& rect, const std::u16string& appearance);
  CFreeTextAnnotation(CPage& page, const CRect& rect, const std::u16string& appearance, std::int32_t position);
  // Over an existing annotation; writes nothing into it.
  CFreeTextAnnotation(const Container& parent, CosObj annotation);

  CForm* GenerateAppearance() const override;
  double GetAnnotationFeatureLevel() const override;
  void SetAnnotationFeatureLevel(double level) const override;
  std::string GetInteriorColorKey() const override;

  std::u16string GetDefaultAppearance() const;
  // Writes "DA" as given; the font face and size stay as they are.
  void SetDefaultAppearance(const std::u16string& appearance) const;
  // "Q": 0 left, 1 centred, 2 right; any integer is kept.
  std::int32_t GetQuadding() const;
  void SetQuadding(std::int32_t quadding) const;

  std::u16string GetFontFace() const { return fontFace_; }
  void SetFontFace(const std::u16string& face) { fontFace_ = face; }
  double GetFontSize() const { return fontSize_; }
  void SetFontSize(double size) { fontSize_ = size; }
  CColor GetTextColor() const { return textColor_; }
  void SetTextColor(const CColor& color) { textColor_ = color; }

 private:
  class FontChooser;
  // The runs of an output line: run index and truncated advance.
  using Pending = std::vector<std::pair<std::int32_t, std::int32_t>>;

  // Font face and size from "DA", with readColor its fill color too;
  // what it lacks stays.
  void ParseFontFromDefaultAppearance(const std::u16string& appearance, bool readColor);
  // Font face, size and text color from the last text of the normal
  // appearance; with writeFill, "C" from its last path (yellow without one).
  void ReadStyleFromAppearance(bool writeFill);
  CosObj Dictionary() const;
  // The font of the face: a system font, or the one an AcroForm resource
  // of that name stands for.
  CFont MakeFont() const;
  // Appends the runs of a line to text and their advances to advances.
  void AddWordRuns(const std::u16string& line, FontChooser& fonts, const CGraphicState& state,
                   const CTextState& textState, const CMatrix& matrix, double width, const CText& text,
                   std::vector<double>& advances) const;
  void PlaceLine(std::int32_t quadding, const CRect& rect, const Pending& pending, std::int32_t lineWidth,
                 CMatrix& matrix, const CText& text) const;

  double fontSize_ = 12.0;
  std::u16string fontFace_ = u"Arial MT";
  CColor textColor_{0.0, 0.0, 0.0};
};

}  // namespace kestrel
