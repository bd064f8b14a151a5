// Redaction marks: a "Redact" annotation over areas of a page whose content
// the document's ApplyRedactions removes. The object keeps every setting
// itself and exchanges them with the engine as one record; each setter
// takes the engine's settings first, changes its own field and writes them
// back, so two objects over one mark lose no change of the other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/include/KestrelRedactionTypes.h"
#include "model/annotations/Annotation.h"

namespace kestrel {

class CRedaction : public CAnnotation {
 public:
  // Over an existing "Redact" annotation of the parent page.
  CRedaction(const Container& parent, CosObj annotation);
  // A new mark on the page.
  CRedaction(CPage& page, const std::vector<CQuad>& quads, const CColor& internalColor = CColor(0.0),
             bool fillRedacted = true, bool drawBorder = true, const CColor& borderColor = CColor(0.0),
             bool fillNormal = false, const CColor& fillColor = CColor(1.0), double fillOpacity = 0.0,
             const std::u16string& overlayText = u"", const CColor& textColor = CColor(1.0),
             const std::u16string& fontFace = u"Helvetica", double fontSize = 12.0, bool repeat = false,
             bool scaleToFit = false);
  ~CRedaction() override = default;

  double GetAnnotationFeatureLevel() const override;
  void SetAnnotationFeatureLevel(double level) const override;

  std::vector<CQuad> GetQuads() const;
  void SetQuads(const std::vector<CQuad>& quads);
  CColor GetInternalColor() const { return settings_.internalColor; }
  void SetInternalColor(const CColor& color);
  bool GetFillRedacted() const { return settings_.fillRedacted; }
  void SetFillRedacted(bool value);
  bool GetDrawBorder() const { return settings_.drawBorder; }
  void SetDrawBorder(bool value);
  CColor GetBorderColor() const { return settings_.borderColor; }
  void SetBorderColor(const CColor& color);
  bool GetFillNormal() const { return settings_.fillNormal; }
  void SetFillNormal(bool value);
  CColor GetFillColor() const { return settings_.fillColor; }
  double GetFillOpacity() const { return settings_.fillOpacity; }
  void SetFillColor(const CColor& color, double opacity);
  std::u16string GetOverlayText() const { return settings_.overlayText; }
  void SetOverlayText(const std::u16string& text);
  CColor GetTextColor() const { return settings_.textColor; }
  void SetTextColor(const CColor& color);
  std::u16string GetFontFace() const { return settings_.fontFace; }
  void SetFontFace(const std::u16string& face);
  double GetFontSize() const { return settings_.fontSize; }
  void SetFontSize(double size);
  bool GetRepeat() const { return settings_.repeat; }
  void SetRepeat(bool value);
  bool GetScaleToFit() const { return settings_.scaleToFit; }
  void SetScaleToFit(bool value);
  std::int32_t GetAlign() const { return settings_.align; }
  void SetAlign(std::int32_t align);
  // The record's title and note; the base's title is another accessor.
  std::u16string GetTitle() const { return settings_.title; }
  void SetTitle(const std::u16string& text);
  std::u16string GetNote() const { return settings_.note; }
  void SetNote(const std::u16string& text);
  // A page of the document; the mark stays on the page that lists it.
  std::int32_t GetPageNo() const { return settings_.pageNo; }
  void SetPageNo(std::int32_t page);

  // The annotation's object as its implementation holds it, for the
  // document's ApplyRedactions; valid while the annotation lives.
  const CosObj* GetCosObjRef() const;

  struct Settings {
    std::vector<FixedQuad> quads;
    CColor internalColor{0.0, 0.0, 0.0};
    CColor textColor{0.0, 0.0, 0.0};
    CColor borderColor{1.0, 1.0, 1.0};
    CColor fillColor{1.0, 1.0, 1.0};
    std::u16string title, note, overlayText, fontFace;
    double fontSize = 12.0;
    double fillOpacity = 1.0;
    bool repeat = false;
    std::int32_t align = 0;
    bool scaleToFit = false;
    bool drawBorder = false;
    bool fillNormal = false;
    bool fillRedacted = false;
    std::int32_t pageNo = 0;
  };

 private:
  // The engine's settings, with the colors it does not hold (their flag
  // off) kept from this object.
  Settings Read() const;
  // Takes the engine's settings, applies the change, checks and writes them.
  template <class Change>
  void Write(Change change);

  Settings settings_;
};

}  // namespace kestrel
