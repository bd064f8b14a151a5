// Drawing a page, over the page's own handle: into memory, device
// contexts, caller bitmaps and one buffer per ink. The page's drawing
// members forward here.
#pragma once

#include <cstdint>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "engine/include/KestrelRenderTypes.h"
#include "model/binding/Geometry.h"

namespace kestrel {

class CDrawParams;
class CPage;
class CSeparationColorSpace;
struct CallerBitmap;

class PageDrawing {
 public:
  explicit PageDrawing(const CPage& page) : page_(page) {}

  std::vector<unsigned char> DrawContents(const CDrawParams& params) const;
  // Asks the engine for the size, then draws into the buffer made of it.
  void DrawToBuffer(EngineMemoryDrawRecord& record, const CDrawParams& params,
                    std::vector<unsigned char>& buffer) const;
  void DrawToDevice(std::int32_t deviceContext, const CMatrix& matrix, const CRect& updateRect) const;
  void DrawToDevice(std::int32_t deviceContext, const CDrawParams& params) const;
  void DrawToBitmap(CallerBitmap* bitmap, const CMatrix& matrix, const CRect& updateRect) const;
  void DrawToBitmap(CallerBitmap* bitmap, const CDrawParams& params) const;
  // One plate per ink, each into its buffer, rows padded to 4 bytes when
  // asked.
  void DrawSeparated(const CDrawParams& params, const std::vector<boost::shared_ptr<CSeparationColorSpace>>& inks,
                     bool padRows, unsigned char* const* buffers) const;
  bool HasTransparency(bool annotations) const;

 private:
  const CPage& page_;
};

}  // namespace kestrel
