// One image file reader (chosen when built: KESTREL_FUZZ_READER names it):
// the input is the file, read through an engine file over a .NET stream.
// A refusal is an answer; a decoded image must hold the samples its sizes
// say.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/images/ImageReaders.h"
#include "model/interop/StreamFile.h"
#include "tests/fuzz/FuzzHost.h"

namespace {

namespace img = kestrel::images;

void CheckSizes(const img::DecodedImage& image) {
  if (image.width <= 0 || image.height <= 0) kestrel::fuzz::Fault("an image without pixels");
  if (image.encoded) return;
  const std::size_t rowBytes =
      (static_cast<std::size_t>(image.width) * image.components * image.bitsPerComponent + 7) / 8;
  if (image.data.size() != rowBytes * static_cast<std::size_t>(image.height)) {
    kestrel::fuzz::Fault("samples of another size than the image's");
  }
  if (!image.mask.empty() && image.mask.size() != static_cast<std::size_t>(image.width) * image.height) {
    kestrel::fuzz::Fault("a mask of another size than the image's");
  }
  // Every index a byte can hold must name a color.
  if (image.family == img::ImageColorFamily::Indexed && image.palette.size() != 256 * 3) {
    kestrel::fuzz::Fault("a palette that does not cover every index");
  }
}

void Read(kestrel::ASFile file) {
#if KESTREL_FUZZ_READER == 1
  CheckSizes(img::ReadBmp(file));
#elif KESTREL_FUZZ_READER == 2
  CheckSizes(img::ReadGif(file));
#elif KESTREL_FUZZ_READER == 3
  CheckSizes(img::ReadJpeg(file));
#elif KESTREL_FUZZ_READER == 4
  CheckSizes(img::ReadPng(file));
#else
  for (const auto& page : img::ReadTiff(file, "fuzz", true)) CheckSizes(page);
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kestrel::fuzz::StartLibrary();
  kestrel::test::MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  kestrel::EngineExceptionFrame frame;
  kestrel::ASFile file = nullptr;
  if (kestrel::binding::OrbiSupport::FileSysOpenFile(kestrel::GetStreamFileSystem(),
                                                    reinterpret_cast<kestrel::ASPathName>(stream.stream), 0,
                                                    &file) != 0 ||
      file == nullptr) {
    kestrel::fuzz::Fault("the stream did not open");
  }
  try {
    Read(file);
  } catch (const std::exception&) {
    // A file the reader refuses, with its message.
  }
  kestrel::binding::OrbiSupport::FileClose(file);
  return 0;
}
