/*
 * Builds PostScript elements and gives back the stream behind them. An element either wraps a
 * handle the engine already has or is made from the bytes of a nozzle, which become a compressed
 * stream in the scratch document. Both ways leave the handle in the implementation, where
 * GetStream finds it.
 */
#include "content/PostScript.h"

#include "engine/EngineCalls.h"
#include "engine/Library.h"
#include "objects/InputNozzleStream.h"
#include "objects/PDFStream.h"

namespace kestrel {

namespace {

// Passed to CElement as the maker of the implementation, because the nozzle constructor has no
// engine element until its last step.
CElementImpl* MakePlainImpl(const Container& parent) { return new CElementImpl(parent); }

}  // namespace

CPostScript::CPostScript(PDEObject element) : CElement(CLibrary::GetCurrentLibrary(), element) {}

CPostScript::CPostScript(BaseInputNozzle* nozzle) : CElement(CLibrary::GetCurrentLibrary(), &MakePlainImpl) {
  InputNozzleStream stream(nozzle);
  const CosDoc doc = engine::PDModel::GetCosDoc(CLibrary::GetScratchDocument());
  const CosObj dict = engine::Cos::NewDict(doc, 0, 3);
  // The dictionary must be complete before StreamNew, which encodes by its Filter entry.
  engine::Cos::DictPutByText(dict, "Type", engine::Cos::NewNameFromAtom(doc, 0, engine::Core::AtomFromString("XObject")));
  engine::Cos::DictPutByText(dict, "Subtype", engine::Cos::NewNameFromAtom(doc, 0, engine::Core::AtomFromString("PS")));
  engine::Cos::DictPutByText(dict, "Filter",
                             engine::Cos::NewNameFromAtom(doc, 0, engine::Core::AtomFromString("FlateDecode")));
  const CosObj none = engine::Cos::NewNull();
  // The engine reads the nozzle here, and encodes as the dictionary says.
  const CosObj data = engine::Cos::StreamNew(doc, 1, stream.Get(), -1, 1, dict, none, -1);
  stream.Close();
  // The creation's reference is the element's own.
  Impl()->element = engine::PDFEditWrite::PostScriptCreateFromCosObj(data);
}

// Each call allocates a new wrapper, which the caller owns.
CPDFStream* CPostScript::GetStream() const {
  CosObj stream{};
  engine::QMExtras::PostScriptGetCosObj(Impl()->element, &stream);
  return new CPDFStream(Impl()->GetParentContainer(), stream);
}

}  // namespace kestrel
