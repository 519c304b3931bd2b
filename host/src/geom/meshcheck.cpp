// The mesh check of every object in the active document (host/meshcheck.h).
#include "host/meshcheck.h"

#include <cstddef>
#include <cstdint>

#include "core.h"
#include "geom/mesh.h"
#include "geom/runstore.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "session.h"

namespace host {

namespace {

/// The document the last check looked at, whether it found a broken mesh,
/// and the counts.
struct CheckStore {
  BodyKey doc;
  bool foundBroken = false;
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

/// Looks at one object of the document: its mesh is walked when it changed
/// since it was last found whole, and then remembered as whole, or
/// reported.
void lookAt(NodeBody* n, CheckStore& store, std::vector<std::string>& out) {
  ++store.counts.objects;
  NodeBody* holder = meshHolder(n);
  if (holder == nullptr || holder->checkedRevision == holder->revision) return;
  ++store.counts.meshes;
  store.counts.polygons += holder->polygons.size();
  if (const std::string fault = firstFault(*holder); !fault.empty())
    out.push_back((holder == n ? "mesh of '" : "generated mesh of '") + n->name + "': " + fault);
  else
    holder->checkedRevision = holder->revision;
}

/// Looks at the object and every object below it.
void lookAtTree(NodeBody* n, CheckStore& store, std::vector<std::string>& out) {
  lookAt(n, store, out);
  for (NodeBody* c : n->children)
    if (c->cls == NodeClass::Object) lookAtTree(c, store, out);
}

}  // namespace

std::vector<std::string> brokenMeshes(const Host&) {
  std::vector<std::string> out;
  HostState& s = state();
  CheckStore& store = runLocal<CheckStore>();
  // What was touched since the last check; touches from here on are for
  // the next one.
  std::vector<const void*> touched;
  touched.swap(s.touched);
  bool all = s.touchedAll;
  s.touchedAll = false;
  ++s.touchEpoch;
  DocBody* doc = sessionDocument();
  if (doc == nullptr) {
    store.doc = {};
    return out;
  }
  // Another document, or a broken mesh last time (it is reported again,
  // in the document's order, until it is mended): the whole document.
  all = all || store.doc != keyOf(doc) || store.foundBroken;
  store.doc = keyOf(doc);
  if (!all) {
    // Only what was touched: an object written or put into the document
    // (with what came in below it), or a generator whose mesh was written.
    for (const void* handle : touched) {
      HostObj* o = s.registry.find(handle);
      if (o == nullptr || o->kind != Kind::Node) continue;
      auto* n = static_cast<NodeBody*>(o);
      if (n->generator != nullptr) n = n->generator;
      if (n->cls == NodeClass::Object && n->inTree && n->doc == doc) lookAtTree(n, store, out);
    }
    // A broken mesh is reported with the whole document's, in its order.
    if (!out.empty()) {
      out.clear();
      all = true;
    }
  }
  if (all) {
    forEachNode(doc, [&](NodeBody* n) {
      if (n->cls == NodeClass::Object) lookAt(n, store, out);
    });
  }
  store.foundBroken = !out.empty();
  return out;
}

bool checkMeshes(Host& h) {
  const std::vector<std::string> broken = brokenMeshes(h);
  for (const std::string& b : broken) hostError(b);
  return broken.empty();
}

MeshCheckCounts meshCheckCounts(const Host&) { return runLocal<CheckStore>().counts; }

}  // namespace host
