// Host operations: cmd. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_CMD_OPS(X)
