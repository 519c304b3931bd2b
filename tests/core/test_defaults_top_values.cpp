// The last value of each common value set survives "Set As Default" and a
// restart of the host, in every tool whose defaults file is read back: the
// insert mode "As sibling" 2016, the surface plane mode 2005, the free drag
// 2009, the long clicks 2051, the fifth grid mode 2066 and, where the file
// holds it, the combine mode 2100. A reader whose range stops one short
// turns these back into factory values, and only the top of a set shows it.
//
// Not here: the relief, whose file is written and never read, and the
// fitting tool, whose file holds none of the common keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core.h"
#include "files/serfile.h"
#include "host/host.h"
#include "host/panel.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"
#include "support/settings_support.h"

namespace {

struct ToolRow {
  const char* name;
  int32_t pluginId;
  const char* file;
  bool storesCombineMode;
  /// False: the click mode is written but never read back (the free polygon).
  bool readsClickMode;
};

constexpr ToolRow kTools[] = {
    {"cube", PluginId_Cube, "cube.dat", true, true},
    {"cone", PluginId_Cone, "cone.dat", true, true},
    {"cylinder", PluginId_Cylinder, "cylinder.dat", true, true},
    {"sphere", PluginId_Sphere, "sphere.dat", true, true},
    {"torus", PluginId_Torus, "torus.dat", true, true},
    {"tube", PluginId_Tube, "tube.dat", true, true},
    {"capsule", PluginId_Capsule, "capsule.dat", true, true},
    {"oil tank", PluginId_OilTank, "oiltank.dat", true, true},
    {"pyramid", PluginId_Pyramid, "pyramid.dat", true, true},
    {"platonic", PluginId_Platonic, "platonic.dat", true, true},
    {"plane", PluginId_Plane, "plane.dat", true, true},
    {"single polygon", PluginId_SinglePolygon, "singlepoly.dat", true, true},
    {"disc", PluginId_Disc, "disk.dat", true, true},
    {"guide", PluginId_Guide, "guide.dat", false, true},
    {"figure", PluginId_Figure, "figure.dat", true, true},
    {"instance", PluginId_Instance, "instance.dat", false, true},
    {"null", PluginId_Null, "null.dat", false, true},
    {"camera/light", PluginId_CameraLight, "CL.dat", false, true},
    {"free polygon", PluginId_FreePolygon, "freepoly.dat", true, false},
};

struct TopValue {
  int32_t key;
  int32_t value;
};

/// The last value of each set. The free drag is the drag mode's last value
/// and lets the long clicks stand (the centre drag forces the short ones).
constexpr TopValue kTopValues[] = {
    {ToolPlaneMode, PlaneModeSurface},  {ToolDragMode, DragModeFree},      {ToolInsertMode, InsertModeAsSibling},
    {ToolClickMode, ClickModeLong},     {ToolViewGridMode, ViewGridMode4},
};

TEST(DefaultsTopValues, TheLastValueOfEachSetComesBackAfterARestart) {
  for (const ToolRow& t : kTools) {
    SCOPED_TRACE(t.name);
    mvtest::TempPrefs prefs;
    {
      mvtest::LoadedWithPrefs module(prefs);
      ASSERT_TRUE(module.loaded());
      host::Host& h = module.h;
      ASSERT_TRUE(h.selectTool(t.pluginId));
      HSettings* s = h.toolSettings(t.pluginId);
      for (const TopValue& v : kTopValues) Cfg_SetInt(s, v.key, v.value);
      if (t.storesCombineMode) Cfg_SetInt(s, ToolCombineMode, CombineModeBoolType1);
      host::Panel panel(h);
      panel.build();
      ASSERT_TRUE(panel.press(ToolSetAsDefaultButton)) << panel.lastRefusal();
      ASSERT_EQ(h.messageBoxes().size(), 1u) << "saved once";
      h.deselectTool();
    }

    host::Container saved;
    std::string error;
    ASSERT_TRUE(host::readSerFile(prefs.file(t.file), hostapi::FourCC("temp"), saved, &error)) << error;
    for (const TopValue& v : kTopValues) EXPECT_EQ(saved.getInt(v.key, -1), v.value) << "file key " << v.key;
    EXPECT_EQ(saved.getInt(ToolCombineMode, -1), t.storesCombineMode ? CombineModeBoolType1 : -1);

    // A fresh host: the tool loads its file at its first activation.
    mvtest::LoadedWithPrefs module(prefs);
    ASSERT_TRUE(module.loaded());
    host::Host& h = module.h;
    ASSERT_TRUE(h.selectTool(t.pluginId));
    const HSettings* s = h.toolSettings(t.pluginId);
    for (const TopValue& v : kTopValues) {
      if (v.key == ToolClickMode && !t.readsClickMode) continue;
      EXPECT_EQ(Cfg_GetInt(s, v.key, -1), v.value) << "loaded key " << v.key;
    }
    if (t.storesCombineMode) {
      EXPECT_EQ(Cfg_GetInt(s, ToolCombineMode, -1), CombineModeBoolType1);
    }
    h.deselectTool();
  }
}

}  // namespace
