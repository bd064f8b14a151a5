// Text: a content element of runs, each a string of character codes shown
// with one font, graphic state, text state and matrix. CText wraps an
// engine text, CTextRun one of its runs (or a free run made from a
// string); the run objects a text hands out stay bound to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/content/Element.h"
#include "model/content/TextState.h"
#include "model/fonts/Font.h"

namespace kestrel {

using kestrel::framework::WrappedSharedPtr;

class CDocument;
class CGraphicState;

class CTextRunImpl : public CElementImpl {
 public:
  explicit CTextRunImpl(const Container& parent) : CElementImpl(parent) {}
  ~CTextRunImpl() override = default;
  CMatrix GetMatrix() override;
  void SetMatrix(CMatrix matrix) override;
};

class CTextRun : public CElement {
 public:
  // A new free run of text in font (or, when the font cannot show it and
  // is single-byte, the font's Unicode font), under the thread's library.
  CTextRun(const std::u16string& text, const CFont& font, const CGraphicState& state, const CTextState& textState,
           CMatrix matrix);
  // Over an existing engine run, under the thread's library; takes one
  // engine reference.
  explicit CTextRun(PDEObject run);
  ~CTextRun() override = default;
  CTextRun(const CTextRun&) = default;
  CTextRun& operator=(const CTextRun&) = default;

  double GetAdvance() const;
  CFont GetFont() const;
  void SetFont(CFont font) const;
  CGraphicState* GetGraphicState() const;
  void SetGraphicState(const CGraphicState* state) const;
  CTextState GetTextState() const;
  std::u16string GetText() const;
  void SetText(std::u16string text) const;
  // A new vector of the run's codes; the caller owns it.
  std::vector<unsigned char>* GetRawText() const;
};

class CTextImpl : public CElementImpl {
 public:
  explicit CTextImpl(const Container& parent) : CElementImpl(parent) {}
  ~CTextImpl() override = default;
  CMatrix GetMatrix() override;
  void SetMatrix(CMatrix matrix) override;
  void Translate(double dx, double dy) override;
  void Rotate(double degrees) override;
  void Scale(double sx, double sy) override;

  std::int32_t GetNumberOfRuns();
  // A new run object over run index; the caller owns it.
  CTextRun* MakeRun(std::int32_t index);
  void AddRun(const CTextRun& run);
  void AddRun(const CTextRun& run, std::int32_t index);
  void RemoveRuns(std::int32_t index, std::int32_t count);

 private:
  // The runs' matrices turned about run 0's origin by change.
  void AboutFirstRun(const std::function<CMatrix(CMatrix)>& change);
};

class CText : public CElement {
 public:
  // A new, empty text under the thread's library.
  CText();
  // Over an existing engine text; takes one engine reference.
  CText(const Container& parent, PDEObject text);
  ~CText() override;
  CText(const CText&) = default;
  CText& operator=(const CText&) = default;

  std::int32_t GetNumberOfRuns() const;
  std::int32_t GetNumberOfCharacters() const;
  CTextRun* GetRun(std::int32_t index) const;
  void AddRun(CTextRun run) const;
  void AddRun(CTextRun run, std::int32_t index) const;
  void RemoveRuns(std::int32_t index, std::int32_t count) const;
  void SplitTextRunAtCharacter(std::int32_t index) const;
  std::int32_t FindTextRunIndexForCharacter(std::int32_t index) const;
  void ChangeMatrixForTextRun(CMatrix matrix, std::int32_t index) const;
  void ChangeTextMatrixForTextRun(CMatrix matrix, std::int32_t index) const;
  CPoint GetAdvanceForCharacter(std::int32_t index) const;
  CPoint GetAdvanceForTextRun(std::int32_t index) const;
  CMatrix GetTextMatrixForCharacter(std::int32_t index) const;
  CMatrix GetTextMatrixForTextRun(std::int32_t index) const;
  CRect GetBoundingBoxForCharacter(std::int32_t index) const;
  bool PointIntersectsCharacter(CPoint point, std::int32_t index) const;
  bool PointIntersectsTextRun(CPoint point, std::int32_t index) const;
  bool RectIntersectsCharacter(CRect rect, std::int32_t index) const;
  bool RectIntersectsTextRun(CRect rect, std::int32_t index) const;
  CText* Clone(std::int32_t flags = 0) const;
  // The color-converted copy, or null when the conversion is no text.
  CText* ColorConvert(const CDocument& document, std::int32_t profile, std::int32_t intent, bool flag) const;
  // A run of glyph identifiers (two bytes each, high first) with the
  // Unicode value of each (the same), in a Type0 Identity font.
  void AddGlyphs(const std::vector<unsigned char>& glyphIDs, const std::vector<unsigned char>& uniText, CFont& font,
                 const CGraphicState& state, const CTextState& textState, const CMatrix& matrix,
                 std::int32_t flags, std::int32_t position = 0) const;

 private:
  WrappedSharedPtr<CTextImpl> text_;
};

// The box of slanted text: the font's italic angle leans the box about the
// origin of matrix (an angle of 0 leaves it as it is).
FixedRect AdjustRectForFontAngle(FixedRect rect, PDEFont font, FixedMatrix matrix);

}  // namespace kestrel
