// The records of the watermark operations (PDModel AddPageWatermark and
// AddTextWatermark): where a watermark goes, and the text of a text
// watermark. The meaning of each code is set out in catalogue/Watermarks.h.
#pragma once

#include "engine/include/KestrelColorTypes.h"
#include "engine/include/KestrelFontTypes.h"
#include "engine/include/KestrelTextTypes.h"
#include "engine/include/KestrelTypes.h"

namespace kestrel {

// Horizontal alignment codes of a watermark; the vertical ones follow.
inline constexpr ASInt16 kWatermarkAlignLeft = 0;
inline constexpr ASInt16 kWatermarkAlignCenter = 1;
inline constexpr ASInt16 kWatermarkAlignRight = 2;
inline constexpr ASInt16 kWatermarkAlignTop = 0;
inline constexpr ASInt16 kWatermarkAlignMiddle = 1;
inline constexpr ASInt16 kWatermarkAlignBottom = 2;

struct PDWatermarkParams {
  ASUns32 size = sizeof(PDWatermarkParams);
  PDPageRange targetRange;
  ASBool fixedPrint = 0;
  ASBool zOrderTop = 0;
  ASBool showOnScreen = 0;
  ASBool showOnPrint = 0;
  ASInt16 horizAlign = 0;
  ASInt16 vertAlign = 0;
  ASReal horizValue = 0;
  ASReal vertValue = 0;
  ASBool percentageVals = 0;
  ASInt16 reserved0 = 0;
  ASReal scale = 0;
  ASReal rotation = 0;
  ASReal opacity = 0;
  ASUns32 reserved1[4] = {};
};

struct PDWatermarkTextParams {
  ASUns32 size = sizeof(PDWatermarkTextParams);
  ASText text = nullptr;
  ASInt16 textAlign = 0;  // the lines' alignment: kWatermarkAlign{Left,Center,Right}
  ASInt16 reserved0 = 0;
  PDEFont font = nullptr;
  // With no font: the first word of the system font's attribute record
  // (its name atom), which names the system font to use.
  ASUns32 sysFontWord = 0;
  ASReal fontSize = 0;
  PDColorValueRec color;
};

}  // namespace kestrel
