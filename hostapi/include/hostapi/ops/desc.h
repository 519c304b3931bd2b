// Host operations: desc. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_DESC_OPS(X)                                                                 \
  X(desc, Desc_ReadResourceNamed, bool, (HDescription * d, const HText* symbol), (d, symbol)) \
  X(desc, Desc_GetParamSettings, HSettings*, (HDescription * d, int32_t id, int32_t flags), (d, id, flags)) \
  X(desc, Desc_SetParamSettings, bool, (HDescription * d, int32_t id, const HSettings* s, int32_t group), (d, id, s, group))
