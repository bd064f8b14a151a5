// Every call the library makes into .NET, with a callback that does what
// .NET code may do there: delete the object it was called for, close its
// document, terminate the library, throw, or (a read) answer null. Each ends
// with at most one pending exception, no crash and no engine frame left.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/documents/DocumentExports.h"
#include "model/framework/Strings.h"
#include "model/interop/CallbackClasses.h"
#include "model/interop/CallbackExports.h"
#include "model/interop/LibraryExports.h"
#include "model/interop/StreamExports.h"
#include "model/objects/NameTree.h"
#include "model/objects/NameTreeExports.h"
#include "model/objects/PDFContainerExports.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFObjectExports.h"
#include "model/objects/PDFStream.h"
#include "model/objects/PDFStreamExports.h"
#include "model/objects/PDFStringExports.h"
#include "tests/host/Delegates.h"
#include "tests/host/Host.h"
#include "tests/support/TestPdfs.h"
#include "tests/support/TestStreams.h"

namespace {

using host::Delegate;
using kestrel::CDocument;
using kestrel::CPDFObject;
using kestrel::test::Bytes;

// Null matters only where the callback returns a buffer, since Trigger merely reports it and the
// caller must act on the answer; the other four acts are carried out inside Trigger itself.
enum class Act { Delete, Close, Terminate, Throw, Null };

// Worded to finish the trace text "a callback that ...", so a failure reads, for example, "a
// dictionary walk: a callback that throws".
const char* Name(Act act) {
  switch (act) {
    case Act::Delete: return "deletes the object it was called for";
    case Act::Close: return "closes the document";
    case Act::Terminate: return "terminates the library";
    case Act::Throw: return "throws";
    case Act::Null: return "answers null";
  }
  return "";
}

template <class T>
T* Take() {
  // The cast is unchecked: the caller must name the type that the export just called has handed
  // over, and must take it before calling the next one.
  return static_cast<T*>(host::TakeProxy().object);
}

// One library and one document made through the exports, and what a case
// adds; whatever the callback removed is not removed again.
class Session {
 public:
  // The library is made before the document, and the destructor undoes them in the opposite order.
  // An empty path makes a new document; any other path opens that file.
  Session(Act act, const std::string& pdf) : act_(act) {
    CSharp_new_Library__SWIG_0();
    library = Take<kestrel::CLibrary>();
    if (pdf.empty()) {
      CSharp_new_Document__SWIG_0();
    } else {
      CSharp_new_Document__SWIG_1(host::Bstr(kestrel::framework::UTF8ToUTF16(pdf)));
    }
    doc = Take<CDocument>();
    // By default the Delete act removes the document. A case that tests another object replaces
    // this with Target().
    target = [this] { DeleteDocument(); };
  }
  ~Session() {
    // Runs newest first, so an object made from an earlier one goes before it, and all of them go
    // before the document and the library. After a Terminate act these deletes run with the
    // library already gone; the test discards what they report.
    for (auto it = cleanups_.rbegin(); it != cleanups_.rend(); ++it) (*it)();
    DeleteDocument();
    // Null here means the Terminate act has already deleted the library.
    if (library != nullptr) CSharp_delete_Library(library);
  }

  // Called by a callback the first time: does the case's act; true when a
  // read is to answer null.
  bool Trigger() {
    if (done_) return false;
    // Set before the act, because the act can itself lead to another callback, which must find the
    // work done. It also holds when the act throws: the next call returns false and behaves
    // normally.
    done_ = true;
    switch (act_) {
      case Act::Delete:
        // Runs while the library is still inside the call that led to this callback, possibly a
        // call on the very object being deleted.
        target();
        return false;
      case Act::Close:
        // Closing leaves the facade in place, so doc stays set and the destructor still deletes
        // it.
        if (doc != nullptr) CSharp_Document_Close(doc);
        return false;
      case Act::Terminate:
        // The member is cleared before the delete runs, so neither a nested call nor the
        // destructor can delete the library a second time.
        CSharp_delete_Library(std::exchange(library, nullptr));
        return false;
      case Act::Throw:
        throw std::runtime_error("callback failed");
      case Act::Null:
        return true;
    }
    return false;
  }
  bool Acted() const { return done_; }

  // An object the session deletes at its end unless the case's act did.
  template <class T>
  T* Keep(T* object, void (*deleter)(T*)) {
    // The flag is shared by the cleanup and by a later Target(). Whichever deletes the object
    // first settles it: Target's function clears the flag, and the cleanup then skips the deleted
    // object.
    auto alive = std::make_shared<bool>(true);
    cleanups_.push_back([object, deleter, alive] {
      if (*alive) deleter(object);
    });
    alive_.push_back(alive);
    lastAlive_ = alive;
    return object;
  }
  // Makes the last kept object the one the act deletes.
  template <class T>
  void Target(T* object, void (*deleter)(T*)) {
    // Takes the flag of the latest Keep(), so Target() must be called before anything else is
    // kept. It is copied into the closure, so later Keep() calls do not disturb it.
    auto alive = lastAlive_;
    target = [object, deleter, alive] {
      *alive = false;
      // The flag is already false at this point, so even if the deleter leads to an exception the
      // session will not delete the object again.
      deleter(object);
    };
  }

  kestrel::CLibrary* library = nullptr;
  CDocument* doc = nullptr;
  // What the Delete act calls; it is a member so that a case can replace it after construction.
  std::function<void()> target;

 private:
  void DeleteDocument() {
    if (doc != nullptr) CSharp_delete_Document(std::exchange(doc, nullptr));
  }

  Act act_;
  bool done_ = false;
  std::vector<std::function<void()>> cleanups_;
  std::vector<std::shared_ptr<bool>> alive_;
  std::shared_ptr<bool> lastAlive_;
};

// A .NET stream over memory whose every operation first lets the session act.
class ActingStream {
 public:
  // Only reads and writes trigger the act; length, seek and position just answer from data_ and
  // position_. The members are initialized in declaration order, so the buffer and the delegates
  // exist before the stream is connected to them.
  ActingStream(Session& session, Bytes data)
      : data_(std::move(data)),
        read_([this, &session](std::int32_t count) -> Bytes* {
          // A null answer happens only for Act::Null, and only on the first trigger; later reads
          // serve data.
          if (session.Trigger()) return nullptr;
          // Limits the read to what is left: with 10 bytes, position 8 and a count of 4, n is 2.
          // The next read gives an empty buffer, not null, which keeps the end of the data
          // distinct from a failed read.
          const std::size_t n = std::min<std::size_t>(data_.size() - position_, static_cast<std::size_t>(count));
          last_.assign(data_.begin() + static_cast<std::ptrdiff_t>(position_),
                       data_.begin() + static_cast<std::ptrdiff_t>(position_ + n));
          position_ += n;
          // The buffer returned belongs to this object and is overwritten by the next read.
          return &last_;
        }),
        write_([this, &session](Bytes* bytes) {
          session.Trigger();
          // The buffer grows only when the write passes its end, so writing after a seek back
          // overwrites bytes in place: 4 bytes at position 2 of a 10-byte buffer leave the size at
          // 10.
          if (position_ + bytes->size() > data_.size()) data_.resize(position_ + bytes->size());
          std::copy(bytes->begin(), bytes->end(), data_.begin() + static_cast<std::ptrdiff_t>(position_));
          position_ += bytes->size();
        }),
        length_([this] { return static_cast<std::int32_t>(data_.size()); }),
        seek_([this](std::int32_t at) { position_ = static_cast<std::size_t>(at); }),
        position_of_([this] { return static_cast<std::int32_t>(position_); }),
        stream(CSharp_new_CDotNetStreamFile()) {
    CSharp_CDotNetStreamFile_director_connect(stream, read_, write_, length_, seek_, position_of_, nullptr);
  }
  // The stream is deleted in the body, before the members are destroyed, so its delegates still
  // exist during the call.
  ~ActingStream() { CSharp_delete_CDotNetStreamFile(stream); }

 private:
  Bytes data_;
  Bytes last_;
  std::size_t position_ = 0;
  Delegate<Bytes*(std::int32_t)> read_;
  Delegate<void(Bytes*)> write_;
  Delegate<std::int32_t()> length_;
  Delegate<void(std::int32_t)> seek_;
  Delegate<std::int32_t()> position_of_;

 public:
  kestrel::CDotNetStreamFile* stream;
};

// A nozzle serving a few bytes, acting on its first read.
class ActingNozzle {
 public:
  explicit ActingNozzle(Session& session)
      : read_([this, &session](std::int32_t) -> Bytes* {
          if (session.Trigger()) return nullptr;
          // The requested count is ignored: the first read that gets this far serves four bytes,
          // and each later one an empty buffer that ends the data. A throw from Trigger() leaves
          // served_ false.
          last_ = served_ ? Bytes{} : Bytes{'d', 'a', 't', 'a'};
          served_ = true;
          return &last_;
        }) {
    CSharp_new_BaseInputNozzle();
    nozzle = Take<kestrel::BaseInputNozzle>();
    CSharp_BaseInputNozzle_director_connect(nozzle, read_, nullptr);
  }
  ~ActingNozzle() { CSharp_delete_BaseInputNozzle(nozzle); }

 private:
  Bytes last_;
  bool served_ = false;
  Delegate<Bytes*(std::int32_t)> read_;

 public:
  kestrel::BaseInputNozzle* nozzle = nullptr;
};

// A dictionary of the document with three entries.
kestrel::CPDFDict* NewDict(Session& s) {
  CSharp_new_PDFDict__SWIG_0(s.doc, 0);
  // The dictionary is the only object kept here, and so the latest one, which lets a caller pass
  // it to Target() straight away.
  auto* dict = s.Keep(Take<kestrel::CPDFDict>(), &CSharp_delete_PDFDict);
  // Several entries, so that a walk still has some ahead of it when the first visit acts.
  for (const char16_t* key : {u"A", u"B", u"C"}) {
    CSharp_new_PDFDict__SWIG_0(s.doc, 0);
    auto* value = Take<kestrel::CPDFDict>();
    CSharp_PDFDict_Put__SWIG_1(dict, host::Bstr(key), value);
    // The value's own facade is freed at once, leaving the session with just the dictionary to
    // clean up.
    CSharp_delete_PDFDict(value);
  }
  return dict;
}

// What .NET does with the objects an enumeration hands it: owns and frees them.
std::uint32_t Visited(Session& s, CPDFObject* key, CPDFObject* value) {
  // Both objects are freed before the trigger, because a throwing act would skip anything after it
  // and leak them.
  if (key != nullptr) CSharp_delete_PDFObject(key);
  if (value != nullptr) CSharp_delete_PDFObject(value);
  s.Trigger();
  return 1;
}

struct Kind {
  const char* name;
  // Lists only acts that suit the callback: Null appears just for cases whose callback is a read.
  std::vector<Act> acts;
  bool needsPages;  // the document is opened from a file of pages
  std::function<void(Session&, const std::string& dir)> run;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"a path save's cancel procedure",
       {Act::Delete, Act::Close, Act::Terminate, Act::Throw},
       true,
       [](Session& s, const std::string& dir) {
         NewDict(s);  // another holder of the document: deleting the facade saved leaves it open
         CSharp_new_CancelProc();
         auto* cancel = s.Keep(Take<kestrel::CCancelProc>(), &CSharp_delete_CancelProc);
         Delegate<std::uint32_t()> call([&s] {
           s.Trigger();
           return 0u;
         });
         CSharp_CancelProc_director_connect(cancel, call);
         // No Target() call was made, so the Delete act removes s.doc, the document this save is
         // running on.
         CSharp_Document_Save__SWIG_1(s.doc, 1, host::Bstr(kestrel::framework::UTF8ToUTF16(dir + "/out.pdf")), nullptr,
                                      cancel);
       }},
      {"a path save's progress monitor",
       {Act::Delete, Act::Close, Act::Terminate, Act::Throw},
       true,
       [](Session& s, const std::string& dir) {
         NewDict(s);
         CSharp_new_ProgressMonitor();
         auto* monitor = s.Keep(Take<kestrel::CProgressMonitor>(), &CSharp_delete_ProgressMonitor);
         Delegate<void(int)> setCurrentValue([&s](int) { s.Trigger(); });
         // Only the current-value slot is connected; the others stay null, so this is the one
         // monitor call that can act.
         CSharp_ProgressMonitor_director_connect(monitor, nullptr, nullptr, nullptr, setCurrentValue, nullptr, nullptr,
                                                 nullptr);
         CSharp_Document_Save__SWIG_1(s.doc, 1, host::Bstr(kestrel::framework::UTF8ToUTF16(dir + "/out.pdf")), monitor,
                                      nullptr);
       }},
      {"a stream save's stream and cancel procedure",
       {Act::Delete, Act::Close, Act::Terminate, Act::Throw},
       true,
       [](Session& s, const std::string&) {
         NewDict(s);
         // Starts empty and grows as the save writes. The stream and the cancel procedure share
         // one session, so whichever is called first performs the act and the other then behaves
         // normally.
         ActingStream out(s, {});
         CSharp_new_CancelProc();
         auto* cancel = s.Keep(Take<kestrel::CCancelProc>(), &CSharp_delete_CancelProc);
         Delegate<std::uint32_t()> call([&s] {
           s.Trigger();
           return 0u;
         });
         CSharp_CancelProc_director_connect(cancel, call);
         CSharp_Document_Save__SWIG_4(s.doc, 0x4001, out.stream, nullptr, cancel);
       }},
      {"a stream open's stream",
       {Act::Terminate, Act::Throw, Act::Null},
       true,
       [](Session& s, const std::string& dir) {
         const std::string bytes = testpdf::Read(dir + "/in.pdf");
         ActingStream in(s, Bytes(bytes.begin(), bytes.end()));
         // This is a second document, beside the one the session opened by path. A failed open
         // hands over no proxy, so there may be nothing to take; a successful one must be taken,
         // or the test's check for leftover proxies fails.
         if (CSharp_new_Document__SWIG_4(in.stream) == 0 && !host::Proxies().empty()) {
           s.Keep(Take<CDocument>(), &CSharp_delete_Document);
         }
       }},
      {"a dictionary walk",
       {Act::Delete, Act::Close, Act::Terminate, Act::Throw},
       false,
       [](Session& s, const std::string&) {
         kestrel::CPDFDict* dict = NewDict(s);
         // Must come before the enumeration procedure is kept, or the dictionary would be paired
         // with the procedure's flag. Delete then removes the dictionary while it is being walked.
         s.Target(dict, &CSharp_delete_PDFDict);
         CSharp_new_PDFObjectEnumProc();
         auto* proc = s.Keep(Take<kestrel::CPDFObjectEnumProc>(), &CSharp_delete_PDFObjectEnumProc);
         Delegate<std::uint32_t(CPDFObject*, CPDFObject*)> visit(
             [&s](CPDFObject* key, CPDFObject* value) { return Visited(s, key, value); });
         CSharp_PDFObjectEnumProc_director_connect(proc, visit);
         CSharp_PDFObject_EnumPDFObjects(dict, proc);
       }},
      {"a name tree walk",
       {Act::Delete, Act::Close, Act::Terminate, Act::Throw},
       false,
       [](Session& s, const std::string&) {
         CSharp_new_NameTree(s.doc);
         auto* tree = s.Keep(Take<kestrel::CNameTree>(), &CSharp_delete_NameTree);
         s.Target(tree, &CSharp_delete_NameTree);
         for (const char16_t* key : {u"a", u"b", u"c"}) {
           CSharp_new_PDFString__SWIG_4(host::Bstr(key), s.doc, 0, 0);
           auto* name = Take<kestrel::CPDFString>();
           // One string serves as both key and value, yet the walk hands over two pointers, which
           // Visited() frees separately.
           CSharp_NameTree_Put(tree, name, name);
           CSharp_delete_PDFObject(name);
         }
         CSharp_new_PDFObjectEnumProc();
         auto* proc = s.Keep(Take<kestrel::CPDFObjectEnumProc>(), &CSharp_delete_PDFObjectEnumProc);
         Delegate<std::uint32_t(CPDFObject*, CPDFObject*)> visit(
             [&s](CPDFObject* key, CPDFObject* value) { return Visited(s, key, value); });
         CSharp_PDFObjectEnumProc_director_connect(proc, visit);
         CSharp_NameTree_EnumEntries(tree, proc);
       }},
      {"a new stream's nozzle",
       {Act::Delete, Act::Close, Act::Terminate, Act::Throw, Act::Null},
       false,
       [](Session& s, const std::string&) {
         ActingNozzle nozzle(s);
         CSharp_new_PDFStream__SWIG_0(nozzle.nozzle, s.doc, nullptr, nullptr);
         // When the read fails no stream may be handed over, so the proxy list is checked before
         // taking from it.
         if (!host::Proxies().empty()) s.Keep(Take<kestrel::CPDFStream>(), &CSharp_delete_PDFStream);
       }},
      {"a stream's new data nozzle",
       {Act::Delete, Act::Close, Act::Terminate, Act::Throw, Act::Null},
       false,
       [](Session& s, const std::string&) {
         kestrel::CPDFStream* stream = nullptr;
         {
           // The scope ends the first nozzle before the acting one is made, so the replacement
           // below starts from a finished stream and only the second nozzle can trigger the act.
           kestrel::test::Nozzle first(kestrel::test::Nozzle::Serving("first"));
           CSharp_new_PDFStream__SWIG_0(first.nozzle, s.doc, nullptr, nullptr);
           stream = s.Keep(Take<kestrel::CPDFStream>(), &CSharp_delete_PDFStream);
         }
         // Delete removes the stream whose data is being replaced, from within the read that
         // supplies the new data.
         s.Target(stream, &CSharp_delete_PDFStream);
         ActingNozzle nozzle(s);
         CSharp_PDFStream_SetDataInternal(stream, nozzle.nozzle, nullptr, nullptr);
       }},
      {"a cancel procedure's call export",
       {Act::Terminate, Act::Throw},
       false,
       [](Session& s, const std::string&) {
         CSharp_new_CancelProc();
         auto* cancel = s.Keep(Take<kestrel::CCancelProc>(), &CSharp_delete_CancelProc);
         Delegate<std::uint32_t()> call([&s] {
           s.Trigger();
           return 1u;
         });
         CSharp_CancelProc_director_connect(cancel, call);
         // Calls the callback straight through its export, with no document operation around it,
         // so the export alone has to contain the failure.
         CSharp_CancelProc_Call(cancel);
       }},
      {"a report procedure's call export",
       {Act::Terminate, Act::Throw},
       false,
       [](Session& s, const std::string&) {
         CSharp_new_ReportProc();
         auto* report = s.Keep(Take<kestrel::CReportProc>(), &CSharp_delete_ReportProc);
         Delegate<void(int, win::BSTR, win::BSTR)> call([&s](int, win::BSTR, win::BSTR) { s.Trigger(); });
         CSharp_ReportProc_director_connect(report, call);
         CSharp_ReportProc_Call(report, 1, host::Bstr(u"message"), host::Bstr(u"text"));
       }},
      {"a progress monitor's text export",
       {Act::Terminate, Act::Throw},
       false,
       [](Session& s, const std::string&) {
         CSharp_new_ProgressMonitor();
         auto* monitor = s.Keep(Take<kestrel::CProgressMonitor>(), &CSharp_delete_ProgressMonitor);
         Delegate<void(win::BSTR)> setText([&s](win::BSTR) { s.Trigger(); });
         // Here only the last slot is connected, the one that the text export below reaches.
         CSharp_ProgressMonitor_director_connect(monitor, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 setText);
         CSharp_ProgressMonitor_SetText(monitor, host::Bstr(u"page 1"));
       }},
  };
  return kinds;
}

class CallbackReentry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is installed before any export is called, since both the exceptions and the new
    // objects are collected through it.
    host::Install();
    testpdf::Write(dir.File("in.pdf"), testpdf::Layout::Pages(12));
  }
  void TearDown() override { host::ReleaseProxies(); }
  testpdf::TempDir dir;
};

TEST_F(CallbackReentry, EveryCallIntoDotNetSurvivesWhatTheCallbackDoes) {
  const std::string folder = dir.File("");
  for (const Kind& kind : Kinds()) {
    for (const Act act : kind.acts) {
      SCOPED_TRACE(std::string(kind.name) + ": a callback that " + Name(act));
      bool acted = false;
      {
        // The session lives in an inner block so that its destructor has run before the checks on
        // the library and the frame depth below.
        Session session(act, kind.needsPages ? dir.File("in.pdf") : std::string());
        // Keeps a failure to open the document from being mistaken for the callback's.
        ASSERT_TRUE(host::NoPending());
        kind.run(session, folder);
        // Copied out because the session is gone when the value is checked.
        acted = session.Acted();
        // Taken while the session is alive, so what its destructor reports is not counted against
        // the callback.
        const std::vector<host::Pending> pending = host::TakePending();
        // The message is evaluated only when the check fails, when there are at least two entries,
        // so front() and back() are never called on an empty list.
        EXPECT_LE(pending.size(), 1u) << pending.front().message << " | " << pending.back().message;
        // A failed delegate or a thrown exception is reported; nothing else stands in for it.
        if (act == Act::Null) {
          // An assertion, not an expectation, because the next line reads the first entry.
          ASSERT_EQ(pending.size(), 1u);
          EXPECT_EQ(pending[0].kind, host::Kind::ArgumentNull);
        }
        if (act == Act::Throw) {
          EXPECT_EQ(pending.size(), 1u);
        }
        EXPECT_TRUE(host::Proxies().empty());  // nothing handed over beside the failure
      }
      // Without this, leftovers would fail the NoPending() check of the next case.
      host::TakePending();  // what cleaning up after a terminated library reports
      // Guards against a case that passes only because its callback never ran.
      EXPECT_TRUE(acted) << "the callback was never called";
      // Holds for every act: either the Terminate act or the session's destructor has deleted the
      // library.
      EXPECT_FALSE(kestrel::CLibrary::Initialized());
      EXPECT_EQ(kestrel::test::FrameDepth(), 0);
    }
  }
}

}  // namespace
