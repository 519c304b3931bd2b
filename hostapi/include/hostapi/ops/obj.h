// Host operations: obj. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_OBJ_OPS(X)                                                                  \
  X(obj, Obj_New, HNode*, (int32_t type), (type))                                          \
  X(obj, Obj_GetGlobalMatrix, HMat, (HNode * o), (o))                                      \
  X(obj, Obj_SetGlobalMatrix, void, (HNode * o, const HMat* m), (o, m))
