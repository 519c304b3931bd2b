// Host operations: mdl (a host library). Append only; never insert or reorder.
#pragma once

#define HOSTAPI_MDL_OPS(X)
