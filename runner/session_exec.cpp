// Replaying runner sessions: each command done through the host as a
// person would do it, or refused with why.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <unordered_set>

#include "files/wholefile.h"
#include "host/dialogs.h"
#include "host/edits.h"
#include "host/events.h"
#include "host/host.h"
#include "host/meshcheck.h"
#include "host/objectparams.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/selections.h"
#include "host/views.h"
#include "hostapi/ids.h"
#include "session.h"
#include "session_internal.h"

namespace mvrun {

using namespace detail;

namespace {

constexpr int32_t kCancelKey = 61723;

std::string lower(const std::string& s) {
  std::string out;
  for (char ch : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

HVec3 times(HVec3 v, double s) { return {v.x * s, v.y * s, v.z * s}; }
/// Without overflow for axes longer than the square root of the largest number.
double length(HVec3 v) { return std::hypot(v.x, v.y, v.z); }


class Runner {
 public:
  Runner(host::Host& h, const RunOptions& o, std::ostream& out)
      : h_(h), options_(o), out_(out), events_(h), dialogs_(h), scene_(h), panel_(h) {}

  std::optional<std::string> run(const std::vector<Command>& commands) {
    for (const Command& c : commands) {
      // A refused line changes nothing, and so leaves the last pass as the
      // line before left it: only a pass the line drew itself counts.
      const bool drawnBefore = drawnLast_;
      drawnLast_ = false;
      const size_t errorsBefore = h_.errors().size();
      std::string message;
      bool done = false;
      try {
        done = step(c, message);
      } catch (const LineError& e) {
        message = e.message;
      }
      if (!done) {
        drawnLast_ = drawnLast_ || drawnBefore;
        return fail(c.line, message);
      }
      host::checkMeshes(h_);
      if (h_.errors().size() > errorsBefore)
        return fail(c.line, "host error: " + h_.errors()[errorsBefore]);
      reportNewObjects();
    }
    return std::nullopt;
  }

  void reportNewObjects() {
    for (HNode* o : newObjects()) {
      const HMat m = scene_.globalMatrix(o);
      out_ << "created " << scene_.name(o) << " type " << scene_.type(o) << " at (" << m.off.x << ", "
           << m.off.y << ", " << m.off.z << ")";
      if (scene_.hasParam(o, 1100)) {
        HVec3 s = scene_.paramVector(o, 1100);
        out_ << " size (" << s.x << ", " << s.y << ", " << s.z << ")";
      }
      out_ << " tags " << scene_.tags(o).size();
      const std::string layer = scene_.layerName(o);
      if (!layer.empty()) out_ << " layer " << layer;
      out_ << "\n";
    }
  }

  /// Every object of the document as it stands taken as seen: none of them
  /// is a new creation.
  void markSeen() {
    std::vector<HNode*> ignored;
    scene_.takeInsertedObjects(ignored);
    docSeen_ = h_.document();
    for (HNode* o : scene_.objects()) seen_.insert(o);
  }

  /// Whether the last line run, done or refused, ended with a draw pass of
  /// the scene as it stands (a render's).
  bool drawnLast() const { return drawnLast_; }

  /// The first dialog script of this replay that no dialog took, as a
  /// refusal of its line: one still open (no press ended it), or one
  /// queued that no modal dialog came for. Scripts are taken in the order
  /// they were queued, so the untaken ones are the last.
  std::optional<std::string> untakenDialogScript() const {
    if (!modal_.empty())
      return fail(modalFrom_, "no dialog took the dialog lines from here: a dialog script ends with a dialog press");
    const size_t untaken = std::min(dialogs_.pendingModalScripts(), queued_.size());
    if (untaken == 0) return std::nullopt;
    const auto [from, press] = queued_[queued_.size() - untaken];
    if (from == press) return fail(press, "no dialog took this dialog press");
    return fail(press, "no dialog took the dialog script of lines " + std::to_string(from) + " to " +
                           std::to_string(press));
  }

 private:
  bool pixel(const Point& p, double& x, double& y, std::string& message) {
    if (!p.world) {
      x = p.x;
      y = p.y;
      return true;
    }
    HView* v = h_.activeView();
    if (!v) {
      message = "a world point needs an active view";
      return false;
    }
    HVec3 s{};
    if (!host::views::screenPoint(v, {p.x, p.y, p.z}, s)) {
      message = "the world point does not project into the view";
      return false;
    }
    x = s.x;
    y = s.y;
    return true;
  }

  /// The objects not seen before, in the document's depth-first order,
  /// now taken as seen. Only what the lines since the last look put into
  /// the document is looked at (a line that put nothing in costs nothing),
  /// unless the document is another one or the host kept no notes of that
  /// many insertions: then every object.
  std::vector<HNode*> newObjects() {
    std::vector<HNode*> inserted;
    const bool noted = scene_.takeInsertedObjects(inserted);
    HDoc* const doc = h_.document();
    if (!noted || doc != docSeen_) {
      inserted = scene_.objects();
      docSeen_ = doc;
    }
    std::vector<HNode*> fresh;
    for (HNode* o : inserted)
      if (seen_.insert(o).second) fresh.push_back(o);
    return fresh;
  }

  std::string outPath(const std::string& f) const {
    std::filesystem::path p(f);
    return p.is_absolute() ? f : (std::filesystem::path(options_.outDir) / p).string();
  }

  bool step(const Command& c, std::string& message) {
    const auto& w = c.words;
    const std::string& n = c.name;
    if (n == "view") return view(c, message);
    if (n == "scene") return sceneAdd(c, message);
    if (n == "tool") return tool(w[0], message);
    if (n == "set") {
      int32_t id = 0;
      if (!toInt(w[0], id)) return setObjectParam(w[0], w[1], w[2], message);
      return setParam(id, joinFrom(w, 1), message);
    }
    if (n == "command") {
      int32_t id = 0;
      toInt(w[0], id);
      if (!h_.activeTool()) return (message = "command needs an active tool", false);
      if (!panel_.press(id)) {
        // A button the panel shows hidden or disabled cannot be pressed; a
        // command the panel does not show at all goes to the tool as the
        // host sends it.
        if (panel_.param(id)) return (message = "the panel refused " + std::to_string(id) + ": " + panel_.lastRefusal(), false);
        panel_.command(id);
      }
      events_.cycle();
      return true;
    }
    if (n == "hover" || n == "click" || n == "press" || n == "drag" || n == "dclick") return mouse(c, message);
    if (n == "qualifier") {
      static const std::map<std::string, int32_t> q = {{"none", 0}, {"combine", 1}, {"anglesnap", 2}, {"height", 4}};
      int32_t bits = 0;
      if (auto it = q.find(w[0]); it != q.end()) bits = it->second;
      else toInt(w[0], bits);
      events_.qualifiers(bits);
      return true;
    }
    if (n == "key") {
      int32_t code = kCancelKey;
      if (w[0] != "cancel") toInt(w[0], code);
      events_.key(code);
      return true;
    }
    if (n == "dialog") return dialog(c, message);
    if (n == "select") return changeDocument([&] { return select(w, message); });
    if (n == "undo" || n == "redo") {
      // The host's own undo leaves its evaluation and draw to this step.
      if (!changeDocument([&] { return n == "undo" ? scene_.undo(false) : scene_.redo(false); }))
        return (message = "nothing to " + n, false);
      newObjects();  // elements an undo or redo brings back are not new creations
      return true;
    }
    if (n == "dump") return dump(w, message);
    if (n == "move" || n == "rotate" || n == "scale") return place(c, message);
    if (n == "parent") return parent(w, message);
    if (n == "tag") return tag(w, message);
    if (n == "layer") return layer(w, message);
    if (n == "message") {
      int32_t type = 0;
      toInt(w[0], type);
      if (!h_.activeTool()) return (message = "message needs an active tool", false);
      panel_.message(type);
      events_.cycle();
      return true;
    }
    if (n == "render") return render(outPath(w[0]), message);
    message = "unknown command '" + n + "'";
    return false;
  }

  /// The one step every change the runner makes to the document takes
  /// (hand edits, `scene add`, `select` in all its forms, `undo`, `redo`):
  /// the change, then an update and a redraw posted and the host's
  /// scheduling run, which evaluates the tags and then draws, as a host
  /// does after a change. A tool learns of a change only from the draw
  /// that follows it, so a press after the line never trusts what a hover
  /// before it took from the document as it was. A refused change (false)
  /// posts nothing.
  template <class Change>
  bool changeDocument(Change change) {
    if (!change()) return false;
    events_.postChange();
    events_.cycle();
    return true;
  }

  /// `select NAME`, `select none`, `select add NAME`, `select mode MODE`,
  /// `select points|edges|polygons NAME INDICES`.
  bool select(const std::vector<std::string>& w, std::string& message) {
    if (w[0] == "mode" && w.size() == 2) {
      int32_t mode = 0;
      if (auto it = editModes().find(w[1]); it != editModes().end()) mode = it->second;
      else toInt(w[1], mode);
      if (!host::selections::setEditMode(h_, mode)) return (message = "there is no document", false);
      return true;
    }
    if (w.size() == 3) {
      HNode* o = object(w[1], message);
      if (!o) return false;
      if (scene_.type(o) != hostapi::HostObj_Polygon) return (message = "'" + w[1] + "' is not a polygon object", false);
      const host::selections::Elements which = elementKinds().at(w[0]);
      const std::vector<int32_t> indices = readIndexList(w[2]);
      checkElements(which, indices, scene_.points(o).size(), scene_.polygons(o), "'" + w[1] + "'");
      if (!host::selections::select(o, which, indices))
        return (message = "'" + w[1] + "' is not a polygon object", false);
      scene_.select(o);
      return true;
    }
    if (w[0] == "none") {
      scene_.select(nullptr);
      return true;
    }
    if (w[0] == "add" && w.size() == 2) {
      HNode* o = object(w[1], message);
      if (!o) return false;
      h_.table()->node->Node_SetBit2(o);
      return true;
    }
    HNode* o = object(w[0], message);
    if (!o) return false;
    scene_.select(o);
    return true;
  }

  bool view(const Command& c, std::string& message) {
    HView* v = h_.activeView();
    if (!v) return (message = "there is no active view", false);
    const auto& w = c.words;
    std::optional<HVec3> camera, target;
    std::optional<std::pair<int32_t, int32_t>> size;
    for (size_t i = 1; i < w.size();) {
      if (w[i] == "size") {
        int32_t a = 0, b = 0;
        toInt(w[i + 1], a);
        toInt(w[i + 2], b);
        size = {a, b};
        i += 3;
      } else {
        const bool isCamera = w[i] == "camera";
        ++i;
        HVec3 p = readVec(w, i, "point");
        (isCamera ? camera : target) = p;
      }
    }
    // Checked before the view changes, so that a refused line leaves it as
    // it was. An eye not given sits where the kind puts the camera.
    const int32_t kind = viewKinds().at(w[0]);
    const HVec3 eye = camera.value_or(host::views::kindCamera(kind).off);
    const HVec3 aim = target.value_or(HVec3{0, 0, 0});
    HMat frame{};
    if ((camera || target) && !host::views::lookAt(eye, aim, frame, &message)) return false;
    host::views::setKind(v, kind);
    if (size) host::views::setSize(v, size->first, size->second);
    if (camera || target) host::views::setCamera(v, frame);
    events_.redraw();
    return true;
  }

  bool sceneAdd(const Command& c, std::string& message) {
    const auto& w = c.words;
    const int32_t type = w[1] == "cube" ? hostapi::HostObj_Cube
                         : w[1] == "plane" ? hostapi::HostObj_Plane
                                           : hostapi::HostObj_Polygon;
    std::string name;
    std::optional<HVec3> at, size;
    std::vector<std::pair<host::selections::Elements, std::vector<int32_t>>> selections;
    std::optional<std::vector<HVec3>> meshPoints;
    std::vector<HPolygon> meshPolygons;
    for (size_t i = 2; i < w.size();) {
      if (w[i] == "name") {
        name = w[i + 1];
        i += 2;
      } else if (w[i] == "points") {
        meshPoints = readPointList(w, i);
      } else if (w[i] == "polygons") {
        meshPolygons = readPolygonList(w, i, meshPoints ? meshPoints->size() : 0);
      } else if (w[i] == "select") {
        selections.emplace_back(elementKinds().at(w[i + 1]), readIndexList(w[i + 2]));
        i += 3;
      } else {
        const bool isAt = w[i] == "at";
        ++i;
        HVec3 p = readVec(w, i, "point");
        (isAt ? at : size) = p;
      }
    }
    // Refused before anything is made (the parser refuses it, and a bad
    // selection index, first), so that the document stays as it was.
    const HVec3 sz = size.value_or(HVec3{200, 200, 200});
    if (sz.x < 0 || sz.y < 0 || sz.z < 0) return (message = "sizes must not be negative", false);
    // A polygon object of the given points and polygons, open or closed;
    // else a box of the size, centred on its axis.
    const bool polygonObject = type == hostapi::HostObj_Polygon;
    if (polygonObject && !meshPoints) {
      meshPoints = boxPoints(sz);
      meshPolygons = boxPolygons();
    }
    if (!newObjectIsFinite(type, name, sz, size.has_value(), polygonObject ? *meshPoints : std::vector<HVec3>{},
                           at.value_or(HVec3{0, 0, 0}), message))
      return false;
    return changeDocument([&] {
      HNode* o = scene_.addObject(type, name);
      if (!o) return (message = "the object could not be made", false);
      HSettings* s = Node_GetSettingsOf(o);
      if (polygonObject) {
        host::views::setPolygonObject(o, std::move(*meshPoints), std::move(meshPolygons));
      } else {
        writeSize(s, type, sz, size.has_value());
      }
      if (at) {
        HMat m = scene_.globalMatrix(o);
        m.off = *at;
        setMatrix(o, m);
      }
      for (const auto& [which, indices] : selections) host::selections::select(o, which, indices);
      return true;
    });
  }

  /// `set NAME ID VALUE`: an object parameter typed as in its attribute
  /// panel. A real host has run and drawn the scene many times before a
  /// user gets to type a value, so the tags get one pass and one draw of
  /// the scene as it stands first; then the change, its pass and a draw, so
  /// a height tag both acts on this change and is ready for the next one.
  bool setObjectParam(const std::string& name, const std::string& idText, const std::string& value,
                      std::string& message) {
    HNode* o = object(name, message);
    if (!o) return false;
    int32_t id = 0;
    toInt(idText, id);
    // The sizes `scene add` gives, refused here as they are there.
    HVec3 size{};
    double d = 0;
    if (scene_.type(o) == hostapi::HostObj_Cube && id == 1100 && readTriple(value, size)) checkSize("cube", size);
    if (scene_.type(o) == hostapi::HostObj_Plane && (id == 1230 || id == 1231) && toNumber(value, d))
      checkSize("plane", {d, 0, d});
    return handEdit([&] { return host::objectparams::accepts(o, id, value, &message); },
                    [&] { return host::objectparams::setAsEdit(o, id, value, &message); });
  }

  /// The one object of that name. None is an error, and so are several: a
  /// command must not act on whichever of them comes first.
  HNode* object(const std::string& name, std::string& message) {
    HNode* found = nullptr;
    size_t count = 0;
    for (HNode* o : scene_.objects()) {
      if (scene_.name(o) != name) continue;
      if (!found) found = o;
      ++count;
    }
    if (count == 0) message = "no object named '" + name + "'";
    if (count > 1) message = "ambiguous name: " + std::to_string(count) + " objects are named '" + name + "'";
    return count == 1 ? found : nullptr;
  }

  /// A hand edit of the document. An edit the host would refuse is refused
  /// before anything runs for it, so that the line changes nothing. A real
  /// host has run and drawn the scene many times before a user gets to
  /// edit it, so the tags get one pass and one draw of the scene as it
  /// stands first; then the edit, its pass and its draw, so that a height
  /// tag both acts on this change and is ready for the next one.
  template <class Accepts, class Edit>
  bool handEdit(Accepts accepts, Edit edit) {
    if (!accepts()) return false;
    events_.execute();
    events_.redraw();
    return changeDocument(edit);
  }

  /// `move NAME [by] X Y Z`, `rotate NAME H P B`, `scale NAME X Y Z`: the
  /// object's matrix in its parent's frame, as the coordinate fields of a
  /// host set it.
  bool place(const Command& c, std::string& message) {
    const auto& w = c.words;
    HNode* o = object(w[0], message);
    if (!o) return false;
    const bool by = c.name == "move" && w[1] == "by";
    size_t i = by ? 2 : 1;
    const HVec3 v = readVec(w, i, c.name);
    HMat m = host::edits::localMatrix(o);
    const HVec3 scale{length(m.v1), length(m.v2), length(m.v3)};
    if (c.name == "move") {
      m.off = by ? HVec3{m.off.x + v.x, m.off.y + v.y, m.off.z + v.z} : v;
    } else if (c.name == "rotate") {
      // Heading about Y, then pitch about X, then bank about Z: the host's order.
      constexpr double kDegree = 3.14159265358979323846 / 180.0;
      constexpr int32_t kHostRotationOrder = 6;
      const HMat r =
          h_.table()->math->Math_AnglesToMatrix({v.x * kDegree, v.y * kDegree, v.z * kDegree}, kHostRotationOrder);
      m = {m.off, times(r.v1, scale.x), times(r.v2, scale.y), times(r.v3, scale.z)};
    } else {
      if (scale.x == 0 || scale.y == 0 || scale.z == 0) return (message = "the object's axes have no length", false);
      m = {m.off, times(m.v1, v.x / scale.x), times(m.v2, v.y / scale.y), times(m.v3, v.z / scale.z)};
    }
    return handEdit([&] { return host::edits::acceptsLocalMatrix(o, m, &message); },
                    [&] { return host::edits::setLocalMatrix(h_, o, m, &message); });
  }

  bool parent(const std::vector<std::string>& w, std::string& message) {
    HNode* o = object(w[0], message);
    if (!o) return false;
    HNode* p = nullptr;
    if (w[1] == "under" && (p = object(w[2], message)) == nullptr) return false;
    return handEdit([&] { return host::edits::acceptsParent(o, p, &message); },
                    [&] { return host::edits::reparent(h_, o, p, &message); });
  }

  bool layer(const std::vector<std::string>& w, std::string& message) {
    HNode* o = object(w[0], message);
    if (!o) return false;
    const std::string name = w[1] == "none" ? "" : w[1];
    return handEdit([&] { return host::edits::acceptsLayer(o, name, &message); },
                    [&] { return host::edits::putOnLayer(h_, o, name, &message); });
  }

  /// A tag type by number, "smoothing" (the host's phong tag), or the name
  /// or symbol of a registered tag ("height" for MVheight_tag).
  bool tagType(const std::string& which, int32_t& type, std::string& message) {
    if (toInt(which, type)) return true;
    const std::string want = lower(which);
    if (want == "smoothing" || want == "phong") return (type = hostapi::HostTag_Smoothing, true);
    for (const host::Registration& r : h_.registrations()) {
      if (r.type != host::Registration::Type::Tag) continue;
      std::string symbol = lower(r.symbol);
      if (lower(r.name) == want || symbol == want) return (type = r.pluginId, true);
      if (symbol.rfind("mv", 0) == 0) symbol.erase(0, 2);
      if (symbol.size() > 4 && symbol.compare(symbol.size() - 4, 4, "_tag") == 0) symbol.resize(symbol.size() - 4);
      if (symbol == want) return (type = r.pluginId, true);
    }
    message = "no tag type '" + which + "'";
    return false;
  }

  /// `tag add NAME TYPE`, `tag set NAME TYPE ID VALUE`.
  bool tag(const std::vector<std::string>& w, std::string& message) {
    HNode* o = object(w[1], message);
    if (!o) return false;
    int32_t type = 0;
    if (!tagType(w[2], type, message)) return false;
    if (w[0] == "add")
      return handEdit([&] { return host::edits::acceptsTag(o, type, &message); },
                      [&] { return host::edits::attachTag(h_, o, type, &message) != nullptr; });
    HNode* t = scene_.tag(o, type);
    if (!t) return (message = "'" + w[1] + "' has no tag of type " + std::to_string(type), false);
    int32_t id = 0;
    toInt(w[3], id);
    const std::string value = joinFrom(w, 4);
    return handEdit([&] { return host::objectparams::accepts(t, id, value, &message); },
                    [&] { return host::objectparams::setAsEdit(t, id, value, &message); });
  }

  /// `dump FILE` (scene.json), `dump panel FILE`, `dump draw FILE`.
  bool dump(const std::vector<std::string>& w, std::string& message) {
    if (w.size() == 1) return scene_.writeFile(outPath(w[0]), scene_.sceneJson(), &message);
    if (w[0] == "panel") return scene_.writeFile(outPath(w[1]), panel_.dumpJson(), &message);
    HView* v = h_.activeView();
    if (!v) return (message = "there is no active view", false);
    return scene_.writeFile(outPath(w[1]), host::views::drawListJson(v), &message);
  }

  bool tool(const std::string& which, std::string& message) {
    int32_t id = 0;
    if (!toInt(which, id)) {
      const std::string want = lower(which);
      for (const host::Registration& r : h_.registrations()) {
        if (r.type != host::Registration::Type::Tool) continue;
        const std::string name = lower(r.name), symbol = lower(r.symbol);
        if (name == want || symbol == want || symbol == "mv" + want) {
          id = r.pluginId;
          break;
        }
      }
      if (id == 0) return (message = "no tool named '" + which + "'", false);
    }
    if (!h_.tool(id)) return (message = "no tool with plug-in ID " + std::to_string(id), false);
    if (!h_.selectTool(id)) return (message = "the tool refused to activate", false);
    events_.cycle();
    return true;
  }

  bool setParam(int32_t id, const std::string& text, std::string& message) {
    if (!h_.activeTool()) return (message = "set needs an active tool", false);
    panel_.build();
    std::optional<host::PanelParam> p = panel_.param(id);
    host::PanelValue v;
    const std::string type = p ? p->type : "";
    double d = 0;
    if (type == "bool") {
      if (text == "true" || text == "on" || text == "1") v = true;
      else if (text == "false" || text == "off" || text == "0") v = false;
      else return (message = "parameter " + std::to_string(id) + " takes true or false", false);
    } else if (type == "int") {
      int32_t i = 0;
      if (!toInt(text, i)) return (message = "parameter " + std::to_string(id) + " takes a whole number", false);
      v = i;
    } else if (type == "real") {
      if (!toNumber(text, d)) return (message = "parameter " + std::to_string(id) + " takes a number", false);
      v = d;
    } else if (type == "vector") {
      HVec3 typed{};
      if (!readTriple(text, typed))
        return (message = "parameter " + std::to_string(id) + " takes a vector X,Y,Z of finite numbers", false);
      v = typed;
    } else if (type == "text") {
      v = text;
    } else if (type == "link") {
      // A link takes the object of that name, or none.
      HNode* linked = nullptr;
      if (text != "none" && (linked = object(text, message)) == nullptr) return false;
      if (!panel_.setLink(id, linked))
        return (message = "the panel refused " + std::to_string(id) + ": " + panel_.lastRefusal(), false);
      events_.cycle();
      return true;
    } else if (!p) {
      return (message = "parameter " + std::to_string(id) + " is not in the tool's panel", false);
    } else {
      return (message = "parameter " + std::to_string(id) + " of type " + type + " cannot be set here", false);
    }
    if (!panel_.set(id, v)) return (message = "the panel refused " + std::to_string(id) + ": " + panel_.lastRefusal(), false);
    events_.cycle();
    return true;
  }

  bool mouse(const Command& c, std::string& message) {
    // Every point is projected before any event, so that a drag whose end
    // has no pixel is refused before its first hover reaches the tool.
    double x = 0, y = 0, x1 = 0, y1 = 0;
    if (!pixel(c.points[0], x, y, message)) return false;
    if (c.points.size() > 1 && !pixel(c.points[1], x1, y1, message)) return false;
    int32_t button = host::MouseLeft;
    if (!c.words.empty()) {
      if (auto it = mouseButtons().find(c.words.back()); it != mouseButtons().end()) button = it->second;
    }
    if (c.name == "hover") {
      events_.hover(x, y);
      return true;
    }
    if (c.name == "press") {
      events_.pressButton(x, y, button);
      return true;
    }
    events_.hover(x, y);  // a real mouse passes over its first point before pressing
    if (c.name == "click") {
      events_.pressButton(x, y, button);
      return true;
    }
    if (c.name == "dclick") {
      // A single press, then the double press, as a host delivers a double click.
      events_.doubleClick(x, y);
      return true;
    }
    events_.press(x, y, host::Gesture::line(x, y, x1, y1, c.steps));
    return true;
  }

  bool dialog(const Command& c, std::string& message) {
    const auto& w = c.words;
    const bool isPress = w[0] == "press";
    int32_t id = 0;
    toInt(isPress ? w[1] : w[0], id);
    const std::string value = isPress ? "" : joinFrom(w, 1);
    if (dialogs_.gadget(id)) {
      const size_t errorsBefore = h_.errors().size();
      bool done = isPress ? dialogs_.press(id) : dialogs_.set(id, value);
      if (!done) {
        message = "the dialog refused gadget " + std::to_string(id);
        // The host's reason, as the panel's refusals give theirs.
        if (h_.errors().size() > errorsBefore) message += " (" + h_.errors()[errorsBefore] + ")";
        return false;
      }
      return true;
    }
    // No shown dialog has it: it belongs to the next modal dialog's script.
    if (modal_.empty()) modalFrom_ = c.line;
    if (isPress) {
      modal_.push_back(host::ModalAction::press(id));
      dialogs_.queueModal(std::move(modal_));
      modal_.clear();
      queued_.emplace_back(modalFrom_, c.line);
    } else {
      modal_.push_back(host::ModalAction::set(id, value));
    }
    return true;
  }

  /// A picture of the scene as it stands: a draw pass, then the view. A
  /// place that cannot take the picture is refused before the pass; a
  /// write that fails after it (a disk filling up meanwhile) leaves the
  /// pass drawn, the one a run ends with anyway.
  bool render(const std::string& path, std::string& message) {
    HView* v = h_.activeView();
    if (!v) return (message = "there is no active view", false);
    std::string error;
    if (!host::canWriteWholeFile(path, &error)) return (message = "render: " + error, false);
    events_.redraw();
    drawnLast_ = true;
    if (!host::views::renderPng(v, h_.document(), path, &error)) return (message = "render: " + error, false);
    return true;
  }

  // Small host writes the runner does on its own objects.
  HSettings* Node_GetSettingsOf(HNode* o) { return h_.table()->node->Node_GetSettings(o); }
  /// The size parameters `scene add` gives a cube or a plane (a plane
  /// without a size keeps 400 by 400).
  void writeSize(HSettings* s, int32_t type, HVec3 sz, bool sized) {
    if (type == hostapi::HostObj_Cube) {
      setVector(s, 1100, sz);
    } else if (type == hostapi::HostObj_Plane) {
      setReal(s, 1230, sized ? sz.x : 400.0);
      setReal(s, 1231, sized ? sz.z : 400.0);
    }
  }

  /// Whether the object `scene add` would make has a finite place and
  /// finite points; checked before anything is made.
  bool newObjectIsFinite(int32_t type, const std::string& name, HVec3 sz, bool sized, const std::vector<HVec3>& points,
                         HVec3 at, std::string& message) {
    const auto* cfg = h_.table()->cfg;
    HSettings params{};
    cfg->Cfg_InitEmpty(&params);
    writeSize(&params, type, sz, sized);
    const HMat world{at, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const bool finite = host::edits::acceptsNewObject(type, name, &params, points, world, &message);
    cfg->Cfg_Destroy(&params);
    return finite;
  }

  void setVector(HSettings* s, int32_t key, HVec3 v) { h_.table()->cfg->Cfg_SetVector(s, key, v); }
  void setReal(HSettings* s, int32_t key, double v) { h_.table()->cfg->Cfg_SetFloat(s, key, v); }
  void setMatrix(HNode* o, const HMat& m) { h_.table()->obj->Obj_SetGlobalMatrix(o, &m); }

  host::Host& h_;
  const RunOptions& options_;
  std::ostream& out_;
  host::Events events_;
  host::Dialogs dialogs_;
  host::SceneQuery scene_;
  host::Panel panel_;
  host::ModalScript modal_;
  int modalFrom_ = 0;                         ///< the line modal_ started on
  std::vector<std::pair<int, int>> queued_;   ///< first and press line of each queued script
  std::unordered_set<HNode*> seen_;
  /// The document at the last look for new objects.
  HDoc* docSeen_ = nullptr;
  bool drawnLast_ = false;
};

}  // namespace

std::optional<std::string> runSession(host::Host& h, const std::vector<Command>& commands,
                                      const RunOptions& options, std::ostream& out) {
  bool drawnLast = false;
  return detail::replay(h, commands, options, out, false, drawnLast);
}

namespace detail {

std::optional<std::string> replay(host::Host& h, const std::vector<Command>& commands, const RunOptions& options,
                                  std::ostream& out, bool wholeRun, bool& drawnLast) {
  Runner runner(h, options, out);
  runner.markSeen();
  std::optional<std::string> failure = runner.run(commands);
  drawnLast = runner.drawnLast();
  if (!failure && wholeRun) failure = runner.untakenDialogScript();
  return failure;
}

}  // namespace detail

}  // namespace mvrun
