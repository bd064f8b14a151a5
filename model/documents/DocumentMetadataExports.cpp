// The exports of Document's security, permission requests, information
// dictionary, base URI and XMP metadata.
#include <optional>

#include "model/documents/DocumentExports.h"
#include "model/interop/Export.h"
#include "model/objects/PDFDict.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstSelf;
using frame::Self;

namespace {

// A password that .NET may leave null (no password).
std::optional<std::u16string> OptionalPassword(win::BSTR text) {
  if (text == nullptr) return std::nullopt;
  return BstrToWString(text);
}

const std::u16string* PointerTo(const std::optional<std::u16string>& text) { return text ? &*text : nullptr; }

}  // namespace

// ---- security ----

KESTREL_EXPORT void CSharp_Document_Secure__SWIG_0(CDocument* self, int permissions, win::BSTR first,
                                                   win::BSTR second) {
  frame::Standard({Self(self, "CDocument")}, [&] {
    const auto a = OptionalPassword(first);
    const auto b = OptionalPassword(second);
    self->Secure(permissions, PointerTo(a), PointerTo(b));
  });
}

KESTREL_EXPORT void CSharp_Document_Secure__SWIG_1(CDocument* self, int permissions, win::BSTR first,
                                                   win::BSTR second, int type) {
  frame::Standard({Self(self, "CDocument")}, [&] {
    const auto a = OptionalPassword(first);
    const auto b = OptionalPassword(second);
    self->Secure(permissions, PointerTo(a), PointerTo(b), type);
  });
}

KESTREL_EXPORT void CSharp_Document_Secure__SWIG_2(CDocument* self, int permissions, win::BSTR first,
                                                   win::BSTR second, int type, int flag) {
  frame::Standard({Self(self, "CDocument")}, [&] {
    const auto a = OptionalPassword(first);
    const auto b = OptionalPassword(second);
    self->Secure(permissions, PointerTo(a), PointerTo(b), type, flag != 0);
  });
}

KESTREL_EXPORT void CSharp_Document_Unsecure(CDocument* self) {
  frame::Standard({Self(self, "CDocument")}, [&] { self->Unsecure(); });
}

KESTREL_EXPORT unsigned int CSharp_Document_PermRequest__SWIG_0(CDocument* self, win::BSTR password, int operation) {
  return frame::Standard(
      {Self(self, "CDocument"), frame::String(password)},
      [&] { return self->PermRequest(BstrToWString(password), operation); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_Document_PermRequest__SWIG_1(CDocument* self, int operation) {
  return frame::Standard({Self(self, "CDocument")}, [&] { return self->PermRequest(operation); },
                         frame::ToInt32Bool{});
}

// ---- the information dictionary ----

#define KESTREL_INFO_ENTRY_EXPORTS(Name)                                                                   \
  KESTREL_EXPORT win::BSTR CSharp_Document_##Name##_get(CDocument* self) {                                 \
    return frame::Standard({Self(self, "CDocument")}, [&] { return self->Get##Name(); }, frame::ToBstr{}); \
  }                                                                                                        \
  KESTREL_EXPORT void CSharp_Document_##Name##_set(CDocument* self, win::BSTR value) {                     \
    frame::Standard({Self(self, "CDocument"), frame::String(value)},                                       \
                    [&] { self->Set##Name(BstrToWString(value)); });                                       \
  }
KESTREL_INFO_ENTRY_EXPORTS(Author)
KESTREL_INFO_ENTRY_EXPORTS(Creator)
KESTREL_INFO_ENTRY_EXPORTS(Keywords)
KESTREL_INFO_ENTRY_EXPORTS(Producer)
KESTREL_INFO_ENTRY_EXPORTS(Subject)
KESTREL_INFO_ENTRY_EXPORTS(Title)
#undef KESTREL_INFO_ENTRY_EXPORTS

KESTREL_EXPORT win::BSTR CSharp_Document_GetInfo(const CDocument* self, win::BSTR key) {
  return frame::Standard({ConstSelf(self, "CDocument"), frame::String(key)},
                         [&] { return self->GetInfo(BstrToWString(key)); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_Document_SetInfo(CDocument* self, win::BSTR key, win::BSTR value) {
  frame::Standard({Self(self, "CDocument"), frame::String(key), frame::String(value)},
                  [&] { self->SetInfo(BstrToWString(key), BstrToWString(value)); });
}

KESTREL_EXPORT int CSharp_Document_InfoDict_get(CDocument* self) {
  return frame::Standard({Self(self, "CDocument")}, [&] { return std::unique_ptr<CPDFDict>(self->GetInfoDict()); },
                         frame::DeliverNew{FactoryClass::PDFDict});
}

KESTREL_EXPORT win::BSTR CSharp_Document_BaseURI_get(CDocument* self) {
  return frame::Standard({Self(self, "CDocument")}, [&] { return self->GetBaseURI(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_Document_BaseURI_set(CDocument* self, win::BSTR uri) {
  frame::Standard({Self(self, "CDocument"), frame::String(uri)}, [&] { self->SetBaseURI(BstrToWString(uri)); });
}

// ---- XMP metadata ----

KESTREL_EXPORT win::BSTR CSharp_Document_XMPMetadata_get(CDocument* self) {
  return frame::Standard({Self(self, "CDocument")}, [&] { return self->GetXMPMetadata(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_Document_XMPMetadata_set(CDocument* self, win::BSTR xmp) {
  frame::Standard({Self(self, "CDocument"), frame::String(xmp)}, [&] { self->SetXMPMetadata(BstrToWString(xmp)); });
}

KESTREL_EXPORT win::BSTR CSharp_Document_GetXMPMetadataProperty(const CDocument* self, win::BSTR nameSpace,
                                                                win::BSTR path) {
  return frame::Standard(
      {ConstSelf(self, "CDocument"), frame::String(nameSpace), frame::String(path)},
      [&] { return self->GetXMPMetadataProperty(BstrToWString(nameSpace), BstrToWString(path)); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_Document_SetXMPMetadataProperty(CDocument* self, win::BSTR nameSpace, win::BSTR prefix,
                                                           win::BSTR path, win::BSTR value) {
  frame::Standard({Self(self, "CDocument"), frame::String(nameSpace), frame::String(prefix), frame::String(path),
                   frame::String(value)},
                  [&] {
                    self->SetXMPMetadataProperty(BstrToWString(nameSpace), BstrToWString(prefix), BstrToWString(path),
                                                 BstrToWString(value));
                  });
}

KESTREL_EXPORT win::BSTR CSharp_Document_GetXMPMetadataArrayItem(const CDocument* self, win::BSTR nameSpace,
                                                                 win::BSTR path, int index) {
  return frame::Standard(
      {ConstSelf(self, "CDocument"), frame::String(nameSpace), frame::String(path)},
      [&] { return self->GetXMPMetadataArrayItem(BstrToWString(nameSpace), BstrToWString(path), index); },
      frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_Document_SetXMPMetadataArrayItem(CDocument* self, win::BSTR nameSpace, win::BSTR prefix,
                                                            win::BSTR path, int index, win::BSTR value) {
  frame::Standard({Self(self, "CDocument"), frame::String(nameSpace), frame::String(prefix), frame::String(path),
                   frame::String(value)},
                  [&] {
                    self->SetXMPMetadataArrayItem(BstrToWString(nameSpace), BstrToWString(prefix), BstrToWString(path),
                                                  index, BstrToWString(value));
                  });
}

KESTREL_EXPORT int CSharp_Document_CountXMPMetadataArrayItems(const CDocument* self, win::BSTR nameSpace,
                                                              win::BSTR path) {
  return frame::Standard(
      {ConstSelf(self, "CDocument"), frame::String(nameSpace), frame::String(path)},
      [&] { return self->CountXMPMetadataArrayItems(BstrToWString(nameSpace), BstrToWString(path)); });
}

KESTREL_EXPORT void CSharp_Document_MergeXMPKeywords(CDocument* self) {
  frame::Standard({Self(self, "CDocument")}, [&] { self->MergeXMPKeywords(); });
}

KESTREL_EXPORT win::BSTR CSharp_Document_MergedXMPKeywords_get(CDocument* self) {
  return frame::Standard({Self(self, "CDocument")}, [&] { return self->GetMergedXMPKeywords(); }, frame::ToBstr{});
}
