// Optional content (see catalogue/OptionalContent.h): groups,
// configurations and membership dictionaries are dictionaries of the
// document, named by handles that carry their CosObj words; contexts are
// records of the engine's own.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/EngineInternal.h"
#include "engine/Limits.h"
#include "engine/cos/CosInternal.h"
#include "engine/documents/Documents.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine {
namespace {

using cos::Fail;
using limits::kMaxGroupsToShow;
using limits::kMaxOptionalContentDepth;

// ---- handles ----

std::uint64_t Key(CosObj obj) { return (static_cast<std::uint64_t>(obj.a) << 32) | obj.b; }

// Packs the two 32-bit words of a CosObj into the bits of a pointer, a high and b low: a = 2, b =
// 5 gives 0x200000005. The handle is a number and must not be followed as an address. It needs
// pointers of 64 bits, and the null CosObj becomes the null handle.
template <class Handle>
Handle HandleOf(CosObj obj) {
  return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(Key(obj)));
}

// The inverse of HandleOf: 0x200000005 gives back a = 2, b = 5. Nothing is looked up, so a dead
// handle unpacks as readily as a live one; it takes ResolveDict, GroupIn or LiveDictOrNull to tell
// them apart.
template <class Handle>
CosObj ObjOf(Handle handle) {
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
  return CosObj{static_cast<ASUns32>(bits >> 32), static_cast<ASUns32>(bits & 0xFFFFFFFFu)};
}

// A live dictionary named by a handle, inside a lock scope.
template <class Handle>
cos::Resolved ResolveDict(Handle handle) {
  if (handle == nullptr) Fail(kErrBadParameter);
  cos::Resolved object = cos::Resolve(ObjOf(handle));
  if (object.IsNull()) Fail(kErrBadParameter);
  // A removed group's dictionary is a null object now: the group is gone.
  if (object.entry->object.isNull()) Fail(kErrCosInvalidObject);
  // Tested after the null object above, which is no dictionary either: the other way round, a
  // removed group would be reported as being of the wrong type.
  if (!object.entry->object.isDictionary()) Fail(kErrCosWrongType);
  return object;
}

// The dictionary of a handle, or the null object when it is dead; raises
// nothing.
template <class Handle>
CosObj LiveDictOrNull(Handle handle) {
  if (handle == nullptr) return CosObj{};
  try {
    // Opens its own lock scope, where ResolveDict relies on the caller's; the GetCosObj slots call
    // this without cos::Run.
    cos::Scope scope;
    cos::Entry* entry = cos::TryResolve(ObjOf(handle));
    return entry != nullptr && entry->object.isDictionary() ? ObjOf(handle) : CosObj{};
  } catch (...) {  // an object of a damaged file that cannot be read
    return CosObj{};
  }
}

// For use inside cos::Run. A live document that has no Cos document is reported as needing its
// password. OCContextCopy and OCContextSetDrawMode call this only for its hold on the document and
// drop the result.
cos::CosDocument& CosOf(PDDoc doc) {
  Document& document = LiveDocument(doc);
  if (document.cos == nullptr) Fail(kErrNeedPassword);
  return cos::GetCosDocument(document.cos);
}

// A missing /OCProperties and one of the wrong type both come back as the null object, so callers
// test isNull and nothing else. DefaultConfig follows the same rule for /D.
QPDFObjectHandle Properties(QPDF& pdf) {
  QPDFObjectHandle props = pdf.getRoot().getKey("/OCProperties");
  return props.isDictionary() ? props : QPDFObjectHandle::newNull();
}

QPDFObjectHandle DefaultConfig(QPDF& pdf) {
  QPDFObjectHandle props = Properties(pdf);
  if (props.isNull()) return props;
  QPDFObjectHandle d = props.getKey("/D");
  return d.isDictionary() ? d : QPDFObjectHandle::newNull();
}

// /OCProperties with /OCGs and /D, made when missing.
QPDFObjectHandle EnsureProperties(cos::CosDocument& doc) {
  QPDF& pdf = doc.Pdf();
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle props = Properties(pdf);
  if (props.isNull()) {
    props = QPDFObjectHandle::newDictionary();
    root.replaceKey("/OCProperties", props);
    // Only the new entry in the catalog is noted here. Callers go on to edit the lists inside and
    // call MarkProperties when they are done.
    doc.NoteEdit(root);
  }
  // Each part is tested for its type, so a malformed value is replaced as a missing one is. A /D
  // that exists is kept as it stands, even without /Order, which is why OCGCreate tests for that
  // array before adding to it.
  if (!props.getKey("/OCGs").isArray()) props.replaceKey("/OCGs", QPDFObjectHandle::newArray());
  if (!props.getKey("/D").isDictionary()) {
    QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
    d.replaceKey("/Order", QPDFObjectHandle::newArray());
    props.replaceKey("/D", d);
  }
  return props;
}

// The groups of a document's /OCGs, dictionaries only, each once.
std::vector<QPDFObjectHandle> DocumentGroups(QPDF& pdf) {
  std::vector<QPDFObjectHandle> groups;
  QPDFObjectHandle props = Properties(pdf);
  if (props.isNull()) return groups;
  QPDFObjectHandle list = props.getKey("/OCGs");
  if (!list.isArray()) return groups;
  // Sameness is that of the underlying object, not of the contents: two references to one group
  // count once, while two separate dictionaries with equal entries count as two groups. /Type is
  // not looked at.
  std::unordered_set<const QPDFObject*> seen;
  for (QPDFObjectHandle& item : list.aitems()) {
    if (item.isDictionary() && seen.insert(item.getObjectPtr()).second) groups.push_back(item);
  }
  return groups;
}

bool IsGroupDict(QPDFObjectHandle& object) {
  return object.isDictionary() && object.getKey("/Type").isNameAndEquals("/OCG");
}

// The dictionary of a group in a list handed to a slot: live, and of doc.
QPDFObjectHandle GroupIn(cos::CosDocument& doc, PDOCG group) {
  if (group == nullptr) Fail(kErrBadParameter);
  cos::CosDocument* owner = nullptr;
  cos::Entry* entry = cos::TryResolve(ObjOf(group), &owner);
  if (entry == nullptr) Fail(kErrCosInvalidObject);
  // The owner is compared so that a group of another document cannot end up in this one's arrays
  // or among the states of its contexts. ResolveDict makes no such test, because its callers work
  // on whichever document the handle belongs to.
  if (owner != &doc) Fail(kErrOCOtherDocument);
  if (!entry->object.isDictionary()) Fail(kErrCosWrongType);
  return entry->object;
}

// A null-terminated list as a vector; the list is the caller's.
std::vector<PDOCG> ListOf(const PDOCG* list) {
  std::vector<PDOCG> out;
  // A null list and an empty one give the same empty vector. A caller for which they differ has to
  // test the pointer itself, as OCConfigSetOCGStates does.
  if (list == nullptr) return out;
  for (const PDOCG* p = list; *p != nullptr; ++p) out.push_back(*p);
  return out;
}

// Lists handed out: made in engine memory once the locks are released.
PDOCG* HandOutGroups(const std::vector<PDOCG>& groups) {
  // One place more than there are groups, for the closing null: three groups take four pointers,
  // and no groups give a list holding only the null, not a null pointer. The block comes from
  // OrbiSupport::Malloc and is given back with OrbiSupport::Free.
  auto* list = static_cast<PDOCG*>(slots::OrbiSupport::Malloc((groups.size() + 1) * sizeof(PDOCG)));
  std::copy(groups.begin(), groups.end(), list);
  list[groups.size()] = nullptr;
  return list;
}

ASAtom* HandOutAtoms(const std::vector<std::string>& names) {
  std::vector<ASAtom> atoms;
  // The atoms are all made before the block is allocated, so an exception in this loop leaves no
  // block behind.
  for (const std::string& name : names) atoms.push_back(slots::Core::AtomFromString(name.c_str()));
  auto* list = static_cast<ASAtom*>(slots::OrbiSupport::Malloc((atoms.size() + 1) * sizeof(ASAtom)));
  std::copy(atoms.begin(), atoms.end(), list);
  list[atoms.size()] = ASAtomNull;
  return list;
}

// Atom names, read before the locks are taken.
std::vector<std::string> NamesOf(const ASAtom* atoms) {
  std::vector<std::string> names;
  if (atoms == nullptr) return names;
  for (const ASAtom* p = atoms; *p != ASAtomNull; ++p) names.emplace_back(slots::Core::AtomGetString(*p));
  return names;
}

// /Intent may be one name or an array of names; the leading slash is cut, so "/View" becomes
// "View". A missing key and an array without names both give an empty list, so a caller that needs
// the default has to ask hasKey as well.
std::vector<std::string> IntentNames(QPDFObjectHandle dict) {
  std::vector<std::string> names;
  QPDFObjectHandle intent = dict.getKey("/Intent");
  if (intent.isName()) names.push_back(intent.getName().substr(1));
  if (intent.isArray()) {
    for (QPDFObjectHandle& item : intent.aitems()) {
      if (item.isName()) names.push_back(item.getName().substr(1));
    }
  }
  return names;
}

void SetIntentNames(QPDFObjectHandle dict, const std::vector<std::string>& names) {
  // An empty list removes the key instead of writing an empty array. The two differ in
  // IntentsMeet: without the key the intent is View, whereas an empty array would meet nothing but
  // All.
  if (names.empty()) {
    dict.removeKey("/Intent");
    return;
  }
  QPDFObjectHandle array = QPDFObjectHandle::newArray();
  for (const std::string& name : names) array.appendItem(QPDFObjectHandle::newName("/" + name));
  dict.replaceKey("/Intent", array);
}

ASText TextOfString(const std::optional<std::string>& utf8) {
  return utf8 ? NewTextObject(Utf8ToUtf16(*utf8)) : nullptr;
}

std::optional<std::string> NameOf(QPDFObjectHandle dict) {
  QPDFObjectHandle name = dict.getKey("/Name");
  if (!name.isString()) return std::nullopt;
  return name.getUTF8Value();
}

// ---- the record of changes ----

void MarkIfIndirect(cos::CosDocument& doc, QPDFObjectHandle object) {
  if (object.isIndirect()) doc.MarkChanged(object.getObjGen());
}

// After an edit of the optional-content properties: the catalog and every
// indirect object of the properties' own structure (the dictionary, its
// lists, the configurations and their lists), so that an update writes
// whichever holds the direct objects that changed.
void MarkProperties(cos::CosDocument& doc) {
  QPDF& pdf = doc.Pdf();
  QPDFObjectHandle root = pdf.getRoot();
  MarkIfIndirect(doc, root);
  QPDFObjectHandle props = root.getKey("/OCProperties");
  if (!props.isDictionary()) return;
  MarkIfIndirect(doc, props);
  // Goes one level down, to the values of the configuration's own keys. A sub-array of /Order kept
  // as an object of its own is not reached from here; the removal walks below mark such holders
  // themselves.
  auto config = [&](QPDFObjectHandle dict) {
    if (!dict.isDictionary()) return;
    MarkIfIndirect(doc, dict);
    for (const std::string& key : dict.getKeys()) MarkIfIndirect(doc, dict.getKey(key));
  };
  for (const std::string& key : props.getKeys()) {
    QPDFObjectHandle value = props.getKey(key);
    MarkIfIndirect(doc, value);
    if (key == "/D") config(value);
    if (key == "/Configs" && value.isArray()) {
      for (QPDFObjectHandle& item : value.aitems()) config(item);
    }
  }
}

// A dictionary changed: itself when indirect, else the structure it sits in.
void MarkDict(cos::CosDocument& doc, QPDFObjectHandle dict) {
  if (dict.isIndirect()) doc.MarkChanged(dict.getObjGen());
  else MarkProperties(doc);
}

// The indirect object that holds a configuration's direct parts.
QPDFObjGen HolderOf(QPDF& pdf, QPDFObjectHandle& config) {
  // Tries the nearest holder first: the configuration, then an indirect /Configs array that lists
  // it, then /OCProperties, then the catalog. If the catalog is object 1 and both /OCProperties
  // and /D are direct, the holder of /D is object 1.
  if (config.isIndirect()) return config.getObjGen();
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle props = root.getKey("/OCProperties");
  QPDFObjectHandle configs = props.isDictionary() ? props.getKey("/Configs") : QPDFObjectHandle::newNull();
  if (configs.isArray() && configs.isIndirect()) {
    for (QPDFObjectHandle& item : configs.aitems()) {
      if (item.isSameObjectAs(config)) return configs.getObjGen();
    }
  }
  if (props.isIndirect()) return props.getObjGen();
  return root.getObjGen();
}

// ---- configurations ----

ASInt32 BaseStateOf(QPDFObjectHandle config) {
  QPDFObjectHandle state = config.getKey("/BaseState");
  if (state.isNameAndEquals("/OFF")) return kOCBaseStateOff;
  if (state.isNameAndEquals("/Unchanged")) return kOCBaseStateUnchanged;
  // Anything else, a missing /BaseState included, counts as on.
  return kOCBaseStateOn;
}

// The state /D gives a group.
bool DefaultState(QPDF& pdf, QPDFObjectHandle& group) {
  QPDFObjectHandle d = DefaultConfig(pdf);
  if (d.isNull()) return true;
  // Only /OFF starts a group hidden; /Unchanged counts as on here, there being no earlier state to
  // keep. The lists then override the base state, and /OFF is read last, so a group named in both
  // lists is off.
  bool state = BaseStateOf(d) != kOCBaseStateOff;
  auto listed = [&](const char* key) {
    QPDFObjectHandle list = d.getKey(key);
    if (!list.isArray()) return false;
    for (QPDFObjectHandle& item : list.aitems()) {
      if (item.isSameObjectAs(group)) return true;
    }
    return false;
  };
  if (listed("/ON")) state = true;
  if (listed("/OFF")) state = false;
  return state;
}

// ---- contexts ----

struct Context {
  PDDoc doc = nullptr;
  // Guarded by the document's lock, not by the store's mutex. A group without an entry, such as
  // one created after the context, is answered from /D each time it is asked for; see StateOf.
  std::unordered_map<std::uint64_t, bool> states;  // by the group's handle
  ASUns8 mode = kOCDrawVisible;
  bool documents = false;  // the document's own: never freed
};

// The mutex guards every other member. An entry of ofDocument names a handle that is also in
// contexts, and the two are added and dropped together; OCContextFree refuses a document's own
// context and so keeps them paired.
struct ContextStore {
  std::mutex mutex;
  std::uintptr_t next = 1;
  std::unordered_map<PDOCContext, std::shared_ptr<Context>> contexts;
  std::unordered_map<PDDoc, PDOCContext> ofDocument;
};

// Made once and never destroyed: no static destructor touches it at exit.
ContextStore& Store() {
  static ContextStore* store = new ContextStore();
  return *store;
}

PDOCContext AddContext(std::shared_ptr<Context> context) {
  ContextStore& store = Store();
  std::lock_guard<std::mutex> lock(store.mutex);
  // Handles are numbers counted up and not reused: 16, then 32, then 48. A freed handle therefore
  // finds nothing in the store, even after many new contexts, and no handle is null.
  auto handle = reinterpret_cast<PDOCContext>(store.next++ * 16);
  // Must come before the next statement, which moves the pointer away.
  if (context->documents) store.ofDocument[context->doc] = handle;
  store.contexts.emplace(handle, std::move(context));
  return handle;
}

// A live context; kErrBadParameter for any other handle. Taken before the
// document's lock, so the store's lock is never held while waiting for one.
std::shared_ptr<Context> FindContext(PDOCContext handle) {
  ContextStore& store = Store();
  std::lock_guard<std::mutex> lock(store.mutex);
  auto it = store.contexts.find(handle);
  if (it == store.contexts.end()) Raise(kErrBadParameter);
  // The shared pointer keeps the record alive for the caller even if another thread frees the
  // handle in the meantime.
  return it->second;
}

// States from /D of every group the document has now.
void TakeDefaultStates(Context& context, cos::CosDocument& doc) {
  QPDF& pdf = doc.Pdf();
  for (QPDFObjectHandle& group : DocumentGroups(pdf)) {
    // A snapshot: a later edit of /D does not reach states already taken. The key is made from the
    // interned object, the same words a PDOCG handle carries, so StateOf finds the entry whichever
    // way the group was reached.
    context.states[Key(doc.Intern(group))] = DefaultState(pdf, group);
  }
}

bool StateOf(Context& context, cos::CosDocument& doc, QPDFObjectHandle& group) {
  auto it = context.states.find(Key(doc.Intern(group)));
  if (it != context.states.end()) return it->second;
  return DefaultState(doc.Pdf(), group);
}

// ---- visibility ----

using States = std::function<bool(QPDFObjectHandle&)>;

// Whether a group's intents meet those of /D.
bool IntentsMeet(QPDF& pdf, QPDFObjectHandle& group) {
  std::vector<std::string> mine = IntentNames(group);
  // The test is on the key and not on the list. A missing /Intent means View, while an /Intent
  // that holds no names stays empty and can only be met by All. The same goes for /D below.
  if (!group.hasKey("/Intent")) mine = {"View"};
  QPDFObjectHandle d = DefaultConfig(pdf);
  std::vector<std::string> wanted = d.isNull() ? std::vector<std::string>{} : IntentNames(d);
  if (d.isNull() || !d.hasKey("/Intent")) wanted = {"View"};
  auto has = [](const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  if (has(mine, "All") || has(wanted, "All")) return true;
  // One shared name is enough. A group with intents Design and View meets a /D without /Intent,
  // which wants View; a group with Design alone does not, and then has no say in visibility.
  for (const std::string& name : mine) {
    if (has(wanted, name)) return true;
  }
  return false;
}

// A group's say: its state, or nothing when its intents miss.
std::optional<bool> GroupSays(QPDF& pdf, QPDFObjectHandle& group, const States& states) {
  // No answer is not the same as off: the callers leave such a group out of the count, so that it
  // neither hides content nor makes a Not true.
  if (!IntentsMeet(pdf, group)) return std::nullopt;
  return states(group);
}

// One walk of visibility expressions or order arrays: the arrays on the
// way down (a cycle meets one again) and those walked already, with their
// answer, so that arrays a damaged file shares many times over are walked
// once each, not once per way to them.
struct Walk {
  std::unordered_set<const QPDFObject*> path;
  std::unordered_map<const QPDFObject*, std::optional<bool>> done;
  // Raises when the array is already on the way down or the depth is past the limit; it does not
  // return false. Ask Known first: Leave takes a finished array off the path, so without that
  // question an array with two parents would be walked again in full.
  bool Enter(QPDFObjectHandle& array, int depth) {
    if (depth > kMaxOptionalContentDepth || !path.insert(array.getObjectPtr()).second) Fail(kErrBadOptionalContent);
    return true;
  }
  void Leave(QPDFObjectHandle& array, std::optional<bool> answer = std::nullopt) {
    path.erase(array.getObjectPtr());
    done.emplace(array.getObjectPtr(), answer);
  }
  // A null pointer means the array has not been finished yet; a pointer to an empty optional means
  // it has, and had no effect. Callers must test the pointer before they read the answer.
  const std::optional<bool>* Known(QPDFObjectHandle& array) const {
    auto found = done.find(array.getObjectPtr());
    return found == done.end() ? nullptr : &found->second;
  }
};

// /VE: nothing when no operand is left; raises for a cycle or depth.
std::optional<bool> Expression(QPDF& pdf, QPDFObjectHandle ve, const States& states, int depth, Walk& path) {
  if (const std::optional<bool>* known = path.Known(ve)) return *known;
  path.Enter(ve, depth);
  const int n = ve.getArrayNItems();
  QPDFObjectHandle op = n > 0 ? ve.getArrayItem(0) : QPDFObjectHandle::newNull();
  std::vector<bool> values;
  // Item 0 is the operator, so the operands start at 1. Operands that are neither arrays nor
  // groups are passed over.
  for (int i = 1; i < n; ++i) {
    QPDFObjectHandle item = ve.getArrayItem(i);
    std::optional<bool> value;
    if (item.isArray()) value = Expression(pdf, item, states, depth + 1, path);
    else if (IsGroupDict(item)) value = GroupSays(pdf, item, states);
    // An operand without an answer is left out altogether. In [/And A B], with A on and B of an
    // intent that misses, the values are just {true} and the expression is true.
    if (value) values.push_back(*value);
  }
  std::optional<bool> result;  // an operator the engine does not know has no effect
  // Without values the result stays empty. This has to be caught before the operators, since
  // all_of would call an empty list true and any_of would call it false, where the rule is that
  // the expression has no effect.
  if (values.empty()) {
  } else if (op.isNameAndEquals("/And")) {
    result = std::all_of(values.begin(), values.end(), [](bool v) { return v; });
  } else if (op.isNameAndEquals("/Or")) {
    result = std::any_of(values.begin(), values.end(), [](bool v) { return v; });
  } else if (op.isNameAndEquals("/Not")) {
    // Reads the first operand that gave an answer; any after it are ignored.
    result = !values.front();
  }
  path.Leave(ve, result);
  return result;
}

// The groups of a membership dictionary's /OCGs: dictionaries only.
std::vector<QPDFObjectHandle> MembershipGroups(QPDFObjectHandle md) {
  std::vector<QPDFObjectHandle> groups;
  QPDFObjectHandle list = md.getKey("/OCGs");
  // /OCGs may be a single group instead of an array. Null entries, which is what references to a
  // removed group turn into, are skipped in the array. A group listed twice is returned twice,
  // which changes none of the four policies' answers.
  if (list.isDictionary()) groups.push_back(list);
  if (list.isArray()) {
    for (QPDFObjectHandle& item : list.aitems()) {
      if (item.isDictionary()) groups.push_back(item);
    }
  }
  return groups;
}

ASInt32 PolicyOf(QPDFObjectHandle md) {
  QPDFObjectHandle p = md.getKey("/P");
  if (p.isNameAndEquals("/AllOn")) return kOCPolicyAllOn;
  if (p.isNameAndEquals("/AnyOff")) return kOCPolicyAnyOff;
  if (p.isNameAndEquals("/AllOff")) return kOCPolicyAllOff;
  // The default policy, for a missing /P as well as for a name not listed above.
  return kOCPolicyAnyOn;
}

// What an /OC value says: visible, hidden, or no effect.
std::optional<bool> Says(QPDF& pdf, QPDFObjectHandle oc, const States& states) {
  if (!oc.isDictionary()) return std::nullopt;
  // Any dictionary not typed /OCMD is taken for a group, even one without a /Type. Inside
  // expression arrays the rule is stricter: there an item has to be typed /OCG.
  if (!oc.getKey("/Type").isNameAndEquals("/OCMD")) return GroupSays(pdf, oc, states);
  QPDFObjectHandle ve = oc.getKey("/VE");
  if (ve.isArray()) {
    // A new Walk for each question, because the answers it remembers hold only for these states.
    // OCContextMakeVisible asks about the same expression many times over with different states.
    Walk path;
    return Expression(pdf, ve, states, 0, path);
  }
  std::vector<bool> values;
  for (QPDFObjectHandle& group : MembershipGroups(oc)) {
    if (std::optional<bool> value = GroupSays(pdf, group, states)) values.push_back(*value);
  }
  if (values.empty()) return std::nullopt;
  // With two of three groups on, AllOn is false, AnyOff true, AllOff false and AnyOn true. Groups
  // whose intents miss are in neither number.
  const auto on = std::count(values.begin(), values.end(), true);
  switch (PolicyOf(oc)) {
    case kOCPolicyAllOn: return on == static_cast<long>(values.size());
    case kOCPolicyAnyOff: return on < static_cast<long>(values.size());
    case kOCPolicyAllOff: return on == 0;
    default: return on > 0;
  }
}

// The groups an /OC value names, each once, in order.
void CollectGroups(QPDFObjectHandle oc, std::vector<QPDFObjectHandle>& out, int depth, Walk& path) {
  auto add = [&](QPDFObjectHandle group) {
    for (QPDFObjectHandle& known : out) {
      if (known.isSameObjectAs(group)) return;
    }
    out.push_back(group);
  };
  if (depth > kMaxOptionalContentDepth) Fail(kErrBadOptionalContent);
  if (oc.isArray()) {
    if (path.Known(oc) != nullptr) return;
    path.Enter(oc, depth);
    for (QPDFObjectHandle& item : oc.aitems()) {
      // Takes the same items that Expression evaluates, nested arrays and typed groups, so every
      // group that can sway an expression is collected. The operator's name is neither and falls
      // through.
      if (item.isArray()) CollectGroups(item, out, depth + 1, path);
      else if (IsGroupDict(item)) add(item);
    }
    path.Leave(oc);
    return;
  }
  if (!oc.isDictionary()) return;
  if (!oc.getKey("/Type").isNameAndEquals("/OCMD")) {
    add(oc);
    return;
  }
  QPDFObjectHandle ve = oc.getKey("/VE");
  // An expression takes the place of /OCGs here just as it does in Says, so groups that are only
  // in /OCGs are not reported when there is a /VE.
  if (ve.isArray()) return CollectGroups(ve, out, depth + 1, path);
  for (QPDFObjectHandle& group : MembershipGroups(oc)) add(group);
}

// The radio-button siblings of each of groups under /D: the groups that
// share a set of /RBGroups with it. One pass over the sets, however many
// the file has.
struct RadioSiblings {
  std::vector<std::vector<QPDFObjectHandle>> of;  // by the index in groups
  // For each sibling, the groups (bits by index) it is a sibling of.
  std::unordered_map<const QPDFObject*, std::uint32_t> siblingOf;
};

// Bit i of a 32-bit word stands for groups[i], so there must be no more than 32 groups;
// OCContextMakeVisible checks their number before it calls. For groups {A, B} and one set [A B C],
// A gets siblings B and C, B gets A and C, and siblingOf holds 2 for A, 1 for B and 3 for C.
RadioSiblings FindRadioSiblings(QPDF& pdf, const std::vector<QPDFObjectHandle>& groups) {
  RadioSiblings out;
  out.of.resize(groups.size());
  QPDFObjectHandle d = DefaultConfig(pdf);
  if (d.isNull()) return out;
  QPDFObjectHandle rb = d.getKey("/RBGroups");
  if (!rb.isArray()) return out;
  std::unordered_map<const QPDFObject*, std::size_t> index;
  for (std::size_t i = 0; i < groups.size(); ++i) index.emplace(groups[i].getObjectPtr(), i);
  for (QPDFObjectHandle& set : rb.aitems()) {
    if (!set.isArray()) continue;
    std::vector<QPDFObjectHandle> items = set.getArrayAsVector();
    std::uint32_t members = 0;
    for (QPDFObjectHandle& item : items) {
      auto found = index.find(item.getObjectPtr());
      if (found != index.end()) members |= std::uint32_t{1} << found->second;
    }
    // A set that names none of the groups asked about has no bearing on them.
    if (members == 0) continue;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      if (((members >> i) & 1) == 0) continue;
      for (QPDFObjectHandle& item : items) {
        if (!item.isDictionary() || item.isSameObjectAs(groups[i])) continue;
        // A sibling shared through two sets is listed twice; the caller then merely turns it off
        // twice.
        out.of[i].push_back(item);
        out.siblingOf[item.getObjectPtr()] |= std::uint32_t{1} << i;
      }
    }
  }
  return out;
}

// ---- removal ----
//
// Each edit marks the indirect object that holds what it changed: the
// object itself when it is indirect, else the nearest indirect object
// around it (its holder, passed down the walk), so that an update writes
// every sub-array and dictionary a file keeps as an object of its own.

bool Names(QPDFObjectHandle& item, QPDFObjectHandle& group) { return item.isSameObjectAs(group); }

// What holds object: itself when indirect, else what holds its container.
QPDFObjGen HolderIn(QPDFObjectHandle& object, QPDFObjGen outer) {
  return object.isIndirect() ? object.getObjGen() : outer;
}

struct Removal {
  cos::CosDocument& doc;
  QPDFObjectHandle& group;
  void Changed(QPDFObjGen holder) { doc.MarkChanged(holder); }
};

// Drops every element of an array that is the group; true when any went.
bool DropFromArray(Removal& removal, QPDFObjectHandle array, QPDFObjGen outer) {
  bool dropped = false;
  // Runs from the end so that erasing an item does not shift those still to be looked at. Removing
  // A from [A B A] erases index 2, then index 0, and leaves [B].
  for (int i = array.getArrayNItems() - 1; i >= 0; --i) {
    QPDFObjectHandle item = array.getArrayItem(i);
    if (Names(item, removal.group)) {
      array.eraseItem(i);
      dropped = true;
    }
  }
  if (dropped) removal.Changed(HolderIn(array, outer));
  return dropped;
}

// Drops the group from an order array and its sub-arrays.
void DropFromOrder(Removal& removal, QPDFObjectHandle order, QPDFObjGen outer, int depth, Walk& path) {
  if (path.Known(order) != nullptr) return;
  path.Enter(order, depth);
  const QPDFObjGen holder = HolderIn(order, outer);
  // Given outer and not holder, because DropFromArray works out the array's own holder itself. The
  // sub-arrays below get holder, since this array is what surrounds them.
  DropFromArray(removal, order, outer);
  for (QPDFObjectHandle& item : order.aitems()) {
    if (item.isArray()) DropFromOrder(removal, item, holder, depth + 1, path);
  }
  path.Leave(order);
}

// Drops the group from a visibility expression; an operator left without
// operands goes too. True when the expression itself is left empty.
bool DropFromExpression(Removal& removal, QPDFObjectHandle ve, QPDFObjGen outer, int depth, Walk& path) {
  // An array reached a second time through another parent has been trimmed already, so its present
  // length gives the answer. The answer still matters, because each parent has to erase its own
  // reference to an expression left empty.
  if (path.Known(ve) != nullptr) return ve.getArrayNItems() <= 1;
  path.Enter(ve, depth);
  const QPDFObjGen holder = HolderIn(ve, outer);
  // Stops at 1 to keep the operator, and runs backwards because items are erased on the way.
  // Removing A from [/And A [/Not A] B] first empties the inner array to [/Not], which is erased
  // as a whole, then erases A and leaves [/And B].
  for (int i = ve.getArrayNItems() - 1; i >= 1; --i) {
    QPDFObjectHandle item = ve.getArrayItem(i);
    if (Names(item, removal.group) || (item.isArray() && DropFromExpression(removal, item, holder, depth + 1, path))) {
      ve.eraseItem(i);
      removal.Changed(holder);
    }
  }
  path.Leave(ve);
  return ve.getArrayNItems() <= 1;
}

void DropFromConfig(Removal& removal, QPDFObjectHandle config, QPDFObjGen outer) {
  // The holder narrows on the way down. If the configuration is object 7 with a direct /AS array
  // and one usage dictionary in it is object 9, a change to that usage's direct list marks 9,
  // while a change to a direct /ON list marks 7.
  const QPDFObjGen holder = HolderIn(config, outer);
  for (const char* key : {"/ON", "/OFF", "/Locked"}) {
    QPDFObjectHandle list = config.getKey(key);
    if (list.isArray()) DropFromArray(removal, list, holder);
  }
  QPDFObjectHandle order = config.getKey("/Order");
  if (order.isArray()) {
    Walk path;
    DropFromOrder(removal, order, holder, 0, path);
  }
  QPDFObjectHandle rb = config.getKey("/RBGroups");
  if (rb.isArray()) {
    const QPDFObjGen sets = HolderIn(rb, holder);
    for (QPDFObjectHandle& set : rb.aitems()) {
      if (set.isArray()) DropFromArray(removal, set, sets);
    }
  }
  QPDFObjectHandle as = config.getKey("/AS");
  if (as.isArray()) {
    const QPDFObjGen usages = HolderIn(as, holder);
    for (QPDFObjectHandle& usage : as.aitems()) {
      if (!usage.isDictionary()) continue;
      const QPDFObjGen inUsage = HolderIn(usage, usages);
      QPDFObjectHandle list = usage.getKey("/OCGs");
      if (list.isArray()) {
        DropFromArray(removal, list, inUsage);
      } else if (Names(list, removal.group)) {
        usage.replaceKey("/OCGs", QPDFObjectHandle::newArray());
        removal.Changed(inUsage);
      }
    }
  }
}

// Removes the group from a membership dictionary; true when it named it.
bool DropFromMembership(Removal& removal, QPDFObjectHandle md, QPDFObjGen outer) {
  const QPDFObjGen holder = HolderIn(md, outer);
  bool named = false;
  QPDFObjectHandle list = md.getKey("/OCGs");
  if (Names(list, removal.group)) {
    md.replaceKey("/OCGs", QPDFObjectHandle::newArray());
    removal.Changed(holder);
    named = true;
  } else if (list.isArray()) {
    named = DropFromArray(removal, list, holder);
  }
  QPDFObjectHandle ve = md.getKey("/VE");
  if (ve.isArray()) {
    // The groups are gathered before anything is dropped, since DropFromExpression only tells
    // whether the expression ended up empty, not whether it named the group.
    std::vector<QPDFObjectHandle> before;
    Walk collectPath;
    CollectGroups(ve, before, 0, collectPath);
    for (QPDFObjectHandle& g : before) named = named || g.isSameObjectAs(removal.group);
    Walk path;
    if (DropFromExpression(removal, ve, holder, 0, path)) {
      // An operator without operands would have no effect, yet as long as the key is there Says
      // does not look at /OCGs. With it gone, the remaining groups and the policy decide again.
      md.removeKey("/VE");
      removal.Changed(holder);
    }
  }
  // Left without groups, it has no effect here; AllOn says so to viewers
  // that read an empty list by its policy.
  QPDFObjectHandle left = md.getKey("/OCGs");
  // The test of named leaves alone a dictionary that had no groups to begin with and never
  // mentioned this one.
  if (named && !md.hasKey("/VE") && (!left.isArray() || left.getArrayNItems() == 0)) {
    md.replaceKey("/P", QPDFObjectHandle::newName("/AllOn"));
    removal.Changed(holder);
  }
  return named;
}

// One dictionary or array met in the walk of an indirect object (holder):
// an /OC entry naming the group goes; a /Properties resource naming it
// becomes a membership dictionary without groups, so that the content
// streams that name the resource stay valid (and their content shows).
void DropFromObject(Removal& removal, QPDFObjectHandle& object, QPDFObjGen holder) {
  if (!object.isDictionary()) return;
  if (object.getKey("/Type").isNameAndEquals("/OCMD")) DropFromMembership(removal, object, holder);
  QPDFObjectHandle oc = object.getKey("/OC");
  // Matches only an /OC that is the group itself. One that refers to a membership dictionary
  // stays, and that dictionary is trimmed when the walk comes to it.
  if (Names(oc, removal.group)) {
    object.removeKey("/OC");
    removal.Changed(holder);
  }
  QPDFObjectHandle properties = object.getKey("/Properties");
  if (!properties.isDictionary()) return;
  // getKeys returns a set of its own, so entries can be replaced during the loop. Each name that
  // held the group gets a new membership dictionary.
  for (const std::string& name : properties.getKeys()) {
    QPDFObjectHandle resource = properties.getKey(name);
    if (!Names(resource, removal.group)) continue;
    QPDFObjectHandle empty = QPDFObjectHandle::newDictionary();
    empty.replaceKey("/Type", QPDFObjectHandle::newName("/OCMD"));
    empty.replaceKey("/OCGs", QPDFObjectHandle::newArray());
    empty.replaceKey("/P", QPDFObjectHandle::newName("/AllOn"));
    properties.replaceKey(name, removal.doc.MakeIndirect(empty));
    removal.Changed(HolderIn(properties, holder));
  }
}

// Every place of a document that may name a group: each indirect object
// with the direct objects inside it.
void RemoveEverywhere(cos::CosDocument& doc, QPDFObjectHandle& group) {
  QPDF& pdf = doc.Pdf();
  Removal removal{doc, group};
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle props = Properties(pdf);
  if (!props.isNull()) {
    // The number to mark for direct parts: /OCProperties when it is indirect, else the catalog,
    // else the trailer.
    const QPDFObjGen holder = HolderIn(props, HolderIn(root, cos::CosDocument::Trailer()));
    QPDFObjectHandle list = props.getKey("/OCGs");
    if (list.isArray()) DropFromArray(removal, list, holder);
    QPDFObjectHandle d = props.getKey("/D");
    // The configurations need this pass of their own: their lists are plain arrays under keys that
    // DropFromObject does not look at.
    if (d.isDictionary()) DropFromConfig(removal, d, holder);
    QPDFObjectHandle configs = props.getKey("/Configs");
    if (configs.isArray()) {
      const QPDFObjGen inConfigs = HolderIn(configs, holder);
      for (QPDFObjectHandle& config : configs.aitems()) {
        if (config.isDictionary()) DropFromConfig(removal, config, inConfigs);
      }
    }
  }
  // The list of objects is taken once at the start, so the empty membership dictionaries made
  // during the loop are not visited; they name no group. Direct objects inside are reported under
  // the number of the object that contains them. The cost grows with the whole document, not with
  // the uses of the group.
  for (QPDFObjectHandle& top : pdf.getAllObjects()) {
    const QPDFObjGen holder = top.getObjGen();
    if (top.isDictionary()) DropFromObject(removal, top, holder);
    cos::ForEachDirectInside(top, [&](QPDFObjectHandle& inner) {
      DropFromObject(removal, inner, holder);
      return true;
    });
  }
}

}  // namespace

namespace slots::PDModel {

// ---- groups ----

PDOCG OCGCreate(PDDoc doc, ASText name) {
  // The text object is read before cos::Run takes the lock; the other setters do the same with
  // names and atoms.
  const std::u16string units = TextObjectUnits(name);
  return cos::Run([&] {
    cos::CosDocument& cd = CosOf(doc);
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/OCG"));
    dict.replaceKey("/Name", QPDFObjectHandle::newUnicodeString(Utf16ToUtf8(units)));
    // Made indirect before it is listed, so that /OCGs and /Order refer to one object. The
    // comparisons by isSameObjectAs and the handle returned depend on that.
    QPDFObjectHandle group = cd.MakeIndirect(dict);
    QPDFObjectHandle props = EnsureProperties(cd);
    props.getKey("/OCGs").appendItem(group);
    QPDFObjectHandle order = props.getKey("/D").getKey("/Order");
    // The new group goes into neither /ON nor /OFF, so its default state is the base state of /D:
    // on, unless that is /OFF. An existing /D without an /Order array is not given one.
    if (order.isArray()) order.appendItem(group);
    MarkProperties(cd);
    return HandleOf<PDOCG>(cd.Intern(group));
  });
}

CosObj OCGGetCosObj(PDOCG group) { return LiveDictOrNull(group); }

ASText OCGGetName(PDOCG group) {
  const std::optional<std::string> name = cos::Run([&] { return NameOf(ResolveDict(group).entry->object); });
  // A group without a name gives an empty text object, unlike OCConfigGetName, which returns null
  // for a nameless configuration.
  return NewTextObject(name ? Utf8ToUtf16(*name) : std::u16string());
}

void OCGSetName(PDOCG group, ASText name) {
  const std::string utf8 = Utf16ToUtf8(TextObjectUnits(name));
  cos::Run([&] {
    cos::Resolved dict = ResolveDict(group);
    dict.entry->object.replaceKey("/Name", QPDFObjectHandle::newUnicodeString(utf8));
    MarkDict(*dict.doc, dict.entry->object);
  });
}

ASAtom* OCGGetIntent(PDOCG group) {
  return HandOutAtoms(cos::Run([&] { return IntentNames(ResolveDict(group).entry->object); }));
}

void OCGSetIntent(PDOCG group, const ASAtom* intent) {
  // A null list and an empty one both end in the removal of /Intent, which puts the group back to
  // the default intent.
  const std::vector<std::string> names = NamesOf(intent);
  cos::Run([&] {
    cos::Resolved dict = ResolveDict(group);
    SetIntentNames(dict.entry->object, names);
    MarkDict(*dict.doc, dict.entry->object);
  });
}

// Only repacks the words; nothing is looked up. An object that is dead or no dictionary is found
// out when a slot resolves the handle.
PDOCG OCGFromCosObj(CosObj dict) { return HandleOf<PDOCG>(dict); }

PDOCG* DocGetOCGs(PDDoc doc) {
  std::vector<PDOCG> groups = cos::Run([&] {
    cos::CosDocument& cd = CosOf(doc);
    std::vector<PDOCG> out;
    for (QPDFObjectHandle& group : DocumentGroups(cd.Pdf())) out.push_back(HandleOf<PDOCG>(cd.Intern(group)));
    return out;
  });
  return HandOutGroups(groups);
}

void DocRemoveOCG(PDOCG group) {
  cos::Run([&] {
    cos::Resolved dict = ResolveDict(group);
    QPDFObjectHandle object = dict.entry->object;
    RemoveEverywhere(*dict.doc, object);
    // Nothing names the group now; its dictionary goes too, so that every
    // handle on it is dead.
    MarkProperties(*dict.doc);
    if (object.isIndirect()) {
      // The object keeps its number and becomes null. ResolveDict then raises kErrCosInvalidObject
      // for old handles, and LiveDictOrNull gives the null object for them.
      dict.doc->Pdf().replaceObject(object.getObjGen(), QPDFObjectHandle::newNull());
      dict.doc->MarkChanged(object.getObjGen());
    }
  });
}

// ---- configurations ----

PDOCConfig DocGetOCConfig(PDDoc doc) {
  return cos::Run([&] {
    cos::CosDocument& cd = CosOf(doc);
    QPDFObjectHandle d = DefaultConfig(cd.Pdf());
    // Raised also when /OCProperties exists but has no usable /D.
    if (d.isNull()) Fail(kErrNoOCProperties);
    return HandleOf<PDOCConfig>(cd.Intern(d));
  });
}

void DocEnumOCConfigs(PDDoc doc, PDOCConfigEnumProc proc, void* data) {
  if (proc == nullptr) Raise(kErrBadParameter);
  // Collected first: the procedure runs with the document free.
  std::vector<PDOCConfig> configs = cos::Run([&] {
    cos::CosDocument& cd = CosOf(doc);
    std::vector<PDOCConfig> out;
    QPDFObjectHandle props = Properties(cd.Pdf());
    if (props.isNull()) return out;
    QPDFObjectHandle d = props.getKey("/D");
    // The default configuration comes first, then those of /Configs in file order.
    if (d.isDictionary()) out.push_back(HandleOf<PDOCConfig>(cd.Intern(d)));
    QPDFObjectHandle list = props.getKey("/Configs");
    if (list.isArray()) {
      for (QPDFObjectHandle& config : list.aitems()) {
        if (config.isDictionary()) out.push_back(HandleOf<PDOCConfig>(cd.Intern(config)));
      }
    }
    return out;
  });
  for (PDOCConfig config : configs) {
    // A zero from the procedure ends the enumeration. The handles were taken beforehand, so
    // configurations the procedure adds are not visited.
    if (proc(config, data) == 0) break;
  }
}

PDOCConfig OCConfigCreate(PDDoc doc) {
  return cos::Run([&] {
    cos::CosDocument& cd = CosOf(doc);
    QPDFObjectHandle props = EnsureProperties(cd);
    // EnsureProperties does not make this array; it is created with the first configuration that
    // needs it.
    if (!props.getKey("/Configs").isArray()) props.replaceKey("/Configs", QPDFObjectHandle::newArray());
    // Starts empty, and so reads as base state on, without a name and without lists.
    QPDFObjectHandle config = cd.MakeIndirect(QPDFObjectHandle::newDictionary());
    props.getKey("/Configs").appendItem(config);
    MarkProperties(cd);
    return HandleOf<PDOCConfig>(cd.Intern(config));
  });
}

CosObj OCConfigGetCosObj(PDOCConfig config) { return LiveDictOrNull(config); }

void OCConfigGetOCGStates(PDOCConfig config, ASUns8* baseState, PDOCG** on, PDOCG** off) {
  struct Read {
    ASInt32 base = 0;
    // An unset optional stands for a key that is missing or no array and is handed out as a null
    // list; an empty array is handed out as a list with only its closing null. The caller can tell
    // the two apart.
    std::optional<std::vector<PDOCG>> on, off;
  };
  Read read = cos::Run([&] {
    cos::Resolved dict = ResolveDict(config);
    QPDFObjectHandle object = dict.entry->object;
    Read out;
    out.base = BaseStateOf(object);
    auto list = [&](const char* key) -> std::optional<std::vector<PDOCG>> {
      QPDFObjectHandle array = object.getKey(key);
      if (!array.isArray()) return std::nullopt;
      std::vector<PDOCG> groups;
      for (QPDFObjectHandle& item : array.aitems()) {
        if (item.isDictionary()) groups.push_back(HandleOf<PDOCG>(dict.doc->Intern(item)));
      }
      return groups;
    };
    out.on = list("/ON");
    out.off = list("/OFF");
    return out;
  });
  if (baseState != nullptr) *baseState = static_cast<ASUns8>(read.base);
  PDOCG* onList = read.on ? HandOutGroups(*read.on) : nullptr;
  PDOCG* offList = nullptr;
  // If making the second list fails, the first has not reached the caller yet and would be lost,
  // so it is freed here.
  try {
    offList = read.off ? HandOutGroups(*read.off) : nullptr;
  } catch (...) {
    slots::OrbiSupport::Free(onList);
    throw;
  }
  // Either out-parameter may be null. A list that is handed over belongs to the caller; one nobody
  // asked for is freed at once.
  if (on != nullptr) *on = onList;
  else slots::OrbiSupport::Free(onList);
  if (off != nullptr) *off = offList;
  else slots::OrbiSupport::Free(offList);
}

void OCConfigSetOCGStates(PDOCConfig config, ASInt32 baseState, const PDOCG* on, const PDOCG* off) {
  if (baseState < kOCBaseStateOn || baseState > kOCBaseStateUnchanged) Raise(kErrBadOCValue);
  const std::vector<PDOCG> onGroups = ListOf(on), offGroups = ListOf(off);
  cos::Run([&] {
    cos::Resolved dict = ResolveDict(config);
    QPDFObjectHandle object = dict.entry->object;
    // Every group is checked before anything changes.
    auto array = [&](const std::vector<PDOCG>& groups) {
      QPDFObjectHandle out = QPDFObjectHandle::newArray();
      for (PDOCG group : groups) out.appendItem(GroupIn(*dict.doc, group));
      return out;
    };
    QPDFObjectHandle onArray = array(onGroups), offArray = array(offGroups);
    // Indexed by baseState, so the names must stand in the order of the constants' values, and the
    // range check at the top has to match the table's length.
    static const char* const kStates[] = {"/ON", "/OFF", "/Unchanged"};
    object.replaceKey("/BaseState", QPDFObjectHandle::newName(kStates[baseState]));
    // A null list removes the key, while an empty list writes an empty array; OCConfigGetOCGStates
    // reports the two differently. The test is on the pointer because ListOf makes them equal.
    if (on == nullptr) object.removeKey("/ON");
    else object.replaceKey("/ON", onArray);
    if (off == nullptr) object.removeKey("/OFF");
    else object.replaceKey("/OFF", offArray);
    MarkDict(*dict.doc, dict.entry->object);
  });
}

ASText OCConfigGetName(PDOCConfig config) {
  return TextOfString(cos::Run([&] { return NameOf(ResolveDict(config).entry->object); }));
}

void OCConfigSetName(PDOCConfig config, ASText name) {
  const std::string utf8 = Utf16ToUtf8(TextObjectUnits(name));
  cos::Run([&] {
    cos::Resolved dict = ResolveDict(config);
    dict.entry->object.replaceKey("/Name", QPDFObjectHandle::newUnicodeString(utf8));
    MarkDict(*dict.doc, dict.entry->object);
  });
}

ASAtom* OCConfigGetIntent(PDOCConfig config) {
  return HandOutAtoms(cos::Run([&] { return IntentNames(ResolveDict(config).entry->object); }));
}

void OCConfigSetIntent(PDOCConfig config, const ASAtom* intent) {
  const std::vector<std::string> names = NamesOf(intent);
  cos::Run([&] {
    cos::Resolved dict = ResolveDict(config);
    SetIntentNames(dict.entry->object, names);
    MarkDict(*dict.doc, dict.entry->object);
  });
}

void OCConfigGetOrder(PDOCConfig config, CosObj* order) {
  if (order == nullptr) Raise(kErrBadParameter);
  *order = cos::Run([&] {
    cos::Resolved dict = ResolveDict(config);
    QPDFObjectHandle object = dict.entry->object;
    QPDFObjectHandle array = object.getKey("/Order");
    // Reading the order can change the document: without an /Order array, one listing all the
    // groups in the order of /OCGs is written into the configuration and its holder is marked. The
    // caller thus gets an array that belongs to the file and can be edited.
    if (!array.isArray()) {
      array = QPDFObjectHandle::newArray();
      for (QPDFObjectHandle& group : DocumentGroups(dict.doc->Pdf())) array.appendItem(group);
      object.replaceKey("/Order", array);
      array = object.getKey("/Order");
      dict.doc->MarkChanged(HolderOf(dict.doc->Pdf(), object));
    }
    if (array.isIndirect()) return dict.doc->Intern(array);
    // The Cos slots that edit the order mark what holds it.
    cos::Entry holder;
    holder.indirect = true;
    holder.objGen = HolderOf(dict.doc->Pdf(), object);
    return dict.doc->Intern(array, &holder);
  });
}

// ---- contexts ----

PDOCContext OCContextNew(PDDoc doc) {
  auto context = std::make_shared<Context>();
  context->doc = doc;
  // The states are read under the document's lock and the context is stored after it is released,
  // so the store's mutex is not taken while the document is held.
  cos::Run([&] { TakeDefaultStates(*context, CosOf(doc)); });
  return AddContext(std::move(context));
}

PDOCContext OCContextCopy(PDOCContext handle) {
  std::shared_ptr<Context> source = FindContext(handle);
  // The documents flag is not copied and stays false, so a copy of a document's own context
  // belongs to the caller and can be freed.
  auto copy = std::make_shared<Context>();
  cos::Run([&] {
    CosOf(source->doc);  // holds the document, whose lock guards the states
    copy->doc = source->doc;
    copy->states = source->states;
    copy->mode = source->mode;
  });
  return AddContext(std::move(copy));
}

void OCContextFree(PDOCContext handle) {
  ContextStore& store = Store();
  // Declared outside the locked block, so the record, if this was its last owner, is destroyed
  // once the mutex is free.
  std::shared_ptr<Context> gone;
  {
    std::lock_guard<std::mutex> lock(store.mutex);
    auto it = store.contexts.find(handle);
    // A document's own context is refused with the same error as an unknown handle.
    if (it != store.contexts.end() && !it->second->documents) {
      gone = std::move(it->second);
      store.contexts.erase(it);
    }
  }
  if (gone == nullptr) Raise(kErrBadParameter);
}

PDDoc OCContextGetDoc(PDOCContext handle) { return FindContext(handle)->doc; }

void OCContextGetOCGStates(PDOCContext handle, const PDOCG* groups, ASBool* states) {
  std::shared_ptr<Context> context = FindContext(handle);
  const std::vector<PDOCG> list = ListOf(groups);
  if (!list.empty() && states == nullptr) Raise(kErrBadParameter);
  std::vector<ASBool> read = cos::Run([&] {
    cos::CosDocument& cd = CosOf(context->doc);
    std::vector<ASBool> out;
    for (PDOCG group : list) {
      QPDFObjectHandle dict = GroupIn(cd, group);
      out.push_back(StateOf(*context, cd, dict) ? 1 : 0);
    }
    return out;
  });
  // Written only after every group has been resolved: if one group fails, the caller's array is
  // left untouched.
  std::copy(read.begin(), read.end(), states);
}

void OCContextSetOCGStates(PDOCContext handle, const PDOCG* groups, const ASBool* states) {
  std::shared_ptr<Context> context = FindContext(handle);
  const std::vector<PDOCG> list = ListOf(groups);
  if (!list.empty() && states == nullptr) Raise(kErrBadParameter);
  cos::Run([&] {
    cos::CosDocument& cd = CosOf(context->doc);
    // All groups are turned into keys before any state is set, so one bad group leaves the context
    // as it was. A group listed twice takes its last state. Radio-button siblings are not touched
    // here; only OCContextMakeVisible turns them off.
    std::vector<std::uint64_t> keys;
    for (PDOCG group : list) keys.push_back(Key(cd.Intern(GroupIn(cd, group))));
    for (std::size_t i = 0; i < keys.size(); ++i) context->states[keys[i]] = states[i] != 0;
  });
}

ASBool OCGGetCurrentState(PDOCG group, PDOCContext handle) {
  const PDOCG list[] = {group, nullptr};
  ASBool state = 0;
  // Without this test a null group would make an empty list, and the call would return off with no
  // error.
  if (group == nullptr) Raise(kErrBadParameter);
  OCContextGetOCGStates(handle, list, &state);
  return state;
}

void OCGSetCurrentState(PDOCG group, PDOCContext handle, ASUns8 state) {
  const PDOCG list[] = {group, nullptr};
  const ASBool value = state != 0 ? 1 : 0;
  if (group == nullptr) Raise(kErrBadParameter);
  OCContextSetOCGStates(handle, list, &value);
}

ASUns8 OCContextGetDrawMode(PDOCContext handle) { return FindContext(handle)->mode; }

void OCContextSetDrawMode(PDOCContext handle, ASInt32 mode) {
  std::shared_ptr<Context> context = FindContext(handle);
  if (mode < kOCDrawVisible || mode > kOCDrawNoOptional) Raise(kErrBadOCValue);
  cos::Run([&] {
    CosOf(context->doc);
    context->mode = static_cast<ASUns8>(mode);
  });
}

PDOCContext DocGetOCContext(PDDoc doc) {
  ContextStore& store = Store();
  std::vector<std::pair<PDDoc, PDOCContext>> known;
  {
    std::lock_guard<std::mutex> lock(store.mutex);
    auto it = store.ofDocument.find(doc);
    if (it != store.ofDocument.end()) return it->second;
    known.assign(store.ofDocument.begin(), store.ofDocument.end());
  }
  // The contexts of documents closed since go before a new one is made;
  // liveness is asked with the store's lock released.
  std::vector<std::pair<PDDoc, PDOCContext>> closed;
  for (const auto& entry : known) {
    if (LockOf(entry.first) == nullptr) closed.push_back(entry);
  }
  if (!closed.empty()) {
    std::lock_guard<std::mutex> lock(store.mutex);
    for (const auto& entry : closed) {
      store.ofDocument.erase(entry.first);
      store.contexts.erase(entry.second);
    }
  }
  auto context = std::make_shared<Context>();
  context->doc = doc;
  // This flag makes OCContextFree refuse the handle. The context is dropped by a later call of
  // this slot that has to make one for another document, once its own document is closed.
  context->documents = true;
  cos::Run([&] { TakeDefaultStates(*context, CosOf(doc)); });
  {
    // Another thread may have made it meanwhile: the first one stays.
    std::lock_guard<std::mutex> lock(store.mutex);
    auto it = store.ofDocument.find(doc);
    if (it != store.ofDocument.end()) return it->second;
  }
  return AddContext(std::move(context));
}

// ---- membership dictionaries ----

PDOCMD OCMDCreate(PDDoc doc, const PDOCG* groups, ASInt32 policy, CosObj expression) {
  if (policy < kOCPolicyAllOn || policy > kOCPolicyAllOff) Raise(kErrBadOCValue);
  const std::vector<PDOCG> list = ListOf(groups);
  return cos::Run([&] {
    cos::CosDocument& cd = CosOf(doc);
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/OCMD"));
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    for (PDOCG group : list) array.appendItem(GroupIn(cd, group));
    dict.replaceKey("/OCGs", array);
    // Indexed by policy, so the names must follow the order of the constants' values. PolicyOf
    // reads the same four names back.
    static const char* const kPolicies[] = {"/AllOn", "/AnyOn", "/AnyOff", "/AllOff"};
    dict.replaceKey("/P", QPDFObjectHandle::newName(kPolicies[policy]));
    // The null object means no expression. If both groups and an expression are given, both are
    // written, and Says then goes by the expression alone.
    cos::Resolved ve = cos::ResolveIn(cd, expression);
    if (!ve.IsNull()) {
      QPDFObjectHandle value = ve.entry->object;
      if (!value.isArray()) Fail(kErrCosWrongType);
      std::vector<QPDFObjectHandle> named;
      Walk path;
      CollectGroups(value, named, 0, path);  // refuses a cycle or depth
      dict.replaceKey("/VE", value);
    }
    // Made an object of the document only after the groups and the expression have passed their
    // checks, so a refused call adds nothing to the file.
    QPDFObjectHandle md = cd.MakeIndirect(dict);
    return HandleOf<PDOCMD>(cd.Intern(md));
  });
}

CosObj OCMDGetCosObj(PDOCMD md) { return LiveDictOrNull(md); }

PDOCG* OCMDGetOCGs(PDOCMD md) {
  std::vector<PDOCG> groups = cos::Run([&] {
    cos::Resolved dict = ResolveDict(md);
    std::vector<PDOCG> out;
    // Only the groups under /OCGs; those named by an expression alone are not in the list.
    for (QPDFObjectHandle& group : MembershipGroups(dict.entry->object)) {
      out.push_back(HandleOf<PDOCG>(dict.doc->Intern(group)));
    }
    return out;
  });
  return HandOutGroups(groups);
}

ASUns8 OCMDGetVisPolicy(PDOCMD md) {
  return cos::Run([&] { return static_cast<ASUns8>(PolicyOf(ResolveDict(md).entry->object)); });
}

ASBool OCMDGetVisExpr(PDOCMD md, CosObj* expression) {
  return cos::Run([&] {
    cos::Resolved dict = ResolveDict(md);
    QPDFObjectHandle ve = dict.entry->object.getKey("/VE");
    if (!ve.isArray()) return ASBool{0};
    // Left unwritten when there is no expression, in which case the result is 0.
    if (expression != nullptr) *expression = dict.doc->Intern(ve);
    return ASBool{1};
  });
}

PDOCMD OCMDFromCosObj(CosObj dict) { return HandleOf<PDOCMD>(dict); }

// ---- visibility ----

ASBool OCContextIsVisible(PDOCContext handle, CosObj oc) {
  std::shared_ptr<Context> context = FindContext(handle);
  return cos::Run([&] {
    cos::CosDocument& cd = CosOf(context->doc);
    cos::Resolved value = cos::ResolveIn(cd, oc);
    if (context->mode == kOCDrawAll) return ASBool{1};
    // A value that is no dictionary marks nothing as optional, so it shows in the no-optional mode
    // too. That is why this test comes before the one for that mode.
    if (value.IsNull() || !value.entry->object.isDictionary()) return ASBool{1};
    if (context->mode == kOCDrawNoOptional) return ASBool{0};
    States states = [&](QPDFObjectHandle& group) { return StateOf(*context, cd, group); };
    std::optional<bool> says = Says(cd.Pdf(), value.entry->object, states);
    // No answer counts as visible: content is hidden only by a definite false.
    return ASBool(!says || *says ? 1 : 0);
  });
}

void OCContextMakeVisible(PDOCContext handle, CosObj oc) {
  std::shared_ptr<Context> context = FindContext(handle);
  cos::Run([&] {
    cos::CosDocument& cd = CosOf(context->doc);
    cos::Resolved value = cos::ResolveIn(cd, oc);
    if (value.IsNull()) return;
    QPDF& pdf = cd.Pdf();
    QPDFObjectHandle object = value.entry->object;
    std::vector<QPDFObjectHandle> groups;
    Walk path;
    CollectGroups(object, groups, 0, path);
    // Checked before the bit masks and the table below, whose size doubles with each group: 3
    // groups make 8 assignments, 10 make 1024.
    if (groups.size() > static_cast<std::size_t>(kMaxGroupsToShow)) Fail(kErrOCCannotShow);
    const std::size_t n = groups.size();
    // Bit i stands for groups[i]: with A and C on among A, B and C, current is binary 101.
    std::uint32_t current = 0;  // the groups on now, by index
    for (std::size_t i = 0; i < n; ++i) {
      if (StateOf(*context, cd, groups[i])) current |= std::uint32_t{1} << i;
    }
    const RadioSiblings radio = FindRadioSiblings(pdf, groups);
    std::unordered_map<const QPDFObject*, std::size_t> index;
    for (std::size_t i = 0; i < n; ++i) index.emplace(groups[i].getObjectPtr(), i);
    auto siblingOf = [&](const QPDFObject* object) -> std::uint32_t {
      auto found = radio.siblingOf.find(object);
      return found == radio.siblingOf.end() ? 0 : found->second;
    };
    // Assignments in order of fewest changes; turning a group on turns its
    // radio-button siblings off, which must not contradict the assignment.
    std::vector<std::uint32_t> masks(std::size_t{1} << n);
    for (std::uint32_t m = 0; m < masks.size(); ++m) masks[m] = m;
    // Sorted by the number of bits set, with ties left in numeric order: for three groups 0, 1, 2,
    // 4, 3, 5, 6, 7. Assignment 0 comes first, so content that is visible already changes nothing.
    std::stable_sort(masks.begin(), masks.end(),
                     [](std::uint32_t x, std::uint32_t y) { return __builtin_popcount(x) < __builtin_popcount(y); });
    for (std::uint32_t flips : masks) {
      const std::uint32_t trial = current ^ flips;
      // The groups that go from off to on. With current 101 and flips 110 in binary, trial is 011
      // and turnedOn is 010: the second group goes on and the third goes off.
      const std::uint32_t turnedOn = flips & trial;
      bool consistent = true;
      for (std::size_t j = 0; j < n && consistent; ++j) {
        // Two groups of one radio-button set cannot both be turned on, since each would turn the
        // other off.
        if (((turnedOn >> j) & 1) != 0 && (siblingOf(groups[j].getObjectPtr()) & turnedOn) != 0) consistent = false;
      }
      if (!consistent) continue;
      States states = [&](QPDFObjectHandle& group) {
        // Asked before the trial's own bit, because a sibling of a group just turned on will be
        // off whatever that bit says. If A is off, B is on and they share a set, flipping only A
        // makes B read as off here, although its bit is still set.
        if ((siblingOf(group.getObjectPtr()) & turnedOn) != 0) return false;
        auto found = index.find(group.getObjectPtr());
        if (found != index.end()) return ((trial >> found->second) & 1) != 0;
        return StateOf(*context, cd, group);
      };
      std::optional<bool> says = Says(pdf, object, states);
      if (says && !*says) continue;
      // Apply: the assignment's groups and the siblings it turned off.
      for (std::size_t i = 0; i < n; ++i) {
        // Only flipped groups are written; the rest keep their entry, or their lack of one. The
        // order of the loop does not matter, as the consistency test rules out that one group
        // turned on here switches off another.
        if (((flips >> i) & 1) == 0) continue;
        const bool on = ((trial >> i) & 1) != 0;
        context->states[Key(cd.Intern(groups[i]))] = on;
        if (on) {
          // The siblings include members of the set that the /OC value does not name, so that
          // turning one button on releases the others there as well.
          for (const QPDFObjectHandle& sibling : radio.of[i]) context->states[Key(cd.Intern(sibling))] = false;
        }
      }
      return;
    }
    // Reached when no assignment shows the content, as for [/And A [/Not A]] with A's intent met.
    // No state has been written by then, so the context is as it was before the call.
    Fail(kErrOCCannotShow);
  });
}

}  // namespace slots::PDModel
}  // namespace kestrel::engine
