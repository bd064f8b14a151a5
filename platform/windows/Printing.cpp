// Printer calls on CUPS. A queue's papers, trays and duplex come from its
// PPD (the names a user sees there), or from its IPP attributes when it has
// none; copies and collation are the print system's own and every queue has
// them. The queue is asked afresh at each call, so a change made with the
// print system's tools shows at once.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Internal.h"
#include "win/Printing.h"
#include "win/System.h"
#include "win/TestHooks.h"

namespace win {
namespace {

// ---- the print system's library ----

// libcups and the two dozen libraries it needs are loaded on the first call
// to the print system rather than with this library: a process that never
// prints does not pay for mapping and relocating them. Without it every
// call fails as an unreachable print system does.
namespace lazy {

// The PPD functions are deprecated but are how a queue's own names are read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#define KESTREL_CUPS_FUNCTIONS(X)                                                                          \
  X(cupsAddIntegerOption) X(cupsAddOption) X(cupsDoRequest) X(cupsFreeOptions) X(cupsGetDefault2)           \
  X(cupsGetFd) X(cupsLastError) X(cupsLastErrorString) X(cupsPrintFile2) X(httpAssembleURIf) X(ippAddString) \
  X(ippAddStrings) X(ippDelete) X(ippFindAttribute) X(ippGetCount) X(ippGetRange) X(ippGetString)            \
  X(ippNewRequest) X(ppdClose) X(ppdFindChoice) X(ppdFindOption) X(ppdMarkDefaults) X(ppdOpenFd)             \
  X(pwgMediaForPPD) X(pwgMediaForPWG)

// One pointer per listed function. decltype takes the signature from the CUPS headers without
// evaluating the name, so this creates no link-time need for the library.
struct Api {
#define KESTREL_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
  KESTREL_CUPS_FUNCTIONS(KESTREL_CUPS_MEMBER)
#undef KESTREL_CUPS_MEMBER
};

// Null when the library or one of its functions is missing; the handle is
// kept for the process's life.
const Api* Load() {
  // The lambda runs once, even with several threads calling. A failure is remembered as well, so a
  // library installed later is not noticed until the process restarts.
  static const Api* const loaded = []() -> const Api* {
    void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Api api;
    bool found = true;
// The && chain stops looking after the first missing symbol, and that one symbol is enough to make
// Load return null.
#define KESTREL_CUPS_FIND(name) \
  found = found && (api.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name))) != nullptr;
    KESTREL_CUPS_FUNCTIONS(KESTREL_CUPS_FIND)
#undef KESTREL_CUPS_FIND
    return found ? &api : nullptr;
  }();
  return loaded;
}

#undef KESTREL_CUPS_FUNCTIONS

// The wrappers below carry the names of the CUPS functions and give a failure value when Load
// returns null. Here the unchanged count says that no option was added.
int cupsAddIntegerOption(const char* name, int value, int count, cups_option_t** options) {
  const Api* a = Load();
  return a != nullptr ? a->cupsAddIntegerOption(name, value, count, options) : count;
}
int cupsAddOption(const char* name, const char* value, int count, cups_option_t** options) {
  const Api* a = Load();
  return a != nullptr ? a->cupsAddOption(name, value, count, options) : count;
}
ipp_t* cupsDoRequest(http_t* http, ipp_t* request, const char* resource) {
  const Api* a = Load();
  return a != nullptr ? a->cupsDoRequest(http, request, resource) : nullptr;
}
void cupsFreeOptions(int count, cups_option_t* options) {
  if (const Api* a = Load()) a->cupsFreeOptions(count, options);
}
const char* cupsGetDefault2(http_t* http) {
  const Api* a = Load();
  return a != nullptr ? a->cupsGetDefault2(http) : nullptr;
}
http_status_t cupsGetFd(http_t* http, const char* resource, int fd) {
  const Api* a = Load();
  return a != nullptr ? a->cupsGetFd(http, resource, fd) : HTTP_STATUS_ERROR;
}
// This status makes FailFromCups report a missing library as RPC_S_SERVER_UNAVAILABLE, the same as
// a server that does not answer.
ipp_status_t cupsLastError() {
  const Api* a = Load();
  return a != nullptr ? a->cupsLastError() : IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}
const char* cupsLastErrorString() {
  const Api* a = Load();
  return a != nullptr ? a->cupsLastErrorString() : "the print system's library (libcups.so.2) could not be loaded";
}
// Job numbers are positive, so 0 means that no job was made.
int cupsPrintFile2(http_t* http, const char* name, const char* file, const char* title, int count,
                   cups_option_t* options) {
  const Api* a = Load();
  return a != nullptr ? a->cupsPrintFile2(http, name, file, title, count, options) : 0;
}
// A template because C variadic arguments cannot be passed on to another variadic function; the
// pack forwards them with their types.
template <class... Args>
http_uri_status_t httpAssembleURIf(http_uri_coding_t coding, char* uri, int size, const char* scheme,
                                   const char* user, const char* host, int port, const char* format, Args... args) {
  const Api* a = Load();
  if (a == nullptr) {
    // The caller's buffer may be uninitialised, so it is made an empty string before failing.
    if (size > 0) *uri = 0;
    return HTTP_URI_STATUS_BAD_ARGUMENTS;
  }
  return a->httpAssembleURIf(coding, uri, size, scheme, user, host, port, format, args...);
}
ipp_attribute_t* ippAddString(ipp_t* ipp, ipp_tag_t group, ipp_tag_t tag, const char* name, const char* language,
                              const char* value) {
  const Api* a = Load();
  return a != nullptr ? a->ippAddString(ipp, group, tag, name, language, value) : nullptr;
}
ipp_attribute_t* ippAddStrings(ipp_t* ipp, ipp_tag_t group, ipp_tag_t tag, const char* name, int count,
                               const char* language, const char* const* values) {
  const Api* a = Load();
  return a != nullptr ? a->ippAddStrings(ipp, group, tag, name, count, language, values) : nullptr;
}
void ippDelete(ipp_t* ipp) {
  if (const Api* a = Load()) a->ippDelete(ipp);
}
ipp_attribute_t* ippFindAttribute(ipp_t* ipp, const char* name, ipp_tag_t type) {
  const Api* a = Load();
  return a != nullptr ? a->ippFindAttribute(ipp, name, type) : nullptr;
}
int ippGetCount(ipp_attribute_t* attribute) {
  const Api* a = Load();
  return a != nullptr ? a->ippGetCount(attribute) : 0;
}
int ippGetRange(ipp_attribute_t* attribute, int element, int* upper) {
  const Api* a = Load();
  return a != nullptr ? a->ippGetRange(attribute, element, upper) : 0;
}
const char* ippGetString(ipp_attribute_t* attribute, int element, const char** language) {
  const Api* a = Load();
  return a != nullptr ? a->ippGetString(attribute, element, language) : nullptr;
}
ipp_t* ippNewRequest(ipp_op_t op) {
  const Api* a = Load();
  return a != nullptr ? a->ippNewRequest(op) : nullptr;
}
void ppdClose(ppd_file_t* ppd) {
  if (const Api* a = Load()) a->ppdClose(ppd);
}
ppd_choice_t* ppdFindChoice(ppd_option_t* option, const char* choice) {
  const Api* a = Load();
  return a != nullptr ? a->ppdFindChoice(option, choice) : nullptr;
}
ppd_option_t* ppdFindOption(ppd_file_t* ppd, const char* keyword) {
  const Api* a = Load();
  return a != nullptr ? a->ppdFindOption(ppd, keyword) : nullptr;
}
void ppdMarkDefaults(ppd_file_t* ppd) {
  if (const Api* a = Load()) a->ppdMarkDefaults(ppd);
}
ppd_file_t* ppdOpenFd(int fd) {
  const Api* a = Load();
  return a != nullptr ? a->ppdOpenFd(fd) : nullptr;
}
pwg_media_t* pwgMediaForPPD(const char* name) {
  const Api* a = Load();
  return a != nullptr ? a->pwgMediaForPPD(name) : nullptr;
}
pwg_media_t* pwgMediaForPWG(const char* name) {
  const Api* a = Load();
  return a != nullptr ? a->pwgMediaForPWG(name) : nullptr;
}

#pragma GCC diagnostic pop

}  // namespace lazy

// ---- text ----

std::string ToUtf8(const WCHAR* text) { return detail::Utf16ToUtf8(text); }

// Copies text into a fixed field of count units: cut to count - 1, NUL-ended.
void CopyField(WCHAR* field, std::size_t count, const std::u16string& text) {
  // count must be at least 1, or count - 1 would wrap. A field of 64 units keeps at most 63 of the
  // text.
  const std::size_t n = std::min(text.size(), count - 1);
  // The whole field is cleared first, which ends the text and leaves no old units behind it.
  std::fill(field, field + count, WCHAR{0});
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), field);
}

// Both values are per thread, like the last error, so concurrent callers do not see each other's
// failures.
thread_local std::string t_printMessage;
thread_local DWORD t_dialogError = 0;

void Fail(DWORD code, std::string message) {
  t_printMessage = std::move(message);
  SetLastError(code);
}

// The last error for a failed request to the print system.
void FailFromCups(const std::string& what) {
  // CUPS keeps only the outcome of the latest request, so this must run before another request is
  // sent.
  const ipp_status_t status = lazy::cupsLastError();
  std::string text = what;
  // The library's own words are added when there are any, giving "what: reason" for
  // LastPrintSystemMessage.
  const char* cupsText = lazy::cupsLastErrorString();
  if (cupsText != nullptr && *cupsText != 0) text += ": " + std::string(cupsText);
  if (status == IPP_STATUS_ERROR_NOT_FOUND) {
    Fail(ERROR_INVALID_PRINTER_NAME, text);
  } else if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL) {
    Fail(RPC_S_SERVER_UNAVAILABLE, text);
  } else if (status == IPP_STATUS_ERROR_FORBIDDEN || status == IPP_STATUS_ERROR_NOT_AUTHORIZED) {
    Fail(ERROR_ACCESS_DENIED, text);
  } else {
    Fail(31, text);
  }
}

// ---- what a queue offers ----

struct Paper {
  std::string keyword;  // the value of the job's "media" option
  std::u16string name;
  // Stays 0 until AssignIdentifiers runs.
  SHORT id = 0;
  LONG width = 0;   // tenths of a millimetre
  LONG length = 0;
};

struct Tray {
  std::string keyword;  // the value of the job's "InputSlot" (PPD) or "media-source" option
  std::u16string name;
  SHORT id = 0;
};

// A snapshot of one queue, built by LoadQueue and used for a single call. The defaults are indexes
// into the vectors, with -1 for none, so entries must not be reordered once they are set.
struct Queue {
  std::string name;
  std::string port;
  // Decides which option name SubmitPostScriptJob uses for the tray.
  bool fromPpd = false;
  std::vector<Paper> papers;
  int defaultPaper = -1;
  std::vector<Tray> trays;
  int defaultTray = -1;
  bool duplex = false;
  SHORT defaultDuplex = DMDUP_SIMPLEX;
  // Kept when the queue reports no usable copies range.
  int maxCopies = 9999;
};

struct Code {
  const char* keyword;
  SHORT id;
};

// Standard paper identifiers of the papers queues name in the usual way.
constexpr Code kPaperCodes[] = {
    {"Letter", 1},     {"LetterSmall", 2}, {"Tabloid", 3},    {"Ledger", 4},     {"Legal", 5},
    {"Statement", 6},  {"Executive", 7},   {"A3", 8},         {"A4", 9},         {"A4Small", 10},
    {"A5", 11},        {"B4", 12},         {"B5", 13},        {"Folio", 14},     {"Quarto", 15},
    {"10x14", 16},     {"11x17", 17},      {"Note", 18},      {"Env9", 19},      {"Env10", 20},
    {"Env11", 21},     {"Env12", 22},      {"Env14", 23},     {"EnvDL", 27},     {"EnvC5", 28},
    {"EnvC3", 29},     {"EnvC4", 30},      {"EnvC6", 31},     {"EnvC65", 32},    {"EnvB4", 33},
    {"EnvB5", 34},     {"EnvB6", 35},      {"EnvMonarch", 37}, {"A2", 66},       {"A6", 70},
};

// Standard bin identifiers of trays named in the usual way (PPD keywords and
// IPP media sources).
constexpr Code kTrayCodes[] = {
    {"Upper", 1},         {"top", 1},        {"Lower", 2},          {"bottom", 2},
    {"Middle", 3},        {"middle", 3},     {"Manual", 4},         {"manual", 4},
    {"Envelope", 5},      {"envelope", 5},   {"EnvManual", 6},      {"Auto", 7},
    {"AutoSelect", 7},    {"auto", 7},       {"Tractor", 8},        {"LargeFormat", 10},
    {"LargeCapacity", 11}, {"large-capacity", 11}, {"Cassette", 14},
};

// An exact, case-sensitive match. Zero means no standard code, which works because neither table
// uses 0.
SHORT StandardCode(const Code* begin, const Code* end, const std::string& keyword) {
  for (const Code* c = begin; c != end; ++c) {
    if (keyword == c->keyword) return c->id;
  }
  return 0;
}

// An inch is 72 points or 254 tenths of a millimetre, so 612 points become 2159.
LONG TenthsFromPoints(double points) { return static_cast<LONG>(std::lround(points * 254.0 / 72.0)); }

// Gives each paper and tray its identifier: the standard one when its
// keyword has one not yet taken, else the user range by position.
void AssignIdentifiers(Queue& q) {
  // Identifiers must be unique within a queue, because PaperById and TrayById return the first
  // match.
  std::set<SHORT> taken;
  for (std::size_t i = 0; i < q.papers.size(); ++i) {
    SHORT id = StandardCode(std::begin(kPaperCodes), std::end(kPaperCodes), q.papers[i].keyword);
    // insert fails for a code already used, so the earlier paper keeps it. The third paper (i = 2)
    // without a free standard code gets DMPAPER_USER + 3. These numbers depend on the queue's
    // order.
    if (id == 0 || !taken.insert(id).second) id = static_cast<SHORT>(DMPAPER_USER + 1 + i);
    q.papers[i].id = id;
  }
  // Papers and trays are numbered separately, so tray 1 may exist beside paper 1.
  taken.clear();
  for (std::size_t i = 0; i < q.trays.size(); ++i) {
    SHORT id = StandardCode(std::begin(kTrayCodes), std::end(kTrayCodes), q.trays[i].keyword);
    // With both "Upper" and "top" present, the first gets 1 and the second gets DMBIN_USER plus
    // its position.
    if (id == 0 || !taken.insert(id).second) id = static_cast<SHORT>(DMBIN_USER + i);
    q.trays[i].id = id;
  }
}

std::u16string FromUtf8(const char* text) { return text == nullptr ? std::u16string() : detail::Utf8ToUtf16(text); }

// The resource of a queue on the server, its name percent-encoded.
std::string Resource(const std::string& name, const char* suffix) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "/printers/";
  for (unsigned char c : name) {
    // c is unsigned, as std::isalnum requires. A space becomes %20, so "My Printer" with ".ppd"
    // gives /printers/My%20Printer.ppd.
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out + suffix;
}

// Guards g_trayNames, which SetTrayNames writes and LoadQueue reads through ApplyTrayNames.
std::mutex g_trayNamesMutex;
std::map<std::string, std::vector<std::u16string>> g_trayNames;

void ApplyTrayNames(Queue& q) {
  std::lock_guard<std::mutex> lock(g_trayNamesMutex);
  auto found = g_trayNames.find(q.name);
  if (found == g_trayNames.end()) return;
  // Names are matched by position; surplus names are ignored and trays beyond the list keep their
  // own. Identifiers come from keywords, so they are unaffected.
  for (std::size_t i = 0; i < q.trays.size() && i < found->second.size(); ++i) q.trays[i].name = found->second[i];
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// The PPD is where a queue keeps the names its trays and papers show a user.
bool ReadPpd(Queue& q) {
  // An anonymous file in memory gives cupsGetFd a descriptor to write to without leaving a file on
  // disk.
  const int fd = memfd_create("kestrel-ppd", MFD_CLOEXEC);
  if (fd < 0) return false;
  ppd_file_t* ppd = nullptr;
  // The download leaves the offset at the end of the data, so it is moved back before the PPD is
  // parsed.
  if (lazy::cupsGetFd(CUPS_HTTP_DEFAULT, Resource(q.name, ".ppd").c_str(), fd) == HTTP_STATUS_OK &&
      lseek(fd, 0, SEEK_SET) == 0) {
    ppd = lazy::ppdOpenFd(fd);
  }
  close(fd);
  if (ppd == nullptr) return false;
  // Must come before the loop, which reads the marked flag of each size to find the default paper.
  lazy::ppdMarkDefaults(ppd);
  ppd_option_t* pageSize = lazy::ppdFindOption(ppd, "PageSize");
  for (int i = 0; i < ppd->num_sizes; ++i) {
    const ppd_size_t& s = ppd->sizes[i];
    // Skipped sizes make positions in papers differ from i, which is why the default below is
    // taken from papers.size().
    if (std::strcmp(s.name, "Custom") == 0 || s.width <= 0 || s.length <= 0) continue;
    Paper p;
    p.keyword = s.name;
    // The PageSize choice carries the text a user sees; without one the keyword serves as the
    // name.
    ppd_choice_t* choice = pageSize != nullptr ? lazy::ppdFindChoice(pageSize, s.name) : nullptr;
    p.name = FromUtf8(choice != nullptr ? choice->text : s.name);
    p.width = TenthsFromPoints(s.width);
    p.length = TenthsFromPoints(s.length);
    // A PPD gives sizes in whole points; a standard paper keeps its true size.
    if (pwg_media_t* pwg = lazy::pwgMediaForPPD(s.name)) {
      // pwg sizes are hundredths of a millimetre and are rounded to tenths: 21000 becomes 2100.
      const LONG width = (pwg->width + 5) / 10, length = (pwg->length + 5) / 10;
      // The standard size replaces the PPD's only when both sides agree within 1 mm. A4 at 595
      // points gives 2099 and is corrected to 2100, while a queue using the name for another size
      // keeps its own.
      if (std::abs(width - p.width) <= 10 && std::abs(length - p.length) <= 10) {
        p.width = width;
        p.length = length;
      }
    }
    // Taken before push_back, so the size is the index this paper is about to get.
    if (s.marked) q.defaultPaper = static_cast<int>(q.papers.size());
    q.papers.push_back(std::move(p));
  }
  if (ppd_option_t* slots = lazy::ppdFindOption(ppd, "InputSlot")) {
    for (int i = 0; i < slots->num_choices; ++i) {
      const ppd_choice_t& c = slots->choices[i];
      // The PPD's own text, even when empty: the driver's names as written.
      q.trays.push_back(Tray{c.choice, FromUtf8(c.text), 0});
      // No choice is skipped, so i is also the tray's index.
      if (std::strcmp(c.choice, slots->defchoice) == 0) q.defaultTray = i;
    }
  }
  if (ppd_option_t* duplex = lazy::ppdFindOption(ppd, "Duplex")) {
    // Either binding is enough to offer duplex.
    q.duplex = lazy::ppdFindChoice(duplex, "DuplexNoTumble") != nullptr || lazy::ppdFindChoice(duplex, "DuplexTumble") != nullptr;
    // Any other default choice leaves DMDUP_SIMPLEX in place.
    if (std::strcmp(duplex->defchoice, "DuplexNoTumble") == 0) q.defaultDuplex = DMDUP_VERTICAL;
    if (std::strcmp(duplex->defchoice, "DuplexTumble") == 0) q.defaultDuplex = DMDUP_HORIZONTAL;
  }
  // Everything kept was copied into q, so no pointer into the PPD outlives this.
  lazy::ppdClose(ppd);
  q.fromPpd = true;
  return true;
}
#pragma GCC diagnostic pop

// A queue without a PPD describes its papers and trays in IPP.
void ReadAttributes(Queue& q, ipp_t* response) {
  // IPP_TAG_ZERO accepts any value type, since media may be sent as keywords or as names.
  if (ipp_attribute_t* media = lazy::ippFindAttribute(response, "media-supported", IPP_TAG_ZERO)) {
    const char* def = nullptr;
    if (ipp_attribute_t* d = lazy::ippFindAttribute(response, "media-default", IPP_TAG_ZERO)) def = lazy::ippGetString(d, 0, nullptr);
    for (int i = 0; i < lazy::ippGetCount(media); ++i) {
      const char* name = lazy::ippGetString(media, i, nullptr);
      pwg_media_t* pwg = name != nullptr ? lazy::pwgMediaForPWG(name) : nullptr;
      // A name that gives no usable size is left out, because a paper needs one for the DEVMODE
      // and for matching by size.
      if (pwg == nullptr || pwg->width <= 0 || pwg->length <= 0) continue;
      Paper p;
      // This is replaced below when a PPD name is known: iso_a4_210x297mm becomes A4, which then
      // finds identifier 9.
      p.keyword = name;
      p.name = FromUtf8(pwg->ppd != nullptr ? pwg->ppd : name);
      p.width = (pwg->width + 5) / 10;  // hundredths to tenths of a millimetre
      p.length = (pwg->length + 5) / 10;
      // The default is compared by its IPP name, not by the PPD name that may become the keyword.
      if (def != nullptr && std::strcmp(def, name) == 0) q.defaultPaper = static_cast<int>(q.papers.size());
      // The standard identifiers are known by the PPD names.
      if (pwg->ppd != nullptr) p.keyword = pwg->ppd;
      q.papers.push_back(std::move(p));
    }
  }
  if (ipp_attribute_t* sources = lazy::ippFindAttribute(response, "media-source-supported", IPP_TAG_ZERO)) {
    for (int i = 0; i < lazy::ippGetCount(sources); ++i) {
      const char* name = lazy::ippGetString(sources, i, nullptr);
      if (name != nullptr) q.trays.push_back(Tray{name, FromUtf8(name), 0});
    }
    // The request asks for no default source, so the first one listed is used.
    if (!q.trays.empty()) q.defaultTray = 0;
  }
}

// Asks the print system about the queue; nullopt with the last error set
// when there is no such queue or no print system.
std::optional<Queue> LoadQueue(const std::string& name) {
  // Refused here, before anything is asked of the print system.
  if (name.empty() || name.size() > 127) {
    Fail(ERROR_INVALID_PRINTER_NAME, "The printer name is not valid.");
    return std::nullopt;
  }
  // The server is asked for these attributes only; code that reads another one must add its name
  // here.
  static const char* const kWanted[] = {"printer-name",      "device-uri",      "printer-uri-supported",
                                        "copies-supported",  "sides-supported", "sides-default",
                                        "media-supported",   "media-default",   "media-source-supported"};
  ipp_t* request = lazy::ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[1024];
  lazy::httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", name.c_str());
  lazy::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  lazy::ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kWanted)), nullptr, kWanted);
  // cupsDoRequest frees the request, so only the response is left to delete.
  ipp_t* response = lazy::cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  // Statuses up to IPP_STATUS_OK_CONFLICTING are forms of success; higher ones are errors, even
  // when a response arrived.
  if (response == nullptr || lazy::cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    lazy::ippDelete(response);
    FailFromCups("The printer \"" + name + "\" cannot be found");
    return std::nullopt;
  }
  Queue q;
  q.name = name;
  // The server's own form of the name replaces the caller's, and the PPD path, tray names, printer
  // handle and job all use it.
  if (ipp_attribute_t* a = lazy::ippFindAttribute(response, "printer-name", IPP_TAG_NAME)) q.name = lazy::ippGetString(a, 0, nullptr);
  // The port shown is the device, else the printer's own address, else a made-up "cups:" name, so
  // it is not left unset.
  if (ipp_attribute_t* a = lazy::ippFindAttribute(response, "device-uri", IPP_TAG_URI)) {
    q.port = lazy::ippGetString(a, 0, nullptr);
  } else if (ipp_attribute_t* u = lazy::ippFindAttribute(response, "printer-uri-supported", IPP_TAG_URI)) {
    q.port = lazy::ippGetString(u, 0, nullptr);
  } else {
    q.port = "cups:" + q.name;
  }
  if (ipp_attribute_t* a = lazy::ippFindAttribute(response, "copies-supported", IPP_TAG_RANGE)) {
    int upper = 0;
    lazy::ippGetRange(a, 0, &upper);
    // Capped because dmCopies is a SHORT; an upper bound below 1 leaves the default.
    if (upper >= 1) q.maxCopies = std::min(upper, 32767);
  }
  // The attributes already fetched are used for papers, trays and duplex only when no PPD could be
  // read.
  if (!ReadPpd(q)) {
    ReadAttributes(q, response);
    if (ipp_attribute_t* sides = lazy::ippFindAttribute(response, "sides-supported", IPP_TAG_KEYWORD)) {
      for (int i = 0; i < lazy::ippGetCount(sides); ++i) {
        // Nine characters cover the common start of two-sided-long-edge and two-sided-short-edge.
        if (std::strncmp(lazy::ippGetString(sides, i, nullptr), "two-sided", 9) == 0) q.duplex = true;
      }
    }
    if (ipp_attribute_t* d = lazy::ippFindAttribute(response, "sides-default", IPP_TAG_KEYWORD)) {
      const char* side = lazy::ippGetString(d, 0, nullptr);
      if (std::strcmp(side, "two-sided-long-edge") == 0) q.defaultDuplex = DMDUP_VERTICAL;
      if (std::strcmp(side, "two-sided-short-edge") == 0) q.defaultDuplex = DMDUP_HORIZONTAL;
    }
  }
  lazy::ippDelete(response);
  // After either source, a non-empty list has a valid default, so Defaults needs only the check
  // for -1.
  if (q.defaultPaper < 0 && !q.papers.empty()) q.defaultPaper = 0;
  if (q.defaultTray < 0 && !q.trays.empty()) q.defaultTray = 0;
  AssignIdentifiers(q);
  ApplyTrayNames(q);
  return q;
}

std::optional<std::string> DefaultQueueName() {
  const char* name = lazy::cupsGetDefault2(CUPS_HTTP_DEFAULT);
  if (name == nullptr || *name == 0) return std::nullopt;
  return std::string(name);
}

// ---- DEVMODE ----

DWORD SupportedFields(const Queue& q) {
  // These three do not depend on the queue; the rest are added only when it has something to
  // choose from.
  DWORD fields = DM_ORIENTATION | DM_COPIES | DM_COLLATE;
  if (!q.papers.empty()) fields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  if (!q.trays.empty()) fields |= DM_DEFAULTSOURCE;
  if (q.duplex) fields |= DM_DUPLEX;
  return fields;
}

// Keeps identifier, size and form name in step, so the paper fields should be changed through
// here.
void SetPaper(DEVMODEW& dm, const Paper& p) {
  dm.dmPaperSize = p.id;
  dm.dmPaperWidth = static_cast<SHORT>(p.width);
  dm.dmPaperLength = static_cast<SHORT>(p.length);
  CopyField(dm.dmFormName, CCHFORMNAME, p.name);
}

DEVMODEW Defaults(const Queue& q) {
  // Zeroes every field, including the ones not set below.
  DEVMODEW dm{};
  CopyField(dm.dmDeviceName, CCHDEVICENAME, detail::Utf8ToUtf16(q.name));
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmDriverVersion = 1;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = 0;
  // Marks all that the queue supports, not just what differs from a default; Merge uses it as its
  // mask.
  dm.dmFields = SupportedFields(q);
  dm.dmOrientation = DMORIENT_PORTRAIT;
  if (q.defaultPaper >= 0) SetPaper(dm, q.papers[static_cast<std::size_t>(q.defaultPaper)]);
  dm.dmScale = 100;
  dm.dmCopies = 1;
  if (q.defaultTray >= 0) dm.dmDefaultSource = q.trays[static_cast<std::size_t>(q.defaultTray)].id;
  // The queue's default binding counts only when it offers duplex.
  dm.dmDuplex = q.duplex ? q.defaultDuplex : DMDUP_SIMPLEX;
  dm.dmCollate = DMCOLLATE_FALSE;
  return dm;
}

// Returns a pointer into q, valid while q lives and its papers are unchanged.
const Paper* PaperById(const Queue& q, SHORT id) {
  for (const Paper& p : q.papers) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

// Sizes given in tenths of a millimetre from points lose up to a point to
// truncation each way; within half a millimetre a size is that paper.
bool Near(LONG a, LONG b) { return std::abs(a - b) <= 5; }

// Either orientation matches, so 2100 x 2970 and 2970 x 2100 both find A4.
bool SizeMatches(const Paper& p, LONG width, LONG length) {
  return (Near(p.width, width) && Near(p.length, length)) || (Near(p.width, length) && Near(p.length, width));
}

// When several papers have the same size, the first in the queue's order is taken.
const Paper* PaperBySize(const Queue& q, LONG width, LONG length) {
  for (const Paper& p : q.papers) {
    if (SizeMatches(p, width, length)) return &p;
  }
  return nullptr;
}

const Tray* TrayById(const Queue& q, SHORT id) {
  for (const Tray& t : q.trays) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

// end is the offset just past the field. A caller with a shorter, older structure sets a smaller
// dmSize, and its missing fields are then not read.
bool Has(const DEVMODEW& dm, std::size_t end, DWORD field) { return dm.dmSize >= end && (dm.dmFields & field) != 0; }

// The queue's defaults with what input marks and the queue supports.
DEVMODEW Merge(const Queue& q, const DEVMODEW& in) {
  DEVMODEW out = Defaults(q);
  // out.dmFields is left as it is, so the result marks the queue's fields and not the input's.
  const DWORD supported = out.dmFields;
  auto marked = [&](DWORD field, std::size_t end) { return (supported & field) != 0 && Has(in, end, field); };
  // dmPaperWidth is the last of the three paper fields, so one bound covers identifier, length and
  // width.
  const std::size_t paperEnd = offsetof(DEVMODEW, dmPaperWidth) + sizeof(SHORT);
  // dmPaperSize follows dmOrientation directly, so its offset is the end of the orientation field.
  if (marked(DM_ORIENTATION, offsetof(DEVMODEW, dmPaperSize)) && (in.dmOrientation == 1 || in.dmOrientation == 2)) {
    out.dmOrientation = in.dmOrientation;
  }
  // An identifier the queue does not have is ignored and the default paper stays.
  const Paper* byId = marked(DM_PAPERSIZE, paperEnd) ? PaperById(q, in.dmPaperSize) : nullptr;
  if (byId != nullptr) SetPaper(out, *byId);
  // Both sides must be marked and positive; one alone does not change the paper.
  if (marked(DM_PAPERWIDTH, paperEnd) && marked(DM_PAPERLENGTH, paperEnd) && in.dmPaperWidth > 0 && in.dmPaperLength > 0) {
    // An explicit size chooses the paper it is, the named one first.
    if (byId == nullptr || !SizeMatches(*byId, in.dmPaperWidth, in.dmPaperLength)) {
      // With A4 named but 2159 x 2794 given, A4 does not match, so a Letter paper is taken if the
      // queue has one. If no paper has that size, the choice made so far stays.
      if (const Paper* bySize = PaperBySize(q, in.dmPaperWidth, in.dmPaperLength)) SetPaper(out, *bySize);
    }
  }
  const std::size_t copiesEnd = offsetof(DEVMODEW, dmCopies) + sizeof(SHORT);
  // 0 becomes 1, and 500 on a queue that allows 99 becomes 99.
  if (marked(DM_COPIES, copiesEnd)) out.dmCopies = static_cast<SHORT>(std::clamp<int>(in.dmCopies, 1, q.maxCopies));
  const std::size_t sourceEnd = offsetof(DEVMODEW, dmDefaultSource) + sizeof(SHORT);
  // A tray the queue does not have leaves the default tray.
  if (marked(DM_DEFAULTSOURCE, sourceEnd) && TrayById(q, in.dmDefaultSource) != nullptr) {
    out.dmDefaultSource = in.dmDefaultSource;
  }
  const std::size_t duplexEnd = offsetof(DEVMODEW, dmDuplex) + sizeof(SHORT);
  // The three duplex values are consecutive, so a range check is enough.
  if (marked(DM_DUPLEX, duplexEnd) && in.dmDuplex >= DMDUP_SIMPLEX && in.dmDuplex <= DMDUP_HORIZONTAL) {
    out.dmDuplex = in.dmDuplex;
  }
  const std::size_t collateEnd = offsetof(DEVMODEW, dmCollate) + sizeof(SHORT);
  if (marked(DM_COLLATE, collateEnd) && (in.dmCollate == DMCOLLATE_FALSE || in.dmCollate == DMCOLLATE_TRUE)) {
    out.dmCollate = in.dmCollate;
  }
  return out;
}

// ---- printer handles ----

struct Printer {
  std::string name;
};

// The address of a Printer serves as its handle, and this set holds the ones still open.
struct Printers {
  std::mutex mutex;
  std::set<Printer*> live;
};

Printers& ThePrinters() {
  // Never destroyed, so handles can still be used and closed while static objects are being torn
  // down.
  static Printers* printers = new Printers;
  return *printers;
}

Printer* Live(HANDLE handle) {
  Printers& printers = ThePrinters();
  std::lock_guard<std::mutex> lock(printers.mutex);
  auto* p = static_cast<Printer*>(handle);
  // The pointer is only compared, not followed, so a closed or foreign handle gives null without
  // being read.
  return printers.live.count(p) != 0 ? p : nullptr;
}

// ---- the dialog's test hook ----

std::mutex g_dialogMutex;
// Empty means that no dialog can be shown; g_dialogMutex guards this and the counter.
std::optional<test::PrintDialogAnswer> g_answer;
long g_dialogsShown = 0;

// Copies data into a new moveable block that the caller owns, or returns null when memory runs
// out.
HGLOBAL NewBlock(const void* data, std::size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  if (h == nullptr) return nullptr;
  std::memcpy(GlobalLock(h), data, size);
  GlobalUnlock(h);
  return h;
}

HGLOBAL NewDevNames(const Queue& q, bool isDefault) {
  const std::u16string driver = u"CUPS";
  const std::u16string device = detail::Utf8ToUtf16(q.name);
  const std::u16string port = detail::Utf8ToUtf16(q.port);
  // DEVNAMES offsets count WCHARs from the start of the block, so the strings begin after the
  // header's four units.
  const std::size_t header = sizeof(DEVNAMES) / sizeof(WCHAR);
  std::u16string block(header, u'\0');
  // Returns where the string starts. After the header, "CUPS" lies at 4 and the device at 9; a
  // device named "Office" puts the port at 16.
  auto append = [&](const std::u16string& s) {
    const std::size_t at = block.size();
    block += s;
    block += u'\0';
    return static_cast<WORD>(at);
  };
  DEVNAMES names{};
  names.wDriverOffset = append(driver);
  names.wDeviceOffset = append(device);
  names.wOutputOffset = append(port);
  names.wDefault = isDefault ? DN_DEFAULTPRN : 0;
  // Written last, because the offsets are known only after the strings are in place and appending
  // may have moved the buffer.
  std::memcpy(block.data(), &names, sizeof names);
  return NewBlock(block.data(), block.size() * sizeof(WCHAR));
}

// Takes the handle by reference and clears it, so a freed block cannot be freed again through the
// same variable.
void FreeHandle(HGLOBAL& h) {
  if (h != nullptr) GlobalFree(h);
  h = nullptr;
}

}  // namespace

BOOL OpenPrinterW(const WCHAR* printerName, HANDLE* printer, const PRINTER_DEFAULTSW*) {
  if (printer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  *printer = nullptr;
  // Asked before the lock is taken, so a slow server does not hold up calls on other handles.
  std::optional<Queue> q = LoadQueue(ToUtf8(printerName));
  if (!q) return 0;
  // Holds the name only; calls that use the handle load the queue's current state themselves.
  auto* p = new Printer{q->name};
  Printers& printers = ThePrinters();
  std::lock_guard<std::mutex> lock(printers.mutex);
  printers.live.insert(p);
  *printer = p;
  return 1;
}

BOOL ClosePrinter(HANDLE printer) {
  Printers& printers = ThePrinters();
  std::lock_guard<std::mutex> lock(printers.mutex);
  auto* p = static_cast<Printer*>(printer);
  // Removed from the set before it is deleted, and a handle not in the set is not touched.
  if (printers.live.erase(p) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  delete p;
  return 1;
}

LONG DocumentPropertiesW(HWND, HANDLE printer, const WCHAR* deviceName, DEVMODEW* output, const DEVMODEW* input,
                         DWORD mode) {
  Printer* p = Live(printer);
  // A live handle decides the queue and deviceName is then ignored.
  std::string name = p != nullptr ? p->name : ToUtf8(deviceName);
  if (name.empty() && input != nullptr && (mode & DM_IN_BUFFER) != 0) {
    // Without a printer named, the settings name their own.
    WCHAR own[CCHDEVICENAME + 1] = {};
    // The field may be full without a terminator; the extra zeroed unit ends it.
    std::copy_n(input->dmDeviceName, CCHDEVICENAME, own);
    name = ToUtf8(own);
  }
  // A null handle is accepted and the name is used, but a dead one is an error even when a name
  // was given.
  if (p == nullptr && printer != nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  // The size query is answered without asking the print system, so it works for an unknown queue
  // too.
  if (mode == 0) return static_cast<LONG>(sizeof(DEVMODEW));
  if ((mode & DM_OUT_BUFFER) == 0 || output == nullptr || ((mode & DM_IN_BUFFER) != 0 && input == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::optional<Queue> q = LoadQueue(name);
  if (!q) return -1;
  // Built in a local first, so output and input may be the same buffer. output must hold
  // sizeof(DEVMODEW) bytes.
  DEVMODEW result = (mode & DM_IN_BUFFER) != 0 ? Merge(*q, *input) : Defaults(*q);
  std::memcpy(output, &result, sizeof result);
  return IDOK;
}

// With a null output the list capabilities return just the number of entries, from which a caller
// sizes its buffer; no bound is passed in.
int DeviceCapabilitiesW(const WCHAR* device, const WCHAR*, WORD capability, WCHAR* output, const DEVMODEW*) {
  std::optional<Queue> q = LoadQueue(ToUtf8(device));
  if (!q) return -1;
  switch (capability) {
    case DC_PAPERS:
      if (output != nullptr) {
        for (std::size_t i = 0; i < q->papers.size(); ++i) {
          const WORD id = static_cast<WORD>(q->papers[i].id);
          // The buffer is typed WCHAR but holds other types, so entries are copied as bytes, which
          // needs no alignment.
          std::memcpy(reinterpret_cast<char*>(output) + i * sizeof(WORD), &id, sizeof id);
        }
      }
      return static_cast<int>(q->papers.size());
    case DC_PAPERSIZE:
      if (output != nullptr) {
        for (std::size_t i = 0; i < q->papers.size(); ++i) {
          // x is the width and y the length, in tenths of a millimetre.
          const POINT size{q->papers[i].width, q->papers[i].length};
          std::memcpy(reinterpret_cast<char*>(output) + i * sizeof(POINT), &size, sizeof size);
        }
      }
      return static_cast<int>(q->papers.size());
    case DC_PAPERNAMES:
      if (output != nullptr) {
        // Each name takes 64 units, so entry i starts at i * 64 and a long name is cut to 63.
        for (std::size_t i = 0; i < q->papers.size(); ++i) CopyField(output + i * 64, 64, q->papers[i].name);
      }
      return static_cast<int>(q->papers.size());
    case DC_BINS:
      if (output != nullptr) {
        for (std::size_t i = 0; i < q->trays.size(); ++i) {
          const WORD id = static_cast<WORD>(q->trays[i].id);
          std::memcpy(reinterpret_cast<char*>(output) + i * sizeof(WORD), &id, sizeof id);
        }
      }
      return static_cast<int>(q->trays.size());
    case DC_BINNAMES:
      if (output != nullptr) {
        // 24 units each, NUL-ended only when shorter, as drivers fill them.
        for (std::size_t i = 0; i < q->trays.size(); ++i) {
          WCHAR* entry = output + i * 24;
          const std::u16string& n = q->trays[i].name;
          std::fill(entry, entry + 24, WCHAR{0});
          std::copy_n(n.begin(), std::min<std::size_t>(n.size(), 24), entry);
        }
      }
      return static_cast<int>(q->trays.size());
    case DC_DUPLEX: return q->duplex ? 1 : 0;
    case DC_COPIES: return q->maxCopies;
    case DC_COLLATE: return 1;
    // -1 is also the result when the queue cannot be loaded; the last error tells the two apart.
    default: SetLastError(ERROR_INVALID_PARAMETER); return -1;
  }
}

BOOL PrintDlgW(PRINTDLGW* dialog) {
  t_dialogError = 0;
  if (dialog == nullptr || dialog->lStructSize != sizeof(PRINTDLGW)) {
    t_dialogError = CDERR_STRUCTSIZE;
    return 0;
  }
  // With this flag the default printer is returned without a dialog, and a prepared answer is
  // neither used nor counted.
  const bool returnDefault = (dialog->Flags & PD_RETURNDEFAULT) != 0;
  std::optional<test::PrintDialogAnswer> answer;
  if (!returnDefault) {
    std::lock_guard<std::mutex> lock(g_dialogMutex);
    // Copied under the lock, so the rest works on one consistent answer even if a test changes it
    // meanwhile.
    answer = g_answer;
    if (answer) ++g_dialogsShown;
  }
  if (!returnDefault && !answer) {
    // A dialog needs a desktop to show it on, and there is none.
    t_dialogError = CDERR_DIALOGFAILURE;
    return 0;
  }
  // The dialog error is still 0 here, which is how a caller tells a cancel from a failure.
  if (answer && !answer->confirm) return 0;  // the user cancelled
  const std::optional<std::string> defaultName = DefaultQueueName();
  // The default is looked up even when the answer names a printer, because NewDevNames records
  // whether the two are the same.
  std::string name = answer && !answer->printer.empty() ? ToUtf8(answer->printer.c_str()) : defaultName.value_or("");
  if (name.empty()) {
    t_dialogError = PDERR_NODEFAULTPRN;
    return 0;
  }
  std::optional<Queue> q = LoadQueue(name);
  if (!q) {
    t_dialogError = returnDefault ? PDERR_NODEFAULTPRN : PDERR_PRINTERNOTFOUND;
    return 0;
  }
  DEVMODEW dm = Defaults(*q);
  // GlobalSize gives 0 for a handle it does not know, so a dead or too small block is ignored and
  // the defaults stay.
  if (!returnDefault && dialog->hDevMode != nullptr && GlobalSize(dialog->hDevMode) >= sizeof(DEVMODEW)) {
    // The dialog starts from the settings it was given.
    if (const auto* given = static_cast<const DEVMODEW*>(GlobalLock(dialog->hDevMode))) {
      dm = Merge(*q, *given);
      GlobalUnlock(dialog->hDevMode);
    }
  }
  if (answer) {
    DEVMODEW chosen = dm;
    // Marks just what the answer sets; a duplex of 0 means that it sets none.
    chosen.dmFields = DM_COPIES | DM_COLLATE | (answer->duplex != 0 ? DM_DUPLEX : 0);
    chosen.dmCopies = answer->copies;
    chosen.dmCollate = answer->collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    chosen.dmDuplex = answer->duplex;
    // Merge starts again from the queue's defaults, so only these fields are taken from it.
    // Copying the whole result would lose the paper and tray of the given settings.
    const DEVMODEW merged = Merge(*q, chosen);
    dm.dmCopies = merged.dmCopies;
    dm.dmCollate = merged.dmCollate;
    if (answer->duplex != 0) dm.dmDuplex = merged.dmDuplex;
    // Cleared first, so flags left from the caller do not look like part of the answer.
    dialog->Flags &= ~(PD_PAGENUMS | PD_COLLATE);
    if (answer->fromPage != 0) {
      // Minimum and maximum are made a valid range first. With pages 1 to 10, an answer of 3 to 20
      // becomes 3 to 10, and from 5 with no end page becomes 5 to 5.
      const WORD low = std::max<WORD>(dialog->nMinPage, 1);
      const WORD high = std::max<WORD>(dialog->nMaxPage, low);
      dialog->nFromPage = std::clamp<WORD>(answer->fromPage, low, high);
      dialog->nToPage = std::clamp<WORD>(std::max(answer->toPage, answer->fromPage), dialog->nFromPage, high);
      dialog->Flags |= PD_PAGENUMS;
    }
    if ((dialog->Flags & PD_USEDEVMODECOPIESANDCOLLATE) != 0) {
      // The copies stay in the DEVMODE here, and nCopies is 1 so that they are not counted twice.
      dialog->nCopies = 1;
    } else {
      // The dialog itself then carries copies and collation.
      dialog->nCopies = static_cast<WORD>(dm.dmCopies);
      if (dm.dmCollate == DMCOLLATE_TRUE) dialog->Flags |= PD_COLLATE;
      // Reset for the same reason: nCopies and PD_COLLATE now carry the values.
      dm.dmCopies = 1;
      dm.dmCollate = DMCOLLATE_FALSE;
    }
  }
  // Both new blocks are made before the old ones are freed, so a failure leaves the caller's
  // handles valid.
  HGLOBAL devMode = NewBlock(&dm, sizeof dm);
  HGLOBAL devNames = devMode != nullptr ? NewDevNames(*q, defaultName && *defaultName == q->name) : nullptr;
  // Null when either allocation failed, since the second is tried only after the first succeeded.
  if (devNames == nullptr) {
    FreeHandle(devMode);
    t_dialogError = CDERR_DIALOGFAILURE;
    return 0;
  }
  FreeHandle(dialog->hDevMode);
  FreeHandle(dialog->hDevNames);
  // The caller now owns both blocks and frees them with GlobalFree.
  dialog->hDevMode = devMode;
  dialog->hDevNames = devNames;
  return 1;
}

DWORD CommDlgExtendedError() { return t_dialogError; }

HWND GetForegroundWindow() { return nullptr; }

// Returns the job number, or 0 with the last error and the message set.
int SubmitPostScriptJob(const WCHAR* printerName, const DEVMODEW* devMode, const char* path, const char* title) {
  // Drops an earlier message, so that LastPrintSystemMessage speaks of this call.
  t_printMessage.clear();
  if (path == nullptr || *path == 0) {
    Fail(ERROR_INVALID_PARAMETER, "No PostScript file was given.");
    return 0;
  }
  std::optional<Queue> q = LoadQueue(ToUtf8(printerName));
  if (!q) return 0;
  const DEVMODEW dm = devMode != nullptr ? Merge(*q, *devMode) : Defaults(*q);
  const bool marked = devMode != nullptr;
  // An option is sent only for a field the caller marked; the others are left to the queue's own
  // settings. The values come from dm, where Merge has limited them to what the queue offers.
  auto wants = [&](DWORD field) { return marked && (devMode->dmFields & field) != 0; };
  cups_option_t* options = nullptr;
  int count = 0;
  // Each call returns the new number of options and may move the array, so count and options must
  // be carried along together.
  count = lazy::cupsAddOption("document-format", "application/postscript", count, &options);
  if (wants(DM_COPIES)) count = lazy::cupsAddIntegerOption("copies", dm.dmCopies, count, &options);
  if (wants(DM_COLLATE)) {
    count = lazy::cupsAddOption("multiple-document-handling",
                          dm.dmCollate == DMCOLLATE_TRUE ? "separate-documents-collated-copies"
                                                         : "separate-documents-uncollated-copies",
                          count, &options);
  }
  // wants is true when any bit of the mask is set, so an identifier or a size alone leads here; dm
  // already names the resolved paper.
  if (wants(DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH)) {
    if (const Paper* p = PaperById(*q, dm.dmPaperSize)) count = lazy::cupsAddOption("media", p->keyword.c_str(), count, &options);
  }
  if (wants(DM_DEFAULTSOURCE)) {
    if (const Tray* t = TrayById(*q, dm.dmDefaultSource)) {
      // A PPD queue knows its trays by InputSlot choices, a queue read through IPP by media
      // sources.
      count = lazy::cupsAddOption(q->fromPpd ? "InputSlot" : "media-source", t->keyword.c_str(), count, &options);
    }
  }
  // Sent only to a queue that offers duplex, even if the caller marked the field.
  if (wants(DM_DUPLEX) && q->duplex) {
    const char* sides = dm.dmDuplex == DMDUP_VERTICAL     ? "two-sided-long-edge"
                        : dm.dmDuplex == DMDUP_HORIZONTAL ? "two-sided-short-edge"
                                                          : "one-sided";
    count = lazy::cupsAddOption("sides", sides, count, &options);
  }
  const char* jobTitle = title;
  if (jobTitle == nullptr) {
    // Without a title the job takes the file's name: /tmp/a.ps gives a.ps. An empty title is
    // passed on as it is.
    const char* slash = std::strrchr(path, '/');
    jobTitle = slash != nullptr ? slash + 1 : path;
  }
  const int job = lazy::cupsPrintFile2(CUPS_HTTP_DEFAULT, q->name.c_str(), path, jobTitle, count, options);
  // The options are freed whether or not the job was accepted.
  lazy::cupsFreeOptions(count, options);
  if (job <= 0) {
    FailFromCups("The print system refused the job for \"" + q->name + "\"");
    return 0;
  }
  return job;
}

std::string LastPrintSystemMessage() { return t_printMessage; }

namespace test {

// The same answer serves every later dialog until it is replaced or StopAnsweringPrintDialogs is
// called.
void AnswerPrintDialogs(const PrintDialogAnswer& answer) {
  std::lock_guard<std::mutex> lock(g_dialogMutex);
  g_answer = answer;
}

void StopAnsweringPrintDialogs() {
  std::lock_guard<std::mutex> lock(g_dialogMutex);
  g_answer.reset();
}

// Counts dialogs that met an answer, cancelled ones included.
long PrintDialogsShown() {
  std::lock_guard<std::mutex> lock(g_dialogMutex);
  return g_dialogsShown;
}

// The key must be the queue's name as the server reports it. The names show from the next time the
// queue is loaded, and an empty list brings back its own.
void SetTrayNames(const std::string& queue, const std::vector<std::u16string>& names) {
  std::lock_guard<std::mutex> lock(g_trayNamesMutex);
  if (names.empty()) {
    g_trayNames.erase(queue);
  } else {
    g_trayNames[queue] = names;
  }
}

// Handles opened and not yet closed, so a test can find one left open.
long OpenPrinterCount() {
  Printers& printers = ThePrinters();
  std::lock_guard<std::mutex> lock(printers.mutex);
  return static_cast<long>(printers.live.size());
}

}  // namespace test
}  // namespace win
