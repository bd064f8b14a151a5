/*
 * Carries the calls .NET makes on fonts, encoding records and font vectors over to the C++
 * objects. Each function written out here hands a frame the self pointer, paired with its class
 * name, and a lambda holding the real call, so the object is used only inside that lambda. Numbers
 * go back as they are, while strings, booleans and new objects pass through a converter given as
 * the last argument. New objects leave the lambda in a unique_ptr, so they have an owner until
 * delivery.
 */
#include "model/fonts/FontExports.h"

#include <memory>

#include "model/interop/Export.h"
#include "model/interop/Strings.h"
#include "model/objects/PDFDict.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;

// The header expands the same list with its declaration macro, so a vector type added to the list
// gets its declaration and its definition together.
KESTREL_FONT_VECTORS(KESTREL_VECTOR_EXPORTS)

namespace {

constexpr char kFont[] = "CFont";
constexpr char kInfo[] = "CEncodingInfo";

// Get is a pointer to a CFont member; the getters are virtual, so the call through it still
// reaches an override in a derived class.
template <class Get>
double Metric(CFont* self, Get get) {
  return frame::Standard({Self(self, kFont)}, [&] { return (self->*get)(); });
}

// The getter returns its string by value, and ToBstr turns that temporary into the BSTR handed
// out.
template <class Get>
win::BSTR Text(CFont* self, Get get) {
  return frame::Standard({Self(self, kFont)}, [&] { return (self->*get)(); }, frame::ToBstr{});
}

}  // namespace

KESTREL_EXPORT double CSharp_Font_Ascent_get(CFont* self) { return Metric(self, &CFont::GetAscent); }
KESTREL_EXPORT double CSharp_Font_AvgWidth_get(CFont* self) { return Metric(self, &CFont::GetAvgWidth); }
KESTREL_EXPORT double CSharp_Font_CapHeight_get(CFont* self) { return Metric(self, &CFont::GetCapHeight); }
KESTREL_EXPORT double CSharp_Font_Descent_get(CFont* self) { return Metric(self, &CFont::GetDescent); }
KESTREL_EXPORT double CSharp_Font_ItalicAngle_get(CFont* self) { return Metric(self, &CFont::GetItalicAngle); }
KESTREL_EXPORT double CSharp_Font_Leading_get(CFont* self) { return Metric(self, &CFont::GetLeading); }
KESTREL_EXPORT double CSharp_Font_MaxWidth_get(CFont* self) { return Metric(self, &CFont::GetMaxWidth); }
KESTREL_EXPORT double CSharp_Font_MissingWidth_get(CFont* self) { return Metric(self, &CFont::GetMissingWidth); }
KESTREL_EXPORT double CSharp_Font_StemH_get(CFont* self) { return Metric(self, &CFont::GetStemH); }
KESTREL_EXPORT double CSharp_Font_StemV_get(CFont* self) { return Metric(self, &CFont::GetStemV); }
KESTREL_EXPORT double CSharp_Font_XHeight_get(CFont* self) { return Metric(self, &CFont::GetXHeight); }

KESTREL_EXPORT win::BSTR CSharp_Font_Name_get(CFont* self) { return Text(self, &CFont::GetName); }
KESTREL_EXPORT win::BSTR CSharp_Font_Type_get(CFont* self) { return Text(self, &CFont::GetType); }
KESTREL_EXPORT win::BSTR CSharp_Font_CidFontType_get(CFont* self) { return Text(self, &CFont::GetCidFontType); }
KESTREL_EXPORT win::BSTR CSharp_Font_Encoding_get(CFont* self) { return Text(self, &CFont::GetEncoding); }

KESTREL_EXPORT int CSharp_Font_Flags_get(CFont* self) {
  return frame::Standard({Self(self, kFont)}, [&] { return self->GetFlags(); });
}

KESTREL_EXPORT int CSharp_Font_WritingMode_get(CFont* self) {
  return frame::Standard({Self(self, kFont)}, [&] { return self->GetWritingMode(); });
}

KESTREL_EXPORT unsigned int CSharp_Font_Embedded_get(CFont* self) {
  return frame::Standard({Self(self, kFont)}, [&] { return self->GetEmbedded(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_Font_IsFromDoc(CFont* self) {
  return frame::Standard({Self(self, kFont)}, [&] { return self->IsFromDoc(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT int CSharp_Font_PDFDict_get(CFont* self) {
  // The getter returns a raw pointer, wrapped at once so that the dictionary is owned on its way
  // to DeliverNew.
  return frame::Standard({Self(self, kFont)}, [&] { return std::unique_ptr<CPDFDict>(self->GetPDFDict()); },
                         frame::DeliverNew{FactoryClass::PDFDict});
}

KESTREL_EXPORT int CSharp_Font_EncodingInfo_get(CFont* self) {
  return frame::Standard({Self(self, kFont)}, [&] { return std::unique_ptr<CEncodingInfo>(self->GetEncodingInfo()); },
                         frame::DeliverNew{FactoryClass::EncodingInfo});
}

// Works on the font's disposable holder and leaves the CFont itself alive; deleting that is left
// to the export below.
KESTREL_EXPORT void CSharp_Font_DisposeChildren(CFont* self) {
  frame::Standard({Self(self, kFont)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT void CSharp_delete_Font(CFont* self) {
  frame::Standard({Self(self, kFont)}, [&] { delete self; });
}

// ---- EncodingInfo ----

KESTREL_EXPORT StringVectorNative* CSharp_EncodingInfo_CharNames_get(CEncodingInfo* self) {
  // Hands out the pointer itself without a copy; it is null for a record whose CharNames was never
  // set.
  return frame::Plain({Self(self, kInfo)}, [&] { return self->CharNames; });
}

KESTREL_EXPORT win::BSTR CSharp_EncodingInfo_EncodingName_get(CEncodingInfo* self) {
  return frame::Plain({Self(self, kInfo)}, [&] { return self->EncodingName; }, frame::ToBstr{});
}

// The record has no children; the frame is all there is.
KESTREL_EXPORT void CSharp_EncodingInfo_DisposeChildren(CEncodingInfo* self) {
  frame::Standard({Self(self, kInfo)}, [] {});
}

// The record owns its vector, so a pointer obtained from the CharNames getter must not be used
// after this call.
KESTREL_EXPORT void CSharp_delete_EncodingInfo(CEncodingInfo* self) {
  frame::Plain({Self(self, kInfo)}, [&] { delete self; });
}
