/*
 * Flat entry points through which .NET creates, configures, runs and deletes a CPDFOptimizer.
 * Calls run inside frame::Standard, which gets the argument checks and a body that forwards to the
 * object. The two short Optimize exports add no frame of their own: they call the full form with
 * null progress and cancel, and the checks happen there.
 */
#include "model/output/PDFOptimizerExports.h"

#include <memory>

#include "model/interop/Export.h"
#include "model/interop/Handover.h"
#include "model/interop/Strings.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Ref;
using frame::Self;

namespace {

// Type names passed to the checks along with the pointers they cover.
constexpr char kOptimizer[] = "CPDFOptimizer";
constexpr char kDocument[] = "CDocument";
constexpr char kStream[] = "CDotNetStreamFile";

}  // namespace

// The constructor already calls the engine to make its optimizer, so creation runs in the Standard
// frame, unlike that of a params record. The unique_ptr owns the object until it is delivered.
KESTREL_EXPORT int CSharp_new_PDFOptimizer() {
  return frame::Standard({}, [] { return std::make_unique<CPDFOptimizer>(); },
                         frame::DeliverNew{FactoryClass::PDFOptimizer});
}

// Deleting destroys the engine optimizer right away, even if a call still holds the
// implementation; self is invalid afterwards.
KESTREL_EXPORT void CSharp_delete_PDFOptimizer(CPDFOptimizer* self) {
  frame::Standard({Self(self, kOptimizer)}, [&] { delete self; });
}

// Asks for the children alone to be disposed; the optimizer itself has its own delete export.
KESTREL_EXPORT void CSharp_PDFOptimizer_DisposeChildren(CPDFOptimizer* self) {
  frame::Standard({Self(self, kOptimizer)}, [&] { self->GetDisposable()->DisposeChildren(); });
}

// The 16-bit unsigned option is widened to int, so the result lies between 0 and 65535 and is not
// negative.
KESTREL_EXPORT int CSharp_PDFOptimizer_GetOption(CPDFOptimizer* self, int option) {
  return frame::Standard({Self(self, kOptimizer)}, [&] { return static_cast<int>(self->GetOption(option)); });
}

// value is a C++ bool here, not the unsigned int the DrawParams flags use, so the .NET declaration
// has to marshal it at that width.
KESTREL_EXPORT void CSharp_PDFOptimizer_SetOption(CPDFOptimizer* self, int option, bool value) {
  frame::Standard({Self(self, kOptimizer)}, [&] { self->SetOption(option, value); });
}

// Name is pasted into the export names and the method names alike, so a new setting needs
// CPDFOptimizer methods Get and Set with exactly that suffix, and matching declarations in the
// header.
#define KESTREL_OPTIMIZER_SETTING(Name)                                                                   \
  KESTREL_EXPORT int CSharp_PDFOptimizer_Get##Name(CPDFOptimizer* self, int kind) {                      \
    return frame::Standard({Self(self, kOptimizer)}, [&] { return self->Get##Name(kind); });              \
  }                                                                                                      \
  KESTREL_EXPORT void CSharp_PDFOptimizer_Set##Name(CPDFOptimizer* self, int kind, int value) {          \
    frame::Standard({Self(self, kOptimizer)}, [&] { self->Set##Name(kind, value); });                     \
  }
// Gives CSharp_PDFOptimizer_GetMaxResolution and CSharp_PDFOptimizer_SetMaxResolution, which call
// GetMaxResolution and SetMaxResolution.
KESTREL_OPTIMIZER_SETTING(MaxResolution)
KESTREL_OPTIMIZER_SETTING(ResampleToResolution)
KESTREL_OPTIMIZER_SETTING(RecompressionType)
KESTREL_OPTIMIZER_SETTING(CompressionQuality)
#undef KESTREL_OPTIMIZER_SETTING

KESTREL_EXPORT void CSharp_PDFOptimizer_Optimize__SWIG_0(CPDFOptimizer* self, CDocument* document, win::BSTR path,
                                                        CProgressMonitor* progress, CCancelProc* cancel) {
  // progress and cancel are left out of the checks because null is allowed for both: the optimizer
  // then runs without them. The path is converted to a string of its own before Optimize starts.
  frame::Standard({Self(self, kOptimizer), Ref(document, kDocument), frame::String(path)},
                  [&] { self->Optimize(*document, BstrToWString(path), progress, cancel); });
}

KESTREL_EXPORT void CSharp_PDFOptimizer_Optimize__SWIG_1(CPDFOptimizer* self, CDocument* document, win::BSTR path) {
  CSharp_PDFOptimizer_Optimize__SWIG_0(self, document, path, nullptr, nullptr);
}

KESTREL_EXPORT void CSharp_PDFOptimizer_Optimize__SWIG_2(CPDFOptimizer* self, CDocument* document,
                                                        CDotNetStreamFile* stream, CProgressMonitor* progress,
                                                        CCancelProc* cancel) {
  frame::Standard({Self(self, kOptimizer), Ref(document, kDocument), Ref(stream, kStream)}, [&] {
    // Fetched inside the body, so a failure here is handled by the frame like one of the
    // optimisation itself. This file system goes together with the stream passed as the target.
    const ASFileSys fileSystem = GetStreamFileSystem();
    self->Optimize(*document, stream, fileSystem, progress, cancel);
  });
}

KESTREL_EXPORT void CSharp_PDFOptimizer_Optimize__SWIG_3(CPDFOptimizer* self, CDocument* document,
                                                        CDotNetStreamFile* stream) {
  CSharp_PDFOptimizer_Optimize__SWIG_2(self, document, stream, nullptr, nullptr);
}
