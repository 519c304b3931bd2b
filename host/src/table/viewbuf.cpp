// The view pick buffer (library 1000464): visibility queries on one
// object's points and edges, with every triangle of the scene as occluder.
#include <algorithm>
#include <cmath>

#include "geom/mesh.h"
#include "geom/runstore.h"
#include "session.h"
#include "snap/snapengine.h"
#include "table/impl.h"
#include "view/viewstate.h"

namespace host::impl {

using namespace geo;

namespace {

// Holds the snapshot taken by ViewBuf_Render. Both queries answer only from this snapshot, and
// only for the object it was rendered for; rendered stays false until a render succeeds.
struct PickBufferBody : HostObj {
  PickBufferBody() : HostObj(kinds::PickBuffer) {}
  bool rendered = false;
  ViewState view;           ///< a copy of the view's frame at render time
  BodyKey object;           ///< the object prepared
  HMat world = identity();  ///< its world matrix
  std::vector<HVec3> points;
  std::vector<HPolygon> polys;
  std::vector<snap::WorldTriangle> occluders;
  int32_t radius = 0;
  HVec3 found{0, 0, 0};  ///< the element answered last (the non-null answer points here)
};

PickBufferBody& bufferOf(const HPickBuffer* b) { return *as<PickBufferBody>(b, kinds::PickBuffer, "pick buffer"); }

/// The eye point for visibility: the camera position, or in a parallel
/// view the point at depth 0 in front of the element.
HVec3 eyeFor(const ViewState& vs, HVec3 p) {
  if (vs.kind == 0) return vs.camera.off;
  const HVec3 s = projectPoint(vs, p);
  return unprojectPoint(vs, {s.x, s.y, 0.0});
}

// Casts a ray from the eye toward p and counts p hidden when any occluder is hit first. The hit
// must be at distance h ≥ 0 and below len shortened by 1e-6 of itself, so the triangles that p
// itself lies on, hit at about len, do not hide it. With len 100 a hit at 99.99995 does not hide
// p, and one at 99.9 does. An eye on p counts as visible.
bool visible(const PickBufferBody& b, HVec3 p) {
  const HVec3 eye = eyeFor(b.view, p);
  const HVec3 d = p - eye;
  const double len = length(d);
  if (!(len > 0.0)) return true;
  const HVec3 dir = d * (1.0 / len);
  for (const snap::WorldTriangle& t : b.occluders) {
    const double h = rayTriangle(eye, dir, t.a, t.b, t.c);
    if (h >= 0.0 && h < len * (1.0 - 1e-6)) return false;
  }
  return true;
}

// One candidate: its pixel distance from the cursor, its world point, and its screen projection.
struct Found {
  double pix;
  HVec3 world;
  HVec3 screen;
};

/// The visible element nearest to the pixel among `cands`; moves x, y.
const void* answer(PickBufferBody& b, std::vector<Found>& cands, int32_t* x, int32_t* y) {
  // Candidates are ranked by pixel distance and the first visible one wins, so a nearer but
  // occluded element gives way to a farther visible one. The winner's screen position is rounded
  // back into x and y (10.5 becomes 11). The returned pointer aims at b.found, which the next
  // answer overwrites.
  std::sort(cands.begin(), cands.end(), [](const Found& a, const Found& c) { return a.pix < c.pix; });
  for (const Found& f : cands) {
    if (!visible(b, f.world)) continue;
    b.found = f.world;
    *x = static_cast<int32_t>(std::lround(f.screen.x));
    *y = static_cast<int32_t>(std::lround(f.screen.y));
    return &b.found;
  }
  return nullptr;
}

// Requires a successful render whose object key equals the queried node's key.
bool matches(const PickBufferBody& b, HNode* o) {
  NodeBody& n = objectOf(o);
  return b.rendered && keyOf(&n) == b.object;
}

}  // namespace

// Gives null when a failure is injected for this call.
HPickBuffer* ViewBuf_New() {
  if (injectFailure("ViewBuf_New")) return nullptr;
  PickBufferBody* b = state().registry.make<PickBufferBody>();
  b->freeStanding = true;
  return handleOf<HPickBuffer>(b);
}

// A slot that already holds null is left as it is. Otherwise the buffer is released and the
// caller's handle is set to null.
void ViewBuf_FreeAndClear(HPickBuffer** b) {
  checkSlot(b, "pick buffer");
  if (*b == nullptr) return;
  state().registry.release(&bufferOf(*b));
  *b = nullptr;
}

// rendered is cleared first, so a refused or failed render leaves the buffer answering nothing.
// Unusual flags, a or c values are only recorded. The view is copied without its draw list. The
// world matrix comes from holderWorld, and is replaced by the mesh's own world only when the node
// is in the tree.
bool ViewBuf_Render(HPickBuffer* buffer, int32_t w, int32_t h, HView* view, HNode* o, int32_t flags, int32_t a,
                    int32_t c) {
  PickBufferBody& b = bufferOf(buffer);
  b.rendered = false;
  if (view == nullptr || o == nullptr || w <= 0 || h <= 0) return false;
  NodeBody& n = objectOf(o);
  if (flags != 15 || a != 1 || c != 0)
    record("ViewBuf_Render " + std::to_string(flags) + " " + std::to_string(a) + " " + std::to_string(c));
  DocBody* doc = n.doc ? n.doc : sessionDocument();
  b.view = viewState(view);
  b.view.drawList.clear();
  b.object = keyOf(&n);
  b.world = snap::holderWorld(&n, doc);
  MeshRef ref;
  if (objectMesh(&n, ref)) {
    b.points = *ref.points;
    b.polys = *ref.polys;
    if (n.inTree) b.world = ref.world;
  } else {
    b.points.clear();
    b.polys.clear();
  }
  // Every triangle of the document is an occluder, the object's own included; with no document the
  // list is empty and everything counts as visible.
  b.occluders = doc ? snap::sceneTriangles(*doc) : std::vector<snap::WorldTriangle>{};
  b.rendered = true;
  return true;
}

void ViewBuf_SetMode(HPickBuffer* b, int32_t radius) { bufferOf(b).radius = radius; }

// Point pick: each stored point is moved to world space and projected. Points behind the eye are
// skipped, and a point is a candidate when its Euclidean pixel distance is at most radius,
// inclusive.
const void* ViewBuf_Call304(HPickBuffer* buffer, HNode* o, int32_t* x, int32_t* y, int32_t radius, int32_t, int32_t,
                            int32_t) {
  PickBufferBody& b = bufferOf(buffer);
  if (x == nullptr || y == nullptr) fault("ViewBuf_Call304: null pixel");
  if (!matches(b, o)) return nullptr;
  std::vector<Found> cands;
  for (const HVec3& lp : b.points) {
    const HVec3 w = apply(b.world, lp);
    const HVec3 s = projectPoint(b.view, w);
    if (!finite(s) || !(s.z > 0.0)) continue;
    const double d = std::hypot(s.x - *x, s.y - *y);
    if (d <= radius) cands.push_back({d, w, s});
  }
  return answer(b, cands, x, y);
}

const void* ViewBuf_Call320(HPickBuffer* buffer, HNode* o, int32_t* x, int32_t* y, int32_t radius, int32_t, int32_t,
                            int32_t) {
  PickBufferBody& b = bufferOf(buffer);
  if (x == nullptr || y == nullptr) fault("ViewBuf_Call320: null pixel");
  if (!matches(b, o)) return nullptr;
  HVec3 ro, rd;
  // ro and rd are the ray through the cursor pixel, in world space.
  cursorRay(b.view, *x, *y, ro, rd);
  std::vector<Found> cands;
  for (const HPolygon& q : b.polys) {
    // Each polygon is taken as four corners a, b, c, d, with edges a-b, b-c, c-d and d-a. A
    // triangle stored with c equal to d drops its empty c-d edge through i == j, and negative or
    // out-of-range indices are skipped.
    const int32_t c[4] = {q.a, q.b, q.c, q.d};
    for (int s = 0; s < 4; ++s) {
      const int32_t i = c[s], j = c[(s + 1) % 4];
      if (i == j || i < 0 || j < 0 || size_t(i) >= b.points.size() || size_t(j) >= b.points.size()) continue;
      const HVec3 pa = apply(b.world, b.points[size_t(i)]), pb = apply(b.world, b.points[size_t(j)]);
      // The point of the edge nearest the cursor ray.
      const HVec3 u = pb - pa, w0 = pa - ro;
      // This is the closest-point formula between a segment and a line with a unit-length
      // direction rd. It gives the segment parameter t that minimises the distance to the ray.
      const double aa = dot(u, u), bb = dot(u, rd), den = aa - bb * bb;
      // For a zero-length edge or one nearly parallel to the ray, den is tiny and t falls back to
      // 0, the start point pa. Otherwise t is clamped so the point stays on the segment.
      double t = (aa > 0.0 && den > 1e-12 * aa) ? (bb * dot(rd, w0) - dot(u, w0)) / den : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      const HVec3 w = pa + u * t;
      const HVec3 sp = projectPoint(b.view, w);
      if (!finite(sp) || !(sp.z > 0.0)) continue;
      const double d = std::hypot(sp.x - *x, sp.y - *y);
      if (d <= radius) cands.push_back({d, w, sp});
    }
  }
  return answer(b, cands, x, y);
}

// Only checks the handle and records the arguments; the buffer is not changed.
void ViewBuf_SetLine(HPickBuffer* b, int32_t x, int32_t y, int32_t v) {
  (void)bufferOf(b);
  record("ViewBuf_SetLine " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(v));
}

}  // namespace host::impl
