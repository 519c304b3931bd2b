// Host operations: ngon (a host library). Append only; never insert or reorder.
#pragma once

#define HOSTAPI_NGON_OPS(X)                                                                 \
  X(ngon, Ngon_Call96, int32_t, (HNgonTable * table, int32_t polygon, int32_t hint), (table, polygon, hint))
