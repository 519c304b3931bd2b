// Host operations: sel. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_SEL_OPS(X)
