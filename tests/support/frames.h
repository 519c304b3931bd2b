// Frames for the tests and the fuzz oracle, on the host's vector helpers
// and independent of the module: turns by heading, pitch and bank, diagonal
// scales, frames moved to a point, frames composed, and the tool frame of a
// work plane. Matrices are HMat: p -> off + x v1 + y v2 + z v3.
//
// Lengths are taken without squaring, so that axes of 1e-300 to 1e300 keep
// their lengths and directions; a point is its offset plus its part along
// the axes, added last, so that a point near a far origin keeps what the
// sum holds.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "geom/vecmath.h"
#include "hostapi/abi.h"

namespace mvtest::frames {

// ===== Vectors ==============================================================

inline HVec3 Add(const HVec3& a, const HVec3& b) { return host::geo::operator+(a, b); }
inline HVec3 Sub(const HVec3& a, const HVec3& b) { return host::geo::operator-(a, b); }
inline HVec3 Mul(const HVec3& a, double s) { return host::geo::operator*(a, s); }
inline double Dot(const HVec3& a, const HVec3& b) { return host::geo::dot(a, b); }
inline HVec3 Cross(const HVec3& a, const HVec3& b) { return host::geo::cross(a, b); }
/// The length, without squaring.
inline double Norm(const HVec3& a) { return std::hypot(a.x, a.y, a.z); }
inline HVec3 Unit(const HVec3& a) { return Mul(a, 1.0 / Norm(a)); }
/// A set of points, for the distance from any point to the nearest of them.
///
/// The same distance as measuring every point of the set, found without
/// measuring most of them: the set is walked in order of x outward from the
/// point's own x, and a walk stops where the x distance alone exceeds the
/// nearest length found (a length is never below its largest component, as
/// computed too). Tests compare meshes of thousands of points in every row,
/// under the sanitizers. A point or a set with an x off the doubles is
/// measured against every point.
class NearestPoints {
 public:
  explicit NearestPoints(const std::vector<HVec3>& points) : byX_(points) {
    ordered_ = std::all_of(byX_.begin(), byX_.end(), [](const HVec3& q) { return std::isfinite(q.x); });
    if (ordered_) std::sort(byX_.begin(), byX_.end(), [](const HVec3& l, const HVec3& r) { return l.x < r.x; });
  }

  /// The distance from p to the nearest point; infinity for an empty set.
  double distance(const HVec3& p) const {
    double best = INFINITY;
    const HVec3* const first = byX_.data();
    const HVec3* const last = first + byX_.size();
    if (!ordered_ || !std::isfinite(p.x)) {
      for (const HVec3* q = first; q != last; ++q) best = std::min(best, Norm(Sub(p, *q)));
      return best;
    }
    const HVec3* const at = std::lower_bound(first, last, p.x, [](const HVec3& q, double x) { return q.x < x; });
    for (const HVec3* q = at; q != last && !(q->x - p.x > best); ++q) best = std::min(best, Norm(Sub(p, *q)));
    for (const HVec3* q = at; q != first && !(p.x - q[-1].x > best);) {
      --q;
      best = std::min(best, Norm(Sub(p, *q)));
    }
    return best;
  }

 private:
  std::vector<HVec3> byX_;
  bool ordered_ = false;
};

/// The largest distance from a point of `a` to the nearest point of `b`.
inline double Farthest(const std::vector<HVec3>& a, const std::vector<HVec3>& b) {
  if (a.empty()) return 0;
  const NearestPoints in(b);
  double worst = 0;
  for (const HVec3& p : a) worst = std::max(worst, in.distance(p));
  return worst;
}

// ===== Frames ===============================================================

inline HMat Identity() { return host::geo::identity(); }
inline HMat Diagonal(double x, double y, double z) { return {{0, 0, 0}, {x, 0, 0}, {0, y, 0}, {0, 0, z}}; }

/// p along the frame's axes, its offset left out.
inline HVec3 Linear(const HMat& m, const HVec3& p) { return host::geo::applyDir(m, p); }
/// The world point of p in the frame.
inline HVec3 Apply(const HMat& m, const HVec3& p) { return Add(m.off, Linear(m, p)); }
/// a after b: b's frame carried by a.
inline HMat Compose(const HMat& a, const HMat& b) {
  return {Apply(a, b.off), Linear(a, b.v1), Linear(a, b.v2), Linear(a, b.v3)};
}
/// m with its origin at `to`.
inline HMat Moved(HMat m, const HVec3& to) {
  m.off = to;
  return m;
}

/// Turns by an angle in degrees about one world axis, the way the host
/// turns by heading (y), pitch (x) and bank (z).
inline HMat AboutY(double degrees) {
  const double r = degrees * (std::numbers::pi / 180.0), c = std::cos(r), s = std::sin(r);
  return {{0, 0, 0}, {c, 0, -s}, {0, 1, 0}, {s, 0, c}};
}
inline HMat AboutX(double degrees) {
  const double r = degrees * (std::numbers::pi / 180.0), c = std::cos(r), s = std::sin(r);
  return {{0, 0, 0}, {1, 0, 0}, {0, c, s}, {0, -s, c}};
}
inline HMat AboutZ(double degrees) {
  const double r = degrees * (std::numbers::pi / 180.0), c = std::cos(r), s = std::sin(r);
  return {{0, 0, 0}, {c, s, 0}, {-s, c, 0}, {0, 0, 1}};
}
/// A turn by heading, pitch and bank in degrees, applied bank first.
inline HMat Turn(double h, double p, double b) { return Compose(AboutY(h), Compose(AboutX(p), AboutZ(b))); }

// ===== The tool frame of a work plane =======================================

/// The tool frame of a work plane's world matrix: its origin and its axes 1
/// and 3, with axis 2 replaced by its part along the unit normal of the
/// plane axes 1 and 3 span. A plane object turned inside an unevenly scaled
/// parent has an axis 2 that leans off that normal; shapes must still lie
/// in the plane and stand along its normal, a height of h being h times the
/// distance between the frame's planes y = 0 and y = 1. For a plane whose
/// axis 2 already lies along the normal the frame is the plane's own, bit
/// for bit. Nothing when axes 1 and 3 span no plane or a length leaves the
/// doubles. The axes are taken at unit length before they are crossed, so
/// that axes of 1e-300 to 1e300 neither overflow nor lose the normal.
inline std::optional<HMat> ToolFrame(const HMat& plane) {
  auto unit = [](const HVec3& v, double& len) {
    len = Norm(v);
    return HVec3{v.x / len, v.y / len, v.z / len};
  };
  double l1 = 0, l2 = 0, l3 = 0;
  const HVec3 u1 = unit(plane.v1, l1), u2 = unit(plane.v2, l2), u3 = unit(plane.v3, l3);
  for (double l : {l1, l2, l3})
    if (!(l > 0) || !std::isfinite(l)) return std::nullopt;
  double ln = 0;
  const HVec3 n = unit(Cross(u1, u3), ln);
  if (!(ln > 1e-12)) return std::nullopt;
  const double along = Dot(u2, n);
  // Along the normal to the last digits: the plane's own axis.
  if (std::fabs(std::fabs(along) - 1.0) <= 1e-15) return plane;
  const double k = along * l2;
  if (!std::isfinite(k) || k == 0) return std::nullopt;
  HMat out = plane;
  out.v2 = Mul(n, k);
  return out;
}

}  // namespace mvtest::frames
