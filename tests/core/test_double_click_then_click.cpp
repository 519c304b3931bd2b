// A double click in a drag tool, then clicks: the double click's second
// press comes at the first press's pixel with no hover between, so the
// running stage has built no shape yet. That press takes its stage at its
// own pixel first, as a hover there would, and then presses: it makes what
// a hover and a press at that pixel make (a stage of no size, which some
// tools take and some refuse), never the frame, size and position a reset
// leaves behind (on a fresh tool a shape of no size at the world's origin,
// after an earlier object a copy of it), nor a next stage started from
// them. After the double click each click makes what the view's last
// preview showed, and nothing where none was drawn. The table runs every sequence of the tools on the drag engine
// whose clicks reach such a stage: the flat tools (plane, single polygon,
// disc, relief) and solids (cube, cone) in their short, long and centre
// drags. Each row first makes one object by plain clicks elsewhere, so a
// press that took the last sequence's shape would copy it. A triple click
// (the double click and one more press, no hover) also reaches the stage
// after the long sequence's first edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/mvids.h"
#include "geom/mesh.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "support/mesh_checks.h"
#include "support/solid_road.h"

namespace {

constexpr int32_t kSnapEnable = 2021;
constexpr int32_t kReliefImage = 3231;
/// Points reach the tools through the view's pixels.
constexpr double kTol = 1e-5;

HVec3 Apply(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x, m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}

struct Row {
  const char* name;
  int32_t tool;
  int32_t type;
  int32_t dragMode;
  int32_t clickMode;
  /// The clicks of a whole sequence (world points on the ground plane, the
  /// height clicks above it).
  std::vector<HVec3> clicks;
  /// Presses, with no hover between, at the first click: 2 a double
  /// click, 3 a triple click.
  int presses = 2;
  /// The relief previews the box its relief fills, not the relief's own
  /// points: only its place is compared.
  bool pointsCompared = true;
};

constexpr int32_t kFree = DragModeFree, kCentre = DragModeCenter, kShort = ClickModeShort, kLong = ClickModeLong;
const std::vector<HVec3> kFlatShort{{-80, 0, -40}, {120, 0, 60}};
const std::vector<HVec3> kFlatLong{{-80, 0, -40}, {120, 0, -40}, {120, 0, 60}};
const std::vector<HVec3> kFlatCentre{{20, 0, 10}, {110, 0, 10}, {60, 0, 10}};
const std::vector<HVec3> kSolidShort{{-80, 0, -40}, {120, 0, 60}, {120, 70, 60}};
const std::vector<HVec3> kSolidLong{{-80, 0, -40}, {120, 0, -40}, {120, 0, 60}, {120, 70, 60}};
const std::vector<HVec3> kSolidCentre{{20, 0, 10}, {110, 0, 10}, {140, 60, 30}};

std::vector<Row> Rows() {
  using namespace hostapi;
  return {
      {"disc free short", PluginId_Disc, HostObj_Disc, kFree, kShort, kFlatShort},
      {"disc free long", PluginId_Disc, HostObj_Disc, kFree, kLong, kFlatLong},
      {"disc free long, triple click", PluginId_Disc, HostObj_Disc, kFree, kLong, kFlatLong, 3},
      {"disc centre", PluginId_Disc, HostObj_Disc, kCentre, kShort, kFlatCentre},
      {"disc centre, triple click", PluginId_Disc, HostObj_Disc, kCentre, kShort, kFlatCentre, 3},
      {"plane free short", PluginId_Plane, HostObj_Plane, kFree, kShort, kFlatShort},
      {"plane free long, triple click", PluginId_Plane, HostObj_Plane, kFree, kLong, kFlatLong, 3},
      {"plane centre", PluginId_Plane, HostObj_Plane, kCentre, kShort, kFlatShort},
      {"single polygon free short", PluginId_SinglePolygon, HostObj_SinglePolygon, kFree, kShort, kFlatShort},
      {"single polygon centre", PluginId_SinglePolygon, HostObj_SinglePolygon, kCentre, kShort, kFlatShort},
      {"relief free short", PluginId_Relief, HostObj_Relief, kFree, kShort, kSolidShort, 2, false},
      {"relief free long, triple click", PluginId_Relief, HostObj_Relief, kFree, kLong, kSolidLong, 3, false},
      {"cube free short", PluginId_Cube, HostObj_Cube, kFree, kShort, kSolidShort},
      {"cube free long, triple click", PluginId_Cube, HostObj_Cube, kFree, kLong, kSolidLong, 3},
      {"cube centre", PluginId_Cube, HostObj_Cube, kCentre, kShort, kSolidCentre},
      {"cone free short", PluginId_Cone, HostObj_Cone, kFree, kShort, kSolidShort},
      {"cone centre", PluginId_Cone, HostObj_Cone, kCentre, kShort, kSolidCentre},
  };
}

class DoubleClickThenClick : public mvtest::SolidToolRoad {
 protected:
  /// What the presses at the first point make when each comes after a
  /// hover at its pixel: the objects of the row's type (their points) and
  /// the stage, on a cleared scene with the earlier object.
  struct Twin {
    std::vector<std::vector<HVec3>> objects;
    ClickStage stage = ClickIdle;
    HVec3 base{};
  };
  Twin hoveredTwin(const Row& row, const HVec3& away) {
    clearScene();
    start(row);
    for (const HVec3& c : row.clicks) click({c.x + away.x, c.y, c.z + away.z});
    const HVec3 first = screen(row.clicks[0]);
    for (int i = 0; i < row.presses; ++i) {
      events_.hover(first.x, first.y);
      events_.press(first.x, first.y, {}, i == 1);
    }
    Twin twin;
    for (HNode* n : ofType(row.type)) twin.objects.push_back(worldPoints(n));
    twin.stage = state().ClickState;
    twin.base = ToHost(state().BasePoint);
    return twin;
  }
  void start(const Row& row) {
    select(row.tool, row.dragMode, row.clickMode);
    // Nothing to snap to: the clicks land on the plane where they point.
    Cfg_SetBool(settings(), kSnapEnable, false);
    if (row.tool == PluginId_Relief) Cfg_SetText(settings(), kReliefImage, hostapi::Text("hills.png").get());
  }
  /// The points the view's last pass drew as polygon objects, in world space.
  std::vector<HVec3> previewAt(const HVec3& world) {
    hover(world);
    events_.redraw();
    std::vector<HVec3> out;
    for (const host::views::DrawEntry& e : host::views::entries(view_, "polygonObject"))
      out.insert(out.end(), e.worldPoints.begin(), e.worldPoints.end());
    return out;
  }
  static std::vector<HVec3> worldPoints(HNode* n) {
    std::vector<HVec3> out;
    host::MeshRef ref;
    if (host::objectMesh(&host::objectOf(n), ref))
      for (const HVec3& p : *ref.points) out.push_back(Apply(ref.world, p));
    return out;
  }
};

TEST_F(DoubleClickThenClick, EachClickMakesWhatThePreviewShowedOrNothing) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    // An earlier object, away from the double click: its shape is what a
    // reset leaves in the tool.
    const HVec3 away{-400, 0, -400};
    const Twin twin = hoveredTwin(row, away);
    clearScene();
    start(row);
    for (const HVec3& c : row.clicks) click({c.x + away.x, c.y, c.z + away.z});
    ASSERT_EQ(ofType(row.type).size(), 1u) << "the earlier object";
    HNode* const earlier = ofType(row.type)[0];

    // The double (or triple) click at the first point: a hover, then the
    // presses at one pixel.
    const HVec3 first = screen(row.clicks[0]);
    events_.hover(first.x, first.y);
    for (int i = 0; i < row.presses; ++i) events_.press(first.x, first.y, {}, i == 1);
    // The presses make what a hover and a press at their pixel make.
    ASSERT_EQ(ofType(row.type).size(), twin.objects.size()) << "made by the double click itself";
    for (size_t k = 0; k < twin.objects.size(); ++k)
      mvtest::ExpectSamePoints(worldPoints(ofType(row.type)[k]), twin.objects[k], kTol);
    EXPECT_EQ(state().ClickState, twin.stage);
    // A press that took a stage of no size leaves the next click's stage
    // another than the sequence's second; the stage's own clicks follow.
    const bool oneStage = twin.objects.size() == 1 && twin.stage == ClickFirstPointTaken;

    // Then the rest of the sequence by hovers and clicks: the object comes
    // at the last one, as the preview before it shows.
    size_t made = ofType(row.type).size();
    for (size_t i = 1; i < row.clicks.size(); ++i) {
      const std::vector<HNode*> before = ofType(row.type);
      const std::vector<HVec3> preview = previewAt(row.clicks[i]);
      click(row.clicks[i]);
      const std::vector<HNode*> all = ofType(row.type);
      if (all.size() == made) continue;
      ASSERT_EQ(all.size(), made + 1);
      if (oneStage) {
        EXPECT_EQ(i + 1, row.clicks.size()) << "made before the sequence's last click";
      }
      HNode* n = all[0] == earlier ? all[1] : all[0];
      for (HNode* other : all)
        if (other != earlier && std::find(before.begin(), before.end(), other) == before.end()) n = other;
      if (row.pointsCompared) {
        mvtest::ExpectSamePoints(preview, worldPoints(n), kTol);
      } else {
        EXPECT_FALSE(preview.empty()) << "made with no preview drawn";
        const HVec3 at = Obj_GetGlobalMatrix(n).off;
        const HVec3 a = row.clicks[0], b = row.clicks[i];
        EXPECT_GE(at.x, std::min(a.x, b.x) - kTol);
        EXPECT_LE(at.x, std::max(a.x, b.x) + kTol);
        EXPECT_GE(at.z, std::min(a.z, b.z) - kTol);
        EXPECT_LE(at.z, std::max(a.z, b.z) + kTol);
      }
      made = all.size();
    }
    if (oneStage) {
      EXPECT_EQ(ofType(row.type).size(), 2u) << "one object after the double click's sequence";
    }
  }
}

// A double click's first press takes the first point; its second press, on
// that point, makes what a hover there and a press make: in the long
// sequence too, whose first edge would have no direction.
TEST_F(DoubleClickThenClick, TheFirstPressTakesTheFirstPointAndTheSecondIsAHoveredPressThere) {
  for (Row row : Rows()) {
    SCOPED_TRACE(row.name);
    row.presses = 2;
    const Twin twin = hoveredTwin(row, {-400, 0, -400});
    clearScene();
    start(row);
    for (const HVec3& c : row.clicks) click({c.x - 400, c.y, c.z - 400});
    const HVec3 first = screen(row.clicks[0]);
    events_.hover(first.x, first.y);
    events_.doubleClick(first.x, first.y);
    EXPECT_EQ(ofType(row.type).size(), twin.objects.size());
    EXPECT_EQ(state().ClickState, twin.stage);
    if (twin.stage != ClickIdle) mvtest::ExpectVec(ToHost(state().BasePoint), row.clicks[0], kTol);
  }
}

}  // namespace
