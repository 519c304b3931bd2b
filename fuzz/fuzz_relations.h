// What both targets that drive the module compare between two runs of one
// input that a person could not tell apart: a press acts at its own pixel,
// on the document as it is.
//
//  - A hover at a press's own pixel, just before that press, changes
//    nothing: the same objects, and the same draw after them. A press that
//    comes with no hover at its pixel (a script, a touch screen, a press
//    after an undo or a setting changed the document) takes what a hover
//    there would take, and then presses.
//  - In the free polygon, a corner click undone later, with only hovers and
//    draws between them, makes what the same input without that click and
//    its undo makes: the same object at the end, and the same draw after
//    every later event. Right after the undo the objects are those that
//    stood when the click recorded its step: after a hover at its pixel,
//    which its press takes before it places the corner.
//
// Each run records, after every step, what a person sees: the objects
// (each one's settings, frame and tags, and its mesh carried to the world)
// and the draw of a pass drawn right after the step (both runs draw at the
// same steps, so that a tool that asks for no redraw is seen as it stands,
// not as the last pass left it). Numbers agree to a few units in the ninth
// digit of the largest number of their line: the two runs reach the same
// numbers by the same steps, and only a sum taken in another order could
// part them in the last digits.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_preview.h"
#include "geom/mesh.h"
#include "host/events.h"
#include "host/host.h"
#include "host/views.h"
#include "scene/scene.h"

namespace mvfuzz {

/// One thing shown: what it is, with its numbers apart.
struct ShownLine {
  std::string label;
  std::vector<double> numbers;
};

/// What a run shows after a step.
struct Shown {
  std::vector<ShownLine> objects;  ///< each top object (its children within), then each object's mesh
  std::vector<ShownLine> draw;     ///< each entry of the pass drawn after the step
};

namespace detail {

/// Writes values into a line: their numbers apart (a number that is not
/// finite is written "null" in the label, as the host's dumps write it),
/// the rest into the label with "#" in each number's place; a container's
/// entries in the order of their keys, however they were set. Written by
/// hand: the relation runs take every object after every step, and building
/// a JSON document for each to write it out again cost them a fifth of
/// their time.
struct ValueWriter {
  host::DocBody* d;
  std::string& label;
  std::vector<double>& out;

  void number(double x) const {
    if (std::isfinite(x)) {
      out.push_back(x);
      label += '#';
    } else {
      label += "null";
    }
  }
  void container(const host::Container& c) const {
    std::vector<const std::pair<int32_t, host::Value>*> entries;
    entries.reserve(c.entries.size());
    for (const auto& e : c.entries) entries.push_back(&e);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    label += '{';
    for (const auto* e : entries) {
      label += std::to_string(e->first);
      label += ':';
      std::visit(*this, e->second);
      label += ',';
    }
    label += '}';
  }
  void operator()(std::monostate) const { label += "null"; }
  void operator()(bool b) const { label += b ? "true" : "false"; }
  void operator()(int32_t i) const { number(i); }
  void operator()(double r) const { number(r); }
  void operator()(const HVec3& p) const {
    label += '[';
    for (double x : {p.x, p.y, p.z}) {
      number(x);
      label += ',';
    }
    label += ']';
  }
  void operator()(const std::string& t) const {
    label += '"';
    label += t;
    label += '"';
  }
  void operator()(const host::LinkValue& l) const {
    const host::NodeBody* n = d ? host::findInDocument(d, l.elementId) : nullptr;
    label += n ? "{link \"" + n->name + "\"}" : std::string("{link null}");
  }
  void operator()(const host::ContainerPtr& c) const {
    if (c) container(*c);
    else label += "{}";
  }
  void operator()(const HPriority& p) const {
    label += '[';
    for (int32_t e : p.element) {
      number(e);
      label += ',';
    }
    label += ']';
  }
};

inline void addVec(std::vector<double>& out, const HVec3& v) {
  out.push_back(v.x);
  out.push_back(v.y);
  out.push_back(v.z);
}

inline void addMat(std::vector<double>& out, const HMat& m) {
  for (const HVec3& v : {m.off, m.v1, m.v2, m.v3}) addVec(out, v);
}

inline ShownLine drawnLine(const host::views::DrawEntry& e) {
  ShownLine l;
  l.label = e.op + (e.byTag ? " (by a tag)" : "");
  if (e.op == "polygonObject")
    l.label += " type " + std::to_string(e.objectType) + " flags " + std::to_string(e.flags) + ", " +
               std::to_string(e.pointCount) + " points, " + std::to_string(e.polygonCount) + " polygons";
  if (!e.texts.empty()) {
    l.label += ", texts";
    for (const std::string& t : e.texts) l.label += " \"" + t + "\"";
  }
  if (e.imageWidth > 0 || e.imageHeight > 0) {
    uint64_t hash = 1469598103934665603ull;
    for (const std::vector<uint8_t>* bytes : {&e.imageRgba, &e.imageAlpha})
      for (uint8_t b : *bytes) hash = (hash ^ b) * 1099511628211ull;
    l.label += ", image " + std::to_string(e.imageWidth) + " x " + std::to_string(e.imageHeight) + " #" +
               std::to_string(hash);
  }
  l.numbers = e.args;
  addVec(l.numbers, e.pen);
  addMat(l.numbers, e.transform);
  for (const auto& [key, value] : e.params) {
    l.label += " " + std::to_string(key);
    l.numbers.push_back(value);
  }
  addVec(l.numbers, e.colour);
  addVec(l.numbers, e.boundsMin);
  addVec(l.numbers, e.boundsMax);
  addMat(l.numbers, e.matrix);
  for (const HVec3& p : e.worldPoints) addVec(l.numbers, p);
  for (const HPolygon& q : e.polygons)
    for (int32_t c : {q.a, q.b, q.c, q.d}) l.numbers.push_back(c);
  return l;
}

inline std::string numbersText(const std::vector<double>& v, size_t at) {
  // A few numbers about the first that differs.
  const size_t from = at >= 3 ? at - 3 : 0, to = std::min(v.size(), at + 4);
  std::string out = from > 0 ? "... " : "";
  for (size_t i = from; i < to; ++i) {
    char buf[40];
    std::snprintf(buf, sizeof buf, i == at ? "[%.9g] " : "%.9g ", v[i]);
    out += buf;
  }
  return out + (to < v.size() ? "..." : "");
}

}  // namespace detail

/// An int setting of the active tool (`fallback` without a tool, its
/// settings or the value).
inline int32_t activeToolInt(host::Host& h, int32_t id, int32_t fallback) {
  host::DocBody* d = host::sessionDocument();
  if (!d || !h.activeTool()) return fallback;
  const auto it = d->toolSettings.find(h.activeTool());
  if (it == d->toolSettings.end() || !it->second || !it->second->body) return fallback;
  return it->second->c().getInt(id, fallback);
}

/// Whether a click of the free polygon now would place a corner: no arc
/// is chosen by its arc window (its arc choice, 3138, is 0). A click while
/// an arc is chosen is one of the arc's.
inline bool freePolygonPlacesCorners(host::Host& h) {
  constexpr int32_t kArcChoice = 3138;
  return activeToolInt(h, kArcChoice, 0) == 0;
}

/// The free polygon's panel buttons that choose an arc (by its end point,
/// clockwise or not, and through three points: 3134 to 3137). Such a
/// button chooses the arc in the tool alone, not in its arc choice 3138,
/// so the relation runs keep it themselves: from such a press until a
/// step adds points to the polygon objects (the arc's last click), a click
/// is taken for one of the arc's. Where the tool dropped the arc before
/// (the cancel key, an undo that left it nothing to start from), a corner
/// click is taken for the arc's too: it is left out of the relation, never
/// compared wrongly.
inline bool freePolygonArcButton(int32_t id) { return id >= 3134 && id <= 3137; }

/// The points of the session document's polygon objects, all together: a
/// free polygon click that places a corner adds to them; a click of the
/// extrusion stage, which finishes the solid its hovers raised, adds none.
inline size_t polygonObjectPoints() {
  constexpr int32_t kPolygonObject = 5100;
  size_t points = 0;
  host::DocBody* d = host::sessionDocument();
  if (!d) return points;
  host::forEachNode(d, [&](host::NodeBody* n) {
    if (n->cls != host::NodeClass::Object || n->type != kPolygonObject) return;
    host::MeshRef ref;
    if (host::objectMesh(n, ref) && ref.points) points += ref.points->size();
  });
  return points;
}

/// The objects of the session document as a person sees them: each object
/// in the document's order with its name, type, parent, layer, world frame,
/// settings and tags, the document's work plane (which the host shows as
/// its grid and snaps to, and which the tools set from the plane they
/// take), then each object's mesh carried to the world, its polygons with
/// it. Read from the document itself: a scene dump written and parsed
/// again at every step would cost more than the steps.
inline std::vector<ShownLine> shownObjects(host::Host&) {
  std::vector<ShownLine> out;
  host::DocBody* d = host::sessionDocument();
  if (!d) return out;
  // By name: a layer's ID is another in a run that made other elements.
  const auto layerName = [d](const host::NodeBody* n) {
    const host::NodeBody* l = n->layer.elementId ? host::findInDocument(d, n->layer.elementId) : nullptr;
    return l ? "\"" + l->name + "\"" : std::string("null");
  };
  host::forEachNode(d, [&](host::NodeBody* n) {
    if (n->cls != host::NodeClass::Object) return;
    ShownLine l;
    detail::addMat(l.numbers, host::globalMatrix(n));
    // Names are bytes to the host, written as they are.
    l.label = "\"" + n->name + "\" type " + std::to_string(n->type) + " parent " +
              (n->parent ? "\"" + n->parent->name + "\"" : std::string("none")) + " layer " + layerName(n) +
              " params ";
    const detail::ValueWriter write{d, l.label, l.numbers};
    write.container(n->params.c());
    for (const host::NodeBody* t : n->tags) {
      l.label += " tag " + std::to_string(t->type) + " \"" + t->name + "\" ";
      write.container(t->params.c());
    }
    out.push_back(std::move(l));
  });
  if (d->workPlane) {
    ShownLine l;
    l.label = "the work plane";
    detail::addMat(l.numbers, host::globalMatrix(d->workPlane));
    out.push_back(std::move(l));
  }
  host::forEachNode(d, [&](host::NodeBody* n) {
    if (n->cls != host::NodeClass::Object) return;
    host::MeshRef ref;
    if (!host::objectMesh(n, ref) || !ref.points || !ref.polys) return;
    ShownLine l;
    l.label = "the mesh of '" + n->name + "' (type " + std::to_string(n->type) + ", " +
              std::to_string(ref.points->size()) + " points, " + std::to_string(ref.polys->size()) + " polygons)";
    l.numbers.reserve(3 * ref.points->size() + 4 * ref.polys->size());
    for (const HVec3& p : *ref.points) detail::addVec(l.numbers, applyMatrix(ref.world, p));
    for (const HPolygon& q : *ref.polys)
      for (int32_t c : {q.a, q.b, q.c, q.d}) l.numbers.push_back(c);
    out.push_back(std::move(l));
  });
  return out;
}

/// What the active view shows once drawn now: a pass of the host's own
/// (the draw pass hook begins its list), every entry of it.
inline std::vector<ShownLine> shownDraw(host::Host& h) {
  std::vector<ShownLine> out;
  host::Events(h).redraw();
  if (HView* v = h.activeView())
    for (const host::views::DrawEntry& e : host::views::drawList(v)) out.push_back(detail::drawnLine(e));
  return out;
}

inline Shown shownNow(host::Host& h) {
  Shown s;
  s.objects = shownObjects(h);
  s.draw = shownDraw(h);
  return s;
}

/// "" when the two lists show the same, else the first difference: `what`
/// names the kind of line ("object", "draw entry"), `other` the run `b`
/// comes from.
inline std::string shownDiffers(const std::vector<ShownLine>& a, const std::vector<ShownLine>& b, const char* what,
                                const std::string& other) {
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string at = std::string(what) + " " + std::to_string(i + 1) + ": ";
    if (i >= a.size())
      return at + "missing, " + other + " has " + b[i].label + " " + detail::numbersText(b[i].numbers, 0);
    if (i >= b.size()) return at + a[i].label + " " + detail::numbersText(a[i].numbers, 0) + ", missing " + other;
    if (a[i].label != b[i].label || a[i].numbers.size() != b[i].numbers.size())
      return at + a[i].label + " (" + std::to_string(a[i].numbers.size()) + " numbers), " + other + " " + b[i].label +
             " (" + std::to_string(b[i].numbers.size()) + " numbers)";
    double scale = 1;
    for (const std::vector<double>* v : {&a[i].numbers, &b[i].numbers})
      for (double x : *v)
        if (std::isfinite(x)) scale = std::max(scale, std::fabs(x));
    for (size_t k = 0; k < a[i].numbers.size(); ++k) {
      const double x = a[i].numbers[k], y = b[i].numbers[k];
      if (x == y || (std::isnan(x) && std::isnan(y)) || std::fabs(x - y) <= 1e-9 * scale) continue;
      return at + a[i].label + ": number " + std::to_string(k + 1) + ": " + detail::numbersText(a[i].numbers, k) +
             ", " + other + " " + detail::numbersText(b[i].numbers, k);
    }
  }
  return "";
}

}  // namespace mvfuzz
