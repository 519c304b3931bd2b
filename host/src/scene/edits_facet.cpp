// Hand edits of the document (host/edits.h): each one an undo step, a
// change mark and a posted update, as the host's own managers make them.
#include "host/edits.h"

#include <cmath>

#include "geom/vecmath.h"
#include "scene/scene.h"
#include "session.h"

namespace host::edits {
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

/// Below this the axes count as lying in one plane.
constexpr double kMinVolume = 1e-12;

void changed(NodeBody& n) {
  touch(&n);
  n.doc->updatePending = true;
}

}  // namespace

HMat localMatrix(HNode* object) { return objectOf(object).local; }

bool setLocalMatrix(Host&, HNode* object, const HMat& local, std::string* error) {
  NodeBody* n = documentObject(object, error);
  if (!n) return false;
  if (!geo::finite(local)) return fail(error, "the matrix is not finite");
  if (std::fabs(geo::dot(geo::cross(local.v1, local.v2), local.v3)) < kMinVolume)
    return fail(error, "the axes do not span space");
  recordUndo(n->doc, UndoKindChange, n);
  const HMat parent = (n->parent && n->parent->cls == NodeClass::Object) ? globalMatrix(n->parent) : identityMatrix();
  setGlobalMatrix(n, geo::multiply(parent, local));
  changed(*n);
  return true;
}

bool reparent(Host&, HNode* object, HNode* parent, std::string* error) {
  NodeBody* n = documentObject(object, error);
  if (!n) return false;
  NodeBody* p = nullptr;
  if (parent != nullptr) {
    p = documentObject(parent, error);
    if (!p) return false;
    for (NodeBody* at = p; at != nullptr; at = at->parent)
      if (at == n) return fail(error, "'" + p->name + "' is '" + n->name + "' or lies below it");
  }
  DocBody* d = n->doc;
  const HMat world = globalMatrix(n);
  recordUndo(d, UndoKindChange, n);
  detach(n);
  if (p) {
    insertUnder(n, p, nullptr, true);
  } else {
    insertTopLevel(d, n, d->objects.empty() ? nullptr : d->objects.back());
  }
  setGlobalMatrix(n, world);
  changed(*n);
  return true;
}

bool putOnLayer(Host&, HNode* object, const std::string& layer, std::string* error) {
  NodeBody* n = documentObject(object, error);
  if (!n) return false;
  DocBody* d = n->doc;
  NodeBody* l = layer.empty() ? nullptr : ensureLayer(d, layer);
  if (!layer.empty() && !l) return fail(error, "the layer '" + layer + "' could not be made");
  recordUndo(d, UndoKindChange, n);
  n->layer = l ? LinkValue{l->uid, l->doc} : LinkValue{};
  changed(*n);
  return true;
}

HNode* attachTag(Host&, HNode* object, int32_t type, std::string* error) {
  NodeBody* n = documentObject(object, error);
  if (!n) return nullptr;
  NodeBody* t = newTag(type);
  if (!t) return fail(error, "the host cannot make a tag of type " + std::to_string(type)), nullptr;
  NodeBody* last = n->tags.empty() ? nullptr : n->tags.back();
  attachTag(n, t, last, true);
  recordUndo(n->doc, UndoKindNew, t);
  changed(*n);
  return handleOf<HNode>(t);
}

}  // namespace host::edits
