/*
 * Runs libtiff's writer over an engine output file, with the TiffOutput itself as libtiff's client
 * handle. The read, write and seek callbacks turn a C++ exception into libtiff's error return and
 * park it in out.failure, because it must not unwind through C code. Check raises the parked
 * exception later, and Finish closes the TIFF, checks once more and only then commits.
 */
#include "model/images/TiffOutput.h"

#include <cstdarg>
#include <stdexcept>

#include "model/framework/Strings.h"

namespace kestrel {

namespace {

constexpr const char* kTiffError = "Error reading TIFF file";

// Returning 1 marks the message as handled, which keeps libtiff from also calling its global
// handler.
int TiffWriteError(TIFF*, void* user, const char*, const char*, va_list) {
  static_cast<TiffOutput*>(user)->failed = true;
  return 1;
}

int TiffWriteWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TiffOutput* OutputOf(thandle_t handle) { return static_cast<TiffOutput*>(handle); }

tmsize_t TIFFFileRead(thandle_t handle, void* data, tmsize_t size) {
  TiffOutput* output = OutputOf(handle);
  // After a failure all further reads and writes are refused, so the exception that Check raises
  // is the first one.
  if (size < 0 || output->out.failure) return -1;
  try {
    return static_cast<tmsize_t>(output->out.Read(data, static_cast<std::size_t>(size)));
  } catch (...) {
    output->out.failure = std::current_exception();
    return -1;
  }
}

tmsize_t TIFFFileWrite(thandle_t handle, void* data, tmsize_t size) {
  TiffOutput* output = OutputOf(handle);
  if (size < 0 || output->out.failure) return -1;
  try {
    output->out.Write(data, static_cast<std::size_t>(size));
    return size;
  } catch (...) {
    output->out.failure = std::current_exception();
    return -1;
  }
}

toff_t TIFFFileSeek(thandle_t handle, toff_t offset, int origin) {
  TiffOutput* output = OutputOf(handle);
  try {
    // toff_t is unsigned, so the cast brings a backward offset back to a negative number. From
    // position 500, SEEK_CUR with -20 gives 480.
    std::int64_t target = static_cast<std::int64_t>(offset);
    if (origin == SEEK_CUR) target += output->out.Position();
    if (origin == SEEK_END) target += output->out.Size();
    output->out.Seek(target);
    return static_cast<toff_t>(target);
  } catch (...) {
    if (!output->out.failure) output->out.failure = std::current_exception();
    return static_cast<toff_t>(-1);
  }
}

int TIFFFileClose(thandle_t) { return 0; }

toff_t TIFFFileSize(thandle_t handle) { return static_cast<toff_t>(OutputOf(handle)->out.Size()); }

// Zero says the file can't be mapped, and libtiff then uses the read callback.
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}

}  // namespace

TiffOutput::TiffOutput(const std::u16string& path) : out(path) {
  std::string name;
  try {
    name = kestrel::framework::ToNarrowString(path);
  } catch (...) {
    name = "<file>";
  }
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(kestrel::tiff::TIFFOpenOptionsAlloc(), &kestrel::tiff::TIFFOpenOptionsFree<TIFFOpenOptions*>);
  if (!options) throw std::runtime_error("Cannot write Image to a TIF file.");
  kestrel::tiff::TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &TiffWriteError, this);
  kestrel::tiff::TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &TiffWriteWarning, this);
  tif = kestrel::tiff::TIFFClientOpenExt(name.substr(0, 1023).c_str(), "w", this, &TIFFFileRead, &TIFFFileWrite, &TIFFFileSeek,
                          &TIFFFileClose, &TIFFFileSize, &NoMap, &NoUnmap, options.get());
  out.Rethrow();
  if (tif == nullptr) throw std::runtime_error("Cannot write Image to a TIF file.");
}

TiffOutput::~TiffOutput() {
  if (tif != nullptr) kestrel::tiff::TIFFCleanup(tif);
}

void TiffOutput::Check() {
  out.Rethrow();
  if (failed) {
    failed = false;
    throw std::runtime_error(kTiffError);
  }
}

void TiffOutput::Finish() {
  TIFF* handle = tif;
  // Cleared before closing, so that a throw from Check can't make the destructor free the handle
  // again.
  tif = nullptr;
  kestrel::tiff::TIFFClose(handle);
  Check();
  out.Commit();
}

}  // namespace kestrel
