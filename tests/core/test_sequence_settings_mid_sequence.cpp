// Settings that choose the click sequence, switched while one runs: Preset
// Size (2017), a tool's Pick Height, and the drag mode. The panel leaves
// Preset Size and Pick Height enabled after the first click (and, in the
// figure and the instance, the mode toggle 2104), and settings are also
// written without the panel (a script, the host). A sequence that the
// settings no longer choose restarts: the next hover shows the first stage
// of the one they choose now, and the next clicks make it. A switch that
// leaves the running sequence chosen (the picked-height flag with the preset
// off, the preset in a free drag) leaves it running.
//
// One table: every tool with a preset x each switch x each stage the
// running sequence has before its last click (after the first click, after
// the second, the height stage among them) x the way the value arrives
// (through the panel where it takes it; written into the settings before
// the next hover; written and then drawn, with the pointer moved on within
// the dropped stage and the next press given there, without a hover). Each
// row checks that the object is made exactly at the click that ends the
// sequence the settings choose (the restarted one's own number of clicks,
// or the rest of the running one), that it spans the box of the last
// preview drawn before that click, that a restarted sequence starts at its
// first click after the switch (for a press without a hover: on the work
// plane under it), and that one undo gives back the document as it was
// before the first click. Beside the table: the sequence in which the disc was first
// seen doing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/mvids.h"
#include "core/mvsolid.h"
#include "geom/mesh.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "support/host_fixture.h"
#include "support/solid_road.h"

namespace {

using mvtest::BoolSetting;
using mvtest::IntSetting;
using mvtest::RealSetting;
using mvtest::ToolSetting;

/// Boxes some hundred units wide, reached through the view's pixels.
constexpr double kTol = 1e-5;

constexpr int32_t kPresetSize = ToolPresetSize;
constexpr int32_t kRefLink = 3001, kInstW = 3015, kInstH = 3016, kInstD = 3017, kInstAxis = 3011;

/// A tool with a preset: its picked-height flag (0: none), the clicks its
/// centre drag, short free drag and long free drag take, and whether its
/// panel leaves the mode toggle 2104 enabled while a sequence runs.
struct Tool {
  const char* name;
  int32_t id;
  int32_t pickHeight;
  int centreClicks, shortClicks, longClicks;
  std::vector<ToolSetting> settings = {};
  bool modeToggleWhileRunning = false;
};

const std::vector<Tool>& Tools() {
  static const std::vector<Tool> tools = {
      {"cube", PluginId_Cube, CubePickHeightFlag, 3, 3, 4},
      {"cone", PluginId_Cone, 3141, 3, 3, 4},
      {"cylinder", PluginId_Cylinder, 3140, 3, 3, 4},
      {"sphere", PluginId_Sphere, 0, 2, 3, 4},
      {"torus", PluginId_Torus, 0, 3, 3, 4},
      {"tube", PluginId_Tube, 3241, 3, 3, 4},
      {"capsule", PluginId_Capsule, 3130, 3, 3, 4},
      {"oil tank", PluginId_OilTank, 3171, 3, 3, 4},
      {"pyramid", PluginId_Pyramid, 3199, 3, 3, 4},
      {"platonic", PluginId_Platonic, 0, 2, 3, 4},
      {"plane", PluginId_Plane, 0, 2, 2, 3},
      {"single polygon", PluginId_SinglePolygon, 0, 2, 2, 3},
      {"disc", PluginId_Disc, 0, 3, 2, 3},
      {"relief", PluginId_Relief, 0, 3, 3, 4},
      {"figure", PluginId_Figure, 0, 2, 3, 4, {}, true},
      {"instance", PluginId_Instance, 0, 3, 3, 4,
       {RealSetting(kInstW, 150), RealSetting(kInstH, 90), RealSetting(kInstD, 60)}, true},
      {"plane guide", PluginId_Guide, 0, 2, 2, 3, {IntSetting(GuideKind, GuideKindPlane)}},
  };
  return tools;
}

/// The sequences the rows start and end in, and their clicks on the world
/// plane (x, height, z). The clicks after a restart stand elsewhere, so
/// that a preview left where the dropped sequence stood is seen.
enum class Sequence { Centre, ShortFree, LongFree, Preset, PickedHeight };
std::vector<HVec3> Clicks(Sequence s, bool afterRestart) {
  switch (s) {
    case Sequence::Centre:
      if (afterRestart) return {{-160, 0, 110}, {-90, 0, 110}, {-60, 70, 130}};
      return {{20, 0, 10}, {110, 0, 10}, {140, 60, 30}};
    case Sequence::ShortFree: return {{-80, 0, -40}, {120, 0, 60}, {120, 70, 60}};
    case Sequence::LongFree: return {{-80, 0, -40}, {120, 0, -40}, {120, 0, 60}, {120, 70, 60}};
    case Sequence::Preset: return {{-150, 0, 120}};
    case Sequence::PickedHeight:
      if (afterRestart) return {{-150, 0, 120}, {-150, 90, 120}};
      return {{40, 0, -30}, {40, 80, -30}};
  }
  return {};
}
int ClickCount(Sequence s, const Tool& tool) {
  switch (s) {
    case Sequence::Centre: return tool.centreClicks;
    case Sequence::ShortFree: return tool.shortClicks;
    case Sequence::LongFree: return tool.longClicks;
    case Sequence::Preset: return 1;
    case Sequence::PickedHeight: return 2;
  }
  return 0;
}

/// Whether the panel takes a switch while the sequence runs: it leaves
/// Preset Size enabled in the centre drag, and the picked-height flag with
/// it (that flag stands in the preset group, shown only with the preset on);
/// the mode toggle only in the tools that keep it enabled.
enum class PanelTakes { Yes, No, WhereTheModeToggleStaysEnabled };

/// A switch: the sequence it starts in (with the preset and the picked
/// height as they are then), the values it writes (the drag mode turned to
/// the centre drag, or left), and the sequence the settings choose
/// afterwards.
struct Switch {
  const char* name;
  Sequence from;
  bool presetBefore, pickBefore;
  bool presetAfter, pickAfter;
  Sequence to;
  bool needsPickHeight;
  PanelTakes panel;
  bool toCentreDrag = false;
};
constexpr PanelTakes kYes = PanelTakes::Yes, kNo = PanelTakes::No,
                     kModeToggle = PanelTakes::WhereTheModeToggleStaysEnabled;
const Switch kSwitches[] = {
    {"Preset Size switched on in the centre drag", Sequence::Centre, false, false, true, false, Sequence::Preset,
     false, kYes},
    {"Preset Size and Pick Height switched on in the centre drag", Sequence::Centre, false, false, true, true,
     Sequence::PickedHeight, true, kYes},
    {"Pick Height switched off at the picked height", Sequence::PickedHeight, true, true, true, false,
     Sequence::Preset, true, kYes},
    {"Preset Size switched off at the picked height", Sequence::PickedHeight, true, true, false, true,
     Sequence::Centre, true, kYes},
    // The settings that leave the running sequence chosen leave it running.
    {"Pick Height switched on alone in the centre drag", Sequence::Centre, false, false, false, true,
     Sequence::Centre, true, kNo},
    {"Preset Size switched on in the long free drag", Sequence::LongFree, false, false, true, false,
     Sequence::LongFree, false, kNo},
    // The drag mode chooses the sequence too: the one rule holds for it.
    {"drag mode switched to the centre drag in the free drag", Sequence::ShortFree, false, false, false, false,
     Sequence::Centre, false, kModeToggle, true},
    {"drag mode switched to the centre drag in the free drag, Preset Size on", Sequence::ShortFree, true, false,
     true, false, Sequence::Preset, false, kModeToggle, true},
};

/// How the switched values arrive.
enum class Path {
  Panel,
  /// Written into the settings (a script, the host), then the next hover.
  Settings,
  /// The pointer moved on within the running stage, the values written,
  /// then a draw pass and no hover: the next press is given at that pointer,
  /// where the view shows the restarted sequence's preview.
  SettingsThenDraw,
};
const char* PathName(Path p) {
  switch (p) {
    case Path::Panel: return "through the panel";
    case Path::Settings: return "written into the settings";
    case Path::SettingsThenDraw: return "written, then drawn and pressed without a hover";
  }
  return "";
}

struct Row {
  const Tool* tool;
  const Switch* change;
  int after;  ///< clicks of the running sequence before the switch
  Path path;
  std::string label;
  bool restarts() const { return change->from != change->to; }
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const Switch& change : kSwitches) {
    for (const Tool& tool : Tools()) {
      if (change.needsPickHeight && tool.pickHeight == 0) continue;
      const int clicks = ClickCount(change.from, tool);
      for (int after = 1; after < clicks; ++after) {
        for (Path path : {Path::Panel, Path::Settings, Path::SettingsThenDraw}) {
          if (path == Path::Panel && (change.panel == PanelTakes::No ||
                                      (change.panel == kModeToggle && !tool.modeToggleWhileRunning)))
            continue;
          // A press without a hover in a running sequence clicks where the
          // last click stood.
          if (path == Path::SettingsThenDraw && change.from == change.to) continue;
          const std::string stage = "after click " + std::to_string(after);
          rows.push_back({&tool, &change, after, path,
                          std::string(tool.name) + ", " + change.name + ", " + stage + ", " + PathName(path)});
        }
      }
    }
  }
  return rows;
}

HVec3 Apply(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x, m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}

struct Box {
  HVec3 lo{}, hi{};
};
Box BoxOf(const std::vector<HVec3>& ps) {
  Box b{ps.front(), ps.front()};
  for (const HVec3& p : ps) {
    b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y), std::min(b.lo.z, p.z)};
    b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y), std::max(b.hi.z, p.z)};
  }
  return b;
}

/// The object spans the box of the preview. The relief previews the box
/// its heights fill: the same footprint, and the heights within it.
void ExpectPreviewBox(int32_t tool, const std::vector<HVec3>& preview, const std::vector<HVec3>& made) {
  ASSERT_FALSE(preview.empty()) << "no preview drawn before the creating click";
  ASSERT_FALSE(made.empty());
  const Box p = BoxOf(preview);
  const Box m = BoxOf(made);
  if (tool == PluginId_Relief) {
    EXPECT_NEAR(p.lo.x, m.lo.x, kTol);
    EXPECT_NEAR(p.hi.x, m.hi.x, kTol);
    EXPECT_NEAR(p.lo.z, m.lo.z, kTol);
    EXPECT_NEAR(p.hi.z, m.hi.z, kTol);
    EXPECT_LE(p.lo.y, m.lo.y + kTol);
    EXPECT_GE(p.hi.y, m.hi.y - kTol);
  } else {
    mvtest::ExpectVec(m.lo, p.lo, kTol);
    mvtest::ExpectVec(m.hi, p.hi, kTol);
  }
}

/// Where the ray through a pixel meets the world plane y = 0.
HVec3 PixelOnGround(HView* view, const HVec3& pixel) {
  const HVec3 a = host::views::screenToWorld(view, {pixel.x, pixel.y, 100.0});
  const HVec3 b = host::views::screenToWorld(view, {pixel.x, pixel.y, 1000.0});
  const double t = a.y / (a.y - b.y);
  return {a.x + t * (b.x - a.x), 0.0, a.z + t * (b.z - a.z)};
}

/// A plane guide's corners in world space.
void GuideCorners(HNode* guide, std::vector<HVec3>& out) {
  const HSettings* p = Node_GetSettings(guide);
  const double w = Cfg_GetFloat(p, Guide_Width, 0), l = Cfg_GetFloat(p, Guide_Length, 0);
  const double x0 = Cfg_GetBool(p, Guide_Centered, false) ? -w / 2 : 0.0;
  const double z0 = Cfg_GetBool(p, Guide_Centered, false) ? -l / 2 : 0.0;
  const HMat m = Obj_GetGlobalMatrix(guide);
  for (double x : {x0, x0 + w})
    for (double z : {z0, z0 + l}) out.push_back(Apply(m, {x, 0, z}));
}

class SequenceSettingsMidSequence : public mvtest::SolidToolRoad {
 protected:
  void SetUp() override {
    SolidToolRoad::SetUp();
    // Nothing to snap to: the clicks land on the plane where they point.
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
    reference_ = mvtest::AddPolygonBox(doc_, "Ref", {0, 0, 0}, {100, 60, 40},
                                       {{600, 0, 600}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    kept_.insert(reference_);
    for (const Tool& tool : Tools()) {
      auto [at, fresh] = factory_.try_emplace(tool.id);
      if (fresh) {
        at->second = std::make_unique<hostapi::Settings>();
        Cfg_Assign(at->second->get(), host_.toolSettings(tool.id));
      }
    }
  }

  std::vector<HNode*> made() {
    std::vector<HNode*> out;
    for (HNode* n : mvtest::ObjectsDepthFirst(doc_))
      if (kept_.count(n) == 0) out.push_back(n);
    return out;
  }
  static std::vector<HVec3> worldPoints(const std::vector<HNode*>& objects) {
    std::vector<HVec3> out;
    for (HNode* n : objects) {
      if (Node_GetType(n) == hostapi::HostObj_Guide) {
        GuideCorners(n, out);
        continue;
      }
      host::MeshRef ref;
      if (!host::objectMesh(&host::objectOf(n), ref)) continue;
      for (const HVec3& p : *ref.points) out.push_back(Apply(ref.world, p));
    }
    return out;
  }
  std::vector<HVec3> drawnPreview() {
    std::vector<HVec3> out;
    for (const host::views::DrawEntry& e : host::views::entries(view_, "polygonObject"))
      out.insert(out.end(), e.worldPoints.begin(), e.worldPoints.end());
    return out;
  }
  std::vector<HVec3> previewAt(const HVec3& world) {
    hover(world);
    events_.redraw();
    return drawnPreview();
  }
  std::string objectsJson() { return nlohmann::json::parse(scene_.sceneJson())["objects"].dump(1); }

  /// The tool from its factory settings in the centre drag (or the free
  /// drag's long clicks), the preset and picked height as asked, its
  /// reference or image, snapping off.
  /// One row from the start to the undo.
  void play(const Row& row);
  /// Whatever a case left: the sequence cancelled, undone back to the
  /// depth it began at, anything left removed, the tool deselected.
  void cleanUp(size_t undoDepth) {
    events_.key(CancelKeyCode);
    events_.qualifiers(0);
    while (scene_.undoDepth() > undoDepth && scene_.undo()) {
    }
    for (HNode* n : made()) {
      if (Node_Parent(n) != nullptr && kept_.count(Node_Parent(n)) == 0) continue;
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    host_.deselectTool();
  }

  void start(const Tool& tool, Sequence from, bool preset, bool pick) {
    Cfg_Assign(host_.toolSettings(tool.id), factory_.at(tool.id)->get());
    const bool free = from == Sequence::LongFree || from == Sequence::ShortFree;
    select(tool.id, free ? DragModeFree : DragModeCenter, from == Sequence::LongFree ? ClickModeLong : ClickModeShort,
           preset);
    Cfg_SetBool(settings(), ToolSnapEnable, false);
    if (tool.pickHeight != 0) Cfg_SetBool(settings(), tool.pickHeight, pick);
    apply(tool.settings);
    if (tool.id == PluginId_Relief) {
      const std::string image = std::string(MV_SOURCE_DIR) + "/examples/hills.png";
      Cfg_SetText(settings(), ReliefImageFile, hostapi::Text(image.c_str()).get());
    }
    panel_.build();
    ASSERT_TRUE(panel_.built());
    if (tool.id == PluginId_Instance) {
      ASSERT_TRUE(panel_.setLink(kRefLink, reference_)) << panel_.lastRefusal();
      // The instance's preset stands on the reference's axis, where its
      // preview stands too.
      Cfg_SetBool(settings(), kInstAxis, true);
    }
  }

  /// The switched values, as the row's path brings them.
  void change(const Row& row) {
    const Switch& s = *row.change;
    const int32_t pick = row.tool->pickHeight;
    if (row.path == Path::Panel) {
      if (s.toCentreDrag) {
        EXPECT_TRUE(panel_.enabled(ToolModeButton)) << "the panel leaves the mode toggle enabled";
        ASSERT_TRUE(panel_.press(ToolModeButton)) << panel_.lastRefusal();
        ASSERT_EQ(Cfg_GetInt(settings(), ToolDragMode, 0), DragModeCenter);
      }
      // The preset first: the picked-height flag shows with it.
      if (s.presetAfter != s.presetBefore) {
        EXPECT_TRUE(panel_.enabled(kPresetSize)) << "the panel leaves Preset Size enabled";
        ASSERT_TRUE(panel_.set(kPresetSize, s.presetAfter)) << panel_.lastRefusal();
      }
      if (pick != 0 && s.pickAfter != s.pickBefore) {
        ASSERT_TRUE(panel_.set(pick, s.pickAfter)) << panel_.lastRefusal();
      }
      return;
    }
    if (s.toCentreDrag) Cfg_SetInt(settings(), ToolDragMode, DragModeCenter);
    Cfg_SetBool(settings(), kPresetSize, s.presetAfter);
    if (pick != 0) Cfg_SetBool(settings(), pick, s.pickAfter);
  }

  host::Panel panel_{host_};
  host::SceneQuery scene_{host_};
  std::map<int32_t, std::unique_ptr<hostapi::Settings>> factory_;
  HNode* reference_ = nullptr;
  std::set<HNode*> kept_;
};

void SequenceSettingsMidSequence::play(const Row& row) {
  const Tool& tool = *row.tool;
  const Switch& s = *row.change;
  start(tool, s.from, s.presetBefore, s.pickBefore);
  const std::string before = objectsJson();
  const size_t undoDepth = scene_.undoDepth();

  // The running sequence up to the switch: nothing made yet.
  const std::vector<HVec3> running = Clicks(s.from, false);
  for (int i = 0; i < row.after; ++i) click(running[static_cast<size_t>(i)]);
  ASSERT_TRUE(made().empty()) << "the sequence made something before it ended";
  HVec3 lastPixel = screen(running[static_cast<size_t>(row.after - 1)]);
  if (row.path == Path::SettingsThenDraw) {
    // The pointer moves on within the stage the switch drops (at the height
    // stage, to a point above the plane), and the press comes there.
    const HVec3 on = running[static_cast<size_t>(row.after)];
    hover(on);
    lastPixel = screen(on);
  }

  change(row);

  // The clicks that follow: the restarted sequence's own, or the rest of
  // the running one. The object must come at the last of them.
  std::vector<HVec3> next = Clicks(s.to, true);
  int budget = ClickCount(s.to, tool);
  if (!row.restarts()) {
    next.assign(running.begin() + row.after, running.end());
    budget -= row.after;
  }
  std::vector<HVec3> preview;
  std::vector<HVec3> firstPreview;
  int clicks = 0;
  for (; clicks < budget && made().empty(); ++clicks) {
    if (clicks == 0 && row.path == Path::SettingsThenDraw) {
      // The draw shows what the press at the last click's pixel makes.
      events_.redraw();
      preview = drawnPreview();
      events_.press(lastPixel.x, lastPixel.y);
    } else {
      const HVec3 at = next[static_cast<size_t>(clicks)];
      preview = previewAt(at);
      click(at);
    }
    if (clicks == 0) firstPreview = preview;
  }
  const std::vector<HNode*> objects = made();
  ASSERT_FALSE(objects.empty()) << "nothing made within the " << budget << " clicks of the sequence";
  EXPECT_EQ(clicks, budget) << "made at the click that ends the sequence";
  const std::vector<HVec3> points = worldPoints(objects);
  ASSERT_FALSE(points.empty());
  ExpectPreviewBox(tool.id, preview, points);
  const Box m = BoxOf(points);
  if (row.restarts() && row.path != Path::SettingsThenDraw) {
    // The restarted sequence starts at the first click after the switch:
    // its shape covers that click's place on the plane.
    const HVec3 first = next.front();
    EXPECT_LE(m.lo.x, first.x + kTol);
    EXPECT_GE(m.hi.x, first.x - kTol);
    EXPECT_LE(m.lo.z, first.z + kTol);
    EXPECT_GE(m.hi.z, first.z - kTol);
    if (s.to == Sequence::Preset || s.to == Sequence::PickedHeight) {
      EXPECT_FALSE(firstPreview.empty()) << "the hover after the switch shows the preset";
    }
  }
  if (row.restarts() && row.path == Path::SettingsThenDraw) {
    // The restarted sequence starts on the work plane, where the press's
    // pixel meets it, never at the dropped stage's point: its shape covers
    // that place, the plane's height included.
    const HVec3 first = PixelOnGround(view_, lastPixel);
    EXPECT_LE(m.lo.x, first.x + kTol) << "starts on the plane under the press";
    EXPECT_GE(m.hi.x, first.x - kTol) << "starts on the plane under the press";
    // The platonic's corners and the relief's lowest height need not reach
    // the base they stand on.
    if (tool.id != PluginId_Platonic && tool.id != PluginId_Relief) {
      EXPECT_LE(m.lo.y, first.y + kTol) << "starts on the plane under the press";
      EXPECT_GE(m.hi.y, first.y - kTol) << "starts on the plane under the press";
    }
    EXPECT_LE(m.lo.z, first.z + kTol) << "starts on the plane under the press";
    EXPECT_GE(m.hi.z, first.z - kTol) << "starts on the plane under the press";
  }

  EXPECT_EQ(scene_.undoDepth(), undoDepth + 1) << "one undo step";
  ASSERT_TRUE(scene_.undo());
  EXPECT_EQ(objectsJson(), before) << "undo gives back the document as it was before the first click";
}

TEST_F(SequenceSettingsMidSequence, TheNextClicksMakeWhatTheSettingsChooseAndThePreviewShowsIt) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.label);
    const size_t undoDepth = scene_.undoDepth();
    play(row);
    cleanUp(undoDepth);
  }
}

// A press that comes with no hover and no draw since the switch finds the
// view still showing the dropped stage: it restarts the sequence and makes
// nothing. The next hover shows the preset and the next click makes it.
// Every tool, after its centre drag's first click.
TEST_F(SequenceSettingsMidSequence, APressWithNoHoverOrDrawSinceTheSwitchOnlyRestarts) {
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    const size_t undoDepth = scene_.undoDepth();
    [&] {
      start(tool, Sequence::Centre, false, false);
      const std::vector<HVec3> running = Clicks(Sequence::Centre, false);
      click(running[0]);
      ASSERT_EQ(state().ClickState, ClickFirstPointTaken);
      Cfg_SetBool(settings(), kPresetSize, true);
      const HVec3 pixel = screen(running[1]);
      events_.press(pixel.x, pixel.y);
      EXPECT_TRUE(made().empty()) << "nothing made by the press that found the switch";
      EXPECT_EQ(state().ClickState, ClickIdle);
      const HVec3 at = Clicks(Sequence::Preset, true).front();
      const std::vector<HVec3> preview = previewAt(at);
      click(at);
      const std::vector<HNode*> objects = made();
      ASSERT_FALSE(objects.empty()) << "the preset made at the next click";
      ExpectPreviewBox(tool.id, preview, worldPoints(objects));
    }();
    cleanUp(undoDepth);
  }
}

// "Set" in the height popup after a switch with no hover or draw since:
// the height stage's sequence is no longer chosen, so nothing is made, the
// stage ends (the popup closes, the work plane's snapping comes back), and
// the next click makes the preset the hover shows. With nothing typed, and
// with a height typed before the switch, which "Set" would otherwise apply
// to the dropped stage's shape.
TEST_F(SequenceSettingsMidSequence, SetInTheHeightPopupAfterTheSwitchMakesNothingAndEndsTheHeightStage) {
  for (const Tool& tool : Tools()) {
    if (tool.centreClicks != 3 || tool.id == PluginId_Disc || tool.id == PluginId_Relief ||
        tool.id == PluginId_Instance)
      continue;
    for (const bool typed : {false, true}) {
      SCOPED_TRACE(std::string(tool.name) + (typed ? ", a height of 75 typed" : ", nothing typed"));
      const size_t undoDepth = scene_.undoDepth();
      [&] {
        start(tool, Sequence::Centre, false, false);
        Snap_SwitchMode(true, doc_, hostapi::SnapMode_Workplane);
        Cfg_SetBool(settings(), ToolSnapWorkplane, true);
        const std::vector<HVec3> running = Clicks(Sequence::Centre, false);
        click(running[0]);
        click(running[1]);
        ASSERT_FALSE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane)) << "the height stage holds the snapping";
        events_.qualifiers(QualifierHeightDialog);
        hover(running[2]);
        events_.qualifiers(0);
        ASSERT_TRUE(dialogs_.shown(tool.id).has_value()) << "the popup opened at the height stage";
        if (typed) {
          ASSERT_TRUE(dialogs_.set(HeightValueField, 75.0));
        }
        Cfg_SetBool(settings(), kPresetSize, true);
        EXPECT_TRUE(dialogs_.press(HeightSetButton));
        EXPECT_TRUE(made().empty()) << "nothing made by Set";
        EXPECT_EQ(state().ClickState, ClickIdle);
        EXPECT_FALSE(dialogs_.shown(tool.id).has_value());
        EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane)) << "the work plane's snapping is back";
        EXPECT_TRUE(Cfg_GetBool(settings(), ToolSnapWorkplane, false));
        const HVec3 at = Clicks(Sequence::Preset, true).front();
        const std::vector<HVec3> preview = previewAt(at);
        click(at);
        const std::vector<HNode*> objects = made();
        ASSERT_FALSE(objects.empty()) << "the preset made at the next click";
        ExpectPreviewBox(tool.id, preview, worldPoints(objects));
      }();
      cleanUp(undoDepth);
    }
  }
}

// The drag mode also shapes a sequence that it leaves chosen: a tool whose
// click mode decides first runs the long sequence in either drag mode, and
// in the centre drag its clicks make another shape (a two-click centre drag
// creates at the depth click). The panel refuses the mode toggle while a
// sequence runs, but settings are also written without it: the mode written
// directly restarts the sequence, so the next click is the first of the new
// one, and the object comes at that sequence's own last click, as its
// preview showed it. Every such tool, from each drag mode, after each click
// before the last.
TEST_F(SequenceSettingsMidSequence, TheDragModeWrittenUnderALongSequenceThatStaysChosenRestartsIt) {
  const std::vector<HVec3> running = Clicks(Sequence::LongFree, false);
  // The restarted sequence's clicks stand elsewhere.
  std::vector<HVec3> next = running;
  for (HVec3& p : next) p = {p.x - 40, p.y, p.z + 30};
  for (const Tool& tool : Tools()) {
    const auto* solid = static_cast<const DragSolidBase*>(mvtest::DragTool(host_, tool.id));
    if (solid->Solid().family != SolidCycleFamily::ClickModeFirst) continue;
    for (const int32_t from : {DragModeFree, DragModeCenter}) {
      const int32_t to = from == DragModeFree ? DragModeCenter : DragModeFree;
      // A two-click centre drag's long sequence creates at its depth click.
      const auto clicksIn = [&](int32_t mode) {
        return mode == DragModeCenter && tool.centreClicks == 2 ? 3 : tool.longClicks;
      };
      for (int after = 1; after < clicksIn(from); ++after) {
        SCOPED_TRACE(std::string(tool.name) + (from == DragModeFree ? ", free to centre drag" : ", centre to free drag") +
                     ", after click " + std::to_string(after));
        const size_t undoDepth = scene_.undoDepth();
        [&] {
          start(tool, Sequence::LongFree, false, false);
          Cfg_SetInt(settings(), ToolDragMode, from);
          const std::string before = objectsJson();
          const size_t started = scene_.undoDepth();
          for (int i = 0; i < after; ++i) click(running[static_cast<size_t>(i)]);
          ASSERT_TRUE(made().empty()) << "the sequence made something before it ended";
          // Written into the settings, not through the panel.
          Cfg_SetInt(settings(), ToolDragMode, to);
          std::vector<HVec3> preview;
          int clicks = 0;
          const int budget = clicksIn(to);
          for (; clicks < budget && made().empty(); ++clicks) {
            preview = previewAt(next[static_cast<size_t>(clicks)]);
            click(next[static_cast<size_t>(clicks)]);
            if (clicks == 0) {
              EXPECT_EQ(state().ClickState, ClickFirstPointTaken) << "the click after the switch is the first";
            }
          }
          const std::vector<HNode*> objects = made();
          ASSERT_FALSE(objects.empty()) << "nothing made within the " << budget << " clicks of the sequence";
          EXPECT_EQ(clicks, budget) << "made at the click that ends the restarted sequence";
          const std::vector<HVec3> points = worldPoints(objects);
          ASSERT_FALSE(points.empty());
          ExpectPreviewBox(tool.id, preview, points);
          EXPECT_EQ(scene_.undoDepth(), started + 1) << "one undo step";
          ASSERT_TRUE(scene_.undo());
          EXPECT_EQ(objectsJson(), before) << "undo gives back the document as it was before the first click";
        }();
        cleanUp(undoDepth);
      }
    }
  }
}

// A sequence of the disc, through the panel's toggles and at fixed
// pixels: a centre drag's centre and radius, Preset Size
// switched on at the second radius, a hover and a click elsewhere. The
// click makes the preset disc (radius 200) under the cursor, where its
// preview stood, not the pending centre-drag disc of radius 111.8.
TEST_F(SequenceSettingsMidSequence, TheDiscSwitchedToItsPresetAtTheSecondRadiusMakesThePresetItPreviews) {
  ASSERT_TRUE(host_.selectTool(PluginId_Disc));
  tool_ = PluginId_Disc;
  panel_.build();
  ASSERT_TRUE(panel_.built());
  ASSERT_TRUE(panel_.press(ToolClickModeButton)) << panel_.lastRefusal();
  ASSERT_TRUE(panel_.press(ToolModeButton)) << panel_.lastRefusal();
  ASSERT_EQ(Cfg_GetInt(settings(), ToolDragMode, 0), DragModeCenter);
  const std::string before = objectsJson();
  events_.hover(559.712764, 328.570288);
  events_.press(559.712764, 328.570288);
  events_.hover(591.655317, 328.570288);
  events_.hover(606.397399, 361.535815);
  events_.press(606.397399, 361.535815);
  ASSERT_TRUE(made().empty());
  Cfg_SetBool(settings(), kPresetSize, true);
  events_.hover(247.112307, 258.975927);
  events_.redraw();
  const std::vector<HVec3> preview = drawnPreview();
  events_.hover(247.112307, 258.975927);
  events_.press(247.112307, 258.975927);
  const std::vector<HNode*> objects = made();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_NEAR(Cfg_GetFloat(Node_GetSettings(objects[0]), Disc_OuterRadius, 0), 200.0, 1e-9);
  ExpectPreviewBox(PluginId_Disc, preview, worldPoints(objects));
  // Under the cursor: the disc's centre is where the cursor's ray meets
  // the plane.
  const HVec3 centre = Obj_GetGlobalMatrix(objects[0]).off;
  const HVec3 pixel = screen(centre);
  EXPECT_NEAR(pixel.x, 247.112307, 1e-3);
  EXPECT_NEAR(pixel.y, 258.975927, 1e-3);
  ASSERT_TRUE(scene_.undo());
  EXPECT_EQ(objectsJson(), before);
}

}  // namespace
