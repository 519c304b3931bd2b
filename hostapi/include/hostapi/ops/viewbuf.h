// Host operations: viewbuf (a host library). Append only; never insert or reorder.
#pragma once

#define HOSTAPI_VIEWBUF_OPS(X)
