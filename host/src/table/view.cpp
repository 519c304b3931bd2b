// Editor views: projection, frames, and drawing into the view's draw list.
#include <cmath>

#include "geom/mesh.h"
#include "scene/scene.h"
#include "table/impl.h"
#include "view/viewstate.h"

namespace host::impl {

using namespace geo;

namespace {

// Builds an entry that snapshots the view's current pen, transform and draw parameters, so later
// View_SetPen, View_SetTransform or View_SetDrawParam calls leave entries already recorded
// unchanged. The returned reference points into drawList and is valid only until the next push may
// reallocate it.
views::DrawEntry& append(ViewState& s, const char* op, std::vector<double> args) {
  views::DrawEntry e;
  e.op = op;
  e.args = std::move(args);
  e.pen = s.pen;
  e.transform = s.transform;
  e.params = s.drawParams;
  s.drawList.push_back(std::move(e));
  return s.drawList.back();
}

// Polygon objects copied into the draw list for pictures are capped: the
// list keeps counts and bounds of anything, the mesh only of small ones.
constexpr size_t kMaxCopiedPoints = 200000;

}  // namespace

int32_t View_Projection(HView* view) { return viewOf(view).projection; }

HMat View_CameraMatrix(HView* view) { return viewState(view).camera; }

HProjection View_ProjectionParams(HView* view) { return viewState(view).proj; }

// The frame always starts at 0,0, and right and bottom are inclusive: a view 640 wide and 480 high
// gives 0,0 to 639,479. A null out-pointer is skipped.
void View_PixelFrame(HView* view, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  const ViewState& s = viewState(view);
  if (left) *left = 0;
  if (top) *top = 0;
  if (right) *right = s.width - 1;
  if (bottom) *bottom = s.height - 1;
}

HVec3 View_ScreenToWorld(HView* view, HVec3 p) { return unprojectPoint(viewState(view), p); }

HVec3 View_WorldToScreen(HView* view, HVec3 p) { return projectPoint(viewState(view), p); }

// The test is a square, not a circle: a point projecting to (x+2, y+2) is in range, and one at
// (x+2.01, y) is not. A projection that is not finite, or has z ≤ 0, never counts; the negated
// comparison also rejects a NaN depth.
bool View_PointInRange(HView* view, HVec3 p, int32_t x, int32_t y) {
  const HVec3 s = projectPoint(viewState(view), p);
  if (!finite(s) || !(s.z > 0.0)) return false;
  // A hair of tolerance, so that a point exactly two pixels off counts
  // whatever the rounding of its projection.
  constexpr double kRange = 2.0 + 1e-9;
  return std::fabs(s.x - x) <= kRange && std::fabs(s.y - y) <= kRange;
}

HMat View_HelperMatrix(HDrawCtx* ctx) { return drawCtxOf(ctx).helper; }

// A node takes precedence over the matrix, and with neither the transform is identity. Only
// entries appended after this call take the new transform.
void View_SetTransform(HView* view, HNode* o, const HMat* m) {
  ViewState& s = viewState(view);
  if (o != nullptr) {
    s.transform = globalMatrix(&objectOf(o));
  } else {
    s.transform = m ? *m : identity();
  }
}

// A nonzero flags value is only recorded and has no other effect; only the colour is stored.
void View_SetPen(HView* view, HVec3 rgb, int32_t flags) {
  if (flags != 0) record("View_SetPen flags " + std::to_string(flags));
  viewState(view).pen = rgb;
}

// A null value stores 0. Otherwise the value is converted by valueToFloat with 0.0 as fallback,
// and it replaces any earlier value for the same id.
void View_SetDrawParam(HView* view, int32_t id, const HVariant* value) {
  ViewState& s = viewState(view);
  s.drawParams[id] = value ? valueToFloat(variantOf(value).v, 0.0) : 0.0;
}

void View_DrawHandle(HView* view, HVec3 p, int32_t kind, int32_t flags) {
  append(viewState(view), "handle", {p.x, p.y, p.z, double(kind), double(flags)});
}

void View_DrawHandle2D(HView* view, HVec3 p, int32_t kind) {
  append(viewState(view), "handle2d", {p.x, p.y, p.z, double(kind)});
}

void View_DrawLine(HView* view, HVec3 a, HVec3 b, int32_t flags) {
  append(viewState(view), "line", {a.x, a.y, a.z, b.x, b.y, b.z, double(flags)});
}

void View_DrawLine2D(HView* view, HVec3 a, HVec3 b) {
  append(viewState(view), "line2d", {a.x, a.y, a.z, b.x, b.y, b.z});
}

void View_DrawCircle2D(HView* view, int32_t x, int32_t y, double r) {
  append(viewState(view), "circle2d", {double(x), double(y), r});
}

// byTag is true only when the draw context carries an object. An injected failure returns false
// before anything is appended. If objectMesh finds no mesh, the entry is still appended with its
// type, flags, colour and matrix, but with no counts, bounds or points, and the call still returns
// true.
bool View_DrawPolygonObject(HView* view, HDrawCtx* ctx, HNode* o, int32_t flags, int32_t reserved,
                            const void* extra, HVec3 colour) {
  ViewState& s = viewState(view);
  const bool byTag = ctx != nullptr && drawCtxOf(ctx).object != nullptr;
  NodeBody& n = objectOf(o);
  if (reserved != 0 || extra != nullptr) record("View_DrawPolygonObject extra arguments");
  if (injectFailure("View_DrawPolygonObject")) return false;
  views::DrawEntry& e = append(s, "polygonObject", {double(flags)});
  e.objectType = n.type;
  e.byTag = byTag;
  e.flags = flags;
  e.colour = colour;
  e.matrix = globalMatrix(&n);
  MeshRef ref;
  if (objectMesh(&n, ref)) {
    e.pointCount = static_cast<int32_t>(ref.points->size());
    e.polygonCount = static_cast<int32_t>(ref.polys->size());
    Box world;
    // Bounds and copied points use ref.world from the mesh, which is separate from the
    // globalMatrix value stored in e.matrix.
    for (const HVec3& p : *ref.points) world.add(apply(ref.world, p));
    e.boundsMin = world.min;
    e.boundsMax = world.max;
    // With 250000 points the entry keeps its counts and bounds, but worldPoints and polygons stay
    // empty.
    if (ref.points->size() <= kMaxCopiedPoints) {
      e.worldPoints.reserve(ref.points->size());
      for (const HVec3& p : *ref.points) e.worldPoints.push_back(apply(ref.world, p));
      e.polygons = *ref.polys;
    }
  }
  return true;
}

bool View_DrawTexturedPolygon(HView* view, const HBitmap* bmp, const HVec3* corners, const HVec3* colours,
                              const HVec3* normals, const HVec3* uvs, int32_t count, int32_t flags,
                              int32_t extra) {
  ViewState& s = viewState(view);
  // The corner list must hold 3 to 64 corners. Colours, normals and uvs are accepted but never
  // read.
  if (corners == nullptr || count < 3 || count > 64) fault("View_DrawTexturedPolygon: bad corner list");
  (void)colours;
  (void)normals;
  (void)uvs;
  if (extra != 0) record("View_DrawTexturedPolygon extra " + std::to_string(extra));
  // The args hold x, y and z for each corner, followed by the flags, so count*3+1 values; a
  // triangle gives 10.
  std::vector<double> args;
  for (int32_t i = 0; i < count; ++i) {
    args.push_back(corners[i].x);
    args.push_back(corners[i].y);
    args.push_back(corners[i].z);
  }
  args.push_back(flags);
  views::DrawEntry& e = append(s, "texturedPolygon", std::move(args));
  e.flags = flags;
  // With a bitmap, the entry takes its size, pixels and texts, and takes the alpha only when the
  // bitmap has an alpha channel.
  if (bmp != nullptr) {
    const BitmapBody& b = *as<BitmapBody>(bmp, Kind::Bitmap, "bitmap");
    e.imageWidth = b.width;
    e.imageHeight = b.height;
    e.imageRgba = b.rgba;
    if (b.hasAlphaChannel) e.imageAlpha = b.alpha;
    e.texts = b.texts;
  }
  return true;
}

// Each of these four calls appends an entry named after itself, with its integer argument, if any,
// as the only arg.
void View_Call24(HView* view, int32_t a) { append(viewState(view), "call24", {double(a)}); }
void View_Call192(HView* view, int32_t a) { append(viewState(view), "call192", {double(a)}); }
void View_Call208(HView* view) { append(viewState(view), "call208", {}); }
void View_Call280(HView* view, int32_t a) { append(viewState(view), "call280", {double(a)}); }

// A null matrix faults. Otherwise the entry has no args and carries the matrix in its matrix
// field.
void View_Call352(HView* view, const HMat* m) {
  if (m == nullptr) fault("View_Call352: null matrix");
  append(viewState(view), "surfaceMarker", {}).matrix = *m;
}

// Gives null when the context has no document or that document is no longer live in the registry,
// so a stale pointer never becomes a handle.
HDoc* View_Call104(HDrawCtx* ctx) {
  DrawCtxBody& c = drawCtxOf(ctx);
  if (c.doc == nullptr || !state().registry.isLive(c.doc)) return nullptr;
  return handleOf<HDoc>(static_cast<HostObj*>(c.doc));
}

}  // namespace host::impl
