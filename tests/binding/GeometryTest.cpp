#include "model/binding/FontAngle.h"
#include "model/binding/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/binding/Library.h"
#include "model/framework/Exceptions.h"

namespace kestrel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kStep = 1.0 / 65536;  // one fixed-point step

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

void ExpectMatrix(const CMatrix& m, double a, double b, double c, double d, double h, double v) {
  EXPECT_DOUBLE_EQ(m.A, a);
  EXPECT_DOUBLE_EQ(m.B, b);
  EXPECT_DOUBLE_EQ(m.C, c);
  EXPECT_DOUBLE_EQ(m.D, d);
  EXPECT_DOUBLE_EQ(m.H, h);
  EXPECT_DOUBLE_EQ(m.V, v);
}

void ExpectRect(const CRect& r, double llx, double lly, double urx, double ury) {
  EXPECT_DOUBLE_EQ(r.LLx, llx);
  EXPECT_DOUBLE_EQ(r.LLy, lly);
  EXPECT_DOUBLE_EQ(r.URx, urx);
  EXPECT_DOUBLE_EQ(r.URy, ury);
}

// Matrix algebra

TEST(GeometryMatrix, ConcatAndMultiplyMultiplyInOppositeOrders) {
  const CMatrix m(1, 0, 0, 1, 10, 0);
  const CMatrix n(2, 0, 0, 2, 0, 0);
  ExpectMatrix(m.Concat(n), 2, 0, 0, 2, 10, 0);
  ExpectMatrix(CMatrix::Multiply(m, n), 2, 0, 0, 2, 20, 0);
  ExpectMatrix(m, 1, 0, 0, 1, 10, 0);  // unchanged

  // Multiply(first, second) maps a point by first, then by second.
  const CMatrix first(1, 2, 3, 4, 5, 6);
  const CMatrix second(-2, 0.5, 7, 3, -1, 9);
  const CPoint p(1.5, -2);
  const CPoint direct = p.Transform(CMatrix::Multiply(first, second));
  const CPoint stepwise = p.Transform(first).Transform(second);
  EXPECT_DOUBLE_EQ(direct.H, stepwise.H);
  EXPECT_DOUBLE_EQ(direct.V, stepwise.V);
  const CPoint concat = p.Transform(second.Concat(first));
  EXPECT_DOUBLE_EQ(concat.H, stepwise.H);
  EXPECT_DOUBLE_EQ(concat.V, stepwise.V);
}

TEST(GeometryMatrix, RotateScaleTranslateApplyBeforeTheMatrix) {
  const CMatrix r = CMatrix().Rotate(90);
  EXPECT_NEAR(r.A, 0, 1e-15);
  EXPECT_DOUBLE_EQ(r.B, 1);
  EXPECT_DOUBLE_EQ(r.C, -1);
  EXPECT_NEAR(r.D, 0, 1e-15);
  EXPECT_EQ(r.H, 0);
  EXPECT_EQ(r.V, 0);

  const CMatrix m(1, 2, 3, 4, 5, 6);
  ExpectMatrix(m.Scale(2, 10), 2, 4, 30, 40, 5, 6);
  ExpectMatrix(m.Translate(7, -1), 1, 2, 3, 4, 7 * 1 - 1 * 3 + 5, 7 * 2 - 1 * 4 + 6);
  // Rotating a translation first turns the point, then moves it.
  const CPoint p = CPoint(1, 0).Transform(CMatrix(1, 0, 0, 1, 10, 20).Rotate(90));
  EXPECT_NEAR(p.H, 10, 1e-12);
  EXPECT_NEAR(p.V, 21, 1e-12);
}

TEST(GeometryMatrix, Invert) {
  ExpectMatrix(CMatrix(2, 0, 0, 4, 6, 8).Invert(), 0.5, 0, 0, 0.25, -3, -2);
  EXPECT_TRUE(std::signbit(CMatrix(2, 0, 0, 4, 6, 8).Invert().B));
  EXPECT_TRUE(std::signbit(CMatrix(2, 0, 0, 4, 6, 8).Invert().C));

  const CMatrix m(1, 2, 3, 4, 5, 6);
  EXPECT_TRUE(CMatrix::Multiply(m, m.Invert()).SameTypeEquals(CMatrix()));

  for (const CMatrix& singular : {CMatrix(1, 0, 0, 1e-8, 0, 0), CMatrix(1, 2, 2, 4, 0, 0), CMatrix(0, 0, 0, 0, 1, 1)}) {
    try {
      singular.Invert();
      ADD_FAILURE() << "no exception for " << Narrow(singular.ToString());
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Uninvertable matrix");
    }
  }
  // The limit is strict, and a determinant that is not a number passes.
  EXPECT_NO_THROW(CMatrix(1, 0, 0, 1e-7, 0, 0).Invert());
  EXPECT_TRUE(std::isnan(CMatrix(kNaN, 0, 0, 1, 0, 0).Invert().A));
}

// Points and quadrilaterals

TEST(GeometryPoint, TransformAndDistanceTransform) {
  const CMatrix m(1, 2, 3, 4, 5, 6);
  const CPoint p(10, 100);
  const CPoint t = p.Transform(m);
  EXPECT_DOUBLE_EQ(t.H, 1 * 10 + 3 * 100 + 5);
  EXPECT_DOUBLE_EQ(t.V, 2 * 10 + 4 * 100 + 6);
  const CPoint d = p.DistanceTransform(m);
  EXPECT_DOUBLE_EQ(d.H, 1 * 10 + 3 * 100);
  EXPECT_DOUBLE_EQ(d.V, 2 * 10 + 4 * 100);
}

TEST(GeometryQuad, ToRectUsesTwoCornersAndTransformKeepsPlaces) {
  // A square turned by 45 degrees: its corners are not where the names say.
  const CQuad turned(CPoint(0, 10), CPoint(10, 20), CPoint(-10, 0), CPoint(20, -5));
  ExpectRect(turned.ToRect(), -10, 0, 10, 20);
  const CQuad flipped(CPoint(0, 0), CPoint(-5, -5), CPoint(5, 5), CPoint(9, 9));
  ExpectRect(flipped.ToRect(), -5, -5, 5, 5);

  const CQuad moved = turned.Transform(CMatrix(1, 0, 0, 1, 100, 1000));
  EXPECT_EQ(Narrow(moved.ToString()),
            "[ TopLeft=( 100,1010 ), TopRight=( 110,1020 ), BottomLeft=( 90,1000 ), BottomRight=( 120,995 ) ]");
}

// Rectangles

TEST(GeometryRect, NormalisesOnlyInTheConstructorAndTheEngineForms) {
  CRect r(10, 20, 0, 5);
  ExpectRect(r, 0, 5, 10, 20);
  r.SetLeft(30);
  EXPECT_EQ(r.GetLeft(), 30);
  EXPECT_EQ(r.GetWidth(), -20);
  EXPECT_EQ(r.GetHeight(), 15);
  EXPECT_FALSE(r.IsEmpty());
  r.SetBottom(40);
  EXPECT_EQ(r.GetBottom(), 40);
  EXPECT_EQ(r.GetHeight(), -20);
  r.SetRight(-1);
  r.SetTop(-2);
  ExpectRect(r, 30, 40, -1, -2);

  FloatRect f;
  CRect unordered(0, 5, 10, 20);
  unordered.SetLeft(30);
  unordered.ToFloatRect(f);
  EXPECT_EQ(f.left, 10);
  EXPECT_EQ(f.right, 30);
  EXPECT_EQ(f.top, 20);
  EXPECT_EQ(f.bottom, 5);
  // Back from the float form without reordering.
  ExpectRect(CRect(FloatRect{1, 2, 3, 4}), 1, 4, 3, 2);
}

TEST(GeometryRect, TestsOfPlace) {
  const CRect box(0, 0, 10, 10);
  struct Case {
    CRect other;
    bool overlaps;
    bool inside;  // other lies in box
  };
  const Case cases[] = {
      {CRect(10, 0, 20, 10), true, false},  // touching edges overlap
      {CRect(10, 10, 20, 20), true, false},  // touching corners too
      {CRect(10.001, 0, 20, 10), false, false},
      {CRect(0, -20, 10, -0.001), false, false},
      {CRect(0, 0, 10, 10), true, true},  // edges included
      {CRect(2, 3, 4, 5), true, true},
      {CRect(-1, 2, 4, 5), true, false},
      {CRect(2, 3, 4, 10.5), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.other.ToString()));
    EXPECT_EQ(box.Overlaps(c.other), c.overlaps);
    EXPECT_EQ(c.other.Overlaps(box), c.overlaps);
    EXPECT_EQ(c.other.InRect(box), c.inside);
  }
  EXPECT_FALSE(box.InRect(CRect(2, 3, 4, 5)));
}

TEST(GeometryRect, IntersectUnionAndTransform) {
  ExpectRect(CRect(0, 0, 10, 10).Intersect(CRect(5, -5, 20, 8)), 5, 0, 10, 8);
  // Apart, the result is the gap between them.
  ExpectRect(CRect(0, 0, 10, 10).Intersect(CRect(20, 20, 30, 30)), 10, 10, 20, 20);

  ExpectRect(CRect(0, 0, 10, 10).Union(CRect(20, -5, 30, 5)), 0, -5, 30, 10);
  CRect unordered(0, 0, 10, 10);
  unordered.SetLeft(15);  // spans 10 to 15 once ordered
  ExpectRect(unordered.Union(CRect(11, 1, 12, 2)), 10, 0, 15, 10);

  // Only the two stored corners are mapped: a turned rectangle is not the
  // bounding box of its image.
  const CRect turned = CRect(0, 0, 10, 20).Transform(CMatrix(0, 1, -1, 0, 0, 0));
  ExpectRect(turned, -20, 0, 0, 10);
  ExpectRect(CRect(0, 0, 10, 20).Transform(CMatrix(1, 0, 1, 1, 0, 0)), 0, 0, 30, 20);
}

TEST(GeometryRect, EmptinessIsExact) {
  EXPECT_TRUE(CRect(5, 0, 5, 10).IsEmpty());
  EXPECT_TRUE(CRect(0, 3, 10, 3).IsEmpty());
  EXPECT_TRUE(CRect().IsEmpty());
  EXPECT_FALSE(CRect(0, 0, 1e-12, 1).IsEmpty());
  EXPECT_FALSE(CRect(0, 0, 1, 1e-12).IsEmpty());
}

TEST(GeometryRect, RoundedSizes) {
  struct Case {
    double llx, lly, urx, ury;
    std::int32_t width, height;
  };
  const Case cases[] = {
      {-1.7, 0.2, 2.4, 9.1, 3, 10},  // trunc(2.9) - trunc(-1.2); ceil 10 - floor 0
      {0.5, -0.5, 1.5, 0.5, 1, 2},
      {0, 0, 10, 10, 10, 10},
      {0.4, 0.4, 0.6, 0.6, 1, 1},  // sides round to nearest, height takes whole units
      // Beyond 32 bits the sizes saturate; not a number gives 0.
      {0, 0, 1e12, 1e12, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()},
      {-1e12, -1e12, 0, 0, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()},
      {0, 0, kNaN, kNaN, 0, 0},
  };
  for (const Case& c : cases) {
    CRect r;
    r.LLx = c.llx;
    r.LLy = c.lly;
    r.URx = c.urx;
    r.URy = c.ury;
    SCOPED_TRACE(Narrow(r.ToString()));
    EXPECT_EQ(r.GetRoundedWidth(), c.width);
    EXPECT_EQ(r.GetRoundedHeight(), c.height);
  }
  // The height narrows to single precision first: 9.0000001 is 9 as a float.
  EXPECT_EQ(CRect(0, 0, 1, 9.0000001).GetRoundedHeight(), 9);
}

// Equality within a tolerance

TEST(GeometryEquality, NearlyEqual) {
  struct Case {
    double a, b;
    bool equal;
  };
  const Case cases[] = {
      {1, 1 + 1e-5, true},
      {1, 1.001, false},
      {0, 6.1e-5, true},   // absolute test
      {0, 6.2e-5, false},
      {1e6, 1e6 + 50, true},  // relative test
      {1e6, 1e6 + 100, false},
      {-1e6, -1e6 - 50, true},
      {kNaN, kNaN, false},
      {kNaN, 1, false},
      {1, kNaN, false},
      {kInf, kInf, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearlyEqual(c.a, c.b), c.equal) << c.a << " and " << c.b;
  }
}

TEST(GeometryEquality, SameTypeEqualsComparesEveryField) {
  EXPECT_TRUE(CMatrix(1, 2, 3, 4, 5, 6).SameTypeEquals(CMatrix(1, 2, 3, 4, 5 + 1e-5, 6)));
  EXPECT_FALSE(CMatrix(1, 2, 3, 4, 1, 6).SameTypeEquals(CMatrix(1, 2, 3, 4, 1.001, 6)));
  EXPECT_TRUE(CMatrix(1, 0, 0, 1, 1e6, 0).SameTypeEquals(CMatrix(1, 0, 0, 1, 1e6 + 50, 0)));
  EXPECT_TRUE(CRect(0, 0, 10, 10).SameTypeEquals(CRect(0, 0, 10, 10.00001)));
  EXPECT_FALSE(CPoint(kNaN, 0).SameTypeEquals(CPoint(kNaN, 0)));

  // A difference in any one field makes the values differ.
  for (double CMatrix::*field : {&CMatrix::A, &CMatrix::B, &CMatrix::C, &CMatrix::D, &CMatrix::H, &CMatrix::V}) {
    CMatrix other;
    other.*field += 1;
    EXPECT_FALSE(CMatrix().SameTypeEquals(other));
    EXPECT_FALSE(other.SameTypeEquals(CMatrix()));
  }
  for (double CRect::*field : {&CRect::LLx, &CRect::LLy, &CRect::URx, &CRect::URy}) {
    CRect other;
    other.*field = 1;
    EXPECT_FALSE(CRect().SameTypeEquals(other));
  }
  const CQuad quad(CPoint(1, 2), CPoint(3, 4), CPoint(5, 6), CPoint(7, 8));
  for (CPoint CQuad::*corner : {&CQuad::TopLeft, &CQuad::TopRight, &CQuad::BottomLeft, &CQuad::BottomRight}) {
    for (double CPoint::*coordinate : {&CPoint::H, &CPoint::V}) {
      CQuad other = quad;
      (other.*corner).*coordinate += 1;
      EXPECT_FALSE(quad.SameTypeEquals(other));
    }
  }
  EXPECT_TRUE(quad.SameTypeEquals(CQuad(quad)));
}

// Text forms

TEST(GeometryText, ExactForms) {
  EXPECT_EQ(Narrow(CMatrix().ToString()), "[ a=1, b=0, c=0, d=1, h=0, v=0 ]");
  EXPECT_EQ(Narrow(CMatrix(0.5, -2, 1234567, 1e-5, 0.0001, 3.14159265).ToString()),
            "[ a=0.5, b=-2, c=1.23457e+06, d=1e-05, h=0.0001, v=3.14159 ]");
  EXPECT_EQ(Narrow(CMatrix(2, 0, 0, 4, 6, 8).Invert().ToString()), "[ a=0.5, b=-0, c=-0, d=0.25, h=-3, v=-2 ]");
  EXPECT_EQ(Narrow(CPoint(72, 144.5).ToString()), "( 72,144.5 )");
  EXPECT_EQ(Narrow(CPoint(1, 2).ToString()), "( 1,2 )");
  CRect unordered(0, 5, 10, 20);
  unordered.SetLeft(30);
  EXPECT_EQ(Narrow(unordered.ToString()), "[ LLx=30, LLy=5, URx=10, URy=20 ]");
  EXPECT_EQ(Narrow(CQuad(CPoint(0, 10), CPoint(10, 10), CPoint(0, 0), CPoint(10, 0)).ToString()),
            "[ TopLeft=( 0,10 ), TopRight=( 10,10 ), BottomLeft=( 0,0 ), BottomRight=( 10,0 ) ]");
}

// The engine forms

class GeometryEngine : public ::testing::Test {
 protected:
  void SetUp() override { kestrel::test::ResetHooks(); }
  void TearDown() override { kestrel::test::ResetHooks(); }
  CLibrary library;
};

TEST_F(GeometryEngine, DoubleToFixedRoundsToNearestAndSaturates) {
  struct Case {
    double value;
    ASFixed fixed;
  };
  const Case cases[] = {
      {0, 0},
      {1, kFixedOne},
      {-1.5, -0x18000},
      {0.1, 6554},  // 6553.6 steps
      {-0.1, -6554},
      {0.5 * kStep, 1},  // halfway cases round away from zero
      {-0.5 * kStep, -1},
      {2.5 * kStep, 3},
      {0.49 * kStep, 0},
      {32767 + 65535 * kStep, kFixedMax},  // the largest value
      {32768 - 0.4 * kStep, kFixedMax},
      {32768, kFixedMax},  // beyond the range: saturated
      {1e12, kFixedMax},
      {kInf, kFixedMax},
      {-32768, kFixedMin},  // 0x80000000 is never produced
      {-1e300, kFixedMin},
      {-kInf, kFixedMin},
      {kNaN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(binding::OrbiSupport::DoubleToFixed(c.value), c.fixed) << c.value;
  }
  for (ASFixed fixed : {0, 1, -1, 6554, kFixedMax, kFixedMin, static_cast<ASFixed>(0x80000000u)}) {
    const double value = binding::OrbiSupport::FixedToDouble(fixed);
    EXPECT_EQ(value, fixed * kStep);  // exact
    // Back unchanged, but for -32768, which lies outside the symmetric range.
    const ASFixed back = fixed == static_cast<ASFixed>(0x80000000u) ? kFixedMin : fixed;
    EXPECT_EQ(binding::OrbiSupport::DoubleToFixed(value), back);
  }
}

TEST_F(GeometryEngine, RecordsKeepTheirFieldOrder) {
  FixedMatrix fm;
  CMatrix(1, 2, 3, 4, 5, 6).ToFixed(fm);
  EXPECT_EQ(fm.a, 1 * kFixedOne);
  EXPECT_EQ(fm.b, 2 * kFixedOne);
  EXPECT_EQ(fm.c, 3 * kFixedOne);
  EXPECT_EQ(fm.d, 4 * kFixedOne);
  EXPECT_EQ(fm.h, 5 * kFixedOne);
  EXPECT_EQ(fm.v, 6 * kFixedOne);
  ExpectMatrix(CMatrix(fm), 1, 2, 3, 4, 5, 6);
  ExpectMatrix(CMatrix(FloatMatrix{1, 2, 3, 4, 5, 6}), 1, 2, 3, 4, 5, 6);
  FloatMatrix flm;
  CMatrix(0.1, 2, 3, 4, 5, 6).ToFloatMatrix(flm);
  EXPECT_EQ(flm.a, 0.1f);
  EXPECT_EQ(flm.v, 6.0f);

  FixedPoint fp;
  CPoint(0.1, -2).ToFixed(fp);
  EXPECT_EQ(fp.h, 6554);
  EXPECT_EQ(fp.v, -2 * kFixedOne);
  const CPoint back(fp);
  EXPECT_EQ(back.H, 6554 * kStep);  // 0.1 to fixed-point precision
  EXPECT_EQ(back.V, -2);

  // To the engine ordered; back as it is.
  CRect r(10, 20, 0, 5);
  r.SetLeft(30);
  FixedRect fr;
  r.ToFixed(fr);
  EXPECT_EQ(fr.left, 10 * kFixedOne);
  EXPECT_EQ(fr.top, 20 * kFixedOne);
  EXPECT_EQ(fr.right, 30 * kFixedOne);
  EXPECT_EQ(fr.bottom, 5 * kFixedOne);
  ExpectRect(CRect(FixedRect{1 * kFixedOne, 2 * kFixedOne, 3 * kFixedOne, 4 * kFixedOne}), 1, 4, 3, 2);
  // The empty-box marker reads back as a box turned inside out.
  ExpectRect(CRect(kFixedRectEmpty), 0x7FFFFFFE * kStep, 0x7FFFFFFE * kStep, -0x7FFFFFFF * kStep,
             -0x7FFFFFFF * kStep);

  const CQuad quad(CPoint(1, 2), CPoint(3, 4), CPoint(5, 6), CPoint(7, 8));
  FixedQuad fq;
  quad.ToFixed(fq);
  const ASFixed words[] = {fq.tl.h, fq.tl.v, fq.tr.h, fq.tr.v, fq.bl.h, fq.bl.v, fq.br.h, fq.br.v};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(words[i], (i + 1) * kFixedOne);
  EXPECT_TRUE(CQuad(fq).SameTypeEquals(quad));
}

TEST_F(GeometryEngine, EngineErrorsInAConversionPassThrough) {
  kestrel::test::RaiseAtNextCall("OrbiSupport", 0x1bc, kErrGeneral);
  try {
    EngineExceptionFrame frame;
    FixedRect fr;
    CRect(0, 0, 1, 1).ToFixed(fr);
    ADD_FAILURE() << "no exception";
  } catch (const kestrel::framework::KestrelLibraryError& e) {
    EXPECT_EQ(e.errorCode, kErrGeneral);
  }
}

TEST_F(GeometryEngine, FixedPointTransform) {
  struct Case {
    FixedMatrix m;
    FixedPoint in;
    FixedPoint out;
  };
  const ASFixed one = kFixedOne;
  const Case cases[] = {
      {{one, 0, 0, one, 10 * one, -20 * one}, {3 * one, 4 * one}, {13 * one, -16 * one}},
      {{0, one, -one, 0, 0, 0}, {3 * one, 4 * one}, {-4 * one, 3 * one}},  // a quarter turn
      {{one / 2, 0, 0, one / 2, 0, 0}, {1, -1}, {1, -1}},                  // half a step: away from zero
      {{one / 2, 0, 0, one / 2, 0, 0}, {3, -3}, {2, -2}},
      // Products that overflow 64 bits still saturate correctly.
      {{kFixedMax, 0, kFixedMax, 0, kFixedMax, 0}, {kFixedMax, kFixedMax}, {kFixedMax, 0}},
      {{kFixedMax, 0, kFixedMax, 0, kFixedMin, 0}, {kFixedMin, kFixedMin}, {kFixedMin, 0}},
      {{static_cast<ASFixed>(0x80000000u), 0, 0, 0, 0, 0}, {static_cast<ASFixed>(0x80000000u), 0}, {kFixedMax, 0}},
  };
  for (const Case& c : cases) {
    FixedPoint out;
    binding::OrbiSupport::TransformFixedPoint(&out, &c.m, &c.in);
    EXPECT_EQ(out.h, c.out.h);
    EXPECT_EQ(out.v, c.out.v);
    FixedPoint inPlace = c.in;
    binding::OrbiSupport::TransformFixedPoint(&inPlace, &c.m, &inPlace);
    EXPECT_EQ(inPlace.h, c.out.h);
    EXPECT_EQ(inPlace.v, c.out.v);
  }

  // Agrees with the transform in doubles of the same fixed-point inputs, to
  // within the rounding of the result.
  FixedMatrix fm;
  CMatrix(0.7, -1.3, 2.25, 0.4, 17.5, -3.125).ToFixed(fm);
  FixedPoint fp;
  CPoint(123.456, -78.9).ToFixed(fp);
  const CPoint expected = CPoint(fp).Transform(CMatrix(fm));
  binding::OrbiSupport::TransformFixedPoint(&fp, &fm, &fp);
  EXPECT_NEAR(CPoint(fp).H, expected.H, 0.5 * kStep);
  EXPECT_NEAR(CPoint(fp).V, expected.V, 0.5 * kStep);
}

TEST(GeometryThreads, ValuesNeedNoLibraryButFixedConversionsDo) {
  std::thread([] {
    ASSERT_FALSE(CLibrary::Initialized());
    EXPECT_TRUE(CMatrix(1, 2, 3, 4, 5, 6).Invert().Invert().SameTypeEquals(CMatrix(1, 2, 3, 4, 5, 6)));
    FloatRect f;
    CRect(1, 2, 3, 4).ToFloatRect(f);
    EXPECT_EQ(f.right, 3);
    try {
      FixedPoint fp;
      CPoint(1, 2).ToFixed(fp);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), kNotInitializedMessage);
    }
  }).join();
}

TEST_F(GeometryEngine, SlantedTextMovesTheSidesOfItsBox) {
  const ASFixed one = kFixedOne;
  const FixedRect rect{2 * one, 30 * one, 12 * one, 10 * one};  // left, top, right, bottom
  const FixedMatrix atBottom{one, 0, 0, one, 5 * one, 10 * one};
  const FixedRect upright = AdjustRectForItalicAngle(rect, 0, atBottom);
  EXPECT_EQ(upright.left, rect.left);
  EXPECT_EQ(upright.right, rect.right);

  // Leaning right by 12 degrees about the bottom: the left edge stays, the
  // right edge moves by sin(12°) times the height; top and bottom stay.
  const FixedRect slanted = AdjustRectForItalicAngle(rect, -12, atBottom);
  EXPECT_EQ(slanted.left, rect.left);
  EXPECT_NEAR(binding::OrbiSupport::FixedToDouble(slanted.right), 12 + 20 * std::sin(12 * M_PI / 180),
              20 * kStep);  // the slant itself is in fixed point
  EXPECT_EQ(slanted.top, rect.top);
  EXPECT_EQ(slanted.bottom, rect.bottom);
  // About an origin above the box the lower corner moves the other way.
  const FixedMatrix above{one, 0, 0, one, 0, 20 * one};
  EXPECT_NEAR(binding::OrbiSupport::FixedToDouble(AdjustRectForItalicAngle(rect, -12, above).left),
              2 - 10 * std::sin(12 * M_PI / 180), 10 * kStep);
}

}  // namespace
}  // namespace kestrel
