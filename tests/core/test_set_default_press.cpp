// "Set Default:" (button 2094 of the shared panel) in every tool whose
// panel shows it: one press saves the tool's defaults file once, whichever
// way the host delivers the press: as the write of the bitmap button's
// parameter, as a command message, or both for the same press.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "host/host.h"
#include "host/panel.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "support/settings_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kSetDefault = 2094;

struct PanelTool {
  const char* name;
  int32_t pluginId;
  const char* file;
};

/// Every tool of the module but the fitting tool, whose own panel has no
/// "Set Default:".
constexpr PanelTool kTools[] = {
    {"cube", PluginId_Cube, "cube.dat"},
    {"cone", PluginId_Cone, "cone.dat"},
    {"cylinder", PluginId_Cylinder, "cylinder.dat"},
    {"sphere", PluginId_Sphere, "sphere.dat"},
    {"torus", PluginId_Torus, "torus.dat"},
    {"tube", PluginId_Tube, "tube.dat"},
    {"capsule", PluginId_Capsule, "capsule.dat"},
    {"oil tank", PluginId_OilTank, "oiltank.dat"},
    {"pyramid", PluginId_Pyramid, "pyramid.dat"},
    {"platonic", PluginId_Platonic, "platonic.dat"},
    {"plane", PluginId_Plane, "plane.dat"},
    {"single polygon", PluginId_SinglePolygon, "singlepoly.dat"},
    {"disc", PluginId_Disc, "disk.dat"},
    {"relief", PluginId_Relief, "relief.dat"},
    {"guide", PluginId_Guide, "guide.dat"},
    {"figure", PluginId_Figure, "figure.dat"},
    {"instance", PluginId_Instance, "instance.dat"},
    {"null", PluginId_Null, "null.dat"},
    {"camera/light", PluginId_CameraLight, "CL.dat"},
    {"free polygon", PluginId_FreePolygon, "freepoly.dat"},
};

/// How the host hands one press to the tool.
enum class Delivery { ParameterWrite, CommandMessage, WriteThenCommand };

const char* NameOf(Delivery d) {
  switch (d) {
    case Delivery::ParameterWrite: return "parameter write";
    case Delivery::CommandMessage: return "command message";
    case Delivery::WriteThenCommand: return "parameter write and command message";
  }
  return "";
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(SetDefaultPress, EveryToolShowingTheButtonSavesOncePerPressWhateverTheDelivery) {
  for (const PanelTool& t : kTools) {
    SCOPED_TRACE(t.name);
    mvtest::TempPrefs prefs;
    mvtest::LoadedWithPrefs module(prefs);
    ASSERT_TRUE(module.loaded());
    host::Host& h = module.h;
    ASSERT_TRUE(h.selectTool(t.pluginId));
    host::Panel panel(h);
    panel.build();  // the tools answer as the host's default
    ASSERT_TRUE(panel.built());
    const std::optional<host::PanelParam> button = panel.param(kSetDefault);
    ASSERT_TRUE(button.has_value()) << "the panel has no 2094";
    ASSERT_TRUE(button->visible) << "the panel hides 2094";
    ASSERT_TRUE(panel.enabled(kSetDefault));

    DescriptionToolData* tool = h.tool(t.pluginId);
    HSettings* settings = h.toolSettings(t.pluginId);
    const std::string file = prefs.file(t.file);
    for (Delivery d : {Delivery::ParameterWrite, Delivery::CommandMessage, Delivery::WriteThenCommand}) {
      SCOPED_TRACE(NameOf(d));
      std::error_code ec;
      fs::remove(file, ec);
      const size_t boxes = h.messageBoxes().size();
      switch (d) {
        case Delivery::ParameterWrite:
          // The bitmap button: the panel writes its parameter.
          ASSERT_TRUE(panel.press(kSetDefault)) << panel.lastRefusal();
          break;
        case Delivery::CommandMessage:
          ASSERT_TRUE(panel.command(kSetDefault));
          break;
        case Delivery::WriteThenCommand: {
          const HDescId id{{kSetDefault, 0, 0}, 1};
          hostapi::Variant value;
          int32_t flags = ParamFlagsUserChange;
          tool->WriteToolParameter(h.document(), settings, &id, value.get(), flags);
          HDescId command = id;
          tool->OnToolMessage(h.document(), settings, hostapi::MsgCommand, &command);
          panel.build();
          break;
        }
      }
      EXPECT_EQ(h.messageBoxes().size(), boxes + 1) << "one press, one save";
      if (h.messageBoxes().size() != boxes + 1) continue;
      const std::string& text = h.messageBoxes().back().text;
      EXPECT_EQ(text.rfind("Set to the default\n", 0), 0u) << text;
      EXPECT_TRUE(EndsWith(text, std::string("\\") + t.file)) << text;
      EXPECT_TRUE(fs::is_regular_file(file)) << "the file was written";
    }
    h.deselectTool();
  }
}

TEST(SetDefaultPress, TheTableCoversEveryToolButTheFittingTool) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  std::set<int32_t> listed;
  for (const PanelTool& t : kTools) listed.insert(t.pluginId);
  for (const host::Registration& r : module.h.registrations()) {
    if (r.type != host::Registration::Type::Tool) continue;
    SCOPED_TRACE(r.name);
    EXPECT_EQ(listed.count(r.pluginId), r.pluginId == PluginId_PrimitiveFit ? 0u : 1u);
  }
  // The fitting tool's panel has no "Set Default:".
  ASSERT_TRUE(module.h.selectTool(PluginId_PrimitiveFit));
  host::Panel panel(module.h);
  panel.build();
  EXPECT_TRUE(panel.hidden(kSetDefault));
  module.h.deselectTool();
}

}  // namespace
