// Host operations: pick (a host library). Append only; never insert or reorder.
#pragma once

#define HOSTAPI_PICK_OPS(X)
