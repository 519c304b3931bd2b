// Host operations: ray (a host library). Append only; never insert or reorder.
#pragma once

#define HOSTAPI_RAY_OPS(X)
