// Small geometry shared by the work-plane, snapping, measuring and feedback
// services: exact quarter turns, plane coordinates, projection-kind classes
// and finiteness checks.
//
// Index
//   1. Quarter turns
//   2. Plane coordinates
//   3. Projection kinds
//   4. Finiteness
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "hostapi/calls.h"
#include "core/mvhostids.h"
#include "core/mvtool.h"

namespace mvgeo {

/// The object's world matrix, as the host holds it.
inline Matrix4x3 GlobalOf(HNode* object) { return FromHost(Obj_GetGlobalMatrix(object)); }
/// The inverse of m (InvertMatrix's), by value.
inline Matrix4x3 Inverse(const Matrix4x3& m) {
  Matrix4x3 out;
  return InvertMatrix(out, m);
}

// ===== 1. Quarter turns =====================================================
//
// The frames turned by a quarter turn about a world axis, written out
// exactly. The host's Math_Axis?Rotation(+-pi/2) give the same matrices up
// to cos(pi/2) = 6e-17; the exact ones keep a plane's axes clean so that
// points in the plane keep a height of exactly 0.

/// Math_AxisXRotation(+pi/2): axes (1,0,0), (0,0,-1), (0,1,0).
inline Matrix4x3 TurnXPlus() { return Matrix4x3{{0, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}}; }
/// Math_AxisXRotation(-pi/2): axes (1,0,0), (0,0,1), (0,-1,0).
inline Matrix4x3 TurnXMinus() { return Matrix4x3{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}}; }
/// Math_AxisYRotation(+pi/2): axes (0,0,1), (0,1,0), (-1,0,0).
inline Matrix4x3 TurnYPlus() { return Matrix4x3{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}; }
/// Math_AxisZRotation(+pi/2): axes (0,-1,0), (1,0,0), (0,0,1).
inline Matrix4x3 TurnZPlus() { return Matrix4x3{{0, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}}; }
/// Math_AxisZRotation(-pi/2): axes (0,1,0), (-1,0,0), (0,0,1).
inline Matrix4x3 TurnZMinus() { return Matrix4x3{{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}; }

/// The host's turn about Y by `angle` (Math_AxisYRotation), with each
/// sine or cosine that lies within the angle's own rounding of 0 made
/// exactly 0. A quarter turn in radians is never exact (cos(pi/2) comes out
/// 6e-17), and a frame carried by a plane whose axes differ in length by
/// 1e10 or more turns that rounding into a visible tilt: on a plane scaled
/// (1e16, 1, 1) a turn of 90 degrees would lay the shape's axes 31 degrees
/// off the plane's. The bound is a few units in the last place of the angle
/// (as a value typed in degrees and converted holds it), never more than
/// 2^-27, below which the partner's cosine is exactly 1; any other angle
/// turns as the host turns it.
inline Matrix4x3 TurnAboutY(double angle) {
  constexpr double kAngleRoundingUlps = 4.0;
  constexpr double kLargestCleanedTerm = 0x1p-27;
  Matrix4x3 m = FromHost(Math_AxisYRotation(angle));
  const double ulp = std::fabs(std::nextafter(angle, INFINITY) - angle);
  const double bound = std::min(kAngleRoundingUlps * ulp, kLargestCleanedTerm);
  for (Vector3* axis : {&m.v1, &m.v3})
    for (double* c : {&axis->x, &axis->z})
      if (std::fabs(*c) <= bound) *c = 0.0;
  return m;
}

/// The bound below which a component of a turn's axis, relative to the
/// axis's largest, is rounding when the turn was rebuilt from angles read
/// back from a frame (atan2's multiples of a quarter turn, at most 2 pi):
/// four units in the last place of 2 pi.
inline constexpr double kReadBackTurnRounding = 0x1p-48;

/// m with each axis component within kReadBackTurnRounding of that axis's
/// largest made exactly 0: a turn by whole quarter turns rebuilt from its
/// angles (a mirrored preset turned over by half a turn about X, its
/// heading read back) lies exactly on the frame's axes again, as
/// TurnAboutY leaves it. Any other turn keeps its components.
inline Matrix4x3 ReadBackQuarterTurnsExact(Matrix4x3 m) {
  for (Vector3* axis : {&m.v1, &m.v2, &m.v3}) {
    const double bound =
        kReadBackTurnRounding * std::max({std::fabs(axis->x), std::fabs(axis->y), std::fabs(axis->z)});
    for (double* c : {&axis->x, &axis->y, &axis->z})
      if (std::fabs(*c) <= bound) *c = 0.0;
  }
  return m;
}

/// M · R, keeping M's offset (R has none).
inline Matrix4x3 Turned(const Matrix4x3& m, const Matrix4x3& r) {
  Matrix4x3 out;
  MultiplyMatrix(out, m, r);
  return out;
}

/// M with its offset set to 0.
inline Matrix4x3 AxesOnly(Matrix4x3 m) {
  m.off = Vector3{};
  return m;
}

// ===== 2. Plane coordinates =================================================

/// p through the inverse of the plane's axes only (the offset plays no part).
inline Vector3 ToPlaneAxes(const Matrix4x3& plane, const Vector3& p) {
  Matrix4x3 inv;
  InvertMatrix(inv, AxesOnly(plane));
  return ApplyToPoint(inv, p);
}

/// |v| by the module's one scaled length (no overflow past 1.34e154).
inline double Length(const Vector3& v) { return VectorLength(v); }

// ===== 3. Projection kinds ==================================================

/// Views along the X axis (right and left).
inline bool AlongX(int32_t kind) {
  return kind == hostids::Projection_Right || kind == hostids::Projection_Left;
}
/// Views along the Z axis (front and back).
inline bool AlongZ(int32_t kind) {
  return kind == hostids::Projection_Front || kind == hostids::Projection_Back;
}
/// Views along the Y axis (top and bottom).
inline bool AlongY(int32_t kind) {
  return kind == hostids::Projection_Top || kind == hostids::Projection_Bottom;
}
/// The flat side views 2 to 8 (the isometric view counts as one).
inline bool FlatSideView(int32_t kind) {
  return kind >= hostids::Projection_Right && kind <= hostids::Projection_Isometric;
}
/// The axonometric views 8 to 11.
inline bool Axonometric(int32_t kind) {
  return kind >= hostids::Projection_Isometric && kind <= hostids::Projection_LastAxonometric;
}

/// The projection kind of a view; -1 (no special treatment) without one.
int32_t ProjectionOf(HView* view);

// ===== 4. Finiteness ========================================================

inline bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(const Matrix4x3& m) { return Finite(m.off) && Finite(m.v1) && Finite(m.v2) && Finite(m.v3); }

/// A pixel coordinate truncated toward zero. Values that are not finite or
/// lie beyond the int32 range (never a real cursor) are pinned to 0 and the
/// range ends, so the conversion is always defined.
inline int32_t TruncToPixel(double v) {
  constexpr double kLow = -2147483648.0;
  constexpr double kHigh = 2147483647.0;
  if (!std::isfinite(v)) return 0;
  const double t = std::trunc(v);
  if (t <= kLow) return INT32_MIN;
  if (t >= kHigh) return INT32_MAX;
  return static_cast<int32_t>(t);
}

}  // namespace mvgeo
