// The snap engine and its screen-space index.
#include "snap/snapengine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geom/mesh.h"
#include "geom/runstore.h"
#include "hostapi/ids.h"
#include "snap/snapindex.h"

namespace host::snap {

using namespace geo;

namespace {

using index::inFront;
using index::kCell;
using index::Part;
using index::ScreenPoint;
using index::ViewIndex;

// Per-run state reached through runLocal, so runs do not see each other's setting.
struct SnapStore {
  bool alternativeOnPlane = false;
};

SnapStore& store() { return runLocal<SnapStore>(); }

// A function-local static holding the hook; an empty function means no hook is called.
std::function<void(const HSnapHit&)>& hitHook() {
  static std::function<void(const HSnapHit&)> hook;
  return hook;
}

/// The square of the largest screen distance that can still pass a
/// `hypot(dx, dy) <= r` test (with room for rounding): a cheap first test.
double passLimit2(double r) { return r * r * (1.0 + 1e-9) + 1e-300; }

/// Calls f(part, item) for the items that `bucketsOf(part)` lists in the
/// grid cells overlapping the rectangle: cell by cell in row order and,
/// within a cell, part by part in tree order, so that candidates are met in
/// the same order however the parts were made.
template <class Sel, class F>
void visitRect(const ViewIndex& ix, double xa, double ya, double xb, double yb, Sel&& bucketsOf, F&& f) {
  int32_t cx0, cy0, cx1, cy1;
  // The rectangle is clipped to the index frame's cells; an empty range means the rectangle lies
  // outside the frame.
  ix.frame.cellRange(xa, ya, xb, yb, cx0, cy0, cx1, cy1);
  if (cx0 > cx1 || cy0 > cy1) return;
  // The parts whose cells reach into the range (most queries: a few).
  constexpr size_t kLocal = 32;
  // The first 32 matching parts go into a stack array and the rest into a vector; k then indexes
  // across both in the same order they were found.
  uint32_t local[kLocal];
  std::vector<uint32_t> more;
  size_t n = 0;
  for (uint32_t p = 0; p < ix.parts.size(); ++p) {
    if (!bucketsOf(ix.parts[p]).overlaps(cx0, cy0, cx1, cy1)) continue;
    if (n < kLocal) local[n] = p;
    else more.push_back(p);
    ++n;
  }
  if (n == 0) return;
  for (int32_t cy = cy0; cy <= cy1; ++cy)
    for (int32_t cx = cx0; cx <= cx1; ++cx)
      for (size_t k = 0; k < n; ++k) {
        const Part& part = ix.parts[k < kLocal ? local[k] : more[k - kLocal]];
        bucketsOf(part).visitCell(cx, cy, [&](uint32_t i) { f(part, i); });
      }
}

// --- Candidates ----------------------------------------------------------------------------

enum Class { PointLike = 0, EdgeLike = 1, PolygonClass = 2, WorkplaneClass = 3 };

// cls starts at 4, past every class, and valid false marks "no candidate yet", which any valid
// candidate beats.
struct Cand {
  bool valid = false;
  int cls = 4;
  double pix = 0, depth = 0;
  HVec3 pos{0, 0, 0};
  int32_t mode = -1;
  NodeBody* target = nullptr;
  int32_t component = -1;
  bool hasNormal = false;
  HVec3 normal{0, 1, 0};
};

/// A found candidate: class, pixel distance, depth, position, mode and the
/// element that holds it.
Cand candidate(int cls, double pix, double depth, HVec3 pos, int32_t mode, NodeBody* target = nullptr,
               int32_t component = -1) {
  Cand c;
  c.valid = true;
  c.cls = cls;
  c.pix = pix;
  c.depth = depth;
  c.pos = pos;
  c.mode = mode;
  c.target = target;
  c.component = component;
  return c;
}

// Class decides first, so a vertex 8 px away beats an edge 1 px away; equal classes compare pixel
// distance, then depth. On a full tie the candidate already held stays.
bool better(const Cand& a, const Cand& b) {
  if (!b.valid) return a.valid;
  if (!a.valid) return false;
  if (a.cls != b.cls) return a.cls < b.cls;
  if (a.pix != b.pix) return a.pix < b.pix;
  return a.depth < b.depth;
}

void offer(Cand& best, const Cand& c) {
  if (better(c, best)) best = c;
}

/// Closest point of segment a-b to the ray (o, unit d).
HVec3 closestOnSegment(HVec3 a, HVec3 b, HVec3 o, HVec3 d) {
  // Minimises the distance between a + u*s and o + d*t with |d| = 1, giving s = (bb*ee - dd) / (aa
  // - bb*bb).
  const HVec3 u = b - a, w0 = a - o;
  const double aa = dot(u, u), bb = dot(u, d), dd = dot(u, w0), ee = dot(d, w0);
  const double den = aa - bb * bb;
  double s = 0.0;
  // den is near zero for a degenerate segment or one parallel to the ray; s then stays 0, giving
  // end a, and the clamp keeps the point on the segment.
  if (aa > 0.0 && den > 1e-12 * aa) s = (bb * ee - dd) / den;
  s = std::clamp(s, 0.0, 1.0);
  return a + u * s;
}

/// Closest point of the infinite line (p, unit e) to the ray (o, unit d).
bool closestOnLine(HVec3 p, HVec3 e, HVec3 o, HVec3 d, HVec3& out) {
  const HVec3 w0 = p - o;
  const double b = dot(e, d), den = 1.0 - b * b;
  // A line parallel to the ray has no single closest point.
  if (den < 1e-12) return false;
  const double s = (b * dot(d, w0) - dot(e, w0)) / den;
  out = p + e * s;
  return true;
}

struct Query {
  DocBody& doc;
  const ViewState& vs;
  double cx, cy, r;
  HVec3 ro, rd;
  // A mode counts as on only when it is present in the map and set to true; an absent mode is off.
  bool on(int32_t mode) const {
    auto it = doc.snap.modes.find(mode);
    return it != doc.snap.modes.end() && it->second;
  }
  double pixelDistance(HVec3 w, double& depth) const {
    const HVec3 s = projectPoint(vs, w);
    depth = s.z;
    // INFINITY makes every later `d <= r` test fail, so points behind the camera or with unusable
    // projections never snap.
    if (!finite(s) || !inFront(s.z)) return INFINITY;
    return std::hypot(s.x - cx, s.y - cy);
  }
};

/// Calls f(part, item) for every item a part has in `countOf(part)`.
template <class Count, class F>
void visitAll(const ViewIndex& ix, Count&& countOf, F&& f) {
  for (const Part& part : ix.parts) {
    const size_t n = countOf(part);
    for (uint32_t i = 0; i < n; ++i) f(part, i);
  }
}

void pointCandidates(const Query& q, ViewIndex& ix, Cand& best) {
  // When the radius square, grown by one cell, is not wholly inside the index frame, the grid
  // cannot list everything within reach, so every item of every part is tested instead.
  const bool wide = !ix.frame.covers(q.cx - q.r - kCell, q.cy - q.r - kCell, q.cx + q.r + kCell, q.cy + q.r + kCell);
  const double limit2 = passLimit2(q.r);
  /// The screen distance of s from the cursor when within the radius, else -1.
  auto within = [&](const ScreenPoint& s) {
    if (!inFront(s.d)) return -1.0;
    const double dx = s.x - q.cx, dy = s.y - q.cy;
    // The cheap squared test rejects most points before hypot; the exact `d <= r` check after it
    // decides the borderline cases.
    if (dx * dx + dy * dy > limit2) return -1.0;
    const double d = std::hypot(dx, dy);
    return d <= q.r ? d : -1.0;
  };
  if (q.on(hostapi::SnapMode_Vertex)) {
    auto test = [&](const Part& part, uint32_t i) {
      const double d = within(part.sp[i]);
      if (d < 0) return;
      offer(best, candidate(PointLike, d, part.sp[i].d, part.data->wp[i], hostapi::SnapMode_Vertex,
                            part.data->holder, static_cast<int32_t>(i)));
    };
    if (wide) visitAll(ix, [](const Part& p) { return p.sp.size(); }, test);
    else visitRect(ix, q.cx - q.r, q.cy - q.r, q.cx + q.r, q.cy + q.r, [](const Part& p) -> auto& { return p.points; }, test);
  }
  if (q.on(hostapi::SnapMode_Midpoint)) {
    // Midpoint projections are made only when this mode is on.
    index::ensureMids(ix, q.vs);
    auto test = [&](const Part& part, uint32_t e) {
      const double d = within(part.mp[e]);
      if (d < 0) return;
      offer(best, candidate(PointLike, d, part.mp[e].d, part.data->midpoint(e), hostapi::SnapMode_Midpoint,
                            part.data->holder, part.data->topo->edges[e].component));
    };
    if (wide) visitAll(ix, [](const Part& p) { return p.mp.size(); }, test);
    else visitRect(ix, q.cx - q.r, q.cy - q.r, q.cx + q.r, q.cy + q.r, [](const Part& p) -> auto& { return p.mids; }, test);
  }
}

/// Distance from (px, py) to the 2D segment a-b.
double segmentDistance(double px, double py, const ScreenPoint& a, const ScreenPoint& b) {
  const double ux = b.x - a.x, uy = b.y - a.y, wx = px - a.x, wy = py - a.y;
  const double uu = ux * ux + uy * uy;
  double t = uu > 0 ? (ux * wx + uy * wy) / uu : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(wx - t * ux, wy - t * uy);
}

void edgeCandidates(const Query& q, ViewIndex& ix, Cand& best) {
  if (q.on(hostapi::SnapMode_Edge)) {
    index::ensureEdges(ix, q.vs);
    // A segment wholly in front of the camera projects onto the screen
    // segment between its ends' projections, so the closest point's pixel
    // lies no nearer the cursor than that segment: a first test that only
    // lets go of edges that cannot pass (the margin covers rounding).
    auto test = [&](const Part& part, uint32_t e) {
      const index::EdgeRec& r = part.data->topo->edges[e];
      const ScreenPoint &sa = part.sp[r.a], &sb = part.sp[r.b];
      // The prefilter applies only when both ends are in front and finite; other edges go straight
      // to the exact test below.
      if (sa.d >= index::kNear && sb.d >= index::kNear && index::finiteScreen(sa) && index::finiteScreen(sb)) {
        const double scale = std::fabs(sa.x) + std::fabs(sa.y) + std::fabs(sb.x) + std::fabs(sb.y) +
                             std::fabs(q.cx) + std::fabs(q.cy) + q.r;
        // The tolerance grows with the size of the coordinates, so large screen values are not cut
        // by rounding.
        if (segmentDistance(q.cx, q.cy, sa, sb) > q.r + 1e-9 * scale + 1e-6) return;
      }
      HVec3 a = part.data->wp[r.a], b = part.data->wp[r.b];
      if (!index::frontPart(q.vs, a, b)) return;
      const HVec3 p = closestOnSegment(a, b, q.ro, q.rd);
      double depth = 0;
      const double d = q.pixelDistance(p, depth);
      // Written as `!(d <= r)` so that a NaN distance is rejected too.
      if (!(d <= q.r)) return;
      offer(best, candidate(EdgeLike, d, depth, p, hostapi::SnapMode_Edge, part.data->holder, r.component));
    };
    // The query square is grown by one cell, the same margin pointCandidates uses to decide
    // between the grid and a full scan.
    const double m = q.r + kCell;
    if (!ix.frame.covers(q.cx - m, q.cy - m, q.cx + m, q.cy + m))
      visitAll(ix, [](const Part& p) { return p.data->topo->edges.size(); }, test);
    else visitRect(ix, q.cx - m, q.cy - m, q.cx + m, q.cy + m, [](const Part& p) -> auto& { return p.edges; }, test);
  }
  if (q.on(hostapi::SnapMode_Guide)) {
    forEachNode(&q.doc, [&](NodeBody* n) {
      if (n->cls != NodeClass::Object || n->type != hostapi::HostObj_Guide || !n->inTree) return;
      if (n->params.c().getInt(1000, 0) != 0) return;  // plane guides take no part
      const HMat m = globalMatrix(n);
      // A line guide runs through its origin along its z axis (v3); a zero axis or a line parallel
      // to the ray gives no candidate.
      const HVec3 dir = normalized(m.v3);
      HVec3 p;
      if (length(dir) == 0.0 || !closestOnLine(m.off, dir, q.ro, q.rd, p)) return;
      double depth = 0;
      const double d = q.pixelDistance(p, depth);
      if (!(d <= q.r)) return;
      offer(best, candidate(EdgeLike, d, depth, p, hostapi::SnapMode_Guide, n));
    });
  }
}

HVec3 polygonNormal(const index::ObjectData& it, int32_t polygon) {
  const HPolygon& q = it.holder->polygons[static_cast<size_t>(polygon)];
  const auto& P = it.holder->points;
  const HVec3 a = apply(it.world, P[size_t(q.a)]), b = apply(it.world, P[size_t(q.b)]),
              c = apply(it.world, P[size_t(q.c)]), d = apply(it.world, P[size_t(q.d)]);
  // A triangle (c == d) uses two sides; a quad uses the cross of its diagonals, which stays usable
  // when the quad is slightly bent.
  return normalized(q.c == q.d ? cross(b - a, c - a) : cross(c - a, d - b));
}

// Unlike the other kinds, a polygon is chosen by the nearest ray hit along the cursor ray, not by
// pixel distance.
void polygonCandidates(const Query& q, ViewIndex& ix, Cand& best) {
  if (!q.on(hostapi::SnapMode_Polygon)) return;
  index::ensureTris(ix, q.vs);
  double bestT = INFINITY;
  const Part* bestPart = nullptr;
  uint32_t which = 0;
  auto test = [&](const Part& part, uint32_t t) {
    const index::TriRec& tr = part.data->topo->tris[t];
    const auto& wp = part.data->wp;
    const double h = rayTriangle(q.ro, q.rd, wp[tr.a], wp[tr.b], wp[tr.c]);
    if (h >= 0.0 && h < bestT) {
      bestT = h;
      bestPart = &part;
      which = t;
    }
  };
  int32_t cellX, cellY;
  // Only the cursor's own cell can hold triangles under the cursor; with the cursor outside the
  // frame, every triangle is tested.
  if (!ix.frame.cellOf(q.cx, q.cy, cellX, cellY)) visitAll(ix, [](const Part& p) { return p.data->topo->tris.size(); }, test);
  else visitRect(ix, q.cx, q.cy, q.cx, q.cy, [](const Part& p) -> auto& { return p.tris; }, test);
  if (!std::isfinite(bestT) || bestPart == nullptr) return;
  const index::ObjectData& it = *bestPart->data;
  const index::TriRec& tr = it.topo->tris[which];
  const HVec3 hit = q.ro + q.rd * bestT;
  // Pixel distance is 0 because the hit lies on the cursor ray itself.
  Cand c = candidate(PolygonClass, 0, depthOf(q.vs, hit), hit, hostapi::SnapMode_Polygon, it.holder, tr.polygon);
  c.hasNormal = true;
  c.normal = polygonNormal(it, tr.polygon);
  offer(best, c);
}

/// The cursor ray meets the work plane at X; false when it runs parallel
/// to it or meets it behind the camera.
bool workPlanePoint(const Query& q, const HMat& wp, HVec3& x) {
  const HVec3 n = normalized(wp.v2);
  const double den = dot(q.rd, n);
  if (length(n) == 0.0 || std::fabs(den) < 1e-12) return false;
  const double t = dot(wp.off - q.ro, n) / den;
  // Written as `!(t >= 0.0)` so that NaN is rejected along with hits behind the camera.
  if (!(t >= 0.0) || !std::isfinite(t)) return false;
  x = q.ro + q.rd * t;
  return true;
}

void planeCandidates(const Query& q, ViewBody& view, Cand& best) {
  // Grid points and grid lines are sub-modes of the workplane mode: with it
  // off (a tool suspends it for a height) they give no hit either.
  if (!q.on(hostapi::SnapMode_Workplane) || q.doc.workPlane == nullptr) return;
  const bool gp = q.on(hostapi::SnapMode_GridPoint), gl = q.on(hostapi::SnapMode_GridLine);
  const HMat wp = globalMatrix(q.doc.workPlane);
  HVec3 x;
  if (!workPlanePoint(q, wp, x)) return;
  // The plane point is always offered first; at class 3 it loses to any vertex, edge, grid or
  // polygon candidate.
  offer(best, candidate(WorkplaneClass, 0, depthOf(q.vs, x), x, hostapi::SnapMode_Workplane));
  if (!gp && !gl) return;
  const Container& vp = view.params.c();
  // Spacing is 100 unless the view's grid override is set to 1.
  const double spacing = vp.getInt(hostapi::ViewParam_GridOverride, 0) == 1
                             ? vp.getFloat(hostapi::ViewParam_GridSpacing, 100.0)
                             : 100.0;
  if (!(spacing > 0.0) || !std::isfinite(spacing)) return;
  const HVec3 a1 = normalized(wp.v1), a3 = normalized(wp.v3);
  const double u = dot(x - wp.off, a1), v = dot(x - wp.off, a3);
  // Rounds to the nearest grid node in plane coordinates: with spacing 100, u = 149 gives gu = 100
  // and u = 151 gives gu = 200.
  const double gu = std::round(u / spacing) * spacing, gv = std::round(v / spacing) * spacing;
  auto consider = [&](HVec3 p, int cls, int32_t mode) {
    double depth = 0;
    const double d = q.pixelDistance(p, depth);
    if (!(d <= q.r)) return;
    offer(best, candidate(cls, d, depth, p, mode));
  };
  if (gp) consider(wp.off + a1 * gu + a3 * gv, PointLike, hostapi::SnapMode_GridPoint);
  if (gl) {
    // Each grid line keeps one exact coordinate, so there are two candidates: the nearest line of
    // each family through the cursor's plane point.
    consider(wp.off + a1 * gu + a3 * v, EdgeLike, hostapi::SnapMode_GridLine);
    consider(wp.off + a1 * u + a3 * gv, EdgeLike, hostapi::SnapMode_GridLine);
  }
}

}  // namespace

void setAlternativeOnWorkPlane(bool on) { store().alternativeOnPlane = on; }

void setHitHook(std::function<void(const HSnapHit&)> hook) { hitHook() = std::move(hook); }

bool snapPoint(DocBody& doc, ViewBody& view, HVec3 p, HSnapHit& hit) {
  if (!doc.snap.enabled) return false;
  const ViewState& vs = viewState(view);
  const HVec3 cursor = projectPoint(vs, p);
  if (!finite(cursor)) return false;
  double radius = doc.snap.radius;
  // A negative or NaN radius becomes 0, so only an exact pixel match can pass.
  if (!(radius >= 0.0)) radius = 0.0;
  Query q{doc, vs, cursor.x, cursor.y, radius, {}, {}};
  cursorRay(vs, q.cx, q.cy, q.ro, q.rd);
  if (!finite(q.ro) || length(q.rd) == 0.0) return false;

  ViewIndex& ix = index::update(doc, view, vs);
  Cand best;
  pointCandidates(q, ix, best);
  planeCandidates(q, view, best);  // grid points compete with vertices
  // Edges are searched only when no point-like hit exists, and polygons only when no edge-like or
  // better hit exists; a plane-only hit (class 3) does not stop either search.
  if (!best.valid || best.cls > PointLike) {
    edgeCandidates(q, ix, best);
    if (!best.valid || best.cls > EdgeLike) polygonCandidates(q, ix, best);
  }
  if (!best.valid) return false;

  hit.matrix = identity();
  hit.matrix.off = best.pos;
  if (best.hasNormal && length(best.normal) > 0.0) {
    const HVec3 n = best.normal;
    const double l = std::hypot(n.x, n.z);
    // Builds a frame from the normal with a horizontal x axis: n = (0, 0, 1) gives x = (1, 0, 0)
    // and v3 = (0, -1, 0); a nearly vertical normal falls back to x = (1, 0, 0).
    const HVec3 x = l < 1e-5 ? HVec3{1, 0, 0} : HVec3{n.z / l, 0, -n.x / l};
    hit.matrix.v1 = x;
    hit.matrix.v2 = n;
    hit.matrix.v3 = cross(x, n);
  }
  hit.target = best.target ? handleOf<HNode>(best.target) : nullptr;
  hit.component = best.component;
  hit.mode = best.mode;
  hit.alternative = best.pos;
  if (store().alternativeOnPlane && doc.workPlane != nullptr) {
    const HMat wp = globalMatrix(doc.workPlane);
    const HVec3 n = normalized(wp.v2), dir = vs.camera.v3;
    const double den = dot(dir, n);
    // Projects the snapped point along the camera's z axis onto the work plane; when the view
    // direction is parallel to the plane, the alternative stays equal to the snapped point.
    if (std::fabs(den) > 1e-12) hit.alternative = best.pos + dir * (dot(wp.off - best.pos, n) / den);
  }
  // The offset from the queried point to the snapped one.
  hit.displacement = best.pos - p;
  // The hook sees the finished hit, after all its fields are filled.
  if (hitHook()) hitHook()(hit);
  return true;
}

// --- Scene triangles for the pick buffer, pick list and ray tests ---------------------------

HMat holderWorld(NodeBody* holder, DocBody* doc) {
  // A null holder gets the identity matrix.
  if (holder == nullptr) return identity();
  // A holder outside the tree is looked up as the cache of an object and takes the first such
  // object's matrix; when none matches, its own matrix is kept.
  if (holder->inTree || doc == nullptr) return globalMatrix(holder);
  HMat found = globalMatrix(holder);
  bool done = false;
  forEachNode(doc, [&](NodeBody* n) {
    if (!done && n->cls == NodeClass::Object && n->cache == holder) {
      found = globalMatrix(n);
      done = true;
    }
  });
  return found;
}

std::vector<WorldTriangle> sceneTriangles(DocBody& doc) {
  std::vector<WorldTriangle> out;
  forEachNode(&doc, [&](NodeBody* n) {
    // Non-objects, objects outside the tree and the work plane itself contribute no triangles.
    if (n->cls != NodeClass::Object || !n->inTree || n == doc.workPlane) return;
    MeshRef ref;
    if (!objectMesh(n, ref)) return;
    const auto& P = *ref.points;
    for (size_t p = 0; p < ref.polys->size(); ++p) {
      const HPolygon& q = (*ref.polys)[p];
      auto ok = [&](int32_t v) { return v >= 0 && static_cast<size_t>(v) < P.size(); };
      // Polygons with any point index out of range are skipped rather than read past the end.
      if (!ok(q.a) || !ok(q.b) || !ok(q.c) || !ok(q.d)) continue;
      const HVec3 a = apply(ref.world, P[size_t(q.a)]), b = apply(ref.world, P[size_t(q.b)]),
                  c = apply(ref.world, P[size_t(q.c)]), d = apply(ref.world, P[size_t(q.d)]);
      out.push_back({a, b, c, n, ref.holder, int32_t(p)});
      // A triangle (c == d) gives one entry and a quad gives two, both carrying the same polygon
      // index.
      if (q.c != q.d) out.push_back({a, c, d, n, ref.holder, int32_t(p)});
    }
  });
  return out;
}

bool rayScene(const std::vector<WorldTriangle>& tris, HVec3 origin, HVec3 dir, double& t, size_t& which) {
  // `which` is left untouched when nothing is hit, so callers must check the return value before
  // reading it.
  t = INFINITY;
  for (size_t i = 0; i < tris.size(); ++i) {
    const double h = rayTriangle(origin, dir, tris[i].a, tris[i].b, tris[i].c);
    if (h >= 0.0 && h < t) {
      t = h;
      which = i;
    }
  }
  return std::isfinite(t);
}

}  // namespace host::snap
