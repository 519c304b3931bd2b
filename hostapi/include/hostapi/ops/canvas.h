// Host operations: canvas (a host library). Append only; never insert or reorder.
#pragma once

#define HOSTAPI_CANVAS_OPS(X)
