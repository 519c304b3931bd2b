// Host operations: prio. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_PRIO_OPS(X)                                                                 \
  X(prio, Prio_Put, void, (HPriority * p, int32_t element, int32_t value), (p, element, value))
