// Host operations: mem. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_MEM_OPS(X)                                                                  \
  X(mem, Mem_AllocTracked, void*, (size_t size, const char* file, int32_t line), (size, file, line)) \
  X(mem, Mem_FreeAndClear, void, (void** block), (block))                                  \
  X(mem, Mem_FreeAndNull, void, (void** block), (block))
