// Scene elements: type, name, parameters, freeing, messages, tree
// operations, bits, layers, cloning.
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "table/impl.h"

namespace host {
namespace {

// Node_Clone hands its map of identifiers to cloneNode. Link_NewCopyMap makes it free-standing and
// Link_FreeCopyMap releases it.
struct CopyMapBody : HostObj {
  CopyMapBody() : HostObj(Kind::CopyMap) {}
  std::map<uint64_t, uint64_t> ids;
};

// A null handle passes through as null. Any other handle goes through nodeOf, whose faults name
// the role given in `what`, as the predecessor in Node_PlaceUnder does.
NodeBody* optionalNode(HNode* n, const char* what) { return n ? &nodeOf(n, what) : nullptr; }

HNode* handleOrNull(NodeBody* n) { return n ? handleOf<HNode>(n) : nullptr; }

/// The registered object behind an element handle of any kind (node, view,
/// document), with paramsOf's faults for a null, freed or unknown handle.
HostObj& registeredElement(const HElement* e) {
  if (e == nullptr) fault("null element");
  HostObj* obj = state().registry.find(e);
  // The registry remembers freed handles, so a stale handle faults with a different message from
  // one it never held.
  if (obj == nullptr) fault(state().registry.wasFreed(e) ? "use of a freed element" : "unknown element handle");
  return *obj;
}

/// Frees through a slot; deferred while the element is in call.
void freeThroughSlot(HNode** n) {
  checkSlot(n, "node");
  if (*n == nullptr) return;
  NodeBody& b = nodeOf(*n);
  // Every check comes before freeOrDefer, and the slot is cleared only after it, so a faulting
  // call leaves the element and the slot as they were.
  if (b.cls == NodeClass::LayerHead) fault("freeing a document's layer list");
  if (b.inTree) fault("freeing an element that is still in a document");
  if (const char* role = hostOwnedRole(&b)) fault(std::string("freeing ") + role + ", which the host owns");
  freeOrDefer(&b);
  *n = nullptr;
}

}  // namespace

namespace impl {

int32_t Node_GetType(HElement* n) { return nodeOf(n).type; }

void Node_GetName(HElement* n, HText* out) { textOf(out).s = nodeOf(n).name; }

void Node_SetName(HElement* n, const HText* name) { nodeOf(n).name = textOf(name).s; }

HSettings* Node_GetSettings(HElement* n) { return nodeOf(n).params.handOut(); }

// Only the first level of the description ID, id[0], selects the parameter.
bool Node_ReadParam(HElement* n, const HDescId* id, HVariant* out) {
  if (id == nullptr) fault("null description ID");
  return Node_ReadParamById(n, id->id[0], out);
}

// The return value tells a missing parameter apart from one that reads as false, since both leave
// false in `out`.
bool Node_ReadParamById(HElement* n, int32_t id, HVariant* out) {
  Container& params = paramsOf(n);
  VariantBody& v = variantOf(out);
  const Value* value = params.find(id);
  if (value == nullptr) {
    // An unknown parameter reads as false.
    v.v = false;
    return false;
  }
  v.v = cloneValue(*value);
  return true;
}

bool Node_WriteParam(HElement* n, const HDescId* id, const HVariant* v, int32_t flags) {
  if (id == nullptr) fault("null description ID");
  Container& params = paramsOf(n);
  const VariantBody& value = variantOf(v);
  // An empty variant is refused before anything is written, so writing one never clears a
  // parameter.
  if (std::holds_alternative<std::monostate>(value.v)) return false;
  params.set(id->id[0], cloneValue(value.v));
  // Only node elements are touched. Views and documents take the new parameter without a touch.
  if (HostObj& obj = registeredElement(n); obj.kind == Kind::Node) touch(&static_cast<NodeBody&>(obj));
  // The flags do nothing beyond this record.
  record("Node_WriteParam " + std::to_string(id->id[0]) + " flags " + std::to_string(flags));
  return true;
}

void Node_FreeAndClear(HNode** n) { freeThroughSlot(n); }

bool Node_Message(HElement* n, int32_t type, void* data) {
  (void)paramsOf(n);
  // The paramsOf call above only checks the handle, so a null, freed or unknown element faults
  // before anything is recorded.
  record("Node_Message " + std::to_string(type));
  HostObj& obj = registeredElement(n);
  // An element that is not a node answers true without a plugin call.
  if (obj.kind != Kind::Node) return true;
  NodeBody* b = &static_cast<NodeBody&>(obj);
  // Message type 5 touches the node even when no plugin handles the message.
  if (type == 5) touch(b);  // update: caches and bounds are rebuilt
  if (b->plugin) {
    // InCall marks the node as in call for the length of the plugin's callback.
    InCall call(b);
    return b->plugin->NodeMessage(handleOf<HNode>(b), type, data);
  }
  return true;
}

// This is a second entry point with the same checks and deferral as Node_FreeAndClear.
void Node_FreeAndClear2(HNode** n) { freeThroughSlot(n); }

// The last argument picks the side of `ref`: false places `n` before it and true after it.
void Node_InsertBefore(HNode* n, HNode* ref) { insertBeside(&nodeOf(n), &nodeOf(ref, "reference"), false); }

void Node_InsertAfter(HNode* n, HNode* ref) { insertBeside(&nodeOf(n), &nodeOf(ref, "reference"), true); }

void Node_InsertUnderLast(HNode* n, HNode* parent) {
  insertUnder(&nodeOf(n), &nodeOf(parent, "parent"), nullptr, true);
}

// The trailing pointer is unused. A null `pred` is allowed.
void Node_PlaceUnder(HNode* parent, HNode* n, HNode* pred, void*) {
  insertUnder(&nodeOf(n), &nodeOf(parent, "parent"), optionalNode(pred, "predecessor"), false);
}

void Node_Remove(HNode* n) {
  NodeBody& b = nodeOf(n);
  if (b.cls == NodeClass::LayerHead) fault("removing a document's layer list");
  // Removing an element that is in no tree is recorded and ignored rather than a fault.
  if (!isAttached(&b)) {
    record("Node_Remove of an element in no tree");
    return;
  }
  detach(&b);
}

HNode* Node_Parent(HNode* n) {
  NodeBody& b = nodeOf(n);
  // A tag answers no parent.
  if (b.tagOwner) return nullptr;
  // Top-level layers answer no parent: the list head is not a layer.
  if (b.parent && b.parent->cls == NodeClass::LayerHead) return nullptr;
  return handleOrNull(b.parent);
}

HNode* Node_FirstChild(HNode* n) {
  NodeBody& b = nodeOf(n);
  return b.children.empty() ? nullptr : handleOf<HNode>(b.children.front());
}

HNode* Node_Next(HNode* n) {
  NodeBody& b = nodeOf(n);
  std::vector<NodeBody*>* list = holdingList(&b);
  if (!list) return nullptr;
  // Each call searches the holding list from its start, so walking a list of n siblings this way
  // costs O(n²).
  auto it = std::find(list->begin(), list->end(), &b);
  return (it == list->end() || it + 1 == list->end()) ? nullptr : handleOf<HNode>(*(it + 1));
}

HNode* Node_Prev(HNode* n) {
  NodeBody& b = nodeOf(n);
  std::vector<NodeBody*>* list = holdingList(&b);
  if (!list) return nullptr;
  auto it = std::find(list->begin(), list->end(), &b);
  return (it == list->end() || it == list->begin()) ? nullptr : handleOf<HNode>(*(it - 1));
}

HNode* Node_ListFirst(HNode* head) {
  NodeBody& b = nodeOf(head, "list head");
  return b.children.empty() ? nullptr : handleOf<HNode>(b.children.front());
}

// The copy map is optional, and nonzero flags are only recorded.
HNode* Node_Clone(HNode* n, int32_t flags, HCopyMap* map) {
  NodeBody& b = nodeOf(n);
  if (b.cls == NodeClass::LayerHead) fault("cloning a document's layer list");
  CopyMapBody* m = map ? as<CopyMapBody>(map, Kind::CopyMap, "copy map") : nullptr;
  if (flags != 0) record("Node_Clone flags " + std::to_string(flags));
  return handleOf<HNode>(cloneNode(&b, m ? &m->ids : nullptr));
}

int32_t Node_GetBits(HNode* n) { return nodeOf(n).bits; }

void Node_SetBits(HNode* n, int32_t bits) { setBits(&nodeOf(n), bits); }

// Both bit helpers go through setBits, whatever it does on a change, rather than writing `bits`
// directly.
void Node_SetBit2(HNode* n) {
  NodeBody& b = nodeOf(n);
  setBits(&b, b.bits | 2);
}

void Node_ClearBit2(HNode* n) {
  NodeBody& b = nodeOf(n);
  setBits(&b, b.bits & ~2);
}

void Node_AssignLayer(HNode* n, HNode* layer) {
  NodeBody& b = nodeOf(n);
  if (layer == nullptr) {
    // A null layer clears the link.
    b.layer = LinkValue{};
    return;
  }
  NodeBody& l = nodeOf(layer, "layer");
  if (l.cls != NodeClass::Layer) fault("a non-layer element passed as layer");
  // Only a Layer-class element is accepted. The link stores its uid and document.
  b.layer = LinkValue{l.uid, l.doc};
}

HNode* Node_GetLayer(HNode* n, HDoc* doc) {
  NodeBody& b = nodeOf(n);
  // The stored uid is looked up in the document given, not the one kept in the link. A missing
  // element or one that is no longer a layer answers null.
  if (b.layer.elementId == 0 || doc == nullptr) return nullptr;
  NodeBody* l = findInDocument(&docOf(doc), b.layer.elementId);
  return (l && l->cls == NodeClass::Layer) ? handleOf<HNode>(l) : nullptr;
}

void Node_InsertTag(HNode* o, HNode* tag) { attachTag(&objectOf(o), &tagOf(tag), nullptr, true); }

// --- Copy maps (link facility) -----------------------------------------------------

HCopyMap* Link_NewCopyMap() {
  CopyMapBody* m = state().registry.make<CopyMapBody>();
  m->freeStanding = true;
  return handleOf<HCopyMap>(m);
}

// A slot that already holds null is left alone. Otherwise the handle must be a copy map, or `as`
// faults.
void Link_FreeCopyMap(HCopyMap** map) {
  checkSlot(map, "copy map");
  if (*map == nullptr) return;
  state().registry.release(as<CopyMapBody>(*map, Kind::CopyMap, "copy map"));
  *map = nullptr;
}

}  // namespace impl
}  // namespace host
