/*
 * Makes a PostScript element from a .NET byte source or wraps an existing one, and gives its
 * stream back. The nozzle constructor works in a fixed order: dictionary, stream, then element.
 */
#include "model/content/PostScript.h"

#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/objects/InputNozzleStream.h"
#include "model/objects/PDFStream.h"

namespace kestrel {

namespace {

// Leaves the engine element unset until the nozzle constructor has created it.
CElementImpl* MakePlainImpl(const Container& parent) { return new CElementImpl(parent); }

}  // namespace

CPostScript::CPostScript(PDEObject element) : CElement(CLibrary::GetCurrentLibrary(), element) {}

CPostScript::CPostScript(BaseInputNozzle* nozzle) : CElement(CLibrary::GetCurrentLibrary(), &MakePlainImpl) {
  InputNozzleStream stream(nozzle);
  const CosDoc doc = binding::PDModel::GetCosDoc(CLibrary::GetScratchDocument());
  const CosObj dict = binding::Cos::NewDict(doc, 0, 3);
  binding::Cos::DictPutByText(dict, "Type", binding::Cos::NewNameFromAtom(doc, 0, binding::Core::AtomFromString("XObject")));
  binding::Cos::DictPutByText(dict, "Subtype", binding::Cos::NewNameFromAtom(doc, 0, binding::Core::AtomFromString("PS")));
  // Must be in the dictionary before StreamNew, which picks the encoding from it.
  binding::Cos::DictPutByText(dict, "Filter",
                             binding::Cos::NewNameFromAtom(doc, 0, binding::Core::AtomFromString("FlateDecode")));
  const CosObj none = binding::Cos::NewNull();
  // The engine reads the nozzle here, and encodes as the dictionary says.
  const CosObj data = binding::Cos::StreamNew(doc, 1, stream.Get(), -1, 1, dict, none, -1);
  // Comes after StreamNew, which still reads from the stream.
  stream.Close();
  // The creation's reference is the element's own.
  Impl()->element = binding::PDFEditWrite::PostScriptCreateFromCosObj(data);
}

// Allocates a new wrapper at each call, which the caller owns.
CPDFStream* CPostScript::GetStream() const {
  CosObj stream{};
  binding::QMExtras::PostScriptGetCosObj(Impl()->element, &stream);
  return new CPDFStream(Impl()->GetParentContainer(), stream);
}

}  // namespace kestrel
