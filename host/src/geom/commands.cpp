// Object commands run by ID (Sys_RunObjectCommand): make editable (230),
// current state to object (245), join in world coordinates (246) and
// convert selection (247) and extrude (1011183).
//
// Boolean objects (1010865) are evaluated by make editable: union (type 0)
// and subtraction (type 1) of their first two children's meshes are
// computed for real (geom/meshboolean.h) when both are closed. Otherwise
// (an open or self-intersecting input, another type, an evaluation that
// fails) the result only joins the two meshes without intersecting them
// and carries kApproximateBooleanKey with the boolean type, so that the
// dump and the tests can tell such a result from a real one.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "geom/mesh.h"
#include "geom/meshboolean.h"
#include "geom/modelling.h"
#include "geom/vecmath.h"
#include "host/modelling.h"
#include "hostapi/ids.h"

namespace host {

namespace {

constexpr int32_t kBooleanType = 1000;
constexpr int32_t kBooleanUnion = 0;
constexpr int32_t kBooleanSubtract = 1;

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

/// The triangles of the mesh `o` shows, in the space `toSpace` applied
/// after its world matrix (quads split along their first diagonal).
meshbool::TriangleMesh trianglesOf(NodeBody* o, const HMat& toSpace) {
  meshbool::TriangleMesh t;
  MeshRef ref;
  if (!objectMesh(o, ref)) return t;
  const HMat m = geo::multiply(toSpace, ref.world);
  for (const HVec3& p : *ref.points) t.points.push_back(geo::apply(m, p));
  for (const HPolygon& q : *ref.polys) {
    t.triangles.push_back({q.a, q.b, q.c});
    if (q.c != q.d) t.triangles.push_back({q.a, q.c, q.d});
  }
  return t;
}

/// A boolean object's evaluation into `r`, in the boolean's own space
/// (`toLocal`). False when no operand shows a mesh.
bool evaluateBoolean(NodeBody& r, NodeBody* boolean, const HMat& toLocal) {
  std::vector<NodeBody*> operands;
  for (NodeBody* c : boolean->children) {
    if (operands.size() == 2) break;
    MeshRef ref;
    if (objectMesh(c, ref)) operands.push_back(c);
  }
  if (operands.empty()) return false;
  const int32_t type = boolean->params.c().getInt(kBooleanType, 0);
  if (operands.size() == 1) {
    // Nothing to unite with or subtract: the one operand is the result.
    return appendShownMesh(r, operands[0], toLocal);
  }
  std::string why = "type " + std::to_string(type) + " is not evaluated";
  if (type == kBooleanUnion || type == kBooleanSubtract) {
    meshbool::TriangleMesh result;
    const meshbool::Outcome outcome =
        meshbool::evaluate(type == kBooleanUnion ? meshbool::Operation::Union : meshbool::Operation::Difference,
                           trianglesOf(operands[0], toLocal), trianglesOf(operands[1], toLocal), result, why);
    if (outcome == meshbool::Outcome::Done) {
      r.points = std::move(result.points);
      for (const std::array<int32_t, 3>& t : result.triangles) r.polygons.push_back({t[0], t[1], t[2], t[2]});
      return true;
    }
  }
  record("boolean " + std::to_string(type) + " joined without intersecting: " + why);
  for (NodeBody* c : operands) appendShownMesh(r, c, toLocal);
  r.params.c().set(kApproximateBooleanKey, type);
  return true;
}

/// `o` and its descendants, depth first, each once, into `out`.
void collectHierarchy(NodeBody* o, std::set<NodeBody*>& seen, std::vector<NodeBody*>& out) {
  if (o == nullptr || !seen.insert(o).second) return;
  out.push_back(o);
  for (NodeBody* c : o->children) collectHierarchy(c, seen, out);
}

}  // namespace

NodeBody* makeEditableCopy(NodeBody* o) {
  if (o == nullptr || o->cls != NodeClass::Object) return nullptr;
  const HMat world = globalMatrix(o);
  // The copy keeps the object's place and holds its mesh in that frame; a
  // frame with no inverse (flattened, or its axes lost below the smallest
  // double) has no such mesh, and the identity would place it twice.
  const std::optional<HMat> inverse = geo::inverse(world);
  if (!inverse) {
    record("make editable: the frame of '" + o->name + "' has no inverse");
    return nullptr;
  }
  NodeBody* r = newPolygonObject(o->name);
  if (r == nullptr) return nullptr;
  const HMat toLocal = *inverse;
  const bool shown = o->type == hostapi::HostObj_Boolean ? evaluateBoolean(*r, o, toLocal)
                                                         : appendShownMesh(*r, o, toLocal);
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
  // As a host joins: each object with everything beneath it; an object
  // listed as well as lying under a listed one is joined once.
  std::set<NodeBody*> seen;
  std::vector<NodeBody*> all;
  for (NodeBody* o : objects) collectHierarchy(o, seen, all);
  bool any = false;
  for (NodeBody* o : all)
    if (appendShownMesh(*r, o, geo::identity())) any = true;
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

namespace {

/// The faces of a polygon object: each n-gon's corner loop, then every
/// polygon that no n-gon covers; with the polygons each face stands for.
struct Faces {
  std::vector<std::vector<int32_t>> loops;
  std::vector<std::vector<int32_t>> polygons;
};

Faces facesOf(const NodeBody& o) {
  Faces f;
  std::vector<bool> inNgon(o.polygons.size(), false);
  for (const NodeBody::Ngon& n : o.ngons) {
    f.loops.push_back(n.loop);
    f.polygons.push_back(n.polygons);
    for (int32_t p : n.polygons)
      if (p >= 0 && p < static_cast<int32_t>(inNgon.size())) inNgon[static_cast<size_t>(p)] = true;
  }
  for (size_t i = 0; i < o.polygons.size(); ++i) {
    if (inNgon[i]) continue;
    const HPolygon& q = o.polygons[i];
    f.loops.push_back(q.c == q.d ? std::vector<int32_t>{q.a, q.b, q.c} : std::vector<int32_t>{q.a, q.b, q.c, q.d});
    f.polygons.push_back({static_cast<int32_t>(i)});
  }
  return f;
}

/// Writes faces back as the modelling library does: 3 or 4 corners make one
/// polygon, more make fan triangles and one n-gon record.
void writeFaces(NodeBody& o, const std::vector<std::vector<int32_t>>& loops) {
  o.polygons.clear();
  o.ngons.clear();
  for (const std::vector<int32_t>& f : loops) {
    if (f.size() == 3) {
      o.polygons.push_back({f[0], f[1], f[2], f[2]});
    } else if (f.size() == 4) {
      o.polygons.push_back({f[0], f[1], f[2], f[3]});
    } else if (f.size() > 4) {
      NodeBody::Ngon n;
      n.loop = f;
      for (size_t k = 1; k + 1 < f.size(); ++k) {
        n.polygons.push_back(static_cast<int32_t>(o.polygons.size()));
        o.polygons.push_back({f[0], f[k], f[k + 1], f[k + 1]});
      }
      o.ngons.push_back(std::move(n));
    }
  }
}

}  // namespace

bool extrudeFaces(NodeBody* o, bool keepBottom, double offset) {
  using namespace geo;
  if (o == nullptr || o->type != hostapi::HostObj_Polygon || !std::isfinite(offset)) return false;
  const Faces all = facesOf(*o);
  std::vector<size_t> chosen;
  for (size_t f = 0; f < all.loops.size(); ++f) {
    const bool selected = std::any_of(all.polygons[f].begin(), all.polygons[f].end(),
                                      [&](int32_t p) { return o->polygonSelection.count(p) != 0; });
    if (selected) chosen.push_back(f);
  }
  if (chosen.empty())
    for (size_t f = 0; f < all.loops.size(); ++f) chosen.push_back(f);
  if (chosen.empty()) return false;

  std::set<int32_t> used;
  HVec3 normal{0, 0, 0};
  for (size_t f : chosen) {
    const std::vector<int32_t>& loop = all.loops[f];
    for (size_t k = 0; k < loop.size(); ++k) {
      used.insert(loop[k]);
      // Newell's normal: robust for any planar loop.
      const HVec3 a = o->points[static_cast<size_t>(loop[k])];
      const HVec3 b = o->points[static_cast<size_t>(loop[(k + 1) % loop.size()])];
      normal = normal + HVec3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
  }
  const HVec3 shift = geo::normalized(normal) * offset;
  std::map<int32_t, int32_t> copyOf;
  const int32_t oldCount = static_cast<int32_t>(o->points.size());
  for (int32_t p : used) {
    copyOf[p] = oldCount + static_cast<int32_t>(copyOf.size());
    o->points.push_back(o->points[static_cast<size_t>(p)] + shift);
  }

  // Directed edges of the chosen faces; an edge whose reverse is not among
  // them lies on the border and gets a side quad.
  std::set<std::pair<int32_t, int32_t>> edges;
  for (size_t f : chosen) {
    const std::vector<int32_t>& loop = all.loops[f];
    for (size_t k = 0; k < loop.size(); ++k) edges.insert({loop[k], loop[(k + 1) % loop.size()]});
  }
  std::vector<std::vector<int32_t>> loops;
  std::vector<bool> isChosen(all.loops.size(), false);
  for (size_t f : chosen) isChosen[f] = true;
  for (size_t f = 0; f < all.loops.size(); ++f) {
    if (!isChosen[f]) {
      loops.push_back(all.loops[f]);
      continue;
    }
    std::vector<int32_t> top;
    for (int32_t p : all.loops[f]) top.push_back(copyOf[p]);
    loops.push_back(std::move(top));
    if (keepBottom) loops.emplace_back(all.loops[f].rbegin(), all.loops[f].rend());
  }
  for (size_t f : chosen) {
    const std::vector<int32_t>& loop = all.loops[f];
    for (size_t k = 0; k < loop.size(); ++k) {
      const int32_t a = loop[k];
      const int32_t b = loop[(k + 1) % loop.size()];
      if (edges.count({b, a}) != 0) continue;
      loops.push_back({a, b, copyOf[b], copyOf[a]});
    }
  }
  writeFaces(*o, loops);
  o->pointSelection.clear();
  o->edgeSelection.clear();
  o->polygonSelection.clear();
  touch(o);
  return true;
}

std::optional<int32_t> approximateBoolean(HNode* o) {
  if (o == nullptr || !hasState() || !state().registry.isLive(o)) return std::nullopt;
  const Value* v = objectOf(o).params.c().find(kApproximateBooleanKey);
  if (v == nullptr) return std::nullopt;
  return valueToInt(*v, 0);
}

}  // namespace host
