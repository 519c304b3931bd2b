// Host facility nbr: polygon-neighbour tables, built in place over a
// point count and a polygon list (a triangle has c == d).
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "geom/modelling.h"
#include "table/impl.h"

namespace host::impl {

namespace {

/// An edge (low, high) as one key.
struct EdgeKeyHash {
  size_t operator()(const std::pair<int32_t, int32_t>& e) const {
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(e.first)) << 32) |
                         static_cast<uint32_t>(e.second);
    return std::hash<uint64_t>()(key * 0x9E3779B97F4A7C15ull);
  }
};

struct NeighborBody : HostObj {
  NeighborBody() : HostObj(kinds::NeighborTable) {}
  bool ready = false;
  /// (low, high) -> the polygons on the edge, in polygon order. Only looked
  /// up, never walked, so a hash: building it follows the polygon count.
  std::unordered_map<std::pair<int32_t, int32_t>, std::vector<int32_t>, EdgeKeyHash> edges;
  std::vector<std::vector<int32_t>> pointPolygons;
};

NeighborBody& tableOf(const HNeighbor* t) {
  if (t == nullptr) fault("null neighbour table");
  return *as<NeighborBody>(t->impl, kinds::NeighborTable, "neighbour table");
}

std::pair<int32_t, int32_t> edgeKey(int32_t a, int32_t b) { return {std::min(a, b), std::max(a, b)}; }

}  // namespace

void Nbr_Construct(HNeighbor* t) {
  if (t == nullptr) fault("null neighbour table slot");
  NeighborBody* body = state().registry.make<NeighborBody>();
  body->freeStanding = true;
  t->impl = body;
}

void Nbr_Destroy(HNeighbor* t) {
  if (t == nullptr) fault("null neighbour table slot");
  if (t->impl == nullptr) return;
  NeighborBody& n = tableOf(t);
  // The table waits in the registry's quarantine; its contents need not.
  n.ready = false;
  decltype(n.edges)().swap(n.edges);
  decltype(n.pointPolygons)().swap(n.pointPolygons);
  state().registry.release(&n);
  t->impl = nullptr;
}

bool Nbr_Init(HNeighbor* t, int32_t pointCount, const HPolygon* polys, int32_t polyCount, int32_t flags) {
  NeighborBody& n = tableOf(t);
  (void)flags;
  n.ready = false;
  n.edges.clear();
  n.pointPolygons.clear();
  if (pointCount < 0 || polyCount < 0 || (polyCount > 0 && polys == nullptr)) return false;
  for (int32_t i = 0; i < polyCount; ++i) {
    const HPolygon& q = polys[i];
    for (int32_t c : {q.a, q.b, q.c, q.d})
      if (c < 0 || c >= pointCount) return false;
  }
  n.pointPolygons.assign(static_cast<size_t>(pointCount), {});
  n.edges.reserve(static_cast<size_t>(polyCount) * 2);
  for (int32_t i = 0; i < polyCount; ++i) {
    const HPolygon& q = polys[i];
    std::vector<int32_t> c{q.a, q.b, q.c};
    if (q.c != q.d) c.push_back(q.d);
    for (size_t k = 0; k < c.size(); ++k) {
      auto& around = n.pointPolygons[static_cast<size_t>(c[k])];
      if (around.empty() || around.back() != i) around.push_back(i);
      n.edges[edgeKey(c[k], c[(k + 1) % c.size()])].push_back(i);
    }
  }
  n.ready = true;
  return true;
}

void Nbr_PointPolygons(HNeighbor* t, int32_t point, const int32_t** list, int32_t* count) {
  NeighborBody& n = tableOf(t);
  if (list == nullptr || count == nullptr) fault("null out-slot");
  *list = nullptr;
  *count = 0;
  if (!n.ready || point < 0 || point >= static_cast<int32_t>(n.pointPolygons.size())) return;
  const auto& around = n.pointPolygons[static_cast<size_t>(point)];
  *list = around.data();
  *count = static_cast<int32_t>(around.size());
}

int32_t Nbr_PolygonAcrossEdge(HNeighbor* t, int32_t a, int32_t b, int32_t poly) {
  NeighborBody& n = tableOf(t);
  if (!n.ready) return -1;
  auto it = n.edges.find(edgeKey(a, b));
  if (it == n.edges.end()) return -1;
  for (int32_t p : it->second)
    if (p != poly) return p;
  return -1;
}

}  // namespace host::impl
