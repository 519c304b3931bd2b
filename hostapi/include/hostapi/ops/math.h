// Host operations: math. Append only; never insert or reorder.
#pragma once

// These helpers take and return HVec3 and HMat by value. The exception is Math_MatrixToAngles,
// which reads its matrix through a const pointer. Math_AnglesToMatrix and Math_MatrixToAngles each
// take an int32_t order argument alongside the angles.
#define HOSTAPI_MATH_OPS(X)                                                                 \
  X(math, Math_AxisXRotation, HMat, (double a), (a))                                       \
  X(math, Math_AxisYRotation, HMat, (double a), (a))                                       \
  X(math, Math_AxisZRotation, HMat, (double a), (a))                                       \
  X(math, Math_DiagonalMatrix, HMat, (HVec3 s), (s))                                       \
  X(math, Math_DirToAngles, HVec3, (HVec3 d), (d))                                         \
  X(math, Math_AnglesToMatrix, HMat, (HVec3 hpb, int32_t order), (hpb, order))            \
  X(math, Math_MatrixToAngles, HVec3, (const HMat* m, int32_t order), (m, order))          \
  X(math, Math_OffsetFromLine, HVec3, (HVec3 base, HVec3 dir, HVec3 p), (base, dir, p))
