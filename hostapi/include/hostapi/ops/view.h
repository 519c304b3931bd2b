// Host operations: view. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_VIEW_OPS(X)                                                                 \
  X(view, View_Projection, int32_t, (HView * view), (view))
