// The object layer's own state: Cos documents, their handle tables, and the
// document locks that keep each document to one thread at a time (qpdf's
// objects are not synchronised, and a document may be reached from more
// than one thread; two documents are independent and run in parallel).
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <boost/smart_ptr/intrusive_ptr.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <map>
#include <set>
#include <sys/single_threaded.h>
#include <vector>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/EngineInternal.h"
#include "engine/Limits.h"
#include "engine/cos/SerialTable.h"
#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelGeometryTypes.h"

namespace kestrel::engine::cos {

using limits::kMaxNestingDepth;

// Inside the layer errors are thrown as CosError; Run turns them into an
// engine error once the locks are released, so a frame handler never runs
// while a document is locked or from inside a catch of ours.
struct CosError {
  ASErrorCode code;
  std::string detail;  // what it is about, when the error names it
};
[[noreturn]] inline void Fail(ASErrorCode code) { throw CosError{code, {}}; }
[[noreturn]] inline void Fail(ASErrorCode code, std::string detail) { throw CosError{code, std::move(detail)}; }
// A real object of a float as the layer writes reals; a value that is not
// finite fails with kErrBadParameter.
QPDFObjectHandle RealObject(float value);
// 16.16 numbers as PDF numbers: FixedNumber writes an integer when the
// value is whole, else the shortest real (with a point) that is exact;
// FixedOf reads a number saturated at kFixedMin and kFixedMax, and answers
// 0x80000000 (kFixedNull) for a PDF null or anything not a number.
QPDFObjectHandle FixedReal(ASFixed value);
QPDFObjectHandle FixedNumber(ASFixed value);
ASFixed FixedOf(QPDFObjectHandle object);
// "object 12 0": how errors name an indirect object.
std::string NameOf(QPDFObjGen id);

// ---- Document locks ----
//
// Each engine document has one lock, shared by its Cos document; every
// operation on the document holds it. A lock is taken where a handle
// (PDDoc, CosDoc, CosObj, PDPage) is resolved to its document, and held by
// the calling thread until its outermost lock scope (Run, or a Scope) ends;
// nested scopes and a second resolution of the same document take nothing
// more. A document found closed once its lock is held is an unknown handle.
//
// Lock order: locks are ordered by creation (documents in the order they
// were opened or made). A thread holding locks takes a later one by waiting
// for it; operations where two documents meet (copying pages or objects,
// comparing objects, a key or value of another document) take both locks
// in that order before they start
// (HoldBoth), so two threads crossing the same two documents never
// deadlock. A lock earlier than one already held is only tried, for a
// bounded time, and fails with kErrDocumentBusy: that path is a client's
// callback reaching another document, never the engine's own work.
// Registries' own locks and the small locks of shared state are taken after
// document locks and never held while taking one; a file's or read
// stream's lock is held for that one operation on it.
// The mutex of a document lock. Every engine call takes its document's
// lock, nearly always free, so taking and giving it back is one atomic step
// each, inline; a thread that finds it taken sleeps until it is given back.
//
// While the process has only ever had one thread, as glibc's own mutex and
// libstdc++'s shared counts do, it takes and gives back the word with plain
// stores: no other thread can see it, and starting one orders what came
// before it.
class DocumentMutex {
 public:
  void lock() {
    if (__libc_single_threaded && state_.load(std::memory_order_relaxed) == kFree) {
      state_.store(kTaken, std::memory_order_relaxed);
      return;
    }
    int seen = kFree;
    if (!state_.compare_exchange_strong(seen, kTaken, std::memory_order_acquire, std::memory_order_relaxed)) {
      LockTaken(seen);
    }
  }
  bool try_lock() {
    int seen = kFree;
    return state_.compare_exchange_strong(seen, kTaken, std::memory_order_acquire, std::memory_order_relaxed);
  }
  // Tries until wait has passed; for the rare lock taken out of order.
  bool try_lock_for(std::chrono::milliseconds wait);
  void unlock() {
    if (__libc_single_threaded) {  // then no thread ever waited for it
      state_.store(kFree, std::memory_order_relaxed);
      return;
    }
    if (state_.exchange(kFree, std::memory_order_release) == kWaited) state_.notify_one();
  }

 private:
  static constexpr int kFree = 0;
  static constexpr int kTaken = 1;
  static constexpr int kWaited = 2;  // taken, and a thread may be asleep on it
  void LockTaken(int seen);
  std::atomic<int> state_{kFree};
};

class DocumentLock {
 public:
  DocumentLock();
  DocumentLock(const DocumentLock&) = delete;
  DocumentLock& operator=(const DocumentLock&) = delete;
  std::uint64_t Order() const { return order_; }
  DocumentMutex& Mutex() { return mutex_; }
  // The id of the open Cos document that uses this lock, 0 when none; set
  // and cleared under the lock, so what a holder of it reads is current.
  ASUns32 ServedCosDocument() const { return served_.load(std::memory_order_relaxed); }
  void Serve(ASUns32 cosId) { served_.store(cosId, std::memory_order_relaxed); }
  void StopServing(ASUns32 cosId) {
    if (served_.load(std::memory_order_relaxed) == cosId) served_.store(0, std::memory_order_relaxed);
  }

 private:
  friend void intrusive_ptr_add_ref(DocumentLock* lock) { lock->refs_.fetch_add(1, std::memory_order_relaxed); }
  friend void intrusive_ptr_release(DocumentLock* lock) {
    if (lock->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete lock;
  }

  std::atomic<long> refs_{0};
  std::atomic<ASUns32> served_{0};
  std::uint64_t order_;
  DocumentMutex mutex_;
};
// A reference to a lock: counted by hand, so the calling thread's record of
// held locks stays plain data, usable during the thread's own clean-up.
using LockRef = boost::intrusive_ptr<DocumentLock>;
inline LockRef NewDocumentLock() { return LockRef(new DocumentLock()); }

// Opens a lock scope on the calling thread; the outermost one releases, at
// its end, every lock taken inside it.
struct ThreadLocks;
class Scope {
 public:
  Scope() noexcept;
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  ThreadLocks* locks_;  // the calling thread's, looked up once
};

// Holds lock until the calling thread's outermost scope ends; nothing when
// it is held already. Fails with kErrDocumentBusy (see above), or throws
// std::logic_error outside any scope (an engine fault).
void Hold(DocumentLock& lock);
// Holds two locks, in lock order; either may be null.
void HoldBoth(const LockRef& x, const LockRef& y);
// Counts the events after which a live direct object's handle may answer
// another type: a handle ended, a document closed, a direct object made
// indirect. Never 0, so 0 can stand for no stamp. What Cos
// ObjGetTypeStamped and HandleEpoch hand out.
std::atomic<std::uint64_t>& HandleEpoch() noexcept;
inline void NoteHandlesChanged() noexcept { HandleEpoch().fetch_add(1, std::memory_order_acq_rel); }
class CosDocument;
// The calling thread's last found Cos document of this id, its lock held
// now; null when the thread found another one last or it has closed.
CosDocument* HoldLastFound(ASUns32 id);
// Remembers a document just found, whose lock the thread holds.
void RememberFound(ASUns32 id, DocumentLock& lock, CosDocument* document);

template <class Body>
auto Run(Body&& body) -> decltype(body()) {
  ASErrorCode code = kErrCosFailure;
  std::string detail;
  try {
    Scope scope;
    return body();
  } catch (const CosError& e) {
    code = e.code;
    detail = e.detail;
  } catch (const std::bad_alloc&) {
    code = kErrNoMemory;
  } catch (const std::exception&) {  // qpdf: damaged or unreadable objects
    code = kErrCosFailure;
  }
  Raise(code, detail);
}

struct ObjGenHash {
  std::size_t operator()(const QPDFObjGen& og) const {
    return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(static_cast<std::uint32_t>(og.getObj())) << 32) |
                                      static_cast<std::uint32_t>(og.getGen()));
  }
};

// The indirect objects known to hold a direct object. Nearly every one
// has none or one, so one is kept in place and only more go to the heap:
// a document's table holds an entry per handle, and each byte of an entry
// is paid for every handle of a large document.
class OwnerList {
 public:
  OwnerList() noexcept = default;
  OwnerList(const OwnerList& other) { Assign(other.begin(), other.end()); }
  OwnerList(OwnerList&& other) noexcept : one_(other.one_), state_(std::exchange(other.state_, kNone)) {}
  OwnerList& operator=(const OwnerList& other) {
    if (this != &other) {
      OwnerList copy(other);
      Swap(copy);
    }
    return *this;
  }
  OwnerList& operator=(OwnerList&& other) noexcept {
    OwnerList taken(std::move(other));
    Swap(taken);
    return *this;
  }
  OwnerList& operator=(const std::vector<QPDFObjGen>& owners) {
    OwnerList made;
    made.Assign(owners.data(), owners.data() + owners.size());
    Swap(made);
    return *this;
  }
  ~OwnerList() { delete More(); }

  const QPDFObjGen* begin() const { return state_ == kOne ? &one_ : state_ == kNone ? nullptr : More()->data(); }
  const QPDFObjGen* end() const { return begin() + size(); }
  std::size_t size() const { return state_ == kOne ? 1 : state_ == kNone ? 0 : More()->size(); }
  bool empty() const { return state_ == kNone; }
  const QPDFObjGen& operator[](std::size_t i) const { return begin()[i]; }
  void push_back(QPDFObjGen owner) {
    if (state_ == kNone) {
      one_ = owner;
      state_ = kOne;
      return;
    }
    if (state_ == kOne) {
      auto more = std::make_unique<std::vector<QPDFObjGen>>();
      more->reserve(4);
      more->push_back(one_);
      more->push_back(owner);
      state_ = reinterpret_cast<std::uintptr_t>(more.release());
      return;
    }
    More()->push_back(owner);
  }
  void clear() noexcept {
    delete More();
    state_ = kNone;
  }

 private:
  static constexpr std::uintptr_t kNone = 0;
  static constexpr std::uintptr_t kOne = 1;  // one_ holds it
  std::vector<QPDFObjGen>* More() const {
    return state_ > kOne ? reinterpret_cast<std::vector<QPDFObjGen>*>(state_) : nullptr;
  }
  void Assign(const QPDFObjGen* first, const QPDFObjGen* last) {
    for (; first != last; ++first) push_back(*first);
  }
  void Swap(OwnerList& other) noexcept {
    std::swap(one_, other.one_);
    std::swap(state_, other.state_);
  }
  QPDFObjGen one_;
  std::uintptr_t state_ = kNone;  // kNone, kOne, or the list of them all
};

// One handle of a document's table.
struct Entry {
  ASUns32 serial = 0;  // word b of the handle
  // A direct object's type, fixed for as long as its handle lives (an
  // indirect one's number may be given another object at any time).
  std::int16_t directType = kCosNull;
  // Where the entry is interned: by object number for an indirect object,
  // by the qpdf object itself (object's own) for a direct one.
  bool indirect = false;
  bool hex = false;
  QPDFObjectHandle object;
  QPDFObjGen objGen;
  // For a direct object: the indirect objects known to hold it, which an
  // edit of it changes (the trailer counts as Trailer()).
  OwnerList owners;
};
static_assert(sizeof(Entry) <= 48, "a document's table holds one entry per handle: keep it small");

// A document's entries, in blocks that never move. After the first two of
// 256 entries each block is twice the one before, so that a large table is
// a few large blocks rather than many small ones made among qpdf's own
// small objects, which a run of reads then walks further apart; an entry
// is made when its serial is first given out, so that the pages of a
// block's unused end are never touched.
class EntryTable {
 public:
  EntryTable() = default;
  EntryTable(const EntryTable&) = delete;
  EntryTable& operator=(const EntryTable&) = delete;
  ~EntryTable() {
    for (std::uint64_t serial = 1; serial < made_; ++serial) At(static_cast<ASUns32>(serial)).~Entry();
    for (Entry* block : blocks_) ::operator delete(block);
  }
  // The entry of a serial already made.
  Entry& At(ASUns32 serial) {
    const unsigned block = BlockOf(serial);
    return blocks_[block][serial - BlockStart(block)];
  }
  const Entry& At(ASUns32 serial) const {
    const unsigned block = BlockOf(serial);
    return blocks_[block][serial - BlockStart(block)];
  }
  // The entry of serial (not 0), made when it is the one after the last
  // made; serials are made in order, each at most once.
  Entry& Make(ASUns32 serial) {
    const unsigned block = BlockOf(serial);
    if (blocks_[block] == nullptr) {
      blocks_[block] = static_cast<Entry*>(::operator new(BlockSize(block) * sizeof(Entry)));
    }
    Entry* entry = &blocks_[block][serial - BlockStart(block)];
    if (serial >= made_) {
      new (entry) Entry();
      made_ = std::uint64_t{serial} + 1;
    }
    return *entry;
  }

 private:
  static constexpr unsigned kFirstBits = 8;  // the first block holds 256
  static constexpr unsigned kBlocks = 33 - kFirstBits;
  static unsigned BlockOf(ASUns32 serial) { return static_cast<unsigned>(std::bit_width(serial >> kFirstBits)); }
  static ASUns32 BlockStart(unsigned block) { return block == 0 ? 0 : ASUns32{1} << (kFirstBits + block - 1); }
  static std::size_t BlockSize(unsigned block) {
    return block == 0 ? std::size_t{1} << kFirstBits : std::size_t{BlockStart(block)};
  }
  std::array<Entry*, kBlocks> blocks_{};
  std::uint64_t made_ = 1;  // entries 1 to made_ - 1 are made
};

class CosDocument {
 public:
  CosDocument(ASUns32 id, std::unique_ptr<QPDF> pdf, PDDoc owner, LockRef lock);

  ASUns32 Id() const { return id_; }
  CosDoc Handle() const { return reinterpret_cast<CosDoc>(static_cast<std::uintptr_t>(id_)); }
  QPDF& Pdf() { return *pdf_; }
  PDDoc Owner() const { return owner_; }
  DocumentLock& Lock() const { return *lock_; }
  // Set, under the lock, when the document closes: a thread that was
  // waiting for the lock then finds it gone.
  bool closed = false;

  // The handle of an object of this document: the one it already has, or a
  // new one. Every PDF null gives the null object. holder is the entry the
  // object was read from: a direct object sits in what its holder sits in.
  CosObj Intern(QPDFObjectHandle object, const Entry* holder = nullptr);
  // The handle of a direct object just made, of type (not the null
  // object's): it has none yet, and nothing holds it.
  CosObj InternMade(QPDFObjectHandle object, ASInt32 type);
  // The entry of a handle number, or null.
  Entry* Find(ASUns32 serial);
  // The entry an object of this document is interned under, or null.
  Entry* FindByObject(QPDFObjectHandle& object);
  // Ends a handle; nothing when it is not live.
  void Forget(ASUns32 serial);
  // The bytes StringBytes hands out for a string's handle, made on first
  // use; they stay while the handle lives.
  const std::string& BytesOf(Entry& entry);
  long HandleCount() const { return liveHandles_; }

  // A new indirect object of the document holding object (a direct one),
  // marked changed. Numbered here rather than by qpdf, which reads every
  // object of the file to choose a number; the number follows every one
  // the file's table lists and every one made or taken since. A handle the
  // direct object had is the new object's from then on, and the handles of
  // direct objects inside it know they sit in it.
  QPDFObjectHandle MakeIndirect(QPDFObjectHandle object);
  // The number the next new object gets, without making one.
  int NextNumber();
  // Takes a number NextNumber gave for an object the file holds and the
  // document does not (an update's cross-reference stream), so that no
  // later object is given it; GiveBackNumber returns it when the file was
  // not written after all (nothing when a later number was taken since).
  void TakeNumber(int number);
  void GiveBackNumber(int number);

  // The record of changes: every slot that makes, changes or destroys an
  // object of the document marks it here, which also sets the owning
  // document's NeedsSave and IsModified flags. An update writes exactly the
  // objects marked since the document's bytes were read or last written.
  static QPDFObjGen Trailer() { return QPDFObjGen(0, 0); }  // no object has number 0
  void MarkChanged(QPDFObjGen object);
  // An object itself when indirect; else the objects known to hold it.
  void MarkChanged(const Entry& entry);
  void MarkChanged(QPDFObjectHandle& object);
  // value now also sits in what holder sits in: the direct objects inside
  // it that have handles learn their new owners, so that their edits mark
  // it. Costs nothing while no direct object has a handle.
  void Adopt(QPDFObjectHandle value, const Entry& holder);
  void Adopt(QPDFObjectHandle value, QPDFObjGen owner);
  // The same for a value whose own entry is at hand (null for a value with
  // no handle): it is not looked up again, and a scalar holds nothing more.
  void Adopt(const QPDFObjectHandle& value, Entry* own, const Entry& holder);
  // A direct value handed out as what holder (an indirect dictionary) would
  // hold under key, which it does not hold: reading it writes nothing, and
  // the first marked edit of it, or of anything inside it, stores it there
  // and takes out the keys in replaces, so that the edit is kept. While
  // holder's keys stay as they were, holder and key give the same value
  // again (made is not used then).
  CosObj InternUnplaced(QPDFObjectHandle holder, const std::string& key, QPDFObjectHandle made,
                        const std::vector<std::string>& replaces);
  // The state of the record of changes, and a return to it after an edit
  // failed part-way and undid its objects: what the edit marked is marked
  // no more, and the document's flags are as they were.
  struct ChangePoint {
    std::set<QPDFObjGen> changes;
    ASUns32 flags = 0;
  };
  ChangePoint PointOfChanges() const;
  void ReturnTo(const ChangePoint& point);
  const std::set<QPDFObjGen>& Changes() const { return changes_; }
  // Hands the record over to a save, which gives it back when it fails.
  std::set<QPDFObjGen> TakeChanges() { return std::exchange(changes_, {}); }
  void RestoreChanges(const std::set<QPDFObjGen>& changes) { changes_.insert(changes.begin(), changes.end()); }
  // The file as last written: the true size of its cross-reference table,
  // and whether an object is in it (in the table read at open, or added by
  // an update since). A trailer /Size more than twice the extent of the
  // table is damage, and is not believed.
  long long TableSize();
  bool InFile(QPDFObjGen object);
  // An update was written: the objects it added, and the table's new size.
  void NoteWritten(const std::vector<QPDFObjGen>& objects, long long size);
  // How many times a change was marked: what is worked out from the
  // document's objects (the index of its page labels) is good while this
  // stays put.
  std::uint64_t ChangeCount() const { return changeCount_; }
  // The objects the index of the page labels was read from (the catalog,
  // the tree's nodes and arrays, the labels): PageLabelChanges moves when a
  // change to one of them is marked, or to a direct object whose holders
  // are not known, so that other edits keep the index.
  void WatchPageLabels(std::unordered_set<QPDFObjGen, ObjGenHash> objects) { pageLabelObjects_ = std::move(objects); }
  std::uint64_t PageLabelChanges() const { return pageLabelChanges_; }
  // The flag word of the owning document, which outlives its Cos document.
  void SetChangeFlags(ASUns32* flags) { changeFlags_ = flags; }

  // The objects the engine's index of the pages stands on: the catalog,
  // the page tree's nodes and their /Kids. A slot that edits one of them
  // (NoteEdit) leaves word for the page list to rebuild its index before
  // its next answer (TakePageTreeEdit).
  void WatchPageTree(QPDFObjectHandle object) { pageTreeObjects_.insert(object.getObjectPtr()); }
  void UnwatchPageTree(QPDFObjectHandle object) { pageTreeObjects_.erase(object.getObjectPtr()); }
  void ClearPageTreeWatch() { pageTreeObjects_.clear(); }
  void NoteEdit(QPDFObjectHandle& object) {
    if (!pageTreeObjects_.empty() && pageTreeObjects_.count(object.getObjectPtr()) != 0) pageTreeEdited_ = true;
  }
  bool TakePageTreeEdit() { return std::exchange(pageTreeEdited_, false); }

  // What the property slots keep: whether a stream of the file is
  // Flate-compressed (once asked).
  std::optional<bool> flateStreams;
  // The bytes of one identifier of the trailer's pair (0 or 1) to hand out:
  // the ones handed out last when the value is the same. Each value stays
  // until the document closes, as a caller, also on another thread, may
  // still be reading one handed out earlier.
  const std::string& HandOutID(int part, std::string value);

 private:
  ASUns32 id_;
  std::unique_ptr<QPDF> pdf_;  // declared first: outlives the handles
  PDDoc owner_;
  LockRef lock_;
  ASUns32 nextSerial_ = 1;
  ASUns32* changeFlags_ = nullptr;
  std::set<QPDFObjGen> changes_;
  int nextNumber_ = 0;  // 0 until the first number is asked for
  long long tableSize_ = 0;  // 0 until first asked
  std::set<QPDFObjGen> written_;  // objects updates added to the file
  std::vector<std::unique_ptr<const std::string>> idBytes_[2];
  std::uint64_t changeCount_ = 0;
  std::unordered_set<QPDFObjGen, ObjGenHash> pageLabelObjects_;
  std::uint64_t pageLabelChanges_ = 0;
  void NoteLabelChange(QPDFObjGen object) {
    if (pageLabelObjects_.count(object) != 0) ++pageLabelChanges_;
  }
  // Values InternUnplaced handed out; their entries name them as owners by
  // the negative number -(index + 1).
  struct Unplaced {
    QPDFObjectHandle holder;
    std::string key;
    QPDFObjectHandle value;
    std::vector<std::pair<std::string, QPDFObjectHandle>> replaced;  // each key with what it held
  };
  std::vector<Unplaced> unplaced_;
  std::map<std::pair<QPDFObjGen, std::string>, std::size_t> unplacedIndex_;
  bool Stale(Unplaced& unplaced);
  // The owner an edit marks for an unplaced value: its holder, once the
  // value is stored there; none for a value its holder no longer stands for.
  std::optional<QPDFObjGen> Place(QPDFObjGen pseudo);
  void MarkOwner(QPDFObjGen owner);
  // The entries by serial: serials count up and are never reused, so a
  // serial's entry is found by its place, without a hash or a node of its
  // own. An ended handle leaves its place empty (serial 0).
  Entry& Slot(ASUns32 serial) { return entries_.At(serial); }
  const Entry& Slot(ASUns32 serial) const { return entries_.At(serial); }
  Entry& NewSlot(ASUns32 serial) { return entries_.Make(serial); }
  EntryTable entries_;
  long liveHandles_ = 0;
  std::unordered_map<QPDFObjGen, ASUns32, ObjGenHash> indirect_;
  // The direct objects' serials; read only through Direct(). The direct
  // objects made since it was last asked are put in it in one go, with
  // room made once for all of them, rather than one at a time while a run
  // of new objects is made (most are only ever found by their serial).
  SerialTable direct_;
  ASUns32 firstUnindexed_ = 0;  // the first of them, when there are any
  ASUns32 unindexed_ = 0;
  // What direct_ asks for the object of a serial in it.
  auto DirectObjects() const {
    return [this](ASUns32 serial) { return Slot(serial).object.getObjectPtr(); };
  }
  SerialTable& Direct() {
    if (unindexed_ != 0) IndexMade();
    return direct_;
  }
  void IndexMade();
  // No direct object has a handle.
  bool NoDirectHandles() const { return direct_.empty() && unindexed_ == 0; }
  std::unordered_map<ASUns32, std::unique_ptr<const std::string>> bytes_;  // by serial
  std::unordered_set<const QPDFObject*> pageTreeObjects_;
  bool pageTreeEdited_ = false;
};

// Documents of the layer, inside a lock scope: finding one holds its lock.
CosDocument* FindCosDocument(ASUns32 id);
CosDocument& GetCosDocument(CosDoc doc);  // fails with kErrBadParameter
CosDoc OpenCosDocument(std::unique_ptr<QPDF> pdf, PDDoc owner);
// The Cos document of a qpdf document; fails with kErrBadParameter.
CosDocument& CosDocumentOf(const QPDF& pdf);
// Closes a document: its handles die and it leaves the registry. Returns
// the caller's share of it (null when it was closed already), so that the
// caller chooses where it is freed.
std::shared_ptr<CosDocument> CloseCosDocument(CosDoc doc);
long CosDocumentCount();
long CosHandleCount();

// A handle looked up: the null object has neither document nor entry.
struct Resolved {
  CosDocument* doc = nullptr;
  Entry* entry = nullptr;
  bool IsNull() const { return entry == nullptr; }
};
// Fails with kErrCosInvalidObject for a dead or unknown handle.
Resolved Resolve(CosObj obj);
// The live object of a handle, or null for a dead or unknown one.
Entry* TryResolve(CosObj obj, CosDocument** doc = nullptr);
// An object that must belong to doc: the null object, or its live entry;
// kErrCosOtherDocument for a handle of another live document, whose
// objects are then not touched (nor its lock taken).
Resolved ResolveIn(CosDocument& doc, CosObj obj);
// The lock of the document of an object or of a Cos document, without
// holding it; null for the null object or an unknown document. For
// HoldBoth.
LockRef LockOf(CosObj obj);
LockRef LockOf(CosDoc doc);
// Holds the locks of the documents of two objects, in lock order.
inline void HoldDocumentsOf(CosObj x, CosObj y) { HoldBoth(LockOf(x), LockOf(y)); }

// The engine's type code of a qpdf object.
ASInt32 TypeOf(QPDFObjectHandle& object);
// The type of a handle's object: a direct one's without asking qpdf.
inline ASInt32 TypeOf(Entry& entry) { return entry.indirect ? TypeOf(entry.object) : entry.directType; }

// The order of two objects (negative, 0, positive), each with the id of the
// document its references belong to (0 for the null object).
int CompareObjects(ASUns32 dx, QPDFObjectHandle x, ASUns32 dy, QPDFObjectHandle y);

// The value of a number at the engine's single precision: a real's text
// read as a float (saturated at the float range), or an integer converted.
float NumberValue(QPDFObjectHandle& number);

// The text of an object as the engine writes it: qpdf's syntax, with the
// strings flagged hex in hex. Objects inside it that are indirect are
// written as references; an indirect object itself shows its value (a
// stream its dictionary).
std::string WriteObject(CosDocument& doc, QPDFObjectHandle object);

// Calls visit with each direct object inside root, root's own dictionary
// for a stream, each once; references are not followed. The walk keeps its
// own stack, so depth costs no recursion. visit returns false to stop.
void ForEachDirectInside(QPDFObjectHandle root, const std::function<bool(QPDFObjectHandle&)>& visit);

// Destroys an object of doc: the handles of it and of the direct objects
// inside it end; an indirect one is removed from the document (its number
// then reads as null) and recorded as changed.
void DestroyObject(CosDocument& doc, QPDFObjectHandle target);

// Whether value, stored inside target (a direct object), would make target
// contain itself: value is target, or holds it through direct objects.
// References close no such loop; they are legal PDF.
bool WouldHoldItself(QPDFObjectHandle value, const QPDFObjectHandle& target);

}  // namespace kestrel::engine::cos
