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
