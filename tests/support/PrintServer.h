// A private print server for the printing tests: a CUPS scheduler of the
// test process's own, with its configuration, spool and socket in a fresh
// folder under $TMPDIR, and queues whose jobs go to files. It starts on
// first use, the process then talks only to it (CUPS_SERVER), and it stops
// when the process ends.
//
// Queues (each prints to OutputPath(queue), a job's bytes as they came, so a
// PostScript job's file is the PostScript that was sent):
//   kMainQueue, the default queue: papers Letter, Legal, A4 and A3, A4 the
//     default; trays "Upper Tray" (Upper, the
//     default), "Spare Tray", " Manual Feed" (its name begins
//     with a space) and "Tray 3"; two-sided printing.
//   kPlainQueue: papers A3, Legal and LegalTwin (Legal's size), in that
//     order; no trays, one side only.
//   kLongQueue: as kMainQueue, under a name of 40 characters.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace testprint {

inline constexpr char kMainQueue[] = "kestrel-main";
inline constexpr char kPlainQueue[] = "kestrel-plain";
inline constexpr char kLongQueue[] = "kestrel-a-queue-whose-name-is-40-chars-x";

// A finished job's attributes as the scheduler keeps them, each as text
// (the first value; integers in decimal), e.g. "copies", "sides",
// "job-state" ("9" completed), "multiple-document-handling", "media",
// "InputSlot", "job-name".
struct Job {
  int id = 0;
  std::map<std::string, std::string> attributes;
  std::string Get(const std::string& name) const {
    auto found = attributes.find(name);
    return found == attributes.end() ? std::string() : found->second;
  }
};

class PrintServer {
 public:
  // The process's server, started on the first call.
  static PrintServer& Get();

  bool Running() const { return running_; }
  // Why it is not running.
  const std::string& Failure() const { return failure_; }
  // The folder that holds its configuration, spool and output.
  const std::string& Folder() const { return folder_; }

  std::string OutputPath(const std::string& queue) const;
  // The output file's bytes; empty when there is none.
  std::string ReadOutput(const std::string& queue) const;
  // Removes the output file, so the next job's stands alone.
  void ClearOutput(const std::string& queue) const;

  // Waits until the job has ended (completed, aborted or cancelled), at most
  // timeout, and gives its attributes; id 0 when the server does not know it.
  Job WaitForJob(int jobId, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

 private:
  PrintServer();
  ~PrintServer();
  void Start();
  void Stop();

  bool running_ = false;
  std::string failure_;
  std::string folder_;
  int pid_ = 0;
};

}  // namespace testprint

// Skips the test, saying why, when no print server could be started here.
#define KESTREL_REQUIRE_PRINT_SERVER()                                                    \
  do {                                                                                    \
    if (!::testprint::PrintServer::Get().Running()) {                                     \
      GTEST_SKIP() << "no private CUPS scheduler could be started: "                      \
                   << ::testprint::PrintServer::Get().Failure();                          \
    }                                                                                     \
  } while (0)
