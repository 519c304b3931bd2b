// The pick list (library 1000465): the objects under a pixel, by depth.
#include <algorithm>
#include <cmath>

#include "geom/runstore.h"
#include "snap/snapengine.h"
#include "table/impl.h"
#include "view/viewstate.h"

namespace host::impl {

using namespace geo;

namespace {

// Each hit keeps the object's generation from pick time, so that Pick_GetObject can later tell a
// freed or replaced object from the one that was hit.
struct PickListBody : HostObj {
  PickListBody() : HostObj(kinds::PickList) {}
  struct Hit {
    NodeBody* object;
    uint64_t generation;
    double depth;
  };
  std::vector<Hit> hits;
};

PickListBody& listOf(const HPickList* l) { return *as<PickListBody>(l, kinds::PickList, "pick list"); }

}  // namespace

HPickList* Pick_NewList() {
  if (injectFailure("Pick_NewList")) return nullptr;
  PickListBody* l = state().registry.make<PickListBody>();
  l->freeStanding = true;
  return handleOf<HPickList>(l);
}

// A null list in the slot is a no-op, and the slot is cleared after release, so freeing twice
// through the same slot does nothing the second time.
void Pick_FreeList(HPickList** l) {
  checkSlot(l, "pick list");
  if (*l == nullptr) return;
  state().registry.release(&listOf(*l));
  *l = nullptr;
}

// Earlier hits are cleared first, so a call with a null doc or view returns false and leaves an
// empty list. The radius is only recorded and plays no part in the test.
bool Pick_AtPixel(HPickList* list, HDoc* doc, HView* view, int32_t x, int32_t y, int32_t radius) {
  PickListBody& l = listOf(list);
  l.hits.clear();
  if (doc == nullptr || view == nullptr) return false;
  DocBody& d = docOf(doc);
  const ViewState& vs = viewState(view);
  if (radius != 0) record("Pick_AtPixel radius " + std::to_string(radius));
  HVec3 ro, rd;
  cursorRay(vs, x, y, ro, rd);
  // The nearest hit of each object along the cursor ray.
  std::map<NodeBody*, double> nearest;
  // A negative h is a miss. The map keeps the least depth per object, so two triangles of one
  // object at depths 4 and 2 give a single hit at 2.
  for (const snap::WorldTriangle& t : snap::sceneTriangles(d)) {
    const double h = geo::rayTriangle(ro, rd, t.a, t.b, t.c);
    if (h < 0.0) continue;
    const double depth = depthOf(vs, ro + rd * h);
    auto [it, fresh] = nearest.emplace(t.object, depth);
    if (!fresh) it->second = std::min(it->second, depth);
  }
  for (const auto& [o, depth] : nearest) l.hits.push_back({o, o->generation, depth});
  // Nearest first. Equal depths keep the map's pointer order.
  std::stable_sort(l.hits.begin(), l.hits.end(),
                   [](const PickListBody::Hit& a, const PickListBody::Hit& b) { return a.depth < b.depth; });
  return true;
}

int32_t Pick_Count(const HPickList* l) { return static_cast<int32_t>(listOf(l).hits.size()); }

// An index out of range, or an object freed or regenerated since the pick, gives null.
HNode* Pick_GetObject(const HPickList* list, int32_t i) {
  const PickListBody& l = listOf(list);
  if (i < 0 || static_cast<size_t>(i) >= l.hits.size()) return nullptr;
  const PickListBody::Hit& h = l.hits[static_cast<size_t>(i)];
  if (!state().registry.isLive(h.object) || h.object->generation != h.generation) return nullptr;
  return handleOf<HNode>(h.object);
}

// An index out of range gives 0.0.
double Pick_GetDepth(const HPickList* list, int32_t i) {
  const PickListBody& l = listOf(list);
  if (i < 0 || static_cast<size_t>(i) >= l.hits.size()) return 0.0;
  return l.hits[static_cast<size_t>(i)].depth;
}

}  // namespace host::impl
