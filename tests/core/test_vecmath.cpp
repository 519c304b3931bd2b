// The tool core's vector and matrix basics, called directly; the text
// helpers with a running host but no module loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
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

// ===== ApplyToNormal =======================================================

Matrix4x3 Diag(double x, double y, double z) { return Matrix4x3{{}, {x, 0, 0}, {0, y, 0}, {0, 0, z}}; }

/// M's axes turned by a heading of 40 and a pitch of 25 degrees.
Matrix4x3 TurnedAxes(const Matrix4x3& m) {
  const double h = 40.0 * std::numbers::pi / 180.0;
  const double p = 25.0 * std::numbers::pi / 180.0;
  const Matrix4x3 heading{{}, {std::cos(h), 0, -std::sin(h)}, {0, 1, 0}, {std::sin(h), 0, std::cos(h)}};
  const Matrix4x3 pitch{{}, {1, 0, 0}, {0, std::cos(p), std::sin(p)}, {0, -std::sin(p), std::cos(p)}};
  Matrix4x3 out;
  MultiplyMatrix(out, heading, pitch);
  return MultiplyMatrix(out, out, m);
}

/// Two directions perpendicular to the unit normal n, and not parallel.
void InSurface(const Vector3& n, Vector3& t1, Vector3& t2) {
  const Vector3 other = std::fabs(n.x) < 0.5 ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
  t1 = Cross(n, other);
  t2 = Cross(n, t1);
}

/// The length taken without squares, which a tiny frame would underflow.
double Len(const Vector3& v) { return std::hypot(v.x, v.y, v.z); }
Vector3 Unit(const Vector3& v) { return v * (1.0 / Len(v)); }

TEST(MatrixBasics, InverseOfAxesOfMagnitudesFarApart) {
  // Each axis taken back by the inverse is its unit vector, unturned and
  // turned. Axes of 1, 1e-160 and 1e-160 have a determinant of 1e-320,
  // below the normal doubles, though their largest component is 1, so no
  // common scale helps. Axes of 1e-300, 1e300 and 1e-300 have a normal
  // determinant (1e-300), but the long axis's cofactor row, the product of
  // the two short ones (1e-600), is nothing in doubles: taken as it stands
  // every coordinate along that axis would come out 0.
  // Row i of the inverse meets axis j in products of 1e300 by 1e300 where
  // the axes are that far apart, so each is taken at its own length: row i
  // times the length of axis i, against axis j over its length.
  // Axes of 0.001, 1e-300 and 1e-12 pass the cofactor test once scaled
  // together by 2^10, but the reciprocal of that determinant (1e-306) times
  // the scale overflows: each axis is then scaled on its own.
  const Vector3 lengths[] = {{1, 1e-160, 1e-160},     {1e-160, 1, 1e-160},    {1e-300, 1e300, 1e-300},
                             {1e300, 1e-300, 1e300},  {1e-300, 1e-300, 1e300}, {0.001, 1e-300, 1e-12},
                             {1e-12, 0.001, 1e-300}, {-0.001, 1e-300, 1e-12}};
  for (const Vector3& l : lengths) {
    for (const bool turned : {false, true}) {
      SCOPED_TRACE(testing::Message() << "axes of " << l.x << ", " << l.y << ", " << l.z
                                      << (turned ? ", turned" : ""));
      Matrix4x3 m = Diag(l.x, l.y, l.z);
      if (turned) m = TurnedAxes(m);
      Matrix4x3 inv;
      InvertMatrix(inv, m);
      const Vector3 rows[3] = {{inv.v1.x, inv.v2.x, inv.v3.x}, {inv.v1.y, inv.v2.y, inv.v3.y},
                               {inv.v1.z, inv.v2.z, inv.v3.z}};
      const Vector3 axes[3] = {m.v1, m.v2, m.v3};
      const double length[3] = {l.x, l.y, l.z};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          EXPECT_NEAR(Dot(rows[i] * length[i], axes[j] * (1.0 / length[j])), i == j ? 1.0 : 0.0, 1e-12)
              << "row " << i + 1 << " of the inverse on axis " << j + 1;
    }
  }
}

TEST(MatrixBasics, TheInverseOfAxesOfLengthsFarApartIsFiniteAndUndoesThem) {
  // M times its inverse is the identity: each product pairs a length with
  // its reciprocal, so it stays within the doubles however far apart the
  // lengths lie.
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "turned" : "upright");
    Matrix4x3 m = Diag(0.001, 1e-300, 1e-12);
    if (turned) m = TurnedAxes(m);
    m.off = {3, -7, 0.5};
    Matrix4x3 inv;
    InvertMatrix(inv, m);
    for (const Vector3& v : {inv.off, inv.v1, inv.v2, inv.v3})
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
          << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    Matrix4x3 product;
    ExpectNear(MultiplyMatrix(product, m, inv), Matrix4x3::Identity(), "M * inverse");
  }
}

/// The inverse of M's axes in long doubles, whose exponents reach past
/// 1e4000: the cofactors and the determinant of axes of 1e-307 to 1e307
/// are exact there to the last bits of a double.
struct WideInverse {
  long double row[3][3];
};
WideInverse InverseInLongDoubles(const Matrix4x3& m) {
  const long double a[3][3] = {{m.v1.x, m.v2.x, m.v3.x}, {m.v1.y, m.v2.y, m.v3.y}, {m.v1.z, m.v2.z, m.v3.z}};
  const auto cof = [&](int r, int c) {
    const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
    return a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
  };
  const long double det = a[0][0] * cof(0, 0) + a[0][1] * cof(0, 1) + a[0][2] * cof(0, 2);
  WideInverse out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.row[i][j] = cof(j, i) / det;
  return out;
}

TEST(MatrixBasics, EveryFrameWhoseInverseIsFiniteInvertsFinite) {
  static_assert(std::numeric_limits<long double>::max_exponent10 > 1000, "the wide inverse needs long doubles");
  // Random frames (fixed seed): axes along random directions that span a
  // volume well (their unit determinant at least 0.05), of lengths spread
  // evenly in exponent from 1e-307 to 1e307, either sign. Wherever the
  // exact inverse lies well within the doubles, the module's is finite and
  // equals it to rounding, row by row against the row's largest entry.
  std::mt19937_64 random(20261217);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_real_distribution<double> exponent(-307.0, 307.0);
  const auto direction = [&] {
    for (;;) {
      const Vector3 d{unit(random), unit(random), unit(random)};
      const double l = Len(d);
      if (l > 0.1 && l <= 1.0) return d * (1.0 / l);
    }
  };
  constexpr int kFrames = 20000;
  int checked = 0, infinite = 0, wrong = 0;
  std::string first;
  for (int n = 0; n < kFrames; ++n) {
    Vector3 d[3];
    do {
      for (Vector3& v : d) v = direction();
    } while (std::fabs(Dot(d[0], Cross(d[1], d[2]))) < 0.05);
    Matrix4x3 m;
    Vector3* axes[3] = {&m.v1, &m.v2, &m.v3};
    for (int i = 0; i < 3; ++i) {
      const double length = std::pow(10.0, exponent(random)) * (unit(random) < 0 ? -1.0 : 1.0);
      *axes[i] = d[i] * length;
    }
    const WideInverse want = InverseInLongDoubles(m);
    long double largest[3] = {0, 0, 0};
    bool withinDoubles = true;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        largest[i] = std::max(largest[i], std::fabs(want.row[i][j]));
        if (!(std::fabs(want.row[i][j]) < std::numeric_limits<double>::max() / 4)) withinDoubles = false;
      }
    if (!withinDoubles) continue;
    ++checked;
    Matrix4x3 inv;
    InvertMatrix(inv, m);
    const double got[3][3] = {{inv.v1.x, inv.v2.x, inv.v3.x}, {inv.v1.y, inv.v2.y, inv.v3.y},
                              {inv.v1.z, inv.v2.z, inv.v3.z}};
    bool finite = true, right = true;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        if (!std::isfinite(got[i][j])) finite = false;
        else if (std::fabs(got[i][j] - want.row[i][j]) > 1e-9L * largest[i]) right = false;
      }
    if (finite && right) continue;
    (finite ? wrong : infinite) += 1;
    if (first.empty()) {
      std::ostringstream s;
      s.precision(17);
      s << "axes (" << m.v1.x << ", " << m.v1.y << ", " << m.v1.z << "), (" << m.v2.x << ", " << m.v2.y << ", "
        << m.v2.z << "), (" << m.v3.x << ", " << m.v3.y << ", " << m.v3.z << ")";
      first = s.str();
    }
  }
  EXPECT_GT(checked, kFrames / 2) << "most frames have a finite inverse";
  EXPECT_EQ(infinite, 0) << "of " << checked << " frames; the first: " << first;
  EXPECT_EQ(wrong, 0) << "of " << checked << " frames; the first: " << first;
}

TEST(NormalBasics, ANormalStaysOnItsSurfaceAndItsSideInEveryFrame) {
  const struct {
    const char* name;
    Matrix4x3 m;
  } frames[] = {
      {"scaled (2, 1, 1)", Diag(2, 1, 1)},
      {"scaled (1, 3, 0.5)", Diag(1, 3, 0.5)},
      {"mirrored (-1, 1, 1)", Diag(-1, 1, 1)},
      {"mirrored and scaled (-2, 0.5, 3)", Diag(-2, 0.5, 3)},
      {"turned and scaled (2, 0.5, 1.5)", TurnedAxes(Diag(2, 0.5, 1.5))},
      {"turned, sheared, scaled", GeneralMatrix()},
      {"huge: 1e200 scaled (1, 2, 3)", Diag(1e200, 2e200, 3e200)},
      {"tiny: 1e-200 scaled (3, 1, 2)", Diag(3e-200, 1e-200, 2e-200)},
  };
  const Vector3 normals[] = {{0, 1, 0}, {-1, 1, 0}, {0.3, -0.2, 0.9}, {1, 1, 1}};
  for (const auto& f : frames) {
    for (Vector3 n : normals) {
      NormalizeVector(n);
      const std::string what = std::string(f.name) + " normal (" + std::to_string(n.x) + ", " +
                               std::to_string(n.y) + ", " + std::to_string(n.z) + ")";
      const Vector3 carried = ApplyToNormal(f.m, n);
      ASSERT_TRUE(std::isfinite(Len(carried)) && Len(carried) > 0.0) << what;
      const Vector3 unit = Unit(carried);
      Vector3 t1, t2;
      InSurface(n, t1, t2);
      for (const Vector3& t : {t1, t2}) {
        const Vector3 along = Unit(ApplyToDirection(f.m, t));
        EXPECT_NEAR(Dot(unit, along), 0.0, kTol) << what << ": a direction in the surface";
      }
      // The outer side: a step along the object's own normal goes to the
      // side the carried normal points to, mirrored frame or not.
      const Vector3 step = Unit(ApplyToDirection(f.m, n));
      EXPECT_GT(Dot(unit, step), 0.0) << what << ": the outer side";
    }
  }
}

TEST(NormalBasics, ANormalsLengthIsTheOneAnEvenlyScaledFrameOfTheSameVolumeGives) {
  // The length weighs each object's normal where the normals of several
  // objects are summed (a construction plane from faces of several
  // objects): a frame A gives the inverse transpose times |det A|^(2/3), so
  // an evenly scaled frame s Q gives s, and any frame the length s that an
  // evenly scaled frame of its volume would. Axes (sx, sy, sz), turned or
  // not, mirrored or not: |det|^(2/3) |(n.x / sx, n.y / sy, n.z / sz)|.
  const struct {
    const char* name;
    Vector3 scale;
    bool turned;
  } frames[] = {
      {"scaled (2, 1, 1)", {2, 1, 1}, false},
      {"scaled (1, 3, 0.5)", {1, 3, 0.5}, false},
      {"mirrored and scaled (-2, 0.5, 3)", {-2, 0.5, 3}, false},
      {"turned and scaled (2, 0.5, 1.5)", {2, 0.5, 1.5}, true},
      {"huge: 1e200 scaled (1, 2, 3)", {1e200, 2e200, 3e200}, false},
      {"tiny: 1e-200 scaled (3, 1, 2), turned", {3e-200, 1e-200, 2e-200}, true},
  };
  const Vector3 normals[] = {{0, 1, 0}, {-1, 1, 0}, {0.3, -0.2, 0.9}};
  for (const auto& f : frames) {
    const Vector3& s = f.scale;
    const Matrix4x3 diag = Diag(s.x, s.y, s.z);
    const Matrix4x3 m = f.turned ? TurnedAxes(diag) : diag;
    // |det|^(2/3) from the axes brought to about 1 first, and back.
    const double k = std::fmax(std::fabs(s.x), std::fmax(std::fabs(s.y), std::fabs(s.z)));
    const double volume = std::cbrt(std::fabs((s.x / k) * (s.y / k) * (s.z / k)));
    for (Vector3 n : normals) {
      NormalizeVector(n);
      const double expected = k * volume * volume * Len(Vector3{n.x * (k / s.x), n.y * (k / s.y), n.z * (k / s.z)});
      EXPECT_NEAR(Len(ApplyToNormal(m, n)) / expected, 1.0, 1e-12) << f.name;
    }
  }
  // The example: the quad's normal (-1, 1, 0) / sqrt 2 on axes (2, 1, 1).
  EXPECT_NEAR(Len(ApplyToNormal(Diag(2, 1, 1), Unit(Vector3{-1, 1, 0}))), 1.2549, 1e-4);
}

TEST(NormalBasics, TurnedAndEvenlyScaledFramesCarryANormalAsADirection) {
  // The frames on which the axes were already right: the answer is what
  // ApplyToDirection gives, bit for bit, so that documents made on them do
  // not change.
  const struct {
    const char* name;
    Matrix4x3 m;
  } frames[] = {
      {"identity", Matrix4x3::Identity()},
      {"scaled by 2", Diag(2, 2, 2)},
      {"mirrored (-1, 1, 1)", Diag(-1, 1, 1)},
      {"mirrored through the origin", Diag(-3, -3, -3)},
      {"turned", TurnedAxes(Matrix4x3::Identity())},
      {"turned and scaled by 0.25", TurnedAxes(Diag(0.25, 0.25, 0.25))},
      {"turned and mirrored", TurnedAxes(Diag(1, -1, 1))},
      {"turned and scaled by 7e150", TurnedAxes(Diag(7e150, 7e150, 7e150))},
      {"turned and scaled by 1e-300", TurnedAxes(Diag(1e-300, 1e-300, 1e-300))},
  };
  const Vector3 normals[] = {{0, 1, 0}, {-0.6, 0.8, 0}, {1, 2, 3}};
  for (const auto& f : frames)
    for (const Vector3& n : normals) EXPECT_EQ(ApplyToNormal(f.m, n), ApplyToDirection(f.m, n)) << f.name;
}

TEST(NormalBasics, FlattenedAndBrokenFramesGiveADefinedAnswer) {
  // A face flattened into the y = 0 plane by a zero y axis lies in that
  // plane; one flattened to a line has no normal.
  Vector3 flat = ApplyToNormal(Diag(2, 0, 1), Vector3{-1, 1, 0});
  NormalizeVector(flat);
  ExpectNear(flat, {0, 1, 0}, "flattened onto y = 0");
  EXPECT_EQ(ApplyToNormal(Diag(1, 1, 0), Vector3{0, 1, 0}), Vector3{}) << "flattened to a line";
  EXPECT_EQ(ApplyToNormal(Diag(0, 0, 0), Vector3{0, 1, 0}), Vector3{}) << "no axes";
  // Huge along two axes, nearly flat along the third: the scale leaves the
  // doubles, the direction does not.
  Vector3 thin = ApplyToNormal(Diag(1e300, 1e300, 1e-300), Vector3{0, 0, 1});
  ASSERT_TRUE(std::isfinite(thin.x) && std::isfinite(thin.y) && std::isfinite(thin.z));
  NormalizeVector(thin);
  ExpectNear(thin, {0, 0, 1}, "thin");
  // An axis that is not finite: so is the answer, for the caller's checks.
  Matrix4x3 broken = Diag(1, 1, 1);
  broken.v2.y = kNaN;
  EXPECT_TRUE(AllNaN(ApplyToNormal(broken, Vector3{0, 1, 0})));
  broken.v2.y = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(AllNaN(ApplyToNormal(broken, Vector3{0, 1, 0})));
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
