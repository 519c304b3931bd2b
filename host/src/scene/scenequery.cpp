// SceneQuery: the document for tests and the runner, and its dumps.
#include "host/scenequery.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_set>

#include "files/wholefile.h"
#include "geom/mesh.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "scene/valuejson.h"
#include "session.h"

namespace host {
namespace {

DocBody* doc() { return state().activeDocument ? sessionDocument() : nullptr; }

NodeBody* body(HNode* n) { return n ? &nodeOf(n) : nullptr; }

HNode* handle(NodeBody* n) { return n ? handleOf<HNode>(n) : nullptr; }

std::string layerNameOf(const NodeBody* n, DocBody* d) {
  if (n->layer.elementId == 0 || !d) return "";
  NodeBody* l = findInDocument(d, n->layer.elementId);
  return (l && l->cls == NodeClass::Layer) ? l->name : "";
}

nlohmann::json objectJson(NodeBody* o, DocBody* d) {
  const HMat m = globalMatrix(o);
  nlohmann::json j;
  j["name"] = o->name;
  j["type"] = o->type;
  j["matrix"] = matrixJson(m);
  j["params"] = containerJson(o->params.c(), d);
  // A boolean made editable is only approximated here: the two meshes are
  // joined without being intersected. Say so instead of a raw marker key.
  constexpr int32_t kApproximateBooleanKey = -1010865;
  if (const Value* marker = o->params.c().find(kApproximateBooleanKey)) {
    j["params"].erase(std::to_string(kApproximateBooleanKey));
    j["boolean"] = valueToInt(*marker, 0);
    j["approximate"] = true;
  }
  j["tags"] = nlohmann::json::array();
  for (NodeBody* t : o->tags)
    j["tags"].push_back({{"type", t->type}, {"name", t->name}, {"params", containerJson(t->params.c(), d)}});
  const std::string layer = layerNameOf(o, d);
  j["layer"] = layer.empty() ? nlohmann::json(nullptr) : nlohmann::json(layer);
  j["children"] = nlohmann::json::array();
  for (NodeBody* c : o->children) j["children"].push_back(objectJson(c, d));
  if (o->type == hostapi::HostObj_Polygon) {
    j["points"] = o->points.size();
    j["polygons"] = o->polygons.size();
    j["selections"] = {{"points", o->pointSelection},
                       {"edges", o->edgeSelection},
                       {"polygons", o->polygonSelection}};
    // The n-gons as the faces a person sees: their corner loops, not the
    // polygons that tile them.
    j["ngons"] = nlohmann::json::array();
    for (const NodeBody::Ngon& g : o->ngons) j["ngons"].push_back(g.loop);
  }
  return j;
}

const char* className(NodeClass c) {
  switch (c) {
    case NodeClass::Object: return "object";
    case NodeClass::Tag: return "tag";
    case NodeClass::Layer: return "layer";
    case NodeClass::LayerHead: return "layers";
  }
  return "element";
}

/// The undo or redo stack, oldest step first: each step the entries it
/// recorded, with their kind and the element they name.
nlohmann::json undoStackJson(DocBody* d, bool redo) {
  nlohmann::json steps = nlohmann::json::array();
  for (const std::vector<UndoEntryInfo>& step : undoStack(d, redo)) {
    nlohmann::json entries = nlohmann::json::array();
    for (const UndoEntryInfo& e : step) {
      nlohmann::json entry = {{"kind", e.kind}};
      if (e.known) {
        entry["element"] = {{"name", e.name}, {"type", e.type}, {"class", className(e.cls)}, {"in_document", e.live}};
      } else {
        entry["element"] = nullptr;
      }
      entries.push_back(std::move(entry));
    }
    steps.push_back({{"entries", std::move(entries)}});
  }
  return steps;
}

HVec3 apply(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x,
          m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}

}  // namespace

std::vector<HNode*> SceneQuery::objects() const {
  std::vector<HNode*> out;
  if (DocBody* d = doc())
    forEachNode(d, [&](NodeBody* n) {
      if (n->cls == NodeClass::Object) out.push_back(handle(n));
    });
  return out;
}

std::vector<HNode*> SceneQuery::topLevel() const {
  std::vector<HNode*> out;
  if (DocBody* d = doc())
    for (NodeBody* o : d->objects) out.push_back(handle(o));
  return out;
}

HNode* SceneQuery::find(const std::string& name) const {
  DocBody* d = doc();
  return d ? handle(objectNamed(d, name)) : nullptr;
}

// A query on no node (a name that found nothing) answers as for an empty
// object: no name, type 0, the world's frame, no parent, children, tags,
// parameters, points or polygons.
std::string SceneQuery::name(HNode* n) const { return n ? nodeOf(n).name : std::string(); }
int32_t SceneQuery::type(HNode* n) const { return n ? nodeOf(n).type : 0; }
HMat SceneQuery::globalMatrix(HNode* o) const { return o ? host::globalMatrix(&nodeOf(o)) : geo::identity(); }
HMat SceneQuery::localMatrix(HNode* o) const { return o ? nodeOf(o).local : geo::identity(); }

HNode* SceneQuery::parent(HNode* o) const {
  NodeBody* p = o ? nodeOf(o).parent : nullptr;
  return (p && p->cls == NodeClass::Object) ? handle(p) : nullptr;
}

std::vector<HNode*> SceneQuery::children(HNode* o) const {
  std::vector<HNode*> out;
  if (o)
    for (NodeBody* c : nodeOf(o).children) out.push_back(handle(c));
  return out;
}

std::vector<HNode*> SceneQuery::tags(HNode* o) const {
  std::vector<HNode*> out;
  if (o)
    for (NodeBody* t : nodeOf(o).tags) out.push_back(handle(t));
  return out;
}

HNode* SceneQuery::tag(HNode* o, int32_t type) const {
  if (o)
    for (NodeBody* t : nodeOf(o).tags)
      if (t->type == type) return handle(t);
  return nullptr;
}

std::string SceneQuery::layerName(HNode* n) const { return n ? layerNameOf(&nodeOf(n), doc()) : std::string(); }

namespace {
/// The parameters of a node, if it has any.
const Container* paramsOf(HNode* n) {
  if (!n) return nullptr;
  const NodeBody& b = nodeOf(n);
  return b.params.body ? &b.params.c() : nullptr;
}
}  // namespace

double SceneQuery::paramFloat(HNode* n, int32_t id, double def) const {
  const Container* c = paramsOf(n);
  return c ? c->getFloat(id, def) : def;
}
int32_t SceneQuery::paramInt(HNode* n, int32_t id, int32_t def) const {
  const Container* c = paramsOf(n);
  return c ? c->getInt(id, def) : def;
}
bool SceneQuery::paramBool(HNode* n, int32_t id, bool def) const {
  const Container* c = paramsOf(n);
  return c ? c->getBool(id, def) : def;
}
HVec3 SceneQuery::paramVector(HNode* n, int32_t id) const {
  const Container* c = paramsOf(n);
  return c ? c->getVector(id) : HVec3{};
}
bool SceneQuery::hasParam(HNode* n, int32_t id) const {
  const Container* c = paramsOf(n);
  return c && c->find(id) != nullptr;
}
std::vector<HVec3> SceneQuery::points(HNode* o) const { return o ? nodeOf(o).points : std::vector<HVec3>(); }
std::vector<HPolygon> SceneQuery::polygons(HNode* o) const {
  return o ? nodeOf(o).polygons : std::vector<HPolygon>();
}

HNode* SceneQuery::active() const {
  DocBody* d = doc();
  return d ? handle(activeObject(d)) : nullptr;
}

void SceneQuery::select(HNode* o) {
  DocBody* d = doc();
  if (!d) return;
  forEachNode(d, [](NodeBody* n) {
    if (n->cls == NodeClass::Object) setBits(n, n->bits & ~2);
  });
  if (o) {
    NodeBody* b = body(o);
    setBits(b, b->bits | 2);
  }
}

std::vector<HNode*> SceneQuery::layers() const {
  std::vector<HNode*> out;
  if (DocBody* d = doc()) forEachLayer(d, [&](NodeBody* l) { out.push_back(handle(l)); });
  return out;
}

HNode* SceneQuery::layer(const std::string& name, bool create) {
  DocBody* d = doc();
  if (!d) return nullptr;
  return handle(create ? ensureLayer(d, name) : layerNamed(d, name));
}

HNode* SceneQuery::addObject(int32_t type, const std::string& name) {
  DocBody* d = doc();
  if (!d) return nullptr;
  NodeBody* o = newObject(type);
  if (!o) return nullptr;
  if (!name.empty()) o->name = name;
  insertTopLevel(d, o, d->objects.empty() ? nullptr : d->objects.back());
  return handle(o);
}

bool SceneQuery::undo(bool evaluate) {
  DocBody* d = doc();
  if (d == nullptr || !host::undo(d)) return false;
  // The host evaluates the document and draws its views after an undo, as
  // after any other event.
  if (evaluate) runPendingCycle(d);
  return true;
}
bool SceneQuery::redo(bool evaluate) {
  DocBody* d = doc();
  if (d == nullptr || !host::redo(d)) return false;
  if (evaluate) runPendingCycle(d);
  return true;
}
uint64_t SceneQuery::insertionCount() const { return state().insertions; }
uint64_t SceneQuery::generatorMeshBuilds() const { return state().generatorMeshBuilds; }

namespace {

/// Where an object stands in the depth-first order of its document: its
/// index among its siblings, and each of its parents', from the top down.
std::vector<size_t> placeInDocument(const NodeBody* n, const DocBody* d) {
  std::vector<size_t> place;
  for (; n != nullptr; n = n->parent) {
    const std::vector<NodeBody*>& siblings = n->parent ? n->parent->children : d->objects;
    place.push_back(static_cast<size_t>(std::find(siblings.begin(), siblings.end(), n) - siblings.begin()));
  }
  std::reverse(place.begin(), place.end());
  return place;
}

void appendDepthFirst(NodeBody* n, std::vector<HNode*>& out) {
  out.push_back(handle(n));
  for (NodeBody* c : n->children) appendDepthFirst(c, out);
}

}  // namespace

bool SceneQuery::takeInsertedObjects(std::vector<HNode*>& out) {
  out.clear();
  HostState& s = state();
  std::vector<const void*> inserted;
  inserted.swap(s.inserted);
  const bool overflow = s.insertedOverflow;
  s.insertedOverflow = false;
  DocBody* d = doc();
  if (overflow || d == nullptr) return !overflow;
  // The inserted objects that are in the document now, each once.
  std::vector<NodeBody*> roots;
  std::unordered_set<const NodeBody*> rootSet;
  for (const void* h : inserted) {
    HostObj* o = s.registry.find(h);
    if (o == nullptr || o->kind != Kind::Node) continue;
    auto* n = static_cast<NodeBody*>(o);
    if (n->cls != NodeClass::Object || !n->inTree || n->doc != d) continue;
    if (rootSet.insert(n).second) roots.push_back(n);
  }
  // One inserted below another comes with the other's walk.
  std::erase_if(roots, [&](const NodeBody* n) {
    for (const NodeBody* p = n->parent; p != nullptr; p = p->parent)
      if (rootSet.count(p)) return true;
    return false;
  });
  // Several places in the document's order; finding an index costs a look
  // along the siblings, so a line that inserted one object pays none.
  if (roots.size() > 1) {
    std::vector<std::pair<std::vector<size_t>, NodeBody*>> placed;
    placed.reserve(roots.size());
    for (NodeBody* n : roots) placed.emplace_back(placeInDocument(n, d), n);
    std::sort(placed.begin(), placed.end());
    for (size_t i = 0; i < placed.size(); ++i) roots[i] = placed[i].second;
  }
  for (NodeBody* n : roots) appendDepthFirst(n, out);
  return true;
}
size_t SceneQuery::undoDepth() const {
  DocBody* d = doc();
  return d ? d->undoSteps.size() : 0;
}
size_t SceneQuery::redoDepth() const {
  DocBody* d = doc();
  return d ? d->redoSteps.size() : 0;
}

std::string SceneQuery::sceneJson() const {
  DocBody* d = doc();
  nlohmann::json j;
  j["objects"] = nlohmann::json::array();
  j["active"] = nullptr;
  j["undo_depth"] = 0;
  j["tool"] = nullptr;
  if (d) {
    for (NodeBody* o : d->objects) j["objects"].push_back(objectJson(o, d));
    if (NodeBody* a = activeObject(d)) j["active"] = a->name;
    j["undo_depth"] = d->undoSteps.size();
    j["undo"] = undoStackJson(d, false);
    j["redo"] = undoStackJson(d, true);
    j["layers"] = nlohmann::json::array();
    forEachLayer(d, [&](NodeBody* l) { j["layers"].push_back(l->name); });
    if (d->workPlane) j["work_plane"] = {{"matrix", matrixJson(host::globalMatrix(d->workPlane))}};
    j["counts"] = {{"update_requests", state().updateRequests},
                   {"redraw_requests", state().redrawRequests},
                   {"executions", d->executions},
                   {"redraws", d->redraws}};
  }
  j["console"] = state().console;
  j["message_boxes"] = nlohmann::json::array();
  for (const MessageBoxRecord& m : state().messageBoxes)
    j["message_boxes"].push_back({{"text", m.text}, {"style", m.style}});
  if (ToolEntry* t = activeToolEntry()) {
    nlohmann::json tool;
    tool["id"] = t->info.pluginId;
    tool["name"] = t->info.name;
    tool["settings"] = d ? containerJson(settingsOf(toolSettingsFor(t->info.pluginId)).c, d)
                         : nlohmann::json::object();
    j["tool"] = tool;
  }
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

/// `text` as well-formed UTF-8: each maximal part of a byte sequence that
/// is not UTF-8 (a stray byte, a cut or overlong sequence, a surrogate, a
/// code point past U+10FFFF) becomes one U+FFFD, as scene.json's writer
/// replaces it, so that both files name an object alike.
std::string wellFormedUtf8(const std::string& text) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out += text[i++];
      continue;
    }
    // The sequence's length, and the range of its second byte.
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // no overlong form
      if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // no overlong form
      if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    }
    size_t good = 1;
    while (good < length && i + good < n) {
      const auto b = static_cast<unsigned char>(text[i + good]);
      if (b < (good == 1 ? low : 0x80) || b > (good == 1 ? high : 0xBF)) break;
      ++good;
    }
    if (length != 0 && good == length) {
      out.append(text, i, length);
    } else {
      out += kReplacement;
    }
    i += good;
  }
  return out;
}

/// The shortest text that reads back to the same number.
std::string exactText(double v) {
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

}  // namespace

std::string SceneQuery::sceneObj() const {
  std::ostringstream out;
  out << "# mvhost scene, world coordinates\n";
  DocBody* d = doc();
  if (!d) return out.str();
  size_t base = 1;
  forEachNode(d, [&](NodeBody* o) {
    if (o->cls != NodeClass::Object) return;
    MeshRef ref;
    if (!objectMesh(o, ref) || !ref.points || !ref.polys || ref.points->empty()) return;
    out << "o " << wellFormedUtf8(o->name) << "\n";
    for (const HVec3& p : *ref.points) {
      const HVec3 w = apply(ref.world, p);
      out << "v " << exactText(w.x) << " " << exactText(w.y) << " " << exactText(w.z) << "\n";
    }
    for (const HPolygon& f : *ref.polys) {
      out << "f " << base + static_cast<size_t>(f.a) << " " << base + static_cast<size_t>(f.b) << " "
          << base + static_cast<size_t>(f.c);
      if (f.d != f.c) out << " " << base + static_cast<size_t>(f.d);
      out << "\n";
    }
    base += ref.points->size();
  });
  return out.str();
}

bool SceneQuery::writeFile(const std::string& path, const std::string& content, std::string* error) const {
  return writeWholeFile(path, content, error);
}

}  // namespace host
