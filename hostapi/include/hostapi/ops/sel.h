// Host operations: sel. Append only; never insert or reorder.
#pragma once

// These operations work on the HSelection returned by Obj_NgonDataOf, Obj_Call520 or Obj_Call840.
// NgonData_NextEdge takes max as an int32_t bound, writes seg, first and last through out
// pointers, and returns a bool. NgonData_IsValid returns an int32_t rather than a bool.
#define HOSTAPI_SEL_OPS(X)                                                                  \
  X(sel, NgonData_IsValid, int32_t, (HSelection * sel), (sel))                             \
  X(sel, NgonData_AddEdge, bool, (HSelection * sel, int32_t index), (sel, index))          \
  X(sel, NgonData_Call40, bool, (HSelection * sel, int32_t from, int32_t to), (sel, from, to)) \
  X(sel, NgonData_Call56, bool, (HSelection * sel), (sel))                                 \
  X(sel, NgonData_NextEdge, bool, (HSelection * sel, int32_t* seg, int32_t max, int32_t* first, int32_t* last), (sel, seg, max, first, last)) \
  X(sel, NgonData_IsSelected, bool, (HSelection * sel, int32_t index), (sel, index))
