// The mesh an object shows, and the hook-up of the generators to the scene.
#include "geom/mesh.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "view/viewstate.h"

namespace host {

bool meshPrimitiveInto(int32_t type, const Container& params, NodeBody& out) {
  Mesh mesh;
  if (!buildPrimitiveMesh(type, params, mesh)) return false;
  out.points = std::move(mesh.points);
  out.polygons = std::move(mesh.polys);
  return true;
}

NodeBody* buildPrimitiveObject(int32_t type, const Container& params) {
  NodeBody* root = buildPrimitive(type, params);
  if (root == nullptr) return nullptr;
  std::vector<PrimitivePart> parts;
  if (!primitiveParts(type, params, parts)) return root;
  root->points.clear();
  root->polygons.clear();
  std::vector<NodeBody*> made;
  for (PrimitivePart& part : parts) {
    NodeBody* n = newObject(hostapi::HostObj_Polygon);
    if (n == nullptr) {
      freeNode(root);
      return nullptr;
    }
    n->name = part.name;
    n->points = std::move(part.mesh.points);
    n->polygons = std::move(part.mesh.polys);
    n->local.off = part.offset;
    const bool underPart = part.parent >= 0 && static_cast<size_t>(part.parent) < made.size();
    insertUnder(n, underPart ? made[static_cast<size_t>(part.parent)] : root, nullptr, true);
    made.push_back(n);
  }
  touch(root);
  return root;
}

namespace {

NodeBody* instanceReference(NodeBody* o) {
  const Value* v = o->params.c().find(1001);
  const auto* link = v ? std::get_if<LinkValue>(v) : nullptr;
  if (link == nullptr || o->doc == nullptr) return nullptr;
  NodeBody* ref = findInDocument(o->doc, link->elementId);
  return ref && ref != o && ref->cls == NodeClass::Object ? ref : nullptr;
}

}  // namespace

NodeBody* shownShape(NodeBody* o) {
  // A chain of instances is followed a few steps (a cycle ends there).
  NodeBody* src = o;
  for (int depth = 0; src != nullptr && src->type == hostapi::HostObj_Instance; ++depth)
    src = depth < 8 ? instanceReference(src) : nullptr;
  return src;
}

bool objectMesh(NodeBody* o, MeshRef& out) {
  out = MeshRef{};
  if (o == nullptr || o->cls != NodeClass::Object) return false;
  const HMat world = globalMatrix(o);
  // An instance shows its reference's mesh at its own place.
  NodeBody* src = shownShape(o);
  if (src == nullptr) return false;
  NodeBody* holder = src->type == hostapi::HostObj_Polygon ? src : (hasGenerator(src->type) ? cacheOf(src) : nullptr);
  if (holder == nullptr) return false;
  out.holder = holder;
  out.world = world;
  out.points = &holder->points;
  out.polys = &holder->polygons;
  return true;
}

void installGeometry() {
  setPrimitiveMesher([](int32_t type, const Container& params, NodeBody& out) {
    return meshPrimitiveInto(type, params, out);
  });
  setDrawPassHook([](ViewBody* v) {
    if (v != nullptr) {
      ViewState& s = viewState(*v);
      s.drawList.clear();
      s.pen = {1, 1, 1};
      s.transform = geo::identity();
      s.drawParams.clear();
    }
  });
}

namespace {
// The host library's objects are linked because the function table refers
// to the view operations in this library; this installs the geometry side
// into the scene before any host runs.
const bool g_installed = (installGeometry(), true);
}  // namespace

}  // namespace host
