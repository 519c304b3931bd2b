// Work planes carried as frames. A tool makes on any work plane what the
// same clicks, taken in the plane's own coordinates, make on the world
// plane, carried to the world by the plane's tool frame: the plane itself,
// with an axis 2 that leans off the normal of the plane its axes 1 and 3
// span (a plane object turned inside an unevenly scaled parent) stood on
// that normal.
//
//   ToolFrameMath      ToolFrame on plain, mirrored and skewed frames from
//                      1e-300 to 1e300, the long drag's frame on unevenly
//                      scaled planes, the inverse of axes of very different
//                      lengths, and the plane's point nearest the origin
//                      (exact for a normal along a world axis, the same bits
//                      for a plane through the origin)
//   MixedMagnitudes    planes extreme on one or two axes make the object
//                      the clicks drag out
//   HugeTurnedPlanes   a height clicked below a turned plane of 1e150 and
//                      more, and its mirrored preset, turned and turned over
//                      as on the same plane with axes of 1
//
// The end-to-end rows replay sessions in the stand-in host and read the
// objects' world points from scene.obj; a plane object ("Ground") is
// linked as the work plane (2006), snapping is off. The rows that play
// every tool and click kind on turned, mirrored and skewed planes against
// the world plane are the table of test_work_plane_frames.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "core/mvtool.h"
#include "host/host.h"
#include "host/scenequery.h"
#include "hostapi/calls.h"
#include "support/frames.h"
#include "support/settings_support.h"

namespace {

// ===== Frames ================================================================

namespace frames = mvtest::frames;

Matrix4x3 Axes(Vector3 v1, Vector3 v2, Vector3 v3) {
  Matrix4x3 m;
  m.v1 = v1;
  m.v2 = v2;
  m.v3 = v3;
  return m;
}

/// a then b applied to axes: (A B)(p) = A(B(p)), offsets ignored.
Matrix4x3 Times(const Matrix4x3& a, const Matrix4x3& b) {
  return FromHost(frames::Compose(frames::Moved(ToHost(a), {0, 0, 0}), frames::Moved(ToHost(b), {0, 0, 0})));
}

Matrix4x3 Diagonal(double x, double y, double z) { return FromHost(frames::Diagonal(x, y, z)); }

/// A frame turned 30/20/10 (heading, pitch, bank).
Matrix4x3 Turned() { return FromHost(frames::Turn(30, 20, 10)); }
/// The skewed plane: banked 30 inside a parent turned by heading 30 and
/// scaled (2, 1, 1); its axis 2 leans 33 degrees off its normal.
Matrix4x3 Skewed() {
  return FromHost(frames::Compose(frames::Compose(frames::AboutY(30), frames::Diagonal(2, 1, 1)), frames::AboutZ(30)));
}
/// The same sheared in the plane too: axis 1 leans toward axis 3.
Matrix4x3 SkewedTwice() {
  Matrix4x3 m = Skewed();
  m.v1 = m.v1 + 0.4 * m.v3;
  return m;
}

/// m's axes times (a, b, c).
Matrix4x3 AxesScaled(Matrix4x3 m, double a, double b, double c) {
  m.v1 = m.v1 * a;
  m.v2 = m.v2 * b;
  m.v3 = m.v3 * c;
  return m;
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// |a - b| within tol times the larger length, by components scaled by the
/// largest one first (the vectors may be 1e300 or 1e-300 long).
bool Near(const Vector3& a, const Vector3& b, double tol) {
  const double big = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(b.x), std::fabs(b.y),
                               std::fabs(b.z)});
  if (big == 0.0) return true;
  const Vector3 d{(a.x - b.x) / big, (a.y - b.y) / big, (a.z - b.z) / big};
  return std::fabs(d.x) <= tol && std::fabs(d.y) <= tol && std::fabs(d.z) <= tol;
}

std::string Text(const Vector3& v) {
  std::ostringstream s;
  s.precision(17);
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

/// The tool frame's axis 2 of a skewed frame, worked out independently of
/// the module: n (n . axis 2), n the unit normal of the plane axes 1 and 3
/// span.
Vector3 StoodAxisTwo(const Matrix4x3& m) { return FromHost(frames::ToolFrame(ToHost(m)).value().v2); }

/// The frame's axes stand at right angles to each other in direction (to
/// 1e-12) and keep their handedness: a turned frame scaled along its own
/// axes, evenly or not.
bool Plain(const Matrix4x3& m) {
  Vector3 u1, u2, u3;
  NormalizedCopy(u1, ScaledToAboutOne(m.v1));
  NormalizedCopy(u2, ScaledToAboutOne(m.v2));
  NormalizedCopy(u3, ScaledToAboutOne(m.v3));
  if (std::fabs(Dot(u1, u2)) > 1e-12 || std::fabs(Dot(u2, u3)) > 1e-12 || std::fabs(Dot(u3, u1)) > 1e-12)
    return false;
  return Dot(Cross(u1, u2), u3) > 0.0;
}

// ===== ToolFrameMath =========================================================

constexpr double kMagnitudes[] = {1.0, 1e150, 1e-150, 1e300, 1e-300};

TEST(ToolFrameMath, LeavesEveryPlaneWhoseAxisTwoStandsOnItsNormalAsItIs) {
  struct Row {
    const char* name;
    Matrix4x3 frame;
    bool plain;
  };
  const Row rows[] = {
      {"world", Matrix4x3::Identity(), true},
      {"turned", Turned(), true},
      {"turned, scaled unevenly", Times(Turned(), Diagonal(2, 1, 0.5)), true},
      {"mirrored on one axis", Times(Turned(), Diagonal(-1, 1, 1)), false},
      {"mirrored on three axes", Times(Turned(), Diagonal(-1, -1, -1)), false},
      {"mirrored on two axes (a half turn)", Times(Turned(), Diagonal(-1, -1, 1)), true},
      {"sheared in the plane", AxesScaled(Times(Turned(), Axes({1, 0, 0.5}, {0, 1, 0}, {0, 0, 1})), 1, 1, 1), false},
  };
  for (const Row& row : rows) {
    for (const double s : kMagnitudes) {
      const Matrix4x3 m = AxesScaled(row.frame, s, s, s);
      char magnitude[32];
      std::snprintf(magnitude, sizeof magnitude, " at %g", s);
      SCOPED_TRACE(row.name + std::string(magnitude));
      EXPECT_TRUE(ToolFrame(m) == m) << "axis 2 " << Text(ToolFrame(m).v2) << " was " << Text(m.v2);
      EXPECT_EQ(Plain(m), row.plain);
    }
  }
}

TEST(ToolFrameMath, StandsASkewedAxisTwoOnTheNormalAtEveryMagnitude) {
  struct Row {
    const char* name;
    Matrix4x3 frame;
    bool plainAfter;  ///< the tool frame is a turned, scaled frame
  };
  const Row rows[] = {
      {"banked in an unevenly scaled parent", Skewed(), true},
      {"and sheared in the plane", SkewedTwice(), false},
      {"and mirrored", Times(Skewed(), Diagonal(1, 1, -1)), false},
  };
  struct Scale {
    double a, b, c;
  };
  std::vector<Scale> scales;
  for (const double s : kMagnitudes) scales.push_back({s, s, s});
  // Axes extreme on one or two axes only.
  scales.push_back({1e-160, 1e-3, 1e-160});
  scales.push_back({1e-160, 1, 1e-160});
  scales.push_back({1e300, 1e-300, 1});
  scales.push_back({1e-300, 1e300, 1e-300});
  for (const Row& row : rows) {
    const Vector3 stood = StoodAxisTwo(row.frame);
    for (const Scale& k : scales) {
      const Matrix4x3 m = AxesScaled(row.frame, k.a, k.b, k.c);
      const Matrix4x3 t = ToolFrame(m);
      SCOPED_TRACE(std::string(row.name) + " scaled " + Text({k.a, k.b, k.c}));
      EXPECT_TRUE(t.v1 == m.v1 && t.v3 == m.v3 && t.off == m.off) << "only axis 2 is replaced";
      ASSERT_TRUE(Finite(t.v2)) << Text(t.v2);
      // The normal's direction does not depend on the lengths of axes 1
      // and 3; axis 2's part along it scales with axis 2.
      EXPECT_TRUE(Near(t.v2, stood * k.b, 1e-12)) << Text(t.v2) << " expected " << Text(stood * k.b);
      EXPECT_EQ(Plain(t), row.plainAfter);
      EXPECT_FALSE(Plain(m));
    }
  }
}

TEST(ToolFrameMath, InvertsAxesOfVeryDifferentLengths) {
  // Their determinant lies below the smallest double even after one common
  // scale (1e-320 for the first row): the inverse must still take each axis
  // to its unit vector.
  const Vector3 scales[] = {{1e-160, 1e-3, 1e-160}, {1e-160, 1, 1e-160}, {1e-160, 1e-160, 1e-3},
                            {1e-300, 1e-3, 1},      {1e300, 1e-300, 1e150}, {1, 1e-160, 1}};
  const Vector3 units[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Along the world's axes the inverse is exact to rounding; turned, such
  // axes are too ill-conditioned for any double inverse to give more than
  // finite numbers.
  for (const Vector3& k : scales) {
    for (const Matrix4x3& shape : {Matrix4x3::Identity(), Turned(), Skewed()}) {
      Matrix4x3 m = AxesScaled(shape, k.x, k.y, k.z);
      if (!(shape == Matrix4x3::Identity())) {
        Matrix4x3 inverse;
        InvertMatrix(inverse, m);
        EXPECT_TRUE(Finite(inverse.v1) && Finite(inverse.v2) && Finite(inverse.v3) && Finite(inverse.off));
        continue;
      }
      SCOPED_TRACE("axes " + Text(k));
      Matrix4x3 inverse;
      InvertMatrix(inverse, m);
      if (!(Finite(inverse.v1) && Finite(inverse.v2) && Finite(inverse.v3) && Finite(inverse.off))) {
        ADD_FAILURE() << "an inverse that is not finite";
        continue;
      }
      const Vector3 axes[] = {m.v1, m.v2, m.v3};
      for (int i = 0; i < 3; ++i) {
        const Vector3 back = ApplyToDirection(inverse, axes[i]);
        EXPECT_TRUE(Near(back, units[i], 1e-9)) << "axis " << i + 1 << " comes back as " << Text(back);
      }
    }
  }
}

TEST(ToolFrameMath, LongDragFrameStandsOnTheEdgeAndTheNormalInPlaneUnits) {
  // The long drag's frame on a plane whose axes differ in length: right
  // angles, axis 3 along the edge, axis 2 along the normal on axis 2's
  // side, each axis one plane unit long along its direction (so that a box
  // measured in plane units is the dragged one), the offset at the plane's
  // point nearest the origin.
  struct Row {
    const char* name;
    Matrix4x3 plane;
  };
  const Row rows[] = {
      {"turned, scaled (2, 1, 0.5)", Times(Turned(), Diagonal(2, 1, 0.5))},
      {"mirrored, scaled (-2, 1, 0.5)", Times(Turned(), Diagonal(-2, 1, 0.5))},
      {"sheared in the plane", Times(Turned(), Axes({2, 0, 0.5}, {0, 1, 0}, {0, 0, 0.5}))},
      {"axis 2 stood on the normal", ToolFrame(Skewed())},
  };
  const double magnitudes[] = {1.0, 1e150, 1e-150};
  for (const Row& row : rows) {
    for (const double s : magnitudes) {
      Matrix4x3 plane = AxesScaled(row.plane, s, s, s);
      plane.off = Vector3{30, -20, 50} * s;
      char trace[96];
      std::snprintf(trace, sizeof trace, "%s at %g", row.name, s);
      SCOPED_TRACE(trace);
      const Vector3 base = ApplyToPoint(plane, {10, 0, 20});
      const Vector3 edge = ApplyToPoint(plane, {110, 0, 50});
      const Matrix4x3 f = LongDragFrame(plane, base, edge);
      Vector3 u1, u2, u3, n, e;
      NormalizedCopy(u1, ScaledToAboutOne(f.v1));
      NormalizedCopy(u2, ScaledToAboutOne(f.v2));
      NormalizedCopy(u3, ScaledToAboutOne(f.v3));
      NormalizedCopy(n, Cross(ScaledToAboutOne(plane.v3), ScaledToAboutOne(plane.v1)));
      if (Dot(n, ScaledToAboutOne(plane.v2)) < 0) n = -n;
      NormalizedCopy(e, ScaledToAboutOne(edge - base));
      EXPECT_NEAR(Dot(u1, u2), 0, 1e-12);
      EXPECT_NEAR(Dot(u2, u3), 0, 1e-12);
      EXPECT_NEAR(Dot(u3, u1), 0, 1e-12);
      const bool mirrored =
          Dot(Cross(ScaledToAboutOne(plane.v1), ScaledToAboutOne(plane.v2)), ScaledToAboutOne(plane.v3)) < 0;
      EXPECT_EQ(Dot(Cross(u1, u2), u3) < 0, mirrored) << "the plane's handedness";
      EXPECT_TRUE(Near(u3, e, 1e-12)) << "axis 3 " << Text(u3) << " along the edge " << Text(e);
      EXPECT_TRUE(Near(u2, n, 1e-12)) << "axis 2 " << Text(u2) << " along the normal " << Text(n);
      // One plane unit along each direction: axes 1 and 3 come to length 1
      // in the plane's coordinates, axis 2 spans the plane's y = 0 to 1.
      Matrix4x3 axes = plane;
      axes.off = {};
      Matrix4x3 inverse;
      InvertMatrix(inverse, axes);
      EXPECT_NEAR(VectorLength(ApplyToDirection(inverse, f.v1)), 1.0, 1e-12);
      EXPECT_NEAR(VectorLength(ApplyToDirection(inverse, f.v3)), 1.0, 1e-12);
      EXPECT_NEAR(ApplyToDirection(inverse, f.v2).y, 1.0, 1e-12);
      EXPECT_TRUE(f.off == NearestPointToOrigin(plane)) << Text(f.off);
      // An edge of no length runs along the plane's axis 3.
      Vector3 a3;
      NormalizedCopy(a3, ScaledToAboutOne(plane.v3));
      Vector3 z;
      NormalizedCopy(z, ScaledToAboutOne(LongDragFrame(plane, base, base).v3));
      EXPECT_TRUE(Near(z, a3 - n * Dot(a3, n), 1e-12) || Near(z, a3, 1e-12)) << Text(z);
    }
  }
}

// ===== Sessions ==============================================================

std::string At(const Vector3& p) {
  char text[128];
  std::snprintf(text, sizeof text, "@%.17g,%.17g,%.17g", p.x, p.y, p.z);
  return text;
}

/// The world points of every object of scene.obj whose name is not the
/// plane's or its holder's, in file order.
std::vector<Vector3> MadePoints(const std::string& obj, std::string* names) {
  std::vector<Vector3> out;
  std::istringstream in(obj);
  std::string line;
  bool taken = false;
  while (std::getline(in, line)) {
    if (line.rfind("o ", 0) == 0) {
      const std::string name = line.substr(2);
      taken = name != "Ground" && name != "Holder";
      if (taken && names != nullptr) *names += name + " ";
    } else if (taken && line.rfind("v ", 0) == 0) {
      Vector3 p;
      std::istringstream v(line.substr(2));
      v >> p.x >> p.y >> p.z;
      out.push_back(p);
    }
  }
  return out;
}

struct Played {
  std::string error;           ///< the session's refusal, if any
  std::string names;           ///< the objects made
  std::vector<Vector3> points; ///< their world points
  Matrix4x3 plane;             ///< the plane object's world matrix
};

/// Replays `setup`, then the lines `steps` makes from the plane object's
/// world matrix (the identity when there is none).
Played Play(const std::string& setup, const std::function<std::string(const Matrix4x3&)>& steps) {
  Played played;
  mvtest::TempPrefs prefs;
  host::Host h(mvtest::OptionsFor(prefs));
  if (!h.load(host::builtModulePath())) {
    played.error = "the module did not load";
    return played;
  }
  {
    mvtest::TableScope scope(h.table());
    host::SceneQuery scene(h);
    std::ostringstream printed;
    const auto run = [&](const std::string& text) {
      const mvrun::ParseResult parsed = mvrun::parseSession(text);
      if (parsed.error) return *parsed.error;
      return mvrun::runSession(h, parsed.commands, {}, printed).value_or("");
    };
    played.error = run(setup);
    if (played.error.empty()) {
      played.plane = Matrix4x3::Identity();
      if (HNode* ground = scene.find("Ground")) played.plane = FromHost(scene.globalMatrix(ground));
      played.error = run(steps(played.plane));
    }
    played.points = MadePoints(scene.sceneObj(), &played.names);
    h.deselectTool();
  }
  mvtest::ExpectCleanUnload(h);
  return played;
}

const char* const kView = "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n";
const char* const kSquare = "points -100,0,-100 -100,0,100 100,0,100 100,0,-100 polygons 0,1,2,3\n";

/// The tool, snapping off, the plane object linked when there is one.
std::string ToolOn(const char* tool, bool linked) {
  return std::string("tool ") + tool + "\nset 2021 false\n" + (linked ? "set 2006 Ground\n" : "");
}

/// The free drag of three clicks, the points in the plane's coordinates
/// carried by `t` (base corner, opposite corner, height).
std::string FreeDrag(const Matrix4x3& t, const Vector3& a, const Vector3& b, const Vector3& h) {
  return "hover " + At(ApplyToPoint(t, a)) + "\nclick " + At(ApplyToPoint(t, a)) + "\nclick " +
         At(ApplyToPoint(t, b)) + "\nhover " + At(ApplyToPoint(t, h)) + "\nclick " + At(ApplyToPoint(t, h)) + "\n";
}

/// p in the coordinates of m.
Vector3 In(const Matrix4x3& m, const Vector3& p) {
  Matrix4x3 inverse;
  InvertMatrix(inverse, m);
  return ApplyToPoint(inverse, p);
}

/// Every made point, taken into t's coordinates, on a point of the world
/// run and the other way round, to tol; as many points on both sides.
void ExpectSameShape(const std::vector<Vector3>& carried, const Matrix4x3& t, const std::vector<Vector3>& world,
                     double tol) {
  ASSERT_FALSE(world.empty()) << "the world plane's run made nothing";
  ASSERT_EQ(carried.size(), world.size()) << "the plane's run made another mesh";
  std::vector<Vector3> local;
  for (const Vector3& p : carried) local.push_back(In(t, p));
  const auto nearest = [](const Vector3& p, const std::vector<Vector3>& in) {
    double best = INFINITY;
    for (const Vector3& q : in) best = std::min(best, std::hypot(p.x - q.x, p.y - q.y, p.z - q.z));
    return best;
  };
  int misses = 0;
  for (const Vector3& p : local)
    if (nearest(p, world) > tol && ++misses <= 3) ADD_FAILURE() << "made " << Text(p) << " is on no world point";
  for (const Vector3& p : world)
    if (nearest(p, local) > tol && ++misses <= 6) ADD_FAILURE() << "world " << Text(p) << " was not made";
}

// ===== NearestPointToOrigin ==================================================

/// The same bits, signed zeros included.
bool SameBits(const Vector3& a, const Vector3& b) {
  const auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}

/// The point of the plane nearest the origin worked out in long double from
/// the axes as given: n (n . off), n the unit normal of axes 1 and 3.
Vector3 NearestInLongDouble(const Matrix4x3& m) {
  using L = long double;
  const L a[3] = {m.v1.x, m.v1.y, m.v1.z}, c[3] = {m.v3.x, m.v3.y, m.v3.z};
  L n[3] = {c[1] * a[2] - c[2] * a[1], c[2] * a[0] - c[0] * a[2], c[0] * a[1] - c[1] * a[0]};
  const L len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (L& x : n) x /= len;
  const L d = n[0] * m.off.x + n[1] * m.off.y + n[2] * m.off.z;
  return {static_cast<double>(n[0] * d), static_cast<double>(n[1] * d), static_cast<double>(n[2] * d)};
}

double Ulp(double x) {
  x = std::fabs(x);
  return std::nextafter(x, INFINITY) - x;
}

TEST(ToolFrameMath, NearestPointToOriginOfEveryPlane) {
  // Planes through the origin keep their own offset, bit for bit, whatever
  // their axes.
  for (const Matrix4x3& axes : {Matrix4x3::Identity(), Turned(), Times(Turned(), Diagonal(-1, 1, 1)), Skewed(),
                                SkewedTwice(), AxesScaled(Turned(), 1e300, 1e-300, 1e-300)}) {
    for (const Vector3 zero : {Vector3{0.0, 0.0, 0.0}, Vector3{-0.0, 0.0, -0.0}, Vector3{-0.0, -0.0, -0.0}}) {
      Matrix4x3 m = axes;
      m.off = zero;
      EXPECT_TRUE(SameBits(NearestPointToOrigin(m), zero)) << Text(NearestPointToOrigin(m));
    }
  }

  // A normal along a world axis: exact, however far along the plane the
  // offset lies and whatever the axes' lengths, mirror, shear or lean.
  struct AxisPlane {
    const char* name;
    Matrix4x3 axes;
    Vector3 along1, along3;  ///< two directions in the plane
    Vector3 normal;          ///< the world axis of the normal
  };
  const Matrix4x3 heading = FromHost(frames::AboutY(30));
  const AxisPlane planes[] = {
      {"turned in heading", heading, heading.v1, heading.v3, {0, 1, 0}},
      {"mirrored", Times(heading, Diagonal(-1, 1, 1)), heading.v1, heading.v3, {0, 1, 0}},
      {"mirrored on three axes", Times(heading, Diagonal(-1, -1, -1)), heading.v1, heading.v3, {0, 1, 0}},
      {"scaled unevenly, sheared, axis 2 leaning", Axes({2, 0, 0.5}, {0.3, 1, -0.2}, {0, 0, 0.5}), {1, 0, 0},
       {0, 0, 1}, {0, 1, 0}},
      {"of 1e150", AxesScaled(heading, 1e150, 1e150, 1e150), heading.v1, heading.v3, {0, 1, 0}},
      {"of 1e-150", AxesScaled(heading, 1e-150, 1e-150, 1e-150), heading.v1, heading.v3, {0, 1, 0}},
      {"normal along x", Axes({0, 1, 0}, {1, 0, 0}, {0, 0, 1}), {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {"normal along z, mirrored", Axes({-1, 0, 0}, {0, 0, 1}, {0, 1, 0}), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const AxisPlane& plane : planes) {
    for (const double d : {0.0, 1.0, 1e8, 1e12, 1e18, 1e300}) {
      for (const double h : {-5.0, 0.0, 3.7, 1e-300, 1e300}) {
        Matrix4x3 m = plane.axes;
        m.off = plane.along1 * d + plane.along3 * (-d / 2) + plane.normal * h;
        if (!Finite(m.off)) continue;
        // The offset's part along the normal, which the sum above may have
        // rounded: the point nearest the origin is exactly that part.
        const double part = Dot(m.off, plane.normal);
        SCOPED_TRACE(std::string(plane.name) + " offset " + Text(m.off));
        const Vector3 o = NearestPointToOrigin(m);
        EXPECT_TRUE(o == plane.normal * part) << Text(o);
      }
    }
  }

  // A normal along no world axis: the point is computed in doubles from
  // the offset, to a few units in the last place of the offset.
  for (const Matrix4x3& axes : {Turned(), Times(Turned(), Diagonal(-1, 1, 1)), SkewedTwice(),
                                AxesScaled(Turned(), 1e150, 1, 1e-150)}) {
    for (const double d : {1.0, 1e8, 1e12, 1e18, 1e300}) {
      for (const double h : {-5.0, 0.0, 3.7e7}) {
        Matrix4x3 m = axes;
        Vector3 u1, u3, n;
        NormalizedCopy(u1, axes.v1);
        NormalizedCopy(u3, axes.v3);
        NormalizedCopy(n, Cross(u3, u1));
        m.off = u1 * d + u3 * (-d / 2) + n * h;
        SCOPED_TRACE(Text(m.off));
        const Vector3 o = NearestPointToOrigin(m);
        const Vector3 want = NearestInLongDouble(m);
        const double big = std::max({std::fabs(m.off.x), std::fabs(m.off.y), std::fabs(m.off.z)});
        EXPECT_LE(VectorLength(o - want), 4 * Ulp(big)) << Text(o) << " against " << Text(want);
        // It lies on the line of the normal (its part across the normal is
        // rounding of its own size), not at the offset.
        EXPECT_LE(VectorLength(o - n * Dot(o, n)), 8 * Ulp(VectorLength(o)));
        EXPECT_NEAR(VectorLength(o), std::fabs(h), 8 * Ulp(big)) << "the plane's distance from the origin";
      }
    }
  }

  // Axes that span no plane, and a part along the normal past the largest
  // double, keep the offset.
  Matrix4x3 flat = Axes({1, 0, 0}, {0, 1, 0}, {2, 0, 0});
  flat.off = {1e18, 5, 3};
  EXPECT_TRUE(SameBits(NearestPointToOrigin(flat), flat.off));
  Matrix4x3 huge = Axes({1, -1, 0}, {0, 0, 0}, {1, 1, -2});
  huge.off = {1.5e308, 1.5e308, 1.5e308};
  EXPECT_TRUE(SameBits(NearestPointToOrigin(huge), huge.off));
  huge.off = {1e308, 1e308, 1e308};
  const Vector3 o = NearestPointToOrigin(huge);
  EXPECT_TRUE(Finite(o));
  EXPECT_LE(VectorLength(o - NearestInLongDouble(huge)), 8 * Ulp(1e308));
}

// ===== MixedMagnitudes =======================================================

TEST(MixedMagnitudes, APlaneExtremeOnTwoAxesMakesTheDraggedObject) {
  // Every number is finite on these planes: the object is made, and it
  // fills the box the clicks drag out in the world, as on the world plane.
  struct Row {
    const char* scale;
    std::vector<const char*> tools;
  };
  const Row rows[] = {
      {"1e-160 1e-3 1e-160",
       {"MVcube", "MVcone", "MVcylinder", "MVsphere", "MVtube", "MVcapsule", "MVoiltank", "MVtorus", "MVpyramid"}},
      {"1e-160 1 1e-160", {"MVcube", "MVcone"}},
      {"1e-160 1e-160 1e-3", {"MVcube", "MVcylinder"}},
      {"1e-3 1e-160 1e-160", {"MVcube"}},
  };
  const auto drag = [](const Matrix4x3&) {
    return std::string("hover @0,0,0\nclick @0,0,0\nclick @100,0,100\nhover @100,50,100\nclick @100,50,100\n");
  };
  for (const Row& row : rows) {
    for (const char* tool : row.tools) {
      SCOPED_TRACE(std::string(tool) + " on a plane scaled " + row.scale);
      const Played framed = Play(std::string(kView) + "scene add polygon name Ground at 0 0 0 " + kSquare +
                                     "scale Ground " + row.scale + "\n",
                                 [&](const Matrix4x3& p) { return ToolOn(tool, true) + drag(p); });
      EXPECT_EQ(framed.error, "");
      if (framed.points.empty()) {
        ADD_FAILURE() << "nothing made";
        continue;
      }
      for (const Vector3& p : framed.points) ASSERT_TRUE(Finite(p)) << Text(p);
      const Played world = Play(kView, [&](const Matrix4x3& p) { return ToolOn(tool, false) + drag(p); });
      ExpectSameShape(framed.points, Matrix4x3::Identity(), world.points, 1e-6);
    }
  }
}

// ===== HugeTurnedPlanes ======================================================

TEST(HugeTurnedPlanes, BelowThePlaneAndMirroredPresetsTurnAsOnAPlaneOfOne) {
  // A turned plane with axes of 1e150 or more: its squares leave the
  // doubles, so angles read from it must be read from its directions. A
  // shape dragged below it is the one the same world clicks make below the
  // same plane with axes of 1, turned and turned over; a mirrored preset is
  // the same shape in the plane's coordinates.
  const auto below = [](const Matrix4x3& unit) {
    return [unit](const Matrix4x3&) { return FreeDrag(unit, {0, 0, 0}, {110, 0, 110}, {110, -80, 110}); };
  };
  const auto preset = [](const Matrix4x3& unit) {
    return [unit](const Matrix4x3&) {
      return "command 2104\nset 2017 true\nset 3133 true\nset 3121 60\nset 3122 140\nset 3140 0.5\nhover " +
             At(ApplyToPoint(unit, {20, 0, 30})) + "\nclick " + At(ApplyToPoint(unit, {20, 0, 30})) + "\n";
    };
  };
  const std::string turn = "rotate Ground 30 20 10\n";
  const auto planeAt = [&](double s) {
    char scale[96];
    std::snprintf(scale, sizeof scale, "scale Ground %.17g %.17g %.17g\n", s, s, s);
    return std::string(kView) + "scene add polygon name Ground at 0 0 0 " + kSquare + turn + scale;
  };
  Matrix4x3 unit;
  {
    const Played p = Play(planeAt(1.0), [&](const Matrix4x3& plane) {
      unit = plane;
      return std::string();
    });
    ASSERT_EQ(p.error, "");
  }
  for (const double s : {1e150, 1e155, 1e200}) {
    char magnitude[32];
    std::snprintf(magnitude, sizeof magnitude, "axes of %g", s);
    SCOPED_TRACE(magnitude);
    for (const char* tool : {"MVcone", "MVcube", "MVpyramid"}) {
      SCOPED_TRACE(std::string(tool) + " dragged below the plane");
      const Played huge = Play(planeAt(s), [&](const Matrix4x3& p) { return ToolOn(tool, true) + below(unit)(p); });
      const Played one = Play(planeAt(1.0), [&](const Matrix4x3& p) { return ToolOn(tool, true) + below(unit)(p); });
      EXPECT_EQ(huge.error, "");
      if (huge.points.empty()) {
        ADD_FAILURE() << "nothing made";
        continue;
      }
      ExpectSameShape(huge.points, Matrix4x3::Identity(), one.points, 1e-6);
    }
    {
      SCOPED_TRACE("the cone's mirrored preset");
      Matrix4x3 hugePlane;
      const Played huge = Play(planeAt(s), [&](const Matrix4x3& p) {
        hugePlane = p;
        return ToolOn("MVcone", true) + preset(unit)(p);
      });
      const Played one = Play(planeAt(1.0), [&](const Matrix4x3& p) { return ToolOn("MVcone", true) + preset(unit)(p); });
      ASSERT_EQ(huge.error, "");
      ASSERT_FALSE(huge.points.empty());
      std::vector<Vector3> local;
      for (const Vector3& p : one.points) local.push_back(In(unit, p));
      // The click lies 1/s plane units from the origin on the huge plane:
      // the shapes agree up to that shift of the click.
      std::vector<Vector3> hugeLocal;
      const Vector3 click = In(unit, ApplyToPoint(unit, {20, 0, 30}));
      for (const Vector3& p : huge.points) hugeLocal.push_back(In(hugePlane, p) - In(hugePlane, ApplyToPoint(unit, {20, 0, 30})) + click);
      ExpectSameShape(hugeLocal, Matrix4x3::Identity(), local, 1e-6);
    }
  }
}

}  // namespace
