// The object layer's own state: Cos documents, their handle tables, and the
// one lock that serialises the layer (qpdf's objects are not synchronised,
// and a document may be reached from more than one thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <vector>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "EngineInternal.h"
#include "KestrelCosTypes.h"
#include "KestrelDocumentTypes.h"
#include "Limits.h"

namespace kestrel::engine::cos {

using limits::kMaxNestingDepth;

// Inside the layer errors are thrown as CosError; Run turns them into an
// engine error once the lock is released, so a frame handler never runs
// while the layer is locked or from inside a catch of ours.
struct CosError {
  ASErrorCode code;
};
[[noreturn]] inline void Fail(ASErrorCode code) { throw CosError{code}; }

std::recursive_mutex& LayerMutex();

template <class Body>
auto Run(Body&& body) -> decltype(body()) {
  ASErrorCode code = kErrCosFailure;
  try {
    std::lock_guard<std::recursive_mutex> lock(LayerMutex());
    return body();
  } catch (const CosError& e) {
    code = e.code;
  } catch (const std::bad_alloc&) {
    code = kErrNoMemory;
  } catch (const std::exception&) {  // qpdf: damaged or unreadable objects
    code = kErrCosFailure;
  }
  Raise(code);
}

struct ObjGenHash {
  std::size_t operator()(const QPDFObjGen& og) const {
    return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(static_cast<std::uint32_t>(og.getObj())) << 32) |
                                      static_cast<std::uint32_t>(og.getGen()));
  }
};

// One handle of a document's table.
struct Entry {
  ASUns32 serial = 0;  // word b of the handle
  QPDFObjectHandle object;
  // Where the entry is interned: by object number for an indirect object,
  // by the qpdf object itself for a direct one.
  bool indirect = false;
  QPDFObjGen objGen;
  const QPDFObject* identity = nullptr;
  // For a direct object: the indirect objects known to hold it, which an
  // edit of it changes (the trailer counts as kTrailer).
  std::vector<QPDFObjGen> owners;
  bool hex = false;
  // The bytes StringBytes hands out, made on first use.
  std::unique_ptr<std::string> bytes;
};

class CosDocument {
 public:
  CosDocument(ASUns32 id, std::unique_ptr<QPDF> pdf, PDDoc owner);

  ASUns32 Id() const { return id_; }
  CosDoc Handle() const { return reinterpret_cast<CosDoc>(static_cast<std::uintptr_t>(id_)); }
  QPDF& Pdf() { return *pdf_; }
  PDDoc Owner() const { return owner_; }

  // The handle of an object of this document: the one it already has, or a
  // new one. Every PDF null gives the null object. holder is the entry the
  // object was read from: a direct object sits in what its holder sits in.
  CosObj Intern(QPDFObjectHandle object, const Entry* holder = nullptr);
  // The entry of a handle number, or null.
  Entry* Find(ASUns32 serial);
  // The entry an object of this document is interned under, or null.
  Entry* FindByObject(QPDFObjectHandle& object);
  // Ends a handle; nothing when it is not live.
  void Forget(ASUns32 serial);
  long HandleCount() const { return static_cast<long>(entries_.size()); }

  // A new indirect object of the document holding object (a direct one),
  // marked changed unless mark is false. Numbered here rather than by qpdf, which reads every
  // object of the file to choose a number; the number follows every one
  // the file's table lists and every one made since.
  QPDFObjectHandle MakeIndirect(QPDFObjectHandle object, bool mark = true);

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
  const std::set<QPDFObjGen>& Changes() const { return changes_; }
  // Hands the record over to a save, which gives it back when it fails.
  std::set<QPDFObjGen> TakeChanges() { return std::exchange(changes_, {}); }
  void RestoreChanges(const std::set<QPDFObjGen>& changes) { changes_.insert(changes.begin(), changes.end()); }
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
  // Flate-compressed (once asked), and the identifiers last handed out.
  std::optional<bool> flateStreams;
  std::string idBytes[2];

 private:
  ASUns32 id_;
  std::unique_ptr<QPDF> pdf_;  // declared first: outlives the handles
  PDDoc owner_;
  ASUns32 nextSerial_ = 1;
  ASUns32* changeFlags_ = nullptr;
  std::set<QPDFObjGen> changes_;
  int nextNumber_ = 0;  // 0 until the first MakeIndirect
  std::unordered_map<ASUns32, Entry> entries_;
  std::unordered_map<QPDFObjGen, ASUns32, ObjGenHash> indirect_;
  std::unordered_map<const QPDFObject*, ASUns32> direct_;
  std::unordered_set<const QPDFObject*> pageTreeObjects_;
  bool pageTreeEdited_ = false;
};

// Documents of the layer; the callers hold the layer's lock.
CosDocument* FindCosDocument(ASUns32 id);
CosDocument& GetCosDocument(CosDoc doc);  // fails with kErrBadParameter
CosDoc OpenCosDocument(std::unique_ptr<QPDF> pdf, PDDoc owner);
// The Cos document of a qpdf document; fails with kErrBadParameter.
CosDocument& CosDocumentOf(const QPDF& pdf);
void CloseCosDocument(CosDoc doc);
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

// The engine's type code of a qpdf object.
ASInt32 TypeOf(QPDFObjectHandle& object);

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

}  // namespace kestrel::engine::cos
