// The tool core's vector and matrix basics, the small host helpers of the
// tool contract, and MVTOOL's snap-settings pull.
#include "core/mvtool.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvgeometry.h"
#include "core/mvids.h"
#include "core/mvpanelranges.h"

// ===== Vector and matrix basics =============================================

double VectorLength(const Vector3& v) {
  const double squares = Dot(v, v);
  // The plain square root wherever the sum of squares is an ordinary
  // number; a sum that overflowed (components past 1.34e154), underflowed to
  // 0 or lost digits as a subnormal (components below about 1e-154) is
  // replaced by the scaled form, which hypot takes by the largest component.
  if (std::isnormal(squares)) return std::sqrt(squares);
  // hypot scales by an infinite component too, and infinity over infinity
  // is not a number: an infinite component is an infinite length.
  if (std::isinf(v.x) || std::isinf(v.y) || std::isinf(v.z)) return std::numeric_limits<double>::infinity();
  return std::hypot(v.x, v.y, v.z);
}

namespace {

/// v / length, by one reciprocal for every ordinary length; a length whose
/// reciprocal leaves the normal doubles (overflows below about 5.6e-309, or
/// loses digits as a subnormal past about 4.5e307) divides component by
/// component instead.
Vector3 DividedBy(const Vector3& v, double length) {
  const double inverse = 1.0 / length;
  if (std::isnormal(inverse) || !std::isfinite(length)) return v * inverse;
  return Vector3{v.x / length, v.y / length, v.z / length};
}

}  // namespace

void NormalizeVector(Vector3& v) {
  const double length = VectorLength(v);
  // Exactly zero only: a NaN length is not zero, so the NaN spreads into
  // the vector and the caller's finiteness checks see it.
  if (length != 0.0) v = DividedBy(v, length);
}

Vector3& NormalizedCopy(Vector3& dst, const Vector3& src) {
  const double length = VectorLength(src);
  dst = (length != 0.0) ? DividedBy(src, length) : Vector3{};
  return dst;
}

Vector3 ScaledForAngles(const Vector3& d) {
  const double largest = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
  if (largest == 0.0 || !std::isfinite(largest)) return d;
  int exponent = std::ilogb(largest);
  if (exponent % 2 != 0) --exponent;  // down to the even one below, for negative odd exponents too
  return {std::ldexp(d.x, -exponent), std::ldexp(d.y, -exponent), std::ldexp(d.z, -exponent)};
}

Matrix4x3& MultiplyMatrix(Matrix4x3& out, const Matrix4x3& a, const Matrix4x3& b) {
  Matrix4x3 r;
  r.off = ApplyToPoint(a, b.off);
  r.v1 = ApplyToDirection(a, b.v1);
  r.v2 = ApplyToDirection(a, b.v2);
  r.v3 = ApplyToDirection(a, b.v3);
  out = r;
  return out;
}

namespace {

/// The largest magnitude among the components of M's axes.
double LargestAxisComponent(const Matrix4x3& m) {
  double largest = 0.0;
  for (const Vector3& a : {m.v1, m.v2, m.v3})
    for (const double c : {a.x, a.y, a.z}) largest = std::max(largest, std::fabs(c));
  return largest;
}

/// Whether the cofactor rows and the determinant of a frame's axes hold the
/// inverse to full precision: a normal determinant, finite rows, and rows
/// whose largest component is a normal double. The determinant alone does
/// not tell: on axes of 1e-300, 1e300 and 1e-300 it is 1e-300, while the
/// row of the long axis (the product of the two short ones, 1e-600) is lost
/// below the smallest double, and with it every coordinate along that axis.
/// The rows of axes that span a volume are never zero.
bool CofactorsHold(const Vector3& row1, const Vector3& row2, const Vector3& row3, double det) {
  if (!std::isnormal(det)) return false;
  for (const Vector3& row : {row1, row2, row3}) {
    if (!mvgeo::Finite(row)) return false;
    if (!std::isnormal(std::max({std::fabs(row.x), std::fabs(row.y), std::fabs(row.z)}))) return false;
  }
  return true;
}

}  // namespace

Vector3 TimesPowerOfTwo(const Vector3& v, int exponent) {
  return {std::ldexp(v.x, exponent), std::ldexp(v.y, exponent), std::ldexp(v.z, exponent)};
}

Vector3 ScaledToAboutOne(const Vector3& v, int& exponent) {
  exponent = 0;
  // Plain comparisons: this runs for every polygon of a selection.
  const double largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
  if (largest == 0.0 || !std::isfinite(largest)) return v;
  exponent = std::ilogb(largest);
  return TimesPowerOfTwo(v, -exponent);
}

Vector3 ScaledToAboutOne(const Vector3& v) {
  int exponent = 0;
  return ScaledToAboutOne(v, exponent);
}

Matrix4x3& InvertMatrix(Matrix4x3& out, const Matrix4x3& m) {
  // Three stages, each taken only where the one before cannot hold the
  // inverse: the axes as they are; scaled together to about 1 by one power
  // of two k, which is exact (inverse(A) = k inverse(k A)); each scaled to
  // about 1 on its own. A stage holds the inverse when its cofactor rows
  // and determinant do (CofactorsHold) and k / det, the factor every row
  // is multiplied by, is a normal double: past the largest double it turns
  // every row into infinities and NaNs, below the smallest normal one it
  // loses the inverse's digits. Axes of 1e155 or 1e-160 leave the plain
  // cofactors; axes of very different lengths (0.001, 1e-300 and 1e-12)
  // leave k / det above the largest double after one common scale, and
  // axes of 1e-300 beside 1e300 lose a cofactor row there.
  Matrix4x3 a = m;
  double k = 1.0;
  Vector3 row1 = Cross(a.v2, a.v3);
  Vector3 row2 = Cross(a.v3, a.v1);
  Vector3 row3 = Cross(a.v1, a.v2);
  double det = Dot(a.v1, row1);
  const auto holds = [&] { return CofactorsHold(row1, row2, row3, det) && std::isnormal(k / det); };
  const bool ordinary = holds();
  const double largest = LargestAxisComponent(m);
  if (!ordinary && std::isfinite(largest) && largest != 0.0) {
    const int exponent = std::ilogb(largest);
    a.v1 = TimesPowerOfTwo(m.v1, -exponent);
    a.v2 = TimesPowerOfTwo(m.v2, -exponent);
    a.v3 = TimesPowerOfTwo(m.v3, -exponent);
    k = std::ldexp(1.0, -exponent);
    row1 = Cross(a.v2, a.v3);
    row2 = Cross(a.v3, a.v1);
    row3 = Cross(a.v1, a.v2);
    det = Dot(a.v1, row1);
  }
  // Each axis scaled on its own, which is exact too. For
  // S = diag(2^e1, 2^e2, 2^e3), inverse(A S) = S^-1 inverse(A): row i of
  // the inverse takes 2^-ei.
  int rowExponent[3] = {0, 0, 0};
  if (!ordinary && !holds() && std::isfinite(largest)) {
    const Vector3* axes[3] = {&m.v1, &m.v2, &m.v3};
    Vector3* scaled[3] = {&a.v1, &a.v2, &a.v3};
    bool spans = true;
    for (int i = 0; i < 3; ++i) {
      const Vector3& v = *axes[i];
      *scaled[i] = ScaledToAboutOne(v, rowExponent[i]);
      // A zero axis spans nothing; a component that is not a number leaves
      // the plain steps to spread it.
      if (v == Vector3{} || !mvgeo::Finite(v)) spans = false;
    }
    if (spans) {
      k = 1.0;
      row1 = Cross(a.v2, a.v3);
      row2 = Cross(a.v3, a.v1);
      row3 = Cross(a.v1, a.v2);
      det = Dot(a.v1, row1);
    } else {
      rowExponent[0] = rowExponent[1] = rowExponent[2] = 0;
    }
  }
  if (det == 0.0) {
    out = Matrix4x3::Identity();
    return out;
  }
  // Rows of the inverse of the 3 x 3 matrix whose columns are the axes.
  const double inv = k / det;
  Vector3 r1 = row1 * inv;
  Vector3 r2 = row2 * inv;
  Vector3 r3 = row3 * inv;
  if (rowExponent[0] != 0 || rowExponent[1] != 0 || rowExponent[2] != 0) {
    r1 = TimesPowerOfTwo(r1, -rowExponent[0]);
    r2 = TimesPowerOfTwo(r2, -rowExponent[1]);
    r3 = TimesPowerOfTwo(r3, -rowExponent[2]);
  }
  Matrix4x3 r;
  r.v1 = {r1.x, r2.x, r3.x};
  r.v2 = {r1.y, r2.y, r3.y};
  r.v3 = {r1.z, r2.z, r3.z};
  r.off = -Vector3{Dot(r1, m.off), Dot(r2, m.off), Dot(r3, m.off)};
  out = r;
  return out;
}

// ===== The tool frame of a work plane =======================================

namespace {

/// How far, in direction, axis 2 may lean off the plane's normal, or two
/// axes off a right angle, and still count as standing on it: rounding of a
/// frame turned by angles stays near 1e-16; a skew a user can make is far
/// above 1e-12.
constexpr double kSkewSlack = 1e-12;

}  // namespace

Matrix4x3 ToolFrame(const Matrix4x3& plane) {
  int e1 = 0, e2 = 0, e3 = 0;
  const Vector3 a1 = ScaledToAboutOne(plane.v1, e1);
  const Vector3 a2 = ScaledToAboutOne(plane.v2, e2);
  const Vector3 a3 = ScaledToAboutOne(plane.v3, e3);
  if (!mvgeo::Finite(a1) || !mvgeo::Finite(a2) || !mvgeo::Finite(a3)) return plane;
  // The normal as the work plane's (axis 3 across axis 1), of the axes'
  // directions: their lengths do not turn it.
  Vector3 n;
  NormalizedCopy(n, Cross(a3, a1));
  if (n == Vector3{} || !mvgeo::Finite(n)) return plane;
  Vector3 u2;
  NormalizedCopy(u2, a2);
  if (u2 == Vector3{}) return plane;
  const double along = Dot(a2, n);
  if (VectorLength(u2 - n * Dot(u2, n)) <= kSkewSlack || along == 0.0) return plane;
  Matrix4x3 frame = plane;
  frame.v2 = TimesPowerOfTwo(n * along, e2);
  return frame;
}

Vector3 NearestPointToOrigin(const Matrix4x3& plane) {
  // A plane through the origin keeps its own offset, signed zeros included.
  if (plane.off == Vector3{}) return plane.off;
  Vector3 n;
  NormalizedCopy(n, Cross(ScaledToAboutOne(plane.v3), ScaledToAboutOne(plane.v1)));
  if (n == Vector3{} || !mvgeo::Finite(n)) return plane.off;
  // The offset's part along the unit normal: a plane whose normal lies
  // along a world axis gives it exactly, however far along the plane its
  // offset lies. An offset whose part overflows is kept.
  const Vector3 o = n * Dot(n, plane.off);
  return mvgeo::Finite(o) ? o : plane.off;
}

bool LongDragOnPlaneItself(const Matrix4x3& plane) {
  const double l1 = VectorLength(plane.v1), l2 = VectorLength(plane.v2), l3 = VectorLength(plane.v3);
  const double longest = std::max({l1, l2, l3});
  if (longest - std::min({l1, l2, l3}) > kSkewSlack * longest) return true;
  // Axes of one length may still be sheared (a plane turned inside an
  // unevenly scaled parent can come out so): the cosine between axes 1 and
  // 3, of their directions at about unit size.
  Vector3 a1;
  Vector3 a3;
  NormalizedCopy(a1, ScaledToAboutOne(plane.v1));
  NormalizedCopy(a3, ScaledToAboutOne(plane.v3));
  return std::fabs(Dot(a1, a3)) > kSkewSlack;
}

Matrix4x3 LongDragFrame(const Matrix4x3& plane, const Vector3& base, const Vector3& edge) {
  // Directions are taken at about unit size first: axes of 1e-300 or 1e300
  // and an edge of any length give them as ordinary ones do.
  const Vector3 a1 = ScaledToAboutOne(plane.v1);
  const Vector3 a2 = ScaledToAboutOne(plane.v2);
  const Vector3 a3 = ScaledToAboutOne(plane.v3);
  Vector3 n;
  NormalizedCopy(n, Cross(a3, a1));
  if (Dot(a2, n) < 0.0) n = -n;
  // A direction's part in the plane (the edge's points lie in it, up to
  // rounding), at length 1.
  const auto inPlane = [&](const Vector3& v) {
    Vector3 u;
    NormalizedCopy(u, ScaledToAboutOne(v));
    NormalizedCopy(u, u - n * Dot(u, n));
    return u;
  };
  Vector3 e = inPlane(edge - base);
  if (e == Vector3{} || !mvgeo::Finite(e)) e = inPlane(a3);
  // Across both, on the side that keeps the plane's handedness: a mirrored
  // plane's shapes are mirrored, as every frame the plane carries.
  const Vector3 across = Dot(Cross(a1, a2), a3) < 0.0 ? Cross(e, n) : Cross(n, e);
  // One plane unit along the direction u of the plane: u / |L^-1 u|.
  Matrix4x3 axes = plane;
  axes.off = {};
  Matrix4x3 inverse;
  InvertMatrix(inverse, axes);
  const auto unit = [&](const Vector3& u) { return u * (1.0 / VectorLength(ApplyToDirection(inverse, u))); };
  Matrix4x3 frame;
  frame.v1 = unit(across);
  frame.v2 = n * Dot(plane.v2, n);
  frame.v3 = unit(e);
  frame.off = NearestPointToOrigin(plane);
  return frame;
}

PlaneCarrier::PlaneCarrier(const Matrix4x3& toolPlane)
    : toolPlane_(toolPlane), about_(toolPlane), carries_(!(toolPlane == Matrix4x3::Identity())) {
  about_.off = NearestPointToOrigin(toolPlane);
  if (carries_) InvertMatrix(inverse_, about_);
}

PlaneCarrier PlaneCarrier::AlongEdge(const Matrix4x3& toolPlane, const Vector3& base, const Vector3& edge) {
  PlaneCarrier carrier;
  carrier.toolPlane_ = toolPlane;
  carrier.about_ = LongDragFrame(toolPlane, base, edge);
  carrier.carries_ = true;
  InvertMatrix(carrier.inverse_, carrier.about_);
  return carrier;
}

Matrix4x3 PlaneCarrier::Out(const Matrix4x3& m) const {
  if (!carries_) return m;
  Matrix4x3 out;
  return MultiplyMatrix(out, about_, m);
}

// ===== Vector and matrix basics: plane coordinates, normals, angles ========

Vector3 Local(const Matrix4x3& m, const Vector3& p) {
  Matrix4x3 inverse;
  InvertMatrix(inverse, m);
  return ApplyToPoint(inverse, p);
}

namespace {

/// How many binary orders of magnitude a frame's axes may lie apart and
/// still carry a normal as they stand. Divided by their largest component,
/// the cofactors (products of two axes) and the determinant (of three) of
/// axes within 2^128 of each other stay above 2^-384, far inside the normal
/// doubles, and so does each axis's share of a normal taken in the object's
/// own coordinates. Past it each axis is scaled on its own (AxisBalance).
constexpr int kAxesApartExponent = 128;

/// The normal n carried by the inverse transpose of the axes a1, a2, a3,
/// times their determinant (the cofactors' combination), and that
/// determinant: the one step both ways of carrying a normal share.
struct CofactorNormal {
  Vector3 direction;
  double det;
};
CofactorNormal CarryByCofactors(const Vector3& a1, const Vector3& a2, const Vector3& a3, const Vector3& n) {
  const Vector3 r1 = Cross(a2, a3);
  const Vector3 r2 = Cross(a3, a1);
  const Vector3 r3 = Cross(a1, a2);
  return {n.x * r1 + n.y * r2 + n.z * r3, Dot(a1, r1)};
}

/// ApplyToBalancedNormal for the balanced normal n times 2^shift.
Vector3 CarryBalancedNormal(const Matrix4x3& m, const AxisBalance& balance, const Vector3& n, int shift) {
  const int* e = balance.exponent;
  const Vector3 a1 = TimesPowerOfTwo(m.v1, -e[0]);
  const Vector3 a2 = TimesPowerOfTwo(m.v2, -e[1]);
  const Vector3 a3 = TimesPowerOfTwo(m.v3, -e[2]);
  const auto [direction, det] = CarryByCofactors(a1, a2, a3, n);
  if (det == 0.0) return direction;
  // With M = B S, S = diag(2^e), and n0 = S n: the inverse transpose takes
  // n0 to B^-T n, and |det M|^(2/3) = |det B|^(2/3) 2^(2E/3), E = e1 + e2 + e3.
  // The whole part of 2E/3 is applied as a power of two, the rest with det B.
  const int twice = 2 * (e[0] + e[1] + e[2]);
  int whole = twice / 3;
  int rest = twice - 3 * whole;
  if (rest < 0) {
    rest += 3;
    --whole;
  }
  const double factor = std::copysign(std::cbrt(std::ldexp(1.0, rest) / std::fabs(det)), det);
  const Vector3 out = TimesPowerOfTwo(direction * factor, whole + shift);
  if (mvgeo::Finite(out) && !(out == Vector3{})) return out;
  // The length lies beyond the doubles; the direction and side do not.
  return det > 0.0 ? direction : -direction;
}

}  // namespace

AxisBalance AxisBalanceOf(const Matrix4x3& m) {
  AxisBalance balance;
  const Vector3* axes[3] = {&m.v1, &m.v2, &m.v3};
  for (int i = 0; i < 3; ++i) {
    const double largest = std::max({std::fabs(axes[i]->x), std::fabs(axes[i]->y), std::fabs(axes[i]->z)});
    if (largest == 0.0 || !std::isfinite(largest)) return AxisBalance{};
    balance.exponent[i] = std::ilogb(largest);
  }
  const auto [lo, hi] = std::minmax({balance.exponent[0], balance.exponent[1], balance.exponent[2]});
  balance.apart = hi - lo > kAxesApartExponent;
  return balance;
}

Vector3 Balanced(const AxisBalance& balance, const Vector3& p) {
  return {std::ldexp(p.x, balance.exponent[0]), std::ldexp(p.y, balance.exponent[1]),
          std::ldexp(p.z, balance.exponent[2])};
}

Vector3 ApplyToBalancedNormal(const Matrix4x3& m, const AxisBalance& balance, const Vector3& n) {
  return CarryBalancedNormal(m, balance, n, 0);
}

Vector3 ApplyToNormal(const Matrix4x3& m, const Vector3& n) {
  // The axes divided by their largest component: the cofactors (products
  // of two components) and the determinant (of three) then neither overflow
  // for a huge frame nor underflow for a tiny one. The division is undone
  // at the end, where it scales the answer as the frame scales directions.
  double c = 0.0;
  for (const Vector3* axis : {&m.v1, &m.v2, &m.v3}) {
    for (const double v : {axis->x, axis->y, axis->z}) {
      if (!std::isfinite(v)) return Vector3{std::nan(""), std::nan(""), std::nan("")};
      c = std::fmax(c, std::fabs(v));
    }
  }
  if (c == 0.0) return {};
  // Axes of magnitudes far apart: n's balanced form, S^-1 n, brought to
  // about 1 by one more power of two (every step exact).
  if (const AxisBalance balance = AxisBalanceOf(m); balance.apart && mvgeo::Finite(n)) {
    const double components[3] = {n.x, n.y, n.z};
    int shift = std::numeric_limits<int>::min();
    for (int i = 0; i < 3; ++i)
      if (components[i] != 0.0) shift = std::max(shift, std::ilogb(components[i]) - balance.exponent[i]);
    if (shift == std::numeric_limits<int>::min()) return {};
    const Vector3 scaled{std::ldexp(n.x, -balance.exponent[0] - shift), std::ldexp(n.y, -balance.exponent[1] - shift),
                         std::ldexp(n.z, -balance.exponent[2] - shift)};
    return CarryBalancedNormal(m, balance, scaled, shift);
  }
  const auto shrunk = [c](const Vector3& v) { return Vector3{v.x / c, v.y / c, v.z / c}; };
  const Vector3 a1 = shrunk(m.v1);
  const Vector3 a2 = shrunk(m.v2);
  const Vector3 a3 = shrunk(m.v3);
  // A frame that is turned and evenly scaled, mirrored or not, to within
  // rounding: there the axes carry a normal as they carry a direction. The
  // inverse transpose gives the same up to the last bits; taking the axes
  // keeps every document made on such frames as it was, bit for bit.
  constexpr double kConformalSlack = 1e-12;
  const double l1 = Dot(a1, a1);
  const double l2 = Dot(a2, a2);
  const double l3 = Dot(a3, a3);
  const double slack = kConformalSlack * std::fmax(l1, std::fmax(l2, l3));
  if (std::fabs(Dot(a1, a2)) <= slack && std::fabs(Dot(a2, a3)) <= slack && std::fabs(Dot(a3, a1)) <= slack &&
      std::fabs(l1 - l2) <= slack && std::fabs(l2 - l3) <= slack && std::fabs(l3 - l1) <= slack)
    return ApplyToDirection(m, n);
  // The columns of the inverse transpose, each times the determinant.
  const auto [direction, det] = CarryByCofactors(a1, a2, a3, n);
  // A frame flattened onto a plane (one zero axis) still has faces that lie
  // in that plane: the cofactors give their normal, and (0, 0, 0) for faces
  // flattened to a line. Nothing says which side is outer there.
  if (det == 0.0) return direction;
  // The inverse transpose times |det|^(2/3), which for a frame s * Q (Q
  // orthogonal) is s * Q itself: the length stays what the axes would give
  // a frame of the same volume. Dividing by det keeps the normal on the
  // object's outer side when the frame mirrors it.
  const double scale = std::copysign(c / std::cbrt(std::fabs(det)), det);
  const Vector3 out = direction * scale;
  if (std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z)) return out;
  // A frame flattened almost to nothing while huge along its other axes:
  // that length lies beyond the doubles, the direction alone does not.
  return det > 0.0 ? direction : -direction;
}

double VectorAngle(const Vector3& a, const Vector3& b) {
  const double g = Dot(a, a) * Dot(b, b);
  if (!std::isnormal(g)) {
    // Squares past the range of doubles, or lost below it: the angle of
    // the two directions, which is what the formula measures. Zero vectors
    // keep their pi/2.
    Vector3 ua, ub;
    NormalizedCopy(ua, a);
    NormalizedCopy(ub, b);
    if (mvgeo::Finite(ua) && mvgeo::Finite(ub)) {
      if (ua == Vector3{} || ub == Vector3{}) return std::acos(0.0);
      return VectorAngle(ua, ub);
    }
  }
  const double h = (g != 0.0) ? 1.0 / g : 0.0;
  const double c = std::sqrt(h) * Dot(a, b);
  if (c >= 1.0) return 0.0;
  if (c <= -1.0) return SinglePrecisionPi;
  return std::acos(c);
}

hostapi::Text CounterText(int32_t value) {
  hostapi::Text text;
  Txt_FromInt(value, text.get());
  return text;
}

// ===== Small host helpers ===================================================

int32_t InputCode(const HSettings* message) {
  if (message == nullptr) return 0;
  const HVariant* value = Cfg_FindValue(message, hostapi::InputChannelKey);
  return value ? Var_GetInt(value) : 0;
}

void SetWorkPlaneObjectToWorld(HDoc* doc) {
  if (doc == nullptr) return;
  HNode* workPlane = Snap_WorkPlaneObject(doc);
  if (workPlane == nullptr) return;
  const HMat identity = ToHost(Matrix4x3::Identity());
  Obj_SetGlobalMatrix(workPlane, &identity);
}

void WriteViewParamInt(HView* view, int32_t paramId, int32_t value) {
  if (view == nullptr) return;
  hostapi::Variant variant;
  // The read only primes the variant; an unread parameter is written anyway.
  Node_ReadParamById(view, paramId, variant.get());
  Var_SetInt(variant.get(), value);
  const hostapi::DescId id(paramId);
  Node_WriteParam(view, id.get(), variant.get(), hostapi::ParamWriteFlags);
}

void SetViewDrawReal(HView* view, int32_t id, double value) {
  hostapi::Variant v;
  Var_SetFloat(v.get(), value);
  View_SetDrawParam(view, id, v.get());
}

void SetViewDrawInt(HView* view, int32_t id, int32_t value) {
  hostapi::Variant v;
  Var_SetInt(v.get(), value);
  View_SetDrawParam(view, id, v.get());
}

void UseHelperTransform(HView* view, HDrawCtx* ctx) {
  const HMat helper = View_HelperMatrix(ctx);
  View_SetTransform(view, nullptr, &helper);
}

void SwitchOffGridOverride(HDoc* doc) {
  if (doc == nullptr) return;
  WriteViewParamInt(Doc_CurrentView(doc), hostapi::ViewParam_GridOverride, 0);
}

HNode* RunObjectCommand(int32_t command, HDoc* doc, HNode* object, HSettings* options, HArray* objects) {
  constexpr int32_t kCommandMode = 0;
  HCommandRecord record{};
  record.command = command;
  record.mode = kCommandMode;
  record.doc = doc;
  record.object = object;
  record.options = options;
  record.objects = objects;
  const bool ok = Sys_RunObjectCommand(&record);
  HNode* product = nullptr;
  if (record.result != nullptr) {
    for (int32_t i = 0, n = Arr_Count(record.result); i < n; ++i) {
      HNode* item = Arr_At(record.result, i);
      if (item == nullptr) continue;
      if (ok && product == nullptr) product = item;
      else Node_FreeAndClear(&item);
    }
    Cmd_FreeResult(&record.result);
  }
  return product;
}

HNode* JoinHierarchy(HNode* first) {
  if (first == nullptr) return nullptr;
  HostArray array;
  if (array.get() == nullptr) return nullptr;
  Arr_Append(array.get(), first);
  MVTOOL().CollectHierarchy(Node_FirstChild(first), nullptr, array.get());
  hostapi::Settings options;
  Cfg_SetBool(options.get(), CmdParam_Join, true);
  return RunObjectCommand(Cmd_JoinObjects, nullptr, nullptr, options.get(), array.get());
}

namespace {

/// A box (centre ± half, in an object's own coordinates) whose every
/// point stays finite when `global` carries it to the world. Each world
/// coordinate is a sum of products, and each rounded product and sum grows
/// monotonically with each of the box's coordinates, so its corners bound
/// every point inside.
bool WorldBoxFinite(const Matrix4x3& global, const Vector3& centre, const Vector3& half) {
  if (!mvgeo::Finite(centre) || !mvgeo::Finite(half)) return false;
  for (int corner = 0; corner < 8; ++corner) {
    const Vector3 p{centre.x + ((corner & 1) != 0 ? half.x : -half.x),
                    centre.y + ((corner & 2) != 0 ? half.y : -half.y),
                    centre.z + ((corner & 4) != 0 ? half.z : -half.z)};
    if (!mvgeo::Finite(p) || !mvgeo::Finite(ApplyToPoint(global, p))) return false;
  }
  return true;
}

/// Whether every point within `reach` of the origin along each axis (in an
/// object's own coordinates) stays finite when `global` carries it to the
/// world. A world coordinate of such a point is off + x v1 + y v2 + z v3,
/// summed as ApplyToPoint sums it; rounding is monotonic and symmetric, so
/// its size is at most the same sum of |off| and reach times each |axis
/// component|, and that bound being finite is enough.
bool ReachStaysFinite(const Matrix4x3& global, double reach) {
  if (!std::isfinite(reach)) return false;
  const auto bound = [reach](double off, double a1, double a2, double a3) {
    return std::fabs(off) + reach * std::fabs(a1) + reach * std::fabs(a2) + reach * std::fabs(a3);
  };
  const Vector3& o = global.off;
  const Vector3 &a = global.v1, &b = global.v2, &c = global.v3;
  return std::isfinite(bound(o.x, a.x, b.x, c.x)) && std::isfinite(bound(o.y, a.y, b.y, c.y)) &&
         std::isfinite(bound(o.z, a.z, b.z, c.z));
}

}  // namespace

bool MeshStaysFinite(HNode* shape, const Matrix4x3& global, double reach) {
  if (!mvgeo::Finite(global.off) || !mvgeo::Finite(global.v1) || !mvgeo::Finite(global.v2) ||
      !mvgeo::Finite(global.v3))
    return false;
  if (shape == nullptr) return true;
  // The mesh's bounds lie within the reach, so when every point within it
  // stays finite the bounds' corners do too; only a reach that the world
  // matrix carries past the doubles (an unknown one is infinite) needs the
  // mesh itself.
  if (ReachStaysFinite(global, reach)) return true;
  return WorldBoxFinite(global, FromHost(Obj_BoundsCenter(shape)), FromHost(Obj_BoundsRadius(shape)));
}

// ===== MVTOOL ===============================================================

namespace {

void Append(hostapi::Text& text, const hostapi::Text& more) {
  Txt_Insert(text.get(), text.length(), more.get());
}

void Append(hostapi::Text& text, const char* more) { Append(text, hostapi::Text(more)); }

/// A real as the host formats it for the console: free digits, no exponent,
/// fill character '0'.
hostapi::Text RealText(double value) {
  constexpr int32_t kFreeDigits = -1;
  constexpr int32_t kFillZero = '0';
  hostapi::Text text;
  Txt_FromFloat(value, kFreeDigits, kFreeDigits, false, kFillZero, text.get());
  return text;
}

}  // namespace

MVTOOL::~MVTOOL() = default;

void MVTOOL::PrintVector(hostapi::Text label, Vector3 v) const {
  hostapi::Text line;
  const struct {
    const char* suffix;
    double value;
  } parts[] = {{".x=", v.x}, {".y=", v.y}, {".z=", v.z}};
  bool first = true;
  for (const auto& part : parts) {
    if (!first) Append(line, " ");
    first = false;
    Append(line, label);
    Append(line, part.suffix);
    Append(line, RealText(part.value));
  }
  Sys_PrintLine(line.get());
}

bool MVTOOL::PullSnapSettings(HDoc* doc, HSettings* settings) const {
  // Without a document or settings there is nothing to mirror; the pull
  // still never refuses.
  if (doc == nullptr || settings == nullptr) return true;
  hostapi::Settings host;
  Snap_CopySettings(doc, SnapSettingsOfDocument, host.get());

  Cfg_SetBool(settings, ToolSnapEnable, Cfg_GetBool(host.get(), hostapi::SnapSetting_Enable, false));
  int32_t snapType = SnapType3D;
  switch (Cfg_GetInt(host.get(), hostapi::SnapSetting_SnapTypeMirror, HostSnapTypeAuto)) {
    case HostSnapTypeAuto:
      snapType = SnapTypeAuto;
      break;
    case HostSnapType2D:
      snapType = SnapType2D;
      break;
    default:
      break;
  }
  Cfg_SetInt(settings, ToolSnapType, snapType);
  Cfg_SetInt(settings, ToolSnapRadius, SnapRadiusFromHost(Cfg_GetFloat(host.get(), hostapi::SnapSetting_Radius, std::nan(""))));
  Cfg_SetBool(settings, ToolQuantizeEnable,
              Cfg_GetBool(host.get(), hostapi::SnapSetting_QuantizeEnable, false));
  for (const SnapFlagRow& row : SnapFlagTable)
    Cfg_SetBool(settings, row.toolFlag, Snap_ModeIsOn(doc, row.hostMode));
  return true;
}
