// Host operations: nbr. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_NBR_OPS(X)
