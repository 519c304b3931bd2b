// Documents, elements, views: creation, trees, matrices, links.
#include "scene/scene.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "geom/mesh.h"
#include "geom/vecmath.h"
#include "hostapi/ids.h"
#include "session.h"

namespace host {

HMat identityMatrix() { return HMat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }

namespace {

uint64_t g_nextUid = 1;

struct ObjectDefaults {
  int32_t type;
  const char* name;
  std::vector<std::pair<int32_t, Value>> params;
};

// Default names and parameters of the host's object types (design choices
// where the host's real values are unknown; the module writes explicit
// values wherever it depends on them).
const std::vector<ObjectDefaults>& objectDefaults() {
  static const std::vector<ObjectDefaults> table = {
      {hostapi::HostObj_Cube, "Cube",
       {{1100, HVec3{200, 200, 200}}, {1102, 1}, {1103, 1}, {1104, 1}, {1105, 40.0}, {1106, 5}, {1107, false}}},
      {hostapi::HostObj_Sphere, "Sphere", {{1110, 100.0}, {1111, 24}, {1112, 0}}},
      {hostapi::HostObj_Platonic, "Platonic", {{1120, 100.0}, {1121, 1}, {1122, 0}}},
      {hostapi::HostObj_Cone, "Cone",
       {{1130, 0.0}, {1131, 100.0}, {1132, 200.0}, {1133, 8}, {1134, 1}, {1135, 36}, {1144, true}}},
      {hostapi::HostObj_Torus, "Torus", {{1150, 200.0}, {1151, 50.0}, {1152, 36}, {1153, 18}}},
      {hostapi::HostObj_Disc, "Disc", {{1160, 0.0}, {1161, 200.0}, {1162, 1}, {1163, 24}}},
      {hostapi::HostObj_Tube, "Tube",
       {{1170, 200.0}, {1171, 100.0}, {1172, 200.0}, {1174, 1}, {1175, 1}, {1176, 36}}},
      {hostapi::HostObj_Figure, "Figure", {{1210, 600.0}, {1211, 14}}},
      {hostapi::HostObj_Pyramid, "Pyramid", {{1220, HVec3{200, 200, 200}}, {1221, 1}}},
      {hostapi::HostObj_Plane, "Plane", {{1230, 400.0}, {1231, 400.0}, {1232, 1}, {1233, 1}}},
      {hostapi::HostObj_Cylinder, "Cylinder",
       {{5000, 50.0}, {5001, true}, {5005, 200.0}, {5006, 1}, {5007, 1}, {5008, 36}}},
      {hostapi::HostObj_Capsule, "Capsule", {{5200, 50.0}, {5201, 200.0}, {5202, 8}, {5203, 8}, {5204, 24}}},
      {hostapi::HostObj_OilTank, "Oil Tank",
       {{5100, 100.0}, {5101, 25.0}, {5102, 200.0}, {5103, 1}, {5104, 8}, {5105, 24}}},
      {hostapi::HostObj_Relief, "Relief", {{1260, HVec3{200, 100, 200}}, {1261, 32}, {1262, 32}, {1263, std::string()}}},
      {hostapi::HostObj_SinglePolygon, "Polygon", {{1270, 200.0}, {1271, 200.0}, {1272, 1}, {1273, false}}},
      {hostapi::HostObj_Polygon, "Polygon", {}},
      {hostapi::HostObj_Spline, "Spline", {}},
      {hostapi::HostObj_Null, "Null", {{1000, 0}, {1001, 10.0}, {1002, 1.0}, {1003, 0}}},
      {hostapi::HostObj_Camera, "Camera", {{1010, 2000.0}}},
      {hostapi::HostObj_Light, "Light", {{90002, 0}, {90003, 0}, {90025, 500.0}, {100010, 200.0}, {100011, 200.0}}},
      {hostapi::HostObj_Instance, "Instance", {{1001, LinkValue{}}}},
      {hostapi::HostObj_Guide, "Guide",
       {{1000, 0}, {1001, 0}, {1002, false}, {1003, false}, {1004, 200.0}, {1005, 200.0}}},
      {hostapi::HostObj_Boolean, "Boolean", {{1000, 0}, {1001, false}, {1002, false}, {1006, false}}},
  };
  return table;
}

}  // namespace

// --- Owned settings -------------------------------------------------------------

OwnedSettings::OwnedSettings() {
  body = state().registry.make<SettingsBody>();
  slot.impl = handleOf<void>(body);
}

OwnedSettings::~OwnedSettings() { release(); }

void OwnedSettings::release() {
  if (hasState() && body && state().registry.isLive(slot.impl)) state().registry.release(slot.impl);
  body = nullptr;
  slot.impl = nullptr;
  // A handed-out slot keeps the stale handle: its later uses are reported.
}

HSettings* OwnedSettings::handOut() {
  if (handedOut == nullptr) handedOut = state().registry.stableSettingsSlot(body);
  return handedOut;
}


// --- Elements ---------------------------------------------------------------------

NodeBody::~NodeBody() = default;

namespace {

/// Type number a layer node answers (design choice: layers are no object type).
constexpr int32_t kLayerType = 1;
constexpr int32_t kLayerHeadType = 2;

uint64_t g_activation = 0;

const ObjectDefaults* defaultsOf(int32_t type) {
  for (const ObjectDefaults& d : objectDefaults())
    if (d.type == type) return &d;
  return nullptr;
}

TagEntry* tagEntryOf(int32_t type) {
  for (TagEntry& t : state().tags)
    if (t.info.pluginId == type) return &t;
  return nullptr;
}

NodeBody* makeNode(NodeClass cls, int32_t type, const std::string& name) {
  NodeBody* n = state().registry.make<NodeBody>();
  n->cls = cls;
  n->type = type;
  n->uid = g_nextUid++;
  n->name = name;
  n->freeStanding = true;
  return n;
}

}  // namespace

NodeBody* newObject(int32_t type) {
  const ObjectDefaults* d = defaultsOf(type);
  if (d == nullptr) return nullptr;
  NodeBody* n = makeNode(NodeClass::Object, type, d->name);
  for (const auto& [key, v] : d->params) n->params.c().set(key, cloneValue(v));
  return n;
}

bool objectDefaults(int32_t type, std::string& name, Container& params) {
  const ObjectDefaults* d = defaultsOf(type);
  if (d == nullptr) return false;
  name = d->name;
  params = Container{};
  for (const auto& [key, v] : d->params) params.set(key, cloneValue(v));
  return true;
}

namespace {
/// The host's own tag types and their names.
const std::map<int32_t, const char*>& builtInTags() {
  static const std::map<int32_t, const char*> builtIn = {
      {hostapi::HostTag_Smoothing, "Phong"}, {hostapi::HostTag_VariableData, "Data"}, {hostapi::HostTag_Target, "Target"}};
  return builtIn;
}
}  // namespace

bool knownTagType(int32_t type) { return tagEntryOf(type) != nullptr || builtInTags().count(type) != 0; }

NodeBody* newTag(int32_t type) {
  NodeBody* n = nullptr;
  if (TagEntry* t = tagEntryOf(type)) {
    NodeData* data = t->alloc ? t->alloc() : nullptr;
    if (data == nullptr) return nullptr;
    n = makeNode(NodeClass::Tag, type, t->info.name);
    n->plugin = data;
  } else {
    const auto it = builtInTags().find(type);
    if (it == builtInTags().end()) return nullptr;
    n = makeNode(NodeClass::Tag, type, it->second);
  }
  n->params.c().set(hostapi::HostParam_TagPriority, HPriority{{0, 0, 0, 0}});
  if (n->plugin) {
    InCall call(n);
    if (!n->plugin->InitNode(handleOf<HNode>(n)))
      record("InitNode answered false for tag " + std::to_string(type));
  }
  return n;
}

NodeBody* newLayer() { return makeNode(NodeClass::Layer, kLayerType, "Layer"); }

namespace {
void dropKept(NodeBody* n);
}  // namespace

void freeNode(NodeBody* n) {
  if (n == nullptr) return;
  if (n->inTree) fault("freeing an element that is still in a document");
  if (isAttached(n)) detach(n);  // under a free-standing parent: it goes with the free
  dropKept(n);
  // Snapshot the lists: a plug-in destructor must not see half-freed siblings.
  std::vector<NodeBody*> children = n->children, tags = n->tags;
  n->children.clear();
  n->tags.clear();
  for (NodeBody* c : children) {
    c->parent = nullptr;
    freeNode(c);
  }
  for (NodeBody* t : tags) {
    t->tagOwner = nullptr;
    freeNode(t);
  }
  if (n->cache) {
    NodeBody* c = n->cache;
    n->cache = nullptr;
    freeNode(c);
  }
  if (n->plugin) {
    NodeData* data = n->plugin;
    n->plugin = nullptr;
    delete data;
  }
  for (NodeData* old : std::exchange(n->retiredPlugins, {})) delete old;
  n->params.release();  // a kept Node_GetSettings slot now holds a stale handle
  // The body waits in the registry's quarantine; its mesh need not, or every
  // object replaced by an edit would stay in memory long after.
  std::vector<HVec3>().swap(n->points);
  std::vector<HPolygon>().swap(n->polygons);
  std::vector<NodeBody::Ngon>().swap(n->ngons);
  n->pointSelection.clear();
  n->edgeSelection.clear();
  n->polygonSelection.clear();
  state().registry.release(n);
}

HMat globalMatrix(const NodeBody* n) {
  // A cache stands where its generator stands, moved since or not.
  if (n->generator != nullptr) return globalMatrix(n->generator);
  HMat m = n->local;
  for (const NodeBody* p = n->parent; p != nullptr && p->cls == NodeClass::Object; p = p->parent)
    m = geo::multiply(p->local, m);
  return m;
}

bool setGlobalMatrix(NodeBody* n, const HMat& m) {
  if (n->parent && n->parent->cls == NodeClass::Object) {
    const std::optional<HMat> toParent = geo::inverse(globalMatrix(n->parent));
    if (!toParent) return false;
    n->local = geo::multiply(*toParent, m);
  } else {
    n->local = m;
  }
  touchPlacement(n);
  return true;
}

namespace {
/// Touched elements the mesh check can be told about before it looks; past
/// this many, it walks the whole document instead.
constexpr size_t kTouchedKept = size_t{1} << 16;
}  // namespace

namespace {
/// Insertions kept for the runner's question what came into the document;
/// past this many it walks the whole document instead.
constexpr size_t kInsertedKept = size_t{1} << 16;

/// Counts an insertion into a tree and notes the element (its handle, so
/// that one freed by then is found gone).
void noteInsertion(NodeBody* n) {
  HostState& s = state();
  ++s.insertions;
  if (s.insertedOverflow) return;
  if (s.inserted.size() >= kInsertedKept) {
    std::vector<const void*>().swap(s.inserted);
    s.insertedOverflow = true;
    return;
  }
  s.inserted.push_back(handleOf<void>(n));
}

void noteTouched(NodeBody* n) {
  if (!hasState()) return;
  HostState& s = state();
  if (s.touchedAll || n->touchedEpoch == s.touchEpoch) return;
  n->touchedEpoch = s.touchEpoch;
  if (s.touched.size() >= kTouchedKept) {
    s.touched.clear();
    s.touchedAll = true;
    return;
  }
  s.touched.push_back(handleOf<void>(n));
}
}  // namespace

void touch(NodeBody* n) {
  n->shapeRevision = ++n->revision;
  noteTouched(n);
}

void touchPlacement(NodeBody* n) {
  ++n->revision;
  noteTouched(n);
}

bool writableStillOut(const NodeBody& n) {
  return (n.writablePoints != nullptr && n.writablePoints == n.points.data()) ||
         (n.writablePolygons != nullptr && n.writablePolygons == n.polygons.data());
}

// --- Trees ---------------------------------------------------------------------------

namespace {

/// Takes a tag out of the plug-in tags its document keeps, if it is there.
void dropKept(NodeBody* n) {
  if (n->keptBy == nullptr) return;
  n->keptBy->pluginTags.erase(n->keptAt);
  n->keptBy = nullptr;
  n->keptAt = {};
}

/// Puts a plug-in tag that hangs in a document's tree into the plug-in tags
/// that document keeps, and takes any other element out. An element's
/// order among the kept ones changes only when it leaves the tree (a move
/// is a removal and an insertion) or when its object's tag list is put in
/// another order (restoreInPlace), so the set stays sorted.
void keepIfPluginTag(NodeBody* n) {
  DocBody* by = n->cls == NodeClass::Tag && n->plugin != nullptr && n->tagOwner != nullptr && n->inTree
                    ? n->doc
                    : nullptr;
  if (n->keptBy == by) return;
  dropKept(n);
  if (by == nullptr) return;
  n->keptAt = by->pluginTags.insert(n).first;
  n->keptBy = by;
}

/// Document and tree state of everything below an attach point, and the
/// document's plug-in tags with it.
void setTreeState(NodeBody* n, DocBody* doc, bool inTree) {
  n->doc = doc;
  n->inTree = inTree;
  keepIfPluginTag(n);
  for (NodeBody* c : n->children) setTreeState(c, doc, inTree);
  for (NodeBody* t : n->tags) setTreeState(t, doc, inTree);
}

// Order keys: each element of a list holds a key that rises along the list,
// so that the place of two elements in one list compares without a search.
// A new element takes a key between its neighbours' (a step past the last
// or before the first); when two neighbours' keys leave no room, the list
// is given evenly spread keys again. Keys start spread over the middle of
// the range with wide steps, so appending or prepending (as objects are
// added) runs for billions of elements before a list is spread again, and
// a run of insertions at one place halves its step some thirty times.
constexpr uint64_t kOrderStep = uint64_t{1} << 32;
constexpr uint64_t kOrderTop = std::numeric_limits<uint64_t>::max();

void spreadOrderKeys(std::vector<NodeBody*>& list) {
  const uint64_t n = list.size();
  if (n == 0) return;
  const uint64_t step = std::min(kOrderStep, kOrderTop / (n + 1));
  uint64_t key = (kOrderTop - (n - 1) * step) / 2;
  for (NodeBody* e : list) {
    e->orderKey = key;
    key += step;
  }
}

/// Gives the element at `index` of `list` a key between its neighbours'.
void orderKeyAt(std::vector<NodeBody*>& list, size_t index) {
  const bool first = index == 0, last = index + 1 == list.size();
  // 0 and the top of the range stand for the ends; keys lie strictly inside.
  const uint64_t lo = first ? 0 : list[index - 1]->orderKey;
  const uint64_t hi = last ? kOrderTop : list[index + 1]->orderKey;
  if (hi <= lo || hi - lo < 2) {
    spreadOrderKeys(list);
    return;
  }
  const uint64_t half = (hi - lo) / 2;
  uint64_t key = lo + half;
  if (first && last) key = kOrderTop / 2;
  else if (last) key = lo + std::min(kOrderStep, half);
  else if (first) key = hi - std::min(kOrderStep, half);
  list[index]->orderKey = key;
}

void orderKeyAt(std::vector<NodeBody*>& list, std::vector<NodeBody*>::iterator at) {
  orderKeyAt(list, static_cast<size_t>(at - list.begin()));
}

/// How many objects stand above the object.
size_t objectDepth(const NodeBody* o) {
  size_t depth = 0;
  for (const NodeBody* p = o->parent; p != nullptr; p = p->parent) ++depth;
  return depth;
}

void requireFree(const NodeBody* n, const char* op) {
  if (isAttached(n)) fault(std::string(op) + ": the element is still in a tree");
  if (const char* role = hostOwnedRole(n)) fault(std::string(op) + ": " + role + ", which the host owns");
}

void requireSameFamily(const NodeBody* n, const NodeBody* ref, const char* op) {
  const bool nLayer = n->cls == NodeClass::Layer, refLayer = ref->cls == NodeClass::Layer;
  if (n->cls == NodeClass::Tag || ref->cls == NodeClass::Tag || n->cls == NodeClass::LayerHead ||
      nLayer != refLayer)
    fault(std::string(op) + ": elements of different kinds");
}

}  // namespace

bool TreeOrder::operator()(const NodeBody* a, const NodeBody* b) const {
  const NodeBody* x = a->tagOwner;
  const NodeBody* y = b->tagOwner;
  if (x == y) return a->orderKey < b->orderKey;
  // Both brought to one depth: when they meet there, one object stands
  // above the other, and its tags come before everything below it.
  size_t dx = objectDepth(x), dy = objectDepth(y);
  for (; dx > dy; --dx) x = x->parent;
  for (; dy > dx; --dy) y = y->parent;
  if (x == y) return x == a->tagOwner;
  // Up to the two siblings on the paths, which the walk meets in their
  // list's order.
  while (x->parent != y->parent) {
    x = x->parent;
    y = y->parent;
  }
  return x->orderKey < y->orderKey;
}

const char* hostOwnedRole(const NodeBody* n) {
  if (n->generator != nullptr) return "a generator's cache";
  if (n->cls == NodeClass::LayerHead) return "a document's layer list";
  // Every element the module makes or takes out of a tree is free-standing;
  // one that is not, and hangs nowhere, belongs to a host structure.
  if (!n->freeStanding && !isAttached(n)) return "an element of the document";
  return nullptr;
}

bool isAttached(const NodeBody* n) {
  if (n->parent || n->tagOwner) return true;
  if (n->doc && n->cls == NodeClass::Object) {
    const auto& top = n->doc->objects;
    return std::find(top.begin(), top.end(), n) != top.end();
  }
  return false;
}

std::vector<NodeBody*>* holdingList(NodeBody* n) {
  if (n->tagOwner) return &n->tagOwner->tags;
  if (n->parent) return &n->parent->children;
  if (n->doc && n->cls == NodeClass::Object) {
    auto& top = n->doc->objects;
    if (std::find(top.begin(), top.end(), n) != top.end()) return &top;
  }
  return nullptr;
}

void detach(NodeBody* n) {
  std::vector<NodeBody*>* list = holdingList(n);
  if (list) list->erase(std::remove(list->begin(), list->end(), n), list->end());
  n->parent = nullptr;
  n->tagOwner = nullptr;
  setTreeState(n, nullptr, false);
  n->freeStanding = true;
  touch(n);
}

void insertBeside(NodeBody* n, NodeBody* ref, bool after) {
  requireFree(n, after ? "insert after" : "insert before");
  if (n == ref) fault("inserting an element next to itself");
  std::vector<NodeBody*>* list = holdingList(ref);
  if (list == nullptr) fault("the reference element is in no list");
  if (n->cls == NodeClass::Tag || ref->cls == NodeClass::Tag) {
    if (n->cls != ref->cls) fault("a tag and an object in one list");
  } else {
    requireSameFamily(n, ref, after ? "insert after" : "insert before");
  }
  auto it = std::find(list->begin(), list->end(), ref);
  orderKeyAt(*list, list->insert(after ? it + 1 : it, n));
  n->parent = ref->parent;
  n->tagOwner = ref->tagOwner;
  n->freeStanding = false;
  setTreeState(n, ref->doc, ref->inTree);
  if (ref->doc && !n->parent && !n->tagOwner) n->doc = ref->doc;
  noteInsertion(n);
  touch(n);
}

void insertUnder(NodeBody* n, NodeBody* parent, NodeBody* pred, bool last) {
  requireFree(n, "insert under");
  if (n == parent) fault("inserting an element under itself");
  for (NodeBody* p = parent; p; p = p->parent)
    if (p == n) fault("inserting an element under its own descendant");
  if (n->cls == NodeClass::Tag) fault("a tag inserted as a child");
  const bool layerList = parent->cls == NodeClass::Layer || parent->cls == NodeClass::LayerHead;
  if (layerList != (n->cls == NodeClass::Layer)) fault("insert under: elements of different kinds");
  auto& list = parent->children;
  if (last) {
    list.push_back(n);
    orderKeyAt(list, list.size() - 1);
  } else if (pred == nullptr) {
    orderKeyAt(list, list.insert(list.begin(), n));
  } else {
    auto it = std::find(list.begin(), list.end(), pred);
    if (it == list.end()) fault("insert under: the predecessor is not a child of the parent");
    orderKeyAt(list, list.insert(it + 1, n));
  }
  n->parent = parent;
  n->freeStanding = false;
  setTreeState(n, parent->doc, parent->inTree);
  noteInsertion(n);
  touch(n);
}

void insertTopLevel(DocBody* d, NodeBody* n, NodeBody* pred) {
  requireFree(n, "add object");
  if (n->cls != NodeClass::Object) fault("add object: not an object");
  auto& list = d->objects;
  if (pred == nullptr) {
    orderKeyAt(list, list.insert(list.begin(), n));
  } else if (!list.empty() && list.back() == pred) {
    // After the last object, where new objects usually go: no search along
    // a top level that may hold thousands.
    list.push_back(n);
    orderKeyAt(list, list.size() - 1);
  } else {
    auto it = std::find(list.begin(), list.end(), pred);
    if (it == list.end()) fault("add object: the predecessor is not in that list");
    orderKeyAt(list, list.insert(it + 1, n));
  }
  n->parent = nullptr;
  n->freeStanding = false;
  setTreeState(n, d, true);
  noteInsertion(n);
  touch(n);
}

void attachTag(NodeBody* o, NodeBody* t, NodeBody* pred, bool last) {
  requireFree(t, "attach tag");
  if (o->cls != NodeClass::Object) fault("attach tag: not an object");
  if (t->cls != NodeClass::Tag) fault("attach tag: not a tag");
  auto& list = o->tags;
  if (last) {
    list.push_back(t);
    orderKeyAt(list, list.size() - 1);
  } else if (pred == nullptr) {
    orderKeyAt(list, list.insert(list.begin(), t));
  } else {
    auto it = std::find(list.begin(), list.end(), pred);
    if (it == list.end()) fault("attach tag: the predecessor is not a tag of the object");
    orderKeyAt(list, list.insert(it + 1, t));
  }
  t->tagOwner = o;
  t->freeStanding = false;
  setTreeState(t, o->doc, o->inTree);
  touch(o);
}

namespace {

void remapLinks(Container& c, const std::map<uint64_t, uint64_t>& map) {
  for (auto& [key, v] : c.entries) {
    if (auto* l = std::get_if<LinkValue>(&v)) {
      auto it = map.find(l->elementId);
      if (it != map.end()) l->elementId = it->second;
    } else if (auto* nested = std::get_if<ContainerPtr>(&v)) {
      if (*nested) remapLinks(**nested, map);
    }
  }
}

void copyContent(NodeBody* dst, const NodeBody* src) {
  dst->name = src->name;
  dst->bits = src->bits;
  dst->activation = src->activation;
  dst->layer = src->layer;
  dst->local = src->local;
  dst->params.c() = src->params.c().clone();
  dst->points = src->points;
  dst->polygons = src->polygons;
  dst->ngons = src->ngons;
  dst->pointSelection = src->pointSelection;
  dst->edgeSelection = src->edgeSelection;
  dst->polygonSelection = src->polygonSelection;
  dst->colorRecord = src->colorRecord;
  dst->tagData = src->tagData;
  touch(dst);
}

/// Copy of a subtree. `keepUids` keeps the element IDs (undo snapshots and
/// restores); `live` gives plug-in tags fresh plug-in data (snapshots are
/// inert: they hold no module objects). `skip` leaves out children that
/// the predicate rejects.
NodeBody* copyTree(const NodeBody* n, bool keepUids, bool live, std::map<uint64_t, uint64_t>* map,
                   const std::function<bool(const NodeBody*)>& skip) {
  NodeBody* c = state().registry.make<NodeBody>();
  c->cls = n->cls;
  c->type = n->type;
  c->uid = keepUids ? n->uid : g_nextUid++;
  c->freeStanding = true;
  copyContent(c, n);
  if (map) (*map)[n->uid] = c->uid;
  if (live && n->cls == NodeClass::Tag) {
    if (TagEntry* t = tagEntryOf(n->type)) {
      c->plugin = t->alloc ? t->alloc() : nullptr;
      if (c->plugin == nullptr) record("tag allocator answered null while copying");
    }
  }
  for (const NodeBody* t : n->tags) {
    NodeBody* ct = copyTree(t, keepUids, live, map, skip);
    ct->tagOwner = c;
    ct->freeStanding = false;
    c->tags.push_back(ct);
  }
  for (const NodeBody* ch : n->children) {
    if (skip && skip(ch)) continue;
    NodeBody* cc = copyTree(ch, keepUids, live, map, skip);
    cc->parent = c;
    cc->freeStanding = false;
    c->children.push_back(cc);
  }
  spreadOrderKeys(c->tags);
  spreadOrderKeys(c->children);
  return c;
}

void remapTree(NodeBody* n, const std::map<uint64_t, uint64_t>& map) {
  remapLinks(n->params.c(), map);
  for (NodeBody* t : n->tags) remapTree(t, map);
  for (NodeBody* c : n->children) remapTree(c, map);
}

}  // namespace

NodeBody* cloneNode(const NodeBody* n, std::map<uint64_t, uint64_t>* map) {
  std::map<uint64_t, uint64_t> local;
  std::map<uint64_t, uint64_t>& m = map ? *map : local;
  NodeBody* c = copyTree(n, false, true, &m, nullptr);
  remapTree(c, m);
  return c;
}

NodeBody* cloneAlone(const NodeBody* n) {
  std::map<uint64_t, uint64_t> m;
  NodeBody* c = copyTree(n, false, true, &m, [](const NodeBody*) { return true; });
  remapTree(c, m);
  return c;
}

void setBits(NodeBody* n, int32_t bits) {
  const bool wasActive = (n->bits & 2) != 0;
  n->bits = bits;
  if ((bits & 2) && !wasActive) n->activation = ++g_activation;
}

namespace {
void walkObjects(const std::vector<NodeBody*>& list, const std::function<void(NodeBody*)>& f) {
  std::vector<NodeBody*> snapshot = list;
  for (NodeBody* o : snapshot) {
    f(o);
    walkObjects(o->children, f);
  }
}
}  // namespace

NodeBody* activeObject(DocBody* d) {
  NodeBody* best = nullptr;
  walkObjects(d->objects, [&](NodeBody* o) {
    if ((o->bits & 2) && (!best || o->activation > best->activation)) best = o;
  });
  return best;
}

std::vector<NodeBody*> activeObjects(DocBody* d, bool topmostOnly) {
  std::vector<NodeBody*> out;
  std::function<void(const std::vector<NodeBody*>&, bool)> walk =
      [&](const std::vector<NodeBody*>& list, bool underActive) {
        for (NodeBody* o : list) {
          const bool active = (o->bits & 2) != 0;
          if (active && !(topmostOnly && underActive)) out.push_back(o);
          walk(o->children, underActive || active);
        }
      };
  walk(d->objects, false);
  return out;
}

NodeBody* objectNamed(DocBody* d, const std::string& name) {
  NodeBody* found = nullptr;
  walkObjects(d->objects, [&](NodeBody* o) {
    if (!found && o->name == name) found = o;
  });
  return found;
}

NodeBody* layerNamed(DocBody* d, const std::string& name) {
  NodeBody* found = nullptr;
  forEachLayer(d, [&](NodeBody* l) {
    if (!found && l->name == name) found = l;
  });
  return found;
}

NodeBody* ensureLayer(DocBody* d, const std::string& name) {
  if (NodeBody* l = layerNamed(d, name)) return l;
  NodeBody* l = newLayer();
  l->name = name;
  insertUnder(l, d->layerHead, nullptr, true);
  return l;
}

// --- Documents --------------------------------------------------------------------

DocBody::~DocBody() = default;

DocBody* newDocument() {
  DocBody* d = state().registry.make<DocBody>();
  d->workPlane = newObject(hostapi::HostObj_Null);
  d->workPlane->name = "WorkPlane";
  d->workPlane->freeStanding = false;  // owned by the document
  d->layerHead = makeNode(NodeClass::LayerHead, kLayerHeadType, "Layers");
  d->layerHead->freeStanding = false;
  d->layerHead->doc = d;
  d->layerHead->inTree = true;
  // Snap modes a fresh document has switched on (design choice).
  for (int32_t mode : {hostapi::SnapMode_Vertex, hostapi::SnapMode_Edge, hostapi::SnapMode_Polygon,
                       hostapi::SnapMode_Midpoint, hostapi::SnapMode_Workplane})
    d->snap.modes[mode] = true;
  for (int32_t projection : {0, 6, 2, 4}) {
    ViewBody* view = state().registry.make<ViewBody>();
    view->projection = projection;
    Container& p = view->params.c();
    p.set(hostapi::ViewParam_SnapType, int32_t{0});
    p.set(hostapi::ViewParam_GridSpacing, 100.0);
    p.set(hostapi::ViewParam_GridValueA, int32_t{100});
    p.set(hostapi::ViewParam_GridValueB, int32_t{10});
    p.set(hostapi::ViewParam_GridMode, int32_t{1});
    p.set(hostapi::ViewParam_GridOverride, int32_t{0});
    d->views.push_back(view);
  }
  d->activeView = d->views.front();
  d->params.c().set(1019, int32_t{1});  // edit mode: objects
  return d;
}

HDoc* currentDocument() {
  HostObj* d = state().activeDocument;
  return d ? handleOf<HDoc>(d) : nullptr;
}

void freeDocument(DocBody* d) {
  if (d == nullptr) return;
  // Undo snapshots first: they are inert copies and hold no module objects.
  d->undoSteps.clear();
  d->redoSteps.clear();
  d->openGroup.entries.clear();
  std::vector<NodeBody*> objects = d->objects;
  d->objects.clear();
  for (NodeBody* o : objects) {
    o->parent = nullptr;
    setTreeState(o, nullptr, false);
    freeNode(o);
  }
  if (d->layerHead) {
    NodeBody* head = d->layerHead;
    d->layerHead = nullptr;
    setTreeState(head, nullptr, false);
    freeNode(head);
  }
  if (d->workPlane) {
    d->workPlane->freeStanding = true;
    freeNode(d->workPlane);
    d->workPlane = nullptr;
  }
  for (ViewBody* v : d->views) {
    v->params.release();
    state().registry.release(v);
  }
  d->views.clear();
  d->activeView = nullptr;
  d->toolSettings.clear();
  d->params.release();
  flushDeferredFrees();
  state().registry.release(d);
}

void forEachNode(DocBody* d, const std::function<void(NodeBody*)>& f) {
  std::function<void(NodeBody*)> walk = [&](NodeBody* n) {
    f(n);
    std::vector<NodeBody*> tags = n->tags, children = n->children;
    for (NodeBody* t : tags) f(t);
    for (NodeBody* c : children) walk(c);
  };
  if (hasState()) ++state().treeWalks;
  std::vector<NodeBody*> top = d->objects;
  for (NodeBody* o : top) walk(o);
}

void forEachLayer(DocBody* d, const std::function<void(NodeBody*)>& f) {
  if (!d->layerHead) return;
  std::function<void(NodeBody*)> walk = [&](NodeBody* n) {
    f(n);
    std::vector<NodeBody*> children = n->children;
    for (NodeBody* c : children) walk(c);
  };
  std::vector<NodeBody*> top = d->layerHead->children;
  for (NodeBody* l : top) walk(l);
}

bool checksKeptPluginTags() {
#ifndef NDEBUG
  return true;
#else
  return false;
#endif
}

std::vector<NodeBody*> keptPluginTags(DocBody* d) { return {d->pluginTags.begin(), d->pluginTags.end()}; }

std::vector<NodeBody*> walkedPluginTags(DocBody* d) {
  // A walk of its own in forEachNode's order (an object, its tags, the
  // objects below it), not counted among the host's walks of the tree: it
  // is the check, no step of the host's.
  std::vector<NodeBody*> out;
  const auto walk = [&](const auto& self, const std::vector<NodeBody*>& objects) -> void {
    for (NodeBody* o : objects) {
      for (NodeBody* t : o->tags)
        if (t->cls == NodeClass::Tag && t->plugin && t->tagOwner) out.push_back(t);
      self(self, o->children);
    }
  };
  walk(walk, d->objects);
  return out;
}

NodeBody* findInDocument(DocBody* d, uint64_t uid) {
  if (uid == 0 || d == nullptr) return nullptr;
  NodeBody* found = nullptr;
  forEachNode(d, [&](NodeBody* n) {
    if (!found && n->uid == uid) found = n;
  });
  if (!found) forEachLayer(d, [&](NodeBody* n) {
      if (!found && n->uid == uid) found = n;
    });
  if (!found && d->layerHead && d->layerHead->uid == uid) found = d->layerHead;
  return found;
}

// --- Links --------------------------------------------------------------------------

bool elementIdentity(const HElement* element, LinkValue& out) {
  if (element == nullptr) return false;
  const HostObj* obj = state().registry.find(element);
  if (obj == nullptr || obj->kind != Kind::Node) return false;
  const NodeBody* n = static_cast<const NodeBody*>(obj);
  out.elementId = n->uid;
  out.document = n->doc;
  return true;
}

HElement* resolveLink(const LinkValue& link, HDoc* doc) {
  if (link.elementId == 0 || doc == nullptr) return nullptr;
  NodeBody* found = findInDocument(&docOf(doc), link.elementId);
  if (found && (!found->inTree || found->cls == NodeClass::LayerHead)) found = nullptr;
  return found ? handleOf<HElement>(found) : nullptr;
}

// --- Handles ------------------------------------------------------------------------

NodeBody& nodeOf(const HElement* n, const char* what) { return *as<NodeBody>(n, Kind::Node, what); }

NodeBody& objectOf(const HNode* n) {
  NodeBody& b = nodeOf(n, "object");
  if (b.cls != NodeClass::Object) fault("a non-object element passed as object");
  return b;
}

NodeBody& tagOf(const HNode* n) {
  NodeBody& b = nodeOf(n, "tag");
  if (b.cls != NodeClass::Tag) fault("a non-tag element passed as tag");
  return b;
}

NodeBody& elementOf(const HNode* n, const char* what) { return nodeOf(n, what); }

DocBody& docOf(const HDoc* d) { return *as<DocBody>(d, Kind::Document, "document"); }
ViewBody& viewOf(const HView* v) { return *as<ViewBody>(v, Kind::View, "view"); }

Container& paramsOf(const HElement* e) {
  if (e == nullptr) fault("null element");
  const HostObj* obj = state().registry.find(e);
  if (obj == nullptr) fault(state().registry.wasFreed(e) ? "use of a freed element" : "unknown element handle");
  switch (obj->kind) {
    case Kind::Node: return static_cast<NodeBody*>(const_cast<HostObj*>(obj))->params.c();
    case Kind::View: return static_cast<ViewBody*>(const_cast<HostObj*>(obj))->params.c();
    case Kind::Document: return static_cast<DocBody*>(const_cast<HostObj*>(obj))->params.c();
    default: fault(std::string("a ") + kindName(obj->kind) + " passed as element");
  }
}

// --- Undo ---------------------------------------------------------------------------

/// One undo entry. `Remove` takes the element out and frees it (the undo of
/// a new element); `Restore` puts the snapshot back: in place when the
/// element still exists, rebuilt from the snapshot when it is gone.
struct UndoEntry {
  enum class Op { Remove, Restore };
  Op op = Op::Remove;
  int32_t kind = 0;
  uint64_t uid = 0;
  NodeBody* snapshot = nullptr;  ///< inert deep copy with the same IDs (Restore)
  uint64_t parentUid = 0;        ///< parent, carrying object or layer head; 0 top level
  uint64_t predUid = 0;          ///< element before it in its list; 0 first
  bool placed = false;           ///< it was in the document when snapshotted
  /// Remove entries that take back an element an undo rebuilt: children that
  /// lived elsewhere and were moved under the rebuilt element, with where
  /// they lived. Removing the element gives them back there instead of
  /// freeing them with it.
  struct GiveBack {
    uint64_t uid = 0;
    uint64_t parentUid = 0;
    uint64_t predUid = 0;
    HMat local{};
  };
  std::vector<GiveBack> giveBack;

  UndoEntry() = default;
  UndoEntry(const UndoEntry&) = delete;
  UndoEntry& operator=(const UndoEntry&) = delete;
  ~UndoEntry() {
    if (snapshot && hasState() && state().registry.isLive(snapshot)) {
      snapshot->inTree = false;
      freeNode(snapshot);
    }
  }
};

namespace {

std::shared_ptr<UndoEntry> snapshotEntry(NodeBody* n, int32_t kind) {
  auto e = std::make_shared<UndoEntry>();
  e->op = UndoEntry::Op::Restore;
  e->kind = kind;
  e->uid = n->uid;
  e->snapshot = copyTree(n, true, false, nullptr, nullptr);
  e->snapshot->freeStanding = false;  // owned by the undo stack
  if (n->inTree) {
    e->placed = true;
    if (n->tagOwner) e->parentUid = n->tagOwner->uid;
    else if (n->parent) e->parentUid = n->parent->uid;
    if (std::vector<NodeBody*>* list = holdingList(n)) {
      auto it = std::find(list->begin(), list->end(), n);
      if (it != list->begin() && it != list->end()) e->predUid = (*(it - 1))->uid;
    }
  }
  return e;
}

std::shared_ptr<UndoEntry> removeEntry(uint64_t uid, int32_t kind) {
  auto e = std::make_shared<UndoEntry>();
  e->op = UndoEntry::Op::Remove;
  e->kind = kind;
  e->uid = uid;
  return e;
}

/// Puts a free element at the place an entry remembers.
void placeAt(DocBody* d, NodeBody* n, const UndoEntry& e) {
  NodeBody* parent = e.parentUid ? findInDocument(d, e.parentUid) : nullptr;
  if (n->cls == NodeClass::Tag) {
    if (!parent || parent->cls != NodeClass::Object) {
      record("undo: the object that carried a tag is gone; the tag is dropped");
      freeOrDefer(n);
      return;
    }
    NodeBody* pred = nullptr;
    for (NodeBody* t : parent->tags)
      if (t->uid == e.predUid) pred = t;
    attachTag(parent, n, pred, false);
    return;
  }
  if (n->cls == NodeClass::Layer && !parent) parent = d->layerHead;
  if (parent) {
    NodeBody* pred = nullptr;
    for (NodeBody* c : parent->children)
      if (c->uid == e.predUid) pred = c;
    insertUnder(n, parent, pred, false);
  } else {
    if (e.parentUid) record("undo: the parent is gone; the element goes to the top level");
    NodeBody* pred = nullptr;
    for (NodeBody* o : d->objects)
      if (o->uid == e.predUid) pred = o;
    insertTopLevel(d, n, pred);
  }
}

/// Replaces a live plug-in tag's data with a new one from its type's
/// allocator. The old data is deleted now, or when the tag's running call
/// returns.
void freshPluginData(NodeBody* tag) {
  TagEntry* t = tagEntryOf(tag->type);
  NodeData* fresh = t && t->alloc ? t->alloc() : nullptr;
  if (fresh == nullptr) {
    record("tag allocator answered null while restoring; the tag keeps its data");
    return;
  }
  NodeData* old = std::exchange(tag->plugin, fresh);
  if (tag->inCall > 0) {
    tag->retiredPlugins.push_back(old);
    return;
  }
  delete old;
}

/// Puts the snapshot's own content (not its children) back on a live element.
void restoreInPlace(DocBody* d, NodeBody* live, const NodeBody* snap) {
  copyContent(live, snap);
  if (live->cls == NodeClass::Tag && live->plugin) freshPluginData(live);
  if (live->cls == NodeClass::Object) {
    std::vector<NodeBody*> keep;
    for (const NodeBody* st : snap->tags) {
      NodeBody* match = nullptr;
      for (NodeBody* t : live->tags)
        if (t->uid == st->uid) match = t;
      if (match) {
        copyContent(match, st);
        // The tag comes back as the snapshot holds it, with fresh plug-in
        // data from its allocator as a tag made again gets: what the live
        // tag's plug-in object holds (a height tag's capture armed by the
        // last draw) belongs to the state the undo leaves, and the next
        // execution would apply it to the restored object again.
        if (match->plugin) freshPluginData(match);
      } else {
        match = copyTree(st, true, true, nullptr, nullptr);
        match->tagOwner = live;
        match->freeStanding = false;
      }
      keep.push_back(match);
    }
    std::vector<NodeBody*> drop;
    for (NodeBody* t : live->tags)
      if (std::find(keep.begin(), keep.end(), t) == keep.end()) drop.push_back(t);
    // The list takes the snapshot's order: its tags leave the document's
    // kept plug-in tags while their order changes and come back in it.
    for (NodeBody* t : live->tags) dropKept(t);
    live->tags = keep;
    spreadOrderKeys(live->tags);
    setTreeState(live, live->doc, live->inTree);
    for (NodeBody* t : drop) {
      t->tagOwner = nullptr;
      setTreeState(t, nullptr, false);
      t->freeStanding = true;
      freeOrDefer(t);
    }
  }
  (void)d;
}

/// After an element was rebuilt from its snapshot and placed: children of
/// the snapshot that were left out because they live elsewhere in the
/// document by now are moved back under it, in the snapshot's order, with
/// their current content but the snapshot's local matrix, so they stand
/// where they stood under it. Redoing a step that moved children into a
/// new element (a combine moves the target's children into the result)
/// needs this: the undo put the children back under the old parent, which
/// the same step removes after rebuilding the new element. A child that
/// the rebuilt element itself hangs under stays where it is.
void reclaimChildren(DocBody* d, NodeBody* rebuilt, const NodeBody* snap,
                     std::vector<UndoEntry::GiveBack>& taken) {
  // Which live elements come back, and where each stands now: taken down
  // before any of them moves, so that a run of siblings keeps its order
  // when it is given back.
  std::vector<NodeBody*> moving(snap->children.size(), nullptr);
  for (size_t i = 0; i < snap->children.size(); ++i) {
    const NodeBody* sc = snap->children[i];
    bool rebuiltHere = false;
    for (NodeBody* c : rebuilt->children)
      if (c->uid == sc->uid) rebuiltHere = true;
    if (rebuiltHere) continue;
    NodeBody* live = findInDocument(d, sc->uid);
    if (!live || live->cls != sc->cls) continue;
    bool around = false;
    for (NodeBody* p = rebuilt; p; p = p->parent)
      if (p == live) around = true;
    if (around) continue;
    moving[i] = live;
    UndoEntry::GiveBack was;
    was.uid = live->uid;
    if (live->parent) was.parentUid = live->parent->uid;
    if (std::vector<NodeBody*>* list = holdingList(live)) {
      auto it = std::find(list->begin(), list->end(), live);
      if (it != list->begin() && it != list->end()) was.predUid = (*(it - 1))->uid;
    }
    was.local = live->local;
    taken.push_back(was);
  }
  NodeBody* pred = nullptr;
  for (size_t i = 0; i < snap->children.size(); ++i) {
    const NodeBody* sc = snap->children[i];
    NodeBody* child = nullptr;
    for (NodeBody* c : rebuilt->children)
      if (c->uid == sc->uid) child = c;
    if (child) {
      reclaimChildren(d, child, sc, taken);
      pred = child;
      continue;
    }
    NodeBody* live = moving[i];
    if (!live) continue;
    detach(live);
    insertUnder(live, rebuilt, pred, false);
    // Back in the place the snapshot holds, with the matrix it had there:
    // a step that moved the child under a parent with another frame kept
    // its world place by changing its local matrix, and the snapshot is
    // what takes the child's world place back with the parent's.
    live->local = sc->local;
    touch(live);
    pred = live;
  }
}

/// The entry that takes the element back to how it is now, before the step
/// that `e` belongs to is applied: its snapshot when it is in the document,
/// its removal when it is not but `e` will put it there.
std::shared_ptr<UndoEntry> inverseOf(DocBody* d, const UndoEntry& e) {
  if (NodeBody* live = findInDocument(d, e.uid)) return snapshotEntry(live, e.kind);
  if (e.op == UndoEntry::Op::Restore && e.placed) return removeEntry(e.uid, e.kind);
  return nullptr;
}

/// Applies one entry. Answers the children that a rebuilt element took back
/// from elsewhere (see reclaimChildren), for the entry that removes it again.
std::vector<UndoEntry::GiveBack> applyEntry(DocBody* d, const UndoEntry& e) {
  std::vector<UndoEntry::GiveBack> taken;
  NodeBody* live = findInDocument(d, e.uid);
  if (e.op == UndoEntry::Op::Remove) {
    if (!live) return taken;
    // Children the element took back when it was rebuilt go back where they
    // were, with the matrix they had there, instead of leaving with it.
    for (auto it = e.giveBack.begin(); it != e.giveBack.end(); ++it) {
      NodeBody* child = findInDocument(d, it->uid);
      if (child == nullptr || child->parent != live) continue;
      UndoEntry place;
      place.parentUid = it->parentUid;
      place.predUid = it->predUid;
      NodeBody* parent = it->parentUid ? findInDocument(d, it->parentUid) : nullptr;
      bool inside = false;
      for (NodeBody* p = parent; p; p = p->parent)
        if (p == live) inside = true;
      if (inside) continue;
      detach(child);
      child->local = it->local;
      placeAt(d, child, place);
    }
    detach(live);
    freeOrDefer(live);
    return taken;
  }
  if (live) {
    restoreInPlace(d, live, e.snapshot);
    if (e.placed) {
      detach(live);
      placeAt(d, live, e);
    }
    return taken;
  }
  if (!e.placed) return taken;
  // Gone: rebuild it, leaving out children that live elsewhere by now.
  NodeBody* rebuilt = copyTree(e.snapshot, true, true, nullptr,
                               [d](const NodeBody* c) { return findInDocument(d, c->uid) != nullptr; });
  placeAt(d, rebuilt, e);
  if (rebuilt->cls != NodeClass::Tag) reclaimChildren(d, rebuilt, e.snapshot, taken);
  return taken;
}

/// Applies a step's entries last to first; answers the inverse step. The
/// inverse entries are all taken before any entry is applied, so that they
/// hold the document as it was before the step, not a state half-way
/// through it (a child moved by one entry and then freed with its old
/// parent by another would otherwise be missing from the inverse).
UndoStep applyStep(DocBody* d, const UndoStep& step) {
  UndoStep inverse;
  std::vector<std::shared_ptr<UndoEntry>> inverseOfEntry;
  for (const auto& e : step.entries) {
    std::shared_ptr<UndoEntry> inv = inverseOf(d, *e);
    inverseOfEntry.push_back(inv);
    if (inv) inverse.entries.push_back(std::move(inv));
  }
  for (size_t i = step.entries.size(); i-- > 0;) {
    std::vector<UndoEntry::GiveBack> taken = applyEntry(d, *step.entries[i]);
    if (!taken.empty() && inverseOfEntry[i] && inverseOfEntry[i]->op == UndoEntry::Op::Remove)
      inverseOfEntry[i]->giveBack = std::move(taken);
  }
  flushDeferredFrees();
  return inverse;
}

void pushStep(DocBody* d, UndoStep step) {
  if (step.entries.empty()) return;
  d->undoSteps.push_back(std::move(step));
  d->redoSteps.clear();
}

}  // namespace

void recordUndo(DocBody* d, int32_t kind, NodeBody* n) {
  std::shared_ptr<UndoEntry> e;
  switch (kind) {
    case UndoKindNew: e = removeEntry(n->uid, kind); break;
    case UndoKindChange:
    case UndoKindTakenOut: e = snapshotEntry(n, kind); break;
    default:
      record("Doc_RecordUndo kind " + std::to_string(kind) + " kept as a change");
      e = snapshotEntry(n, kind);
      break;
  }
  if (d->undoGroupDepth > 0) {
    d->openGroup.entries.push_back(std::move(e));
  } else {
    UndoStep step;
    step.entries.push_back(std::move(e));
    pushStep(d, std::move(step));
  }
}

void openUndoGroup(DocBody* d) { ++d->undoGroupDepth; }

void closeUndoGroup(DocBody* d) {
  if (d->undoGroupDepth == 0) fault("closing an undo group that is not open");
  if (--d->undoGroupDepth == 0) {
    UndoStep step = std::move(d->openGroup);
    d->openGroup.entries.clear();
    pushStep(d, std::move(step));
  }
}

bool undo(DocBody* d) {
  if (d->undoGroupDepth > 0) fault("undo while an undo group is open");
  if (d->undoSteps.empty()) return false;
  UndoStep step = std::move(d->undoSteps.back());
  d->undoSteps.pop_back();
  d->redoSteps.push_back(applyStep(d, step));
  // As a host does after an undo: the document is evaluated and the views
  // are drawn again at the next scheduling step.
  d->updatePending = true;
  d->redrawPending = true;
  return true;
}

bool redo(DocBody* d) {
  if (d->undoGroupDepth > 0) fault("redo while an undo group is open");
  if (d->redoSteps.empty()) return false;
  UndoStep step = std::move(d->redoSteps.back());
  d->redoSteps.pop_back();
  d->undoSteps.push_back(applyStep(d, step));
  // As after an undo: evaluated and drawn again at the next scheduling step.
  d->updatePending = true;
  d->redrawPending = true;
  return true;
}

std::vector<std::vector<UndoEntryInfo>> undoStack(DocBody* d, bool redoSide) {
  std::vector<std::vector<UndoEntryInfo>> out;
  for (const UndoStep& step : redoSide ? d->redoSteps : d->undoSteps) {
    std::vector<UndoEntryInfo> entries;
    for (const std::shared_ptr<UndoEntry>& e : step.entries) {
      UndoEntryInfo info;
      info.kind = e->kind;
      // The element as the document holds it now, else as the step keeps it.
      const NodeBody* n = findInDocument(d, e->uid);
      info.live = n != nullptr;
      if (!n) n = e->snapshot;
      if (n) {
        info.name = n->name;
        info.type = n->type;
        info.cls = n->cls;
        info.known = true;
      }
      entries.push_back(std::move(info));
    }
    out.push_back(std::move(entries));
  }
  return out;
}

// --- Plug-in calls, passes, deferred frees --------------------------------------------

namespace {
std::vector<std::pair<NodeBody*, uint64_t>> g_deferred;

bool stillLive(NodeBody* n, uint64_t uid) {
  return state().registry.isLive(n) && n->kind == Kind::Node && n->uid == uid;
}
}  // namespace

InCall::InCall(NodeBody* n) : uid_(n->uid), n_(n) { ++n->inCall; }

InCall::~InCall() {
  if (!hasState() || !stillLive(n_, uid_)) return;
  if (--n_->inCall != 0) return;
  for (NodeData* old : std::exchange(n_->retiredPlugins, {})) delete old;
  if (n_->freePending) flushDeferredFrees();
}

void freeOrDefer(NodeBody* n) {
  if (n->inCall > 0) {
    if (n->inTree) fault("freeing an element that is still in a document");
    if (!n->freePending) {
      n->freePending = true;
      g_deferred.emplace_back(n, n->uid);
      record("free deferred until the running call returns");
    }
    return;
  }
  freeNode(n);
}

void flushDeferredFrees() {
  std::vector<std::pair<NodeBody*, uint64_t>> pending = std::move(g_deferred);
  g_deferred.clear();
  for (auto& [n, uid] : pending) {
    if (!stillLive(n, uid)) continue;
    if (n->inCall > 0) {
      g_deferred.emplace_back(n, uid);
      continue;
    }
    if (n->inTree) {
      hostError("an element whose free was deferred went back into a document");
      n->freePending = false;
      continue;
    }
    freeNode(n);
  }
}

namespace {

struct TagVisit {
  NodeBody* tag;
  uint64_t tagUid;
  NodeBody* object;
  uint64_t objectUid;
  int32_t priority;
};

/// The plug-in tags of the document in tree order, as the document keeps
/// them: what a pass visits, taken before it starts (a tag's call may
/// change the tree).
std::vector<TagVisit> pluginTags(DocBody* d) {
  // The check of what the document keeps against a walk of every element.
  if (checksKeptPluginTags() && keptPluginTags(d) != walkedPluginTags(d))
    hostError("the plug-in tags the document keeps differ from those a walk of its tree finds");
  std::vector<TagVisit> out;
  out.reserve(d->pluginTags.size());
  for (NodeBody* n : d->pluginTags) {
    int32_t prio = 0;
    if (const Value* v = n->params.c().find(hostapi::HostParam_TagPriority))
      if (const auto* p = std::get_if<HPriority>(v)) prio = p->element[2];
    out.push_back({n, n->uid, n->tagOwner, n->tagOwner->uid, prio});
  }
  return out;
}

std::function<void(ViewBody*)>& drawPassHook() {
  static std::function<void(ViewBody*)> hook;
  return hook;
}

}  // namespace

void executeTags(DocBody* d) {
  ++d->executions;
  std::vector<TagVisit> visits = pluginTags(d);
  const auto byPriority = [](const TagVisit& a, const TagVisit& b) { return a.priority < b.priority; };
  if (!std::is_sorted(visits.begin(), visits.end(), byPriority))
    std::stable_sort(visits.begin(), visits.end(), byPriority);
  const uint64_t docGeneration = d->generation;
  for (const TagVisit& v : visits) {
    if (!stillLive(v.tag, v.tagUid) || !v.tag->inTree || v.tag->tagOwner == nullptr) continue;
    if (!state().registry.isLive(d) || d->generation != docGeneration) return;
    NodeBody* object = v.tag->tagOwner;
    auto* data = static_cast<TagData*>(v.tag->plugin);
    InCall onTag(v.tag);
    InCall onObject(object);
    data->ExecuteTag(handleOf<HNode>(v.tag), handleOf<HDoc>(d), handleOf<HNode>(object), nullptr,
                     v.priority, 0);
  }
  // Tags that asked to go leave once the pass is over.
  for (const TagVisit& v : visits) {
    if (!stillLive(v.tag, v.tagUid) || !v.tag->removeAfterPass) continue;
    v.tag->removeAfterPass = false;
    if (isAttached(v.tag)) detach(v.tag);
    freeOrDefer(v.tag);
  }
  flushDeferredFrees();
}

void setDrawPassHook(std::function<void(ViewBody*)> hook) { drawPassHook() = std::move(hook); }

void drawPass(DocBody* d, ViewBody* v, int32_t toolFlags) {
  if (d == nullptr || v == nullptr) return;
  ++d->redraws;
  if (drawPassHook()) drawPassHook()(v);
  DrawCtxBody* ctx = state().registry.make<DrawCtxBody>();
  ctx->doc = d;
  ctx->view = v;
  const uint64_t ctxGeneration = ctx->generation;
  auto ctxLive = [&] { return state().registry.isLive(ctx) && ctx->generation == ctxGeneration; };
  if (d == static_cast<DocBody*>(state().activeDocument)) {
    if (ToolEntry* t = activeToolEntry(); t && t->tool) {
      HSettings* s = toolSettingsFor(t->info.pluginId);
      t->tool->OnToolDraw(handleOf<HDoc>(d), s, handleOf<HView>(v), handleOf<HDrawCtx>(ctx), nullptr,
                          toolFlags);
    }
  }
  for (const TagVisit& tv : pluginTags(d)) {
    if (!stillLive(tv.tag, tv.tagUid) || !tv.tag->inTree || !tv.tag->tagOwner || !ctxLive()) continue;
    NodeBody* object = tv.tag->tagOwner;
    ctx->object = object;
    ctx->helper = globalMatrix(object);
    InCall onTag(tv.tag);
    InCall onObject(object);
    static_cast<TagData*>(tv.tag->plugin)
        ->DrawTag(handleOf<HNode>(tv.tag), handleOf<HNode>(object), handleOf<HView>(v),
                  handleOf<HDrawCtx>(ctx));
  }
  if (ctxLive()) state().registry.release(ctx);
  flushDeferredFrees();
}

void runPendingCycle(DocBody* d) {
  if (d == nullptr) return;
  // An update event runs the tags and then redraws the views, whether or
  // not a redraw was asked for as well: what the scene and the tool show
  // follows the change at once.
  bool draw = d->redrawPending;
  if (d->updatePending) {
    d->updatePending = false;
    executeTags(d);
    draw = true;
  }
  if (draw) {
    d->redrawPending = false;
    drawPass(d, d->activeView, 2);
  }
}

// --- Meshes -------------------------------------------------------------------------

namespace {
PrimitiveMesher g_mesher = nullptr;
}  // namespace

void setPrimitiveMesher(PrimitiveMesher m) { g_mesher = m; }
PrimitiveMesher primitiveMesher() { return g_mesher; }

NodeBody* buildPrimitive(int32_t type, const Container& params) {
  if (g_mesher == nullptr) return nullptr;
  const ObjectDefaults* defaults = defaultsOf(type);
  if (defaults == nullptr) return nullptr;
  Container merged;
  for (const auto& [key, v] : defaults->params) merged.set(key, cloneValue(v));
  for (const auto& [key, v] : params.entries) merged.set(key, cloneValue(v));
  NodeBody* out = newObject(hostapi::HostObj_Polygon);
  if (!g_mesher(type, merged, *out)) {
    freeNode(out);
    return nullptr;
  }
  out->name = defaults->name;
  return out;
}

NodeBody* cacheOf(NodeBody* o) {
  if (o->cls != NodeClass::Object || o->type == hostapi::HostObj_Polygon) return nullptr;
  if (o->cache && o->cacheRevision == o->shapeRevision) {
    // Moved (itself or a parent): the mesh is the same and its matrix
    // follows. The cache's revision stays, as what is kept of it (its ray
    // hierarchy, the mesh check's finding) is in its own coordinates; the
    // snap index compares the world matrix itself.
    o->cache->local = globalMatrix(o);
    return o->cache;
  }
  if (o->cache) {
    NodeBody* old = o->cache;
    o->cache = nullptr;
    freeNode(old);
  }
  NodeBody* c = buildPrimitive(o->type, o->params.c());
  if (c == nullptr) return nullptr;
  if (hasState()) ++state().generatorMeshBuilds;
  c->freeStanding = false;  // owned by its generator
  c->generator = o;
  c->local = globalMatrix(o);
  o->cache = c;
  o->cacheRevision = o->shapeRevision;
  return c;
}

bool boundsOf(NodeBody* o, HVec3& centre, HVec3& radius) {
  centre = radius = HVec3{0, 0, 0};
  if (o->cls != NodeClass::Object) return false;
  const NodeBody* mesh = o->type == hostapi::HostObj_Polygon ? o : cacheOf(o);
  if (mesh && !mesh->points.empty()) {
    HVec3 lo = mesh->points.front(), hi = lo;
    for (const HVec3& p : mesh->points) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    radius = {(hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2};
    return true;
  }
  if (o->type == hostapi::HostObj_Polygon) return true;
  if (o->type == hostapi::HostObj_Instance) {
    const Value* v = o->params.c().find(1001);
    const auto* link = v ? std::get_if<LinkValue>(v) : nullptr;
    NodeBody* ref = (link && o->doc) ? findInDocument(o->doc, link->elementId) : nullptr;
    return ref && ref != o && ref->type != hostapi::HostObj_Instance ? boundsOf(ref, centre, radius)
                                                                      : false;
  }
  // No generator mesh (none installed): the box of the points the
  // generator would make.
  geo::Box box;
  if (!primitiveBox(o->type, o->params.c(), box) || box.empty) return false;
  centre = box.center();
  radius = box.half();
  return true;
}

}  // namespace host
