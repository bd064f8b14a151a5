/*
 * Wraps the engine's optional content handles: groups, order arrays, configurations, contexts and
 * membership dictionaries. Each wrapper keeps its handle in an implementation object that hangs
 * under a container and drops the handle on disposal; methods reach the handle through Impl().
 * Groups link the parts: MakeOCGArray turns them into the null-ended lists that engine calls take,
 * and lists from the engine are wrapped one by one while a guard frees the list. Only a context
 * can own its handle and give it back to the engine.
 */
#include "model/optional_content/OptionalContent.h"

#include <cstring>
#include <set>
#include <utility>
#include <sstream>
#include <stdexcept>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/EngineText.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"
#include "model/objects/PDFArray.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFString.h"

namespace kestrel {
namespace {

using kestrel::framework::InternalError;
using kestrel::framework::ToNarrowString;
using kestrel::framework::ToWideString;

// A list of intent atoms ended by ASAtomNull, as wide strings; the engine's
// list is freed also when a conversion throws.
std::vector<std::u16string> IntentOf(ASAtom* atoms) {
  EngineMemoryGuard guard(atoms);
  std::vector<std::u16string> names;
  if (atoms == nullptr) return names;
  for (const ASAtom* p = atoms; *p != ASAtomNull; ++p) names.push_back(ToWideString(binding::Core::AtomGetString(*p)));
  return names;
}

// Every name is converted before anything reaches the engine.
std::vector<ASAtom> AtomsOf(const std::vector<std::u16string>& intent) {
  std::vector<std::string> narrow;
  for (const std::u16string& name : intent) narrow.push_back(ToNarrowString(name));
  std::vector<ASAtom> atoms;
  for (const std::string& name : narrow) atoms.push_back(binding::Core::AtomFromString(name.c_str()));
  // The end mark; an empty intent gives a list that holds nothing else.
  atoms.push_back(ASAtomNull);
  return atoms;
}

// The value is the index, so 1 gives "AnyOn". A value outside 0 to 3 reads as "AllOn", in line
// with GetVisibilityPolicy, which returns 0 for it.
const char* PolicyName(std::int32_t policy) {
  static const char* const kNames[] = {"AllOn", "AnyOn", "AnyOff", "AllOff"};
  return kNames[policy >= 0 && policy <= 3 ? policy : 0];
}

// A title as a PDF text string: PDFDocEncoding when it holds the text,
// else UTF-16BE with its mark.
CosObj NewTitle(CosDoc doc, const std::u16string& title) {
  EngineText text(title);
  ASInt32 length = 0;
  EngineMemoryGuard single(binding::ASExtra::TextPDFDocCopy(text.Get(), &length));
  // Tests by a round trip: the title is encoded, decoded and compared. "Plan" comes back equal and
  // is stored in four bytes; a Greek word does not and is stored as UTF-16.
  const bool fits = EngineText(binding::ASExtra::TextFromPDFText(single.Bytes(), length)).GetWString() == title;
  return NewStringOfText(doc, text, title.size(), false, !fits);
}

// Gives an engine context back; a failure is swallowed by the guard.
void FreeContext(PDOCContext context) { binding::release::PDModel::OCContextFree(context); }

// Whether array is target or holds it in its sub-arrays, references
// followed; each array is looked at once, so a cycle in a file ends too.
bool HoldsArray(CosObj array, CosObj target) {
  // A list of arrays still to visit instead of recursion, so deep nesting does not use up the call
  // stack.
  std::vector<CosObj> pending{array};
  std::set<std::pair<ASUns32, ASUns32>> seen;
  while (!pending.empty()) {
    const CosObj next = pending.back();
    pending.pop_back();
    // Tested before the contents are looked at, so the starting array counts as a match for
    // itself.
    if (binding::Cos::ObjEqual(next, target) != 0) return true;
    // insert reports false for an array met before, which is then not opened again. With A holding
    // B and B holding A, the search ends when A comes up the second time.
    if (!seen.insert({next.a, next.b}).second) continue;
    const ASInt32 n = binding::Cos::ArrayLength(next);
    for (ASInt32 i = 0; i < n; ++i) {
      const CosObj item = binding::Cos::ArrayGet(next, i);
      // Only arrays are followed; a group's dictionary is a leaf in an order tree.
      if (binding::Cos::ObjGetType(item) == kCosArray) pending.push_back(item);
    }
  }
  return false;
}

}  // namespace

// ---- groups ----

COptionalContentGroupImpl::COptionalContentGroupImpl(const Container& parent, PDOCG group, bool check)
    : Disposable(parent), group(group), check(check) {}

COptionalContentGroupImpl::~COptionalContentGroupImpl() { group = nullptr; }

void COptionalContentGroupImpl::OnDispose() {
  // The children are disposed while the handle is still set, and only then is it dropped.
  DisposeConnectedChildren();
  group = nullptr;
}

bool COptionalContentGroupImpl::Valid() {
  // A wrapper made empty or by creating a new group has check off and always passes. One made
  // around an existing handle has it on and needs a handle whose dictionary is not null.
  if (!check) return true;
  if (group == nullptr) return false;
  return binding::Cos::ObjGetType(binding::PDModel::OCGGetCosObj(group)) != kCosNull;
}

COptionalContentGroup::COptionalContentGroup()
    : HasImplementation([] { return new COptionalContentGroupImpl(CLibrary::GetCurrentLibrary(), nullptr, false); }) {}

COptionalContentGroup::COptionalContentGroup(const CDocument& document, const std::u16string& name)
    : HasImplementation([&] {
        // Held by a unique_ptr until the group exists, as the text conversion and the engine call
        // may throw. The handle starts as null and is filled in below.
        std::unique_ptr<COptionalContentGroupImpl> impl(new COptionalContentGroupImpl(document, nullptr, false));
        EngineText text(name);
        impl->group = binding::PDModel::OCGCreate(document.GetPDDoc(), text.Get());
        return impl.release();
      }) {}

COptionalContentGroup::COptionalContentGroup(const Container& container, PDOCG group)
    : HasImplementation([&] { return new COptionalContentGroupImpl(container, group, true); }) {}

PDOCG COptionalContentGroup::GetEngineOCG() const { return Impl()->group; }

std::u16string COptionalContentGroup::GetName() const {
  return EngineText(binding::PDModel::OCGGetName(Impl()->group)).GetWString();
}

void COptionalContentGroup::SetName(const std::u16string& name) const {
  const auto impl = Impl();
  EngineText text(name);
  binding::PDModel::OCGSetName(impl->group, text.Get());
}

std::vector<std::u16string> COptionalContentGroup::GetIntent() const {
  return IntentOf(binding::PDModel::OCGGetIntent(Impl()->group));
}

void COptionalContentGroup::SetIntent(const std::vector<std::u16string>& intent) const {
  const auto impl = Impl();
  // Two names give three entries, the last one ASAtomNull. The vector lives until the engine call
  // has returned.
  const std::vector<ASAtom> atoms = AtomsOf(intent);
  binding::PDModel::OCGSetIntent(impl->group, atoms.data());
}

// Turns a null object into an InternalError, so a caller never gets a null object from here.
CosObj COptionalContentGroup::GetCosObj() const {
  const CosObj obj = binding::PDModel::OCGGetCosObj(Impl()->group);
  if (binding::Cos::ObjGetType(obj) == kCosNull) {
    throw InternalError("OptionalContentGroup has no CosObj, possibly invalid.");
  }
  return obj;
}

CPDFDict* COptionalContentGroup::GetPDFDict() const {
  const CosObj obj = binding::PDModel::OCGGetCosObj(Impl()->group);
  // A new wrapper for the caller to delete. Its container is looked up from the dictionary, not
  // taken from this group.
  return new CPDFDict(*GetCosObjContainer(obj, nullptr), obj);
}

// Equal means the same engine handle, so two groups that merely share a name differ.
bool COptionalContentGroup::SameTypeEquals(const COptionalContentGroup& other) const {
  if (&other == this) return true;
  return GetEngineOCG() == other.GetEngineOCG();
}

// A group named Layer with the intent View gives "[ name=Layer, intent=[ View ] ]".
std::u16string COptionalContentGroup::ToString() const {
  std::u16string out = u"[ name=" + GetName() + u", intent=[ ";
  const std::vector<std::u16string> intent = GetIntent();
  for (std::size_t i = 0; i < intent.size(); ++i) {
    if (i > 0) out += u", ";
    out += intent[i];
  }
  return out + u" ] ]";
}

// Three groups give four entries, the last one null; no groups give a list of only that end mark,
// not a null pointer. The handles are borrowed, so the list must not be used after the groups are
// gone.
std::vector<PDOCG> MakeOCGArray(const std::vector<COptionalContentGroup>& groups) {
  std::vector<PDOCG> list;
  list.reserve(groups.size() + 1);
  for (const COptionalContentGroup& group : groups) list.push_back(group.GetEngineOCG());
  list.push_back(nullptr);
  return list;
}

// ---- order arrays ----

COptionalContentOrderArrayImpl::COptionalContentOrderArrayImpl()
    : Disposable(CLibrary::GetCurrentLibrary()), array(CosObj{}) {}

COptionalContentOrderArrayImpl::~COptionalContentOrderArrayImpl() { array = CosObj{}; }

void COptionalContentOrderArrayImpl::OnDispose() {
  DisposeConnectedChildren();
  array = CosObj{};
}

// The constructors set check only after the array is stored. From then on, anything that is not an
// array makes the wrapper invalid.
bool COptionalContentOrderArrayImpl::Valid() {
  if (!check) return true;
  return binding::Cos::ObjGetType(array) == kCosArray;
}

COptionalContentOrderArray::COptionalContentOrderArray(CDocument& document)
    : HasImplementation([&] {
        std::unique_ptr<COptionalContentOrderArrayImpl> impl(new COptionalContentOrderArrayImpl());
        const CosDoc doc = binding::PDModel::GetCosDoc(document.GetPDDoc());
        impl->array = binding::Cos::NewArray(doc, 0, 2);
        impl->check = true;
        return impl.release();
      }) {}

COptionalContentOrderArray::COptionalContentOrderArray(CDocument& document, const std::u16string& title)
    : HasImplementation([&] {
        std::unique_ptr<COptionalContentOrderArrayImpl> impl(new COptionalContentOrderArrayImpl());
        const CosDoc doc = binding::PDModel::GetCosDoc(document.GetPDDoc());
        impl->array = binding::Cos::NewArray(doc, 0, 3);
        impl->check = true;
        // The title takes element 0 of the array itself, and title_ records that, so callers'
        // indexes can leave it out.
        binding::Cos::ArrayPut(impl->array, 0, NewTitle(doc, title));
        return impl.release();
      }),
      title_(true) {}

COptionalContentOrderArray::COptionalContentOrderArray(CosObj array)
    : HasImplementation([&] {
        std::unique_ptr<COptionalContentOrderArrayImpl> impl(new COptionalContentOrderArrayImpl());
        impl->array = array;
        impl->check = true;
        return impl.release();
      }) {
  // An existing array has a title when its first element is a string. Type and length are tested
  // first, so element 0 is fetched only from an array that has one.
  title_ = binding::Cos::ObjGetType(array) == kCosArray && binding::Cos::ArrayLength(array) > 0 &&
           binding::Cos::ObjGetType(binding::Cos::ArrayGet(array, 0)) == kCosString;
}

// Counts nodes without the title: a title and two groups are three elements but give 2. A null
// array counts as empty.
std::int32_t COptionalContentOrderArray::GetLength() const {
  const CosObj array = Impl()->array;
  if (binding::Cos::ObjGetType(array) == kCosNull) return 0;
  return binding::Cos::ArrayLength(array) - (title_ ? 1 : 0);
}

// Makes a new node on each call, for the caller to delete. A nested array becomes another order
// array and a dictionary a leaf.
COptionalContentOrderNode* COptionalContentOrderArray::Get(std::int32_t index) const {
  const CosObj array = Impl()->array;
  if (binding::Cos::ObjGetType(array) == kCosNull) return nullptr;
  // Callers count without the title, so their index goes through Element before it is used on the
  // array.
  const CosObj element = binding::Cos::ArrayGet(array, Element(index));
  switch (binding::Cos::ObjGetType(element)) {
    case kCosArray:
      return new COptionalContentOrderArray(element);
    case kCosDict: {
      const PDOCG group = binding::PDModel::OCGFromCosObj(element);
      // The container is looked up from the element, since the order array hangs under the library
      // and names no document as its parent.
      return new COptionalContentOrderLeaf(COptionalContentGroup(*GetCosObjContainer(element, nullptr), group));
    }
    default:
      // An element that is neither array nor dictionary, such as a string further in, has no node
      // form. Callers must expect null even at an index within the length.
      return nullptr;
  }
}

// Finds the engine object behind a node. A null node fails both casts and gives false, on which
// Insert and Put return without a change.
bool COptionalContentOrderArray::NodeObject(const COptionalContentOrderNode* node, CosObj& object) {
  if (const auto* leaf = dynamic_cast<const COptionalContentOrderLeaf*>(node)) {
    const COptionalContentGroup group = leaf->GetOptionalContentGroup();
    object = binding::PDModel::OCGGetCosObj(group.GetEngineOCG());
    return true;
  }
  if (const auto* nested = dynamic_cast<const COptionalContentOrderArray*>(node)) {
    object = nested->Impl()->array;
    return true;
  }
  return false;
}

// An order array placed into itself or one of its own sub-arrays would
// make the tree endless: refused, for indirect arrays as for direct ones.
void COptionalContentOrderArray::Insert(std::int32_t index, const COptionalContentOrderNode* node) const {
  const CosObj array = Impl()->array;
  CosObj object;
  if (!NodeObject(node, object)) return;
  // The search runs through the node being placed and looks for this array. If A holds B, putting
  // A into B is refused, while putting B into A once more is allowed.
  if (binding::Cos::ObjGetType(object) == kCosArray && HoldsArray(object, array)) {
    binding::Core::RaiseError(kErrBadOptionalContent);
  }
  binding::Cos::ArrayInsert(array, Element(index), object);
}

// Checks as Insert does, but overwrites the element at index, so the length stays the same.
void COptionalContentOrderArray::Put(std::int32_t index, const COptionalContentOrderNode* node) const {
  const CosObj array = Impl()->array;
  CosObj object;
  if (!NodeObject(node, object)) return;
  if (binding::Cos::ObjGetType(object) == kCosArray && HoldsArray(object, array)) {
    binding::Core::RaiseError(kErrBadOptionalContent);
  }
  binding::Cos::ArrayPut(array, Element(index), object);
}

// GetLength leaves out the title and Insert allows for it again, so the node lands after the last
// element with or without one.
void COptionalContentOrderArray::Add(const COptionalContentOrderNode* node) const { Insert(GetLength(), node); }

void COptionalContentOrderArray::RemoveAt(std::int32_t index) const {
  // Removes nodes; a title is taken off with a null SetTitle, which keeps title_ in step with the
  // array.
  binding::Cos::ArrayRemoveAt(Impl()->array, Element(index));
}

std::unique_ptr<std::u16string> COptionalContentOrderArray::GetTitle() const {
  const CosObj array = Impl()->array;
  // A null result means no title at all, which differs from a title that is empty.
  if (!title_) return nullptr;
  const CosObj title = binding::Cos::ArrayGet(array, 0);
  ASInt32 length = 0;
  const char* bytes = binding::Cos::StringBytes(title, &length);
  return std::make_unique<std::u16string>(EngineText(binding::ASExtra::TextFromPDFText(bytes, length)).GetWString());
}

// Null removes the title; other text replaces the present one or is put in front of the nodes.
// title_ must match the array afterwards, because lengths and indexes rest on it.
void COptionalContentOrderArray::SetTitle(const std::u16string* title) {
  const CosObj array = Impl()->array;
  if (title == nullptr) {
    if (title_) {
      binding::Cos::ArrayRemoveAt(array, 0);
      // Changed only after the engine call, so a call that throws leaves title_ agreeing with the
      // array.
      title_ = false;
    }
    return;
  }
  // The string must be made in the document of the array, which is asked for it as the wrapper
  // keeps none.
  const CosObj string = NewTitle(binding::Cos::ObjGetDoc(array), *title);
  // With a title, element 0 is overwritten. Without one the string is inserted and the nodes move
  // up by one, while callers' indexes still mean the same nodes.
  if (title_) binding::Cos::ArrayPut(array, 0, string);
  else binding::Cos::ArrayInsert(array, 0, string);
  title_ = true;
}

// Throws for a null array, whereas GetLength and Get treat it as an empty order.
CosObj COptionalContentOrderArray::GetCosObj() const {
  const CosObj array = Impl()->array;
  if (binding::Cos::ObjGetType(array) == kCosNull) {
    throw InternalError("OptionalContentOrderArray has no CosObj, possibly invalid.");
  }
  return array;
}

// ---- configurations ----

COptionalContentConfigImpl::COptionalContentConfigImpl(const Container& parent, PDOCConfig config)
    : Disposable(parent), config(config) {}

COptionalContentConfigImpl::~COptionalContentConfigImpl() { config = nullptr; }

void COptionalContentConfigImpl::OnDispose() {
  DisposeConnectedChildren();
  config = nullptr;
}

COptionalContentConfig::COptionalContentConfig()
    : HasImplementation([] { return new COptionalContentConfigImpl(CLibrary::GetCurrentLibrary(), nullptr); }) {}

COptionalContentConfig::COptionalContentConfig(const CDocument& document)
    : HasImplementation([&] {
        // Freed by the unique_ptr if the engine cannot create the configuration.
        std::unique_ptr<COptionalContentConfigImpl> impl(new COptionalContentConfigImpl(document, nullptr));
        impl->config = binding::PDModel::OCConfigCreate(document.GetPDDoc());
        return impl.release();
      }) {}

COptionalContentConfig::COptionalContentConfig(const Container& container, PDOCConfig config)
    : HasImplementation([&] { return new COptionalContentConfigImpl(container, config); }) {}

PDOCConfig COptionalContentConfig::GetEngineConfig() const { return Impl()->config; }

std::int32_t COptionalContentConfig::GetBaseState() const {
  ASUns8 state = 0;
  PDOCG* on = nullptr;
  PDOCG* off = nullptr;
  binding::PDModel::OCConfigGetOCGStates(Impl()->config, &state, &on, &off);
  // One engine call returns the state and both lists. The lists are not used here, but they still
  // have to be freed.
  EngineMemoryGuard onGuard(on), offGuard(off);
  return state;
}

// Base state and both lists go to the engine together: the two not being
// set are read and written back as they were.
void COptionalContentConfig::SetPreset(Preset which, std::int32_t state,
                                       const std::vector<COptionalContentGroup>* groups) const {
  const PDOCConfig config = Impl()->config;
  ASUns8 base = 0;
  PDOCG* on = nullptr;
  PDOCG* off = nullptr;
  binding::PDModel::OCConfigGetOCGStates(config, &base, &on, &off);
  EngineMemoryGuard onGuard(on), offGuard(off);
  std::vector<PDOCG> list;
  // Null groups leave this null, while an empty vector gives a list with only the end mark, so the
  // engine can tell no list from an empty one.
  const PDOCG* given = nullptr;
  if (groups != nullptr) {
    list = MakeOCGArray(*groups);
    given = list.data();
  }
  // For kOn the base state and the off list go back as read and only the on list is new; state is
  // used for kBase alone.
  switch (which) {
    case Preset::kBase: binding::PDModel::OCConfigSetOCGStates(config, state, on, off); break;
    case Preset::kOn: binding::PDModel::OCConfigSetOCGStates(config, base, given, off); break;
    case Preset::kOff: binding::PDModel::OCConfigSetOCGStates(config, base, on, given); break;
  }
}

void COptionalContentConfig::SetBaseState(std::int32_t state) const { SetPreset(Preset::kBase, state, nullptr); }

// Returns null when the engine has no such list, otherwise a new vector for the caller to delete,
// possibly empty.
std::vector<COptionalContentGroup>* COptionalContentConfig::GetList(bool wantOn) const {
  const PDOCConfig config = Impl()->config;
  ASUns8 base = 0;
  PDOCG* on = nullptr;
  PDOCG* off = nullptr;
  binding::PDModel::OCConfigGetOCGStates(config, &base, &on, &off);
  EngineMemoryGuard onGuard(on), offGuard(off);
  PDOCG* list = wantOn ? on : off;
  if (list == nullptr) return nullptr;
  const CosObj dict = binding::PDModel::OCConfigGetCosObj(config);
  // Looked up once from the configuration's dictionary and used as the parent of each group in the
  // list.
  const boost::shared_ptr<const Container> container = GetCosObjContainer(dict, nullptr);
  // Held by a unique_ptr during the loop, since emplace_back may throw; release then gives the
  // vector to the caller.
  auto groups = std::make_unique<std::vector<COptionalContentGroup>>();
  for (PDOCG* p = list; *p != nullptr; ++p) groups->emplace_back(*container, *p);
  return groups.release();
}

std::vector<COptionalContentGroup>* COptionalContentConfig::GetOnArray() const { return GetList(true); }
std::vector<COptionalContentGroup>* COptionalContentConfig::GetOffArray() const { return GetList(false); }

void COptionalContentConfig::SetOnArray(const std::vector<COptionalContentGroup>* groups) const {
  // The 0 has no effect: for kOn, SetPreset writes back the base state it has read.
  SetPreset(Preset::kOn, 0, groups);
}

void COptionalContentConfig::SetOffArray(const std::vector<COptionalContentGroup>* groups) const {
  // As in SetOnArray, the 0 is ignored and the on list is written back as it was.
  SetPreset(Preset::kOff, 0, groups);
}

std::vector<std::u16string> COptionalContentConfig::GetIntent() const {
  return IntentOf(binding::PDModel::OCConfigGetIntent(Impl()->config));
}

void COptionalContentConfig::SetIntent(const std::vector<std::u16string>& intent) const {
  const auto impl = Impl();
  const std::vector<ASAtom> atoms = AtomsOf(intent);
  binding::PDModel::OCConfigSetIntent(impl->config, atoms.data());
}

std::unique_ptr<std::u16string> COptionalContentConfig::GetName() const {
  const ASText name = binding::PDModel::OCConfigGetName(Impl()->config);
  // A configuration without a name gives null, not an empty string.
  if (name == nullptr) return nullptr;
  return std::make_unique<std::u16string>(EngineText(name).GetWString());
}

void COptionalContentConfig::SetName(const std::u16string* name) const {
  const auto impl = Impl();
  if (name == nullptr) {
    // Null takes the entry out of the dictionary instead of storing an empty name.
    binding::Cos::DictRemoveByText(binding::PDModel::OCConfigGetCosObj(impl->config), "Name");
    return;
  }
  EngineText text(*name);
  binding::PDModel::OCConfigSetName(impl->config, text.Get());
}

COptionalContentOrderArray* COptionalContentConfig::GetOrder() const {
  CosObj order;
  binding::PDModel::OCConfigGetOrder(Impl()->config, &order);
  // The object's type is not tested here; the constructor does that before it looks for a title.
  return new COptionalContentOrderArray(order);
}

CPDFDict* COptionalContentConfig::GetPDFDict() const {
  const CosObj obj = binding::PDModel::OCConfigGetCosObj(Impl()->config);
  return new CPDFDict(*GetCosObjContainer(obj, nullptr), obj);
}

// ---- contexts ----

COptionalContentContextImpl::COptionalContentContextImpl(const Container& parent, PDOCContext context, bool owned)
    : Disposable(parent), context(context), owned(owned) {}

COptionalContentContextImpl::~COptionalContentContextImpl() { Release(); }

void COptionalContentContextImpl::OnDispose() {
  DisposeConnectedChildren();
  Release();
}

// Runs from OnDispose and again from the destructor. The field is cleared first, so the second run
// finds nothing to free; a context that is not owned is only forgotten.
void COptionalContentContextImpl::Release() noexcept {
  const PDOCContext made = context;
  context = nullptr;
  if (made == nullptr || !owned) return;
  // The guard frees the context as it goes out of scope and swallows a failure, which must not
  // leave a noexcept function.
  EngineHandleGuard<PDOCContext> release(&FreeContext, made);
}

COptionalContentContext::COptionalContentContext(const CDocument& document)
    : HasImplementation([&] {
        // Starts with no context and not owned, so nothing is given back to the engine if the
        // creation below throws.
        std::unique_ptr<COptionalContentContextImpl> impl(new COptionalContentContextImpl(document, nullptr, false));
        impl->context = binding::PDModel::OCContextNew(document.GetPDDoc());
        impl->owned = true;
        return impl.release();
      }),
      Container(ContainerPart()) {}

COptionalContentContext::COptionalContentContext(const Container& container, PDOCContext context)
    : HasImplementation([&] { return new COptionalContentContextImpl(container, context, false); }),
      Container(ContainerPart()) {}

PDOCContext COptionalContentContext::GetEngineContext() const { return Impl()->context; }

COptionalContentContext COptionalContentContext::Clone() const {
  // The copy goes back to the engine unless the clone takes it over.
  EngineHandleGuard<PDOCContext> copy(&FreeContext, binding::PDModel::OCContextCopy(Impl()->context));
  // The clone's parent container is this context, not the document.
  COptionalContentContext clone(*this, copy.Get());
  clone.Impl()->owned = true;
  // Comes last: were the guard dismissed first and Impl() then threw, nobody would free the copy.
  copy.Dismiss();
  return clone;
}

std::int32_t COptionalContentContext::GetDrawOptionalContent() const {
  return binding::PDModel::OCContextGetDrawMode(Impl()->context);
}

void COptionalContentContext::SetDrawOptionalContent(std::int32_t mode) const {
  binding::PDModel::OCContextSetDrawMode(Impl()->context, mode);
}

std::vector<bool> COptionalContentContext::GetOCGStates(const std::vector<COptionalContentGroup>& groups) const {
  std::vector<bool> out;
  // Returns before this context's handle is asked for, so no groups means no engine call.
  if (groups.empty()) return out;
  const PDOCContext context = Impl()->context;
  const std::vector<PDOCG> list = MakeOCGArray(groups);
  // One state for each group and none for the end mark: three groups make four list entries and
  // three states. The engine fills ASBool values, which vector<bool> could not offer as an array.
  std::vector<ASBool> states(groups.size(), 0);
  binding::PDModel::OCContextGetOCGStates(context, list.data(), states.data());
  for (ASBool state : states) out.push_back(state != 0);
  return out;
}

void COptionalContentContext::SetOCGStates(const std::vector<COptionalContentGroup>& groups,
                                           const std::vector<bool>& states) const {
  // The engine is given no count for the states, so a shorter vector would be read past its end.
  // Tested before the empty case, so states without groups are refused too.
  if (groups.size() != states.size()) {
    throw std::runtime_error("Number of new states must match number of OptionalContentGroups");
  }
  if (groups.empty()) return;
  const PDOCContext context = Impl()->context;
  // Both lists keep the order of the arguments, so the state at an index belongs to the group at
  // that index.
  const std::vector<PDOCG> list = MakeOCGArray(groups);
  std::vector<ASBool> values;
  for (bool state : states) values.push_back(state ? 1 : 0);
  binding::PDModel::OCContextSetOCGStates(context, list.data(), values.data());
}

bool COptionalContentContext::GetStateOfOCG(COptionalContentGroup group) const {
  const PDOCContext context = Impl()->context;
  return binding::PDModel::OCGGetCurrentState(group.GetEngineOCG(), context) != 0;
}

void COptionalContentContext::SetStateOfOCG(COptionalContentGroup group, bool state) const {
  const PDOCContext context = Impl()->context;
  binding::PDModel::OCGSetCurrentState(group.GetEngineOCG(), context, state ? 1 : 0);
}

// Equal means the same engine handle; draw mode and group states are not compared.
bool COptionalContentContext::SameTypeEquals(const COptionalContentContext& other) const {
  if (&other == this) return true;
  return GetEngineContext() == other.GetEngineContext();
}

// Lists each group of the document with its state in this context. A visible group Layer with the
// intent View gives "[ name=Layer, intent=[ View ] ][ state=ON ] ", with the space at the end.
std::u16string COptionalContentContext::ToString() const {
  const PDOCContext context = Impl()->context;
  // Asked from the engine, as the parent may be something other than a document: a clone's parent
  // is another context.
  const PDDoc doc = binding::PDModel::OCContextGetDoc(context);
  PDOCG* list = binding::PDModel::DocGetOCGs(doc);
  EngineMemoryGuard guard(list);
  std::vector<COptionalContentGroup> groups;
  for (PDOCG* p = list; p != nullptr && *p != nullptr; ++p) {
    const CosObj dict = binding::PDModel::OCGGetCosObj(*p);
    groups.emplace_back(*GetCosObjContainer(dict, nullptr), *p);
  }
  // All states are fetched in one call, in the order of groups, and matched by index below.
  const std::vector<bool> states = GetOCGStates(groups);
  if (states.size() != groups.size()) {
    throw std::runtime_error(
        "Number of states in OptionalContentContext must match number of OptionalContentGroups in the document");
  }
  std::u16string out;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    out += groups[i].ToString() + u"[ state=" + (states[i] ? u"ON ] " : u"OFF ] ");
  }
  return out;
}

// ---- membership dictionaries ----

COptionalContentMembershipDictImpl::COptionalContentMembershipDictImpl(const Container& parent, PDOCMD md, bool check)
    : Disposable(parent), md(md), check(check) {}

COptionalContentMembershipDictImpl::~COptionalContentMembershipDictImpl() { md = nullptr; }

void COptionalContentMembershipDictImpl::OnDispose() {
  DisposeConnectedChildren();
  md = nullptr;
}

bool COptionalContentMembershipDictImpl::Valid() {
  // Off for a dictionary created here, which then always passes; on for a wrapper around an
  // existing handle, which needs a dictionary that is not null.
  if (!check) return true;
  if (md == nullptr) return false;
  return binding::Cos::ObjGetType(binding::PDModel::OCMDGetCosObj(md)) != kCosNull;
}

COptionalContentMembershipDict::COptionalContentMembershipDict(const CDocument& document,
                                                               const std::vector<COptionalContentGroup>& groups,
                                                               std::int32_t policy)
    : HasImplementation([&] {
        std::unique_ptr<COptionalContentMembershipDictImpl> impl(
            new COptionalContentMembershipDictImpl(document, nullptr, false));
        // The engine's null object stands for having no visibility expression.
        const CosObj none = binding::Cos::NewNull();
        const PDDoc doc = document.GetPDDoc();
        const std::vector<PDOCG> list = MakeOCGArray(groups);
        impl->md = binding::PDModel::OCMDCreate(doc, list.data(), policy, none);
        return impl.release();
      }) {}

COptionalContentMembershipDict::COptionalContentMembershipDict(const CDocument& document,
                                                               const std::vector<COptionalContentGroup>& groups,
                                                               std::int32_t policy, const CPDFArray& expression)
    : HasImplementation([&] {
        std::unique_ptr<COptionalContentMembershipDictImpl> impl(
            new COptionalContentMembershipDictImpl(document, nullptr, false));
        // Fetched before OCMDCreate, so if this throws, no dictionary has been created.
        const CosObj ve = expression.GetCosObj();
        const PDDoc doc = document.GetPDDoc();
        const std::vector<PDOCG> list = MakeOCGArray(groups);
        impl->md = binding::PDModel::OCMDCreate(doc, list.data(), policy, ve);
        return impl.release();
      }) {}

COptionalContentMembershipDict::COptionalContentMembershipDict(const Container& container, PDOCMD md)
    : HasImplementation([&] { return new COptionalContentMembershipDictImpl(container, md, true); }) {}

PDOCMD COptionalContentMembershipDict::GetEngineOCMD() const { return Impl()->md; }

std::vector<COptionalContentGroup> COptionalContentMembershipDict::GetOptionalContentGroups() const {
  const PDOCMD md = Impl()->md;
  PDOCG* list = binding::PDModel::OCMDGetOCGs(md);
  EngineMemoryGuard guard(list);
  const CosObj dict = binding::PDModel::OCMDGetCosObj(md);
  // Found once from the membership dictionary; each group returned has it as its parent.
  const boost::shared_ptr<const Container> container = GetCosObjContainer(dict, nullptr);
  std::vector<COptionalContentGroup> groups;
  for (PDOCG* p = list; p != nullptr && *p != nullptr; ++p) groups.emplace_back(*container, *p);
  return groups;
}

std::int32_t COptionalContentMembershipDict::GetVisibilityPolicy() const {
  const ASUns8 policy = binding::PDModel::OCMDGetVisPolicy(Impl()->md);
  // The values 1 to 3 pass and everything else reads as 0, so callers see four policies at most.
  // PolicyName names 0 "AllOn".
  return policy >= 1 && policy <= 3 ? policy : 0;
}

CPDFArray* COptionalContentMembershipDict::GetVisibilityExpression() const {
  CosObj expression = binding::Cos::NewNull();
  // A zero result means there is no expression and gives null. Otherwise the caller gets a new
  // array wrapper to delete, which hangs under the library.
  if (binding::PDModel::OCMDGetVisExpr(Impl()->md, &expression) == 0) return nullptr;
  return new CPDFArray(CLibrary::GetCurrentLibrary(), expression);
}

bool COptionalContentMembershipDict::SameTypeEquals(const COptionalContentMembershipDict& other) const {
  if (&other == this) return true;
  return GetEngineOCMD() == other.GetEngineOCMD();
}

// Groups A and B with policy 1 give "[ OCGs=[A, B], VisibilityPolicy=AnyOn ]"; the expression is
// not shown.
std::u16string COptionalContentMembershipDict::ToString() const {
  std::u16string out = u"[ OCGs=[";
  const std::vector<COptionalContentGroup> groups = GetOptionalContentGroups();
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) out += u", ";
    out += groups[i].GetName();
  }
  return out + u"], VisibilityPolicy=" + ToWideString(PolicyName(GetVisibilityPolicy())) + u" ]";
}

// Throws rather than return a null object, as the group's GetCosObj does.
CosObj COptionalContentMembershipDict::GetCosObj() const {
  const CosObj obj = binding::PDModel::OCMDGetCosObj(Impl()->md);
  if (binding::Cos::ObjGetType(obj) == kCosNull) {
    throw InternalError("OptionalContentMembershipDict has no CosObj, possibly invalid.");
  }
  return obj;
}

}  // namespace kestrel
