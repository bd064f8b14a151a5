// Watermark parameters: CWatermarkParams, the engine's watermark record
// itself (where a watermark goes), and CWatermarkTextParams, whose first
// part is the engine's text-watermark record (text, alignment, font, size,
// color). PlaceWatermark hands both to the engine.
#pragma once

#include <string>

#include "engine/include/KestrelWatermarkTypes.h"
#include "model/fonts/Font.h"
#include "model/framework/Container.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CColor;
class CDocument;
class CPage;

class CWatermarkParams : public PDWatermarkParams {
 public:
  // The whole record zero, then the defaults: every page, centred, half
  // size, opaque, in front, on screen and in print.
  CWatermarkParams();
};

// Holds the engine text object of the watermark's text, and the record
// field that names it, which is cleared whenever the text goes.
class CWatermarkTextParamsImpl : public Disposable {
 public:
  explicit CWatermarkTextParamsImpl(ASText* field);
  ~CWatermarkTextParamsImpl() override;
  void OnDispose() override;
  // Destroys the text object, if any, and clears the handle and field.
  void DropText() noexcept;
  void Keep(ASText made);

  ASText text = nullptr;
  ASText* field;  // the record's text field; null once the record is gone
};

class CWatermarkTextParams : public PDWatermarkTextParams, public HasImplementation<CWatermarkTextParamsImpl> {
 public:
  CWatermarkTextParams();
  ~CWatermarkTextParams();
  CWatermarkTextParams(const CWatermarkTextParams&) = delete;
  CWatermarkTextParams& operator=(const CWatermarkTextParams&) = delete;

  std::u16string GetText() const;
  void SetText(const std::u16string& text);
  CFont* GetFont() const;
  void SetFont(const CFont& font);
  CColor* GetColor() const;
  void SetColor(const CColor* color);

 private:
  CFont font_;
};

// The document's watermarks: a page, or a text, placed on the parameters'
// pages. The document's watermark members forward here.
void PlaceWatermark(const CDocument& document, const CPage& page, CWatermarkParams& params);
// The record's font goes to the engine as the system font it names; the
// record is as it was afterwards, also when the engine fails.
void PlaceWatermark(const CDocument& document, CWatermarkTextParams& text, CWatermarkParams& params);

}  // namespace kestrel
