// Small vector and matrix helpers for the host's geometry (views, meshes,
// snapping). Matrices are HMat: offset plus three axes, p -> off + x*v1 + y*v2 + z*v3.
#pragma once

#include <cmath>
#include <optional>

#include "hostapi/abi.h"

namespace host::geo {

inline HVec3 operator+(HVec3 a, HVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline HVec3 operator-(HVec3 a, HVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline HVec3 operator-(HVec3 a) { return {-a.x, -a.y, -a.z}; }
inline HVec3 operator*(HVec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline HVec3 operator*(double s, HVec3 a) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(HVec3 a, HVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline HVec3 cross(HVec3 a, HVec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(HVec3 a) { return std::sqrt(dot(a, a)); }
/// Unit vector; a zero (or non-finite) vector stays zero.
inline HVec3 normalized(HVec3 a) {
  double l = length(a);
  if (!(l > 0.0) || !std::isfinite(l)) return {0, 0, 0};
  return a * (1.0 / l);
}
inline bool finite(HVec3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
inline bool finite(const HMat& m) { return finite(m.off) && finite(m.v1) && finite(m.v2) && finite(m.v3); }

inline HMat identity() { return HMat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }

inline HVec3 apply(const HMat& m, HVec3 p) { return m.off + m.v1 * p.x + m.v2 * p.y + m.v3 * p.z; }
inline HVec3 applyDir(const HMat& m, HVec3 p) { return m.v1 * p.x + m.v2 * p.y + m.v3 * p.z; }
inline HMat multiply(const HMat& a, const HMat& b) {
  return {apply(a, b.off), applyDir(a, b.v1), applyDir(a, b.v2), applyDir(a, b.v3)};
}
/// Inverse of an affine frame, or nothing when it has none that doubles
/// hold: axes of no length or in one plane, or an inverse too large. It is
/// worked out from the axes' directions and lengths (measured without
/// squaring) rather than from the determinant, which leaves the doubles for
/// frames that do invert: axes of length 1e110 (a determinant of 1e330) or
/// 1e-300 (1e-900) have inverses of length 1e-110 and 1e300.
inline std::optional<HMat> inverse(const HMat& m) {
  if (!finite(m)) return std::nullopt;
  HVec3 u[3] = {m.v1, m.v2, m.v3};
  double len[3];
  for (int i = 0; i < 3; ++i) {
    len[i] = std::hypot(u[i].x, u[i].y, u[i].z);
    if (!(len[i] > 0.0)) return std::nullopt;
    u[i] = {u[i].x / len[i], u[i].y / len[i], u[i].z / len[i]};
  }
  const double det = dot(u[0], cross(u[1], u[2]));
  if (det == 0.0) return std::nullopt;
  // Rows of the unit axes' inverse; the frame's rows are these, each over
  // its axis's length.
  HVec3 w[3] = {cross(u[1], u[2]), cross(u[2], u[0]), cross(u[0], u[1])};
  HVec3 r[3];
  double off[3];
  for (int i = 0; i < 3; ++i) {
    w[i] = {w[i].x / det, w[i].y / det, w[i].z / det};
    r[i] = {w[i].x / len[i], w[i].y / len[i], w[i].z / len[i]};
    off[i] = -(dot(w[i], m.off) / len[i]);
  }
  // The rows form the inverse; its axes are its columns.
  const HMat inv{
      {off[0], off[1], off[2]}, {r[0].x, r[1].x, r[2].x}, {r[0].y, r[1].y, r[2].y}, {r[0].z, r[1].z, r[2].z}};
  if (!finite(inv)) return std::nullopt;
  return inv;
}

struct Box {
  HVec3 min{0, 0, 0};
  HVec3 max{0, 0, 0};
  bool empty = true;
  void add(HVec3 p) {
    if (empty) {
      min = max = p;
      empty = false;
      return;
    }
    min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
    max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
  }
  HVec3 center() const { return (min + max) * 0.5; }
  HVec3 half() const { return (max - min) * 0.5; }
};

/// Ray-triangle intersection (Moeller-Trumbore, both faces). Answers the ray
/// parameter t >= 0 of the hit, or a negative value for none.
inline double rayTriangle(HVec3 o, HVec3 d, HVec3 a, HVec3 b, HVec3 c) {
  const HVec3 e1 = b - a, e2 = c - a;
  const HVec3 p = cross(d, e2);
  const double det = dot(e1, p);
  const double scale = length(e1) * length(e2) * length(d);
  if (!(std::fabs(det) > 1e-12 * scale)) return -1.0;
  const double inv = 1.0 / det;
  const HVec3 s = o - a;
  const double u = dot(s, p) * inv;
  if (u < -1e-9 || u > 1.0 + 1e-9) return -1.0;
  const HVec3 q = cross(s, e1);
  const double v = dot(d, q) * inv;
  if (v < -1e-9 || u + v > 1.0 + 1e-9) return -1.0;
  const double t = dot(e2, q) * inv;
  return t >= 0.0 ? t : -1.0;
}

}  // namespace host::geo
