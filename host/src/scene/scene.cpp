// Documents, elements, views: creation, trees, matrices, links.
#include "scene/scene.h"

#include <algorithm>

#include "hostapi/ids.h"

namespace host {

HMat identityMatrix() { return HMat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }

namespace {

uint64_t g_nextUid = 1;

HVec3 apply(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x,
          m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}

HVec3 applyDir(const HMat& m, const HVec3& p) {
  return {p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x, p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}

HMat multiply(const HMat& a, const HMat& b) {
  return {apply(a, b.off), applyDir(a, b.v1), applyDir(a, b.v2), applyDir(a, b.v3)};
}

HVec3 cross(const HVec3& a, const HVec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const HVec3& a, const HVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

HMat invert(const HMat& m) {
  double det = dot(m.v1, cross(m.v2, m.v3));
  if (det == 0.0) return identityMatrix();
  HVec3 r1 = cross(m.v2, m.v3), r2 = cross(m.v3, m.v1), r3 = cross(m.v1, m.v2);
  for (HVec3* r : {&r1, &r2, &r3}) *r = {r->x / det, r->y / det, r->z / det};
  // Rows r1..r3 form the inverse; its axes are its columns.
  HMat inv{{0, 0, 0}, {r1.x, r2.x, r3.x}, {r1.y, r2.y, r3.y}, {r1.z, r2.z, r3.z}};
  HVec3 o = applyDir(inv, m.off);
  inv.off = {-o.x, -o.y, -o.z};
  return inv;
}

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
      {hostapi::HostObj_Disc, "Disc", {{1160, 0.0}, {1161, 200.0}, {1162, 36}, {1163, 1}}},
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
      {hostapi::HostObj_Relief, "Relief", {{1260, HVec3{200, 100, 200}}, {1263, std::string()}}},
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
  slot.impl = body;
}

OwnedSettings::~OwnedSettings() { release(); }

void OwnedSettings::release() {
  if (hasState() && body && state().registry.isLive(body)) state().registry.release(body);
  body = nullptr;
  slot.impl = nullptr;
}

// --- Elements ---------------------------------------------------------------------

NodeBody::~NodeBody() = default;

NodeBody* newObject(int32_t type) {
  for (const ObjectDefaults& d : objectDefaults()) {
    if (d.type != type) continue;
    NodeBody* n = state().registry.make<NodeBody>();
    n->cls = NodeClass::Object;
    n->type = type;
    n->uid = g_nextUid++;
    n->name = d.name;
    n->freeStanding = true;
    for (const auto& [key, v] : d.params) n->params.c().set(key, cloneValue(v));
    return n;
  }
  return nullptr;
}

NodeBody* newTag(int32_t type) {
  NodeBody* n = nullptr;
  for (TagEntry& t : state().tags) {
    if (t.info.pluginId != type) continue;
    NodeData* data = t.alloc ? t.alloc() : nullptr;
    if (data == nullptr) return nullptr;
    n = state().registry.make<NodeBody>();
    n->plugin = data;
    n->name = t.info.name;
    break;
  }
  if (n == nullptr) {
    static const std::map<int32_t, const char*> builtIn = {
        {hostapi::HostTag_Smoothing, "Phong"},
        {hostapi::HostTag_VariableData, "Data"},
        {hostapi::HostTag_Target, "Target"}};
    auto it = builtIn.find(type);
    if (it == builtIn.end()) return nullptr;
    n = state().registry.make<NodeBody>();
    n->name = it->second;
  }
  n->cls = NodeClass::Tag;
  n->type = type;
  n->uid = g_nextUid++;
  n->freeStanding = true;
  n->params.c().set(hostapi::HostParam_TagPriority, HPriority{{0, 0, 0, 0}});
  if (n->plugin) {
    HNode* h = handleOf<HNode>(n);
    if (!n->plugin->InitNode(h)) record("InitNode answered false for tag " + std::to_string(type));
  }
  return n;
}

void freeNode(NodeBody* n) {
  if (n == nullptr) return;
  if (n->inTree) fault("freeing an element that is still in a document");
  // Snapshot the lists: a plug-in destructor must not see half-freed siblings.
  std::vector<NodeBody*> children = n->children, tags = n->tags;
  n->children.clear();
  n->tags.clear();
  for (NodeBody* c : children) {
    c->inTree = false;
    c->parent = nullptr;
    freeNode(c);
  }
  for (NodeBody* t : tags) {
    t->tagOwner = nullptr;
    t->inTree = false;
    freeNode(t);
  }
  if (n->plugin) {
    NodeData* data = n->plugin;
    n->plugin = nullptr;
    delete data;
  }
  n->params.release();  // a kept Node_GetSettings pointer is now detected as stale
  state().registry.release(n);
}

HMat globalMatrix(const NodeBody* n) {
  HMat m = n->local;
  for (const NodeBody* p = n->parent; p != nullptr; p = p->parent) m = multiply(p->local, m);
  return m;
}

void setGlobalMatrix(NodeBody* n, const HMat& m) {
  n->local = n->parent ? multiply(invert(globalMatrix(n->parent)), m) : m;
}

// --- Documents --------------------------------------------------------------------

DocBody::~DocBody() = default;

DocBody* newDocument() {
  DocBody* d = state().registry.make<DocBody>();
  d->workPlane = newObject(hostapi::HostObj_Null);
  d->workPlane->name = "WorkPlane";
  d->workPlane->freeStanding = false;  // owned by the document
  // Snap modes a fresh document has switched on (design choice).
  for (int32_t mode : {hostapi::SnapMode_Vertex, hostapi::SnapMode_Edge, hostapi::SnapMode_Polygon,
                       hostapi::SnapMode_Midpoint, hostapi::SnapMode_Workplane})
    d->snap.modes[mode] = true;
  struct ViewSpec {
    int32_t projection;
  };
  for (ViewSpec v : {ViewSpec{0}, ViewSpec{6}, ViewSpec{2}, ViewSpec{4}}) {
    ViewBody* view = state().registry.make<ViewBody>();
    view->projection = v.projection;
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

namespace {
void detachAll(NodeBody* n) {
  n->inTree = false;
  n->doc = nullptr;
  for (NodeBody* c : n->children) detachAll(c);
  for (NodeBody* t : n->tags) {
    t->inTree = false;
    t->doc = nullptr;
  }
}
}  // namespace

void freeDocument(DocBody* d) {
  if (d == nullptr) return;
  std::vector<NodeBody*> objects = d->objects;
  d->objects.clear();
  for (NodeBody* o : objects) {
    detachAll(o);
    o->parent = nullptr;
    freeNode(o);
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
  state().registry.release(d);
}

void forEachNode(DocBody* d, const std::function<void(NodeBody*)>& f) {
  std::function<void(NodeBody*)> walk = [&](NodeBody* n) {
    f(n);
    for (NodeBody* t : n->tags) f(t);
    for (NodeBody* c : n->children) walk(c);
  };
  std::vector<NodeBody*> top = d->objects;
  for (NodeBody* o : top) walk(o);
}

// --- Links --------------------------------------------------------------------------

bool elementIdentity(const HElement* element, LinkValue& out) {
  if (element == nullptr) return false;
  const HostObj* obj = reinterpret_cast<const HostObj*>(element);
  if (!state().registry.isLive(obj) || obj->kind != Kind::Node) return false;
  const NodeBody* n = static_cast<const NodeBody*>(obj);
  out.elementId = n->uid;
  out.document = n->doc;
  return true;
}

HElement* resolveLink(const LinkValue& link, HDoc* doc) {
  if (link.elementId == 0 || doc == nullptr) return nullptr;
  DocBody& d = docOf(doc);
  NodeBody* found = nullptr;
  forEachNode(&d, [&](NodeBody* n) {
    if (!found && n->uid == link.elementId && n->inTree) found = n;
  });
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

DocBody& docOf(const HDoc* d) { return *as<DocBody>(d, Kind::Document, "document"); }
ViewBody& viewOf(const HView* v) { return *as<ViewBody>(v, Kind::View, "view"); }

Container& paramsOf(const HElement* e) {
  if (e == nullptr) fault("null element");
  const HostObj* obj = reinterpret_cast<const HostObj*>(e);
  if (!state().registry.isLive(obj)) {
    fault(state().registry.wasFreed(obj) ? "use of a freed element" : "unknown element handle");
  }
  switch (obj->kind) {
    case Kind::Node: return static_cast<NodeBody*>(const_cast<HostObj*>(obj))->params.c();
    case Kind::View: return static_cast<ViewBody*>(const_cast<HostObj*>(obj))->params.c();
    case Kind::Document: return static_cast<DocBody*>(const_cast<HostObj*>(obj))->params.c();
    default: fault(std::string("a ") + kindName(obj->kind) + " passed as element");
  }
}

}  // namespace host
