/*
 * Flat exports for printing a document, printing it to a file and exporting it as PostScript. The
 * overloads of each operation differ only in the callbacks they take, so they pass null for those
 * they lack and meet in one helper: Export, Print or ToFile. The helper lists the required
 * arguments for frame::Standard and calls the CDocument member in the lambda. Nothing is returned,
 * so a failure can reach the caller only as an error.
 */
#include "model/output/DocumentPrintExports.h"

#include "model/interop/Export.h"
#include "model/interop/Strings.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Ref;
using frame::Self;

namespace {

constexpr char kDocument[] = "CDocument";
constexpr char kUserParams[] = "CPrintUserParams";

// cancel and progress are left out of the argument list because null is a valid value for them;
// self, params and path are required. params is passed by reference, not copied: the job writes
// its output switches and hooks into the caller's own object and resets them at the end.
void Export(CDocument* self, CPrintUserParams* params, CPrintCancelProc* cancel, CPrintProgressProc* progress,
            win::BSTR path) {
  frame::Standard({Self(self, kDocument), Ref(params, kUserParams), frame::String(path)},
                  [&] { self->ExportAsPostScript(*params, cancel, progress, BstrToWString(path)); });
}

// Unlike the other two helpers, this job leaves the output switches as the user set them, so
// params alone decide where the pages go.
void Print(CDocument* self, CPrintUserParams* params, CPrintCancelProc* cancel, CPrintProgressProc* progress) {
  frame::Standard({Self(self, kDocument), Ref(params, kUserParams)},
                  [&] { self->Print(*params, cancel, progress); });
}

// The path serves as the printer's output file name for this job only. An empty path is refused
// inside the job, because it would otherwise print on the printer itself.
void ToFile(CDocument* self, CPrintUserParams* params, CPrintCancelProc* cancel, CPrintProgressProc* progress,
            win::BSTR path) {
  frame::Standard({Self(self, kDocument), Ref(params, kUserParams), frame::String(path)},
                  [&] { self->PrintToFile(*params, cancel, progress, BstrToWString(path)); });
}

}  // namespace

// The path stays the last argument in the overloads that have one, after whichever callbacks they
// take. The order has to match the .NET declaration, as no compiler checks the two against each
// other.
KESTREL_EXPORT void CSharp_Document_ExportAsPostScript__SWIG_0(CDocument* self, CPrintUserParams* params,
                                                               win::BSTR path) {
  Export(self, params, nullptr, nullptr, path);
}

KESTREL_EXPORT void CSharp_Document_ExportAsPostScript__SWIG_1(CDocument* self, CPrintUserParams* params,
                                                               CPrintCancelProc* cancel, win::BSTR path) {
  Export(self, params, cancel, nullptr, path);
}

KESTREL_EXPORT void CSharp_Document_ExportAsPostScript__SWIG_2(CDocument* self, CPrintUserParams* params,
                                                               CPrintCancelProc* cancel, CPrintProgressProc* progress,
                                                               win::BSTR path) {
  Export(self, params, cancel, progress, path);
}

KESTREL_EXPORT void CSharp_Document_Print__SWIG_0(CDocument* self, CPrintUserParams* params) {
  Print(self, params, nullptr, nullptr);
}

// A cancel object alone: no progress calls or page notifications are hooked in for this job.
KESTREL_EXPORT void CSharp_Document_Print__SWIG_1(CDocument* self, CPrintUserParams* params, CPrintCancelProc* cancel) {
  Print(self, params, cancel, nullptr);
}

KESTREL_EXPORT void CSharp_Document_Print__SWIG_2(CDocument* self, CPrintUserParams* params, CPrintCancelProc* cancel,
                                                  CPrintProgressProc* progress) {
  Print(self, params, cancel, progress);
}

KESTREL_EXPORT void CSharp_Document_PrintToFile__SWIG_0(CDocument* self, CPrintUserParams* params, win::BSTR path) {
  ToFile(self, params, nullptr, nullptr, path);
}

KESTREL_EXPORT void CSharp_Document_PrintToFile__SWIG_1(CDocument* self, CPrintUserParams* params,
                                                        CPrintCancelProc* cancel, win::BSTR path) {
  ToFile(self, params, cancel, nullptr, path);
}

// Both callbacks may still be null here, which gives the same job as the shortest overload.
KESTREL_EXPORT void CSharp_Document_PrintToFile__SWIG_2(CDocument* self, CPrintUserParams* params,
                                                        CPrintCancelProc* cancel, CPrintProgressProc* progress,
                                                        win::BSTR path) {
  ToFile(self, params, cancel, progress, path);
}
