/*
 * The exports for matrices, rectangles, points and quads are called here as .NET would call them,
 * and both their arithmetic and the way results travel are checked. An operation that yields a new
 * object hands it to a factory callback, and the test claims it with host::Expect before it goes
 * on; numbers and strings come back directly. An operation that fails leaves a pending exception
 * and no proxy, and tests check for both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/interop/GeometryExports.h"
#include "tests/host/Host.h"

namespace {

using host::Kind;
using kestrel::CMatrix;
using kestrel::CPoint;
using kestrel::CQuad;
using kestrel::CRect;
using kestrel::interop::FactoryClass;

// TearDown fails a test that leaves an exception unclaimed, so an expected one has to be taken
// with ExpectPending inside the test.
class GeometryExports : public ::testing::Test {
 protected:
  void SetUp() override { host::Install(); }
  void TearDown() override {
    EXPECT_TRUE(host::NoPending());
    host::ReleaseProxies();
  }

  // The export returns 0 on success too, because the object arrives as a proxy that host::Expect
  // claims. The host keeps ownership until TearDown, so tests go on using the pointer and do not
  // delete it.
  static CMatrix* NewMatrix(double a, double b, double c, double d, double h, double v) {
    EXPECT_EQ(CSharp_new_Matrix__SWIG_1(a, b, c, d, h, v), 0);
    return host::Expect<CMatrix>(FactoryClass::Matrix);
  }
  static CRect* NewRect(double x1, double y1, double x2, double y2) {
    EXPECT_EQ(CSharp_new_Rect__SWIG_1(x1, y1, x2, y2), 0);
    return host::Expect<CRect>(FactoryClass::Rect);
  }
  static std::u16string Text(win::BSTR text) { return host::TakeBstr(text).value_or(u"<null>"); }
};

TEST_F(GeometryExports, MatrixAlgebra) {
  CMatrix* scale = NewMatrix(2, 0, 0, 2, 0, 0);
  CMatrix* shift = NewMatrix(1, 0, 0, 1, 10, 0);
  // Concat applies the argument first; Multiply applies its first argument first.
  CSharp_Matrix_Concat(scale, shift);
  // The shift goes first here: 10 is added and then doubled, which puts 20 into h. Multiply(scale,
  // shift) below doubles first and adds 10 last, which leaves h at 10.
  EXPECT_EQ(Text(CSharp_Matrix_ToString(host::Expect<CMatrix>(FactoryClass::Matrix))),
            u"[ a=2, b=0, c=0, d=2, h=20, v=0 ]");
  CSharp_Matrix_Multiply(scale, shift);
  EXPECT_EQ(host::Expect<CMatrix>(FactoryClass::Matrix)->H, 10);

  CSharp_Matrix_Rotate(shift, 90);
  const CMatrix* rotated = host::Expect<CMatrix>(FactoryClass::Matrix);
  EXPECT_NEAR(rotated->B, 1, 1e-12);
  EXPECT_NEAR(rotated->C, -1, 1e-12);

  CSharp_Matrix_Invert(scale);
  EXPECT_EQ(host::Expect<CMatrix>(FactoryClass::Matrix)->A, 0.5);
  // The rows (1, 2) and (2, 4) give the determinant 1 * 4 - 2 * 2 = 0, so no inverse exists.
  CMatrix* singular = NewMatrix(1, 2, 2, 4, 0, 0);
  EXPECT_EQ(CSharp_Matrix_Invert(singular), 0);
  host::ExpectPending(Kind::Application, "Uninvertable matrix");
  EXPECT_TRUE(host::Proxies().empty());  // nothing handed over

  CSharp_Matrix_Multiply(scale, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CMatrix const & type is null");
  EXPECT_TRUE(host::Proxies().empty());
  CSharp_Matrix_Concat(nullptr, scale);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CMatrix *");
}

TEST_F(GeometryExports, SameTypeEqualsUsesTheTolerance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The tolerance grows with the values: a gap of 50 at 1000000 is 5e-5 of the value and passes,
  // while a gap of 1e-3 at 1 fails. NaN is unequal even to itself.
  struct Case {
    double h1, h2;
    bool equal;
  } cases[] = {{1, 1 + 1e-5, true}, {1, 1 + 1e-3, false}, {1000000, 1000050, true}, {nan, nan, false}};
  for (const auto& c : cases) {
    CMatrix* m1 = NewMatrix(1, 0, 0, 1, c.h1, 0);
    CMatrix* m2 = NewMatrix(1, 0, 0, 1, c.h2, 0);
    EXPECT_EQ(CSharp_Matrix_SameTypeEquals(m1, m2), c.equal ? 1u : 0u) << c.h1 << " " << c.h2;
  }
  CRect* r1 = NewRect(0, 0, 10, 10);
  CRect* r2 = NewRect(0, 0, 10, 10.00001);
  EXPECT_EQ(CSharp_Rect_SameTypeEquals(r1, r2), 1u);
  EXPECT_EQ(CSharp_Rect_SameTypeEquals(nullptr, r2), 0u);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CRect const *");
}

TEST_F(GeometryExports, RectanglesNormaliseOnlyWhenMade) {
  CRect* r = NewRect(10, 20, 0, 5);
  EXPECT_EQ(Text(CSharp_Rect_ToString(r)), u"[ LLx=0, LLy=5, URx=10, URy=20 ]");
  EXPECT_EQ(CSharp_Rect_Width_get(r), 10);
  // The setter stores what it is given: left 15 with right 10 makes a width of -5. IsEmpty is
  // false for that negative width and true for the zero width made below.
  CSharp_Rect_Left_set(r, 15);  // no longer normalised
  EXPECT_EQ(CSharp_Rect_Width_get(r), -5);
  EXPECT_EQ(CSharp_Rect_IsEmpty(r), 0u);
  CSharp_Rect_Left_set(r, 10);
  EXPECT_EQ(CSharp_Rect_IsEmpty(r), 1u);

  CRect* outer = NewRect(0, 0, 100, 100);
  CRect* inner = NewRect(10, 10, 20, 20);
  EXPECT_EQ(CSharp_Rect_InRect(inner, outer), 1u);
  EXPECT_EQ(CSharp_Rect_InRect(outer, inner), 0u);
  EXPECT_EQ(CSharp_Rect_Overlaps(outer, inner), 1u);
  CRect* half = NewRect(50, 50, 150, 150);
  CSharp_Rect_Intersect(outer, half);
  EXPECT_EQ(Text(CSharp_Rect_ToString(host::Expect<CRect>(FactoryClass::Rect))), u"[ LLx=50, LLy=50, URx=100, URy=100 ]");
  CRect* fractional = NewRect(0.4, 0.6, 10.6, 10.2);
  // Rounding the difference 10.6 - 0.4 = 10.2 to the nearest integer would give 10. The expected
  // 11 agrees with rounding the edges, to 0 and 11, before subtracting.
  EXPECT_EQ(CSharp_Rect_RoundedWidth_get(fractional), 11);
  EXPECT_GT(CSharp_Rect_RoundedHeight_get(fractional), 0);
}

TEST_F(GeometryExports, QuadCornersAreViewsNotCopies) {
  CSharp_new_Point__SWIG_1(0, 10);
  CPoint* tl = host::Expect<CPoint>(FactoryClass::Point);
  CSharp_new_Point__SWIG_1(10, 10);
  CPoint* tr = host::Expect<CPoint>(FactoryClass::Point);
  CSharp_new_Point__SWIG_1(0, 0);
  CPoint* bl = host::Expect<CPoint>(FactoryClass::Point);
  CSharp_new_Point__SWIG_1(10, 0);
  CPoint* br = host::Expect<CPoint>(FactoryClass::Point);
  CSharp_new_Quad__SWIG_1(tl, tr, bl, br);
  CQuad* quad = host::Expect<CQuad>(FactoryClass::Quad);

  CSharp_Quad_TopLeft_get(quad);
  CPoint* corner = host::Expect<CPoint>(FactoryClass::Point, 0);  // not owned
  // The corner points into the quad, so it is valid while the quad lives and a change through it
  // changes the quad. The quad itself copied its points when it was made, which is why tl still
  // reads ( 0,10 ) below.
  EXPECT_EQ(corner, &quad->TopLeft);
  CSharp_Point_H_set(corner, 5);
  EXPECT_EQ(Text(CSharp_Quad_ToString(quad)),
            u"[ TopLeft=( 5,10 ), TopRight=( 10,10 ), BottomLeft=( 0,0 ), BottomRight=( 10,0 ) ]");
  EXPECT_EQ(Text(CSharp_Point_ToString(tl)), u"( 0,10 )");
  CSharp_Quad_ToRect(quad);
  EXPECT_EQ(host::Expect<CRect>(FactoryClass::Rect)->URx, 10);

  CSharp_new_Quad__SWIG_1(tl, nullptr, bl, br);
  host::ExpectPending(Kind::ArgumentNull, "CPoint const & type is null");
  EXPECT_TRUE(host::Proxies().empty());
}

TEST_F(GeometryExports, NullObjectsAndDefaults) {
  EXPECT_EQ(CSharp_Matrix_A_get(nullptr), 0);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CMatrix *");
  EXPECT_EQ(CSharp_Point_ToString(nullptr), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPoint *");
  CSharp_new_Matrix__SWIG_0();
  EXPECT_EQ(Text(CSharp_Matrix_ToString(host::Expect<CMatrix>(FactoryClass::Matrix))),
            u"[ a=1, b=0, c=0, d=1, h=0, v=0 ]");
  CSharp_new_Rect__SWIG_0();
  EXPECT_EQ(CSharp_Rect_URy_get(host::Expect<CRect>(FactoryClass::Rect)), 0);
}

}  // namespace
