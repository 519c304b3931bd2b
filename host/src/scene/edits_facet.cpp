// Hand edits of the document (host/edits.h): each one an undo step, a
// change mark and a posted update, as the host's own managers make them.
#include "host/edits.h"

#include <cmath>

#include "geom/mesh.h"
#include "geom/vecmath.h"
#include "hostapi/ids.h"
#include "scene/finiteplace.h"
#include "scene/scene.h"
#include "session.h"

namespace host {
namespace {

bool fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

/// The object in the host's document, or null with `error` set.
NodeBody* documentObject(HNode* object, std::string* error) {
  if (object == nullptr) return fail(error, "no object"), nullptr;
  NodeBody& n = nodeOf(object, "object");
  if (n.cls != NodeClass::Object) return fail(error, "'" + n.name + "' is not an object"), nullptr;
  DocBody* d = state().activeDocument ? sessionDocument() : nullptr;
  if (!d || n.doc != d || !n.inTree) return fail(error, "'" + n.name + "' is not in the document"), nullptr;
  return &n;
}

/// Below this the volume the axes span, over the product of their
/// lengths, counts as none: the axes lie in one plane, however long.
constexpr double kMinVolume = 1e-12;

/// Whether the axes span space: their directions (lengths measured without
/// squaring) are not in one plane, and each length can be turned back.
bool spansSpace(const HMat& m) {
  HVec3 axes[3] = {m.v1, m.v2, m.v3};
  for (HVec3& a : axes) {
    const double l = std::hypot(a.x, a.y, a.z);
    if (!std::isfinite(1.0 / l)) return false;
    a = {a.x / l, a.y / l, a.z / l};
  }
  return std::fabs(geo::dot(geo::cross(axes[0], axes[1]), axes[2])) >= kMinVolume;
}

/// Whether `got` is `want` to rounding, at a scale of `size`.
bool closeTo(HVec3 got, HVec3 want, double size) {
  constexpr double kRounding = 1e-6;
  return std::hypot(got.x - want.x, got.y - want.y, got.z - want.z) <= kRounding * size;
}

/// The matrix in the frame `parent` (a world matrix) that places an object
/// at `world`. False when there is none the doubles hold: the parent's
/// frame has no inverse, the matrix in it is not finite, or it no longer
/// gives `world` back (the place underflowed in a frame of huge axes).
bool localIn(const HMat& parent, const HMat& world, HMat& local) {
  const std::optional<HMat> toParent = geo::inverse(parent);
  if (!toParent) return false;
  local = geo::multiply(*toParent, world);
  if (!geo::finite(local)) return false;
  const HMat back = geo::multiply(parent, local);
  const auto size = [](HVec3 v) { return std::hypot(v.x, v.y, v.z); };
  return geo::finite(back) && closeTo(back.v1, world.v1, size(world.v1)) &&
         closeTo(back.v2, world.v2, size(world.v2)) && closeTo(back.v3, world.v3, size(world.v3)) &&
         closeTo(back.off, world.off, size(world.off) + size(parent.off));
}

void changed(NodeBody& n) {
  touch(&n);
  n.doc->updatePending = true;
}

/// The world matrix of the object's parent (the world's at the top level).
HMat parentWorld(const NodeBody& n) {
  return (n.parent && n.parent->cls == NodeClass::Object) ? globalMatrix(n.parent) : identityMatrix();
}

/// Whether every corner of the box a generator of `type` fills with
/// `params`, placed by `world`, is finite.
bool finiteBox(int32_t type, const Container& params, const HMat& world) {
  geo::Box box;
  if (!primitiveBox(type, params, box) || box.empty) return true;
  for (int k = 0; k < 8; ++k) {
    const HVec3 corner{(k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                       (k & 4) ? box.max.z : box.min.z};
    if (!geo::finite(geo::apply(world, corner))) return false;
  }
  return true;
}

bool finiteAll(const std::vector<HVec3>& points, const HMat& world) {
  for (const HVec3& p : points)
    if (!geo::finite(geo::apply(world, p))) return false;
  return true;
}

/// Whether every point of the object's own shape, placed by `world`, is
/// finite: a generator's by the box its parameters fill, any other's by its
/// mesh (an instance's is its reference's).
bool finitePoints(const NodeBody& n, const HMat& world, const Container& params) {
  if (hasGenerator(n.type)) return finiteBox(n.type, params, world);
  MeshRef mesh;
  if (!objectMesh(const_cast<NodeBody*>(&n), mesh) || !mesh.points) return true;
  return finiteAll(*mesh.points, world);
}

/// Whether every instance that shows the object's shape (directly or
/// through other instances) keeps finite points when the object takes
/// `params`. False with `error` naming the first that would not.
bool finiteWhereShown(const NodeBody& object, const Container& params, std::string* error) {
  if (object.doc == nullptr || object.type == hostapi::HostObj_Instance) return true;
  std::string first;
  forEachNode(object.doc, [&](NodeBody* n) {
    if (!first.empty() || n == &object || n->cls != NodeClass::Object || n->type != hostapi::HostObj_Instance ||
        shownShape(n) != &object)
      return;
    if (!finitePoints(object, globalMatrix(n), params)) first = n->name;
  });
  return first.empty() || fail(error, "'" + first + "' would have points that are not finite");
}

}  // namespace

bool finiteWhenPlaced(const NodeBody& object, const HMat& world, const Container& params, std::string* error) {
  if (!geo::finite(world)) return fail(error, "'" + object.name + "' would have a world matrix that is not finite");
  if (!finitePoints(object, world, params))
    return fail(error, "'" + object.name + "' would have points that are not finite");
  for (const NodeBody* child : object.children)
    if (child->cls == NodeClass::Object &&
        !finiteWhenPlaced(*child, geo::multiply(world, child->local), child->params.c(), error))
      return false;
  return true;
}

bool finiteWithShape(const NodeBody& object, const Container& params, std::string* error) {
  return finiteWhenPlaced(object, globalMatrix(&object), params, error) && finiteWhereShown(object, params, error);
}

namespace edits {

bool acceptsLocalMatrix(HNode* object, const HMat& local, std::string* error) {
  NodeBody* n = documentObject(object, error);
  if (!n) return false;
  if (!geo::finite(local)) return fail(error, "the matrix is not finite");
  if (!spansSpace(local)) return fail(error, "the axes do not span space");
  return finiteWhenPlaced(*n, geo::multiply(parentWorld(*n), local), n->params.c(), error);
}

bool acceptsParent(HNode* object, HNode* parent, std::string* error) {
  NodeBody* n = documentObject(object, error);
  if (!n) return false;
  if (parent == nullptr) return true;
  NodeBody* p = documentObject(parent, error);
  if (!p) return false;
  for (NodeBody* at = p; at != nullptr; at = at->parent)
    if (at == n) return fail(error, "'" + p->name + "' is '" + n->name + "' or lies below it");
  // The object keeps its place in the world: there must be a finite matrix
  // in the new parent's frame that keeps it.
  HMat local;
  if (!localIn(globalMatrix(p), globalMatrix(n), local))
    return fail(error, "'" + n->name + "' cannot be placed in the frame of '" + p->name + "'");
  return true;
}

bool acceptsLayer(HNode* object, const std::string&, std::string* error) {
  return documentObject(object, error) != nullptr;
}

bool acceptsTag(HNode* object, int32_t type, std::string* error) {
  if (!documentObject(object, error)) return false;
  if (!knownTagType(type)) return fail(error, "the host cannot make a tag of type " + std::to_string(type));
  return true;
}

bool acceptsNewObject(int32_t type, const std::string& name, const HSettings* params, const std::vector<HVec3>& points,
                      const HMat& world, std::string* error) {
  std::string ownName;
  Container merged;
  if (!objectDefaults(type, ownName, merged))
    return fail(error, "the host cannot make an object of type " + std::to_string(type));
  if (params != nullptr)
    for (const auto& [key, v] : settingsOf(params).c.entries) merged.set(key, cloneValue(v));
  const std::string shown = "'" + (name.empty() ? ownName : name) + "'";
  if (!geo::finite(world)) return fail(error, shown + " would have a world matrix that is not finite");
  const bool finite = hasGenerator(type) ? finiteBox(type, merged, world)
                                         : type != hostapi::HostObj_Polygon || finiteAll(points, world);
  return finite || fail(error, shown + " would have points that are not finite");
}

HMat localMatrix(HNode* object) { return objectOf(object).local; }

bool setLocalMatrix(Host&, HNode* object, const HMat& local, std::string* error) {
  if (!acceptsLocalMatrix(object, local, error)) return false;
  NodeBody* n = &objectOf(object);
  recordUndo(n->doc, UndoKindChange, n);
  // Set as given, not through the world matrix and back, which would lose
  // it under a parent of huge or tiny axes.
  n->local = local;
  changed(*n);
  return true;
}

bool reparent(Host&, HNode* object, HNode* parent, std::string* error) {
  if (!acceptsParent(object, parent, error)) return false;
  NodeBody* n = &objectOf(object);
  NodeBody* p = parent != nullptr ? &objectOf(parent) : nullptr;
  DocBody* d = n->doc;
  // The matrix acceptsParent found, so that the object lands where it was checked.
  HMat local = globalMatrix(n);
  if (p && !localIn(globalMatrix(p), globalMatrix(n), local))
    return fail(error, "'" + n->name + "' cannot be placed in the frame of '" + p->name + "'");
  recordUndo(d, UndoKindChange, n);
  detach(n);
  if (p) {
    insertUnder(n, p, nullptr, true);
  } else {
    insertTopLevel(d, n, d->objects.empty() ? nullptr : d->objects.back());
  }
  n->local = local;
  changed(*n);
  return true;
}

bool putOnLayer(Host&, HNode* object, const std::string& layer, std::string* error) {
  if (!acceptsLayer(object, layer, error)) return false;
  NodeBody* n = &objectOf(object);
  DocBody* d = n->doc;
  NodeBody* l = layer.empty() ? nullptr : ensureLayer(d, layer);
  if (!layer.empty() && !l) return fail(error, "the layer '" + layer + "' could not be made");
  recordUndo(d, UndoKindChange, n);
  n->layer = l ? LinkValue{l->uid, l->doc} : LinkValue{};
  changed(*n);
  return true;
}

HNode* attachTag(Host&, HNode* object, int32_t type, std::string* error) {
  if (!acceptsTag(object, type, error)) return nullptr;
  NodeBody* n = &objectOf(object);
  NodeBody* t = newTag(type);
  if (!t) return fail(error, "the host cannot make a tag of type " + std::to_string(type)), nullptr;
  NodeBody* last = n->tags.empty() ? nullptr : n->tags.back();
  attachTag(n, t, last, true);
  recordUndo(n->doc, UndoKindNew, t);
  changed(*n);
  return handleOf<HNode>(t);
}

}  // namespace edits
}  // namespace host
