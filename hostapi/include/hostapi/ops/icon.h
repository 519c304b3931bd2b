// Host operations: icon. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_ICON_OPS(X)                                                                 \
  X(icon, Icon_Define, int32_t, (int32_t id, HBitmap* b, int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags), (id, b, x, y, w, h, flags))
