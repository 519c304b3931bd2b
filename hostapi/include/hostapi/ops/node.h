// Host operations: node. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_NODE_OPS(X)                                                                 \
  X(node, Node_GetType, int32_t, (HElement * n), (n))                                      \
  X(node, Node_GetName, void, (HElement * n, HText* out), (n, out))                        \
  X(node, Node_SetName, void, (HElement * n, const HText* name), (n, name))                \
  X(node, Node_GetSettings, HSettings*, (HElement * n), (n))                               \
  X(node, Node_ReadParam, bool, (HElement * n, const HDescId* id, HVariant* out), (n, id, out)) \
  X(node, Node_ReadParamById, bool, (HElement * n, int32_t id, HVariant* out), (n, id, out)) \
  X(node, Node_WriteParam, bool, (HElement * n, const HDescId* id, const HVariant* v, int32_t flags), (n, id, v, flags)) \
  X(node, Node_FreeAndClear, void, (HNode * *n), (n))                                      \
  X(node, Node_Message, bool, (HElement * n, int32_t type, void* data), (n, type, data))
