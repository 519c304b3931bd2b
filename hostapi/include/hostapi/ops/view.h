// Host operations: view. Append only; never insert or reorder.
#pragma once

// Lists the view host operations as X-macro rows. The first group queries a view: projection kind,
// camera matrix, projection parameters and the pixel frame through four out-parameters. Further
// rows convert points between screen and world, test whether a point lies in range of a pixel, and
// take a helper matrix from a draw context. Other rows set drawing state (transform, pen colour
// with flags, numbered draw parameters passed as variants). Then come primitives: handles, 3D and
// 2D lines, 2D circles, whole polygon objects and textured polygons. A textured polygon takes
// parallel arrays of corners, colours, normals and UVs, each holding count entries.
#define HOSTAPI_VIEW_OPS(X)                                                                 \
  X(view, View_Projection, int32_t, (HView * view), (view)) \
  X(view, View_CameraMatrix, HMat, (HView * view), (view)) \
  X(view, View_ProjectionParams, HProjection, (HView * view), (view)) \
  X(view, View_PixelFrame, void, (HView * view, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom), (view, left, top, right, bottom)) \
  X(view, View_ScreenToWorld, HVec3, (HView * view, HVec3 p), (view, p)) \
  X(view, View_WorldToScreen, HVec3, (HView * view, HVec3 p), (view, p)) \
  X(view, View_PointInRange, bool, (HView * view, HVec3 p, int32_t x, int32_t y), (view, p, x, y)) \
  X(view, View_HelperMatrix, HMat, (HDrawCtx * ctx), (ctx)) \
  X(view, View_SetTransform, void, (HView * view, HNode* o, const HMat* m), (view, o, m)) \
  X(view, View_SetPen, void, (HView * view, HVec3 rgb, int32_t flags), (view, rgb, flags)) \
  X(view, View_SetDrawParam, void, (HView * view, int32_t id, const HVariant* value), (view, id, value)) \
  X(view, View_DrawHandle, void, (HView * view, HVec3 p, int32_t kind, int32_t flags), (view, p, kind, flags)) \
  X(view, View_DrawHandle2D, void, (HView * view, HVec3 p, int32_t kind), (view, p, kind)) \
  X(view, View_DrawLine, void, (HView * view, HVec3 a, HVec3 b, int32_t flags), (view, a, b, flags)) \
  X(view, View_DrawLine2D, void, (HView * view, HVec3 a, HVec3 b), (view, a, b)) \
  X(view, View_DrawCircle2D, void, (HView * view, int32_t x, int32_t y, double r), (view, x, y, r)) \
  X(view, View_DrawPolygonObject, bool, (HView * view, HDrawCtx* ctx, HNode* o, int32_t flags, int32_t reserved, const void* extra, HVec3 colour), (view, ctx, o, flags, reserved, extra, colour)) \
  X(view, View_DrawTexturedPolygon, bool, (HView * view, const HBitmap* bmp, const HVec3* corners, const HVec3* colours, const HVec3* normals, const HVec3* uvs, int32_t count, int32_t flags, int32_t extra), (view, bmp, corners, colours, normals, uvs, count, flags, extra)) \
  X(view, View_Call24, void, (HView * view, int32_t a), (view, a)) \
  X(view, View_Call192, void, (HView * view, int32_t a), (view, a)) \
  X(view, View_Call208, void, (HView * view), (view)) \
  X(view, View_Call280, void, (HView * view, int32_t a), (view, a)) \
  X(view, View_Call352, void, (HView * view, const HMat* m), (view, m)) \
  X(view, View_Call104, HDoc*, (HDrawCtx * ctx), (ctx))
