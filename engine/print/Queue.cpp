// A job to a printer queue: the PostScript in a temporary file, handed to
// the Windows layer's print system with the DEVMODE's options.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/EngineInternal.h"
#include "engine/print/Print.h"
#include "win/Printing.h"

namespace kestrel::engine::print {
namespace {

// A temporary file, removed when the scope ends.
class TempFile {
 public:
  TempFile() {
    // The error code form: an exception must not leave the engine.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) Raise(kErrPrintOutput);
    path_ = (folder / "kestrel-job-XXXXXX").string();
    fd_ = ::mkstemp(path_.data());
    if (fd_ < 0) Raise(kErrPrintOutput);
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void Write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) Raise(kErrPrintOutput);
      done += static_cast<std::size_t>(n);
    }
    if (::close(fd_) != 0) {
      fd_ = -1;
      Raise(kErrPrintOutput);
    }
    fd_ = -1;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace

ASInt32 SubmitToQueue(const EnginePrintUserParams& record, const std::string& postScript) {
  if (record.DeviceName == nullptr || record.DeviceName[0] == 0) Raise(kErrPrintQueue, "no printer is named");
  TempFile file;
  file.Write(postScript);
  const int job = win::SubmitPostScriptJob(record.DeviceName, record.devMode, file.Path().c_str(), "PDF document");
  if (job == 0) Raise(kErrPrintQueue, win::LastPrintSystemMessage());
  return job;
}

}  // namespace kestrel::engine::print
