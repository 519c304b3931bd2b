// Host operations: var. Append only; never insert or reorder.
#pragma once

// Lists the host variant operations as X-macro rows: init and destroy, typed getters and setters
// for int, float, bool, vector and link, and custom data fetched by a type number. A linked object
// is resolved against a given document. The rows also carry description-ID helpers: building an ID
// from an int, reading its first level, copying and destroying it. hostapi::Variant pairs Var_Init
// with Var_Destroy, and hostapi::DescId pairs Desc_IdFromInt with Desc_IdDestroy.
#define HOSTAPI_VAR_OPS(X)                                                                  \
  X(var, Var_Init, void, (HVariant * v), (v))                                              \
  X(var, Var_Destroy, void, (HVariant * v), (v))                                           \
  X(var, Var_GetInt, int32_t, (const HVariant* v), (v))                                    \
  X(var, Var_GetFloat, double, (const HVariant* v), (v))                                   \
  X(var, Var_SetInt, void, (HVariant * v, int32_t i), (v, i))                              \
  X(var, Var_SetFloat, void, (HVariant * v, double r), (v, r))                             \
  X(var, Var_SetLink, void, (HVariant * v, HElement* n), (v, n))                           \
  X(var, Var_GetCustomData, HPriority*, (const HVariant* v, int32_t type), (v, type))      \
  X(var, Var_GetBool, bool, (const HVariant* v), (v))                                      \
  X(var, Var_SetBool, void, (HVariant * v, bool b), (v, b))                                \
  X(var, Var_GetVector, HVec3, (const HVariant* v), (v))                                   \
  X(var, Var_SetVector, void, (HVariant * v, HVec3 p), (v, p))                             \
  X(var, Desc_IdFromInt, void, (HDescId * out, int32_t id), (out, id))                     \
  X(var, Desc_FirstLevelId, int32_t, (const HDescId* id), (id))                            \
  X(var, Desc_IdCopy, void, (HDescId * dst, const HDescId* src), (dst, src))               \
  X(var, Desc_IdDestroy, void, (HDescId * id), (id))                                      \
  X(var, Var_GetLinkedObject, HNode*, (const HVariant* v, HDoc* doc), (v, doc))
