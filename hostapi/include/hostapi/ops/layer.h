// Host operations: layer. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_LAYER_OPS(X)                                                               \
  X(layer, Layer_New, HNode*, (), ())
