// Host operations: mdl (a host library). Append only; never insert or reorder.
#pragma once

// Operations of the mdl host library, which ops.h lists under HOSTAPI_LIB_MDL. An HMdlContext is
// created by Mdl_New and released through its address by Mdl_FreeAndClear. Every other entry takes
// the context plus the HNode being edited. Mdl_MakePolygonFromIndices reads count point indexes
// from a pointer. Mdl_InsertEdgePoint takes two point indexes and a double t and returns an
// int32_t. Mdl_EdgeIndexPair writes an edge's two indexes into out pointers.
#define HOSTAPI_MDL_OPS(X)                                                                  \
  X(mdl, Mdl_New, HMdlContext*, (), ())                                                    \
  X(mdl, Mdl_FreeAndClear, void, (HMdlContext * *c), (c))                                  \
  X(mdl, Mdl_Begin, bool, (HMdlContext * c, HNode* o, int32_t flags), (c, o, flags))        \
  X(mdl, Mdl_Call64, int32_t, (HMdlContext * c, HNode* o, HVec3 p), (c, o, p))              \
  X(mdl, Mdl_Call96, bool, (HMdlContext * c, HNode* o, int32_t index, HVec3 p, int32_t flags), (c, o, index, p, flags)) \
  X(mdl, Mdl_MakePolygonFromIndices, bool, (HMdlContext * c, HNode* o, const int32_t* list, int32_t count, int32_t flags), (c, o, list, count, flags)) \
  X(mdl, Mdl_InsertEdgePoint, int32_t, (HMdlContext * c, HNode* o, int32_t a, int32_t b, double t), (c, o, a, b, t)) \
  X(mdl, Mdl_EdgeIndexPair, bool, (HMdlContext * c, HNode* o, int32_t edge, int32_t* a, int32_t* b), (c, o, edge, a, b)) \
  X(mdl, Mdl_Call496, bool, (HMdlContext * c, HNode* o, int32_t a, int32_t b), (c, o, a, b)) \
  X(mdl, Mdl_Call144, bool, (HMdlContext * c, HNode* o, int32_t poly, int32_t flag), (c, o, poly, flag)) \
  X(mdl, Mdl_Apply, bool, (HMdlContext * c, HNode* o, int32_t flags, int32_t extra), (c, o, flags, extra))
