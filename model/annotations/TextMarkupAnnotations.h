// Text markup annotations: runs of page text marked by quadrilaterals kept
// in "QuadPoints". The base keeps the quad list (read once when an object is
// made, replaced by SetQuads) and finds the page words under the quads; the
// two kinds draw an underline along each quad's bottom edge, sized by the
// text above it, or a highlight filled in the blend mode Multiply.
#pragma once

#include <string>
#include <vector>

#include "model/annotations/Annotation.h"
#include "model/words/Words.h"

namespace kestrel {

// The word-finder configuration of the markup kinds: words in content
// order with their spaces kept, every other option clear.
WordFinderConfig MakeTextMarkupWordFinderConfig();

class CTextMarkupAnnotation : public CAnnotation {
 public:
  // Refuses an empty list before anything is added to the page.
  CTextMarkupAnnotation(CPage& page, const std::u16string& subtype, const std::vector<CQuad>& quads);
  CTextMarkupAnnotation(CPage& page, const std::u16string& subtype, std::int32_t position,
                        const std::vector<CQuad>& quads);
  CTextMarkupAnnotation(const Container& parent, CosObj annotation);
  ~CTextMarkupAnnotation() override = default;

  std::vector<CQuad> GetQuads() const;
  // BadInput for an empty list, with nothing written; else "QuadPoints"
  // and a "Rect" that holds every corner of every quad.
  void SetQuads(const std::vector<CQuad>& quads);
  // The page text under the quads, the quads' pieces joined by "\r\n"
  // (lineBreaks) or by a space.
  std::u16string GetAnnotatedText(bool lineBreaks) const;

  double GetAnnotationFeatureLevel() const override;
  void SetAnnotationFeatureLevel(double level) const override;

 protected:
  // The words of the annotation's page, from a finder made for this call.
  std::vector<CWord> PageWords() const;

  std::vector<CQuad> quads_;

 private:
  void LoadQuads();
};

class CUnderlineAnnotation : public CTextMarkupAnnotation {
 public:
  CUnderlineAnnotation(CPage& page, const std::vector<CQuad>& quads);
  CUnderlineAnnotation(CPage& page, std::int32_t position, const std::vector<CQuad>& quads);
  CUnderlineAnnotation(const Container& parent, CosObj annotation);

  CForm* GenerateAppearance() const override;
};

class CHighlightAnnotation : public CTextMarkupAnnotation {
 public:
  CHighlightAnnotation(CPage& page, const std::vector<CQuad>& quads);
  CHighlightAnnotation(CPage& page, std::int32_t position, const std::vector<CQuad>& quads);
  CHighlightAnnotation(const Container& parent, CosObj annotation);

  CForm* GenerateAppearance() const override;
};

}  // namespace kestrel
