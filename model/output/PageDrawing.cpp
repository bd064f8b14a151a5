// Drawing pages: the engine records built from the parameters, the engine
// settings set and restored around the drawing, and the pixels reordered
// where the target needs it.
#include "model/output/PageDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/color/Ink.h"
#include "model/color/SeparationSpaces.h"
#include "model/documents/Page.h"
#include "model/framework/Exceptions.h"
#include "model/objects/PDFObject.h"
#include "model/output/DrawParams.h"
#include "model/output/DrawingSupport.h"
#include "model/output/Pixels.h"

namespace kestrel {

using kestrel::framework::InternalError;

namespace drawing {

// Renders a page into byte vectors, device contexts or caller bitmaps, or splits it into one plate
// per ink. The memory paths call the engine twice with the same arguments: a first call without a
// buffer yields the byte count, a second writes the pixels. DrawContents and DrawSeparated share
// DrawToBuffer, while the bitmap overloads write straight into the caller's memory once the count
// matches its layout. The getter and setter pairs here feed the restore guards, because these
// settings belong to the engine and not to one drawing.
ASUns16 GetBpc() { return binding::PDModel::GetBlackPointCompensation(); }
void SetBpc(ASUns16 v) { binding::PDModel::SetBlackPointCompensation(v); }
ASUns16 GetThin() { return binding::KestrelLibrary::GetThinLineHeuristics(); }
void SetThin(ASUns16 v) { binding::KestrelLibrary::SetThinLineHeuristics(v); }
ASUns16 GetSmooth() { return binding::KestrelLibrary::GetSmoothing(); }
void SetSmooth(ASUns16 v) { binding::KestrelLibrary::SetSmoothing(v); }
ASUns16 GetCalibrate() { return binding::QMExtras::GetCalibrateDeviceSpaces(); }
void SetCalibrate(ASUns16 v) { binding::QMExtras::SetCalibrateDeviceSpaces(v); }

}  // namespace drawing

using namespace drawing;

namespace {

// The drawing's callbacks.
template <class Body>
void WithCallbacks(const CDrawParams& params, Body&& body) {
  drawing::WithCallbacks({params.CancelHolder().get(), params.ProgressHolder().get()}, std::forward<Body>(body));
}

constexpr std::int32_t kFormat24 = 137224;
constexpr std::int32_t kFormat32 = 2498570;

// Width rounds each edge to the nearest integer, while RoundedHeight rounds outward. Edges 0.6 and
// 100.4 give a width of 100 - 1 = 99 but a height of 101 - 0 = 101. DrawSeparated checks the
// engine's byte count against both, so the two rules are not interchangeable.
int RoundedWidth(const CRect& r) {
  return static_cast<int>(std::lround(std::max(r.LLx, r.URx)) - std::lround(std::min(r.LLx, r.URx)));
}
int RoundedHeight(const CRect& r) {
  return static_cast<int>(std::ceil(std::max(r.LLy, r.URy)) - std::floor(std::min(r.LLy, r.URy)));
}

// The buffer grown by the rows' bytes, where the drawing writes them.
ASUns8* PlaceRows(std::size_t bytes, void* data) {
  // Resizing may move the vector, so a returned pointer holds only until the next call. The room
  // reserved in DrawToBuffer keeps the bands from being copied at each growth.
  auto& buffer = *static_cast<std::vector<unsigned char>*>(data);
  const std::size_t at = buffer.size();
  buffer.resize(at + bytes);
  return buffer.data() + at;
}

}  // namespace

// The buffer must come in empty: PlaceRows appends to whatever it holds, and the final resize
// would then cut off the end of the drawing.
void PageDrawing::DrawToBuffer(EngineMemoryDrawRecord& record, const CDrawParams& params,
                               std::vector<unsigned char>& buffer) const {
  const PDPage page = page_.GetPDPage();
  // Each guard is made before its setter runs, so that it puts back the earlier value, also when
  // the drawing throws.
  const SettingRestoreGuard bpc(&GetBpc, &SetBpc);
  SetBpc(params.EnableBlackPointCompensation ? 1 : 0);
  const SettingRestoreGuard thin(&GetThin, &SetThin);
  SetThin(params.EnableThinLineHeuristics ? 1 : 0);
  // Appearances are made before the size is asked for, so both engine calls see the same page.
  if ((static_cast<std::uint32_t>(params.Flags) & kDrawGenerateAppearances) != 0) {
    page_.GenerateMissingAnnotationAppearances();
  }
  WithCallbacks(params, [&] {
    record.buffer = nullptr;
    record.bufferSize = 0;
    const ASInt32 size = binding::QMExtras::DrawPageToMemory(page, &record);
    // The buffer grows by a band as the engine makes its rows: never
    // cleared whole first.
    const std::size_t bytes = static_cast<std::size_t>(std::max(0, size));
    pixels::ReserveLarge(buffer, bytes);
    record.rows = &PlaceRows;
    record.rowsData = &buffer;
    binding::QMExtras::DrawPageToMemory(page, &record);
    record.rows = nullptr;
    record.rowsData = nullptr;
    // Callers can rely on the length being the announced one, however many bytes the bands added
    // up to; a negative answer leaves the buffer empty.
    buffer.resize(bytes);
  });
}

std::vector<unsigned char> PageDrawing::DrawContents(const CDrawParams& params) const {
  EngineMemoryDrawRecord record;
  params.MakeMemoryDrawRecord(record);
  std::vector<unsigned char> buffer;
  DrawToBuffer(record, params, buffer);
  return buffer;
}

// This overload changes no engine settings, so black point compensation, thin lines and smoothing
// follow the values in force when it is called.
void PageDrawing::DrawToDevice(std::int32_t deviceContext, const CMatrix& matrix, const CRect& updateRect) const {
  FixedMatrix fixedMatrix;
  matrix.ToFixed(fixedMatrix);
  FixedRect fixedRect;
  updateRect.ToFixed(fixedRect);
  binding::PDModel::DrawPageToDevice(page_.GetPDPage(), 0, deviceContext, 0, &fixedMatrix, &fixedRect, 0, 0);
}

void PageDrawing::DrawToDevice(std::int32_t deviceContext, const CDrawParams& params) const {
  const PDPage page = page_.GetPDPage();
  EngineDeviceDrawRecord record;
  params.MakeDeviceDrawRecord(record);
  record.deviceContext = deviceContext;
  // The parameter bits are mapped one by one to the engine's own: 0x5 turns on text and images but
  // not line art. Higher bits are ignored, and 0 sets smoothing to 0 for this drawing.
  ASUns16 smoothing = 0;
  if (params.SmoothFlags & 0x1) smoothing |= kSmoothSettingText;
  if (params.SmoothFlags & 0x2) smoothing |= kSmoothSettingLineArt;
  if (params.SmoothFlags & 0x4) smoothing |= kSmoothSettingImages;
  const SettingRestoreGuard smooth(&GetSmooth, &SetSmooth);
  SetSmooth(smoothing);
  const SettingRestoreGuard bpc(&GetBpc, &SetBpc);
  SetBpc(params.EnableBlackPointCompensation ? 1 : 0);
  const SettingRestoreGuard thin(&GetThin, &SetThin);
  SetThin(params.EnableThinLineHeuristics ? 1 : 0);
  WithCallbacks(params, [&] { binding::PDModel::DrawPageToDeviceWithRecord(page, &record); });
}

void PageDrawing::DrawToBitmap(CallerBitmap* bitmap, const CMatrix& matrix, const CRect& updateRect) const {
  if (bitmap->pixelFormat != kFormat24) throw std::runtime_error("Unsupported bitmap pixel format");
  // The unsigned cast also rejects negative sizes: -1 becomes 4294967295, so only 0 to 32767
  // passes.
  if (static_cast<std::uint32_t>(bitmap->width) >= 32768) throw std::runtime_error("Bitmap is too wide");
  if (static_cast<std::uint32_t>(bitmap->height) >= 32768) throw std::runtime_error("Bitmap is too tall");
  const PDPage page = page_.GetPDPage();
  FixedRect dest;
  dest.left = 0;
  dest.top = binding::OrbiSupport::DoubleToFixed(bitmap->height);
  dest.right = binding::OrbiSupport::DoubleToFixed(bitmap->width);
  dest.bottom = 0;
  FixedMatrix fixedMatrix;
  matrix.ToFixed(fixedMatrix);
  FixedRect update;
  updateRect.ToFixed(update);
  const ASAtom rgb = binding::Core::AtomFromString("DeviceRGB");
  const ASInt32 size =
      binding::KestrelLibrary::DrawPageToBitmap(page, kDrawBlueFirst, &fixedMatrix, &update, 7, rgb, 8, &dest, nullptr, 0, 0, 0);
  // Checked before a byte is written to the caller's memory, and multiplied in 64 bits so that the
  // product cannot overflow. A stride of 32 and a height of 5 need a size of exactly 160; a
  // negative stride can't match a positive size.
  if (static_cast<std::int64_t>(size) != static_cast<std::int64_t>(bitmap->stride) * bitmap->height) {
    throw InternalError("bitmap buffer size disagreement");
  }
  binding::KestrelLibrary::DrawPageToBitmap(page, kDrawBlueFirst, &fixedMatrix, &update, 7, rgb, 8, &dest, bitmap->scan0,
                                           size, 0, 0);
}

void PageDrawing::DrawToBitmap(CallerBitmap* bitmap, const CDrawParams& params) const {
  const PDPage page = page_.GetPDPage();
  EngineMemoryDrawRecord record;
  params.MakeMemoryDrawRecord(record);
  bool alpha = false;
  if (bitmap->pixelFormat == kFormat24) {
    // The 24-bit format gets its blue-first order from the engine, while the 32-bit one is drawn
    // as RGBA and has red and blue swapped afterwards.
    record.colorSpace = binding::Core::AtomFromString("DeviceRGB");
    record.drawFlags |= kDrawBlueFirst;
  } else if (bitmap->pixelFormat == kFormat32) {
    record.colorSpace = binding::Core::AtomFromString("DeviceRGBA");
    alpha = true;
  } else {
    throw std::runtime_error("Unsupported bitmap pixel format");
  }
  record.bitsPerComponent = 8;
  // The record keeps only a pointer to this rectangle, so it must stay in scope until the second
  // engine call is done.
  FloatRect dest;
  dest.left = 0;
  dest.top = static_cast<float>(bitmap->height);
  dest.right = static_cast<float>(bitmap->width);
  dest.bottom = 0;
  record.destRect = &dest;
  const SettingRestoreGuard bpc(&GetBpc, &SetBpc);
  SetBpc(params.EnableBlackPointCompensation ? 1 : 0);
  const SettingRestoreGuard thin(&GetThin, &SetThin);
  SetThin(params.EnableThinLineHeuristics ? 1 : 0);
  if ((static_cast<std::uint32_t>(params.Flags) & kDrawGenerateAppearances) != 0) {
    page_.GenerateMissingAnnotationAppearances();
  }
  WithCallbacks(params, [&] {
    const ASInt32 size = binding::QMExtras::DrawPageToMemory(page, &record);
    const std::int64_t expected = static_cast<std::int64_t>(bitmap->stride) * bitmap->height;
    if (static_cast<std::int64_t>(size) != expected) throw InternalError("bitmap buffer size disagreement");
    auto* pixels = static_cast<unsigned char*>(bitmap->scan0);
    record.buffer = pixels;
    record.bufferSize = size;
    // RGBA is drawn over what the buffer already holds, so it needs a known background first. The
    // fill follows the size check because it writes that many bytes.
    if (alpha) pixels::FillTransparentWhite(pixels, static_cast<std::size_t>(size));
    binding::QMExtras::DrawPageToMemory(page, &record);
    if (alpha) pixels::SwapRedBlue(pixels, static_cast<std::size_t>(size));
  });
}

void PageDrawing::DrawSeparated(const CDrawParams& params,
                                const std::vector<boost::shared_ptr<CSeparationColorSpace>>& inks, bool padRows,
                                unsigned char* const* buffers) const {
  if (buffers == nullptr && !inks.empty()) throw std::runtime_error("Data buffer can't be NULL");
  // With no inks a null buffers pointer is allowed, and the range copied here is empty.
  std::vector<unsigned char*> targets(buffers, buffers + inks.size());
  EngineMemoryDrawRecord record;
  MallocBlockList blocks;
  params.MakeSeparatedDrawRecord(record, blocks, inks);
  const int w = RoundedWidth(params.DestRect);
  const int h = RoundedHeight(params.DestRect);
  if (w > 32767 || w < 0) throw std::runtime_error("Bitmap is too wide");
  if (h > 32767 || h < 0) throw std::runtime_error("Bitmap is too tall");
  std::vector<unsigned char> data;
  DrawToBuffer(record, params, data);
  // Process inks other than exactly the four are drawn as CMYK: the
  // drawing's own count of samples a pixel.
  const std::size_t n = inks.size();
  const std::size_t perPixel = record.inks != nullptr ? n : 4;
  // An engine row may be padded to 4 bytes. With one ink, a width of 5 and a height of 3, 24 bytes
  // shrink to 15. The min keeps the resize from ever growing the data, so a short drawing still
  // fails the check below.
  if (n > 0 && pixels::CompactPaddedRows(static_cast<std::size_t>(w) * perPixel, data.data(), data.size())) {
    data.resize(std::min(data.size(), perPixel * static_cast<std::size_t>(h) * w));
  }
  if (data.size() != perPixel * static_cast<std::size_t>(h) * w) {
    throw InternalError("Bitmap buffer size disagreement! Check the dataBanks size calculation.");
  }
  // The engine gives ink amounts, where 0 is no ink; inverted, no ink becomes 255 and full ink 0,
  // as in a gray image. Done before the split, it covers every plate at once.
  pixels::InvertBytes(data.data(), data.size());
  // Names and flags run parallel to the inks and targets, so entry i of each describes the same
  // plate.
  std::vector<std::u16string> names;
  std::vector<bool> process;
  for (const auto& ink : inks) {
    names.push_back(ink->GetInk().GetColorantName());
    process.push_back(ink->GetInk().GetIsProcessColor());
  }
  pixels::SplitPlates(data, targets, names, process);
  if (!padRows) return;
  // Rows padded to 4 bytes, laid out from the last row to the first in
  // place: the width and height of the drawing throughout.
  const std::size_t length = static_cast<std::size_t>(w);
  // Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. Each caller buffer must hold this many
  // bytes times the height, not just the width times the height.
  const std::size_t padded = (length + 3) / 4 * 4;
  for (unsigned char* buffer : targets) {
    // Going backwards keeps rows not yet moved intact. At width 5, row 1 moves from offset 5 to 8
    // and would overwrite the start of row 2 at offset 10 if it went first. A row can overlap its
    // own new place, hence memmove.
    for (int row = h - 1; row >= 0; --row) {
      std::memmove(buffer + row * padded, buffer + row * length, length);
    }
  }
}

bool PageDrawing::HasTransparency(bool annotations) const {
  return binding::PDModel::PageHasTransparency(page_.GetPDPage(), annotations ? 1 : 0) != 0;
}

}  // namespace kestrel
