// Host operations: ngon (a host library). Append only; never insert or reorder.
#pragma once

#define HOSTAPI_NGON_OPS(X)
