// Object commands run by ID (Sys_RunObjectCommand): make editable (230),
// current state to object (245), join in world coordinates (246) and
// convert selection (247).
//
// Boolean objects (1010865) are evaluated by make editable only, and only
// as far as joining their first two children's meshes without intersecting
// them: the result carries kApproximateBooleanKey with the boolean type so
// that the dump and the tests can tell such a result from a real one.
#include <algorithm>
#include <set>

#include "geom/mesh.h"
#include "geom/modelling.h"
#include "geom/vecmath.h"
#include "host/modelling.h"
#include "hostapi/ids.h"

namespace host {

namespace {

constexpr int32_t kBooleanType = 1000;

/// Appends `src`'s points (through `m`), polygons and n-gons to `dst`.
void appendMesh(NodeBody& dst, const std::vector<HVec3>& points, const std::vector<HPolygon>& polys,
                const std::vector<NodeBody::Ngon>* ngons, const HMat& m) {
  const int32_t pointBase = static_cast<int32_t>(dst.points.size());
  const int32_t polyBase = static_cast<int32_t>(dst.polygons.size());
  for (const HVec3& p : points) dst.points.push_back(geo::apply(m, p));
  for (const HPolygon& q : polys)
    dst.polygons.push_back({q.a + pointBase, q.b + pointBase, q.c + pointBase, q.d + pointBase});
  if (ngons == nullptr) return;
  for (const NodeBody::Ngon& n : *ngons) {
    NodeBody::Ngon copy;
    for (int32_t i : n.loop) copy.loop.push_back(i + pointBase);
    for (int32_t p : n.polygons) copy.polygons.push_back(p + polyBase);
    dst.ngons.push_back(std::move(copy));
  }
}

/// The mesh `o` shows, in the space given by `toSpace` applied after its
/// world matrix, appended to `dst`. False when `o` shows none.
bool appendShownMesh(NodeBody& dst, NodeBody* o, const HMat& toSpace) {
  MeshRef ref;
  if (!objectMesh(o, ref)) return false;
  const bool ownData = ref.holder != nullptr && ref.holder->type == hostapi::HostObj_Polygon;
  appendMesh(dst, *ref.points, *ref.polys, ownData ? &ref.holder->ngons : nullptr,
             geo::multiply(toSpace, ref.world));
  return true;
}

NodeBody* newPolygonObject(const std::string& name) {
  NodeBody* r = newObject(hostapi::HostObj_Polygon);
  if (r != nullptr) r->name = name;
  return r;
}

}  // namespace

NodeBody* makeEditableCopy(NodeBody* o) {
  if (o == nullptr || o->cls != NodeClass::Object) return nullptr;
  const HMat world = globalMatrix(o);
  NodeBody* r = newPolygonObject(o->name);
  if (r == nullptr) return nullptr;
  const HMat toLocal = geo::invert(world);
  bool shown = false;
  if (o->type == hostapi::HostObj_Boolean) {
    // The first two children are the operands; their meshes are joined in
    // the boolean's own space.
    int operands = 0;
    for (NodeBody* c : o->children) {
      if (operands == 2) break;
      if (appendShownMesh(*r, c, toLocal)) ++operands;
    }
    shown = operands > 0;
    if (shown) r->params.c().set(kApproximateBooleanKey, o->params.c().getInt(kBooleanType, 0));
  } else {
    shown = appendShownMesh(*r, o, toLocal);
  }
  if (!shown) {
    freeNode(r);
    return nullptr;
  }
  r->local = world;
  for (const NodeBody* t : o->tags) attachTag(r, cloneNode(t, nullptr), nullptr, true);
  touch(r);
  return r;
}

NodeBody* joinInWorld(const std::vector<NodeBody*>& objects) {
  if (objects.empty()) return nullptr;
  NodeBody* r = newPolygonObject(objects.front() ? objects.front()->name : std::string("Polygon"));
  if (r == nullptr) return nullptr;
  bool any = false;
  for (NodeBody* o : objects)
    if (o != nullptr && appendShownMesh(*r, o, geo::identity())) any = true;
  if (!any) {
    freeNode(r);
    return nullptr;
  }
  touch(r);
  return r;
}

bool convertSelection(NodeBody* o, int32_t from, int32_t to) {
  if (o == nullptr || o->type != hostapi::HostObj_Polygon) return false;
  if (from < 0 || from > 2 || to < 0 || to > 2) return false;
  const auto corners = [](const HPolygon& q) {
    std::vector<int32_t> c{q.a, q.b, q.c};
    if (q.c != q.d) c.push_back(q.d);
    return c;
  };
  // First everything as a point set, then the target kind from it.
  std::set<int32_t> pts;
  switch (from) {
    case 0: pts = o->pointSelection; break;
    case 1:
      for (int32_t e : o->edgeSelection) {
        const int32_t p = e / 4;
        const int32_t s = e % 4;
        if (p < 0 || p >= static_cast<int32_t>(o->polygons.size())) continue;
        const std::vector<int32_t> c = corners(o->polygons[static_cast<size_t>(p)]);
        const size_t n = c.size();
        size_t k = static_cast<size_t>(s);
        if (n == 3 && s == 2) continue;
        if (n == 3 && s == 3) k = 2;
        pts.insert(c[k]);
        pts.insert(c[(k + 1) % n]);
      }
      break;
    default:
      for (int32_t p : o->polygonSelection) {
        if (p < 0 || p >= static_cast<int32_t>(o->polygons.size())) continue;
        for (int32_t c : corners(o->polygons[static_cast<size_t>(p)])) pts.insert(c);
      }
      break;
  }
  switch (to) {
    case 0: o->pointSelection = pts; break;
    case 1:
      o->edgeSelection.clear();
      for (size_t p = 0; p < o->polygons.size(); ++p) {
        const std::vector<int32_t> c = corners(o->polygons[p]);
        const size_t n = c.size();
        for (size_t k = 0; k < n; ++k) {
          if (pts.count(c[k]) && pts.count(c[(k + 1) % n]))
            o->edgeSelection.insert(static_cast<int32_t>(4 * p + (n == 3 && k == 2 ? 3 : k)));
        }
      }
      break;
    default:
      o->polygonSelection.clear();
      for (size_t p = 0; p < o->polygons.size(); ++p) {
        const std::vector<int32_t> c = corners(o->polygons[p]);
        if (std::all_of(c.begin(), c.end(), [&](int32_t i) { return pts.count(i) != 0; }))
          o->polygonSelection.insert(static_cast<int32_t>(p));
      }
      break;
  }
  return true;
}

std::optional<int32_t> approximateBoolean(HNode* o) {
  if (o == nullptr || !hasState() || !state().registry.isLive(o)) return std::nullopt;
  const Value* v = objectOf(o).params.c().find(kApproximateBooleanKey);
  if (v == nullptr) return std::nullopt;
  return valueToInt(*v, 0);
}

}  // namespace host
