// The drag tools' initialisation (InitToolDefaults) without a document, and
// the anchor index 0 in the defaults file.
//
// Without a document the cube, cone, cylinder, sphere, torus and tube skip
// the snap push; every other drag tool pushes, which without a document only
// floors ToolGridSpacing 2057. The plane and figure tools reset their click
// state before that push whatever the document; the others reset only with a
// document.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core.h"
#include "core/mvids.h"
#include "core/mvsolid.h"
#include "files/serfile.h"
#include "host/host.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "support/settings_support.h"

namespace {

using mvtest::TableScope;

struct InitCase {
  const char* name;
  int32_t tool;
  double spacingAfter;  ///< 2057 after an initialisation without a document
  /// ClickState after it, from 1; unset where this file does not pin it.
  std::optional<int32_t> clickStateAfter;
};

TEST(ToolDefaultsInit, WithoutADocumentTheSnapPushFloorsTheGridSpacingWhereTheToolPushes) {
  const InitCase cases[] = {
      {"cube", PluginId_Cube, 12.7, 1},
      {"cone", PluginId_Cone, 12.7, 1},
      {"cylinder", PluginId_Cylinder, 12.7, 1},
      {"sphere", PluginId_Sphere, 12.7, 1},
      {"torus", PluginId_Torus, 12.7, 1},
      {"tube", PluginId_Tube, 12.7, 1},
      {"capsule", PluginId_Capsule, 12.0, 1},
      {"oil tank", PluginId_OilTank, 12.0, 1},
      {"pyramid", PluginId_Pyramid, 12.0, 1},
      {"platonic", PluginId_Platonic, 12.0, 1},
      {"plane", PluginId_Plane, 12.0, 0},
      {"single polygon", PluginId_SinglePolygon, 12.0, 1},
      {"disc", PluginId_Disc, 12.0, 1},
      {"relief", PluginId_Relief, 12.0, 1},
      {"guide", PluginId_Guide, 12.0, 1},
      {"instance", PluginId_Instance, 12.0, 1},
      {"null", PluginId_Null, 12.0, 1},
      {"figure", PluginId_Figure, 12.0, 0},
  };
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  host::Host& h = module.h;
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(h.selectTool(c.tool));
    HSettings* s = h.toolSettings(c.tool);
    DragToolBase* tool = mvtest::DragTool(h, c.tool);
    ASSERT_NE(s, nullptr);
    Cfg_SetBool(s, hostapi::ToolSettingInteractive, false);
    // The file holds the spacing too, so that loading it keeps 12.7.
    Cfg_SetFloat(s, ToolGridSpacing, 12.7);
    tool->SyncDefaultsFile(s, DragToolBase::DefaultsSync::Save);
    mvtest::StateOf(tool).ClickState = ClickFirstPointTaken;

    tool->InitToolDefaults(nullptr, s);
    EXPECT_EQ(Cfg_GetFloat(s, ToolGridSpacing, -1), c.spacingAfter);
    if (c.clickStateAfter) {
      EXPECT_EQ(tool->State().ClickState, *c.clickStateAfter);
    }
    EXPECT_FALSE(Cfg_GetBool(s, hostapi::ToolSettingInteractive, false))
        << "no base initialisation without a document";

    // With the document every tool pushes, resets and initialises the base.
    mvtest::StateOf(tool).ClickState = ClickFirstPointTaken;
    tool->InitToolDefaults(h.document(), s);
    EXPECT_EQ(Cfg_GetFloat(s, ToolGridSpacing, -1), 12.0);
    EXPECT_EQ(tool->State().ClickState, ClickIdle);
    EXPECT_TRUE(Cfg_GetBool(s, hostapi::ToolSettingInteractive, false));
    h.deselectTool();
  }
}

// ===== Anchor index 0 ===========================================================

struct AnchorCase {
  const char* name;
  int32_t tool;
  const char* file;
  int32_t indexZeroToggle;
  int32_t centreToggle;
};

// A save while the toggle of index 0 is on writes the anchor key with 0.
// The figure tool keeps its toggles when the key is missing, so only the
// key brings index 0 back at the next load.
TEST(ToolDefaultsInit, ASaveWithAnchorIndexZeroWritesTheKeyAndTheLoadBringsItBack) {
  const AnchorCase cases[] = {
      {"cube", PluginId_Cube, "cube.dat", 3111, 3104},
      {"figure", PluginId_Figure, "figure.dat", 3148, FigureAnchorCentre},
  };
  for (const AnchorCase& c : cases) {
    SCOPED_TRACE(c.name);
    mvtest::TempPrefs prefs;
    mvtest::LoadedWithPrefs module(prefs);
    ASSERT_TRUE(module.loaded());
    host::Host& h = module.h;
    ASSERT_TRUE(h.selectTool(c.tool));
    HSettings* s = h.toolSettings(c.tool);
    DragToolBase* tool = mvtest::DragTool(h, c.tool);
    const std::array<int32_t, 9>& anchors = static_cast<DragSolidBase*>(tool)->Solid().anchorIds;
    for (const int32_t a : anchors) Cfg_SetBool(s, a, a == c.indexZeroToggle);
    tool->SyncDefaultsFile(s, DragToolBase::DefaultsSync::Save);

    host::Container saved;
    std::string error;
    ASSERT_TRUE(host::readSerFile(prefs.file(c.file), hostapi::FourCC("temp"), saved, &error)) << error;
    ASSERT_NE(saved.find(c.centreToggle), nullptr) << "the anchor key is written for index 0";
    EXPECT_EQ(saved.getInt(c.centreToggle, -1), 0);

    // The centre chosen since; the load turns index 0 on again.
    for (const int32_t a : anchors) Cfg_SetBool(s, a, a == c.centreToggle);
    tool->InitToolDefaults(h.document(), s);
    EXPECT_TRUE(Cfg_GetBool(s, c.indexZeroToggle, false));
    h.deselectTool();
  }
}

}  // namespace
