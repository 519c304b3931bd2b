// The registered tools driven by arbitrary sequences of what a person can
// do in the host: hovers, clicks, drags, keys, qualifiers, panel writes and
// buttons, dialog input, undo and redo, tool and object selection, view and
// snap changes, in a small scene (a cube and a polygon box).
//
// Each input runs in a fresh host with the module loaded (the module is
// loaded once per process and stays mapped, see dlclose below), so inputs
// never depend on each other. Checked after every step: no host error, and
// every number in the document (matrices, parameters of objects and tags,
// points) finite. At the end: undo all the way back restores the objects
// exactly (scene JSON), and unloading the module leaves no leak.
//
// MVFUZZ_TRACE=1 prints the steps of each input as it runs.
//
// Input layout (FuzzedDataProvider): one byte chooses the step, the bytes
// after it its arguments; the steps run until the input is used up, at
// most kMaxSteps of them.
#include <dlfcn.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core.h"
#include "fuzz_common.h"
#include "host/dialogs.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "session.h"

// libFuzzer keeps pointers to the coverage counters of every instrumented
// library it has seen; a module that is really unloaded would leave them
// dangling. Unloading still runs (end message, object teardown, leak
// check); only the unmapping is skipped. The module is built to start
// again after an end message, as it must when a host reloads it.
extern "C" int dlclose(void*) { return 0; }

namespace {

constexpr int kMaxSteps = 64;
constexpr int32_t kViewW = 800, kViewH = 600;
constexpr int32_t kCancelKey = 61723;
constexpr int32_t kCubeTool = 1023672;

std::string g_trace;  // the steps of the current input, for reports

void note(const std::string& s) { g_trace += s + "\n"; }

void fail(const char* what, const std::string& detail) {
  mvfuzz::violated(what, detail + "\n--- steps:\n" + g_trace);
}

HMat lookAt(HVec3 eye, HVec3 target) {
  auto sub = [](HVec3 a, HVec3 b) { return HVec3{a.x - b.x, a.y - b.y, a.z - b.z}; };
  auto cross = [](HVec3 a, HVec3 b) {
    return HVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  auto unit = [](HVec3 v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return HVec3{v.x / l, v.y / l, v.z / l};
  };
  const HVec3 z = unit(sub(target, eye));
  const HVec3 x = unit(cross(HVec3{0, 1, 0}, z));
  return {eye, x, cross(z, x), z};
}

// --- Invariants ---------------------------------------------------------------

bool finite(const HVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const HMat& m) { return finite(m.off) && finite(m.v1) && finite(m.v2) && finite(m.v3); }

bool finite(const host::Value& v) {
  if (const double* d = std::get_if<double>(&v)) return std::isfinite(*d);
  if (const HVec3* p = std::get_if<HVec3>(&v)) return finite(*p);
  if (const host::ContainerPtr* c = std::get_if<host::ContainerPtr>(&v)) {
    if (*c)
      for (const auto& [key, inner] : (*c)->entries)
        if (!finite(inner)) return false;
  }
  return true;
}

std::string firstNonFinite(host::NodeBody* n) {
  const std::string who = "'" + n->name + "' (type " + std::to_string(n->type) + ")";
  if (!finite(n->local)) return who + ": matrix";
  for (const auto& [key, v] : n->params.c().entries)
    if (!finite(v)) return who + ": parameter " + std::to_string(key);
  for (const HVec3& p : n->points)
    if (!finite(p)) return who + ": a point";
  return "";
}

void checkDocument(host::Host& h) {
  if (!h.errors().empty()) {
    std::string all;
    for (const std::string& e : h.errors()) all += "  " + e + "\n";
    fail("host errors", all);
  }
  host::DocBody* d = host::sessionDocument();
  if (!d) return;
  std::string bad;
  host::forEachNode(d, [&](host::NodeBody* n) {
    if (bad.empty()) bad = firstNonFinite(n);
  });
  if (bad.empty() && d->workPlane) bad = firstNonFinite(d->workPlane);
  if (!bad.empty()) fail("a value in the document is not finite", bad);
}

/// The part of the scene JSON that undo restores: the objects (the tool's
/// settings, the undo depth and the selection are not document edits).
std::string objectsJson(host::SceneQuery& scene) {
  return nlohmann::json::parse(scene.sceneJson())["objects"].dump(1);
}

// --- The driver ------------------------------------------------------------------

struct Driver {
  Driver(host::Host& host, FuzzedDataProvider& input) : h(host), in(input) {}
  host::Host& h;
  FuzzedDataProvider& in;
  host::Events events{h};
  host::Dialogs dialogs{h};
  host::SceneQuery scene{h};
  host::Panel panel{h};
  std::vector<int32_t> tools;

  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[in.ConsumeIntegralInRange<size_t>(0, v.size() - 1)];
  }

  /// A pixel: mostly a world point of the ground grid or of the scene's
  /// objects projected into the view (where the tools act), else a raw pixel.
  void point(double& x, double& y) {
    const int mode = in.ConsumeIntegralInRange(0, 3);
    if (mode == 0) {
      x = in.ConsumeIntegralInRange(-20, kViewW + 20);
      y = in.ConsumeIntegralInRange(-20, kViewH + 20);
      return;
    }
    HVec3 w{in.ConsumeIntegralInRange(-8, 8) * 50.0, in.ConsumeIntegralInRange(0, 8) * 25.0,
            in.ConsumeIntegralInRange(-8, 8) * 50.0};
    if (mode == 3) w.y = 0;
    HVec3 s = host::views::worldToScreen(h.activeView(), w);
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) s = {kViewW / 2.0, kViewH / 2.0, 0};
    x = s.x;
    y = s.y;
  }

  double number() {
    static const double interesting[] = {0, 1, -1, 0.5, 10, 100, -100, 1e-9, 1e6, -1e6, 1e300, -1e300, 360, 3.14159};
    if (in.ConsumeBool()) return interesting[in.ConsumeIntegralInRange<size_t>(0, std::size(interesting) - 1)];
    return in.ConsumeIntegralInRange(-2000, 2000) / 4.0;
  }

  void step() {
    const int op = in.ConsumeIntegralInRange(0, 19);
    double x = 0, y = 0;
    switch (op) {
      case 0:
        point(x, y);
        note("hover " + std::to_string(x) + " " + std::to_string(y));
        events.hover(x, y);
        break;
      case 1:
      case 2: {
        point(x, y);
        const bool dbl = op == 2 && in.ConsumeBool();
        note(std::string(dbl ? "double-" : "") + "click " + std::to_string(x) + " " + std::to_string(y));
        events.hover(x, y);
        events.press(x, y, {}, dbl);
        break;
      }
      case 3: {
        double x1 = 0, y1 = 0;
        point(x, y);
        point(x1, y1);
        host::Gesture g = host::Gesture::line(x, y, x1, y1, in.ConsumeIntegralInRange(1, 6));
        g.abort = in.ConsumeIntegralInRange(0, 5) == 0;
        note("drag " + std::to_string(x) + " " + std::to_string(y) + " -> " + std::to_string(x1) + " " +
             std::to_string(y1) + (g.abort ? " aborted" : ""));
        events.hover(x, y);
        events.press(x, y, g);
        break;
      }
      case 4: {
        static const std::vector<int32_t> keys = {kCancelKey, 13, 27, 8, 127, 32, 'A', 0};
        const int32_t code = in.ConsumeBool() ? pick(keys) : in.ConsumeIntegral<int32_t>();
        note("key " + std::to_string(code));
        events.key(code);
        break;
      }
      case 5: {
        const int32_t bits = in.ConsumeIntegralInRange(0, 7);
        note("qualifier " + std::to_string(bits));
        events.qualifiers(bits);
        break;
      }
      case 6:
      case 7:
        panelSet();
        break;
      case 8:
        panelPress();
        break;
      case 9:
        note("undo");
        scene.undo();
        events.cycle();
        break;
      case 10:
        note("redo");
        scene.redo();
        events.cycle();
        break;
      case 11: {
        const int32_t id = pick(tools);
        note("tool " + std::to_string(id));
        h.selectTool(id);
        events.cycle();
        break;
      }
      case 12:
        dialogSet();
        break;
      case 13:
        dialogPress();
        break;
      case 14: {
        std::vector<HNode*> objects = scene.objects();
        objects.push_back(nullptr);
        HNode* o = pick(objects);
        note("select " + (o ? scene.name(o) : std::string("none")));
        scene.select(o);
        events.cycle();
        break;
      }
      case 15:
        note("deselect tool");
        h.deselectTool();
        events.cycle();
        break;
      case 16: {
        const int32_t kind = in.ConsumeIntegralInRange(0, 11);
        note("view kind " + std::to_string(kind));
        host::views::setKind(h.activeView(), kind);
        host::views::setSize(h.activeView(), kViewW, kViewH);
        if (kind == 0) host::views::setCamera(h.activeView(), lookAt({0, 600, -1200}, {0, 0, 0}));
        events.redraw();
        break;
      }
      case 17: {
        host::HostSnapChange c;
        c.enabled = in.ConsumeBool();
        if (in.ConsumeBool()) c.radius = in.ConsumeIntegralInRange(0, 40);
        if (in.ConsumeBool()) c.quantize = in.ConsumeBool();
        note("host snap " + std::to_string(*c.enabled));
        panel.changeHostSnap(c);
        events.cycle();
        break;
      }
      case 18:
        note("modal close queued");
        dialogs.queueModal({host::ModalAction::close()});
        break;
      default:
        note("execute + redraw");
        events.execute();
        events.redraw();
        break;
    }
  }

  void panelSet() {
    if (!h.activeTool() || !panel.build()) return;
    std::vector<host::PanelParam> params;
    for (const host::PanelParam& p : panel.params())
      if (p.visible && (p.type == "bool" || p.type == "int" || p.type == "real" || p.type == "text"))
        params.push_back(p);
    if (params.empty()) return;
    const host::PanelParam& p = pick(params);
    host::PanelValue v;
    std::string shown;
    if (p.type == "bool") {
      v = in.ConsumeBool();
      shown = std::get<bool>(v) ? "true" : "false";
    } else if (p.type == "int") {
      v = in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 8) : in.ConsumeIntegral<int32_t>();
      shown = std::to_string(std::get<int32_t>(v));
    } else if (p.type == "real") {
      v = number();
      shown = std::to_string(std::get<double>(v));
    } else {
      v = in.ConsumeRandomLengthString(24);
      shown = std::get<std::string>(v);
    }
    // A refused value (out of range, disabled) is the panel doing its job.
    const bool done = panel.set(p.id, v);
    note("set " + std::to_string(p.id) + " " + shown + (done ? "" : " (refused: " + panel.lastRefusal() + ")"));
    events.cycle();
  }

  void panelPress() {
    if (!h.activeTool() || !panel.build()) return;
    std::vector<int32_t> buttons;
    for (const host::PanelParam& p : panel.params())
      if (p.visible && (p.type == "button" || p.type == "bitmapbutton")) buttons.push_back(p.id);
    if (buttons.empty()) return;
    const int32_t id = pick(buttons);
    const bool done = panel.press(id);
    note("press " + std::to_string(id) + (done ? "" : " (refused: " + panel.lastRefusal() + ")"));
    events.cycle();
  }

  /// Enabled gadgets of shown dialogs, of the kinds given.
  std::vector<host::GadgetInfo> gadgets(const std::function<bool(const host::GadgetInfo&)>& want) {
    std::vector<host::GadgetInfo> out;
    for (const host::DialogInfo& d : dialogs.list())
      if (d.shown)
        for (const host::GadgetInfo& g : d.gadgets)
          if (g.enabled && want(g)) out.push_back(g);
    return out;
  }

  void dialogSet() {
    std::vector<host::GadgetInfo> fields = gadgets([](const host::GadgetInfo& g) {
      return g.kind == "number" || g.kind == "text" || g.kind == "check" || g.kind == "popup";
    });
    if (fields.empty()) return;
    const host::GadgetInfo& g = pick(fields);
    host::DialogValue v;
    std::string shown;
    if (g.kind == "number") {
      v = in.ConsumeBool() ? number() : (in.ConsumeBool() ? g.min : g.max);
      shown = std::to_string(std::get<double>(v));
    } else if (g.kind == "text") {
      v = in.ConsumeRandomLengthString(24);
      shown = std::get<std::string>(v);
    } else if (g.kind == "check") {
      v = in.ConsumeBool();
      shown = std::get<bool>(v) ? "true" : "false";
    } else {
      v = g.entries.empty() || in.ConsumeBool() ? in.ConsumeIntegralInRange(-1, 8) : pick(g.entries).first;
      shown = std::to_string(std::get<int32_t>(v));
    }
    note("dialog " + std::to_string(g.id) + " " + shown);
    dialogs.set(g.id, v);
  }

  void dialogPress() {
    std::vector<host::GadgetInfo> buttons = gadgets([](const host::GadgetInfo& g) { return g.kind == "button"; });
    std::vector<int32_t> closable;
    for (const host::DialogInfo& d : dialogs.list())
      if (d.shown && !d.modal) closable.push_back(d.pluginId);
    if (!closable.empty() && in.ConsumeIntegralInRange(0, 3) == 0) {
      const int32_t id = pick(closable);
      note("dialog close " + std::to_string(id));
      dialogs.close(id);
      return;
    }
    if (buttons.empty()) return;
    const host::GadgetInfo& g = pick(buttons);
    note("dialog press " + std::to_string(g.id));
    dialogs.press(g.id);
  }
};

void setUpScene(host::Host& h) {
  HView* v = h.activeView();
  host::views::setKind(v, 0);
  host::views::setSize(v, kViewW, kViewH);
  host::views::setCamera(v, lookAt({0, 600, -1200}, {0, 0, 0}));

  host::SceneQuery scene(h);
  const HHostTable* t = h.table();
  HNode* cube = scene.addObject(hostapi::HostObj_Cube, "Box");
  t->cfg->Cfg_SetVector(t->node->Node_GetSettings(cube), 1100, HVec3{100, 100, 100});
  HMat m = scene.globalMatrix(cube);
  m.off = {200, 50, 200};
  t->obj->Obj_SetGlobalMatrix(cube, &m);

  HNode* poly = scene.addObject(hostapi::HostObj_Polygon, "Block");
  const double s = 50;
  host::views::setPolygonObject(
      poly,
      {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s}, {-s, -s, s}, {s, -s, s}, {s, s, s}, {-s, s, s}},
      {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
  m = scene.globalMatrix(poly);
  m.off = {-200, 50, 100};
  t->obj->Obj_SetGlobalMatrix(poly, &m);
  host::Events(h).cycle();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_trace.clear();
  host::HostOptions options;
  options.prefsFolder = (mvfuzz::scratch() / "prefs").string();
  std::filesystem::create_directories(options.prefsFolder);
  host::Host h(options);
  if (!h.load(host::builtModulePath())) fail("the module did not load", "");
  setUpScene(h);
  checkDocument(h);

  host::SceneQuery scene(h);
  const std::string start = objectsJson(scene);

  FuzzedDataProvider in(data, size);
  Driver driver(h, in);
  for (const host::Registration& r : h.registrations())
    if (r.type == host::Registration::Type::Tool) driver.tools.push_back(r.pluginId);
  // Most inputs are about the cube tool: it is active from the start.
  h.selectTool(kCubeTool);
  host::Events(h).cycle();
  for (int i = 0; i < kMaxSteps && in.remaining_bytes() > 0; ++i) {
    driver.step();
    checkDocument(h);
  }

  // MVFUZZ_TRACE=1 shows what an input does (run the target on the file).
  if (std::getenv("MVFUZZ_TRACE"))
    std::fprintf(stderr, "%s-- %zu objects, undo depth %zu\n", g_trace.c_str(), scene.objects().size(),
                 scene.undoDepth());

  // Back to the start: the tool lets go of what it holds, then undo all.
  note("-- end: deselect, undo all");
  h.deselectTool();
  host::Events(h).cycle();
  for (size_t guard = 0; scene.undoDepth() > 0 && guard < 10000; ++guard)
    if (!scene.undo()) break;
  host::Events(h).cycle();
  checkDocument(h);
  const std::string end = objectsJson(scene);
  if (end != start) fail("undo back to the start does not restore the document", "start:\n" + start + "\nend:\n" + end);

  // Prefs persist across inputs otherwise ("Set As Default" writes there).
  std::error_code ec;
  std::filesystem::remove_all(options.prefsFolder, ec);

  h.unload();
  if (!h.leaks().empty() || !h.errors().empty()) {
    std::string all;
    for (const std::string& e : h.leaks()) all += "  leak " + e + "\n";
    for (const std::string& e : h.errors()) all += "  " + e + "\n";
    fail("unloading the module", all);
  }
  return 0;
}
