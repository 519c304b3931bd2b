// Host operations: pick (a host library). Append only; never insert or reorder.
#pragma once

#define HOSTAPI_PICK_OPS(X) \
  X(pick, Pick_NewList, HPickList*, (), ()) \
  X(pick, Pick_FreeList, void, (HPickList * *l), (l)) \
  X(pick, Pick_AtPixel, bool, (HPickList * l, HDoc* doc, HView* view, int32_t x, int32_t y, int32_t radius), (l, doc, view, x, y, radius)) \
  X(pick, Pick_Count, int32_t, (const HPickList* l), (l)) \
  X(pick, Pick_GetObject, HNode*, (const HPickList* l, int32_t i), (l, i)) \
  X(pick, Pick_GetDepth, double, (const HPickList* l, int32_t i), (l, i))
