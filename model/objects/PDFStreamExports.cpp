/*
 * Flat C entry points through which .NET makes, reads and deletes PDF streams and their output
 * nozzles. Each export gives a frame function a list of argument checks, a lambda that calls the
 * C++ object and, where the result has to be converted, a deliverer such as DeliverNew or ToBstr.
 * New objects travel in a unique_ptr until they are delivered as handles.
 */
#include "model/objects/PDFStreamExports.h"

#include "model/interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Ref;
using frame::Self;

namespace {

// These names go to the argument checks along with the pointers they belong to.
constexpr char kStream[] = "CPDFStream";
// A null nozzle would leave the engine nothing to read from.
constexpr char kNozzle[] = "BaseInputNozzle";
constexpr char kOutputNozzle[] = "OutputNozzle";

// A byte vector result as a new heap copy that .NET owns.
struct ToHeapVector {
  // The bytes come in by value and are moved on, so a large read is not copied once more here.
  KestrelByteVector* operator()(KestrelByteVector bytes) const { return new KestrelByteVector(std::move(bytes)); }
};

}  // namespace

KESTREL_EXPORT int CSharp_new_PDFStream__SWIG_0(BaseInputNozzle* nozzle, CDocument* document, CPDFObject* dict,
                                                CPDFObject* params) {
  // The lambda dereferences document, so it is in the check list. dict and params are not: null is
  // a valid value for them, which CPDFStream turns into the engine's null object.
  return frame::Standard({Self(nozzle, kNozzle), Ref(document, "CDocument")},
                         [&] { return std::make_unique<CPDFStream>(nozzle, *document, dict, params); },
                         frame::DeliverNew{FactoryClass::PDFStream});
}

KESTREL_EXPORT int CSharp_new_PDFStream__SWIG_1(BaseInputNozzle* nozzle, CPDFObject* neighbour, CPDFObject* dict,
                                                CPDFObject* params) {
  // The new stream goes into the document that neighbour belongs to.
  return frame::Standard({Self(nozzle, kNozzle), ConstRef(neighbour, "CPDFObject")},
                         [&] { return std::make_unique<CPDFStream>(nozzle, *neighbour, dict, params); },
                         frame::DeliverNew{FactoryClass::PDFStream});
}

KESTREL_EXPORT void CSharp_delete_PDFStream(CPDFStream* self) {
  // Nozzles from GetOutputNozzle hang under the stream's parent container, not under the stream.
  frame::Plain({Self(self, kStream)}, [&] { delete self; });
}

KESTREL_EXPORT int CSharp_PDFStream_Dict_get(CPDFStream* self) {
  // GetDict returns a raw new object; the unique_ptr frees it if it is never delivered.
  return frame::Standard({Self(self, kStream)}, [&] { return std::unique_ptr<CPDFDict>(self->GetDict()); },
                         frame::DeliverNew{FactoryClass::PDFDict});
}

KESTREL_EXPORT void CSharp_PDFStream_DisposeChildren(CPDFStream* self) {
  // Disposes what hangs under the stream; the stream object itself is not deleted.
  frame::Standard({Self(self, kStream)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_PDFStream_GetOutputNozzle(CPDFStream* self, int mode) {
  // The mode goes to the engine as it came; no range is tested on the way.
  return frame::Standard({ConstSelf(self, kStream)},
                         [&] { return std::unique_ptr<OutputNozzle>(self->GetOutputNozzle(mode)); },
                         frame::DeliverNew{FactoryClass::OutputNozzle});
}

KESTREL_EXPORT int CSharp_PDFStream_Length_get(CPDFStream* self) {
  return frame::Standard({Self(self, kStream)}, [&] { return self->GetLength(); });
}

KESTREL_EXPORT void CSharp_PDFStream_SetDataInternal(CPDFStream* self, BaseInputNozzle* nozzle, CPDFObject* dict,
                                                     CPDFObject* params) {
  frame::Standard({Self(self, kStream), Self(nozzle, kNozzle)}, [&] { self->SetDataInternal(nozzle, dict, params); });
}

KESTREL_EXPORT int CSharp_PDFStream_StreamPos_get(CPDFStream* self) {
  return frame::Standard({Self(self, kStream)}, [&] { return self->GetStreamPos(); });
}

KESTREL_EXPORT win::BSTR CSharp_PDFStream_ToString(CPDFStream* self) {
  return frame::Standard({ConstSelf(self, kStream)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

// ---- OutputNozzle ----

KESTREL_EXPORT KestrelByteVector* CSharp_OutputNozzle_read(OutputNozzle* self, int count) {
  // A negative count makes Read throw inside the frame. At the end of the data the result is an
  // empty vector, not null, so it still has to be freed.
  return frame::Standard({Self(self, kOutputNozzle)}, [&] { return self->Read(count); }, ToHeapVector{});
}

KESTREL_EXPORT void CSharp_OutputNozzle_DisposeChildren(OutputNozzle* self) {
  frame::Standard({Self(self, kOutputNozzle)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT void CSharp_delete_OutputNozzle(OutputNozzle* self) {
  // The implementation object closes its engine stream on destruction, unless disposal has done so
  // already.
  frame::Standard({Self(self, kOutputNozzle)}, [&] { delete self; });
}
