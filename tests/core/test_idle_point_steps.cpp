// The point a tool takes before its first click, end to end through runner
// sessions in the stand-in host:
//   - in plane mode Surface, a hover that leaves a face keeps what the host
//     snapped to (a vertex stays the vertex), and a hover that snaps to
//     nothing, or onto the work plane, lies on the base plane under the
//     pointer, not on the plane of the face it left; in the drag engine,
//     the camera/light and the free polygon, which each take their idle
//     point in their own code;
//   - a preset held by qualifier 4 stays where the last free hover put it:
//     a held hover elsewhere moves neither the preview nor the object the
//     click makes;
//   - the picked height's base is drawn flat on the plane at the pointer,
//     not lifted by the preset's own lift (the height is picked from there).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../runner/session.h"
#include "core/mvids.h"
#include "core/mvtool.h"
#include "freepoly/mvfreepoly.h"
#include "host/events.h"
#include "host/host.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "placement/mvcl.h"
#include "support/host_run.h"
#include "support/settings_support.h"
#include "support/session_text.h"

namespace {

constexpr const char* kView = "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n";
/// A box whose top face is y = 100, top corner (250, 100, 250).
constexpr const char* kBox = "scene add polygon name Box at 200 50 200 size 100 100 100\n";
constexpr const char* kTopFace = "@195,100,205";
const HVec3 kVertex{250, 100, 250};
/// On the ground, away from the box, on the grid's lines.
const HVec3 kGround{-300, 0, -100};

/// Points that went through the view's pixels and back.
constexpr double kTol = 1e-6;

using mvtest::At;

using mvtest::HostRun;

void ExpectPoint(const HVec3& got, const HVec3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, kTol) << what << " x";
  EXPECT_NEAR(got.y, want.y, kTol) << what << " y";
  EXPECT_NEAR(got.z, want.z, kTol) << what << " z";
}

// ===== Plane mode Surface ===================================================

TEST(IdlePointSteps, InPlaneModeSurfaceAHoverOffAFaceKeepsItsSnapOrLiesOnTheBasePlaneUnderThePointer) {
  const struct {
    const char* name;
    int32_t tool;
  } tools[] = {
      {"the drag engine (cube)", PluginId_Cube},
      {"the camera/light", PluginId_CameraLight},
      {"the free polygon", PluginId_FreePolygon},
  };
  const struct {
    const char* name;
    HVec3 to;
  } moves[] = {
      {"a hover on the face, then on a vertex: the vertex", kVertex},
      {"a hover on the face, then off the object: the base plane under the pointer", kGround},
  };
  // Snapping onto the work plane too: the host snaps onto the document's
  // work-plane object, which holds the plane of the face the pointer
  // leaves until the tool takes the plane under the pointer now.
  for (const bool onWorkPlane : {false, true})
    for (const auto& tool : tools)
      for (const auto& move : moves) {
        SCOPED_TRACE(std::string(tool.name) + ", " + move.name +
                     (onWorkPlane ? ", snapping onto the work plane" : ""));
        // A row that fails stops itself only (a refused line is a failure
        // of its own).
        HostRun run;
        EXPECT_TRUE(run.loaded());
        if (!run.loaded() || !run.play(std::string(kView) + kBox)) continue;
        // Snapping on vertices, edges and faces within 4 pixels, plane mode
        // Surface.
        if (!run.play("tool " + std::to_string(tool.tool) +
                      "\nset 2021 true\nset 2022 true\nset 2023 true\nset 2024 true\nset 2040 " +
                      (onWorkPlane ? "true" : "false") + "\nset 2033 4\nset 2000 2005\n"))
          continue;
        if (tool.tool == PluginId_Cube) {
          HSettings* s = run.settings(tool.tool);
          Cfg_SetInt(s, ToolDragMode, DragModeFree);
          Cfg_SetInt(s, ToolClickMode, ClickModeShort);
          Cfg_SetBool(s, ToolPresetSize, false);
        }
        if (!run.play(std::string("hover ") + kTopFace + "\nhover " + At(move.to) + "\n")) continue;
        HVec3 point{};
        switch (tool.tool) {
          case PluginId_Cube:
            point = ToHost(mvtest::StateOf(mvtest::DragTool(run.host(), tool.tool)).SnappedPoint);
            break;
          case PluginId_CameraLight:
            point = ToHost(static_cast<MVcl*>(run.host().tool(tool.tool))->State().SnappedPoint);
            break;
          default:
            point = ToHost(static_cast<MVfreeP*>(run.host().tool(tool.tool))->State().CursorPoint);
            break;
        }
        ExpectPoint(point, move.to, "the tool's point");
      }
}

// ===== A held preset ========================================================

TEST(IdlePointSteps, AHeldHoverLeavesThePresetWhereTheLastFreeHoverPutIt) {
  // Tools whose preset qualifier 4 holds (the click mode decides their
  // sequence first), each placed by its preset at a press.
  const struct {
    const char* name;
    int32_t tool;
  } tools[] = {
      {"sphere", PluginId_Sphere},
      {"torus", PluginId_Torus},
      {"plane", PluginId_Plane},
  };
  const HVec3 first{60, 0, -40}, second{-150, 0, 90};
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.name);
    // What a press at the first point makes after a free hover there, and
    // the preview the hover draws.
    const auto play = [&](bool held, std::vector<host::views::DrawEntry>& preview) {
      HostRun run;
      nlohmann::json made;
      EXPECT_TRUE(run.loaded());
      if (!run.loaded() || !run.play(std::string(kView) + "tool " + std::to_string(tool.tool) + "\n")) return made;
      HSettings* s = run.settings(tool.tool);
      Cfg_SetBool(s, ToolSnapEnable, false);
      Cfg_SetInt(s, ToolDragMode, DragModeCenter);
      Cfg_SetInt(s, ToolClickMode, ClickModeShort);
      Cfg_SetBool(s, ToolPresetSize, true);
      const size_t before = run.objects().size();
      std::string lines = "hover " + At(first) + "\n";
      if (held) lines += "qualifier height\nhover " + At(second) + "\n";
      if (!run.play(lines)) return made;
      run.redraw();
      preview = run.previews();
      if (!run.play("press " + At(held ? second : first) + "\nqualifier none\n")) return made;
      const nlohmann::json all = run.objects();
      if (all.size() != before + 1) {
        ADD_FAILURE() << "the press made " << all.size() - before << " objects";
        return made;
      }
      return all.back();
    };
    std::vector<host::views::DrawEntry> wantPreview, gotPreview;
    const nlohmann::json want = play(false, wantPreview);
    const nlohmann::json got = play(true, gotPreview);
    EXPECT_FALSE(want.is_null());
    EXPECT_FALSE(got.is_null());
    EXPECT_EQ(got, want) << "the held press makes what a press at the first point makes";
    EXPECT_FALSE(wantPreview.empty()) << "a preset preview drawn";
    EXPECT_EQ(gotPreview.size(), wantPreview.size());
    for (size_t i = 0; i < std::min(wantPreview.size(), gotPreview.size()); ++i)
      ExpectPoint(gotPreview[i].matrix.off, wantPreview[i].matrix.off, "the held preview's place");
  }
}

// ===== The picked height's base =============================================

TEST(IdlePointSteps, ThePickedHeightsBaseIsDrawnFlatOnThePlaneAtThePointer) {
  // Each tool with a preset that stands on the plane by a lift: the base
  // of its picked height lies in the plane, at the pointer.
  const struct {
    const char* name;
    int32_t tool;
    int32_t pickHeight;
  } tools[] = {
      {"cube", PluginId_Cube, CubePickHeightFlag},
      {"cylinder", PluginId_Cylinder, 3140},
      {"pyramid", PluginId_Pyramid, 3199},
  };
  const HVec3 at{60, 0, -40};
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.name);
    // A row that fails stops itself only (a refused line is a failure of
    // its own).
    HostRun run;
    EXPECT_TRUE(run.loaded());
    if (!run.loaded() || !run.play(std::string(kView) + "tool " + std::to_string(tool.tool) + "\n")) continue;
    HSettings* s = run.settings(tool.tool);
    Cfg_SetBool(s, ToolSnapEnable, false);
    Cfg_SetInt(s, ToolDragMode, DragModeCenter);
    Cfg_SetInt(s, ToolClickMode, ClickModeShort);
    Cfg_SetBool(s, ToolPresetSize, true);
    Cfg_SetBool(s, tool.pickHeight, true);
    if (!run.play("hover " + At(at) + "\n")) continue;
    run.redraw();
    const std::vector<host::views::DrawEntry> drawn = run.previews();
    EXPECT_EQ(drawn.size(), 1u) << "the base drawn";
    if (drawn.empty()) continue;
    ExpectPoint(drawn[0].matrix.off, at, "the base's place");
    EXPECT_FALSE(drawn[0].worldPoints.empty());
    for (const HVec3& p : drawn[0].worldPoints) EXPECT_NEAR(p.y, 0.0, kTol) << "a point of the base off the plane";
  }
}

}  // namespace
