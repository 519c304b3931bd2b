// The free polygon tool's segment and arc geometry (see the header).
#include "freepoly/mvfreepoly_geometry.h"

#include <algorithm>
#include <cmath>

#include "hostapi/calls.h"
#include "hostapi/ids.h"

namespace freepoly {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 180.0 / kPi;
constexpr double kRadiansPerDegree = kPi / 180.0;
constexpr int32_t kElementPoints = 5600;
constexpr int32_t kSideRight = 1;
constexpr int32_t kSideLeft = 2;
constexpr int32_t kWidthAlignRight = 3112;
constexpr int32_t kWidthAlignLeft = 3113;
/// Three arc points whose doubled triangle area is below this fraction of
/// the squared extent are taken as collinear: no circle passes through them.
constexpr double kCollinearTolerance = 1e-12;

Vector3 Unit(Vector3 v) {
  NormalizeVector(v);
  return v;
}
/// The Y and Z components of a x b.
double CrossY(const Vector3& a, const Vector3& b) { return a.z * b.x - a.x * b.z; }
double CrossZ(const Vector3& a, const Vector3& b) { return a.x * b.y - a.y * b.x; }

Matrix4x3 RotationOf(Matrix4x3 m) {
  m.off = Vector3{};
  return m;
}

Matrix4x3 Diagonal(double x, double y, double z) {
  Matrix4x3 m;
  m.v1 = {x, 0, 0};
  m.v2 = {0, y, 0};
  m.v3 = {0, 0, z};
  return m;
}

/// Side offset of the one-sided routines: -w right, +w left, 0 otherwise.
double SideOffset(int32_t side, double w) {
  if (side == kSideRight) return -w;
  if (side == kSideLeft) return w;
  return 0.0;
}

}  // namespace

// ===== 1. Plane helpers =====================================================

Vector3 FromPlane(const Matrix4x3& plane, const Vector3& p) { return ApplyToPoint(plane, p); }

Matrix4x3 PlaneTurn(double theta) {
  Matrix4x3 m;
  m.v1 = Dir(theta);
  m.v2 = {0, 1, 0};
  m.v3 = Nrm(theta);
  return m;
}

Vector3 Dir(double theta) { return {std::cos(theta), 0.0, std::sin(theta)}; }
Vector3 Nrm(double theta) { return {-std::sin(theta), 0.0, std::cos(theta)}; }

double Heading(const Vector3& d) {
  Vector3 x{1, 0, 0};
  Vector3 n = d;
  NormalizeVector(n);
  // A zero direction also zeroes the axis it is measured from.
  if (n.x == 0.0 && n.y == 0.0 && n.z == 0.0) x = Vector3{};
  const double a = VectorAngle(x, n);
  return d.z < 0.0 ? -a : a;
}

int32_t SideCode(int32_t widthAlign) {
  if (widthAlign == kWidthAlignRight) return kSideRight;
  if (widthAlign == kWidthAlignLeft) return kSideLeft;
  return 0;
}

// ===== 2. Point constraints ================================================

Vector3 PointTowardTarget(const Vector3& target, const Vector3& base, const Matrix4x3& plane, double distance) {
  const Vector3 b = Local(plane, base);
  const Vector3 t = Local(plane, target);
  return FromPlane(plane, b + distance * Dir(Heading(t - b)));
}

bool LastPlacedEdge(HNode* object, bool outline, int32_t side, Vector3& from, Vector3& to) {
  if (object == nullptr) return false;
  const int32_t n = Obj_ElementCount(object, kElementPoints);
  const auto* pts = static_cast<const HVec3*>(Obj_ElementDataRead(object, kElementPoints));
  if (pts == nullptr) return false;
  const Matrix4x3 g = FromHost(Obj_GetGlobalMatrix(object));
  const auto world = [&](int32_t i) { return ApplyToPoint(g, FromHost(pts[i])); };
  if (!outline) {
    // Every point of a polygon plane is a placed corner, in placing order.
    if (n < 2) return false;
    from = world(n - 2);
    to = world(n - 1);
    return true;
  }
  // An outline holds one pair of points per placed corner (the first two
  // pairs come with its second corner): the clicked point and its offset
  // corner for a one-sided strip, the two corners around the clicked point
  // for a centred one.
  if (n < 4) return false;
  const auto corner = [&](int32_t pair) {
    return side != 0 ? world(pair) : (world(pair) + world(pair + 1)) * 0.5;
  };
  from = corner(n - 4);
  to = corner(n - 2);
  return true;
}

Vector3 SnapAngleToPreviousEdge(const Vector3& point, double step, HNode* object, const Matrix4x3& plane,
                                bool outline, int32_t side) {
  if (object == nullptr) return Vector3{};
  Vector3 from;
  Vector3 to;
  // A step of 0 snaps nothing (the division would not be a number).
  if (!LastPlacedEdge(object, outline, side, from, to) || !(std::isfinite(step) && step != 0.0)) return point;
  const Vector3 a = Local(plane, from);
  const Vector3 b = Local(plane, to);
  const Vector3 p = Local(plane, point);
  const Vector3 d0 = Unit(b - a);
  const Vector3 d1 = Unit(p - b);
  double phi = VectorAngle(d0, d1);
  if (CrossY(d0, d1) > 0.0) phi = -phi;
  const double stepDegrees = step * kDegreesPerRadian;
  const double k = std::floor(phi * kDegreesPerRadian / stepDegrees + 0.5);
  const double turns = std::isfinite(k) ? k : 0.0;
  const double length = VectorLength(p - b);
  return FromPlane(plane, b + length * Dir(Heading(d0) + turns * stepDegrees * kRadiansPerDegree));
}

// ===== 3. Strip offsets and mitre joins =====================================

void OffsetSegment(const Vector3& a, const Vector3& b, const Matrix4x3& plane, Vector3& A, Vector3& B, double w,
                   int32_t side) {
  const Vector3 pa = Local(plane, a);
  const Vector3 d = Local(plane, b) - pa;
  const double theta = Heading(d);
  const double o = SideOffset(side, w);
  A = FromPlane(plane, pa + o * Nrm(theta));
  B = FromPlane(plane, pa + VectorLength(d) * Dir(theta) + o * Nrm(theta));
}

void SegmentQuad(const Vector3& a, const Vector3& b, const Matrix4x3& plane, std::array<Vector3, 4>& out, double w) {
  const Vector3 pa = Local(plane, a);
  const Vector3 d = Local(plane, b) - pa;
  const double theta = Heading(d);
  const double h = w * 0.5;
  const Vector3 end = pa + VectorLength(d) * Dir(theta);
  out[0] = FromPlane(plane, pa + h * Nrm(theta));
  out[1] = FromPlane(plane, pa - h * Nrm(theta));
  out[2] = FromPlane(plane, end + h * Nrm(theta));
  out[3] = FromPlane(plane, end - h * Nrm(theta));
}

namespace {

/// The unit roundoff of doubles: a rounded result lies within this
/// fraction of its own size of the exact one.
constexpr double kUnitRoundoff = 0x1p-53;
/// How far the angle between two directions that VectorAngle measures may
/// lie from zero when the directions are the same up to rounding: it takes
/// the arc cosine of their cosine, which the normalising and the dot product
/// leave within a few units of roundoff (four here) below 1, and the arc
/// cosine of 1 - 4u is sqrt(8u) (3e-8), far above the roundoff itself.
const double kAngleMeasureRounding = std::sqrt(8.0 * kUnitRoundoff);
/// How far a heading that the angle snap turned from may lie from the
/// exact one: the same arc cosine's rounding, and, for a direction at a
/// half turn from the plane's x axis, VectorAngle's half turn, which is pi
/// in single precision (8.7e-8 above pi).
const double kHeadingRounding = (SinglePrecisionPi - kPi) + kAngleMeasureRounding;
/// The smallest turn away from straight back that a join takes as a turn:
/// the angle at the corner and the heading of the snapped piece each
/// measured to within their rounding. A corner's own coordinates add to
/// it (TurnRoundingOf), never take from it.
const double kSmallestTurn = kHeadingRounding + kAngleMeasureRounding;
/// How many units of roundoff a point's coordinates carry: from where the
/// click or the snap put them (a base plus a length along a heading) and
/// from the carrying between the world and the plane.
constexpr double kPointRoundoffs = 4.0;

/// How many units of roundoff of their coordinates two points may lie apart
/// and still be one point: a corner reaches the joins through several
/// carryings (the pointer's ray meeting the plane, the plane's frame, the
/// object's frame there and back, a centred strip's middle of two offset
/// corners), each a few roundoffs of the largest coordinates involved. A
/// leg that short has no direction to speak of (its rounding angle would be
/// a thousandth of a radian at the least), and no click makes one.
constexpr double kSamePointRoundoffs = 1024.0;

/// The angle (radians) by which the direction from b to a is known, given
/// that each point is known to its rounding: the points' size over the
/// leg's length, in units of roundoff. 0 for a leg of no length, which has
/// no direction to be off by (VectorAngle gives it a quarter turn).
double LegRounding(const Vector3& a, const Vector3& b) {
  const double length = VectorLength(a - b);
  if (length == 0.0) return 0.0;
  return kPointRoundoffs * kUnitRoundoff * (VectorLength(a) + VectorLength(b)) / length;
}

/// The leg has no length in the world (p) or in the plane (q): it has no
/// direction, and its length says nothing.
bool LegHasNoLength(const Vector3& pa, const Vector3& pb, const Vector3& qa, const Vector3& qb) {
  return SamePointWithinRounding(pa, pb) || SamePointWithinRounding(qa, qb);
}

/// The turn at the corner within which p0 -> p1 -> p2 cannot be told from
/// straight back: the angle and heading measures' rounding, and the
/// rounding of the corners' own coordinates, in the world (p) and in the
/// plane (q), scaled to each leg.
double TurnRoundingOf(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& q0, const Vector3& q1,
                      const Vector3& q2) {
  return kSmallestTurn + LegRounding(p0, p1) + LegRounding(p2, p1) + LegRounding(q0, q1) + LegRounding(q2, q1);
}

/// The signed angle at the corner q1 between the legs back to q0 and on to
/// q2 (MiterJoin's sign rule): 0 for a path that turns straight back, a
/// quarter turn where a leg has no length.
double CornerAngle(const Vector3& q0, const Vector3& q1, const Vector3& q2) {
  const Vector3 e0 = Unit(q0 - q1);
  const Vector3 e1 = Unit(q2 - q1);
  double phi = VectorAngle(e0, e1);
  if (CrossY(e1, e0) > 0.0) phi = -phi;
  return phi;
}

}  // namespace

bool SamePointWithinRounding(const Vector3& a, const Vector3& b) {
  return VectorLength(a - b) <= kSamePointRoundoffs * kUnitRoundoff * (VectorLength(a) + VectorLength(b));
}

bool TurnsStraightBack(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Matrix4x3& plane) {
  const Vector3 q0 = Local(plane, p0);
  const Vector3 q1 = Local(plane, p1);
  const Vector3 q2 = Local(plane, p2);
  return std::abs(CornerAngle(q0, q1, q2)) <= TurnRoundingOf(p0, p1, p2, q0, q1, q2);
}

double WidestMitre(double w) { return std::abs(w) / std::sin(kSmallestTurn * 0.5); }

bool MiterJoin(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Matrix4x3& plane, Vector3& A,
               Vector3& B, double w, int32_t side) {
  const Vector3 q0 = Local(plane, p0);
  const Vector3 q1 = Local(plane, p1);
  const Vector3 q2 = Local(plane, p2);
  if (LegHasNoLength(p1, p2, q1, q2)) return false;
  if (LegHasNoLength(p0, p1, q0, q1)) {
    if (side != kSideRight && side != kSideLeft) return false;
    OffsetSegment(p1, p2, plane, A, B, w, side);
    return true;
  }
  if (TurnsStraightBack(p0, p1, p2, plane)) return false;
  const double phi = CornerAngle(q0, q1, q2);
  const double t = std::tan(phi * 0.5);
  double m = w / t;
  if (m == 0.0 && w != 0.0) return false;
  if (side == kSideRight) m = -m;
  if (side != kSideRight && side != kSideLeft) return false;
  const double theta = Heading(q2 - q1);
  const double o = SideOffset(side, w);
  A = FromPlane(plane, q1 + m * Dir(theta) + o * Nrm(theta));
  B = FromPlane(plane, q1 + VectorLength(q2 - q1) * Dir(theta) + o * Nrm(theta));
  return true;
}

bool MiterJoinQuad(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Matrix4x3& plane,
                   std::array<Vector3, 4>& out, double w) {
  const Vector3 q0 = Local(plane, p0);
  const Vector3 q1 = Local(plane, p1);
  const Vector3 q2 = Local(plane, p2);
  if (LegHasNoLength(p1, p2, q1, q2)) return false;
  if (LegHasNoLength(p0, p1, q0, q1)) {
    SegmentQuad(p1, p2, plane, out, w);
    return true;
  }
  if (TurnsStraightBack(p0, p1, p2, plane)) return false;
  const double phi = CornerAngle(q0, q1, q2);
  const double t = std::tan(phi * 0.5);
  const double h = w * 0.5;
  const double m = h / t;
  if (m == 0.0 && w != 0.0) return false;
  const double theta = Heading(q2 - q1);
  const Vector3 end = q1 + VectorLength(q2 - q1) * Dir(theta);
  out[0] = FromPlane(plane, q1 + m * Dir(theta) + h * Nrm(theta));
  out[1] = FromPlane(plane, q1 - m * Dir(theta) - h * Nrm(theta));
  out[2] = FromPlane(plane, end + h * Nrm(theta));
  out[3] = FromPlane(plane, end - h * Nrm(theta));
  return true;
}

bool MiterJoinOffset(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Matrix4x3& plane, Vector3& A,
                     Vector3& B, double w, int32_t side) {
  const Vector3 q0 = Local(plane, p0);
  const Vector3 q1 = Local(plane, p1);
  const Vector3 q2 = Local(plane, p2);
  if (LegHasNoLength(p0, p1, q0, q1)) return false;
  // A piece of no length after p1 joins as a square end.
  const bool square = LegHasNoLength(p1, p2, q1, q2);
  if (!square && TurnsStraightBack(p0, p1, p2, plane)) return false;
  const Vector3 f = Unit(q0 - q1);
  const Vector3 g = Unit(q2 - q1);
  double phi = VectorAngle(f, g);
  if (CrossY(f, g) > 0.0) phi = -phi;
  const double t = std::tan(phi * 0.5);
  double n = square ? 0.0 : w / t;
  if (n == 0.0 && !square && w != 0.0) return false;
  if (side == kSideLeft) n = -n;
  const double theta = Heading(q0 - q1);
  if (side != 0) {
    const double o = side == kSideRight ? w : side == kSideLeft ? -w : 0.0;
    A = FromPlane(plane, q1 + VectorLength(q0 - q1) * Dir(theta) + o * Nrm(theta));
    B = FromPlane(plane, q1 + n * Dir(theta) + o * Nrm(theta));
  } else {
    A = FromPlane(plane, q1 + (n / 2) * Dir(theta) + (w / 2) * Nrm(theta));
    B = FromPlane(plane, q1 - (n / 2) * Dir(theta) - (w / 2) * Nrm(theta));
  }
  return true;
}

// ===== 4. Signed angles =====================================================

double SignedPlaneAngle(const Vector3& a, const Vector3& b, const Matrix4x3& m) {
  Matrix4x3 inverse;
  InvertMatrix(inverse, RotationOf(m));
  const Vector3 pa = Unit(ApplyToPoint(inverse, a));
  const Vector3 pb = Unit(ApplyToPoint(inverse, b));
  const double angle = VectorAngle(pa, pb);
  return CrossY(pa, pb) < 0.0 ? -angle : angle;
}

double ChordHeading(const Vector3& v) { return SignedPlaneAngle(v, Vector3{1, 0, 0}, Matrix4x3::Identity()); }

double DragQuadrant(const Vector3& a, const Vector3& b, const Matrix4x3& m, int32_t& quadrant) {
  Matrix4x3 inverse;
  InvertMatrix(inverse, RotationOf(m));
  Vector3 pa = ApplyToPoint(inverse, a);
  Vector3 pb = ApplyToPoint(inverse, b);
  pa.y = 0.0;
  pb.y = 0.0;
  pa = Unit(pa);
  pb = Unit(pb);
  double alpha = VectorAngle(pa, pb);
  if (CrossY(pa, pb) > 0.0) alpha = -alpha;
  const double deg = alpha * kDegreesPerRadian;
  if (deg > 0.0 && deg < 90.0) quadrant = 0;
  else if (deg > 90.0 && deg < 180.0) quadrant = 1;
  else if (deg < 0.0 && deg > -90.0) quadrant = 3;
  else if (deg < -90.0 && deg > -180.0) quadrant = 2;
  return alpha;
}

double SignedAngleXY(const Vector3& a, const Vector3& b, const Matrix4x3& m) {
  Matrix4x3 inverse;
  InvertMatrix(inverse, m);
  const Vector3 pa = Unit(ApplyToPoint(inverse, a));
  const Vector3 pb = Unit(ApplyToPoint(inverse, b));
  const double angle = VectorAngle(pa, pb);
  return CrossZ(pa, pb) < 0.0 ? -angle : angle;
}

// ===== 5. Arc point lists ===================================================

ArcResult ChordArcPoints(const Vector3& A, const Vector3& B, const Vector3& C, int32_t kind, const Vector3& D,
                         int32_t n, bool reverse, const Matrix4x3& plane, const Vector3& start) {
  ArcResult result;
  if (n < 2) return result;
  // A, B and C are plane coordinates already: the chord's heading is that
  // of v itself. Taking it through the plane's axes again would count the
  // plane twice, which reverses the heading on a mirrored plane (the arc
  // bulges to the other side of its chord), distorts it on an unevenly
  // scaled one and loses its sign wherever the plane's normal does not
  // point up. The arc is the world plane's arc, carried by the plane.
  const Vector3 v = B - A;
  const double h = ChordHeading(v);
  result.frameHeading = h;
  const Matrix4x3 H = PlaneTurn(h);
  Matrix4x3 Hinv;
  InvertMatrix(Hinv, H);
  const Vector3 u = ApplyToPoint(Hinv, v);
  const double w = u.x;
  const double Q = w * 0.5;
  const double s = ApplyToPoint(Hinv, C - A).z;
  const Vector3 V1{w - Q, u.y, u.z - s};
  const Vector3 V2{-Q, -0.0, -s};
  // The turn from the centre-to-B onto the centre-to-A direction: positive
  // with the centre on the -Z side of the chord, negative on the +Z side,
  // where the arc takes the long way (R + 360). Taken by its size and the
  // side of the centre, so that a centre on the chord (a half circle) whose
  // side rounding flips never sweeps 540 or -180 degrees.
  const double turn = std::abs(SignedPlaneAngle(V2, V1, Matrix4x3::Identity()) * kDegreesPerRadian);
  double R = turn;
  bool reversed = false;
  if (kind == 1) {
    if (s > 0.0) R = 360.0 - turn;
    reversed = reverse;
  } else if (kind == 2) {
    if (s > 0.0) R = 360.0 - turn;
    reversed = ApplyToPoint(Hinv, D - A).z < 0.0;
  }
  if (reversed) R = 360.0 - R;
  const double U = R;
  const Matrix4x3 F = PlaneTurn((90.0 - U * 0.5) * kRadiansPerDegree);
  const double rho = VectorLength(Vector3{Q, s, 0.0});
  const Matrix4x3 X = reversed ? Diagonal(-1, 1, -1) : Diagonal(-1, 1, 1);
  const Matrix4x3 PR = RotationOf(plane);
  const Vector3 centre{Q, 0.0, s};
  for (int32_t i = 0; i <= n; ++i) {
    const Vector3 onCircle = ApplyToPoint(PlaneTurn(i * U / n * kRadiansPerDegree), Vector3{rho, 0, 0});
    const Vector3 local = ApplyToPoint(X, ApplyToPoint(F, onCircle)) + centre;
    const Vector3 p = ApplyToPoint(PR, ApplyToPoint(H, local)) + start;
    if (!Finite(p)) {
      result.points.clear();
      return result;
    }
    result.points.push_back(p);
  }
  return result;
}

namespace {

/// The differences CircleCentreXZ takes as they are: its products are of
/// the third degree, so differences of 1e-198 (the plane's coordinates of a
/// drag of a hundred units on axes of 1e200) would underflow there and read
/// as collinear, and ones of 1e152 (axes of 1e-150) overflow. Past these
/// the differences are brought to about 1 by one power of two
/// (ScaledToAboutOne), which is exact; the centre's offset from S scales
/// back by it.
constexpr double kPlainDifferenceSmallest = 0x1p-200;
constexpr double kPlainDifferenceLargest = 0x1p200;

}  // namespace

bool CircleCentreXZ(const Vector3& S, const Vector3& Q, const Vector3& R, Vector3& centre) {
  Vector3 a{Q.x - S.x, 0.0, Q.z - S.z};
  Vector3 b{R.x - S.x, 0.0, R.z - S.z};
  int exponent = 0;
  const Vector3 span{std::max(std::fabs(a.x), std::fabs(b.x)), 0.0, std::max(std::fabs(a.z), std::fabs(b.z))};
  const double largest = std::max(span.x, span.z);
  if (largest < kPlainDifferenceSmallest || largest > kPlainDifferenceLargest) {
    ScaledToAboutOne(span, exponent);
    a = TimesPowerOfTwo(a, -exponent);
    b = TimesPowerOfTwo(b, -exponent);
  }
  const double ax = a.x, az = a.z, bx = b.x, bz = b.z;
  const double d = 2.0 * (ax * bz - az * bx);
  const double extent = std::max({ax * ax + az * az, bx * bx + bz * bz, 1e-300});
  if (!std::isfinite(d) || std::abs(d) <= kCollinearTolerance * extent) return false;
  const double a2 = ax * ax + az * az;
  const double b2 = bx * bx + bz * bz;
  centre = Vector3{S.x + std::ldexp((bz * a2 - az * b2) / d, exponent), 0.0,
                   S.z + std::ldexp((ax * b2 - bx * a2) / d, exponent)};
  return Finite(centre);
}

std::vector<Vector3> CircleArcPoints(const Vector3& start, double radius, double sweepDegrees, double frameHeading,
                                     int32_t n, const Matrix4x3& plane) {
  std::vector<Vector3> out;
  if (n < 1) return out;
  const double step = -sweepDegrees / n;
  const Matrix4x3 PR = RotationOf(plane);
  const Matrix4x3 frame = PlaneTurn(frameHeading);
  const Matrix4x3 mirror = Diagonal(-1, 1, 1);
  for (int32_t i = 0; i <= n; ++i) {
    const Vector3 q = ApplyToPoint(PlaneTurn(i * step * kRadiansPerDegree), Vector3{radius, 0, 0});
    const Vector3 local = ApplyToPoint(mirror, q) + Vector3{radius, 0, 0};
    const Vector3 p = ApplyToPoint(PR, ApplyToPoint(frame, local)) + start;
    if (!Finite(p)) return {};
    out.push_back(p);
  }
  return out;
}

}  // namespace freepoly
