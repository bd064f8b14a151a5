/*
 * Flat C entry points through which .NET makes, reads and deletes PDF strings. The six
 * constructors take bytes, text with an encoding flag or text alone, each placed by a document or
 * by a neighbour object, and share NewString for the checks and the delivery. Flags arrive as int,
 * with nonzero meaning true. The getters check self and then hand out a new vector, a BSTR or an
 * integer.
 */
#include "model/objects/PDFStringExports.h"

#include "model/interop/Export.h"
#include "model/interop/Strings.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::Ref;

namespace {

// These two names go to the argument checks along with the pointers they belong to.
constexpr char kSelf[] = "CPDFString";
constexpr char kBytes[] = "std::vector<unsigned char >";

// A new string handed to .NET as its own, owned.
template <class Make>
int NewString(std::initializer_list<frame::Check> checks, Make make) {
  // The raw pointer from make goes into a unique_ptr at once, so the string is freed if it cannot
  // be delivered.
  return frame::Standard(checks, [&] { return std::unique_ptr<CPDFString>(make()); },
                         frame::DeliverNew{FactoryClass::PDFString});
}

}  // namespace

KESTREL_EXPORT int CSharp_new_PDFString__SWIG_0(ByteVectorNative* bytes, CDocument* document, int indirect,
                                                int hex) {
  // The lambda dereferences both pointers, so both are in the check list.
  return NewString({ConstRef(bytes, kBytes), Ref(document, "CDocument")},
                   [&] { return new CPDFString(*bytes, *document, indirect != 0, hex != 0); });
}

KESTREL_EXPORT int CSharp_new_PDFString__SWIG_1(ByteVectorNative* bytes, CPDFObject* neighbour, int indirect,
                                                int hex) {
  // The string is made in the document that neighbour belongs to; neighbour itself is only read.
  return NewString({ConstRef(bytes, kBytes), ConstRef(neighbour, "CPDFObject")},
                   [&] { return new CPDFString(*bytes, *neighbour, indirect != 0, hex != 0); });
}

KESTREL_EXPORT int CSharp_new_PDFString__SWIG_2(win::BSTR text, CDocument* document, int indirect,
                                                int hex, int unicode) {
  // The BSTR is converted inside the lambda, so a conversion that throws is met by the same frame
  // as a constructor that throws.
  return NewString({frame::String(text), Ref(document, "CDocument")}, [&] {
    // A nonzero unicode stores UTF-16 with its mark, zero stores PDFDocEncoding.
    return new CPDFString(BstrToWString(text), *document, indirect != 0, hex != 0, unicode != 0);
  });
}

KESTREL_EXPORT int CSharp_new_PDFString__SWIG_3(win::BSTR text, CPDFObject* neighbour, int indirect,
                                                int hex, int unicode) {
  return NewString({frame::String(text), ConstRef(neighbour, "CPDFObject")}, [&] {
    return new CPDFString(BstrToWString(text), *neighbour, indirect != 0, hex != 0, unicode != 0);
  });
}

KESTREL_EXPORT int CSharp_new_PDFString__SWIG_4(win::BSTR text, CDocument* document, int indirect,
                                                int hex) {
  // Gives the same string as the form above it with a document and unicode 0, since the shorter
  // constructor passes false.
  return NewString({frame::String(text), Ref(document, "CDocument")},
                   [&] { return new CPDFString(BstrToWString(text), *document, indirect != 0, hex != 0); });
}

KESTREL_EXPORT int CSharp_new_PDFString__SWIG_5(win::BSTR text, CPDFObject* neighbour, int indirect,
                                                int hex) {
  // Likewise stored in PDFDocEncoding, here in the neighbour's document.
  return NewString({frame::String(text), ConstRef(neighbour, "CPDFObject")},
                   [&] { return new CPDFString(BstrToWString(text), *neighbour, indirect != 0, hex != 0); });
}

KESTREL_EXPORT ByteVectorNative* CSharp_PDFString_Bytes_get(CPDFString* self) {
  // Each call copies the bytes into a new vector, so changes to it do not reach the PDF string.
  return frame::Standard({frame::Self(self, kSelf)}, [&] { return new ByteVectorNative(self->GetBytes()); });
}

KESTREL_EXPORT unsigned int CSharp_PDFString_StoredAsHex_get(CPDFString* self) {
  // Delivered as an integer, so no C++ bool crosses the boundary.
  return frame::Standard({frame::Self(self, kSelf)}, [&] { return self->GetStoredAsHex(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT win::BSTR CSharp_PDFString_Value_get(CPDFString* self) {
  // Text after a NUL unit is not part of this value; the Bytes getter gives the whole content.
  return frame::Standard({frame::Self(self, kSelf)}, [&] { return self->GetValue(); }, frame::ToBstr{});
}

KESTREL_EXPORT win::BSTR CSharp_PDFString_ToString(CPDFString* self) {
  return frame::Standard({frame::ConstSelf(self, kSelf)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_PDFString_DisposeChildren(CPDFString* self) {
  // Disposes what hangs under the string; the string object itself is not deleted.
  frame::Standard({frame::Self(self, kSelf)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT void CSharp_delete_PDFString(CPDFString* self) {
  // The check list is empty: a null self reaches delete, which does nothing for null.
  frame::Plain({}, [&] { delete self; });
}
