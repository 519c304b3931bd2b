// The instance of a reference with scaled axes, alone or with a child,
// turned or not, mirrored or not: the size the tool measures and the
// instance it makes are in the space the instance's scale acts on, the
// reference's own coordinates. A hierarchy is measured from one snapshot
// joined in world space, where the reference's own scale (and a turned
// child's turn) must not count. Measuring drops the reference's turn and
// keeps its mirroring: an unturned mirrored reference is left exactly as it
// was, and a turned mirrored one comes upright still mirrored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "geom/mesh.h"
#include "geom/vecmath.h"
#include "scene/scene.h"
#include "support/placement_road.h"

namespace {

using namespace placementroad;

/// Compared in world space; the clicks reach the tool through the view's
/// pixels, which leave a few millionths of a unit on the click points.
constexpr double kPointTol = 1e-5;

const double kHalfRoot2 = std::sqrt(0.5);

/// A reference's child, placed in the reference's own coordinates.
enum class Child { None, Inside, TurnedScaledOutside };

struct Row {
  const char* name;
  HVec3 scale;  ///< the reference's axes, signed: (-1, 1, 1) is mirrored on x
  Child child;
  HVec3 measured;  ///< the reference's own extent of the whole hierarchy
  bool turned = false;  ///< the scaled axes turned by kTurn
  /// The reference's axes once measured, signed (its frame's diagonal; the
  /// other entries 0); (0, 0, 0): not checked. An unturned mirrored
  /// reference keeps its frame to the bit.
  HVec3 upright = {0, 0, 0};
};

/// A turn about x by 0.5, then about y by 0.7: no axis stays on its own.
const HMat kTurn{{0, 0, 0},
                 {std::cos(0.7), 0, -std::sin(0.7)},
                 {std::sin(0.5) * std::sin(0.7), std::cos(0.5), std::sin(0.5) * std::cos(0.7)},
                 {std::cos(0.5) * std::sin(0.7), -std::sin(0.5), std::cos(0.5) * std::cos(0.7)}};

/// The reference: a box from (0, 0, 0) to (100, 100, 100) at (900, 0, 400).
/// The inside child is a 20-unit box at (50, 50, 50). The outside one is
/// the same box scaled by 3 along its x, turned 45 degrees about y and put
/// at (100, 110, 50): in the reference's coordinates it spans
/// 100 +- 20 sqrt 2 across x and z and 100..120 up, so the hierarchy
/// reaches 100 + 20 sqrt 2 along x and 120 up.
const Row kRows[] = {
    {"scaled (2, 1, 1)", {2, 1, 1}, Child::None, {100, 100, 100}},
    {"scaled (2, 1, 1), a child inside", {2, 1, 1}, Child::Inside, {100, 100, 100}},
    {"scaled (2, 1, 0.5)", {2, 1, 0.5}, Child::None, {100, 100, 100}},
    {"scaled (2, 1, 0.5), a child inside", {2, 1, 0.5}, Child::Inside, {100, 100, 100}},
    {"scaled (2, 1, 0.5), a turned, scaled child sticking out", {2, 1, 0.5}, Child::TurnedScaledOutside,
     {100 + 40 * kHalfRoot2, 120, 100}},
    // The box lies on the reference's positive side of its axis, so a
    // mirror put back (or taken away) moves it across the axis: at
    // (900, 0, 400) scaled (-1, 1, 1) it spans x 800..900, unmirrored
    // 900..1000.
    {"mirrored on x (-1, 1, 1)", {-1, 1, 1}, Child::None, {100, 100, 100}, false, {-1, 1, 1}},
    {"mirrored on y, scaled (2, -1, 0.5), a child inside", {2, -1, 0.5}, Child::Inside, {100, 100, 100}, false,
     {2, -1, 0.5}},
    {"mirrored on three axes (-2, -1, -0.5)", {-2, -1, -0.5}, Child::None, {100, 100, 100}, false,
     {-2, -1, -0.5}},
    {"turned, scaled (2, 1, 0.5)", {2, 1, 0.5}, Child::None, {100, 100, 100}, true, {2, 1, 0.5}},
    {"turned, mirrored on x (-1, 1, 1)", {-1, 1, 1}, Child::None, {100, 100, 100}, true, {-1, 1, 1}},
    {"turned, mirrored on z (2, 1, -0.5), a turned, scaled child sticking out", {2, 1, -0.5},
     Child::TurnedScaledOutside, {100 + 40 * kHalfRoot2, 120, 100}, true, {2, 1, -0.5}},
    // Not mirrored (a half turn about z): it comes upright like any turned one.
    {"half turned, scaled (-1, -1, 1)", {-1, -1, 1}, Child::None, {100, 100, 100}, false, {1, 1, 1}},
};

/// How the instance is made; `size` is what it must show.
enum class Mode { Free, Centre, Preset };
const struct {
  const char* name;
  Mode mode;
} kModes[] = {{"free drag", Mode::Free}, {"centre drag", Mode::Centre}, {"preset", Mode::Preset}};

/// The free drag's box: 200 x 50 x 100 on the world plane.
const std::vector<HVec3> kFreeClicks = {{0, 0, 0}, {200, 0, 100}, {200, 50, 100}};
/// The centre drag's clicks: the second distance twice the first.
const std::vector<HVec3> kCentreClicks = {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}};
constexpr double kCentreRatio = 2;
constexpr HVec3 kPresetSize{150, 90, 60};
const std::vector<HVec3> kPresetClicks = {{-120, 0, 60}};

HVec3 Extent(const std::vector<HVec3>& ps) {
  HVec3 lo = ps.front(), hi = lo;
  for (const HVec3& p : ps) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  return {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
}

HVec3 Lowest(const std::vector<HVec3>& ps) {
  HVec3 lo = ps.front();
  for (const HVec3& p : ps) lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
  return lo;
}

void ExpectNearVec(const HVec3& got, const HVec3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, kPointTol) << what << " x";
  EXPECT_NEAR(got.y, want.y, kPointTol) << what << " y";
  EXPECT_NEAR(got.z, want.z, kPointTol) << what << " z";
}

/// Every point of one set lies on a point of the other, both ways.
void ExpectSamePoints(const std::vector<HVec3>& preview, const std::vector<HVec3>& made) {
  ASSERT_FALSE(preview.empty()) << "no preview drawn";
  ASSERT_FALSE(made.empty()) << "nothing made";
  const auto nearest = [](const HVec3& p, const std::vector<HVec3>& in) {
    double best = INFINITY;
    for (const HVec3& q : in) best = std::min(best, Len({p.x - q.x, p.y - q.y, p.z - q.z}));
    return best;
  };
  int misses = 0;
  for (const HVec3& p : preview)
    if (nearest(p, made) > kPointTol && misses++ < 3)
      ADD_FAILURE() << "preview point (" << p.x << ", " << p.y << ", " << p.z << ") is not on the instance";
  for (const HVec3& p : made)
    if (nearest(p, preview) > kPointTol && misses++ < 6)
      ADD_FAILURE() << "instance point (" << p.x << ", " << p.y << ", " << p.z << ") is not in the preview";
}

class InstanceScaledReference : public PlacementRoad {
 protected:
  /// The reference's frame after the measurement: an unturned one exactly
  /// as it was; a turned one upright, its axes' lengths kept, mirrored
  /// (a negative determinant) exactly when it was, at its place.
  void ExpectUpright(const Row& row, const HMat& before, const HMat& after) {
    if (!row.turned && Det(before) < 0) {
      const auto same = [](const HVec3& a, const HVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
      EXPECT_TRUE(same(after.off, before.off) && same(after.v1, before.v1) && same(after.v2, before.v2) &&
                  same(after.v3, before.v3))
          << "an unturned mirrored reference left as it was; its axes now (" << after.v1.x << ", " << after.v2.y
          << ", " << after.v3.z << ")";
    }
    const HMat want{before.off, {row.upright.x, 0, 0}, {0, row.upright.y, 0}, {0, 0, row.upright.z}};
    for (const auto& [got, expected, what] : {std::tuple{after.off, want.off, "position"},
                                             std::tuple{after.v1, want.v1, "axis 1"},
                                             std::tuple{after.v2, want.v2, "axis 2"},
                                             std::tuple{after.v3, want.v3, "axis 3"}})
      ExpectNearVec(got, expected, what);
    EXPECT_EQ(Det(after) < 0, Det(before) < 0) << "the mirroring kept";
    // An unturned mirrored reference's points stay where they were.
    if (!row.turned && Det(before) < 0) {
      for (const HVec3& p : {HVec3{0, 0, 0}, HVec3{100, 100, 100}})
        ExpectNearVec(Apply(after, p), Apply(before, p), "a corner of the reference");
    }
  }

  /// The row's reference (and child), away from the origin.
  HNode* addReference(const Row& row) {
    HNode* ref = addBox("Ref", {0, 0, 0}, {100, 100, 100}, {900, 0, 400});
    const HMat turn = row.turned ? kTurn : HMat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const auto times = [](const HVec3& v, double k) { return HVec3{v.x * k, v.y * k, v.z * k}; };
    const HMat at{{900, 0, 400}, times(turn.v1, row.scale.x), times(turn.v2, row.scale.y),
                  times(turn.v3, row.scale.z)};
    Obj_SetGlobalMatrix(ref, &at);
    hierarchy_ = {ref};
    if (row.child == Child::None) return ref;
    HNode* kid = addBox("Kid", {-10, -10, -10}, {10, 10, 10}, {0, 0, 0});
    Node_Remove(kid);
    Doc_AddObject(doc_, kid, ref, nullptr, 0);
    HMat local{{50, 50, 50}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (row.child == Child::TurnedScaledOutside) {
      local = {{100, 110, 50}, {3 * kHalfRoot2, 0, -3 * kHalfRoot2}, {0, 1, 0}, {kHalfRoot2, 0, kHalfRoot2}};
    }
    Obj_SetLocalMatrix(kid, &local);
    hierarchy_.push_back(kid);
    return ref;
  }

  /// What the instance shows: its reference's whole hierarchy under the
  /// instance's matrix in place of the reference's. (The stand-in host
  /// meshes only the reference itself for an instance, so the children are
  /// brought along here.)
  std::vector<HVec3> shownPoints(HNode* instance) {
    const HMat show = host::geo::multiply(Obj_GetGlobalMatrix(instance),
                                          host::geo::inverse(Obj_GetGlobalMatrix(hierarchy_.front())).value());
    std::vector<HVec3> out;
    for (HNode* n : hierarchy_) {
      host::MeshRef mesh;
      if (!host::objectMesh(&host::objectOf(n), mesh)) continue;
      for (const HVec3& p : *mesh.points) out.push_back(Apply(show, Apply(mesh.world, p)));
    }
    return out;
  }

  /// The points the view's last pass drew as polygon objects, in world space.
  std::vector<HVec3> drawnPreview() {
    std::vector<HVec3> out;
    for (const host::views::DrawEntry& e : host::views::entries(view_, "polygonObject"))
      out.insert(out.end(), e.worldPoints.begin(), e.worldPoints.end());
    return out;
  }

  std::vector<HNode*> hierarchy_;
};

TEST_F(InstanceScaledReference, TheInstanceAndItsPreviewShowTheSizeAskedFor) {
  for (const Row& row : kRows) {
    for (const auto& m : kModes) {
      SCOPED_TRACE(std::string(row.name) + ", " + m.name);
      HNode* ref = addReference(row);
      const HMat before = query_.globalMatrix(ref);
      select(kInstance, m.mode == Mode::Free ? kDragFree : kDragCentre, kClickShort, m.mode == Mode::Preset);
      link(ref);
      const HVec3 measured{Cfg_GetFloat(settings(), kSizeX, 0), Cfg_GetFloat(settings(), kSizeY, 0),
                           Cfg_GetFloat(settings(), kSizeZ, 0)};
      ExpectNearVec(measured, row.measured, "the measured size");
      if (row.upright.x != 0) ExpectUpright(row, before, query_.globalMatrix(ref));

      const std::vector<HVec3>* clicksMade = &kFreeClicks;
      HVec3 want{200, 50, 100};
      if (m.mode == Mode::Centre) {
        clicksMade = &kCentreClicks;
        want = {kCentreRatio * row.measured.x, kCentreRatio * row.measured.y, kCentreRatio * row.measured.z};
      } else if (m.mode == Mode::Preset) {
        clicksMade = &kPresetClicks;
        Cfg_SetFloat(settings(), kSizeX, kPresetSize.x);
        Cfg_SetFloat(settings(), kSizeY, kPresetSize.y);
        Cfg_SetFloat(settings(), kSizeZ, kPresetSize.z);
        want = kPresetSize;
      }
      std::vector<HVec3> preview;
      for (const HVec3& p : *clicksMade) {
        hover(p);
        events_.redraw();
        preview = drawnPreview();
        click(p);
      }
      HNode* inst = only(kInstanceType);
      if (inst != nullptr) {
        const std::vector<HVec3> shown = shownPoints(inst);
        ExpectNearVec(Extent(shown), want, "the instance's extent");
        if (m.mode == Mode::Free) {
          // The box the clicks span, from its corner at the first click.
          ExpectNearVec(Lowest(shown), kFreeClicks.front(), "the instance's lowest corner");
        }
        ExpectSamePoints(preview, shown);
      }
      host_.deselectTool();
      for (HNode* n : ofType(kInstanceType)) {
        Node_Remove(n);
        Node_FreeAndClear(&n);
      }
      Node_Remove(ref);
      Node_FreeAndClear(&ref);
    }
  }
}

}  // namespace
