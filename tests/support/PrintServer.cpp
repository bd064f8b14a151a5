/*
 * Runs a private cupsd for the printing tests and reads back what became of their jobs. Start
 * writes configuration, PPDs and a copying filter into a fresh folder, forks the scheduler, then
 * polls until it names the main queue as default. The folder, process id and failure text it
 * leaves behind are what the other methods work from. Jobs end up as files under out, while
 * WaitForJob follows their state over IPP. Stop ends the process before it deletes the folder.
 */
#include "tests/support/PrintServer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cups/cups.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace testprint {
namespace {

namespace fs = std::filesystem;

// The name is the PPD keyword and the text is the label shown to users. At 72 points to the inch,
// 612 by 792 is 8.5 by 11 inches.
struct PaperLine {
  const char* name;
  const char* text;
  int width, length;  // points
};

struct TrayLine {
  const char* name;
  const char* text;
};

// A PPD of our own: PostScript goes through untouched (our filter copies
// it), so a job's output file is exactly what was sent.
std::string Ppd(const std::vector<PaperLine>& papers, const char* defaultPaper, const std::vector<TrayLine>& trays,
                bool duplex) {
  std::ostringstream p;
  p << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
       "*LanguageEncoding: ISOLatin1\n*PCFileName: \"KESTREL.PPD\"\n*Manufacturer: \"Kestrel Tests\"\n"
       "*Product: \"(Test PostScript)\"\n*ModelName: \"Test PostScript\"\n*ShortNickName: \"Test PostScript\"\n"
       "*NickName: \"Test PostScript\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n"
       "*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
       "*TTRasterizer: Type42\n*cupsFilter: \"application/postscript 0 kestrel-passthrough\"\n";
  for (const char* option : {"PageSize", "PageRegion"}) {
    p << "*OpenUI *" << option << ": PickOne\n*OrderDependency: 10 AnySetup *" << option << "\n*Default" << option
      << ": " << defaultPaper << "\n";
    for (const PaperLine& paper : papers) {
      p << "*" << option << " " << paper.name << "/" << paper.text << ": \"<</PageSize[" << paper.width << " "
        << paper.length << "]>>setpagedevice\"\n";
    }
    p << "*CloseUI: *" << option << "\n";
  }
  p << "*DefaultImageableArea: " << defaultPaper << "\n";
  for (const PaperLine& paper : papers) {
    p << "*ImageableArea " << paper.name << ": \"0 0 " << paper.width << " " << paper.length << "\"\n";
  }
  p << "*DefaultPaperDimension: " << defaultPaper << "\n";
  for (const PaperLine& paper : papers) {
    p << "*PaperDimension " << paper.name << ": \"" << paper.width << " " << paper.length << "\"\n";
  }
  // Without trays the InputSlot option is left out altogether, which also keeps front() from being
  // called on an empty list.
  if (!trays.empty()) {
    p << "*OpenUI *InputSlot/Media Source: PickOne\n*OrderDependency: 20 AnySetup *InputSlot\n*DefaultInputSlot: "
      << trays.front().name << "\n";
    // Positions follow the order of the list: for the main queue Upper is 0, Spare 1, Manual 2 and
    // Tray3 3. Reordering the trays changes the PostScript a job carries.
    int position = 0;
    for (const TrayLine& tray : trays) {
      p << "*InputSlot " << tray.name << "/" << tray.text << ": \"<</MediaPosition " << position++
        << ">>setpagedevice\"\n";
    }
    p << "*CloseUI: *InputSlot\n";
  }
  if (duplex) {
    p << "*OpenUI *Duplex/2-Sided Printing: PickOne\n*OrderDependency: 30 AnySetup *Duplex\n*DefaultDuplex: None\n"
         "*Duplex None/Off: \"<</Duplex false>>setpagedevice\"\n"
         "*Duplex DuplexNoTumble/Long Edge: \"<</Duplex true/Tumble false>>setpagedevice\"\n"
         "*Duplex DuplexTumble/Short Edge: \"<</Duplex true/Tumble true>>setpagedevice\"\n*CloseUI: *Duplex\n";
  }
  p << "*DefaultFont: Courier\n*Font Courier: Standard \"(001.000)\" Standard ROM\n";
  return p.str();
}

std::string MainPpd() {
  return Ppd({{"Letter", "US Letter", 612, 792},
              {"Legal", "US Legal", 612, 1008},
              {"A4", "A4", 595, 842},
              {"A3", "A3", 842, 1191}},
             "A4", {{"Upper", "Upper Tray"}, {"Spare", "Spare Tray"}, {"Manual", " Manual Feed"}, {"Tray3", "Tray 3"}}, true);
}

// Legal and LegalTwin are both 612 by 1008, so size alone cannot tell them apart; only the name
// can.
std::string PlainPpd() { return Ppd({{"A3", "A3", 842, 1191}, {"Legal", "US Legal", 612, 1008}, {"LegalTwin", "US Legal (twin)", 612, 1008}},
             "A3", {}, false); }

void Write(const fs::path& path, const std::string& text, fs::perms perms = fs::perms::owner_read |
                                                                            fs::perms::owner_write |
                                                                            fs::perms::group_read |
                                                                            fs::perms::others_read) {
  // The temporary stream closes at the end of this statement, so the text is on file before the
  // permissions change. Setting them explicitly makes the result independent of the umask.
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, perms);
}

bool CanConnect(const std::string& socketPath) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // At most one byte less than the array is copied, and the address starts zeroed, so the path
  // stays terminated.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// Takes the first value only. A value that is neither number, boolean nor string comes out as
// empty text.
std::string Text(ipp_attribute_t* attribute) {
  switch (ippGetValueTag(attribute)) {
    case IPP_TAG_INTEGER:
    case IPP_TAG_ENUM: return std::to_string(ippGetInteger(attribute, 0));
    case IPP_TAG_BOOLEAN: return ippGetBoolean(attribute, 0) ? "true" : "false";
    default: {
      const char* text = ippGetString(attribute, 0, nullptr);
      return text != nullptr ? text : "";
    }
  }
}

}  // namespace

PrintServer& PrintServer::Get() {
  // Built once, on the first call, and destroyed at process exit. A failed start is not tried
  // again: later calls get the same object with its failure text.
  static PrintServer server;
  return server;
}

PrintServer::PrintServer() { Start(); }

PrintServer::~PrintServer() { Stop(); }

std::string PrintServer::OutputPath(const std::string& queue) const { return folder_ + "/out/" + queue + ".ps"; }

std::string PrintServer::ReadOutput(const std::string& queue) const {
  std::ifstream in(OutputPath(queue), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void PrintServer::ClearOutput(const std::string& queue) const {
  // The error_code overload does not throw, so clearing before a queue's first job, when there is
  // no file yet, is fine.
  std::error_code ignored;
  fs::remove(OutputPath(queue), ignored);
}

// Each early return leaves running_ false and the reason in failure_, which the skip macro prints.
void PrintServer::Start() {
  if (access("/usr/sbin/cupsd", X_OK) != 0 || access("/usr/lib/cups/daemon/cups-exec", X_OK) != 0) {
    failure_ = "cupsd is not installed (cups-daemon)";
    return;
  }
  if (geteuid() != 0) {
    // cupsd runs its jobs under a user of its own, which only root may do.
    failure_ = "cupsd needs root to run its jobs";
    return;
  }
  // A base of 60 characters plus 20 for the folder name and 10 for "/cups.sock" makes 90, within
  // the 108 bytes Linux gives sun_path.
  std::string base = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
  // A socket's path must fit sockaddr_un.
  if (base.size() > 60) base = "/tmp";
  std::string pattern = base + "/kestrel-cups-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real name. folder_ is set only
  // after success, and Stop deletes nothing while it is empty.
  if (mkdtemp(pattern.data()) == nullptr) {
    failure_ = "cannot make a folder under " + base + ": " + std::strerror(errno);
    return;
  }
  folder_ = pattern;
  const fs::path root = folder_;
  for (const char* sub : {"conf", "conf/ppd", "spool", "spool/tmp", "cache", "state", "log", "out", "bin",
                          "bin/filter", "bin/daemon"}) {
    fs::create_directories(root / sub);
  }
  // mkdtemp creates the folder for its owner alone; other users need read and search rights here
  // to reach the filter and the files below.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(root / "out", fs::perms::all);
  const std::string socketPath = folder_ + "/cups.sock";
  // Keeping the job history lets WaitForJob still query a job after it has ended, and
  // JobPrivateValues none keeps its attributes from being withheld.
  Write(root / "conf/cupsd.conf", "Listen " + socketPath +
                                      "\nBrowsing Off\nDefaultAuthType None\nWebInterface No\nLogLevel warn\n"
                                      "PreserveJobHistory Yes\nPreserveJobFiles No\nMaxJobs 0\n"
                                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                      "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
                                      "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                                      "  </Limit>\n</Policy>\n");
  // FileDevice Yes is needed because cupsd otherwise refuses the file: device URIs the queues use.
  // Apart from DataDir, every path lies in the private folder.
  Write(root / "conf/cups-files.conf",
        "ServerRoot " + folder_ + "/conf\nRequestRoot " + folder_ + "/spool\nTempDir " + folder_ +
            "/spool/tmp\nStateDir " + folder_ + "/state\nCacheDir " + folder_ + "/cache\nDataDir /usr/share/cups\n"
            "ServerBin " + folder_ + "/bin\nAccessLog " + folder_ + "/log/access_log\nErrorLog " + folder_ +
            "/log/error_log\nPageLog " + folder_ + "/log/page_log\nFileDevice Yes\n");
  // CUPS passes a filter the file name as sixth argument, or no sixth argument when the data comes
  // on standard input; the script copies either one unchanged.
  Write(root / "bin/filter/kestrel-passthrough", "#!/bin/sh\nif [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n",
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
            fs::perms::others_exec);
  // ServerBin points at the private bin folder, so cupsd looks there for its helper program, too.
  fs::create_symlink("/usr/lib/cups/daemon/cups-exec", root / "bin/daemon/cups-exec");
  std::ostringstream printers;
  int id = 1;
  for (const char* queue : {kMainQueue, kPlainQueue, kLongQueue}) {
    // Only the main queue is written as DefaultPrinter; the readiness check below waits for
    // exactly that name.
    const bool isDefault = std::strcmp(queue, kMainQueue) == 0;
    printers << (isDefault ? "<DefaultPrinter " : "<Printer ") << queue << ">\nPrinterId " << id++
             << "\nInfo Kestrel test queue\nDeviceURI file://" << OutputPath(queue)
             << "\nState Idle\nAccepting Yes\nShared No\n" << (isDefault ? "</DefaultPrinter>\n" : "</Printer>\n");
    Write(root / "conf/ppd" / (std::string(queue) + ".ppd"), std::strcmp(queue, kPlainQueue) == 0 ? PlainPpd() : MainPpd());
  }
  Write(root / "conf/printers.conf", printers.str(), fs::perms::owner_read | fs::perms::owner_write);

  const std::string conf = folder_ + "/conf/cupsd.conf";
  const std::string files = folder_ + "/conf/cups-files.conf";
  const std::string logPath = folder_ + "/log/stdout";
  // Taken before the fork, so that the child can compare it with its own parent.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    failure_ = std::string("cannot start cupsd: ") + std::strerror(errno);
    return;
  }
  if (pid == 0) {
    // The scheduler goes with the test process, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that dies after prctl. If it was already gone, the
    // child has a new parent and leaves here.
    if (getppid() != parent) _exit(127);
    FILE* log = std::freopen(logPath.c_str(), "w", stdout);
    if (log != nullptr) dup2(fileno(stdout), 2);
    // With -f cupsd stays in the foreground, so the forked pid remains the scheduler's own, as
    // waitpid and kill require. Its output goes to the log that is read back if it stops early.
    execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit skips the exit handlers and buffers copied from the test
    // process.
    _exit(127);
  }
  pid_ = pid;
  // This process, and every thread of it, talks to this server only.
  setenv("CUPS_SERVER", socketPath.c_str(), 1);
  // Either variable could name another default printer to libcups and so keep the check below from
  // ever matching.
  unsetenv("PRINTER");
  unsetenv("LPDEST");
  cupsSetServer(socketPath.c_str());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has reaped the child, so its pid may be reused; zero keeps Stop from signalling a
      // stranger.
      pid_ = 0;
      std::ifstream in(logPath);
      failure_ = "cupsd stopped at once: " + std::string(std::istreambuf_iterator<char>(in), {});
      return;
    }
    // An accepted connection shows only that something listens. The default queue's name shows
    // that the printers are loaded as well.
    if (CanConnect(socketPath)) {
      const char* name = cupsGetDefault2(CUPS_HTTP_DEFAULT);
      if (name != nullptr && std::strcmp(name, kMainQueue) == 0) {
        running_ = true;
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  failure_ = "cupsd did not answer within 15 seconds";
  Stop();
}

void PrintServer::Stop() {
  // The guard matters because kill with pid 0 would signal the test's own process group. Waiting
  // for the exit means cupsd no longer writes to the folder when it is removed.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
  }
  running_ = false;
  if (!folder_.empty()) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
}

// Asks anew every 20 ms. On timeout it returns the latest attributes, so a caller must look at
// job-state to tell a finished job from one still running.
Job PrintServer::WaitForJob(int jobId, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Job job;
  for (;;) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[256];
    std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    // cupsDoRequest frees the request itself, leaving only the response to delete.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // Starting from an empty job drops the previous round's attributes; id stays 0 unless this
    // request succeeds.
    job = Job{};
    if (response != nullptr && cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
      job.id = jobId;
      for (ipp_attribute_t* a = ippFirstAttribute(response); a != nullptr; a = ippNextAttribute(response)) {
        // The response also carries operation attributes such as the charset; the group check
        // keeps those out of the map.
        if (ippGetName(a) != nullptr && ippGetGroupTag(a) == IPP_TAG_JOB) job.attributes[ippGetName(a)] = Text(a);
      }
    }
    ippDelete(response);
    const int state = job.id != 0 ? std::atoi(job.Get("job-state").c_str()) : 0;
    // Cancelled is 7, aborted 8 and completed 9, so one comparison covers every final state, while
    // a job at 5, processing, is polled again. An unknown job returns at once.
    if (job.id == 0 || state >= IPP_JSTATE_CANCELED || std::chrono::steady_clock::now() >= deadline) return job;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace testprint
