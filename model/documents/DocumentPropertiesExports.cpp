/*
 * Flat functions through which .NET reads and sets a document's properties, each forwarding to one
 * CDocument method. A call goes through frame::Standard, which gets self paired with a type name,
 * a lambda that does the work and, where the result needs another form at the boundary, a
 * converter. The flag functions are generated from the list in the header, so the declarations and
 * these definitions stay in step. No state is kept here between calls.
 */
#include "model/documents/DocumentPropertiesExports.h"

#include "model/interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;

namespace {

constexpr char kDocument[] = "CDocument";

// A new heap object handed to .NET, which takes it over; null for none.
struct Release {
  template <class T>
  T* operator()(std::unique_ptr<T> object) const {
    // release() rather than get(): the unique_ptr dies at the end of this call and would otherwise
    // delete the object whose pointer .NET has just received.
    return object.release();
  }
};

// The stored name, or a null BSTR when there is none.
struct ToBstrOrNull {
  // The BSTR is made from the text before the unique_ptr frees it on return. A stored but empty
  // name still goes through WStringToBstr; only a missing one gives null here.
  win::BSTR operator()(std::unique_ptr<UTF16String> text) const {
    return text ? WStringToBstr(*text) : nullptr;
  }
};

}  // namespace

#define KESTREL_DOCUMENT_FLAG_GET(Name)                                                                \
  KESTREL_EXPORT unsigned int CSharp_Document_##Name##_get(CDocument* self) {                          \
    return frame::Standard({Self(self, kDocument)}, [&] { return self->Get##Name(); }, frame::ToInt32Bool{}); \
  }
// Builds on the getter macro, so a settable flag gets both functions: NeedsSave yields
// CSharp_Document_NeedsSave_get and CSharp_Document_NeedsSave_set. Any nonzero value sets the
// flag, so 2 counts as true just as 1 does.
#define KESTREL_DOCUMENT_FLAG_SETTABLE(Name)                                         \
  KESTREL_DOCUMENT_FLAG_GET(Name)                                                    \
  KESTREL_EXPORT void CSharp_Document_##Name##_set(CDocument* self, unsigned int value) { \
    frame::Standard({Self(self, kDocument)}, [&] { self->Set##Name(value != 0); });  \
  }
// The list calls the first macro for read-only flags and the second for settable ones; IsModified
// thus gets no setter.
KESTREL_DOCUMENT_FLAGS(KESTREL_DOCUMENT_FLAG_GET, KESTREL_DOCUMENT_FLAG_SETTABLE)
#undef KESTREL_DOCUMENT_FLAG_GET
#undef KESTREL_DOCUMENT_FLAG_SETTABLE

KESTREL_EXPORT std::int16_t CSharp_Document_MajorVersion_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->GetMajorVersion(); });
}

KESTREL_EXPORT std::int16_t CSharp_Document_MinorVersion_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->GetMinorVersion(); });
}

KESTREL_EXPORT void CSharp_Document_MinorVersion_set(CDocument* self, std::int16_t value) {
  frame::Standard({Self(self, kDocument)}, [&] { self->SetMinorVersion(value); });
}

KESTREL_EXPORT win::BSTR CSharp_Document_VersionString_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->GetVersionString(); }, frame::ToBstr{});
}

KESTREL_EXPORT int CSharp_Document_CompressionLevel_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->GetCompressionLevel(); });
}

KESTREL_EXPORT int CSharp_Document_PageMode_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->GetPageMode(); });
}

KESTREL_EXPORT void CSharp_Document_PageMode_set(CDocument* self, int mode) {
  frame::Standard({Self(self, kDocument)}, [&] { self->SetPageMode(mode); });
}

KESTREL_EXPORT ByteVectorNative* CSharp_Document_InstanceID_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->GetInstanceID(); }, Release{});
}

KESTREL_EXPORT ByteVectorNative* CSharp_Document_PermanentID_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->GetPermanentID(); }, Release{});
}

KESTREL_EXPORT int CSharp_Document_PermissionFlags_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->GetPermissionFlags(); });
}

KESTREL_EXPORT win::BSTR CSharp_Document_FileName_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->GetFileName(); }, ToBstrOrNull{});
}
