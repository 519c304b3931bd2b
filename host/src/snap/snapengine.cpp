// The snap engine and its screen-space index.
#include "snap/snapengine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geom/mesh.h"
#include "geom/runstore.h"
#include "hostapi/ids.h"

namespace host::snap {

using namespace geo;

namespace {

// --- Screen grid ------------------------------------------------------------------------

// The grid covers the view plus a margin, in cells of kCell pixels. A query
// whose square reaches beyond it falls back to a scan of everything.
constexpr double kCell = 8.0;
constexpr double kMargin = 256.0;

struct Grid {
  double x0 = 0, y0 = 0;
  int32_t nx = 0, ny = 0;
  std::vector<uint32_t> start;  ///< nx*ny+1 offsets into items
  std::vector<uint32_t> items;

  void setup(int32_t w, int32_t h) {
    x0 = -kMargin;
    y0 = -kMargin;
    nx = static_cast<int32_t>(std::ceil((w + 2 * kMargin) / kCell));
    ny = static_cast<int32_t>(std::ceil((h + 2 * kMargin) / kCell));
  }
  double x1() const { return x0 + nx * kCell; }
  double y1() const { return y0 + ny * kCell; }
  bool covers(double xa, double ya, double xb, double yb) const {
    return xa >= x0 && ya >= y0 && xb < x1() && yb < y1();
  }
  int32_t cellOf(double x, double y) const {
    if (!(x >= x0 && y >= y0 && x < x1() && y < y1())) return -1;
    const int32_t cx = std::min(nx - 1, static_cast<int32_t>((x - x0) / kCell));
    const int32_t cy = std::min(ny - 1, static_cast<int32_t>((y - y0) / kCell));
    return cy * nx + cx;
  }
  /// Counting sort of (cell, item) pairs into the cell lists.
  void build(std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    start.assign(static_cast<size_t>(nx) * static_cast<size_t>(ny) + 1, 0);
    for (const auto& pr : pairs) ++start[pr.first + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    items.assign(pairs.size(), 0);
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (const auto& pr : pairs) items[fill[pr.first]++] = pr.second;
    pairs.clear();
    pairs.shrink_to_fit();
  }
  /// Calls f(item) for the items of every cell overlapping the rectangle.
  template <class F>
  void visit(double xa, double ya, double xb, double yb, F&& f) const {
    const int32_t cx0 = std::max(0, static_cast<int32_t>(std::floor((xa - x0) / kCell)));
    const int32_t cy0 = std::max(0, static_cast<int32_t>(std::floor((ya - y0) / kCell)));
    const int32_t cx1 = std::min(nx - 1, static_cast<int32_t>(std::floor((xb - x0) / kCell)));
    const int32_t cy1 = std::min(ny - 1, static_cast<int32_t>(std::floor((yb - y0) / kCell)));
    for (int32_t cy = cy0; cy <= cy1; ++cy)
      for (int32_t cx = cx0; cx <= cx1; ++cx) {
        const size_t c = static_cast<size_t>(cy) * static_cast<size_t>(nx) + static_cast<size_t>(cx);
        for (uint32_t k = start[c]; k < start[c + 1]; ++k) f(items[k]);
      }
  }
};

/// Clips the 2D segment to the grid rectangle (Liang-Barsky); false when
/// nothing is left.
bool clipToGrid(const Grid& g, double& ax, double& ay, double& bx, double& by) {
  double t0 = 0, t1 = 1;
  const double dx = bx - ax, dy = by - ay;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - g.x0, g.x1() - 1e-9 - ax, ay - g.y0, g.y1() - 1e-9 - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  const double sx = ax, sy = ay;
  ax = sx + t0 * dx;
  ay = sy + t0 * dy;
  bx = sx + t1 * dx;
  by = sy + t1 * dy;
  return true;
}

/// Registers a 2D segment in every cell a sample of it falls in; samples
/// lie at most a quarter cell apart, and queries widen their square by one
/// cell, so no segment within the radius is missed.
void registerSegment(const Grid& g, double ax, double ay, double bx, double by, uint32_t item,
                     std::vector<std::pair<uint32_t, uint32_t>>& out) {
  if (!clipToGrid(g, ax, ay, bx, by)) return;
  const double len = std::hypot(bx - ax, by - ay);
  const int64_t steps = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(len / (kCell / 4))));
  int32_t last = -1;
  for (int64_t k = 0; k <= steps; ++k) {
    const double t = static_cast<double>(k) / static_cast<double>(steps);
    const int32_t c = g.cellOf(ax + (bx - ax) * t, ay + (by - ay) * t);
    if (c >= 0 && c != last) out.emplace_back(static_cast<uint32_t>(c), item);
    last = c;
  }
}

// --- The index ---------------------------------------------------------------------------------

struct Item {
  NodeBody* object;
  NodeBody* holder;
  HMat world;
  uint32_t firstPoint;
};

struct Sig {
  BodyKey object, holder;
  uint64_t revision;
  size_t points, polys;
  HMat world;
  bool operator==(const Sig& o) const {
    return object == o.object && holder == o.holder && revision == o.revision && points == o.points &&
           polys == o.polys && std::memcmp(&world, &o.world, sizeof(HMat)) == 0;
  }
};

struct Edge {
  uint32_t a, b;  ///< global point indices
  int32_t component;
  uint32_t item;
};

struct Tri {
  uint32_t a, b, c;
  int32_t polygon;
  uint32_t item;
};

struct Index {
  uint64_t viewRevision = 0;
  std::vector<Sig> sig;
  std::vector<Item> items;
  std::vector<HVec3> wp;          ///< world points of all items
  std::vector<uint32_t> pointItem;
  std::vector<double> sx, sy, sd; ///< screen x, y and depth per point
  Grid pointGrid;

  bool edgesBuilt = false;
  std::vector<Edge> edges;
  Grid edgeGrid;
  std::vector<HVec3> mid;  ///< edge midpoints (world)
  std::vector<double> mx, my, md;
  Grid midGrid;

  bool trisBuilt = false;
  std::vector<Tri> tris;
  Grid triGrid;
};

struct SnapStore {
  std::map<BodyKey, Index> byView;
  bool alternativeOnPlane = false;
};

SnapStore& store() { return runLocal<SnapStore>(); }

void gatherItems(DocBody& doc, std::vector<Item>& items, std::vector<Sig>& sig) {
  forEachNode(&doc, [&](NodeBody* n) {
    if (n->cls != NodeClass::Object || !n->inTree || n == doc.workPlane) return;
    MeshRef ref;
    if (!objectMesh(n, ref) || ref.points->empty()) return;
    items.push_back({n, ref.holder, ref.world, 0});
    sig.push_back({keyOf(n), keyOf(ref.holder), ref.holder->revision, ref.points->size(), ref.polys->size(),
                   ref.world});
  });
}

bool inFront(double depth) { return depth > 0.0 && std::isfinite(depth); }

void buildPoints(Index& ix, const ViewState& vs) {
  ix.wp.clear();
  ix.pointItem.clear();
  for (uint32_t i = 0; i < ix.items.size(); ++i) {
    Item& it = ix.items[i];
    it.firstPoint = static_cast<uint32_t>(ix.wp.size());
    for (const HVec3& p : it.holder->points) {
      ix.wp.push_back(apply(it.world, p));
      ix.pointItem.push_back(i);
    }
  }
  const size_t n = ix.wp.size();
  ix.sx.resize(n);
  ix.sy.resize(n);
  ix.sd.resize(n);
  ix.pointGrid.setup(vs.width, vs.height);
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  pairs.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const HVec3 s = projectPoint(vs, ix.wp[i]);
    ix.sx[i] = s.x;
    ix.sy[i] = s.y;
    ix.sd[i] = s.z;
    if (!inFront(s.z)) continue;
    const int32_t c = ix.pointGrid.cellOf(s.x, s.y);
    if (c >= 0) pairs.emplace_back(static_cast<uint32_t>(c), static_cast<uint32_t>(i));
  }
  ix.pointGrid.build(pairs);
}

/// The part of segment a-b in front of the camera; false when none.
bool frontPart(const ViewState& vs, HVec3& a, HVec3& b) {
  const double da = depthOf(vs, a), db = depthOf(vs, b);
  constexpr double kNear = 1e-3;
  if (da <= kNear && db <= kNear) return false;
  if (da < kNear) a = a + (b - a) * ((kNear - da) / (db - da));
  else if (db < kNear) b = b + (a - b) * ((kNear - db) / (da - db));
  return true;
}

void buildEdges(Index& ix, const ViewState& vs) {
  ix.edges.clear();
  for (uint32_t i = 0; i < ix.items.size(); ++i) {
    const Item& it = ix.items[i];
    const auto& P = it.holder->points;
    const auto& polys = it.holder->polygons;
    // Each edge once, named by the first polygon side that has it.
    std::vector<std::pair<uint64_t, int32_t>> keys;
    keys.reserve(polys.size() * 4);
    for (size_t p = 0; p < polys.size(); ++p) {
      const HPolygon& q = polys[p];
      const int32_t c[4] = {q.a, q.b, q.c, q.d};
      const bool tri = q.c == q.d;
      for (int32_t s = 0; s < 4; ++s) {
        if (tri && s == 2) continue;
        const int32_t a = c[s], b = c[(s + 1) % 4];
        if (a == b || a < 0 || b < 0 || static_cast<size_t>(a) >= P.size() || static_cast<size_t>(b) >= P.size())
          continue;
        const uint64_t lo = static_cast<uint32_t>(std::min(a, b)), hi = static_cast<uint32_t>(std::max(a, b));
        keys.emplace_back(lo << 32 | hi, static_cast<int32_t>(4 * p + static_cast<size_t>(s)));
      }
    }
    std::sort(keys.begin(), keys.end());
    for (size_t k = 0; k < keys.size(); ++k) {
      if (k > 0 && keys[k].first == keys[k - 1].first) continue;
      const uint32_t a = static_cast<uint32_t>(keys[k].first >> 32), b = static_cast<uint32_t>(keys[k].first);
      ix.edges.push_back({it.firstPoint + a, it.firstPoint + b, keys[k].second, i});
    }
  }
  ix.edgeGrid.setup(vs.width, vs.height);
  ix.midGrid.setup(vs.width, vs.height);
  std::vector<std::pair<uint32_t, uint32_t>> pairs, midPairs;
  ix.mid.resize(ix.edges.size());
  ix.mx.resize(ix.edges.size());
  ix.my.resize(ix.edges.size());
  ix.md.resize(ix.edges.size());
  for (size_t e = 0; e < ix.edges.size(); ++e) {
    HVec3 a = ix.wp[ix.edges[e].a], b = ix.wp[ix.edges[e].b];
    ix.mid[e] = (a + b) * 0.5;
    const HVec3 ms = projectPoint(vs, ix.mid[e]);
    ix.mx[e] = ms.x;
    ix.my[e] = ms.y;
    ix.md[e] = ms.z;
    if (inFront(ms.z))
      if (const int32_t c = ix.midGrid.cellOf(ms.x, ms.y); c >= 0)
        midPairs.emplace_back(static_cast<uint32_t>(c), static_cast<uint32_t>(e));
    if (!frontPart(vs, a, b)) continue;
    const HVec3 sa = projectPoint(vs, a), sb = projectPoint(vs, b);
    if (!finite(sa) || !finite(sb)) continue;
    registerSegment(ix.edgeGrid, sa.x, sa.y, sb.x, sb.y, static_cast<uint32_t>(e), pairs);
  }
  ix.edgeGrid.build(pairs);
  ix.midGrid.build(midPairs);
  ix.edgesBuilt = true;
}

void buildTris(Index& ix, const ViewState& vs) {
  ix.tris.clear();
  for (uint32_t i = 0; i < ix.items.size(); ++i) {
    const Item& it = ix.items[i];
    const size_t np = it.holder->points.size();
    const auto& polys = it.holder->polygons;
    for (size_t p = 0; p < polys.size(); ++p) {
      const HPolygon& q = polys[p];
      auto ok = [&](int32_t v) { return v >= 0 && static_cast<size_t>(v) < np; };
      if (!ok(q.a) || !ok(q.b) || !ok(q.c) || !ok(q.d)) continue;
      const uint32_t f = it.firstPoint;
      ix.tris.push_back({f + uint32_t(q.a), f + uint32_t(q.b), f + uint32_t(q.c), int32_t(p), i});
      if (q.c != q.d) ix.tris.push_back({f + uint32_t(q.a), f + uint32_t(q.c), f + uint32_t(q.d), int32_t(p), i});
    }
  }
  ix.triGrid.setup(vs.width, vs.height);
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  const Grid& g = ix.triGrid;
  for (size_t t = 0; t < ix.tris.size(); ++t) {
    const Tri& tr = ix.tris[t];
    const uint32_t v[3] = {tr.a, tr.b, tr.c};
    double xa = 1e300, ya = 1e300, xb = -1e300, yb = -1e300;
    bool any = false;
    // Screen box of the triangle's part in front of the camera: its front
    // corners plus the points where its sides cross the near plane.
    for (int k = 0; k < 3; ++k) {
      HVec3 a = ix.wp[v[k]], b = ix.wp[v[(k + 1) % 3]];
      if (!frontPart(vs, a, b)) continue;
      for (const HVec3& p : {a, b}) {
        const HVec3 s = projectPoint(vs, p);
        if (!finite(s)) continue;
        any = true;
        xa = std::min(xa, s.x);
        ya = std::min(ya, s.y);
        xb = std::max(xb, s.x);
        yb = std::max(yb, s.y);
      }
    }
    if (!any || xb < g.x0 || yb < g.y0 || xa >= g.x1() || ya >= g.y1()) continue;
    const int32_t cx0 = std::max(0, static_cast<int32_t>(std::floor((xa - g.x0) / kCell)));
    const int32_t cy0 = std::max(0, static_cast<int32_t>(std::floor((ya - g.y0) / kCell)));
    const int32_t cx1 = std::min(g.nx - 1, static_cast<int32_t>(std::floor((xb - g.x0) / kCell)));
    const int32_t cy1 = std::min(g.ny - 1, static_cast<int32_t>(std::floor((yb - g.y0) / kCell)));
    for (int32_t cy = cy0; cy <= cy1; ++cy)
      for (int32_t cx = cx0; cx <= cx1; ++cx) pairs.emplace_back(static_cast<uint32_t>(cy * g.nx + cx), uint32_t(t));
  }
  ix.triGrid.build(pairs);
  ix.trisBuilt = true;
}

Index& indexFor(DocBody& doc, ViewBody& view, const ViewState& vs) {
  Index& ix = store().byView[keyOf(&view)];
  std::vector<Item> items;
  std::vector<Sig> sig;
  gatherItems(doc, items, sig);
  if (ix.viewRevision != vs.revision || ix.sig != sig) {
    ix = Index{};
    ix.viewRevision = vs.revision;
    ix.sig = std::move(sig);
    ix.items = std::move(items);
    buildPoints(ix, vs);
  }
  return ix;
}

// --- Candidates ----------------------------------------------------------------------------

enum Class { PointLike = 0, EdgeLike = 1, PolygonClass = 2, WorkplaneClass = 3 };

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
  const HVec3 u = b - a, w0 = a - o;
  const double aa = dot(u, u), bb = dot(u, d), dd = dot(u, w0), ee = dot(d, w0);
  const double den = aa - bb * bb;
  double s = 0.0;
  if (aa > 0.0 && den > 1e-12 * aa) s = (bb * ee - dd) / den;
  s = std::clamp(s, 0.0, 1.0);
  return a + u * s;
}

/// Closest point of the infinite line (p, unit e) to the ray (o, unit d).
bool closestOnLine(HVec3 p, HVec3 e, HVec3 o, HVec3 d, HVec3& out) {
  const HVec3 w0 = p - o;
  const double b = dot(e, d), den = 1.0 - b * b;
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
  bool on(int32_t mode) const {
    auto it = doc.snap.modes.find(mode);
    return it != doc.snap.modes.end() && it->second;
  }
  double pixelDistance(HVec3 w, double& depth) const {
    const HVec3 s = projectPoint(vs, w);
    depth = s.z;
    if (!finite(s) || !inFront(s.z)) return INFINITY;
    return std::hypot(s.x - cx, s.y - cy);
  }
};

void pointCandidates(const Query& q, Index& ix, Cand& best) {
  const bool wide = !ix.pointGrid.covers(q.cx - q.r - kCell, q.cy - q.r - kCell, q.cx + q.r + kCell, q.cy + q.r + kCell);
  if (q.on(hostapi::SnapMode_Vertex)) {
    auto test = [&](uint32_t i) {
      if (!inFront(ix.sd[i])) return;
      const double d = std::hypot(ix.sx[i] - q.cx, ix.sy[i] - q.cy);
      if (!(d <= q.r)) return;
      const Item& it = ix.items[ix.pointItem[i]];
      offer(best, candidate(PointLike, d, ix.sd[i], ix.wp[i], hostapi::SnapMode_Vertex, it.holder,
                            static_cast<int32_t>(i - it.firstPoint)));
    };
    if (wide) {
      for (uint32_t i = 0; i < ix.wp.size(); ++i) test(i);
    } else {
      ix.pointGrid.visit(q.cx - q.r, q.cy - q.r, q.cx + q.r, q.cy + q.r, test);
    }
  }
  if (q.on(hostapi::SnapMode_Midpoint)) {
    if (!ix.edgesBuilt) buildEdges(ix, q.vs);
    auto test = [&](uint32_t e) {
      if (!inFront(ix.md[e])) return;
      const double d = std::hypot(ix.mx[e] - q.cx, ix.my[e] - q.cy);
      if (!(d <= q.r)) return;
      const Item& it = ix.items[ix.edges[e].item];
      offer(best, candidate(PointLike, d, ix.md[e], ix.mid[e], hostapi::SnapMode_Midpoint, it.holder, ix.edges[e].component));
    };
    if (wide) {
      for (uint32_t e = 0; e < ix.edges.size(); ++e) test(e);
    } else {
      ix.midGrid.visit(q.cx - q.r, q.cy - q.r, q.cx + q.r, q.cy + q.r, test);
    }
  }
}

void edgeCandidates(const Query& q, Index& ix, Cand& best) {
  if (q.on(hostapi::SnapMode_Edge)) {
    if (!ix.edgesBuilt) buildEdges(ix, q.vs);
    auto test = [&](uint32_t e) {
      HVec3 a = ix.wp[ix.edges[e].a], b = ix.wp[ix.edges[e].b];
      if (!frontPart(q.vs, a, b)) return;
      const HVec3 p = closestOnSegment(a, b, q.ro, q.rd);
      double depth = 0;
      const double d = q.pixelDistance(p, depth);
      if (!(d <= q.r)) return;
      const Item& it = ix.items[ix.edges[e].item];
      offer(best, candidate(EdgeLike, d, depth, p, hostapi::SnapMode_Edge, it.holder, ix.edges[e].component));
    };
    const double m = q.r + kCell;
    if (!ix.edgeGrid.covers(q.cx - m, q.cy - m, q.cx + m, q.cy + m)) {
      for (uint32_t e = 0; e < ix.edges.size(); ++e) test(e);
    } else {
      ix.edgeGrid.visit(q.cx - m, q.cy - m, q.cx + m, q.cy + m, test);
    }
  }
  if (q.on(hostapi::SnapMode_Guide)) {
    forEachNode(&q.doc, [&](NodeBody* n) {
      if (n->cls != NodeClass::Object || n->type != hostapi::HostObj_Guide || !n->inTree) return;
      if (n->params.c().getInt(1000, 0) != 0) return;  // plane guides take no part
      const HMat m = globalMatrix(n);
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

HVec3 polygonNormal(const Item& it, int32_t polygon) {
  const HPolygon& q = it.holder->polygons[static_cast<size_t>(polygon)];
  const auto& P = it.holder->points;
  const HVec3 a = apply(it.world, P[size_t(q.a)]), b = apply(it.world, P[size_t(q.b)]),
              c = apply(it.world, P[size_t(q.c)]), d = apply(it.world, P[size_t(q.d)]);
  return normalized(q.c == q.d ? cross(b - a, c - a) : cross(c - a, d - b));
}

void polygonCandidates(const Query& q, Index& ix, Cand& best) {
  if (!q.on(hostapi::SnapMode_Polygon)) return;
  if (!ix.trisBuilt) buildTris(ix, q.vs);
  double bestT = INFINITY;
  size_t which = 0;
  auto test = [&](uint32_t t) {
    const Tri& tr = ix.tris[t];
    const double h = rayTriangle(q.ro, q.rd, ix.wp[tr.a], ix.wp[tr.b], ix.wp[tr.c]);
    if (h >= 0.0 && h < bestT) {
      bestT = h;
      which = t;
    }
  };
  if (ix.triGrid.cellOf(q.cx, q.cy) < 0) {
    for (uint32_t t = 0; t < ix.tris.size(); ++t) test(t);
  } else {
    ix.triGrid.visit(q.cx, q.cy, q.cx, q.cy, test);
  }
  if (!std::isfinite(bestT)) return;
  const Tri& tr = ix.tris[which];
  const Item& it = ix.items[tr.item];
  const HVec3 hit = q.ro + q.rd * bestT;
  Cand c = candidate(PolygonClass, 0, depthOf(q.vs, hit), hit, hostapi::SnapMode_Polygon, it.holder,
                     tr.polygon);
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
  if (!(t >= 0.0) || !std::isfinite(t)) return false;
  x = q.ro + q.rd * t;
  return true;
}

void planeCandidates(const Query& q, ViewBody& view, Cand& best) {
  const bool wpOn = q.on(hostapi::SnapMode_Workplane), gp = q.on(hostapi::SnapMode_GridPoint),
             gl = q.on(hostapi::SnapMode_GridLine);
  if (!(wpOn || gp || gl) || q.doc.workPlane == nullptr) return;
  const HMat wp = globalMatrix(q.doc.workPlane);
  HVec3 x;
  if (!workPlanePoint(q, wp, x)) return;
  if (wpOn) {
    offer(best, candidate(WorkplaneClass, 0, depthOf(q.vs, x), x, hostapi::SnapMode_Workplane));
  }
  if (!gp && !gl) return;
  const Container& vp = view.params.c();
  const double spacing = vp.getInt(hostapi::ViewParam_GridOverride, 0) == 1
                             ? vp.getFloat(hostapi::ViewParam_GridSpacing, 100.0)
                             : 100.0;
  if (!(spacing > 0.0) || !std::isfinite(spacing)) return;
  const HVec3 a1 = normalized(wp.v1), a3 = normalized(wp.v3);
  const double u = dot(x - wp.off, a1), v = dot(x - wp.off, a3);
  const double gu = std::round(u / spacing) * spacing, gv = std::round(v / spacing) * spacing;
  auto consider = [&](HVec3 p, int cls, int32_t mode) {
    double depth = 0;
    const double d = q.pixelDistance(p, depth);
    if (!(d <= q.r)) return;
    offer(best, candidate(cls, d, depth, p, mode));
  };
  if (gp) consider(wp.off + a1 * gu + a3 * gv, PointLike, hostapi::SnapMode_GridPoint);
  if (gl) {
    consider(wp.off + a1 * gu + a3 * v, EdgeLike, hostapi::SnapMode_GridLine);
    consider(wp.off + a1 * u + a3 * gv, EdgeLike, hostapi::SnapMode_GridLine);
  }
}

}  // namespace

void setAlternativeOnWorkPlane(bool on) { store().alternativeOnPlane = on; }

bool snapPoint(DocBody& doc, ViewBody& view, HVec3 p, HSnapHit& hit) {
  if (!doc.snap.enabled) return false;
  const ViewState& vs = viewState(view);
  const HVec3 cursor = projectPoint(vs, p);
  if (!finite(cursor)) return false;
  double radius = doc.snap.radius;
  if (!(radius >= 0.0)) radius = 0.0;
  Query q{doc, vs, cursor.x, cursor.y, radius, {}, {}};
  cursorRay(vs, q.cx, q.cy, q.ro, q.rd);
  if (!finite(q.ro) || length(q.rd) == 0.0) return false;

  Index& ix = indexFor(doc, view, vs);
  Cand best;
  pointCandidates(q, ix, best);
  planeCandidates(q, view, best);  // grid points compete with vertices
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
    if (std::fabs(den) > 1e-12) hit.alternative = best.pos + dir * (dot(wp.off - best.pos, n) / den);
  }
  hit.displacement = best.pos - p;
  return true;
}

// --- Scene triangles for the pick buffer, pick list and ray tests ---------------------------

HMat holderWorld(NodeBody* holder, DocBody* doc) {
  if (holder == nullptr) return identity();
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
    if (n->cls != NodeClass::Object || !n->inTree || n == doc.workPlane) return;
    MeshRef ref;
    if (!objectMesh(n, ref)) return;
    const auto& P = *ref.points;
    for (size_t p = 0; p < ref.polys->size(); ++p) {
      const HPolygon& q = (*ref.polys)[p];
      auto ok = [&](int32_t v) { return v >= 0 && static_cast<size_t>(v) < P.size(); };
      if (!ok(q.a) || !ok(q.b) || !ok(q.c) || !ok(q.d)) continue;
      const HVec3 a = apply(ref.world, P[size_t(q.a)]), b = apply(ref.world, P[size_t(q.b)]),
                  c = apply(ref.world, P[size_t(q.c)]), d = apply(ref.world, P[size_t(q.d)]);
      out.push_back({a, b, c, n, ref.holder, int32_t(p)});
      if (q.c != q.d) out.push_back({a, c, d, n, ref.holder, int32_t(p)});
    }
  });
  return out;
}

bool rayScene(const std::vector<WorldTriangle>& tris, HVec3 origin, HVec3 dir, double& t, size_t& which) {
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
