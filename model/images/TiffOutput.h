// A TIFF being written through libtiff into an engine file: one page, or
// the pages of an image collection. libtiff's errors go to handlers of this
// handle, which record them; each call's result is checked by the caller.
#pragma once

#include <tiffio.h>

#include <memory>
#include <string>

#include "engine/include/KestrelLazyTiff.h"
#include "model/images/ImageOutput.h"

namespace kestrel {

struct TiffOutput {
  // Raises "Cannot write Image to a TIF file." when libtiff cannot start,
  // and the engine's error when the file cannot be made.
  explicit TiffOutput(const std::u16string& path);
  // Not finished: the handle is freed without writing more, and the file
  // is dropped.
  ~TiffOutput();
  TiffOutput(const TiffOutput&) = delete;
  TiffOutput& operator=(const TiffOutput&) = delete;

  // Raises what libtiff or the file met since the last check.
  void Check();
  // Ends the TIFF and puts it in place of the target.
  void Finish();

  images::EngineOutput out;
  TIFF* tif = nullptr;
  bool failed = false;
};

}  // namespace kestrel
