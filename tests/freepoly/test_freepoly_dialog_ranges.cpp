// The free polygon tool's windows keep each setting that its panel also
// shows within the panel's range: a typed value outside it is stored as
// the nearest value inside, the window shows the value stored, and the
// next tool to use the setting finds that value. The snap radius also
// comes back from the host's snap settings within its range, whatever
// they hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/dialogs.h"
#include "host/panel.h"
#include "hostapi/values.h"
#include "support/freepoly_support.h"

namespace {

/// A gadget's number as the window shows it.
double Shown(const host::GadgetInfo& g) {
  if (const auto* d = std::get_if<double>(&g.value)) return *d;
  if (const auto* i = std::get_if<int32_t>(&g.value)) return *i;
  ADD_FAILURE() << "gadget " << g.id << " shows no number";
  return std::nan("");
}

enum class Window { Snap, Option, OffsetY };

class FreePolyDialogRanges : public mvtest::FreePolyScene {
 protected:
  HVec3 at(const Vector3& p) { return host::views::worldToScreen(view_, ToHost(p)); }

  /// Holds the HUD qualifier at the origin and drags from the HUD centre:
  /// to the right the snap window opens, to the left the option window.
  void openWindow(Window w) {
    events_.qualifiers(QualifierAngleSnap);
    hover({0, 0, 0});
    hover({0, 0, 0});
    const HVec3 c = at(state().AxisHudCenter);
    host::Gesture g;
    g.steps = {host::GestureStep::by(w == Window::Snap ? 70 : -70, 0)};
    events_.press(c.x, c.y, g);
    ASSERT_TRUE(dialogs_.shown(PluginId_FreePolygon).has_value());
  }
  /// Lets the qualifier go: the next hover closes the window (and pushes
  /// the snap settings the window changed to the host).
  void closeWindow() {
    events_.qualifiers(0);
    hover({0, 0, 0});
    hover({0, 0, 0});
  }
  /// Types `typed` into the gadget of the window; the window's record of
  /// the gadget afterwards.
  std::optional<host::GadgetInfo> type(Window w, int32_t gadget, const std::string& typed) {
    if (w == Window::OffsetY) {
      // The Y tip of the HUD runs the offset entry, a modal dialog.
      events_.qualifiers(QualifierAngleSnap);
      hover({0, 0, 0});
      hover({0, 0, 0});
      const HVec3 tip = at(state().AxisTipPoints[1]);
      events_.hover(tip.x, tip.y);
      dialogs_.queueModal({host::ModalAction::set(gadget, typed)});
      events_.press(tip.x, tip.y);
      EXPECT_EQ(dialogs_.pendingModalScripts(), 0u);
      return lastGadget(gadget);
    }
    openWindow(w);
    EXPECT_TRUE(dialogs_.set(gadget, typed));
    return dialogs_.gadget(gadget);
  }
  std::optional<host::GadgetInfo> lastGadget(int32_t id) { return mvtest::LastGadget(dialogs_, id); }

  host::Dialogs dialogs_{host_};
};

// Each row types one value into one gadget that writes a setting the panel
// shows, and checks what is stored, what the window shows, and what the
// next tool that has the setting holds: for the snap radius, which reaches
// every tool through the host's snap settings, the cube; for the free
// polygon's own settings, the free polygon selected again.
TEST_F(FreePolyDialogRanges, ATypedValueIsKeptWithinThePanelsRangeAndShownAsKept) {
  constexpr double kPi = 3.141592653589793;
  constexpr double kDegree = kPi / 180.0;
  struct Row {
    Window window;
    int32_t gadget;
    int32_t setting;
    const char* typed;
    double kept;   ///< stored in the tool's settings
    double shown;  ///< in the window's field
  };
  const Row rows[] = {
      // The snap radius: 1 to 100 pixels.
      {Window::Snap, ToolSnapRadius, ToolSnapRadius, "0", 1, 1},
      {Window::Snap, ToolSnapRadius, ToolSnapRadius, "-7", 1, 1},
      {Window::Snap, ToolSnapRadius, ToolSnapRadius, "1", 1, 1},
      {Window::Snap, ToolSnapRadius, ToolSnapRadius, "37", 37, 37},
      {Window::Snap, ToolSnapRadius, ToolSnapRadius, "100", 100, 100},
      {Window::Snap, ToolSnapRadius, ToolSnapRadius, "101", 100, 100},
      {Window::Snap, ToolSnapRadius, ToolSnapRadius, "2000000", 100, 100},
      {Window::Snap, ToolSnapRadius, ToolSnapRadius, "2147483647", 100, 100},
      {Window::Snap, ToolSnapRadius, ToolSnapRadius, "1e12", 100, 100},
      {Window::Snap, ToolSnapRadius, ToolSnapRadius, "12.9", 12, 12},
      {Window::Snap, ToolSnapRadius, ToolSnapRadius, "1e308", 100, 100},
      {Window::Snap, ToolSnapRadius, ToolSnapRadius, "-1e308", 1, 1},
      // The arc subdivision: 2 to 1000.
      {Window::Option, ArcSubdivision, ArcSubdivision, "1", 2, 2},
      {Window::Option, ArcSubdivision, ArcSubdivision, "500", 500, 500},
      {Window::Option, ArcSubdivision, ArcSubdivision, "1001", 1000, 1000},
      {Window::Option, ArcSubdivision, ArcSubdivision, "2147483647", 1000, 1000},
      {Window::Option, ArcSubdivision, ArcSubdivision, "1e308", 1000, 1000},
      {Window::Option, ArcSubdivision, ArcSubdivision, "-1e308", 2, 2},
      // Width and distance: at least 0.
      {Window::Option, StripWidth, StripWidth, "-5", 0, 0},
      {Window::Option, StripWidth, StripWidth, "60", 60, 60},
      {Window::Option, DistanceValue, DistanceValue, "-1", 0, 0},
      {Window::Option, DistanceValue, DistanceValue, "250", 250, 250},
      {Window::Option, StripWidth, StripWidth, "1e308", 1e308, 1e308},
      {Window::Option, StripWidth, StripWidth, "-1e308", 0, 0},
      {Window::Option, DistanceValue, DistanceValue, "1e308", 1e308, 1e308},
      {Window::Option, DistanceValue, DistanceValue, "-1e308", 0, 0},
      // The angle step, typed in degrees and held in radians: at least 0.
      {Window::Option, AngleValue, AngleValue, "-15", 0, 0},
      {Window::Option, AngleValue, AngleValue, "15", 15 * kDegree, 15},
      // Degrees whose product with pi overflows still make a finite step.
      {Window::Option, AngleValue, AngleValue, "1e308", 1e308 / 180.0 * kPi, 1e308},
      {Window::Option, AngleValue, AngleValue, "1.7976931348623157e308", 1.7976931348623157e308 / 180.0 * kPi,
       1.7976931348623157e308},
      {Window::Option, AngleValue, AngleValue, "-1e308", 0, 0},
      // The offsets have no bound in the panel: any finite value stays.
      {Window::OffsetY, 3140, OffsetY, "-1e300", -1e300, -1e300},
      {Window::OffsetY, 3140, OffsetY, "1e308", 1e308, 1e308},
      {Window::OffsetY, 3140, OffsetY, "-1e308", -1e308, -1e308},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("gadget ") + std::to_string(r.gadget) + " typed " + r.typed);
    // The outline mode enables the width.
    select(PolygonModeOutline, ShapeTypePlane);
    for (int32_t id : {OffsetXEnable, OffsetYEnable, OffsetZEnable}) Cfg_SetBool(settings(), id, true);
    const std::optional<host::GadgetInfo> g = type(r.window, r.gadget, r.typed);
    ASSERT_TRUE(g.has_value());
    EXPECT_DOUBLE_EQ(Cfg_GetFloat(settings(), r.setting, -99), r.kept) << "stored";
    EXPECT_DOUBLE_EQ(Shown(*g), r.shown) << "shown";
    closeWindow();

    const int32_t next = r.setting == ToolSnapRadius ? PluginId_Cube : PluginId_FreePolygon;
    ASSERT_TRUE(host_.selectTool(PluginId_Cube));
    if (next == PluginId_FreePolygon) {
      ASSERT_TRUE(host_.selectTool(PluginId_FreePolygon));
    }
    EXPECT_DOUBLE_EQ(Cfg_GetFloat(host_.toolSettings(next), r.setting, -99), r.kept) << "the next tool's value";
  }
}

// The option window shows the stored angle step in degrees each time it
// opens, a step whose degrees would overflow on the way there included:
// radians times 180 passes the largest double well before the degrees do.
TEST_F(FreePolyDialogRanges, TheOptionWindowShowsAHugeAngleStepAgainInDegrees) {
  for (const double degrees : {15.0, 1e308, 1.7976931348623157e308}) {
    SCOPED_TRACE(degrees);
    select(PolygonModePlane, ShapeTypePlane);
    Cfg_SetFloat(settings(), AngleValue, degrees / 180.0 * 3.141592653589793);
    openWindow(Window::Option);
    const std::optional<host::GadgetInfo> g = dialogs_.gadget(AngleValue);
    ASSERT_TRUE(g.has_value());
    EXPECT_NEAR(Shown(*g), degrees, degrees * 1e-15);
    closeWindow();
  }
}

// A radius outside the panel's range in the host's snap settings, put there
// by any means, reaches no tool: each takes the nearest value inside, and
// the snap window shows it.
TEST_F(FreePolyDialogRanges, TheHostsSnapRadiusIsTakenAsTheNearestInsideThePanelsRange) {
  const struct {
    double host;
    int32_t taken;
  } rows[] = {{0, 1}, {-3, 1}, {55, 55}, {101, 100}, {2e6, 100}, {1e300, 100}, {HUGE_VAL, 100}, {-HUGE_VAL, 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.host);
    host_.deselectTool();
    {
      hostapi::Settings snap;
      Snap_CopySettings(doc_, -1, snap.get());
      Cfg_SetFloat(snap.get(), hostapi::SnapSetting_Radius, r.host);
      Snap_StoreSettings(doc_, snap.get(), -1);
    }
    ASSERT_TRUE(host_.selectTool(PluginId_Cube));
    EXPECT_EQ(Cfg_GetInt(host_.toolSettings(PluginId_Cube), ToolSnapRadius, -99), r.taken) << "the cube";
    host_.deselectTool();
    select(PolygonModePlane, ShapeTypePlane);
    EXPECT_EQ(Cfg_GetInt(settings(), ToolSnapRadius, -99), r.taken) << "the free polygon";
    openWindow(Window::Snap);
    const std::optional<host::GadgetInfo> g = dialogs_.gadget(ToolSnapRadius);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(Shown(*g), r.taken) << "the snap window";
    EXPECT_EQ(g->min, 1);
    EXPECT_EQ(g->max, 100);
    closeWindow();
  }
}

}  // namespace
