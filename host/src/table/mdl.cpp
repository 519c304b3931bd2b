// Host library mdl (1015814): modelling contexts.
//
// A context edits a copy of a polygon object as faces of any size: n-gons
// are expanded to their corner loops, the other polygons are faces of 3 or
// 4 corners. Points added in the context are addressed by handles -(k+1)
// (the k-th point added); existing points keep their index. Mdl_Apply
// writes the faces back: 3 or 4 corners make one polygon, k > 4 corners
// make k - 2 fan triangles and one n-gon record; added points follow the
// existing ones in order of addition and become the point selection. A
// failed apply leaves the object unchanged.
//
// A context copies the object's points and polygons when it begins; the
// faces are made from that copy only when something first needs them, so a
// context that only reads edges, or is applied unchanged, never makes them.
// An apply that has nothing to change (no edit since the beginning, the
// object as the context found it, no n-gons) writes no mesh back.
//
// Welds are recorded and carried into the faces in one pass before the faces
// are next used, so that welding W pairs into F faces costs O(W + F) rather
// than a rebuild of every face per pair. Carrying a run of welds over at once
// gives the faces that welding them one by one gives: a face's corners map to
// the point their chain of welds ends at, runs of one point collapse to one
// corner (around the loop too) and the face is dropped below 3 corners, in
// the same order.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>

#include "geom/modelling.h"
#include "geom/runstore.h"
#include "geom/vecmath.h"
#include "hostapi/ids.h"
#include "table/impl.h"

namespace host::impl {

namespace {

/// Where an edge point sits: on the edge lo-hi at fraction t from lo.
struct EdgeSpot {
  int32_t lo = 0;
  int32_t hi = 0;
  double t = 0.0;
};

struct MdlContextBody : HostObj {
  MdlContextBody() : HostObj(kinds::MdlContext) {}
  bool begun = false;
  uint64_t objectUid = 0;
  int32_t existing = 0;
  std::vector<HVec3> points;
  // The per-point records below are empty until the first point needs one
  // (most contexts weld nothing and insert no edge point), then one per point.
  std::vector<bool> removed;
  std::vector<std::optional<EdgeSpot>> spots;  ///< per point; set for edge points
  /// Per point: the point it was welded onto, -1 when it was not. A point
  /// welded away is removed, so nothing is welded onto it later and the
  /// chains end at a live point.
  std::vector<int32_t> weldedOnto;
  bool weldsPending = false;  ///< welds recorded that the faces do not show yet
  bool edited = false;        ///< anything added, moved, welded or made since the beginning
  bool facesMade = false;     ///< `faces` made from `polygons` and `ngons`
  std::vector<std::vector<int32_t>> faces;
  std::vector<HPolygon> polygons;     ///< the object's polygons at the start (edge indices)
  std::vector<NodeBody::Ngon> ngons;  ///< the object's n-gons at the start
};

MdlContextBody& contextOf(const HMdlContext* c) {
  return *as<MdlContextBody>(c, kinds::MdlContext, "modelling context");
}

/// The context, checked to be begun on `o`.
MdlContextBody& begunOn(HMdlContext* c, HNode* o) {
  MdlContextBody& ctx = contextOf(c);
  NodeBody& obj = objectOf(o);
  if (!ctx.begun) fault("modelling context not begun");
  if (obj.uid != ctx.objectUid) fault("modelling context begun on another object");
  return ctx;
}

/// The point and polygon buffers of freed contexts, kept for the next
/// contexts of the run. A context copies the whole object when it begins,
/// and a tool often begins several on one large object in a row (a border
/// search, then an edge split and a weld): fresh buffers of that size cost
/// more in page faults than the copy itself, while a recycled buffer is
/// already in memory. A few of each are kept, the largest ones.
struct SpareBuffers {
  static constexpr size_t kKept = 4;
  std::vector<std::vector<HVec3>> points;
  std::vector<std::vector<HPolygon>> polygons;
};

template <class T>
void keepSpare(std::vector<std::vector<T>>& spares, std::vector<T>& buffer) {
  if (buffer.capacity() == 0) return;
  buffer.clear();
  if (spares.size() < SpareBuffers::kKept) {
    spares.push_back(std::move(buffer));
    return;
  }
  auto smallest = std::min_element(spares.begin(), spares.end(),
                                   [](const auto& x, const auto& y) { return x.capacity() < y.capacity(); });
  if (smallest->capacity() < buffer.capacity()) std::swap(*smallest, buffer);
}

/// Fills `buffer` with a copy of `from`, in a spare buffer when its own is
/// too small and a spare is large enough.
template <class T>
void copyInto(std::vector<std::vector<T>>& spares, std::vector<T>& buffer, const std::vector<T>& from) {
  if (buffer.capacity() < from.size()) {
    for (auto it = spares.begin(); it != spares.end(); ++it) {
      if (it->capacity() < from.size()) continue;
      std::swap(buffer, *it);
      if (it->capacity() == 0) spares.erase(it);
      break;
    }
  }
  reserveWithRoom(buffer, from.size());
  buffer.assign(from.begin(), from.end());
}

void load(MdlContextBody& ctx, const NodeBody& o) {
  ctx.begun = true;
  ctx.objectUid = o.uid;
  ctx.existing = static_cast<int32_t>(o.points.size());
  SpareBuffers& spares = runLocal<SpareBuffers>();
  copyInto(spares.points, ctx.points, o.points);
  ctx.removed.clear();
  ctx.spots.clear();
  ctx.weldedOnto.clear();
  ctx.weldsPending = false;
  ctx.edited = false;
  copyInto(spares.polygons, ctx.polygons, o.polygons);
  ctx.ngons = o.ngons;
  ctx.facesMade = false;
  ctx.faces.clear();
}

/// Makes the faces from the polygons the context began with: the n-gons'
/// loops first, then every polygon outside an n-gon.
void makeFaces(MdlContextBody& ctx) {
  if (ctx.facesMade) return;
  ctx.facesMade = true;
  ctx.faces.clear();
  ctx.faces.reserve(ctx.ngons.size() + ctx.polygons.size());
  std::vector<bool> inNgon(ctx.polygons.size(), false);
  for (const NodeBody::Ngon& n : ctx.ngons) {
    ctx.faces.push_back(n.loop);
    for (int32_t p : n.polygons)
      if (p >= 0 && p < static_cast<int32_t>(inNgon.size())) inNgon[static_cast<size_t>(p)] = true;
  }
  for (size_t i = 0; i < ctx.polygons.size(); ++i) {
    if (inNgon[i]) continue;
    const HPolygon& q = ctx.polygons[i];
    if (q.c == q.d) ctx.faces.push_back({q.a, q.b, q.c});
    else ctx.faces.push_back({q.a, q.b, q.c, q.d});
  }
}

/// Whether two arrays hold the same bytes.
template <class T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

/// Whether applying the context would write the object back unchanged:
/// nothing edited, the object still as the context found it, and no n-gons
/// (whose polygons an apply lays out anew).
bool applyChangesNothing(const MdlContextBody& ctx, const NodeBody& o) {
  return !ctx.edited && ctx.ngons.empty() && o.ngons.empty() && sameBytes(o.points, ctx.points) &&
         sameBytes(o.polygons, ctx.polygons);
}

bool isRemoved(const MdlContextBody& ctx, size_t i) { return !ctx.removed.empty() && ctx.removed[i]; }

/// Internal index of a handle, or -1.
int32_t internal(const MdlContextBody& ctx, int32_t handle) {
  int32_t i = -1;
  if (handle >= 0) {
    if (handle < ctx.existing) i = handle;
  } else if (handle != INT32_MIN) {
    const int64_t k = -static_cast<int64_t>(handle) - 1;
    if (ctx.existing + k < static_cast<int64_t>(ctx.points.size())) i = static_cast<int32_t>(ctx.existing + k);
  }
  if (i >= 0 && isRemoved(ctx, static_cast<size_t>(i))) return -1;
  return i;
}

int32_t handleOfPoint(const MdlContextBody& ctx, int32_t i) {
  return i < ctx.existing ? i : -(i - ctx.existing + 1);
}

int32_t addPoint(MdlContextBody& ctx, HVec3 p, std::optional<EdgeSpot> spot) {
  ctx.points.push_back(p);
  if (!ctx.removed.empty()) ctx.removed.push_back(false);
  if (!ctx.weldedOnto.empty()) ctx.weldedOnto.push_back(-1);
  if (spot && ctx.spots.empty()) ctx.spots.resize(ctx.points.size() - 1);
  if (!ctx.spots.empty()) ctx.spots.push_back(spot);
  return static_cast<int32_t>(ctx.points.size()) - 1;
}

/// The live point that point `i`'s chain of welds ends at; shortens the
/// chain on the way.
int32_t weldEnd(MdlContextBody& ctx, int32_t i) {
  int32_t end = i;
  while (ctx.weldedOnto[static_cast<size_t>(end)] >= 0) end = ctx.weldedOnto[static_cast<size_t>(end)];
  while (ctx.weldedOnto[static_cast<size_t>(i)] >= 0) {
    const int32_t next = ctx.weldedOnto[static_cast<size_t>(i)];
    ctx.weldedOnto[static_cast<size_t>(i)] = end;
    i = next;
  }
  return end;
}

/// The faces as they stand: made if they are not yet, with the recorded
/// welds carried into them: every corner moves to the end of its weld
/// chain, a run of one point becomes one corner (the loop's last run joins
/// its first), and faces left with fewer than 3 corners go, the others
/// keeping their order. Everything that reads or adds faces goes through it.
std::vector<std::vector<int32_t>>& currentFaces(MdlContextBody& ctx) {
  makeFaces(ctx);
  if (!ctx.weldsPending) return ctx.faces;
  ctx.weldsPending = false;
  for (std::vector<int32_t>& face : ctx.faces) {
    // In place: the write position never passes the read position.
    size_t n = 0;
    for (const int32_t i : face) {
      const int32_t v = weldEnd(ctx, i);
      if (n == 0 || face[n - 1] != v) face[n++] = v;
    }
    face.resize(n);
    while (face.size() > 1 && face.front() == face.back()) face.pop_back();
  }
  ctx.faces.erase(std::remove_if(ctx.faces.begin(), ctx.faces.end(),
                                 [](const std::vector<int32_t>& f) { return f.size() < 3; }),
                  ctx.faces.end());
  return ctx.faces;
}

/// The fraction along start -> end of point q, when q is an edge point of
/// the edge start-end.
std::optional<double> fractionOn(const MdlContextBody& ctx, int32_t q, int32_t start, int32_t end) {
  if (ctx.spots.empty()) return std::nullopt;
  const auto& spot = ctx.spots[static_cast<size_t>(q)];
  if (!spot || spot->lo != std::min(start, end) || spot->hi != std::max(start, end)) return std::nullopt;
  return start == spot->lo ? spot->t : 1.0 - spot->t;
}

/// Puts point `n` (at fraction `t` from start) into the run start, edge
/// points..., end of the face, keeping the run sorted. False when the face
/// has no such run.
bool insertIntoRun(const MdlContextBody& ctx, std::vector<int32_t>& face, int32_t start, int32_t end,
                   int32_t n, double t) {
  const size_t size = face.size();
  for (size_t k = 0; k < size; ++k) {
    if (face[k] != start) continue;
    size_t at = 0;
    bool placed = false;
    for (size_t step = 1; step < size; ++step) {
      const int32_t q = face[(k + step) % size];
      if (q == end) {
        if (!placed) at = step;
        face.insert(face.begin() + static_cast<std::ptrdiff_t>((k + at) % size == 0 ? size : (k + at) % size), n);
        return true;
      }
      const std::optional<double> f = fractionOn(ctx, q, start, end);
      if (!f) break;
      if (!placed && *f > t) {
        at = step;
        placed = true;
      }
    }
  }
  return false;
}

}  // namespace

HMdlContext* Mdl_New() {
  if (injectFailure("Mdl_New")) return nullptr;
  MdlContextBody* c = state().registry.make<MdlContextBody>();
  c->freeStanding = true;
  return handleOf<HMdlContext>(c);
}

void Mdl_FreeAndClear(HMdlContext** c) {
  checkSlot(c, "modelling context");
  if (*c == nullptr) return;
  MdlContextBody& ctx = contextOf(*c);
  SpareBuffers& spares = runLocal<SpareBuffers>();
  keepSpare(spares.points, ctx.points);
  keepSpare(spares.polygons, ctx.polygons);
  state().registry.release(&ctx);
  *c = nullptr;
}

bool Mdl_Begin(HMdlContext* c, HNode* o, int32_t flags) {
  MdlContextBody& ctx = contextOf(c);
  NodeBody& obj = objectOf(o);
  (void)flags;
  if (obj.type != hostapi::HostObj_Polygon) return false;
  load(ctx, obj);
  return true;
}

int32_t Mdl_Call64(HMdlContext* c, HNode* o, HVec3 p) {
  MdlContextBody& ctx = begunOn(c, o);
  if (!geo::finite(p)) return 0;
  ctx.edited = true;
  return handleOfPoint(ctx, addPoint(ctx, p, std::nullopt));
}

bool Mdl_Call96(HMdlContext* c, HNode* o, int32_t index, HVec3 p, int32_t flags) {
  MdlContextBody& ctx = begunOn(c, o);
  (void)flags;
  const int32_t i = internal(ctx, index);
  if (i < 0 || !geo::finite(p)) return false;
  ctx.edited = true;
  ctx.points[static_cast<size_t>(i)] = p;
  return true;
}

bool Mdl_MakePolygonFromIndices(HMdlContext* c, HNode* o, const int32_t* list, int32_t count, int32_t flags) {
  MdlContextBody& ctx = begunOn(c, o);
  (void)flags;
  std::vector<std::vector<int32_t>>& faces = currentFaces(ctx);
  if (list == nullptr || count < 3) return false;
  std::vector<int32_t> face;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t i = internal(ctx, list[k]);
    if (i < 0) return false;
    face.push_back(i);
  }
  faces.push_back(std::move(face));
  ctx.edited = true;
  return true;
}

int32_t Mdl_InsertEdgePoint(HMdlContext* c, HNode* o, int32_t a, int32_t b, double t) {
  MdlContextBody& ctx = begunOn(c, o);
  const int32_t ia = internal(ctx, a);
  const int32_t ib = internal(ctx, b);
  if (ia < 0 || ib < 0 || ia == ib || !std::isfinite(t)) return 0;
  std::vector<std::vector<int32_t>>& faces = currentFaces(ctx);
  ctx.edited = true;
  const HVec3 pa = ctx.points[static_cast<size_t>(ia)];
  const HVec3 pb = ctx.points[static_cast<size_t>(ib)];
  const EdgeSpot spot{std::min(ia, ib), std::max(ia, ib), ia < ib ? t : 1.0 - t};
  using namespace geo;
  const int32_t n = addPoint(ctx, pa + (pb - pa) * t, spot);
  for (std::vector<int32_t>& face : faces)
    if (!insertIntoRun(ctx, face, ia, ib, n, t)) insertIntoRun(ctx, face, ib, ia, n, 1.0 - t);
  return handleOfPoint(ctx, n);
}

bool Mdl_EdgeIndexPair(HMdlContext* c, HNode* o, int32_t edge, int32_t* a, int32_t* b) {
  MdlContextBody& ctx = begunOn(c, o);
  if (a == nullptr || b == nullptr) fault("null out-slot");
  if (edge < 0 || edge / 4 >= static_cast<int32_t>(ctx.polygons.size())) return false;
  const HPolygon& q = ctx.polygons[static_cast<size_t>(edge / 4)];
  const bool triangle = q.c == q.d;
  switch (edge % 4) {
    case 0: *a = q.a; *b = q.b; return true;
    case 1: *a = q.b; *b = q.c; return true;
    case 2:
      if (triangle) return false;
      *a = q.c; *b = q.d; return true;
    default: *a = q.d; *b = q.a; return true;
  }
}

bool Mdl_Call496(HMdlContext* c, HNode* o, int32_t a, int32_t b) {
  MdlContextBody& ctx = begunOn(c, o);
  const int32_t ia = internal(ctx, a);
  const int32_t ib = internal(ctx, b);
  if (ia < 0 || ib < 0) return false;
  if (ia == ib) return true;
  ctx.weldedOnto.resize(ctx.points.size(), -1);
  ctx.removed.resize(ctx.points.size(), false);
  ctx.weldedOnto[static_cast<size_t>(ia)] = ib;
  ctx.removed[static_cast<size_t>(ia)] = true;
  ctx.weldsPending = true;
  ctx.edited = true;
  return true;
}

bool Mdl_Call144(HMdlContext* c, HNode* o, int32_t poly, int32_t flag) {
  MdlContextBody& ctx = begunOn(c, o);
  record("Mdl_Call144 " + std::to_string(poly) + " " + std::to_string(flag));
  return poly >= 0 && poly < static_cast<int32_t>(currentFaces(ctx).size());
}

bool Mdl_Apply(HMdlContext* c, HNode* o, int32_t flags, int32_t extra) {
  MdlContextBody& ctx = begunOn(c, o);
  (void)flags;
  (void)extra;
  if (injectFailure("Mdl_Apply")) return false;
  NodeBody& obj = objectOf(o);
  if (applyChangesNothing(ctx, obj)) {
    // The mesh stays as it is (and the context with it); what an apply
    // does besides writing it still happens.
    obj.pointSelection.clear();
    obj.edgeSelection.clear();
    obj.polygonSelection.clear();
    touch(&obj);
    return true;
  }
  const std::vector<std::vector<int32_t>>& faces = currentFaces(ctx);
  std::vector<int32_t> remap(ctx.points.size(), -1);
  std::vector<HVec3> points;
  std::set<int32_t> added;
  for (size_t i = 0; i < ctx.points.size(); ++i) {
    if (isRemoved(ctx, i)) continue;
    remap[i] = static_cast<int32_t>(points.size());
    if (static_cast<int32_t>(i) >= ctx.existing) added.insert(remap[i]);
    points.push_back(ctx.points[i]);
  }
  std::vector<HPolygon> polygons;
  std::vector<NodeBody::Ngon> ngons;
  polygons.reserve(faces.size());
  std::vector<int32_t> f;
  for (const std::vector<int32_t>& face : faces) {
    f.clear();
    for (int32_t i : face) f.push_back(remap[static_cast<size_t>(i)]);
    if (f.size() == 3) {
      polygons.push_back({f[0], f[1], f[2], f[2]});
    } else if (f.size() == 4) {
      polygons.push_back({f[0], f[1], f[2], f[3]});
    } else if (f.size() > 4) {
      NodeBody::Ngon n;
      n.loop = f;
      for (size_t k = 1; k + 1 < f.size(); ++k) {
        n.polygons.push_back(static_cast<int32_t>(polygons.size()));
        polygons.push_back({f[0], f[k], f[k + 1], f[k + 1]});
      }
      ngons.push_back(std::move(n));
    }
  }
  obj.points = std::move(points);
  obj.polygons = std::move(polygons);
  obj.ngons = std::move(ngons);
  obj.pointSelection = std::move(added);
  obj.edgeSelection.clear();
  obj.polygonSelection.clear();
  touch(&obj);
  // The context goes on from the written state.
  load(ctx, obj);
  return true;
}

}  // namespace host::impl
