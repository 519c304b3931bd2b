// Mode combinations that the panel never makes but a tool's settings can
// hold (a defaults file keeps the centre drag and the long click mode
// together; only a direct write holds a click mode outside the two):
//   - the sphere, the platonic solid: in the centre drag the depth click of
//     the long clicks creates the centred shape (no height stage), and the
//     platonic solid shows its preset preview whatever the click mode;
//   - the capsule, the oil tank, the pyramid: in the free drag any click
//     mode but short takes the long sequence's four clicks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "files/serfile.h"
#include "host/events.h"
#include "host/host.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"
#include "support/settings_support.h"

namespace {

constexpr int32_t kFileIdent = hostapi::FourCC("temp");

/// A first start with the tool writes its factory file; the modes are then
/// written into it, as a saved "Set As Default" could hold them.
void StoreCombination(const mvtest::TempPrefs& prefs, int32_t pluginId, const char* file, int32_t dragMode,
                      int32_t clickMode) {
  {
    host::Host h(mvtest::OptionsFor(prefs));
    ASSERT_TRUE(h.load(host::builtModulePath()));
    {
      mvtest::TableScope scope(h.table());
      ASSERT_TRUE(h.selectTool(pluginId));
      h.deselectTool();
    }
    mvtest::ExpectCleanUnload(h);
  }
  host::Container c;
  std::string error;
  ASSERT_TRUE(host::readSerFile(prefs.file(file), kFileIdent, c, &error)) << error;
  c.set(ToolDragMode, dragMode);
  c.set(ToolClickMode, clickMode);
  ASSERT_TRUE(host::writeSerFile(prefs.file(file), kFileIdent, c, &error)) << error;
}

/// The module in a host with these preferences, driven at world points on
/// the default work plane.
class Driven {
 public:
  explicit Driven(const mvtest::TempPrefs& prefs) : module_(prefs), events_(module_.h) {}

  bool loaded() const { return module_.loaded(); }
  host::Host& h() { return module_.h; }
  HSettings* settings(int32_t tool) { return h().toolSettings(tool); }

  void click(HVec3 world) {
    const HVec3 s = host::views::worldToScreen(h().activeView(), world);
    events_.hover(s.x, s.y);
    events_.press(s.x, s.y);
  }
  void hover(HVec3 world) {
    const HVec3 s = host::views::worldToScreen(h().activeView(), world);
    events_.hover(s.x, s.y);
  }
  void drag(HVec3 a, HVec3 b) {
    const HVec3 sa = host::views::worldToScreen(h().activeView(), a);
    const HVec3 sb = host::views::worldToScreen(h().activeView(), b);
    events_.hover(sa.x, sa.y);
    events_.press(sa.x, sa.y, host::Gesture::line(sa.x, sa.y, sb.x, sb.y, 4));
  }
  int32_t clickState(int32_t tool) { return mvtest::StateOf(mvtest::DragTool(h(), tool)).ClickState; }
  std::vector<HNode*> ofType(int32_t type) {
    std::vector<HNode*> out;
    for (HNode* n = Doc_FirstObject(h().document()); n != nullptr; n = Node_Next(n))
      if (Node_GetType(n) == type) out.push_back(n);
    return out;
  }
  host::Events& events() { return events_; }

 private:
  mvtest::LoadedWithPrefs module_;
  host::Events events_;
};

struct BallCase {
  const char* tool;
  int32_t pluginId;
  const char* file;
  int32_t type;
};

const BallCase kBallCases[] = {
    {"sphere", PluginId_Sphere, "sphere.dat", hostapi::HostObj_Sphere},
    {"platonic", PluginId_Platonic, "platonic.dat", hostapi::HostObj_Platonic},
};

TEST(StoredModeCombinations, CentreDragWithLongClicksCreatesTheCentredBallAtTheDepthClick) {
  for (const BallCase& c : kBallCases) {
    SCOPED_TRACE(c.tool);
    mvtest::TempPrefs prefs;
    StoreCombination(prefs, c.pluginId, c.file, DragModeCenter, ClickModeLong);
    Driven d(prefs);
    ASSERT_TRUE(d.loaded());
    ASSERT_TRUE(d.h().selectTool(c.pluginId));
    EXPECT_EQ(Cfg_GetInt(d.settings(c.pluginId), ToolDragMode, 0), DragModeCenter) << "the file's combination";
    EXPECT_EQ(Cfg_GetInt(d.settings(c.pluginId), ToolClickMode, 0), ClickModeLong);

    // Base, end of the first edge, then the depth 60 away from the edge.
    d.click({0, 0, 0});
    d.click({100, 0, 0});
    EXPECT_EQ(d.clickState(c.pluginId), 2);
    d.hover({50, 0, 60});
    EXPECT_TRUE(d.ofType(c.type).empty());
    d.click({50, 0, 60});
    const std::vector<HNode*> made = d.ofType(c.type);
    ASSERT_EQ(made.size(), 1u) << "the depth click creates; no height stage";
    EXPECT_EQ(d.clickState(c.pluginId), 0);
    // The centred shape: unturned, unscaled, standing on the base point,
    // its centre straight above it.
    const HMat m = Obj_GetGlobalMatrix(made[0]);
    EXPECT_NEAR(m.off.x, 0.0, 1e-9);
    EXPECT_NEAR(m.off.z, 0.0, 1e-9);
    EXPECT_GT(m.off.y, 0.0);
    for (const HVec3& axis : {m.v1, m.v2, m.v3})
      EXPECT_NEAR(std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z), 1.0, 1e-9);
    EXPECT_NEAR(m.v2.y, 1.0, 1e-9) << "the plane's own axes";
    d.h().deselectTool();
  }
}

TEST(StoredModeCombinations, PlatonicCentreDragWithPresetSizeShowsThePresetWhateverTheClickMode) {
  mvtest::TempPrefs prefs;
  StoreCombination(prefs, PluginId_Platonic, "platonic.dat", DragModeCenter, ClickModeLong);
  Driven d(prefs);
  ASSERT_TRUE(d.loaded());
  ASSERT_TRUE(d.h().selectTool(PluginId_Platonic));
  // The file keeps the modes; the preset size is switched on in the panel.
  Cfg_SetBool(d.settings(PluginId_Platonic), ToolPresetSize, true);
  const double radius = Cfg_GetFloat(d.settings(PluginId_Platonic), 3171, 0.0);
  d.hover({40, 0, 30});
  d.events().redraw();
  const std::vector<host::views::DrawEntry> drawn = host::views::entries(d.h().activeView(), "polygonObject");
  ASSERT_EQ(drawn.size(), 1u) << "the preset preview";
  // The solid's centre lies one radius above the cursor (centre anchor).
  EXPECT_NEAR(drawn[0].matrix.off.x, 40.0, 1e-6);
  EXPECT_NEAR(drawn[0].matrix.off.y, radius, 1e-6);
  EXPECT_NEAR(drawn[0].matrix.off.z, 30.0, 1e-6);
  d.h().deselectTool();
}

struct FourClickCase {
  const char* tool;
  int32_t pluginId;
  int32_t type;
};

const FourClickCase kFourClickCases[] = {
    {"capsule", PluginId_Capsule, hostapi::HostObj_Capsule},
    {"oil tank", PluginId_OilTank, hostapi::HostObj_OilTank},
    {"pyramid", PluginId_Pyramid, hostapi::HostObj_Pyramid},
};

TEST(StoredModeCombinations, SpecialSolidsInTheFreeDragTakeFourClicksForAnyClickModeButShort) {
  // A file keeps only 2050 and 2051; another value reaches the settings by
  // a direct write.
  for (const FourClickCase& c : kFourClickCases) {
    for (const int32_t clickMode : {ClickModeLong, ClickModeLong + 1, 0}) {
      SCOPED_TRACE(std::string(c.tool) + " " + std::to_string(clickMode));
      mvtest::TempPrefs prefs;
      Driven d(prefs);
      ASSERT_TRUE(d.loaded());
      ASSERT_TRUE(d.h().selectTool(c.pluginId));
      HSettings* s = d.settings(c.pluginId);
      Cfg_SetInt(s, ToolDragMode, DragModeFree);
      Cfg_SetInt(s, ToolClickMode, clickMode);
      Cfg_SetBool(s, ToolPresetSize, false);
      d.click({0, 0, 0});
      EXPECT_EQ(d.clickState(c.pluginId), 1) << "the first corner";
      d.click({100, 0, 0});
      EXPECT_EQ(d.clickState(c.pluginId), 2) << "the first edge";
      d.drag({100, 0, 60}, {100, 0, 60.5});
      EXPECT_EQ(d.clickState(c.pluginId), 3) << "the depth; the height stage";
      EXPECT_TRUE(d.ofType(c.type).empty());
      d.click({100, 0, 60});
      EXPECT_EQ(d.ofType(c.type).size(), 1u) << "the fourth press creates";
      EXPECT_EQ(d.clickState(c.pluginId), 0);
      d.h().deselectTool();
    }
  }
}

}  // namespace
