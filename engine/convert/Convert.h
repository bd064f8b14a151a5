// What the conversion extensions share: their slot functions, the calling
// thread's record of which are initialised, and the work they do.
#pragma once

#include <string>
#include <vector>

#include "engine/EngineInternal.h"
#include "engine/include/KestrelConvertTypes.h"

namespace kestrel::engine {

// One function per extension slot: kestrel::engine::extensions::<extension>::<name>.
namespace extensions {
#define KESTREL_EXTENSION_SLOT_DECLARATION(extension, offset, name, result, params) \
  namespace extension {                                                             \
  result name params;                                                               \
  }
KESTREL_EXTENSION_SLOTS(KESTREL_EXTENSION_SLOT_DECLARATION)
#undef KESTREL_EXTENSION_SLOT_DECLARATION
}  // namespace extensions

namespace convert {

// Raises kErrBadParameter unless the extension is initialised on the
// calling thread.
void RequireInitialized(ExtensionId id);

// The test hooks' say in a conversion (KestrelConvertTestHooks.h): raises
// the injected engine error, or answers whether the extension should
// answer 0. Counts the conversion as running until the guard goes.
class ConversionWatch {
 public:
  explicit ConversionWatch(ExtensionId id);
  ~ConversionWatch();
  ConversionWatch(const ConversionWatch&) = delete;
  ConversionWatch& operator=(const ConversionWatch&) = delete;
  bool AnswerZero() const { return answerZero_; }

 private:
  bool answerZero_ = false;
};
// The save record a test asked the conversions to answer, if any.
bool ForcedSaveFlags(ASUns16& flags, ASUns32& flags2);
// Keeps what the flattener was given, for the test hooks.
void RecordFlattenCall(ASInt32 first, ASInt32 last, const FlattenerRecord& record);

// The flattening of pages first..last (clamped); the number flattened.
// quality 0 draws pages whole; dpi is the resolution of the images.
struct FlattenOptions {
  double dpi = 300;
  double gradientDpi = 150;  // areas that only smooth shades touch
  bool whole = false;
  int maxSeconds = 0;  // 0 or less: no limit
  ASInt32 colorCompression = 0;
  ASInt32 colorQuality = 3;
};
int FlattenPages(PDDoc doc, ASInt32 first, ASInt32 last, const FlattenOptions& options);

// An image XObject's stream for RGB samples (8 bits, width * 3 bytes a
// row), compressed as asked (0 DCT, 1 Flate, 2 JPX).
struct ImageStreamData {
  std::string data;
  std::string filter;  // "/DCTDecode", "/FlateDecode" or "/JPXDecode"
};
ImageStreamData EncodeRgbImage(const std::vector<unsigned char>& rgb, int width, int height, ASInt32 compression,
                               ASInt32 quality);

}  // namespace convert
}  // namespace kestrel::engine
