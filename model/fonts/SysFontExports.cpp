/*
 * Flat C entry points over CFont, each of which hands frame::Standard its argument guards, a
 * lambda that does the work and, where the result needs one, a converter.
 */
#include "model/fonts/SysFontExports.h"

#include "model/documents/Document.h"
#include "model/interop/Export.h"
#include "model/interop/Strings.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;

namespace {
// Class name given to the self guards of the three instance exports below.
constexpr char kFont[] = "CFont";
}  // namespace

// The BSTR is converted inside the lambda, so a failed conversion is raised within
// frame::Standard, not ahead of it.
KESTREL_EXPORT int CSharp_new_Font__SWIG_0(win::BSTR name) {
  return frame::Standard(
      {frame::String(name)}, [&] { return std::make_unique<CFont>(BstrToWString(name)); },
      frame::DeliverNew{FactoryClass::Font});
}

KESTREL_EXPORT int CSharp_new_Font__SWIG_1(win::BSTR name, int flags) {
  return frame::Standard(
      {frame::String(name)}, [&] { return std::make_unique<CFont>(BstrToWString(name), flags); },
      frame::DeliverNew{FactoryClass::Font});
}

// Both integers reach the CFont constructor as given, with no range check here.
KESTREL_EXPORT int CSharp_new_Font__SWIG_2(win::BSTR name, int flags, int writingMode) {
  return frame::Standard(
      {frame::String(name)}, [&] { return std::make_unique<CFont>(BstrToWString(name), flags, writingMode); },
      frame::DeliverNew{FactoryClass::Font});
}

// The vector leaves as a raw pointer that nothing here deletes.
KESTREL_EXPORT FontVectorNative* CSharp_Font_FontList_get() {
  return frame::Standard({}, [] { return new FontVectorNative(CFont::GetFontList()); });
}

// The lambda dereferences document without a test of its own, so its guard must stay in the list.
KESTREL_EXPORT void CSharp_Font_EmbedNow(CFont* self, CDocument* document) {
  frame::Standard({frame::ConstSelf(self, kFont), frame::ConstRef(document, "CDocument")},
                  [&] { self->EmbedNow(*document); });
}

KESTREL_EXPORT unsigned int CSharp_Font_IsTextRepresentable(CFont* self, win::BSTR text) {
  return frame::Standard({Self(self, kFont), frame::String(text)},
                         [&] { return self->IsTextRepresentable(BstrToWString(text)); }, frame::ToInt32Bool{});
}

// Unlike the bool above, the index is returned without a converter.
KESTREL_EXPORT int CSharp_Font_FindIndexOfFirstUnrepresentableChar(CFont* self, win::BSTR text) {
  return frame::Standard({Self(self, kFont), frame::String(text)},
                         [&] { return self->FindIndexOfFirstUnrepresentableChar(BstrToWString(text)); });
}
