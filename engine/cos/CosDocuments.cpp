// Cos documents and their handle tables: how a CosObj names an object, how
// one object keeps one handle, and how handles end.
#include <algorithm>
#include <limits>
#include <unordered_set>
#include <vector>

#include "engine/Handles.h"
#include "engine/cos/CosInternal.h"
#include "engine/documents/Documents.h"

namespace kestrel::engine::cos {
namespace {

// Free offsets are chosen by hand in several catalogue areas; two slots on
// one offset would silently replace each other in the table.
struct SlotPlace {
  unsigned table;
  unsigned offset;
};
constexpr SlotPlace kSlotPlaces[] = {
#define KESTREL_SLOT_PLACE(table, offset, name, result, params) {static_cast<unsigned>(TableId::table), offset},
    KESTREL_SLOTS(KESTREL_SLOT_PLACE)
#undef KESTREL_SLOT_PLACE
};
constexpr bool SlotPlacesAreUnique() {
  constexpr auto n = sizeof(kSlotPlaces) / sizeof(kSlotPlaces[0]);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (kSlotPlaces[i].table == kSlotPlaces[j].table && kSlotPlaces[i].offset == kSlotPlaces[j].offset) return false;
    }
  }
  return true;
}
static_assert(SlotPlacesAreUnique(), "two catalogue slots share a table offset");

// The registry of Cos documents; its lock is held only to find, add or
// remove one. Each document is guarded by its own lock.
struct Layer {
  std::mutex mutex;
  // Document ids count up and are never reused; 0 is the null object's.
  ASUns32 lastId = 0;
  std::unordered_map<ASUns32, std::shared_ptr<CosDocument>> documents;
};

Layer& TheLayer() { return Lasting<Layer>(); }

std::shared_ptr<CosDocument> Registered(ASUns32 id) {
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> lock(layer.mutex);
  auto found = layer.documents.find(id);
  return found == layer.documents.end() ? nullptr : found->second;
}

std::shared_ptr<CosDocument> Registered(CosDoc doc) {
  const auto id = reinterpret_cast<std::uintptr_t>(doc);
  if (id == 0 || id > std::numeric_limits<ASUns32>::max()) return nullptr;
  return Registered(static_cast<ASUns32>(id));
}

}  // namespace

CosDocument::CosDocument(ASUns32 id, std::unique_ptr<QPDF> pdf, PDDoc owner, LockRef lock)
    : id_(id), pdf_(std::move(pdf)), owner_(owner), lock_(std::move(lock)) {}

namespace {

void AddOwner(Entry& entry, QPDFObjGen owner) {
  if (std::find(entry.owners.begin(), entry.owners.end(), owner) == entry.owners.end()) entry.owners.push_back(owner);
}

// What holds the objects read from holder: holder itself when indirect.
void AddOwners(Entry& entry, const Entry& holder) {
  if (&entry == &holder) return;
  if (holder.indirect) {
    AddOwner(entry, holder.objGen);
  } else {
    for (const QPDFObjGen& owner : holder.owners) AddOwner(entry, owner);
  }
}

}  // namespace

int CosDocument::NextNumber() {
  if (nextNumber_ == 0) {
    const long long next = std::max(1LL, TableSize());
    if (next > std::numeric_limits<int>::max()) Fail(kErrCosHandlesExhausted);
    nextNumber_ = static_cast<int>(next);
  }
  // Numbers qpdf gave objects it made itself are taken.
  for (;; ++nextNumber_) {
    if (nextNumber_ == std::numeric_limits<int>::max()) Fail(kErrCosHandlesExhausted);
    if (pdf_->getObject(QPDFObjGen(nextNumber_, 0)).isNull()) return nextNumber_;
  }
}

void CosDocument::TakeNumber(int number) {
  if (number > 0) nextNumber_ = std::max(nextNumber_, number + 1);
}

void CosDocument::GiveBackNumber(int number) {
  if (number > 0 && nextNumber_ == number + 1) nextNumber_ = number;
}

QPDFObjectHandle CosDocument::MakeIndirect(QPDFObjectHandle object) {
  if (object.isIndirect()) Fail(kErrBadParameter);
  const QPDFObjGen og(NextNumber(), 0);
  const QPDFObject* identity = object.getObjectPtr();
  pdf_->replaceObject(og, object);
  TakeNumber(og.getObj());
  MarkChanged(og);
  QPDFObjectHandle made = pdf_->getObject(og);
  // qpdf gives the direct object the new number and shares its value with
  // the indirect one: its handle, and those of the direct objects inside
  // it, now name what sits in the new object, whose edits must mark it.
  if (!NoDirectHandles()) {
    if (const ASUns32 serial = Direct().Find(identity, DirectObjects()); serial != 0) {
      indirect_.emplace(og, serial);
      direct_.Erase(identity, DirectObjects());  // while the entry still holds the direct object
      Entry& entry = Slot(serial);
      // From now on the handle names an indirect object, whose type an edit
      // of its number may change.
      NoteHandlesChanged();
      entry.indirect = true;
      entry.objGen = og;
      entry.directType = kCosNull;
      entry.owners.clear();
      entry.object = made;
    }
    ForEachDirectInside(made, [&](QPDFObjectHandle& inner) {
      if (Entry* entry = FindByObject(inner)) AddOwner(*entry, og);
      return true;
    });
  }
  return made;
}

long long CosDocument::TableSize() {
  if (tableSize_ == 0) {
    long long extent = 1;  // object 0 heads every table
    for (const auto& [og, entry] : pdf_->getXRefTable()) extent = std::max<long long>(extent, og.getObj() + 1LL);
    long long size = extent;
    QPDFObjectHandle given = pdf_->getTrailer().getKey("/Size");
    if (given.isInteger() && given.getIntValue() > extent && given.getIntValue() / 2 <= extent) {
      size = given.getIntValue();
    }
    tableSize_ = size;
  }
  return tableSize_;
}

bool CosDocument::InFile(QPDFObjGen object) {
  return written_.count(object) != 0 || pdf_->getXRefTable().count(object) != 0;
}

void CosDocument::NoteWritten(const std::vector<QPDFObjGen>& objects, long long size) {
  written_.insert(objects.begin(), objects.end());
  tableSize_ = std::max(TableSize(), size);
}

const std::string& CosDocument::HandOutID(int part, std::string value) {
  auto& kept = idBytes_[part];
  if (kept.empty() || *kept.back() != value) kept.push_back(std::make_unique<const std::string>(std::move(value)));
  return *kept.back();
}

void CosDocument::MarkOwner(QPDFObjGen owner) {
  if (owner.getObj() < 0) {
    const std::optional<QPDFObjGen> placed = Place(owner);
    if (!placed) return;
    owner = *placed;
  }
  NoteLabelChange(owner);
  changes_.insert(owner);
}

void CosDocument::MarkChanged(QPDFObjGen object) {
  ++changeCount_;
  MarkOwner(object);
  if (changeFlags_ != nullptr) *changeFlags_ |= kDocNeedsSave | kDocIsModified;
}

void CosDocument::MarkChanged(const Entry& entry) {
  ++changeCount_;
  if (entry.indirect) {
    MarkOwner(entry.objGen);
  } else {
    if (entry.owners.empty()) ++pageLabelChanges_;
    // By index: placing an unplaced owner may add the holder to the list.
    for (std::size_t i = 0; i < entry.owners.size(); ++i) MarkOwner(entry.owners[i]);
  }
  if (changeFlags_ != nullptr) *changeFlags_ |= kDocNeedsSave | kDocIsModified;
}

bool CosDocument::Stale(Unplaced& unplaced) {
  if (!unplaced.holder.isDictionary()) return true;
  QPDFObjectHandle current = unplaced.holder.getKey(unplaced.key);
  if (current.isSameObjectAs(unplaced.value)) return false;  // placed
  if (!current.isNull()) return true;
  for (auto& [key, was] : unplaced.replaced) {
    QPDFObjectHandle now = unplaced.holder.getKey(key);
    if (was.isNull() ? !now.isNull() : !now.isSameObjectAs(was)) return true;
  }
  return false;
}

std::optional<QPDFObjGen> CosDocument::Place(QPDFObjGen pseudo) {
  const std::size_t index = static_cast<std::size_t>(-static_cast<long long>(pseudo.getObj())) - 1;
  if (index >= unplaced_.size()) return std::nullopt;
  Unplaced& unplaced = unplaced_[index];
  if (Stale(unplaced)) return std::nullopt;
  const QPDFObjGen holder = unplaced.holder.getObjGen();
  if (unplaced.holder.getKey(unplaced.key).isSameObjectAs(unplaced.value)) return holder;
  unplaced.holder.replaceKey(unplaced.key, unplaced.value);
  for (const auto& replaced : unplaced.replaced) {
    if (unplaced.holder.hasKey(replaced.first)) unplaced.holder.removeKey(replaced.first);
  }
  Adopt(unplaced.value, holder);
  return holder;
}

CosObj CosDocument::InternUnplaced(QPDFObjectHandle holder, const std::string& key, QPDFObjectHandle made,
                                   const std::vector<std::string>& replaces) {
  if (!holder.isIndirect() || !holder.isDictionary() || made.isIndirect()) Fail(kErrBadParameter);
  const auto lookup = std::make_pair(holder.getObjGen(), key);
  std::size_t index = 0;
  auto found = unplacedIndex_.find(lookup);
  if (found != unplacedIndex_.end() && !Stale(unplaced_[found->second])) {
    index = found->second;
  } else {
    if (unplaced_.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) Fail(kErrCosHandlesExhausted);
    Unplaced unplaced{holder, key, made, {}};
    for (const std::string& replaced : replaces) unplaced.replaced.emplace_back(replaced, holder.getKey(replaced));
    unplaced_.push_back(std::move(unplaced));
    index = unplaced_.size() - 1;
    unplacedIndex_[lookup] = index;
  }
  Entry owner;
  owner.owners.push_back(QPDFObjGen(-static_cast<int>(index) - 1, 0));
  return Intern(unplaced_[index].value, &owner);
}

CosDocument::ChangePoint CosDocument::PointOfChanges() const {
  return ChangePoint{changes_, changeFlags_ == nullptr ? 0 : *changeFlags_ & (kDocNeedsSave | kDocIsModified)};
}

void CosDocument::ReturnTo(const ChangePoint& point) {
  changes_ = point.changes;
  // What was worked out meanwhile is read again.
  ++changeCount_;
  ++pageLabelChanges_;
  if (changeFlags_ != nullptr) *changeFlags_ = (*changeFlags_ & ~(kDocNeedsSave | kDocIsModified)) | point.flags;
}

void CosDocument::MarkChanged(QPDFObjectHandle& object) {
  if (object.isIndirect()) {
    MarkChanged(object.getObjGen());
  } else if (Entry* entry = FindByObject(object)) {
    MarkChanged(*entry);
  } else {
    ++changeCount_;
    ++pageLabelChanges_;
    if (changeFlags_ != nullptr) *changeFlags_ |= kDocNeedsSave | kDocIsModified;
  }
}

void CosDocument::Adopt(QPDFObjectHandle value, const Entry& holder) {
  if (NoDirectHandles() || value.isIndirect()) return;
  auto adopt = [&](QPDFObjectHandle& inner) {
    if (Entry* entry = FindByObject(inner)) AddOwners(*entry, holder);
    return true;
  };
  adopt(value);
  ForEachDirectInside(value, adopt);
}

void CosDocument::Adopt(const QPDFObjectHandle& value, Entry* own, const Entry& holder) {
  if (own == nullptr) {
    Adopt(value, holder);
    return;
  }
  if (own->indirect) return;
  AddOwners(*own, holder);
  if (own->directType != kCosArray && own->directType != kCosDict) return;
  ForEachDirectInside(value, [&](QPDFObjectHandle& inner) {
    if (Entry* entry = FindByObject(inner)) AddOwners(*entry, holder);
    return true;
  });
}

void CosDocument::Adopt(QPDFObjectHandle value, QPDFObjGen owner) {
  Entry holder;
  holder.indirect = true;
  holder.objGen = owner;
  Adopt(value, holder);
}

CosObj CosDocument::Intern(QPDFObjectHandle object, const Entry* holder) {
  const bool indirect = object.isIndirect();
  // A direct object is known by qpdf's own object, the one every handle of
  // it shares (what isSameObjectAs compares).
  const QPDFObject* identity = indirect ? nullptr : object.getObjectPtr();
  std::size_t place = 0;  // in direct_, found once
  if (identity != nullptr) {
    // Looked up before qpdf is asked its type: a value read again is the
    // common case, and its entry knows the type. A PDF null is never in
    // the table, so it is still found to be null below.
    place = Direct().Place(identity, DirectObjects());
    if (const ASUns32 serial = direct_.Serial(place); serial != 0) {
      if (holder != nullptr) AddOwners(Slot(serial), *holder);
      return CosObj{id_, serial};
    }
  }
  const ASInt32 type = TypeOf(object);
  if (type == kCosNull) return CosObj{};
  if (!indirect && identity == nullptr) Fail(kErrCosFailure);
  const QPDFObjGen objGen = indirect ? object.getObjGen() : QPDFObjGen();
  if (indirect) {
    if (auto found = indirect_.find(objGen); found != indirect_.end()) return CosObj{id_, found->second};
  }
  // Serials count up and are never reused; 0 is the null object's.
  if (nextSerial_ == 0) Fail(kErrCosHandlesExhausted);
  const ASUns32 serial = nextSerial_;
  Entry& entry = NewSlot(serial);
  entry.serial = serial;
  entry.object = std::move(object);  // not used below
  entry.indirect = indirect;
  entry.objGen = objGen;
  entry.directType = static_cast<std::int16_t>(indirect ? kCosNull : type);
  try {
    if (!indirect && holder != nullptr) AddOwners(entry, *holder);
    if (indirect) {
      indirect_.emplace(objGen, serial);
    } else {
      direct_.Fill(place, serial);  // nothing above changed direct_
    }
  } catch (...) {
    entry = Entry();
    throw;
  }
  ++nextSerial_;
  ++liveHandles_;
  return CosObj{id_, serial};
}

CosObj CosDocument::InternMade(QPDFObjectHandle object, ASInt32 type) {
  if (object.getObjectPtr() == nullptr) Fail(kErrCosFailure);
  if (nextSerial_ == 0) Fail(kErrCosHandlesExhausted);
  // A live handle keeps its object alive, so a new object has none yet and
  // is put in the direct table later, by IndexMade.
  const ASUns32 serial = nextSerial_;
  Entry& entry = NewSlot(serial);
  entry.serial = serial;
  entry.object = std::move(object);
  entry.directType = static_cast<std::int16_t>(type);
  if (unindexed_ == 0) firstUnindexed_ = serial;
  ++unindexed_;
  ++nextSerial_;
  ++liveHandles_;
  return CosObj{id_, serial};
}

void CosDocument::IndexMade() {
  // Room first: when memory runs out nothing has changed.
  direct_.Reserve(direct_.size() + unindexed_, DirectObjects());
  // Every serial from the first made one on: those Intern added meanwhile
  // are found in the table already, and ended ones are skipped.
  const std::uint64_t end = nextSerial_ == 0 ? std::uint64_t{1} << 32 : nextSerial_;
  for (std::uint64_t next = firstUnindexed_; next < end; ++next) {
    const auto serial = static_cast<ASUns32>(next);
    Entry& entry = Slot(serial);
    if (entry.serial != serial || entry.indirect) continue;
    const QPDFObject* identity = entry.object.getObjectPtr();
    const std::size_t place = direct_.Place(identity, DirectObjects());
    if (direct_.Serial(place) == 0) direct_.Fill(place, serial);
  }
  unindexed_ = 0;
  firstUnindexed_ = 0;
}

Entry* CosDocument::Find(ASUns32 serial) {
  if (serial == 0 || (nextSerial_ != 0 && serial >= nextSerial_)) return nullptr;
  Entry& entry = Slot(serial);
  return entry.serial == serial ? &entry : nullptr;
}

Entry* CosDocument::FindByObject(QPDFObjectHandle& object) {
  if (object.isIndirect()) {
    auto found = indirect_.find(object.getObjGen());
    return found == indirect_.end() ? nullptr : Find(found->second);
  }
  const ASUns32 serial = Direct().Find(object.getObjectPtr(), DirectObjects());
  return serial == 0 ? nullptr : Find(serial);
}

void CosDocument::Forget(ASUns32 serial) {
  Entry* entry = Find(serial);
  if (entry == nullptr) return;
  if (entry->indirect) {
    indirect_.erase(entry->objGen);
  } else {
    // A direct handle's object is never replaced: it is still the one
    // the entry was interned under.
    Direct().Erase(entry->object.getObjectPtr(), DirectObjects());
  }
  if (!bytes_.empty()) bytes_.erase(serial);
  *entry = Entry();
  --liveHandles_;
  NoteHandlesChanged();
}

const std::string& CosDocument::BytesOf(Entry& entry) {
  std::unique_ptr<const std::string>& bytes = bytes_[entry.serial];
  if (!bytes) bytes = std::make_unique<const std::string>(entry.object.getStringValue());
  return *bytes;
}

CosDocument* FindCosDocument(ASUns32 id) {
  if (CosDocument* last = HoldLastFound(id)) return last;
  std::shared_ptr<CosDocument> document = Registered(id);
  if (document == nullptr) return nullptr;
  Hold(document->Lock());
  // Closed while this thread waited: the registry no longer holds it, and
  // this reference is the last.
  if (document->closed) return nullptr;
  RememberFound(id, document->Lock(), document.get());
  return document.get();  // the registry keeps it while the lock is held
}

CosDocument& GetCosDocument(CosDoc doc) {
  const auto id = reinterpret_cast<std::uintptr_t>(doc);
  CosDocument* document =
      id == 0 || id > std::numeric_limits<ASUns32>::max() ? nullptr : FindCosDocument(static_cast<ASUns32>(id));
  if (document == nullptr) Fail(kErrBadParameter);
  return *document;
}

CosDocument& CosDocumentOf(const QPDF& pdf) {
  // The caller holds the document's lock, so it stays registered.
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> guard(layer.mutex);
  for (const auto& [id, document] : layer.documents) {
    if (&document->Pdf() == &pdf) return *document;
  }
  Fail(kErrBadParameter);
}

CosDoc OpenCosDocument(std::unique_ptr<QPDF> pdf, PDDoc owner) {
  // A document's Cos document shares its lock, which the caller holds.
  Document* engineDocument = FindDocument(owner);
  LockRef lock = engineDocument != nullptr ? engineDocument->lock : NewDocumentLock();
  if (engineDocument == nullptr) Hold(*lock);
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> guard(layer.mutex);
  if (layer.lastId == std::numeric_limits<ASUns32>::max()) Fail(kErrCosHandlesExhausted);
  const ASUns32 id = layer.lastId + 1;
  auto document = std::make_shared<CosDocument>(id, std::move(pdf), owner, std::move(lock));
  if (engineDocument != nullptr) document->SetChangeFlags(&engineDocument->flags);
  const CosDoc handle = document->Handle();
  document->Lock().Serve(id);
  layer.documents.emplace(id, std::move(document));
  layer.lastId = id;
  return handle;
}

std::shared_ptr<CosDocument> CloseCosDocument(CosDoc doc) {
  std::shared_ptr<CosDocument> document = Registered(doc);
  if (document == nullptr) return nullptr;
  Hold(document->Lock());
  if (document->closed) return nullptr;
  document->closed = true;
  NoteHandlesChanged();  // every handle of it reads as null from here
  document->Lock().StopServing(document->Id());
  {
    Layer& layer = TheLayer();
    std::lock_guard<std::mutex> guard(layer.mutex);
    layer.documents.erase(document->Id());
  }
  // Its handles end with it; they are released before its qpdf document,
  // with the caller's share unless another thread still holds a reference.
  return document;
}

long CosDocumentCount() {
  Layer& layer = TheLayer();
  std::lock_guard<std::mutex> guard(layer.mutex);
  return static_cast<long>(layer.documents.size());
}

long CosHandleCount() {
  std::vector<std::shared_ptr<CosDocument>> documents;
  {
    Layer& layer = TheLayer();
    std::lock_guard<std::mutex> guard(layer.mutex);
    for (const auto& [id, document] : layer.documents) documents.push_back(document);
  }
  long count = 0;
  for (const auto& document : documents) {
    Scope scope;  // one document at a time
    Hold(document->Lock());
    if (!document->closed) count += document->HandleCount();
  }
  return count;
}

Entry* TryResolve(CosObj obj, CosDocument** doc) {
  CosDocument* document = FindCosDocument(obj.a);
  Entry* entry = document == nullptr ? nullptr : document->Find(obj.b);
  if (doc != nullptr) *doc = entry == nullptr ? nullptr : document;
  return entry;
}

Resolved Resolve(CosObj obj) {
  if (obj.a == 0 && obj.b == 0) return {};
  CosDocument* document = nullptr;
  Entry* entry = TryResolve(obj, &document);
  if (entry == nullptr) Fail(kErrCosInvalidObject);
  return {document, entry};
}

Resolved ResolveIn(CosDocument& doc, CosObj obj) {
  if (obj.a == 0 && obj.b == 0) return {};
  // Another document's object, dead or alive, is not looked at: that would
  // take its lock.
  if (obj.a != doc.Id()) Fail(obj.a != 0 && Registered(obj.a) != nullptr ? kErrCosOtherDocument : kErrCosInvalidObject);
  // The document is at hand: held (nothing when this thread holds it
  // already, as its callers do), it need not be looked up again.
  Hold(doc.Lock());
  Entry* entry = doc.closed ? nullptr : doc.Find(obj.b);
  if (entry == nullptr) Fail(kErrCosInvalidObject);
  return {&doc, entry};
}

LockRef LockOf(CosObj obj) {
  std::shared_ptr<CosDocument> document = obj.a == 0 ? nullptr : Registered(obj.a);
  return document == nullptr ? nullptr : LockRef(&document->Lock());
}

LockRef LockOf(CosDoc doc) {
  std::shared_ptr<CosDocument> document = Registered(doc);
  return document == nullptr ? nullptr : LockRef(&document->Lock());
}

ASInt32 TypeOf(QPDFObjectHandle& object) {
  switch (object.getTypeCode()) {
    case ::ot_integer:
      return kCosInteger;
    case ::ot_real:
      return kCosReal;
    case ::ot_boolean:
      return kCosBoolean;
    case ::ot_name:
      return kCosName;
    case ::ot_string:
      return kCosString;
    case ::ot_dictionary:
      return kCosDict;
    case ::ot_array:
      return kCosArray;
    case ::ot_stream:
      return kCosStream;
    default:  // null, and what only content streams or qpdf itself hold
      return kCosNull;
  }
}

void ForEachDirectInside(QPDFObjectHandle root, const std::function<bool(QPDFObjectHandle&)>& visit) {
  std::vector<QPDFObjectHandle> stack;
  std::unordered_set<const QPDFObject*> seen;  // a direct object may be stored twice
  auto push = [&](QPDFObjectHandle child) {
    if (!child.isIndirect() && seen.insert(child.getObjectPtr()).second) stack.push_back(child);
  };
  if (root.isStream()) {
    push(root.getDict());
  } else if (root.isArray()) {
    for (auto& item : root.aitems()) push(item);
  } else if (root.isDictionary()) {
    for (auto& item : root.ditems()) push(item.second);
  }
  while (!stack.empty()) {
    QPDFObjectHandle object = stack.back();
    stack.pop_back();
    if (!visit(object)) return;
    if (object.isArray()) {
      for (auto& item : object.aitems()) push(item);
    } else if (object.isDictionary()) {
      for (auto& item : object.ditems()) push(item.second);
    }
  }
}

bool WouldHoldItself(QPDFObjectHandle value, const QPDFObjectHandle& target) {
  if (value.isIndirect() || target.isIndirect() || !(value.isArray() || value.isDictionary())) return false;
  bool found = value.isSameObjectAs(target);
  if (!found) {
    ForEachDirectInside(value, [&](QPDFObjectHandle& inner) {
      found = inner.isSameObjectAs(target);
      return !found;
    });
  }
  return found;
}

}  // namespace kestrel::engine::cos

namespace kestrel::engine::cos {

std::atomic<std::uint64_t>& HandleEpoch() noexcept {
  static std::atomic<std::uint64_t> epoch{1};
  return epoch;
}

void DestroyObject(CosDocument& document, QPDFObjectHandle target) {
  ForEachDirectInside(target, [&](QPDFObjectHandle& inner) {
    if (Entry* entry = document.FindByObject(inner)) document.Forget(entry->serial);
    return true;
  });
  if (!target.isIndirect()) return;
  if (Entry* entry = document.FindByObject(target)) document.Forget(entry->serial);
  document.NoteEdit(target);
  document.Pdf().replaceObject(target.getObjGen(), QPDFObjectHandle::newNull());
  document.MarkChanged(target.getObjGen());
}

}  // namespace kestrel::engine::cos

namespace kestrel::engine::slots::Cos {

using namespace kestrel::engine::cos;

CosObj NewNull() { return CosObj{}; }

// Answers for any handle, raising nothing: a dead or unknown one is null.
ASInt32 ObjGetType(CosObj obj) {
  try {
    Scope scope;
    Entry* entry = TryResolve(obj);
    return entry == nullptr ? kCosNull : TypeOf(*entry);
  } catch (...) {  // an object of a damaged file that cannot be read
    return kCosNull;
  }
}

ASInt32 ObjGetTypeStamped(CosObj obj, ASUns64* stamp) {
  if (stamp != nullptr) *stamp = 0;
  try {
    Scope scope;
    // Read before the handle is looked at: whatever ends it afterwards
    // moves the count past this stamp.
    const ASUns64 now = cos::HandleEpoch().load(std::memory_order_acquire);
    Entry* entry = TryResolve(obj);
    if (entry == nullptr) return kCosNull;
    const ASInt32 type = TypeOf(*entry);
    // A direct object's type is fixed for as long as its handle lives; an
    // indirect one's number may be given another object at any time.
    if (!entry->indirect && stamp != nullptr) *stamp = now;
    return type;
  } catch (...) {
    return kCosNull;
  }
}

const std::atomic<ASUns64>* HandleEpoch() { return &cos::HandleEpoch(); }

CosDoc ObjGetDoc(CosObj obj) {
  return Run([&] {
    Resolved object = Resolve(obj);
    if (object.IsNull()) Fail(kErrNoDocument);
    return object.doc->Handle();
  });
}

CosObj DocGetRoot(CosDoc doc) {
  return Run([&] {
    CosDocument& document = GetCosDocument(doc);
    // A direct catalog sits in the trailer: its edits change that.
    Entry trailer;
    trailer.indirect = true;
    trailer.objGen = CosDocument::Trailer();
    return document.Intern(document.Pdf().getRoot(), &trailer);
  });
}

void ObjDestroy(CosObj obj) {
  Run([&] {
    Resolved object = Resolve(obj);
    if (object.IsNull()) return;
    CosDocument& document = *object.doc;
    DestroyObject(document, object.entry->object);
    document.Forget(obj.b);
  });
}

}  // namespace kestrel::engine::slots::Cos
