/*
 * Exposes a document's font embedding and font listing to .NET. The numbered EmbedFonts exports
 * stand for the overloads of one method: the first three name no fonts, the last three take a
 * list, and within each group flags and then callbacks are added.
 */
#include "model/fonts/DocumentFontsExports.h"

#include "model/fonts/Font.h"
#include "model/interop/CallbackClasses.h"
#include "model/interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;

// What the shorter exports leave out is filled in by CDocument::EmbedFonts, not here.
KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_0(CDocument* self) {
  frame::Standard({Self(self, "CDocument")}, [&] { self->EmbedFonts(); });
}

KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_1(CDocument* self, int flags) {
  frame::Standard({Self(self, "CDocument")}, [&] { self->EmbedFonts(flags); });
}

// The three callbacks are not listed for the frame, since null is a legal value for them and is
// passed on.
KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_2(CDocument* self, int flags, CProgressMonitor* monitor,
                                                       CCancelProc* cancel, CReportProc* report) {
  frame::Standard({Self(self, "CDocument")}, [&] { self->EmbedFonts(flags, monitor, cancel, report); });
}

namespace {
// The class name that goes with the font list pointer in the exports below.
constexpr char kFontList[] = "std::vector<CFont >";
}  // namespace

// The list is dereferenced in the lambda, so unlike the callbacks it is listed for the frame.
KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_3(CDocument* self, FontVectorNative* fonts) {
  frame::Standard({Self(self, "CDocument"), frame::Ref(fonts, kFontList)}, [&] { self->EmbedFonts(*fonts); });
}

KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_4(CDocument* self, FontVectorNative* fonts, int flags) {
  frame::Standard({Self(self, "CDocument"), frame::Ref(fonts, kFontList)}, [&] { self->EmbedFonts(*fonts, flags); });
}

KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_5(CDocument* self, FontVectorNative* fonts, int flags,
                                                       CProgressMonitor* monitor, CCancelProc* cancel,
                                                       CReportProc* report) {
  frame::Standard({Self(self, "CDocument"), frame::Ref(fonts, kFontList)},
                  [&] { self->EmbedFonts(*fonts, flags, monitor, cancel, report); });
}

// The vector is allocated here and returned as a bare pointer, so the caller has to delete it.
KESTREL_EXPORT FontVectorNative* CSharp_Document_GetFonts(CDocument* self, int firstPage, int lastPage) {
  return frame::Standard({frame::ConstSelf(self, "CDocument")},
                         [&] { return new FontVectorNative(self->GetFonts(firstPage, lastPage)); });
}

KESTREL_EXPORT FontVectorNative* CSharp_Document_LoadedFonts_get(CDocument* self) {
  return frame::Standard({Self(self, "CDocument")}, [&] { return new FontVectorNative(self->GetLoadedFonts()); });
}
