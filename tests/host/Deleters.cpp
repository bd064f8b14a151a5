// The delete exports of the classes the host may be handed, as .NET's
// proxies would call them.
#include "document/DocumentExports.h"
#include "interop/GeometryExports.h"
#include "objects/PDFContainerExports.h"
#include "objects/PDFObjectExports.h"
#include "interop/LibraryExports.h"
#include "tests/host/Host.h"

namespace host {

template <class T, void (*Delete)(T*)>
void DeleteAs(void* object) {
  Delete(static_cast<T*>(object));
}

void RegisterKnownDeleters() {
  using namespace kestrel;
  SetDeleter(FactoryClass::Matrix, &DeleteAs<CMatrix, CSharp_delete_Matrix>);
  SetDeleter(FactoryClass::Point, &DeleteAs<CPoint, CSharp_delete_Point>);
  SetDeleter(FactoryClass::Quad, &DeleteAs<CQuad, CSharp_delete_Quad>);
  SetDeleter(FactoryClass::Rect, &DeleteAs<CRect, CSharp_delete_Rect>);
  SetDeleter(FactoryClass::Library, &DeleteAs<CLibrary, CSharp_delete_Library>);
  SetDeleter(FactoryClass::LogParams, &DeleteAs<CLogParams, CSharp_delete_LogParams>);
  SetDeleter(FactoryClass::Document, &DeleteAs<CDocument, CSharp_delete_Document>);
  for (FactoryClass cls : {FactoryClass::PDFObject, FactoryClass::PDFArray, FactoryClass::PDFBoolean, FactoryClass::PDFDict,
                           FactoryClass::PDFInteger, FactoryClass::PDFName, FactoryClass::PDFReal, FactoryClass::PDFStream,
                           FactoryClass::PDFString}) {
    SetDeleter(cls, &DeleteAs<CPDFObject, CSharp_delete_PDFObject>);
  }
  SetDeleter(FactoryClass::PDFArray, &DeleteAs<CPDFArray, CSharp_delete_PDFArray>);
  SetDeleter(FactoryClass::PDFDict, &DeleteAs<CPDFDict, CSharp_delete_PDFDict>);
}

}  // namespace host
