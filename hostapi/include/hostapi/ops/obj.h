// Host operations: obj. Append only; never insert or reorder.
#pragma once

// Operations on object HNodes. Obj_New creates one from an int32_t type, and
// Obj_BuildPrimitiveMesh returns one built from the HDoc, a type, HSettings, a double lod, flags
// and a thread pointer. Global and local matrices are returned by value and set from a const HMat
// pointer. Element data is selected by an int32_t kind: Obj_ElementData gives a writable void*,
// Obj_ElementDataRead gives a const one, and Obj_ElementCount gives the count for the same kind.
// Tags are attached after a predecessor, looked up by type or created already attached.
// Obj_NgonDataOf, Obj_Call520 and Obj_Call840 each return an HSelection*.
#define HOSTAPI_OBJ_OPS(X)                                                                  \
  X(obj, Obj_New, HNode*, (int32_t type), (type))                                          \
  X(obj, Obj_GetGlobalMatrix, HMat, (HNode * o), (o))                                      \
  X(obj, Obj_SetGlobalMatrix, void, (HNode * o, const HMat* m), (o, m))                    \
  X(obj, Obj_GetLocalMatrix, HMat, (HNode * o), (o))                                       \
  X(obj, Obj_GetScale, HVec3, (HNode * o), (o))                                            \
  X(obj, Obj_SetScale, void, (HNode * o, HVec3 scale), (o, scale))                         \
  X(obj, Obj_ElementCount, int32_t, (HNode * o, int32_t kind), (o, kind))                  \
  X(obj, Obj_ElementData, void*, (HNode * o, int32_t kind), (o, kind))                     \
  X(obj, Obj_ElementDataRead, const void*, (HNode * o, int32_t kind), (o, kind))           \
  X(obj, Obj_BoundsCenter, HVec3, (HNode * o), (o))                                        \
  X(obj, Obj_BoundsRadius, HVec3, (HNode * o), (o))                                        \
  X(obj, Obj_GetCache, HNode*, (HNode * o), (o))                                           \
  X(obj, Obj_BuildPrimitiveMesh, HNode*, (HDoc * doc, int32_t type, const HSettings* s, double lod, int32_t flags, void* thread), (doc, type, s, lod, flags, thread)) \
  X(obj, Obj_AttachTag, void, (HNode * o, HNode* tag, HNode* pred), (o, tag, pred))        \
  X(obj, Obj_FirstTag, HNode*, (HNode * o), (o))                                           \
  X(obj, Obj_FindTag, HNode*, (HNode * o, int32_t type), (o, type))                        \
  X(obj, Obj_CreateAttachedTag, HNode*, (HNode * o, int32_t type), (o, type))              \
  X(obj, Obj_Call1264, bool, (HNode * a, HNode* b), (a, b))                                \
  X(obj, Obj_SetLocalMatrix, void, (HNode * o, const HMat* m), (o, m))                    \
  X(obj, Obj_NgonDataOf, HSelection*, (HNode * o), (o))                                    \
  X(obj, Obj_Call520, HSelection*, (HNode * o), (o))                                       \
  X(obj, Obj_Call840, HSelection*, (HNode * o), (o))                                       \
  X(obj, Obj_Query864, void, (HNode * o, const HColorRecord* colour), (o, colour))         \
  X(obj, Obj_Call1048, HNgonTable*, (HNode * o), (o))                                      \
  X(obj, Obj_Call1008, void, (HNode * o), (o))                                             \
  X(obj, Obj_Call992, bool, (HNode * o, int32_t* count, int32_t** map), (o, count, map))   \
  X(obj, Obj_Call1000, bool, (HNode * o, int32_t count, const int32_t* map, int32_t*** lists), (o, count, map, lists)) \
  X(obj, Obj_Call1016, int32_t, (HNode * o), (o))
