// What the navigation tests share: a library and documents made through
// the exports, pages with rotations, and arrays written out as text.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/PageExports.h"
#include "model/framework/Strings.h"
#include "model/interop/LibraryExports.h"
#include "model/navigation/NavigationExports.h"
#include "model/objects/PDFArray.h"
#include "model/objects/PDFDict.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"

namespace navtest {

using host::Kind;
using kestrel::CDocument;
using kestrel::CPage;
using kestrel::CRect;
using kestrel::CosObj;
using kestrel::interop::FactoryClass;
namespace Cos = kestrel::binding::Cos;

inline const double kNull = kestrel::NullValue;

// An export hands its object to the host instead of returning it. The helpers that make or fetch
// an object therefore call host::Expect right after the export, naming the class that must have
// arrived.
class Navigation : public kestrel::test::LibraryTest {
 protected:
  static CDocument* NewDocument(int pages = 0, int rotation = 0) {
    CSharp_new_Document__SWIG_0();
    CDocument* doc = host::Expect<CDocument>(FactoryClass::Document);
    for (int i = 0; i < pages; ++i) {
      CRect box(0, 0, 612, 792);
      // The second argument is the index of the page made just before, so pages are appended in
      // order: for pages = 2 the loop passes -1, then 0.
      CSharp_Document_CreatePage(doc, i - 1, &box);
      CPage* page = host::Expect<CPage>(FactoryClass::Page);
      if (rotation != 0) CSharp_Page_Rotation_set(page, rotation);
    }
    return doc;
  }
  static CDocument* Open(const std::string& file) {
    CSharp_new_Document__SWIG_1(host::Bstr(kestrel::framework::UTF8ToUTF16(file)));
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  static CosObj PageObject(CDocument* doc, int index) {
    CSharp_new_Page__SWIG_0(doc, index);
    CPage* page = host::Expect<CPage>(FactoryClass::Page);
    // The next call goes straight to the engine and not through an export, so the frame has to be
    // in place first.
    kestrel::EngineExceptionFrame frame;
    return kestrel::binding::PDModel::GetPageCosObj(page->GetPDPage());
  }
  static kestrel::CViewDestination* NewDest(CDocument* doc, int page, const char16_t* fit, const CRect& rect,
                                            double zoom) {
    // The export takes a pointer to a changeable rectangle, so the caller's const one is copied.
    CRect copy = rect;
    CSharp_new_ViewDestination(doc, page, host::Bstr(fit), &copy, zoom);
    return host::Expect<kestrel::CViewDestination>(FactoryClass::ViewDestination);
  }
  static std::u16string Text(win::BSTR text) { return host::TakeBstr(text).value_or(u"<null>"); }
  // Takes the pending errors out of the host, so a test can go on after the failing call. The size
  // assertion keeps pending[0] from being read when nothing was raised; it ends this helper, not
  // the calling test.
  static void ExpectEngineError(kestrel::ASErrorCode code) {
    const std::vector<host::Pending> pending = host::TakePending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].kind, Kind::Library);
    EXPECT_EQ(pending[0].code, code) << pending[0].message;
  }

  // An array as text: pages as p0, p1 ... of doc, numbers as %g, names
  // with their solidus.
  static std::string Describe(CosObj array, CDocument* doc) {
    std::vector<CosObj> pages;
    // The page objects are gathered first so that elements can be compared with them. An array of
    // the first page, the name XYZ, a null and the real 1.5 comes out as "[p0 /XYZ null 1.5]".
    // With a null doc the list stays empty and a page prints as ?.
    for (int i = 0; doc != nullptr && i < CSharp_Document_NumPages_get(doc); ++i) pages.push_back(PageObject(doc, i));
    kestrel::EngineExceptionFrame frame;
    std::string text = "[";
    for (int i = 0; i < Cos::ArrayLength(array); ++i) {
      const CosObj item = Cos::ArrayGet(array, i);
      text += i == 0 ? "" : " ";
      char number[64];
      switch (Cos::ObjGetType(item)) {
        case kestrel::kCosNull:
          text += "null";
          break;
        case kestrel::kCosInteger:
          text += std::to_string(Cos::IntegerValue(item));
          break;
        case kestrel::kCosReal:
          std::snprintf(number, sizeof number, "%g", Cos::RealValue(item));
          text += number;
          break;
        case kestrel::kCosName: {
          kestrel::ASInt32 length = 0;
          char* name = Cos::NameValue(item, &length);
          // The length decides, not a terminator, and the string copies the characters before the
          // engine's buffer is freed.
          text += "/" + std::string(name, length);
          kestrel::binding::OrbiSupport::Free(name);
          break;
        }
        default: {
          std::string page = "?";
          for (std::size_t p = 0; p < pages.size(); ++p) {
            if (Cos::ObjEqual(item, pages[p])) page = "p" + std::to_string(p);
          }
          text += page;
        }
      }
    }
    return text + "]";
  }
  static CosObj ArrayOf(kestrel::CViewDestination* dest) {
    CSharp_ViewDestination_PDFArray_get(dest);
    return host::Expect<kestrel::CPDFArray>(FactoryClass::PDFArray)->GetCosObj();
  }
  // A fixed order of four numbers lets a test compare a whole rectangle in one expectation.
  static std::vector<double> Sides(const CRect& rect) { return {rect.LLx, rect.LLy, rect.URx, rect.URy}; }
  static std::vector<double> DestRect(kestrel::CViewDestination* dest) {
    CSharp_ViewDestination_DestRect_get(dest);
    return Sides(*host::Expect<CRect>(FactoryClass::Rect));
  }
};

}  // namespace navtest
