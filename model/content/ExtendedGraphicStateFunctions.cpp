/*
 * Reads and writes the function entries of a graphic state dictionary, where an entry may be a
 * stored function, a name or, for transfer functions, an array. The methods of
 * CExtendedGraphicState at the end supply the dictionary, the key pair and the container, and the
 * egs functions do the work. Setters check and build the new value completely before they change
 * the dictionary, so a refused function leaves the old entries in place.
 */
#include "model/content/ExtendedGraphicStateFunctions.h"

#include <memory>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/content/GraphicState.h"
#include "model/objects/NumberArrays.h"
#include "model/objects/PDFObject.h"

namespace kestrel::egs {
namespace {

ASInt32 TypeOf(CosObj object) { return binding::Cos::ObjGetType(object); }
bool IsStored(ASInt32 type) { return type == kCosDict || type == kCosStream; }

// The type is tested first so that an atom is read only from a name. Atoms stand for interned
// strings, so comparing them compares the text.
bool IsName(CosObj object, const char* name) {
  return TypeOf(object) == kCosName && binding::Cos::NameAtom(object) == binding::Core::AtomFromString(name);
}

// A named function is written as its name.
CosObj NameObject(CosDoc doc, const CNamedFunction& named) {
  return binding::Cos::NewNameFromAtom(doc, 0, named.GetNameAtom());
}

void Remove(CosObj dict, const char* key) {
  if (binding::Cos::DictHasKeyByText(dict, key)) binding::Cos::DictRemoveByText(dict, key);
}

}  // namespace

// Names come first because IsStored would turn them away. The name Identity gives a named
// function, while another name or a number gives an empty pointer.
FunctionPtr CosObjToFunction(const Container& parent, CosObj object) {
  if (IsName(object, "Identity")) return FunctionPtr(CNamedFunction::MakeIdentity());
  if (IsName(object, "Default")) return FunctionPtr(CNamedFunction::MakeDefault());
  if (!IsStored(TypeOf(object))) return FunctionPtr();
  return FunctionPtr(CFunction::MakeFromCosObj(parent, object));
}

// A Cos object belongs to one document, so a function from elsewhere is copied into doc. An
// indirect object is copied as an indirect one, a direct one as direct.
CosObj FunctionToCosObj(CosDoc doc, const CFunction& function) {
  function.CheckNotNamed();
  const CosObj object = function.GetCosObj();
  if (binding::Cos::ObjGetDoc(object) == doc) return object;
  return binding::Cos::ObjCopy(object, doc, binding::Cos::ObjIsIndirect(object) ? 1 : 0);
}

FunctionPtrVector* GetTransferFunction(CosObj dict, const Container& parent) {
  const CosObj tr2 = binding::Cos::DictGetByText(dict, "TR2");
  // TR2 wins as soon as it is not null, whatever its type, and TR is then not read. With TR2 the
  // name Default and TR a stream, the result holds one function, the default.
  const bool newer = TypeOf(tr2) != kCosNull;
  const CosObj entry = newer ? tr2 : binding::Cos::DictGetByText(dict, "TR");
  const ASInt32 type = TypeOf(entry);
  if (type == kCosNull) return nullptr;
  // Held by a unique_ptr until the end, so the vector is freed if making a function throws.
  auto functions = std::make_unique<FunctionPtrVector>();
  if (type == kCosArray) {
    *functions = CosArrayToVector<FunctionPtr>(entry, [&](CosObj item) { return CosObjToFunction(parent, item); });
  } else if (IsStored(type) || type == kCosName) {
    // A name other than Identity and Default stands for nothing.
    if (FunctionPtr function = CosObjToFunction(parent, entry)) functions->push_back(function);
  } else if (newer) {
    return nullptr;
  }
  return functions.release();
}

// Accepts 0, 1 or 4 functions; a list of 2 or 3 throws before the dictionary is touched.
void SetTransferFunction(CosObj dict, const FunctionPtrVector* functions) {
  const std::size_t count = functions == nullptr ? 0 : functions->size();
  if (count != 0 && count != 1 && count != 4) {
    throw std::runtime_error("A transfer function must be one function, or four (one for each colorant)");
  }
  // Empty pointers are refused here because the code below dereferences the functions without
  // another test.
  for (const FunctionPtr& function : functions == nullptr ? FunctionPtrVector{} : *functions) {
    if (!function) throw std::invalid_argument("Attempt to dereference null CFunction");
  }
  // The new value is made in full before either key changes.
  const CosDoc doc = binding::Cos::ObjGetDoc(dict);
  CosObj value = binding::Cos::NewNull();
  if (count == 1) {
    // A single function may be a named one and is written as its name. In a list of four a named
    // function is refused.
    const CFunction& only = *functions->front();
    if (const auto* named = dynamic_cast<const CNamedFunction*>(&only)) value = NameObject(doc, *named);
    else value = FunctionToCosObj(doc, only);
  } else if (count == 4) {
    // All four are checked before the array is made, so a refusal does not come halfway through
    // building it.
    for (const FunctionPtr& function : *functions) function->CheckNotNamed();
    value = NewCosArray(doc, *functions, [](CosDoc target, const FunctionPtr& f) { return FunctionToCosObj(target, *f); });
  }
  Remove(dict, "TR2");
  if (count > 0) binding::Cos::DictPutByText(dict, "TR2", value);
  // TR goes as well, so no outdated value stays beside the new TR2. With a count of 0 both keys
  // end up removed.
  Remove(dict, "TR");
}

CFunction* GetSeparationFunction(CosObj dict, const char* key2, const char* key, const Container* fallback) {
  CosObj entry = binding::Cos::DictGetByText(dict, key2);
  // Falls back to the older key when the newer one holds neither a name nor a stored function: a
  // number under BG2 leads to BG. A name under BG2 is final, and any but Default gives null.
  if (TypeOf(entry) != kCosName && !IsStored(TypeOf(entry))) entry = binding::Cos::DictGetByText(dict, key);
  const ASInt32 type = TypeOf(entry);
  if (IsStored(type)) {
    // The local pointer keeps the owning container alive while the function is made under it.
    const boost::shared_ptr<const Container> owner = GetCosObjContainer(entry, fallback);
    return CFunction::MakeFromCosObj(*owner, entry);
  }
  if (type == kCosName && IsName(entry, "Default")) return CNamedFunction::MakeDefault();
  return nullptr;
}

void SetSeparationFunction(CosObj dict, const char* key2, const char* key, const CFunction* function) {
  if (function == nullptr) {
    Remove(dict, key2);
    Remove(dict, key);
    return;
  }
  const CosDoc doc = binding::Cos::ObjGetDoc(dict);
  CosObj value;
  if (const auto* named = dynamic_cast<const CNamedFunction*>(function)) {
    // PDF allows only the device's default here.
    if (named->GetName() != u"Default") named->CheckNotNamed();
    value = NameObject(doc, *named);
  } else {
    value = FunctionToCosObj(doc, *function);
  }
  // Reads try key2 first, so this value takes effect even while key still holds an older one.
  binding::Cos::DictPutByText(dict, key2, value);
}

}  // namespace kestrel::egs

// ---- CExtendedGraphicState ----

namespace kestrel {

// Stored functions are made under the state's parent container. The black generation and
// undercolor removal getters instead pass the state itself, used only when no container owns the
// object.
FunctionPtrVector* CExtendedGraphicState::GetTransferFunction() const {
  return egs::GetTransferFunction(GetCosObj(), Impl()->GetParentContainer());
}

void CExtendedGraphicState::SetTransferFunction(const FunctionPtrVector* functions) const {
  egs::SetTransferFunction(GetCosObj(), functions);
}

CFunction* CExtendedGraphicState::GetBlackGeneration() const {
  return egs::GetSeparationFunction(GetCosObj(), "BG2", "BG", this);
}

void CExtendedGraphicState::SetBlackGeneration(const CFunction* function) const {
  egs::SetSeparationFunction(GetCosObj(), "BG2", "BG", function);
}

CFunction* CExtendedGraphicState::GetUndercolorRemoval() const {
  return egs::GetSeparationFunction(GetCosObj(), "UCR2", "UCR", this);
}

void CExtendedGraphicState::SetUndercolorRemoval(const CFunction* function) const {
  egs::SetSeparationFunction(GetCosObj(), "UCR2", "UCR", function);
}

}  // namespace kestrel
