// Host operations: cfg. Append only; never insert or reorder.
#pragma once

// Operations on HSettings, addressed by int32_t keys. The bool, int and float getters take a
// fallback value as their last argument, as in Cfg_GetInt(s, key, 5). Cfg_GetVector returns an
// HVec3 by value, and Cfg_GetText fills an HText out-parameter. The Init entries and Cfg_Destroy
// work on an HSettings the caller supplies rather than returning one, and Cfg_Assign copies
// between two existing containers. Keys can be walked by pairing Cfg_Count with Cfg_KeyAt over
// indexes 0 to count-1. Cfg_RemoveKey reports its outcome as bool. A nested container is read into
// an out HSettings and written from a const one.
#define HOSTAPI_CFG_OPS(X)                                                                  \
  X(cfg, Cfg_InitEmpty, void, (HSettings * s), (s))                                        \
  X(cfg, Cfg_InitCopy, void, (HSettings * s, const HSettings* src), (s, src))              \
  X(cfg, Cfg_Assign, void, (HSettings * dst, const HSettings* src), (dst, src))            \
  X(cfg, Cfg_Destroy, void, (HSettings * s), (s))                                          \
  X(cfg, Cfg_GetId, int32_t, (const HSettings* s), (s))                                    \
  X(cfg, Cfg_SetId, void, (HSettings * s, int32_t id), (s, id))                            \
  X(cfg, Cfg_GetBool, bool, (const HSettings* s, int32_t key, bool def), (s, key, def))    \
  X(cfg, Cfg_GetInt, int32_t, (const HSettings* s, int32_t key, int32_t def), (s, key, def)) \
  X(cfg, Cfg_GetFloat, double, (const HSettings* s, int32_t key, double def), (s, key, def)) \
  X(cfg, Cfg_GetVector, HVec3, (const HSettings* s, int32_t key), (s, key))                \
  X(cfg, Cfg_GetText, void, (const HSettings* s, int32_t key, HText* out), (s, key, out))  \
  X(cfg, Cfg_SetBool, void, (HSettings * s, int32_t key, bool v), (s, key, v))             \
  X(cfg, Cfg_SetInt, void, (HSettings * s, int32_t key, int32_t v), (s, key, v))           \
  X(cfg, Cfg_SetFloat, void, (HSettings * s, int32_t key, double v), (s, key, v))          \
  X(cfg, Cfg_SetVector, void, (HSettings * s, int32_t key, HVec3 v), (s, key, v))          \
  X(cfg, Cfg_SetText, void, (HSettings * s, int32_t key, const HText* v), (s, key, v))     \
  X(cfg, Cfg_SetLink, void, (HSettings * s, int32_t key, HElement* n), (s, key, n))        \
  X(cfg, Cfg_ReadLinkHandle, HLink*, (const HSettings* s, int32_t key), (s, key))          \
  X(cfg, Cfg_ReadLinkedObject, HNode*, (const HSettings* s, int32_t key, HDoc* doc), (s, key, doc)) \
  X(cfg, Cfg_FindValue, const HVariant*, (const HSettings* s, int32_t key), (s, key))      \
  X(cfg, Cfg_HasKey, bool, (const HSettings* s, int32_t key), (s, key))                    \
  X(cfg, Cfg_RemoveKey, bool, (HSettings * s, int32_t key), (s, key))                      \
  X(cfg, Cfg_GetContainer, bool, (const HSettings* s, int32_t key, HSettings* out), (s, key, out)) \
  X(cfg, Cfg_SetContainer, void, (HSettings * s, int32_t key, const HSettings* v), (s, key, v)) \
  X(cfg, Cfg_Count, int32_t, (const HSettings* s), (s))                                    \
  X(cfg, Cfg_KeyAt, int32_t, (const HSettings* s, int32_t index), (s, index))
