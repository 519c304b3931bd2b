// The tool core's vector and matrix basics, called directly; the text
// helpers with a running host but no module loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "host/host.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvtool.h"

namespace {

/// Tolerance for results that go through a division or a square root.
constexpr double kTol = 1e-12;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, kTol) << what << " x";
  EXPECT_NEAR(actual.y, expected.y, kTol) << what << " y";
  EXPECT_NEAR(actual.z, expected.z, kTol) << what << " z";
}

void ExpectNear(const Matrix4x3& actual, const Matrix4x3& expected, const std::string& what) {
  ExpectNear(actual.off, expected.off, what + " offset");
  ExpectNear(actual.v1, expected.v1, what + " axis1");
  ExpectNear(actual.v2, expected.v2, what + " axis2");
  ExpectNear(actual.v3, expected.v3, what + " axis3");
}

bool AllNaN(const Vector3& v) { return std::isnan(v.x) && std::isnan(v.y) && std::isnan(v.z); }

Matrix4x3 Translation(const Vector3& t) {
  Matrix4x3 m;
  m.off = t;
  return m;
}

/// A rotation about Y by 30 degrees, scaled unevenly, sheared a little and
/// moved: a general invertible matrix.
Matrix4x3 GeneralMatrix() {
  const double c = std::cos(std::numbers::pi / 6.0);
  const double s = std::sin(std::numbers::pi / 6.0);
  return Matrix4x3{{10.0, -20.0, 5.5}, {2.0 * c, 0.0, 2.0 * s}, {0.3, 0.5, 0.0}, {-3.0 * s, 0.0, 3.0 * c}};
}

Matrix4x3 AxesOnlyOf(Matrix4x3 m) {
  m.off = {};
  return m;
}

Matrix4x3 OtherMatrix() {
  return Matrix4x3{{-1.0, 4.0, 2.0}, {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 0.0, 2.0}};
}

// ===== NormalizeVector / NormalizedCopy ====================================

struct NormalizeCase {
  const char* name;
  Vector3 in;
  Vector3 expected;
};

const NormalizeCase kNormalizeCases[] = {
    {"zero stays zero", {0, 0, 0}, {0, 0, 0}},
    {"3-0-4 triangle", {3, 0, 4}, {0.6, 0, 0.8}},
    {"negative axis", {0, -2, 0}, {0, -1, 0}},
    {"already unit", {0, 0, 1}, {0, 0, 1}},
    {"tiny but not zero", {1e-100, 0, 0}, {1, 0, 0}},
};

TEST(VectorBasics, NormalizeVector) {
  for (const NormalizeCase& c : kNormalizeCases) {
    Vector3 v = c.in;
    NormalizeVector(v);
    ExpectNear(v, c.expected, c.name);
  }
}

TEST(VectorBasics, NormalizeVectorNaNLengthIsNotZero) {
  // A NaN length is "different from 0": the vector is scaled by NaN instead
  // of being left as it was.
  Vector3 v{kNaN, 0.0, 0.0};
  NormalizeVector(v);
  EXPECT_TRUE(AllNaN(v));
}

TEST(VectorBasics, LengthsPastTheRangeOfSquaresAreNotZeroNorInfinite) {
  // 1e-200 squared underflows to 0 and 1e200 squared overflows: the length
  // is taken scaled, so both normalise like any other vector.
  for (const double size : {1e-200, 1e-310, 1e200, 1e308}) {
    Vector3 v{size, 0.0, 0.0};
    NormalizeVector(v);
    EXPECT_EQ(v, (Vector3{1.0, 0.0, 0.0})) << size;
    Vector3 dst{7.0, 7.0, 7.0};
    NormalizedCopy(dst, {0.0, -size, 0.0});
    EXPECT_EQ(dst, (Vector3{0.0, -1.0, 0.0})) << size;
  }
}

// ===== VectorLength ========================================================

TEST(VectorBasics, OrdinaryLengthsAreTheSquareRootOfTheSquares) {
  // Bit for bit: sizes, frames and files made on ordinary planes stay as
  // they were.
  const Vector3 vectors[] = {{3, 0, 4}, {0.1, 0.2, 0.3}, {-1e150, 2e150, 3}, {1e-150, 0, -2e-150}, {0, 0, 0}};
  for (const Vector3& v : vectors) EXPECT_EQ(VectorLength(v), std::sqrt(Dot(v, v))) << v.x;
}

TEST(VectorBasics, LengthsOfHugeAndTinyVectors) {
  struct Case {
    Vector3 v;
    double length;
  };
  const Case cases[] = {
      {{3e200, 0, 4e200}, 5e200},      {{0, -3e300, 4e300}, 5e300},   {{1e155, 1e155, 1e155}, std::sqrt(3.0) * 1e155},
      {{3e-200, 4e-200, 0}, 5e-200},   {{3e-320, 0, 4e-320}, 5e-320}, {{1e-160, 1e-160, 1e-160}, std::sqrt(3.0) * 1e-160},
      {{1.7e308, 1.7e308, 0}, kInf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    if (std::isinf(c.length)) {
      EXPECT_EQ(VectorLength(c.v), kInf) << "past the largest double";
    } else {
      // Subnormal inputs keep only the digits they have.
      const double tolerance = c.length < 1e-300 ? 1e-3 : 1e-15;
      EXPECT_NEAR(VectorLength(c.v) / c.length, 1.0, tolerance);
    }
  }
  EXPECT_TRUE(std::isnan(VectorLength({kNaN, 1e200, 0})));
  EXPECT_EQ(VectorLength({kInf, 0, 0}), kInf);
}

TEST(VectorBasics, NormalizedCopy) {
  for (const NormalizeCase& c : kNormalizeCases) {
    Vector3 dst{7.0, 7.0, 7.0};
    Vector3& result = NormalizedCopy(dst, c.in);
    EXPECT_EQ(&result, &dst) << c.name;
    ExpectNear(dst, c.expected, c.name);
  }
}

TEST(VectorBasics, NormalizedCopyInPlace) {
  Vector3 v{3, 0, 4};
  NormalizedCopy(v, v);
  ExpectNear(v, {0.6, 0, 0.8}, "aliasing copy");
}

// ===== MultiplyMatrix ======================================================

TEST(MatrixBasics, MultiplyByIdentityEitherSideGivesTheMatrix) {
  const Matrix4x3 a = GeneralMatrix();
  Matrix4x3 out;
  EXPECT_EQ(MultiplyMatrix(out, a, Matrix4x3::Identity()), a);
  EXPECT_EQ(MultiplyMatrix(out, Matrix4x3::Identity(), a), a);
}

TEST(MatrixBasics, ProductAppliesRightMatrixFirst) {
  const Matrix4x3 a = GeneralMatrix();
  const Matrix4x3 b = OtherMatrix();
  Matrix4x3 ab;
  MultiplyMatrix(ab, a, b);
  const Vector3 points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5, 9}};
  for (const Vector3& p : points)
    ExpectNear(ApplyToPoint(ab, p), ApplyToPoint(a, ApplyToPoint(b, p)), "A(B(p))");
}

TEST(MatrixBasics, ProductMayWriteIntoAnOperand) {
  const Matrix4x3 a = GeneralMatrix();
  const Matrix4x3 b = OtherMatrix();
  Matrix4x3 expected;
  MultiplyMatrix(expected, a, b);
  Matrix4x3 left = a;
  MultiplyMatrix(left, left, b);
  EXPECT_EQ(left, expected);
  Matrix4x3 right = b;
  MultiplyMatrix(right, a, right);
  EXPECT_EQ(right, expected);
}

// ===== InvertMatrix ========================================================

struct SingularCase {
  const char* name;
  Matrix4x3 m;
};

const SingularCase kSingularCases[] = {
    {"zero axis1 with an offset", {{5, 6, 7}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {"zero axis3", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}},
    {"two equal axes", {{1, 1, 1}, {1, 2, 3}, {1, 2, 3}, {0, 0, 1}}},
    {"all zero", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
};

TEST(MatrixBasics, InvertSingularGivesIdentity) {
  for (const SingularCase& c : kSingularCases) {
    Matrix4x3 out = GeneralMatrix();
    EXPECT_EQ(InvertMatrix(out, c.m), Matrix4x3::Identity()) << c.name;
  }
}

TEST(MatrixBasics, InvertNaNDeterminantIsNotSingular) {
  // A NaN determinant is not exactly 0, so the result is not the identity.
  Matrix4x3 m;
  m.v1 = {kNaN, 0.0, 0.0};
  Matrix4x3 out;
  InvertMatrix(out, m);
  EXPECT_FALSE(out == Matrix4x3::Identity());
  EXPECT_TRUE(std::isnan(out.v1.x));
}

TEST(MatrixBasics, InvertTranslationNegatesIt) {
  const Vector3 translations[] = {{0, 0, 0}, {10, -20, 30}, {-0.5, 1e6, 3}};
  for (const Vector3& t : translations) {
    Matrix4x3 out;
    InvertMatrix(out, Translation(t));
    EXPECT_EQ(out, Translation(-t));
  }
}

TEST(MatrixBasics, InverseUndoesTheMatrix) {
  const Matrix4x3 matrices[] = {GeneralMatrix(), OtherMatrix(), Translation({1, 2, 3})};
  const Vector3 points[] = {{0, 0, 0}, {1, 2, 3}, {-40, 0.25, 9}};
  for (const Matrix4x3& m : matrices) {
    Matrix4x3 inv;
    InvertMatrix(inv, m);
    for (const Vector3& p : points) ExpectNear(ApplyToPoint(inv, ApplyToPoint(m, p)), p, "out(M(p))");
    Matrix4x3 product;
    ExpectNear(MultiplyMatrix(product, m, inv), Matrix4x3::Identity(), "M * inverse");
  }
}

TEST(MatrixBasics, InverseOfHugeAndTinyAxes) {
  // Axes of 1e155 and beyond overflow the cofactors, axes of 1e-160 lose
  // the determinant below the smallest double; the inverse of s A is
  // inverse(A) / s all the same.
  const Matrix4x3 a = GeneralMatrix();
  Matrix4x3 unitInverse;
  InvertMatrix(unitInverse, AxesOnlyOf(a));
  for (const double s : {1e-300, 1e-160, 1e-110, 1e110, 1e155, 1e200, 1e300}) {
    SCOPED_TRACE(s);
    const Matrix4x3 m{{10.0, -20.0, 5.5}, a.v1 * s, a.v2 * s, a.v3 * s};
    Matrix4x3 inv;
    InvertMatrix(inv, m);
    for (const auto& [got, want] : {std::pair{inv.v1, unitInverse.v1}, std::pair{inv.v2, unitInverse.v2},
                                    std::pair{inv.v3, unitInverse.v3}})
      ExpectNear(got * s, want, "axis of the inverse times s");
    const Vector3 p{-40, 0.25, 9};
    ExpectNear(ApplyToPoint(m, ApplyToPoint(inv, p)), p, "M(out(p))");
  }
}

TEST(MatrixBasics, InvertInPlace) {
  Matrix4x3 m = GeneralMatrix();
  Matrix4x3 expected;
  InvertMatrix(expected, m);
  InvertMatrix(m, m);
  EXPECT_EQ(m, expected);
}

// ===== VectorAngle =========================================================

struct AngleCase {
  const char* name;
  Vector3 a;
  Vector3 b;
  double expected;
  bool exact;  ///< compared bit for bit
};

const AngleCase kAngleCases[] = {
    {"opposite: pi in single precision", {1, 0, 0}, {-2, 0, 0}, 3.1415927410125732, true},
    {"one vector zero: acos(0)", {1, 0, 0}, {0, 0, 0}, std::acos(0.0), true},
    {"both zero: acos(0)", {0, 0, 0}, {0, 0, 0}, std::acos(0.0), true},
    {"same direction", {1, 0, 0}, {5, 0, 0}, 0.0, true},
    {"perpendicular", {0, 3, 0}, {0, 0, -2}, std::numbers::pi / 2.0, false},
    {"45 degrees", {1, 0, 0}, {1, 1, 0}, std::numbers::pi / 4.0, false},
    {"135 degrees", {1, 0, 0}, {-1, 0, 1}, 3.0 * std::numbers::pi / 4.0, false},
};

TEST(VectorBasics, VectorAngle) {
  for (const AngleCase& c : kAngleCases) {
    const double angle = VectorAngle(c.a, c.b);
    if (c.exact) {
      EXPECT_EQ(angle, c.expected) << c.name;
    } else {
      EXPECT_NEAR(angle, c.expected, kTol) << c.name;
    }
  }
}

TEST(VectorBasics, VectorAngleOfHugeAndTinyVectors) {
  // Their squares leave the range of doubles; the angle is still theirs.
  for (const double s : {1e-300, 1e-160, 1e155, 1e300}) {
    EXPECT_NEAR(VectorAngle({s, 0, 0}, {s, s, 0}), std::numbers::pi / 4.0, kTol) << s;
    EXPECT_NEAR(VectorAngle({0, 0, 1}, {0, s, -s}), 3.0 * std::numbers::pi / 4.0, kTol) << s;
    EXPECT_EQ(VectorAngle({s, 0, 0}, {0, 0, 0}), std::acos(0.0)) << s << ": a zero vector keeps acos(0)";
  }
}

TEST(VectorBasics, VectorAngleOfOppositeIsNotDoublePi) {
  EXPECT_NE(VectorAngle({0, 1, 0}, {0, -1, 0}), std::numbers::pi);
}

// ===== Texts through a running host ========================================

/// Points this process's host wrappers at a host without a module: the
/// text helpers only need the host's text and console services.
class HostTexts : public ::testing::Test {
 protected:
  HostTexts() { hostapi::SetTable(host_.table()); }
  ~HostTexts() override { hostapi::SetTable(nullptr); }

  /// The host's own formatting of a real for the console.
  static std::string HostReal(double v) {
    hostapi::Text t;
    Txt_FromFloat(v, -1, -1, false, '0', t.get());
    return t.str();
  }

  host::Host host_;
};

TEST_F(HostTexts, CounterTextIsTheDecimalText) {
  const int32_t values[] = {0, 7, -12, 2147483647};
  for (int32_t v : values) EXPECT_EQ(CounterText(v).str(), std::to_string(v));
}

TEST_F(HostTexts, PrintVectorWritesOneLabelledLine) {
  const Vector3 v{1.0, 2.5, -3.25};
  MVTOOL().PrintVector(hostapi::Text("p"), v);
  ASSERT_EQ(host_.console().size(), 1u);
  EXPECT_EQ(host_.console()[0], "p.x=" + HostReal(v.x) + " p.y=" + HostReal(v.y) + " p.z=" + HostReal(v.z));
  EXPECT_TRUE(host_.errors().empty()) << ::testing::PrintToString(host_.errors());
}

}  // namespace
