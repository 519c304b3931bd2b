// Host operations: arr. Append only; never insert or reorder.
#pragma once

// Five operations on HArray handles: create, append, indexed read, count and release. Arr_Free
// takes the address of the caller's HArray pointer rather than the pointer itself.
#define HOSTAPI_ARR_OPS(X)                                                                  \
  X(arr, Arr_New, HArray*, (), ())                                                         \
  X(arr, Arr_Append, void, (HArray * a, HNode* n), (a, n))                                 \
  X(arr, Arr_At, HNode*, (const HArray* a, int32_t i), (a, i))                             \
  X(arr, Arr_Count, int32_t, (const HArray* a), (a))                                       \
  X(arr, Arr_Free, void, (HArray * *a), (a))
