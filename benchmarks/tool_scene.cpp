// The tool benchmarks' scenes and their table of tools (see tool_scene.h).
#include "tool_scene.h"

#include <cmath>
#include <map>
#include <utility>

#include "host/scenequery.h"
#include "host/views.h"
#include "host_timing.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"

namespace mvbench {
namespace {

constexpr int32_t kSnapEnable = 2021;
/// The drag-mode button that switches a drag tool to its centre drag.
constexpr int32_t kCentreDragButton = 2104;
constexpr int32_t kReliefImageFile = 3231;
constexpr int32_t kInstanceReference = 3001;
/// The camera/light tool's kind buttons: a camera, an area light.
constexpr int32_t kPlaceCameraButton = 2603;
constexpr int32_t kPlaceAreaLightButton = 2607;

// The three-click drag (the factory drag mode of the solids): the first
// corner at the origin, the footprint to (200, 0, 200), then the height.
// (constexpr: the rows are read while other files' statics are made.)
constexpr HVec3 kOrigin = {0, 0, 0};
constexpr HVec3 kFootprintCorner = {200, 0, 200};
constexpr Segment kIdlePath = {{-400, 0, -300}, {400, 0, 200}};     // over the work plane
constexpr Segment kFootprintPath = {{50, 0, 300}, {350, 0, 50}};    // the opposite corner
constexpr Segment kHeightPath = {{200, 10, 200}, {200, 200, 200}};  // up the corner
constexpr HVec3 kHeightFinish = {200, 150, 200};

// The centre drag in two clicks: the centre at the origin, then the radius.
constexpr Segment kRadiusPath = {{50, 0, 0}, {300, 0, 200}};
constexpr HVec3 kRadiusFinish = {120, 0, 0};

ToolRow ThreeClickDrag(const char* name, int32_t pluginId) {
  return {name, pluginId, {}, {kOrigin, kFootprintCorner}, {kIdlePath, kFootprintPath, kHeightPath}, kHeightFinish};
}

// The flat shapes' drag in two clicks: the first corner, then the footprint.
ToolRow FootprintDrag(const char* name, int32_t pluginId) {
  return {name, pluginId, {}, {kOrigin}, {kIdlePath, kFootprintPath}, kFootprintCorner};
}

/// A one-click tool: it places its object where the work plane is clicked.
ToolRow OneClick(const char* name, int32_t pluginId) { return {name, pluginId, {}, {}, {kIdlePath}, kOrigin}; }

ToolRow WithPanel(ToolRow row, std::vector<PanelStep> steps) {
  row.setup = std::move(steps);
  return row;
}

/// The relief drags like the cube once it has an image (one of the
/// module's own icons); it reads no defaults file.
ToolRow Relief() {
  const std::string module = host::builtModulePath();
  const std::string image = module.substr(0, module.find_last_of('/') + 1) + "res/MVcube.tif";
  ToolRow row = WithPanel(ThreeClickDrag("relief", 1023778), {{PanelStep::Kind::Set, kReliefImageFile, image}});
  row.defaultsFile = false;  // its file is written by "Set As Default" only, never read
  return row;
}

ToolRow CentreDrag(const char* name, int32_t pluginId) {
  return {name, pluginId, {{PanelStep::Kind::Press, kCentreDragButton}}, {kOrigin}, {kIdlePath, kRadiusPath},
          kRadiusFinish};
}

HVec3 Sub(HVec3 a, HVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
HVec3 Cross(HVec3 a, HVec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
HVec3 Unit(HVec3 v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}

}  // namespace

const std::vector<ToolRow>& Tools() {
  static const std::vector<ToolRow> rows = {
      ThreeClickDrag("cube", 1023672),
      ThreeClickDrag("cone", 1023754),
      ThreeClickDrag("cylinder", 1023755),
      CentreDrag("sphere", 1023752),
      ThreeClickDrag("torus", 1023775),
      ThreeClickDrag("tube", 1023776),
      // The special solids, flat shapes, placement tools and the free polygon.
      ThreeClickDrag("capsule", 1023772),
      ThreeClickDrag("oiltank", 1023773),
      ThreeClickDrag("pyramid", 1023771),
      ThreeClickDrag("platonic", 1023774),
      FootprintDrag("plane", 1023767),
      FootprintDrag("disc", 1023769),
      FootprintDrag("singlepoly", 1023766),
      ThreeClickDrag("figure", 1023777),
      OneClick("null", 1023780),
      FootprintDrag("guide", 1029157),
      Relief(),
      WithPanel(OneClick("camera", 1025258), {{PanelStep::Kind::Press, kPlaceCameraButton}}),
      WithPanel(FootprintDrag("arealight", 1025258), {{PanelStep::Kind::Press, kPlaceAreaLightButton}}),
      WithPanel(ThreeClickDrag("instance", 1023779), {{PanelStep::Kind::LinkNewCube, kInstanceReference}}),
      // The free polygon makes its object at the first click and adds a
      // point per click; the last click goes back to the first point.
      {"freepoly", 1027757, {}, {kOrigin, {200, 0, 0}, {200, 0, 200}},
       {kIdlePath, kFootprintPath, kFootprintPath, kFootprintPath}, kOrigin, true, 0},
  };
  return rows;
}

// ===== ToolScene ===============================================================

ToolScene::ToolScene(const ToolRow& row, int stage, int64_t points, bool instrumented) : row_(row) {
  if (instrumented) InstrumentTable(host_.table());
  if (!host_.load(host::builtModulePath())) {
    error_ = "the module did not load";
    return;
  }
  hostapi::SetTable(host_.table());
  view_ = host_.activeView();
  host::views::setSize(view_, 800, 600);
  const HVec3 eye{0, 600, -1200};
  const HVec3 z = Unit(Sub({0, 0, 0}, eye));
  const HVec3 x = Unit(Cross({0, 1, 0}, z));
  host::views::setCamera(view_, {eye, x, Cross(z, x), z});
  addGrid(points);

  const std::string tool = row.name;
  if (!host_.selectTool(row.pluginId)) {
    error_ = tool + ": the tool did not activate";
    return;
  }
  {
    host::Panel panel(host_);
    panel.build();
    if (!panel.set(kSnapEnable, true)) {
      error_ = tool + ": snapping could not be switched on: " + panel.lastRefusal();
      return;
    }
    for (const PanelStep& step : row.setup) {
      if (step.kind == PanelStep::Kind::Set) {
        if (!panel.set(step.id, step.value)) {
          error_ = tool + ": panel set " + std::to_string(step.id) + " refused: " + panel.lastRefusal();
          return;
        }
      } else if (step.kind == PanelStep::Kind::LinkNewCube) {
        HNode* cube = host::SceneQuery(host_).addObject(hostapi::HostObj_Cube, "Reference");
        if (!panel.setLink(step.id, cube)) {
          error_ = tool + ": panel link " + std::to_string(step.id) + " refused: " + panel.lastRefusal();
          return;
        }
      } else if (!panel.press(step.id) && !panel.lastRefusal().empty()) {
        panel.command(step.id);
      }
    }
  }
  events_.cycle();

  if (stage < 0 || static_cast<size_t>(stage) >= row.hovers.size() || row.clicks.size() + 1 != row.hovers.size()) {
    error_ = tool + ": no stage " + std::to_string(stage) + " in the row";
    return;
  }
  for (int k = 0; k < stage; ++k) click(row.clicks[static_cast<size_t>(k)]);
  const Segment& s = row.hovers[static_cast<size_t>(stage)];
  for (int k = 0; k < 64; ++k) {
    const double t = k / 63.0;
    const HVec3 w{s.from.x + (s.to.x - s.from.x) * t, s.from.y + (s.to.y - s.from.y) * t,
                  s.from.z + (s.to.z - s.from.z) * t};
    path_.push_back(host::views::worldToScreen(view_, w));
  }
  // The first snap after a change builds the host's screen index.
  for (size_t k = 0; k < path_.size(); ++k) hover();
  if (const std::string errors = hostErrors(); !errors.empty()) error_ = tool + ": host errors: " + errors;
}

ToolScene::~ToolScene() {
  if (host_.loaded()) host_.deselectTool();
  hostapi::SetTable(nullptr);
}

std::string ToolScene::hostErrors() const {
  std::string all;
  for (const std::string& e : host_.errors()) all += (all.empty() ? "" : "; ") + e;
  return all;
}

void ToolScene::click(HVec3 w) {
  const HVec3 s = host::views::worldToScreen(view_, w);
  events_.hover(s.x, s.y);
  events_.press(s.x, s.y);
}

void ToolScene::hoverAt(HVec3 w) {
  const HVec3 s = host::views::worldToScreen(view_, w);
  events_.hover(s.x, s.y);
}

void ToolScene::pressAt(HVec3 w) {
  const HVec3 s = host::views::worldToScreen(view_, w);
  events_.press(s.x, s.y);
}

bool ToolScene::undo() {
  const bool undone = host::SceneQuery(host_).undo();
  events_.cycle();
  return undone;
}

size_t ToolScene::finish() {
  click(row_.finish);
  return objectCount();
}

size_t ToolScene::objectCount() { return host::SceneQuery(host_).objects().size(); }

void ToolScene::addGrid(int64_t n) {
  const int32_t side = static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(n))));
  std::vector<HVec3> points;
  points.reserve(static_cast<size_t>(side) * static_cast<size_t>(side));
  const double extent = 1600.0, step = extent / (side - 1);
  for (int32_t i = 0; i < side; ++i)
    for (int32_t j = 0; j < side; ++j) points.push_back({-extent / 2 + i * step, 0.0, -extent / 2 + j * step});
  std::vector<HPolygon> polys;
  polys.reserve(static_cast<size_t>(side - 1) * static_cast<size_t>(side - 1));
  for (int32_t i = 0; i + 1 < side; ++i)
    for (int32_t j = 0; j + 1 < side; ++j) {
      const int32_t a = i * side + j;
      polys.push_back({a, a + 1, a + side + 1, a + side});
    }
  HNode* grid = Obj_New(hostapi::HostObj_Polygon);
  host::views::setPolygonObject(grid, std::move(points), std::move(polys));
  Doc_AddObject(host_.document(), grid, nullptr, nullptr, 0);
  grid_ = grid;
}

// ===== Row check and the shared scene ===========================================

const std::string& CheckRow(const ToolRow& row) {
  static std::map<const ToolRow*, std::string> checked;
  if (auto it = checked.find(&row); it != checked.end()) return it->second;
  DropToolScene();
  const std::string why = [&]() -> std::string {
    ToolScene scene(row, 0, 1000, false);
    if (!scene.error().empty()) return scene.error();
    const size_t before = scene.objectCount();
    const size_t makes = row.makesAtClick < 0 ? row.clicks.size() : static_cast<size_t>(row.makesAtClick);
    for (size_t k = 0; k < row.clicks.size(); ++k) {
      scene.click(row.clicks[k]);
      const size_t now = scene.objectCount();
      if (k < makes && now != before)
        return std::string(row.name) + ": click " + std::to_string(k + 1) + " already made an object";
      if (k >= makes && now <= before)
        return std::string(row.name) + ": click " + std::to_string(k + 1) + " made no object";
    }
    if (scene.finish() <= before) return std::string(row.name) + ": the last click made no object";
    if (const std::string errors = scene.hostErrors(); !errors.empty())
      return std::string(row.name) + ": host errors: " + errors;
    return "";
  }();
  return checked.emplace(&row, why).first->second;
}

namespace {

struct SceneKey {
  const ToolRow* row = nullptr;
  int stage = 0;
  int64_t points = 0;
  bool instrumented = false;
  bool operator==(const SceneKey&) const = default;
};

SceneKey g_key;
std::unique_ptr<ToolScene> g_scene;

}  // namespace

ToolScene& SharedToolScene(const ToolRow& row, int stage, int64_t points, bool instrumented) {
  const SceneKey key{&row, stage, points, instrumented};
  if (g_scene == nullptr || !(g_key == key)) {
    g_scene.reset();  // the old host unloads the module before the new one loads it
    g_scene = std::make_unique<ToolScene>(row, stage, points, instrumented);
    g_key = key;
  }
  return *g_scene;
}

void DropToolScene() { g_scene.reset(); }

}  // namespace mvbench
