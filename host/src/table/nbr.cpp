// Host facility nbr: polygon-neighbour tables, built in place over a
// point count and a polygon list (a triangle has c == d).
#include <vector>

#include "geom/modelling.h"
#include "geom/runstore.h"
#include "table/impl.h"

namespace host::impl {

namespace {

/// The table over one polygon list: the polygons around each point as one
/// flat list (point p's run is [first[p], first[p + 1])), and a copy of the
/// polygons to tell which of them have an edge. Building it takes a few
/// allocations whatever the mesh's size.
struct NeighborBody : HostObj {
  NeighborBody() : HostObj(kinds::NeighborTable) {}
  bool ready = false;
  std::vector<int32_t> first;   ///< per point, and one past the last
  std::vector<int32_t> around;  ///< the polygons around each point, in polygon order
  std::vector<HPolygon> polygons;
};

/// The lists of the last destroyed table, for the next one of the run: a
/// border search builds a table over the whole object on every call, and
/// fresh lists of that size cost more in page faults than filling them.
struct SpareLists {
  std::vector<int32_t> first;
  std::vector<int32_t> around;
  std::vector<HPolygon> polygons;
  std::vector<int32_t> next;
};

NeighborBody& tableOf(const HNeighbor* t) {
  checkSlot(t, "neighbour table");
  return *as<NeighborBody>(t->impl, kinds::NeighborTable, "neighbour table");
}

/// A polygon's corners: 3 for a triangle (c == d), else 4.
int32_t cornersOf(const HPolygon& q, int32_t (&c)[4]) {
  c[0] = q.a;
  c[1] = q.b;
  c[2] = q.c;
  c[3] = q.d;
  return q.c == q.d ? 3 : 4;
}

/// Whether a-b (either way round) is one of the polygon's edges: a-b,
/// b-c, then c-a for a triangle (c == d), or c-d and d-a for a quad. Asked
/// once per polygon edge by a border search, so spelled out rather than
/// looped with a modulo.
bool hasEdge(const HPolygon& q, int32_t a, int32_t b) {
  const auto joins = [a, b](int32_t u, int32_t v) { return (u == a && v == b) || (u == b && v == a); };
  if (joins(q.a, q.b) || joins(q.b, q.c)) return true;
  if (q.c == q.d) return joins(q.c, q.a);
  return joins(q.c, q.d) || joins(q.d, q.a);
}

/// Calls f(point) once for each distinct corner of the polygon.
template <class F>
void forEachPoint(const HPolygon& q, F f) {
  int32_t c[4];
  const int32_t n = cornersOf(q, c);
  for (int32_t k = 0; k < n; ++k) {
    bool seen = false;
    for (int32_t j = 0; j < k; ++j) seen |= c[j] == c[k];
    if (!seen) f(c[k]);
  }
}

}  // namespace

void Nbr_Construct(HNeighbor* t) {
  checkSlot(t, "neighbour table");
  NeighborBody* body = state().registry.make<NeighborBody>();
  body->freeStanding = true;
  SpareLists& spare = runLocal<SpareLists>();
  body->first.swap(spare.first);
  body->around.swap(spare.around);
  body->polygons.swap(spare.polygons);
  t->impl = handleOf<void>(body);
}

void Nbr_Destroy(HNeighbor* t) {
  checkSlot(t, "neighbour table");
  if (t->impl == nullptr) return;
  NeighborBody& n = tableOf(t);
  SpareLists& spare = runLocal<SpareLists>();
  // The larger lists are kept.
  if (n.first.capacity() > spare.first.capacity()) spare.first.swap(n.first);
  if (n.around.capacity() > spare.around.capacity()) spare.around.swap(n.around);
  if (n.polygons.capacity() > spare.polygons.capacity()) spare.polygons.swap(n.polygons);
  state().registry.release(&n);
  t->impl = nullptr;
}

bool Nbr_Init(HNeighbor* t, int32_t pointCount, const HPolygon* polys, int32_t polyCount, int32_t flags) {
  NeighborBody& n = tableOf(t);
  (void)flags;
  n.ready = false;
  n.first.clear();
  n.around.clear();
  n.polygons.clear();
  if (pointCount < 0 || polyCount < 0 || (polyCount > 0 && polys == nullptr)) return false;
  for (int32_t i = 0; i < polyCount; ++i) {
    const HPolygon& q = polys[i];
    for (int32_t c : {q.a, q.b, q.c, q.d})
      if (c < 0 || c >= pointCount) return false;
  }
  reserveWithRoom(n.polygons, static_cast<size_t>(polyCount));
  n.polygons.assign(polys, polys + polyCount);
  // Count the polygons at each point, turn the counts into run starts, then
  // fill the runs in polygon order.
  reserveWithRoom(n.first, static_cast<size_t>(pointCount) + 1);
  n.first.assign(static_cast<size_t>(pointCount) + 1, 0);
  for (const HPolygon& q : n.polygons) forEachPoint(q, [&](int32_t p) { ++n.first[static_cast<size_t>(p) + 1]; });
  for (size_t p = 0; p < static_cast<size_t>(pointCount); ++p) n.first[p + 1] += n.first[p];
  reserveWithRoom(n.around, static_cast<size_t>(n.first.back()));
  n.around.resize(static_cast<size_t>(n.first.back()));
  std::vector<int32_t>& next = runLocal<SpareLists>().next;
  reserveWithRoom(next, static_cast<size_t>(pointCount));
  next.assign(n.first.begin(), n.first.end() - 1);
  for (int32_t i = 0; i < polyCount; ++i)
    forEachPoint(n.polygons[static_cast<size_t>(i)], [&](int32_t p) { n.around[static_cast<size_t>(next[static_cast<size_t>(p)]++)] = i; });
  n.ready = true;
  return true;
}

void Nbr_PointPolygons(HNeighbor* t, int32_t point, const int32_t** list, int32_t* count) {
  NeighborBody& n = tableOf(t);
  if (list == nullptr || count == nullptr) fault("null out-slot");
  *list = nullptr;
  *count = 0;
  if (!n.ready || point < 0 || static_cast<size_t>(point) + 1 >= n.first.size()) return;
  const int32_t from = n.first[static_cast<size_t>(point)];
  const int32_t to = n.first[static_cast<size_t>(point) + 1];
  *list = n.around.data() + from;
  *count = to - from;
}

int32_t Nbr_PolygonAcrossEdge(HNeighbor* t, int32_t a, int32_t b, int32_t poly) {
  NeighborBody& n = tableOf(t);
  if (!n.ready || a < 0 || static_cast<size_t>(a) + 1 >= n.first.size()) return -1;
  // Every polygon that holds b is a valid corner, so an unknown b is on no
  // polygon's edge.
  if (b < 0 || static_cast<size_t>(b) + 1 >= n.first.size()) return -1;
  // The answer is the first polygon, in polygon order, that has the edge
  // and is not `poly`. A polygon on the edge holds both points, so it is in
  // both a's and b's runs, which are in polygon order: walking the two runs
  // side by side visits the polygons holding both in that order, and only
  // those are tested for the edge (a quad's two diagonal corners share it
  // without an edge). Asked once per polygon edge by a border search.
  const int32_t* i = n.around.data() + n.first[static_cast<size_t>(a)];
  const int32_t* const iEnd = n.around.data() + n.first[static_cast<size_t>(a) + 1];
  const int32_t* j = n.around.data() + n.first[static_cast<size_t>(b)];
  const int32_t* const jEnd = n.around.data() + n.first[static_cast<size_t>(b) + 1];
  while (i != iEnd && j != jEnd) {
    if (*i < *j) {
      ++i;
    } else if (*j < *i) {
      ++j;
    } else {
      const int32_t p = *i;
      if (p != poly && hasEdge(n.polygons[static_cast<size_t>(p)], a, b)) return p;
      ++i;
      ++j;
    }
  }
  return -1;
}

}  // namespace host::impl
