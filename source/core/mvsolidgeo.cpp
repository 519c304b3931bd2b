// The plane geometry helpers that the drag engine and its tools share
// (declared in mvsolid.h, namespace solidgeo): lengths, the
// product that keeps +0, and the rotations read from a frame's angles.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "hostapi/calls.h"
#include "core/mvsolid.h"

namespace solidgeo {

double Length(const Vector3& v) { return VectorLength(v); }

Matrix4x3 AxisYRotation(double angle) { return FromHost(Math_AxisYRotation(angle)); }

Matrix4x3 Product(const Matrix4x3& a, const Matrix4x3& b) {
  Matrix4x3 out;
  return MultiplyMatrix(out, a, b);
}

Matrix4x3 WithPositiveZeros(const Matrix4x3& m) { return Product(Matrix4x3::Identity(), m); }

double PlanarDistance(const Matrix4x3& plane, const Vector3& a, const Vector3& b) {
  const Matrix4x3 r = Rotation(plane);
  const Vector3 d = Local(r, b) - Local(r, a);
  return VectorLength(Vector3{d.x, 0.0, d.z});
}

/// m as the host reads its angles from: as it is, or with each axis whose
/// squares leave the range of doubles (an axis of 1e155 or 1e-160, which
/// normalising by the plain formula turns into zeros) taken at length 1
/// first. The angles are those of the axes' directions either way.
///
/// An axis 2 of no length (a free shape of no height: in a side view the
/// height click is pressed onto the plane the footprint lies in, and a
/// last digit can still put it "below") has no direction to read the bank
/// from: read as it is, the bank comes out a quarter turn or none, whatever
/// the plane's own bank, and the flat shape stands turned about axis 3 out
/// of its footprint. It takes the direction axis 3 x axis 1, which is what
/// an axis 2 of any length gives the angles (a mirrored frame's axis 2 is
/// read so too), so a flat shape is turned as one of some height is.
HMat AnglesSource(const Matrix4x3& m) {
  Matrix4x3 unit = m;
  for (Vector3* axis : {&unit.v1, &unit.v2, &unit.v3})
    if (!std::isnormal(Dot(*axis, *axis))) NormalizeVector(*axis);
  if (unit.v2 == Vector3{}) {
    Vector3 a1, a3, a2;
    NormalizedCopy(a1, unit.v1);
    NormalizedCopy(a3, unit.v3);
    NormalizedCopy(a2, Cross(a3, a1));
    if (Finite(a2)) unit.v2 = a2;
  }
  return ToHost(unit);
}

Matrix4x3 AngleRotation(const Matrix4x3& m) {
  const HMat host = AnglesSource(m);
  Matrix4x3 r = FromHost(Math_AnglesToMatrix(Math_MatrixToAngles(&host, kRotationOrderHPB), kRotationOrderHPB));
  r.off = {};
  return r;
}

Matrix4x3 OnFrameAxes(const Matrix4x3& m) {
  const auto onAxis = [](Vector3 v) {
    const double largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    const double noise = std::ldexp(largest, -40);
    for (double* c : {&v.x, &v.y, &v.z})
      if (std::fabs(*c) <= noise) *c = 0.0;
    return v;
  };
  return {m.off, onAxis(m.v1), onAxis(m.v2), onAxis(m.v3)};
}

Matrix4x3 MirroredFrame(const Matrix4x3& m) {
  const HMat host = AnglesSource(m);
  const HVec3 angles = Math_MatrixToAngles(&host, kRotationOrderHPB);
  const Vector3 lengths{Length(m.v1), Length(m.v2), Length(m.v3)};
  const Matrix4x3 turned = FromHost(Math_AnglesToMatrix(angles, kRotationOrderHPB));
  const Matrix4x3 scaled = Product(FromHost(Math_DiagonalMatrix(ToHost(lengths))),
                                   FromHost(Math_AxisXRotation(std::numbers::pi)));
  Matrix4x3 frame = Product(turned, scaled);
  frame.off = {};
  return frame;
}

}  // namespace solidgeo
