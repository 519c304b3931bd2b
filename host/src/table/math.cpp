// Framework geometry. Rotation order 6 (heading, pitch, bank) composes as
// M = Ry(h) * Rx(p) * Rz(b); this is the one convention under which a
// direction turned into angles and back puts axis3 along the direction,
// the zero direction gives axis3 = (0, -1, 0), and a plane aligned to a
// normal n gets X = (n.z, 0, -n.x)/|...| and Y = n.
#include <cmath>

#include "scene/scene.h"
#include "table/impl.h"

namespace host::impl {

namespace {

constexpr double kHalfPiSingle = 1.5707963705062866;  // pi/2 in single precision
constexpr double kGimbalLimit = 1e-9;

HMat rotation(HVec3 a1, HVec3 a2, HVec3 a3) { return HMat{{0, 0, 0}, a1, a2, a3}; }

HVec3 applyDir(const HMat& m, const HVec3& p) {
  return {p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x, p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}

HMat compose(const HMat& a, const HMat& b) {
  return rotation(applyDir(a, b.v1), applyDir(a, b.v2), applyDir(a, b.v3));
}

HVec3 normalized(HVec3 v) {
  double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l == 0.0 ? v : HVec3{v.x / l, v.y / l, v.z / l};
}

HVec3 cross(HVec3 a, HVec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

double dot(HVec3 a, HVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

double clampedAsin(double s) {
  if (s >= 1.0) return kHalfPiSingle;
  if (s <= -1.0) return -kHalfPiSingle;
  return std::asin(s);
}

}  // namespace

HMat Math_AxisXRotation(double a) {
  double c = std::cos(a), s = std::sin(a);
  return rotation({1, 0, 0}, {0, c, -s}, {0, s, c});
}

HMat Math_AxisYRotation(double a) {
  double c = std::cos(a), s = std::sin(a);
  return rotation({c, 0, s}, {0, 1, 0}, {-s, 0, c});
}

HMat Math_AxisZRotation(double a) {
  double c = std::cos(a), s = std::sin(a);
  return rotation({c, -s, 0}, {s, c, 0}, {0, 0, 1});
}

HMat Math_DiagonalMatrix(HVec3 s) { return rotation({s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}); }

HVec3 Math_DirToAngles(HVec3 d) {
  double l = std::sqrt(d.x * d.x + d.z * d.z);
  if (l < 1e-5) return {0.0, d.y > 0 ? M_PI / 2 : -M_PI / 2, 0.0};
  double s = d.x / l;
  double heading = d.z > 0 ? -clampedAsin(s) : clampedAsin(s) + M_PI;
  return {heading, std::atan(d.y / l), 0.0};
}

HMat Math_AnglesToMatrix(HVec3 hpb, int32_t order) {
  if (order != 6) record("Math_AnglesToMatrix order " + std::to_string(order) + " treated as 6");
  return compose(Math_AxisYRotation(hpb.x), compose(Math_AxisXRotation(hpb.y), Math_AxisZRotation(hpb.z)));
}

HVec3 Math_MatrixToAngles(const HMat* m, int32_t order) {
  if (m == nullptr) fault("null matrix");
  if (order != 6) record("Math_MatrixToAngles order " + std::to_string(order) + " treated as 6");
  HVec3 a1 = normalized(m->v1), a2 = normalized(m->v2), a3 = normalized(m->v3);
  // A mirrored frame (axis3 on the other side of axis1 x axis2) has no
  // angles of its own. It is read as the rotation whose axis1 and axis3 it
  // shares, its Y axis being the mirrored one: a frame with all three axes
  // negated gives the rotation by pi about Y, so that a caller turning the
  // result over about X gets a frame hanging below the plane (rotated by pi
  // about Z), not one standing upright again.
  if (dot(cross(a1, a2), a3) < 0) a2 = cross(a3, a1);
  double sp = std::clamp(a3.y, -1.0, 1.0);
  double p = std::asin(sp);
  if (std::fabs(std::cos(p)) < kGimbalLimit) return {std::atan2(a1.z, a1.x), p, 0.0};
  return {std::atan2(-a3.x, a3.z), p, std::atan2(-a1.y, a2.y)};
}

HVec3 Math_OffsetFromLine(HVec3 base, HVec3 dir, HVec3 p) {
  double l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  if (l == 0.0) return {0, 0, 0};
  HVec3 u{dir.x / l, dir.y / l, dir.z / l};
  HVec3 d{p.x - base.x, p.y - base.y, p.z - base.z};
  double t = d.x * u.x + d.y * u.y + d.z * u.z;
  return {d.x - t * u.x, d.y - t * u.y, d.z - t * u.z};
}

}  // namespace host::impl
