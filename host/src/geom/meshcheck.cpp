// The mesh check of every object in the active document (host/meshcheck.h).
#include "host/meshcheck.h"

#include <cstddef>
#include <cstdint>
#include <map>

#include "core.h"
#include "geom/mesh.h"
#include "geom/runstore.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "session.h"

namespace host {

namespace {

/// The mesh holders last found whole, with the revision they had then, and
/// the counts. Keyed by body and generation, so that a body freed and its
/// address reused is never taken for the one that was checked.
struct CheckStore {
  std::map<BodyKey, uint64_t> whole;
  MeshCheckCounts counts;
};

bool within(int32_t index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

/// The first fault of the mesh, or "".
std::string firstFault(const NodeBody& n) {
  const size_t points = n.points.size();
  const std::string of = " (" + std::to_string(points) + " points)";
  for (size_t i = 0; i < n.polygons.size(); ++i) {
    const HPolygon& p = n.polygons[i];
    for (const int32_t corner : {p.a, p.b, p.c, p.d})
      if (!within(corner, points))
        return "polygon " + std::to_string(i) + " names point " + std::to_string(corner) + of;
  }
  for (size_t i = 0; i < n.ngons.size(); ++i) {
    const NodeBody::Ngon& g = n.ngons[i];
    for (const int32_t corner : g.loop)
      if (!within(corner, points))
        return "n-gon " + std::to_string(i) + " names point " + std::to_string(corner) + of;
    for (const int32_t polygon : g.polygons)
      if (!within(polygon, n.polygons.size()))
        return "n-gon " + std::to_string(i) + " is tiled by polygon " + std::to_string(polygon) + " (" +
               std::to_string(n.polygons.size()) + " polygons)";
  }
  return "";
}

/// The mesh the object holds or generates: itself for a polygon object,
/// the generator's cache (made now when missing or behind) for a
/// primitive, null for an object that has no mesh of its own (an
/// instance shows its reference's, which is checked as that object).
NodeBody* meshHolder(NodeBody* n) {
  if (n->type == hostapi::HostObj_Polygon) return n;
  return hasGenerator(n->type) ? cacheOf(n) : nullptr;
}

}  // namespace

std::vector<std::string> brokenMeshes(const Host&) {
  std::vector<std::string> out;
  DocBody* doc = sessionDocument();
  if (doc == nullptr) return out;
  CheckStore& store = runLocal<CheckStore>();
  // Only the holders met in this walk are kept: the others are gone or in
  // another document, and are walked again should they come back.
  std::map<BodyKey, uint64_t> whole;
  forEachNode(doc, [&](NodeBody* n) {
    if (n->cls != NodeClass::Object) return;
    NodeBody* holder = meshHolder(n);
    if (holder == nullptr) return;
    const BodyKey key = keyOf(holder);
    if (auto it = store.whole.find(key); it != store.whole.end() && it->second == holder->revision) {
      whole.emplace(key, holder->revision);
      return;
    }
    ++store.counts.meshes;
    store.counts.polygons += holder->polygons.size();
    if (const std::string fault = firstFault(*holder); !fault.empty())
      out.push_back((holder == n ? "mesh of '" : "generated mesh of '") + n->name + "': " + fault);
    else
      whole.emplace(key, holder->revision);
  });
  store.whole.swap(whole);
  return out;
}

bool checkMeshes(Host& h) {
  const std::vector<std::string> broken = brokenMeshes(h);
  for (const std::string& b : broken) hostError(b);
  return broken.empty();
}

MeshCheckCounts meshCheckCounts(const Host&) { return runLocal<CheckStore>().counts; }

}  // namespace host
