// The tool core: value types, the vector and matrix basics, and MVTOOL,
// the stateless class whose operations every tool calls.
//
// Index
//   1. Vector3 and Matrix4x3 (layout-compatible with the host's HVec3/HMat)
//   2. Vector and matrix basics
//   3. Small host helpers shared by the tool contract
//   4. PlanePickFields: the work-plane pick state of every tool that has one
//   5. MVTOOL
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostapi/abi.h"
#include "hostapi/values.h"

// ===== 1. Value types =======================================================

/// Three doubles in host units: a position, a size or a direction.
struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

/// An offset followed by three axes. A point p maps to
/// off + p.x * v1 + p.y * v2 + p.z * v3; a direction maps without the offset.
/// A work plane uses v2 as its normal.
struct Matrix4x3 {
  Vector3 off{0.0, 0.0, 0.0};
  Vector3 v1{1.0, 0.0, 0.0};
  Vector3 v2{0.0, 1.0, 0.0};
  Vector3 v3{0.0, 0.0, 1.0};

  static constexpr Matrix4x3 Identity() { return Matrix4x3{}; }
};

static_assert(sizeof(Vector3) == sizeof(HVec3) && offsetof(Vector3, y) == offsetof(HVec3, y) &&
              offsetof(Vector3, z) == offsetof(HVec3, z));
static_assert(sizeof(Matrix4x3) == sizeof(HMat) && offsetof(Matrix4x3, v1) == offsetof(HMat, v1) &&
              offsetof(Matrix4x3, v2) == offsetof(HMat, v2) &&
              offsetof(Matrix4x3, v3) == offsetof(HMat, v3));

inline HVec3 ToHost(const Vector3& v) { return HVec3{v.x, v.y, v.z}; }
inline Vector3 FromHost(const HVec3& v) { return Vector3{v.x, v.y, v.z}; }
inline HMat ToHost(const Matrix4x3& m) { return HMat{ToHost(m.off), ToHost(m.v1), ToHost(m.v2), ToHost(m.v3)}; }
inline Matrix4x3 FromHost(const HMat& m) {
  return Matrix4x3{FromHost(m.off), FromHost(m.v1), FromHost(m.v2), FromHost(m.v3)};
}

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(const Vector3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vector3 operator*(double s, const Vector3& a) { return a * s; }
inline bool operator==(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline bool operator==(const Matrix4x3& a, const Matrix4x3& b) {
  return a.off == b.off && a.v1 == b.v1 && a.v2 == b.v2 && a.v3 == b.v3;
}

/// M applied to the point p.
inline Vector3 ApplyToPoint(const Matrix4x3& m, const Vector3& p) {
  return m.off + p.x * m.v1 + p.y * m.v2 + p.z * m.v3;
}
/// M's axes applied to the direction d (no offset).
inline Vector3 ApplyToDirection(const Matrix4x3& m, const Vector3& d) {
  return d.x * m.v1 + d.y * m.v2 + d.z * m.v3;
}

// ===== 2. Vector and matrix basics ==========================================

/// Pi in single precision: what the angle of two opposite vectors reads.
constexpr double SinglePrecisionPi = 3.1415927410125732;

/// Scales v to length 1. A length of exactly 0 leaves v unchanged; a
/// not-a-number length counts as non-zero.
void NormalizeVector(Vector3& v);
/// dst := src scaled to length 1, or (0, 0, 0) for a zero-length source.
Vector3& NormalizedCopy(Vector3& dst, const Vector3& src);
/// out := A · B, so that out(p) = A(B(p)). out may alias A or B.
Matrix4x3& MultiplyMatrix(Matrix4x3& out, const Matrix4x3& a, const Matrix4x3& b);
/// out := the inverse of M, so that out(M(p)) = p; the identity when the
/// determinant of M's axes is exactly 0 (a not-a-number one is not 0).
Matrix4x3& InvertMatrix(Matrix4x3& out, const Matrix4x3& m);
/// The angle between a and b in radians, 0 to pi; pi/2 when either is zero.
double VectorAngle(const Vector3& a, const Vector3& b);
/// The decimal text of an integer, by the host's conversion.
hostapi::Text CounterText(int32_t value);

// ===== 3. Small host helpers ================================================

/// The key or button code under 'ipca' of an input message (0 when absent).
int32_t InputCode(const HSettings* message);
/// Gives the document's work-plane object the identity as global matrix.
void SetWorkPlaneObjectToWorld(HDoc* doc);
/// Writes an integer to a parameter of a view the way every view parameter
/// is written: read into a variant, set, written back with flags 4.
void WriteViewParamInt(HView* view, int32_t paramId, int32_t value);
/// View parameter 1081 (grid override) of the document's active view := 0.
void SwitchOffGridOverride(HDoc* doc);

// ===== 4. PlanePickFields ===================================================

/// The work-plane pick by clicks (command 2018): the same four fields in
/// every tool that has one.
struct PlanePickFields {
  int32_t PlanePickActive = 0;  ///< clicks define the work plane instead of drawing
  int32_t PlanePicked = 0;      ///< a work plane was picked from the scene
  int32_t PlanePickState = 0;   ///< progress of the pick: 0, 1 or 2 points taken
  Vector3 PlanePoints[3] = {};  ///< the points clicked during the pick

  void Clear() { *this = PlanePickFields{}; }
};

// ===== 5. MVTOOL ============================================================

/// The tool core. It holds no data; a caller makes one on its stack where it
/// uses the shared operations.
class MVTOOL {
 public:
  MVTOOL() = default;
  MVTOOL(const MVTOOL&) = default;
  MVTOOL& operator=(const MVTOOL&) = default;
  virtual ~MVTOOL();

  /// One console line "<label>.x=<x> <label>.y=<y> <label>.z=<z>". Kept for
  /// debugging; nothing in the module calls it.
  virtual void PrintVector(hostapi::Text label, Vector3 v) const;

  /// Copies the host's snap settings of the document into the tool
  /// settings: enable, snap type, radius, quantising and the thirteen mode
  /// flags of the SnapFlagTable. Always true.
  bool PullSnapSettings(HDoc* doc, HSettings* settings) const;
};
