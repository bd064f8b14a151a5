// Portfolio collections: the catalog's /Collection with its schema, sort
// keys and view (see catalogue/Attachments.h).
#include <algorithm>
#include <climits>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/EngineInternal.h"
#include "engine/Handles.h"
#include "engine/cos/CosInternal.h"
#include "engine/files/FileSys.h"
#include "engine/pages/PagesInternal.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine {
namespace {

using cos::Fail;

// Reads and edits the catalog's /Collection: its presence, its sort keys and view, and the fields
// of its schema. A collection handle is the two words of a cos object, and LiveCollection checks
// on each use that it is still the one in the catalog. A schema handle is a number that AllSchemas
// maps back to the collection, so schema calls look it up first and then go the same way. Edits
// end in MarkEdit, which finds the object that has to be recorded. Records and text objects of the
// caller are filled after cos::Run, from plain copies.
CosObj WordsOf(EngineCollection collection) { return CosObj{collection.a, collection.b}; }

// The live collection of a value: still the catalog's /Collection.
struct Live {
  cos::CosDocument* doc = nullptr;
  QPDFObjectHandle catalog;
  QPDFObjectHandle collection;
};

// Compares identity, not content, so a handle fails with kErrNoCollection once the collection is
// removed or another takes its place, even if the old dictionary still exists.
Live LiveCollection(CosObj obj) {
  cos::Entry* entry = nullptr;
  cos::CosDocument* doc = nullptr;
  entry = cos::TryResolve(obj, &doc);
  if (entry == nullptr || doc == nullptr) Fail(kErrNoCollection);
  Live live;
  live.doc = doc;
  live.catalog = doc->Pdf().getRoot();
  live.collection = live.catalog.getKey("/Collection");
  if (!live.collection.isDictionary() || !live.collection.isSameObjectAs(entry->object)) Fail(kErrNoCollection);
  return live;
}

// Records an edit of the innermost of the objects named (outermost first,
// the collection's own dictionaries): the nearest indirect one holds it,
// else the catalog.
void MarkEdit(Live& live, std::initializer_list<QPDFObjectHandle> path) {
  std::vector<QPDFObjectHandle> chain(path);
  // Goes from the innermost object outwards. With a direct schema in an indirect collection the
  // collection is marked; an indirect schema is marked alone.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it->isIndirect()) {
      live.doc->MarkChanged(*it);
      return;
    }
  }
  live.doc->MarkChanged(live.catalog);
}

// A dictionary under key of parent, made direct there when missing.
QPDFObjectHandle Child(QPDFObjectHandle parent, const char* key, const char* type) {
  QPDFObjectHandle child = parent.getKey(key);
  // A value of another type is replaced as if it were missing. The caller must mark the edit,
  // since parent may have changed here.
  if (!child.isDictionary()) {
    child = QPDFObjectHandle::newDictionary();
    if (type != nullptr) child.replaceKey("/Type", QPDFObjectHandle::newName(type));
    parent.replaceKey(key, child);
  }
  return child;
}

// Gives the atom's text as a qpdf key with its slash; unknown and empty atoms are refused, so no
// key is ever a bare "/".
std::string NameKey(ASAtom atom) {
  const char* text = slots::Core::AtomGetString(atom);
  if (text == nullptr || *text == '\0') Fail(kErrBadParameter);
  return std::string("/") + text;
}

// ---- schemas ----

// Schema handles stand for the collection they were asked of.
class Schemas {
 public:
  // Each call gives a handle of its own, even for the same collection, to be released separately.
  // Zero is passed over because it stands for no schema.
  EngineCollectionSchema Add(CosObj collection) {
    std::lock_guard<std::mutex> lock(mutex_);
    const EngineCollectionSchema handle = next_++;
    if (next_ == 0) next_ = 1;
    schemas_.emplace(handle, collection);
    return handle;
  }
  // Answers a copy, so the table's lock is not held while the document is used. It reports an
  // unknown handle through Fail, which is why callers outside cos::Run wrap it in files::Guard.
  CosObj Find(EngineCollectionSchema handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = schemas_.find(handle);
    if (found == schemas_.end()) Fail(kErrBadParameter);
    return found->second;
  }
  void Remove(EngineCollectionSchema handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    schemas_.erase(handle);
  }
  long Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<long>(schemas_.size());
  }

 private:
  // Guards the table alone; it is taken for single lookups and changes, apart from the work on the
  // document.
  std::mutex mutex_;
  EngineCollectionSchema next_ = 1;
  std::unordered_map<EngineCollectionSchema, CosObj> schemas_;
};

Schemas& AllSchemas() { return Lasting<Schemas>(); }

// Written without the slash, as an atom's text has none; SchemaAddField refuses any other subtype.
constexpr const char* kSubtypes[] = {"S", "D", "N", "F", "Desc", "ModDate", "CreationDate", "Size"};

bool KnownSubtype(const std::string& name) {
  return std::any_of(std::begin(kSubtypes), std::end(kSubtypes), [&](const char* s) { return name == s; });
}

// The fields of a schema (its dictionaries), in /O order, ties by name.
std::vector<std::pair<std::string, QPDFObjectHandle>> OrderedFields(QPDFObjectHandle schema) {
  std::vector<std::pair<std::string, QPDFObjectHandle>> fields;
  if (!schema.isDictionary()) return fields;
  for (const std::string& key : schema.getKeys()) {
    QPDFObjectHandle field = schema.getKey(key);
    // /Type describes the schema itself and is no field. Entries that are not dictionaries are
    // left out too, so they have no index.
    if (key != "/Type" && field.isDictionary()) fields.emplace_back(key, field);
  }
  auto order = [](QPDFObjectHandle field) {
    QPDFObjectHandle o = field.getKey("/O");
    // A field without /O sorts behind any 32-bit order: fields with /O 2, /O 1 and none come out
    // as 1, 2, none.
    return o.isInteger() ? o.getIntValue() : static_cast<long long>(INT_MAX) + 1;
  };
  std::stable_sort(fields.begin(), fields.end(), [&](const auto& x, const auto& y) {
    const long long ox = order(x.second);
    const long long oy = order(y.second);
    // The name settles equal orders. As names in a dictionary are unique, the positions that
    // SchemaGetField takes do not depend on how the keys were listed.
    return ox != oy ? ox < oy : x.first < y.first;
  });
  return fields;
}

// A value that is not a boolean counts as absent and gives the default.
bool FlagOf(QPDFObjectHandle value, bool absent) { return value.isBool() ? value.getBoolValue() : absent; }

// What a field read gives back, filled into the record outside the lock.
struct FieldRead {
  std::string key;
  ASInt32 index = 0;
  std::string subtype;
  std::string name;
  bool visible = true;
  bool editable = false;
};

// Brings /O into the record's range: 3000000000 becomes 2147483647. A missing /O reads as 0 here,
// although such a field sorts last.
ASInt32 ClampIndex(QPDFObjectHandle o) {
  if (!o.isInteger()) return 0;
  return static_cast<ASInt32>(std::clamp<long long>(o.getIntValue(), INT_MIN, INT_MAX));
}

}  // namespace

long LiveCollectionSchemaCount() { return AllSchemas().Count(); }

namespace slots::PDModel {

// Answers the zero handle when the catalog has no collection, which CollectionIsValid reports as 0
// without looking further.
EngineCollection GetCollection(PDDoc doc) {
  return cos::Run([&] {
    const pages::Opened opened = pages::Open(doc);
    QPDFObjectHandle collection = opened.pdf.getRoot().getKey("/Collection");
    if (!collection.isDictionary()) return EngineCollection{};
    const CosObj obj = opened.cos.Intern(collection);
    return EngineCollection{obj.a, obj.b};
  });
}

ASBool CollectionIsValid(EngineCollection collection) {
  if (collection.a == 0 && collection.b == 0) return 0;
  try {
    return cos::Run([&]() -> ASBool {
      // Called only for its check; a failure leaves by an exception and becomes 0 below.
      LiveCollection(WordsOf(collection));
      return 1;
    });
  } catch (...) {
    return 0;
  }
}

void CreateCollection(PDDoc doc) {
  cos::Run([&] {
    const pages::Opened opened = pages::Open(doc);
    QPDFObjectHandle catalog = opened.pdf.getRoot();
    // An existing collection is kept as it is, so a second call changes nothing.
    if (catalog.getKey("/Collection").isDictionary()) return;
    QPDFObjectHandle collection = QPDFObjectHandle::newDictionary();
    collection.replaceKey("/Type", QPDFObjectHandle::newName("/Collection"));
    QPDFObjectHandle schema = QPDFObjectHandle::newDictionary();
    schema.replaceKey("/Type", QPDFObjectHandle::newName("/CollectionSchema"));
    collection.replaceKey("/Schema", schema);
    // The collection becomes an object of its own, while its schema stays direct inside it. Later
    // edits of either then mark the collection and not the whole catalog.
    catalog.replaceKey("/Collection", opened.cos.MakeIndirect(collection));
    opened.cos.MarkChanged(catalog);
  });
}

void RemoveCollection(PDDoc doc) {
  cos::Run([&] {
    const pages::Opened opened = pages::Open(doc);
    QPDFObjectHandle catalog = opened.pdf.getRoot();
    // Looks for the key, not for a dictionary, so a /Collection of the wrong type is removed as
    // well. The dictionary is only unlinked, and handles to it fail from then on in
    // LiveCollection.
    if (!catalog.hasKey("/Collection")) return;
    catalog.removeKey("/Collection");
    opened.cos.MarkChanged(catalog);
  });
}

EngineCollectionSchema CollectionGetSchema(EngineCollection collection) {
  // Only the collection must be live; it need not have a /Schema yet. Counting its fields then
  // gives 0, and SchemaAddField makes the dictionary.
  cos::Run([&] { LiveCollection(WordsOf(collection)); });
  return AllSchemas().Add(WordsOf(collection));
}

void CollectionReleaseSchema(EngineCollectionSchema schema) {
  if (schema != 0) AllSchemas().Remove(schema);
}

// Answers the number of keys in the document, which may exceed capacity; only the first capacity
// records are filled. A call with capacity 0 and null records asks for the number alone.
ASInt32 CollectionGetSort(EngineCollection collection, CollectionSortRecord* records, ASInt32 capacity) {
  if (capacity < 0 || (capacity > 0 && records == nullptr)) Raise(kErrBadParameter);
  struct Key {
    std::string name;
    bool ascending;
  };
  const std::vector<Key> keys = cos::Run([&] {
    Live live = LiveCollection(WordsOf(collection));
    std::vector<Key> out;
    QPDFObjectHandle sort = live.collection.getKey("/Sort");
    if (!sort.isDictionary()) return out;
    QPDFObjectHandle s = sort.getKey("/S");
    QPDFObjectHandle a = sort.getKey("/A");
    // /S and /A may each be a single value or an array; single values become lists of one. A
    // missing /S gives one null, which the loop skips.
    std::vector<QPDFObjectHandle> names = s.isArray() ? s.getArrayAsVector() : std::vector<QPDFObjectHandle>{s};
    std::vector<QPDFObjectHandle> flags = a.isArray() ? a.getArrayAsVector() : std::vector<QPDFObjectHandle>{a};
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (!names[i].isName()) continue;
      // The flag is taken at the name's own position, so a skipped entry does not shift the rest.
      // Keys beyond the flags are ascending: two names with a single false give descending, then
      // ascending.
      const bool ascending = i < flags.size() ? FlagOf(flags[i], true) : true;
      out.push_back(Key{names[i].getName().substr(1), ascending});
    }
    return out;
  });
  const ASInt32 count = static_cast<ASInt32>(std::min<std::size_t>(keys.size(), INT_MAX));
  for (ASInt32 i = 0; i < count && i < capacity; ++i) {
    records[i] = CollectionSortRecord{};
    records[i].key = Atom(keys[static_cast<std::size_t>(i)].name.c_str());
    records[i].ascending = keys[static_cast<std::size_t>(i)].ascending ? 1 : 0;
  }
  return count;
}

void CollectionSetSort(EngineCollection collection, const CollectionSortRecord* records, ASInt32 count) {
  if (count < 0 || (count > 0 && records == nullptr)) Raise(kErrBadParameter);
  cos::Run([&] {
    std::vector<std::pair<std::string, bool>> keys;
    // Names are checked before anything is changed, so one bad key leaves the old sort in place.
    for (ASInt32 i = 0; i < count; ++i) keys.emplace_back(NameKey(records[i].key), records[i].ascending != 0);
    Live live = LiveCollection(WordsOf(collection));
    // No keys means no sorting, so /Sort goes away instead of staying with empty arrays.
    if (keys.empty()) {
      live.collection.removeKey("/Sort");
      MarkEdit(live, {live.collection});
      return;
    }
    QPDFObjectHandle sort = QPDFObjectHandle::newDictionary();
    sort.replaceKey("/Type", QPDFObjectHandle::newName("/CollectionSort"));
    // One key is written as a plain name and boolean, several as two arrays of equal length,
    // position by position.
    if (keys.size() == 1) {
      sort.replaceKey("/S", QPDFObjectHandle::newName(keys[0].first));
      sort.replaceKey("/A", QPDFObjectHandle::newBool(keys[0].second));
    } else {
      QPDFObjectHandle s = QPDFObjectHandle::newArray();
      QPDFObjectHandle a = QPDFObjectHandle::newArray();
      for (const auto& [name, ascending] : keys) {
        s.appendItem(QPDFObjectHandle::newName(name));
        a.appendItem(QPDFObjectHandle::newBool(ascending));
      }
      sort.replaceKey("/S", s);
      sort.replaceKey("/A", a);
    }
    live.collection.replaceKey("/Sort", sort);
    MarkEdit(live, {live.collection});
  });
}

void CollectionChangeView(EngineCollection collection, const CollectionViewRecord* view) {
  // The caller sets size; a record smaller than this layout is refused, because its later members
  // could not be read.
  if (view == nullptr || view->size < sizeof(CollectionViewRecord)) Raise(kErrBadParameter);
  static constexpr const char* kViews[] = {"/D", "/T", "/H"};
  static constexpr const char* kSplits[] = {"/N", "/H", "/V"};
  // Both values index the tables above, so they are checked before use: view 1 with split 2 writes
  // /T and /V.
  if (view->view > 2 || view->split > 2) Raise(kErrBadCollectionView);
  cos::Run([&] {
    Live live = LiveCollection(WordsOf(collection));
    live.collection.replaceKey("/View", QPDFObjectHandle::newName(kViews[view->view]));
    // Marked before the split is touched: MarkEdit records one object only, and with an indirect
    // split the change of /View would otherwise be missed.
    MarkEdit(live, {live.collection});
    // The split may be an object of its own: its edit is marked apart.
    QPDFObjectHandle split = Child(live.collection, "/Split", "/CollectionSplit");
    split.replaceKey("/Direction", QPDFObjectHandle::newName(kSplits[view->split]));
    MarkEdit(live, {live.collection, split});
  });
}

// Counts the fields as OrderedFields lists them, so valid indexes for SchemaGetField run from 0 to
// one less than this.
ASInt32 SchemaFieldCount(EngineCollectionSchema schema) {
  const CosObj collection = files::Guard([&] { return AllSchemas().Find(schema); });
  return cos::Run([&] {
    Live live = LiveCollection(collection);
    return static_cast<ASInt32>(OrderedFields(live.collection.getKey("/Schema")).size());
  });
}

ASBool SchemaGetField(EngineCollectionSchema schema, CollectionFieldRecord* field) {
  if (field == nullptr || field->size < sizeof(CollectionFieldRecord)) Raise(kErrBadParameter);
  const CosObj collection = files::Guard([&] { return AllSchemas().Find(schema); });
  // The record is both question and answer. A null key asks by position in display order, any
  // other key by name. On success key and index are overwritten, the index with the field's /O and
  // not its position, so a caller walking the fields must set both again for each call.
  const ASAtom key = field->key;
  const ASInt32 index = field->index;
  const std::optional<FieldRead> read = cos::Run([&]() -> std::optional<FieldRead> {
    Live live = LiveCollection(collection);
    QPDFObjectHandle dict = live.collection.getKey("/Schema");
    std::pair<std::string, QPDFObjectHandle> found;
    if (key == ASAtomNull) {
      if (index < 0) return std::nullopt;
      auto fields = OrderedFields(dict);
      if (static_cast<std::size_t>(index) >= fields.size()) return std::nullopt;
      found = fields[static_cast<std::size_t>(index)];
    } else {
      const std::string name = NameKey(key);
      QPDFObjectHandle value = dict.isDictionary() ? dict.getKey(name) : QPDFObjectHandle::newNull();
      // An unknown name, like an index out of range, answers 0 and leaves the record untouched;
      // only an empty or unknown atom is an error.
      if (name == "/Type" || !value.isDictionary()) return std::nullopt;
      found = {name, value};
    }
    FieldRead out;
    QPDFObjectHandle f = found.second;
    out.key = found.first.substr(1);
    out.index = ClampIndex(f.getKey("/O"));
    QPDFObjectHandle subtype = f.getKey("/Subtype");
    if (subtype.isName()) out.subtype = subtype.getName().substr(1);
    QPDFObjectHandle n = f.getKey("/N");
    if (n.isString()) out.name = n.getUTF8Value();
    // Without the flags a field is visible and not editable.
    out.visible = FlagOf(f.getKey("/V"), true);
    out.editable = FlagOf(f.getKey("/E"), false);
    return out;
  });
  if (!read) return 0;
  field->key = Atom(read->key.c_str());
  field->index = read->index;
  field->subtype = read->subtype.empty() ? 0 : Atom(read->subtype.c_str());
  // The name goes into a text object the caller supplies; null means it is not wanted.
  if (field->name != nullptr) SetTextObjectUnits(field->name, Utf8ToUtf16(read->name));
  field->visible = read->visible ? 1 : 0;
  field->editable = read->editable ? 1 : 0;
  return 1;
}

void SchemaAddField(EngineCollectionSchema schema, const CollectionFieldRecord* field) {
  if (field == nullptr || field->size < sizeof(CollectionFieldRecord)) Raise(kErrBadParameter);
  const CosObj collection = files::Guard([&] { return AllSchemas().Find(schema); });
  const char* subtype = field->subtype == 0 ? nullptr : slots::Core::AtomGetString(field->subtype);
  // A missing subtype is refused along with an unknown one, before the document is touched.
  if (subtype == nullptr || !KnownSubtype(subtype)) Raise(kErrBadCollectionField);
  const std::string subtypeName = std::string("/") + subtype;
  const std::string name = field->name == nullptr ? std::string() : Utf16ToUtf8(TextObjectUnits(field->name));
  cos::Run([&] {
    const std::string key = NameKey(field->key);
    // A field of this name would overwrite the schema's own /Type, and OrderedFields would not
    // list it.
    if (key == "/Type") Fail(kErrBadParameter);
    Live live = LiveCollection(collection);
    QPDFObjectHandle dict = Child(live.collection, "/Schema", "/CollectionSchema");
    // The entry is built afresh, so adding a key that exists replaces the whole field and drops
    // anything else stored in it.
    QPDFObjectHandle entry = QPDFObjectHandle::newDictionary();
    entry.replaceKey("/Type", QPDFObjectHandle::newName("/CollectionField"));
    entry.replaceKey("/Subtype", QPDFObjectHandle::newName(subtypeName));
    entry.replaceKey("/N", QPDFObjectHandle::newUnicodeString(name));
    entry.replaceKey("/O", QPDFObjectHandle::newInteger(field->index));
    entry.replaceKey("/V", QPDFObjectHandle::newBool(field->visible != 0));
    entry.replaceKey("/E", QPDFObjectHandle::newBool(field->editable != 0));
    dict.replaceKey(key, entry);
    // Marks the schema if it is an object of its own, else the collection; this also covers a
    // schema that Child has just made.
    MarkEdit(live, {live.collection, dict});
  });
}

void SchemaRemoveField(EngineCollectionSchema schema, ASAtom key) {
  const CosObj collection = files::Guard([&] { return AllSchemas().Find(schema); });
  cos::Run([&] {
    const std::string name = NameKey(key);
    Live live = LiveCollection(collection);
    QPDFObjectHandle dict = live.collection.getKey("/Schema");
    // Removing a field that is not there does nothing and marks nothing, so the document does not
    // count as edited.
    if (name == "/Type" || !dict.isDictionary() || !dict.hasKey(name)) return;
    dict.removeKey(name);
    MarkEdit(live, {live.collection, dict});
  });
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
