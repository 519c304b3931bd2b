// Combining by boolean with a scaled target: the new object goes into the
// boolean 0.001 larger on each axis of its own world scale, so the target's
// scale does not scale the nudge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "core/mvids.h"
#include "host/events.h"
#include "host/modelling.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "session.h"
#include "support/host_fixture.h"

namespace {

HVec3 Apply(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x,
          m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}

class CombineBooleanNudge : public mvtest::LoadedModule {
 protected:
  /// A 100 x 100 quad on the XZ plane of its frame, selected.
  HNode* AddTarget(const HMat& world) {
    host::NodeBody* t = host::newObject(hostapi::HostObj_Polygon);
    t->name = "Floor";
    t->points = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
    t->polygons = {{0, 3, 2, 1}};
    host::insertTopLevel(&host::docOf(doc_), t, nullptr);
    host::setGlobalMatrix(t, world);
    HNode* h = host::handleOf<HNode>(t);
    host::SceneQuery(host_).select(h);
    return h;
  }

  void Click(HVec3 world) {
    const HVec3 s = host::views::worldToScreen(view_, world);
    events_.hover(s.x, s.y);
    events_.press(s.x, s.y);
  }

  host::Events events_{host_};
};

TEST_F(CombineBooleanNudge, TheNudgeIsTheNewObjectsOwnWorldScaleWhateverTheTargetsScale) {
  const struct {
    const char* name;
    double targetScale;
  } cases[] = {{"unscaled target", 1.0}, {"target scaled 2", 2.0}, {"target scaled 0.5", 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host::resetSessionDocument();
    doc_ = host_.document();
    view_ = host_.activeView();
    const double k = c.targetScale;
    // Away from the cube's clicks, so that nothing snaps to it.
    const HMat targetWorld{{400, 0, 400}, {k, 0, 0}, {0, k, 0}, {0, 0, k}};
    AddTarget(targetWorld);
    ASSERT_TRUE(host_.selectTool(PluginId_Cube));
    HSettings* s = host_.toolSettings(PluginId_Cube);
    Cfg_SetInt(s, ToolDragMode, DragModeFree);
    Cfg_SetInt(s, ToolClickMode, ClickModeShort);
    Cfg_SetBool(s, ToolPresetSize, false);
    Cfg_SetInt(s, ToolCombineMode, CombineModeBoolType0);

    // A cube from (-100, 0, -50) to (200, 80, 150): centre (50, 40, 50).
    Click({-100, 0, -50});
    Click({200, 0, 150});
    events_.qualifiers(QualifierCombine);
    Click({200, 80, 150});
    events_.qualifiers(0);

    host::SceneQuery q(host_);
    const auto top = q.topLevel();
    ASSERT_EQ(top.size(), 1u);
    HNode* r = top[0];
    ASSERT_TRUE(host::approximateBoolean(r).has_value());
    const auto pts = q.points(r);
    ASSERT_GT(pts.size(), 4u);
    HVec3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (size_t i = 4; i < pts.size(); ++i) {
      const HVec3 w = Apply(q.globalMatrix(r), pts[i]);
      lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
      hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
    // 1.001 of the cube's own size about its centre, on every axis.
    EXPECT_NEAR(hi.x, 50 + 150 * 1.001, 1e-6);
    EXPECT_NEAR(lo.x, 50 - 150 * 1.001, 1e-6);
    EXPECT_NEAR(hi.y, 40 + 40 * 1.001, 1e-6);
    EXPECT_NEAR(hi.z, 50 + 100 * 1.001, 1e-6);
    host_.deselectTool();
  }
}

}  // namespace
