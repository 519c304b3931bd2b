// Host operations: node. Append only; never insert or reorder.
#pragma once

// The HElement entries cover type, name, settings, parameters and messages, and the tree entries
// take HNode. Parameters are read into an HVariant out-parameter, either by HDescId or by a plain
// int32_t id. They are written from a const HVariant with flags, and each of these calls reports
// success as bool. A node can be placed before or after a reference node, under a parent with
// Node_InsertUnderLast, or under a parent after a given predecessor with Node_PlaceUnder.
// Node_Parent, Node_FirstChild, Node_Next and Node_Prev walk the tree. Both free entries take
// HNode**, and Node_Clone takes an HCopyMap of the kind that link.h creates and frees.
#define HOSTAPI_NODE_OPS(X)                                                                 \
  X(node, Node_GetType, int32_t, (HElement * n), (n))                                      \
  X(node, Node_GetName, void, (HElement * n, HText* out), (n, out))                        \
  X(node, Node_SetName, void, (HElement * n, const HText* name), (n, name))                \
  X(node, Node_GetSettings, HSettings*, (HElement * n), (n))                               \
  X(node, Node_ReadParam, bool, (HElement * n, const HDescId* id, HVariant* out), (n, id, out)) \
  X(node, Node_ReadParamById, bool, (HElement * n, int32_t id, HVariant* out), (n, id, out)) \
  X(node, Node_WriteParam, bool, (HElement * n, const HDescId* id, const HVariant* v, int32_t flags), (n, id, v, flags)) \
  X(node, Node_FreeAndClear, void, (HNode * *n), (n))                                      \
  X(node, Node_Message, bool, (HElement * n, int32_t type, void* data), (n, type, data))   \
  X(node, Node_FreeAndClear2, void, (HNode * *n), (n))                                     \
  X(node, Node_InsertBefore, void, (HNode * n, HNode* ref), (n, ref))                      \
  X(node, Node_InsertAfter, void, (HNode * n, HNode* ref), (n, ref))                       \
  X(node, Node_InsertUnderLast, void, (HNode * n, HNode* parent), (n, parent))             \
  X(node, Node_PlaceUnder, void, (HNode * parent, HNode* n, HNode* pred, void* reserved), (parent, n, pred, reserved)) \
  X(node, Node_Remove, void, (HNode * n), (n))                                             \
  X(node, Node_Parent, HNode*, (HNode * n), (n))                                           \
  X(node, Node_FirstChild, HNode*, (HNode * n), (n))                                       \
  X(node, Node_Next, HNode*, (HNode * n), (n))                                             \
  X(node, Node_ListFirst, HNode*, (HNode * head), (head))                                  \
  X(node, Node_Clone, HNode*, (HNode * n, int32_t flags, HCopyMap* map), (n, flags, map))  \
  X(node, Node_GetBits, int32_t, (HNode * n), (n))                                         \
  X(node, Node_SetBits, void, (HNode * n, int32_t bits), (n, bits))                        \
  X(node, Node_SetBit2, void, (HNode * n), (n))                                            \
  X(node, Node_ClearBit2, void, (HNode * n), (n))                                          \
  X(node, Node_AssignLayer, void, (HNode * n, HNode* layer), (n, layer))                   \
  X(node, Node_GetLayer, HNode*, (HNode * n, HDoc* doc), (n, doc))                         \
  X(node, Node_InsertTag, void, (HNode * o, HNode* tag), (o, tag))                         \
  X(node, Node_Prev, HNode*, (HNode * n), (n))
