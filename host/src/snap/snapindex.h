// The snap engine's screen index, kept per view and made of one part per
// scene object that shows a mesh.
//
// Two layers, so that the work after a change is proportional to it:
//   - object data (per document, shared by its views): the world points of
//     an object, its edges and its triangles (a midpoint is worked out from
//     its edge's ends when needed). Made again only
//     when the object's mesh holder, its revision, its element counts or
//     its world matrix change (a parent's move changes the world matrix
//     too); the edge and triangle lists survive a move, and survive a
//     revision change that left the polygons as they were.
//   - view parts: the object's points, midpoints, edges and triangles
//     projected and bucketed into the view's screen grid, each part in a
//     window of the grid's cells that covers just that object. A view
//     change projects every part again (from the kept object data); an
//     object change makes that object's part again and nothing else.
// Midpoints, edges and triangles (object data and parts) are made on first
// need: when a snap mode that looks at them is on and a query gets to them. Large parts are built on several
// threads; the result does not depend on the split (every cell lists its
// items in ascending order).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "geom/runstore.h"
#include "geom/vecmath.h"
#include "scene/scene.h"
#include "view/viewstate.h"

namespace host::snap::index {

/// An allocator whose new elements are default-initialised: the index's
/// large arrays are written in full right after they are sized, so zeroing
/// them first would cost a pass over the memory on the calling thread.
template <class T>
struct UninitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitAllocator<U>;
  };
  UninitAllocator() = default;
  template <class U>
  UninitAllocator(const UninitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

/// A vector of trivial elements that `resize` leaves unwritten.
template <class T>
using Array = std::vector<T, UninitAllocator<T>>;

// The grid covers the view plus a margin, in cells of kCell pixels. A query
// whose square reaches beyond it falls back to a scan of everything.
constexpr double kCell = 8.0;
constexpr double kMargin = 256.0;

/// The view's screen grid: its origin and size in cells.
struct Frame {
  double x0 = 0, y0 = 0;
  int32_t nx = 0, ny = 0;

  void setup(int32_t w, int32_t h);
  double x1() const { return x0 + nx * kCell; }
  double y1() const { return y0 + ny * kCell; }
  bool covers(double xa, double ya, double xb, double yb) const {
    return xa >= x0 && ya >= y0 && xb < x1() && yb < y1();
  }
  /// The cell of a screen point; false outside the grid.
  bool cellOf(double x, double y, int32_t& cx, int32_t& cy) const {
    if (!(x >= x0 && y >= y0 && x < x1() && y < y1())) return false;
    cx = std::min(nx - 1, static_cast<int32_t>((x - x0) / kCell));
    cy = std::min(ny - 1, static_cast<int32_t>((y - y0) / kCell));
    return true;
  }
  /// The cell range a screen rectangle overlaps (clamped to the grid); a
  /// range starting past the last cell or ending before the first one
  /// stays empty. Inline: every triangle of a part goes through it.
  void cellRange(double xa, double ya, double xb, double yb, int32_t& cx0, int32_t& cy0, int32_t& cx1,
                 int32_t& cy1) const {
    cx0 = cellFloor((xa - x0) / kCell, 0, nx);
    cy0 = cellFloor((ya - y0) / kCell, 0, ny);
    cx1 = cellFloor((xb - x0) / kCell, -1, nx - 1);
    cy1 = cellFloor((yb - y0) / kCell, -1, ny - 1);
  }

 private:
  /// floor(v) held to [lo, hi]; NaN gives lo. Holding v before the
  /// conversion keeps a far-off coordinate (a triangle reaching far out of
  /// the view near the camera) from overflowing the integer.
  static int32_t cellFloor(double v, int32_t lo, int32_t hi) {
    if (!(v > lo)) return lo;
    if (v >= hi) return hi;
    const int32_t t = static_cast<int32_t>(v);  // rounds toward zero
    return static_cast<double>(t) > v ? t - 1 : t;
  }
};

/// One part's items per grid cell, in a window of the grid (the cells its
/// items fall in); items of a cell in ascending order.
struct Buckets {
  int32_t x0 = 0, y0 = 0, w = 0, h = 0;
  Array<uint32_t> start;  ///< w*h+1 offsets into items
  Array<uint32_t> items;

  bool overlaps(int32_t cx0, int32_t cy0, int32_t cx1, int32_t cy1) const {
    return w > 0 && cx1 >= x0 && cy1 >= y0 && cx0 < x0 + w && cy0 < y0 + h;
  }
  /// Calls f(item) for the items of grid cell (cx, cy).
  template <class F>
  void visitCell(int32_t cx, int32_t cy, F&& f) const {
    const int32_t lx = cx - x0, ly = cy - y0;
    if (lx < 0 || ly < 0 || lx >= w || ly >= h) return;
    const size_t c = static_cast<size_t>(ly) * static_cast<size_t>(w) + static_cast<size_t>(lx);
    for (uint32_t k = start[c]; k < start[c + 1]; ++k) f(items[k]);
  }
};

/// Screen x, y and depth of a point.
struct ScreenPoint {
  double x, y, d;
};
inline bool finiteScreen(const ScreenPoint& s) { return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.d); }

struct EdgeRec {
  uint32_t a, b;      ///< point indices of the object
  int32_t component;  ///< 4 * polygon + side of the first polygon side that has it
};

struct TriRec {
  uint32_t a, b, c;
  int32_t polygon;
};

/// What depends on the holder's polygons only: the edges (each once) and
/// the triangles (quads split a-b-c, a-c-d), with the polygons they were
/// made from.
struct Topology {
  std::vector<HPolygon> polygons;
  bool edgesReady = false;
  std::vector<EdgeRec> edges;
  bool trisReady = false;
  Array<TriRec> tris;
};

/// An object's mesh in world space.
struct ObjectData {
  NodeBody* object = nullptr;  ///< the scene object
  NodeBody* holder = nullptr;  ///< the polygon object holding the mesh
  BodyKey objectKey, holderKey;
  uint64_t revision = 0;  ///< the holder's
  size_t pointCount = 0, polyCount = 0;
  HMat world{};

  Array<HVec3> wp;  ///< world points
  std::shared_ptr<Topology> topo;

  /// The world midpoint of edge e of topo->edges (worked out when asked:
  /// keeping them would cost a large array made again at every move).
  HVec3 midpoint(size_t e) const {
    const EdgeRec& r = topo->edges[e];
    return geo::operator*(geo::operator+(wp[r.a], wp[r.b]), 0.5);
  }
};

/// An object's data projected into one view.
struct Part {
  std::shared_ptr<ObjectData> data;  ///< the part is stale when the object's slot holds other data
  Array<ScreenPoint> sp;
  Buckets points;
  bool midsBuilt = false;
  Array<ScreenPoint> mp;  ///< midpoints
  Buckets mids;
  bool edgesBuilt = false;
  Buckets edges;
  bool trisBuilt = false;
  Buckets tris;
};

/// A view's index: its grid and its parts in the document's tree order.
struct ViewIndex {
  BodyKey doc;
  uint64_t viewRevision = 0;
  bool valid = false;
  Frame frame;
  std::vector<Part> parts;
};

/// The view's index, brought up to date with the document and the view.
ViewIndex& update(DocBody& doc, ViewBody& view, const ViewState& vs);
/// Makes the midpoints of every part that lacks them.
void ensureMids(ViewIndex& ix, const ViewState& vs);
/// Makes the edges of every part that lacks them.
void ensureEdges(ViewIndex& ix, const ViewState& vs);
/// Makes the triangles of every part that lacks them.
void ensureTris(ViewIndex& ix, const ViewState& vs);

/// Depth in front of which a segment is cut (the near plane of the snap).
constexpr double kNear = 1e-3;

/// The part of segment a-b in front of the camera; false when none.
bool frontPart(const ViewState& vs, HVec3& a, HVec3& b);
inline bool inFront(double depth) { return depth > 0.0 && std::isfinite(depth); }

}  // namespace host::snap::index
