// Host operations: res. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_RES_OPS(X)                                                                  \
  X(res, Res_InitPluginResource, bool, (const HPath* folder), (folder))                    \
  X(res, Res_Text, void, (int32_t id, HText* out), (id, out))
