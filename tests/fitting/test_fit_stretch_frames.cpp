// The fitting tool's stretch on every kind of source frame: a stretched
// primitive fills its source's box along the source's own axes, whether
// the source is turned, scaled unevenly or mirrored, and whichever way the
// primitive's orientation lays its height; the preview draws the primitive
// the create button makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/mvids.h"
#include "geom/mesh.h"
#include "scene/scene.h"
#include "support/mesh_checks.h"
#include "support/placement_tools.h"

namespace {

using namespace placementtest;

/// Points a few hundred units out, carried through a turned frame and back.
constexpr double kFill = 1e-6;

HVec3 Apply(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x, m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}
HVec3 Cross(const HVec3& a, const HVec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const HVec3& a, const HVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
HVec3 Scaled(const HVec3& v, double s) { return {v.x * s, v.y * s, v.z * s}; }

/// A world point in the frame's own coordinates (any invertible frame,
/// mirrored ones included).
HVec3 IntoFrame(const HMat& m, const HVec3& p) {
  const HVec3 d{p.x - m.off.x, p.y - m.off.y, p.z - m.off.z};
  const double det = Dot(m.v1, Cross(m.v2, m.v3));
  return {Dot(d, Cross(m.v2, m.v3)) / det, Dot(d, Cross(m.v3, m.v1)) / det, Dot(d, Cross(m.v1, m.v2)) / det};
}

struct Box3 {
  HVec3 lo{INFINITY, INFINITY, INFINITY};
  HVec3 hi{-INFINITY, -INFINITY, -INFINITY};
  void add(const HVec3& p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
};

void ExpectBox(const Box3& got, const Box3& want, const char* what) {
  ExpectVec(got.lo, want.lo, what, kFill);
  ExpectVec(got.hi, want.hi, what, kFill);
}

/// The object's mesh in world space.
std::vector<HVec3> WorldPoints(HNode* n) {
  std::vector<HVec3> out;
  host::MeshRef ref;
  if (!host::objectMesh(&host::objectOf(n), ref)) return out;
  for (const HVec3& p : *ref.points) out.push_back(Apply(ref.world, p));
  return out;
}

/// A frame: turned by x, then y, then z (radians), each own axis scaled
/// (a negative scale mirrors), standing at `at`.
HMat Frame(HVec3 turn, HVec3 scale, HVec3 at) {
  const double cx = std::cos(turn.x), sx = std::sin(turn.x), cy = std::cos(turn.y), sy = std::sin(turn.y),
               cz = std::cos(turn.z), sz = std::sin(turn.z);
  // Columns of Rz * Ry * Rx.
  const HVec3 x{cz * cy, sz * cy, -sy};
  const HVec3 y{cz * sy * sx - sz * cx, sz * sy * sx + cz * cx, cy * sx};
  const HVec3 z{cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx};
  return {at, Scaled(x, scale.x), Scaled(y, scale.y), Scaled(z, scale.z)};
}

/// Quarter turns carry the axes onto the world's: there the primitive's
/// world box must be the source's.
struct SourceFrame {
  const char* name;
  HVec3 turn;
  HVec3 scale;
  bool quarter;
};
constexpr double kQuarter = std::numbers::pi / 2;
const SourceFrame kFrames[] = {
    {"unturned", {0, 0, 0}, {1, 1, 1}, true},
    {"heading 90", {0, kQuarter, 0}, {1, 1, 1}, true},
    {"turned about z", {0, 0, 0.6}, {1, 1, 1}, false},
    {"quarter turns on three axes", {kQuarter, -kQuarter, kQuarter}, {1, 1, 1}, true},
    {"turned on three axes", {0.3, -0.7, 1.1}, {1, 1, 1}, false},
    {"scaled 2,1,1", {0, 0, 0}, {2, 1, 1}, true},
    {"scaled 1,3,0.5", {0, 0, 0}, {1, 3, 0.5}, true},
    {"mirrored", {0, 0, 0}, {-1, 1, 1}, true},
    {"turned, scaled unevenly and mirrored", {0.3, -0.7, 1.1}, {1.5, -0.5, 2}, false},
    {"evenly scaled", {0, 0.4, 0}, {3, 3, 3}, false},
};

class StretchedFit : public PlacementTools {
 protected:
  void SetUp() override {
    PlacementTools::SetUp();
    activate(kFitTool);
  }
  HSettings* fit() { return settings(kFitTool); }

  /// Fits the kind, stretched, around a cube of `size` in `frame`; answers
  /// the primitive made (null when none was) and the preview drawn for it
  /// just before the create button was pressed.
  HNode* FitAround(HVec3 size, const HMat& frame, std::vector<HVec3>* preview = nullptr) {
    clearScene();
    HNode* src = addCube("S", size, {});
    Obj_SetGlobalMatrix(src, &frame);
    scene_.select(src);
    Cfg_SetBool(fit(), FitStretch, true);
    panel_.message(hostapi::MsgValidateSettings);  // the height axes follow the orientations
    if (!panel_.command(FitGatherButton)) return nullptr;
    events_.redraw();
    if (preview != nullptr) {
      preview->clear();
      for (const host::views::DrawEntry& e : host::views::entries(view_, "polygonObject"))
        preview->insert(preview->end(), e.worldPoints.begin(), e.worldPoints.end());
    }
    if (!panel_.command(FitCreateButton)) return nullptr;
    return scene_.find("#S");
  }

  /// The box of the object's world mesh seen in `frame`, and in the world.
  static Box3 BoxIn(const std::vector<HVec3>& points, const HMat* frame) {
    Box3 b;
    for (const HVec3& p : points) b.add(frame != nullptr ? IntoFrame(*frame, p) : p);
    return b;
  }
};

// ===== Every stretchable kind, orientation and source frame ================

/// One kind laid one way: its settings, and where its height lies in the
/// primitive's own space (0 x, 1 y, 2 z).
struct KindLaid {
  const char* name;
  int32_t kind;
  int32_t radiusAxisSetting;
  int32_t orientationSetting;  ///< 0: the kind has none (the sphere)
  int32_t orientation;
  int heightAxis;
};

std::vector<KindLaid> EveryKindAndOrientation() {
  struct Kind {
    const char* name;
    int32_t kind, radiusAxis, orientation;
  };
  const Kind kinds[] = {
      {"cone", FitKindCone, 2553, 2546},         {"cylinder", FitKindCylinder, 2594, 2575},
      {"capsule", FitKindCapsule, 2611, 2604},   {"oil tank", FitKindOilTank, 2626, 2619},
      {"tube", FitKindTube, 2646, 2635},
  };
  const std::pair<int32_t, int> orientations[] = {{FitOrientY1, 1}, {FitOrientY2, 1}, {FitOrientX1, 0},
                                                  {FitOrientX2, 0}, {FitOrientZ1, 2}, {FitOrientZ2, 2}};
  std::vector<KindLaid> out;
  for (const Kind& k : kinds)
    for (const auto& [o, axis] : orientations) out.push_back({k.name, k.kind, k.radiusAxis, k.orientation, o, axis});
  // The sphere has no orientation; its one radius may come from any axis.
  for (int axis = 0; axis < 3; ++axis) out.push_back({"sphere", FitKindSphere, 2537, 0, 0, axis});
  return out;
}

TEST_F(StretchedFit, EveryStretchedKindFillsItsSourceBoxOnEveryFrame) {
  // The tube's outer radius is r only with the outside rule (the factory's).
  Cfg_SetInt(fit(), 2645, FitRadiusOutside);
  for (const KindLaid& k : EveryKindAndOrientation()) {
    // The source is longest along the height and its radius comes from the
    // next axis: a capsule never gets shorter than its two caps, so it
    // fills a box only as long as its height at least matches its radius.
    const int radiusAxis = (k.heightAxis + 1) % 3;
    std::array<double, 3> size{0, 0, 0};
    size[static_cast<size_t>(k.heightAxis)] = 240;
    size[static_cast<size_t>(radiusAxis)] = 100;
    size[static_cast<size_t>((k.heightAxis + 2) % 3)] = 40;
    Cfg_SetInt(fit(), FitPrimitiveKind, k.kind);
    Cfg_SetInt(fit(), k.radiusAxisSetting, FitAxisX + (k.kind == FitKindSphere ? k.heightAxis : radiusAxis));
    if (k.orientationSetting != 0) Cfg_SetInt(fit(), k.orientationSetting, k.orientation);
    const HVec3 half{size[0] / 2, size[1] / 2, size[2] / 2};
    for (const SourceFrame& f : kFrames) {
      const std::string what = std::string(k.name) + " " + std::to_string(k.orientation) + " radius " +
                               std::to_string(k.kind == FitKindSphere ? k.heightAxis : radiusAxis) + ", " + f.name;
      SCOPED_TRACE(what);
      const HMat frame = Frame(f.turn, f.scale, {120, -40, 75});
      std::vector<HVec3> preview;
      HNode* p = FitAround({size[0], size[1], size[2]}, frame, &preview);
      ASSERT_NE(p, nullptr);
      const std::vector<HVec3> made = WorldPoints(p);
      ASSERT_FALSE(made.empty());
      ExpectBox(BoxIn(made, &frame), {{-half.x, -half.y, -half.z}, {half.x, half.y, half.z}},
                "the primitive seen in the source's frame");
      if (f.quarter) ExpectBox(BoxIn(made, nullptr), BoxIn(WorldPoints(scene_.find("S")), nullptr), "world box");
      mvtest::ExpectSamePoints(preview, made, kFill);
      if (HasFailure()) return;  // one broken row tells enough
    }
  }
}

// ===== The worked examples ==================================================

TEST_F(StretchedFit, TheWorkedBoxesAreFilledAlongTheirOwnAxes) {
  struct Case {
    const char* name;
    int32_t kind;
    std::vector<std::pair<int32_t, int32_t>> ints;  ///< settings
    HMat frame;
    Box3 world;  ///< the source's world box, which the primitive spans
  };
  HMat heading90 = Math_AxisYRotation(kQuarter);
  heading90.off = {0, 0, 0};
  const Case cases[] = {
      // Turned by heading 90 the box spans x +-25 and z +-100; the rotation
      // and scale taken apart and S applied to the world components gave a
      // sphere spanning x +-100, z +-25.
      {"sphere around a box turned by heading 90", FitKindSphere, {{2537, FitAxisX}}, heading90,
       {{-25, -50, -100}, {25, 50, 100}}},
      // Scaled (2, 1, 1): the frame's scale kept, not dropped (which half
      // filled it along x).
      {"sphere around a box scaled 2,1,1", FitKindSphere, {{2537, FitAxisX}}, Frame({}, {2, 1, 1}, {}),
       {{-200, -50, -25}, {200, 50, 25}}},
      // Laid along x with its radius from y: (r, e, r) put the height's
      // divisor on y and spanned x +-200, y +-25.
      {"cylinder laid along x", FitKindCylinder, {{2575, FitOrientX1}, {2594, FitAxisY}}, Frame({}, {1, 1, 1}, {}),
       {{-100, -50, -25}, {100, 50, 25}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cfg_SetInt(fit(), FitPrimitiveKind, c.kind);
    for (const auto& [id, v] : c.ints) Cfg_SetInt(fit(), id, v);
    std::vector<HVec3> preview;
    HNode* p = FitAround({200, 100, 50}, c.frame, &preview);
    ASSERT_NE(p, nullptr);
    ExpectBox(BoxIn(WorldPoints(scene_.find("S")), nullptr), c.world, "the source");
    ExpectBox(BoxIn(WorldPoints(p), nullptr), c.world, "the stretched primitive");
    ExpectBox(BoxIn(preview, nullptr), c.world, "its preview");
  }
}

// ===== The upright case stays as it was ======================================

TEST_F(StretchedFit, AnUnturnedUnscaledSourceGivesTheSameBitsAsBefore) {
  // Exactly the matrix the rotation-and-scale product gave for an unturned,
  // unscaled source standing on y, zero signs included.
  struct Case {
    const char* name;
    int32_t kind;
    std::vector<std::pair<int32_t, int32_t>> ints;
    HMat want;
  };
  const HVec3 at{10, 20, 30};
  const Case cases[] = {
      {"sphere, radius from x", FitKindSphere, {{2537, FitAxisX}}, {at, {1, 0, 0}, {0, 0.5, 0}, {0, 0, 0.25}}},
      {"cylinder upright, radius from z", FitKindCylinder, {{2575, FitOrientY1}, {2594, FitAxisZ}},
       {at, {4, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"tube upside down, radius from x", FitKindTube, {{2635, FitOrientY2}, {2646, FitAxisX}},
       {at, {1, 0, 0}, {0, 1, 0}, {0, 0, 0.25}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cfg_SetInt(fit(), FitPrimitiveKind, c.kind);
    for (const auto& [id, v] : c.ints) Cfg_SetInt(fit(), id, v);
    HNode* p = FitAround({200, 100, 50}, {at, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    ASSERT_NE(p, nullptr);
    const HMat got = scene_.globalMatrix(p);
    EXPECT_EQ(std::memcmp(&got, &c.want, sizeof got), 0)
        << got.v1.x << " " << got.v1.y << " " << got.v1.z << " / " << got.v2.x << " " << got.v2.y << " " << got.v2.z
        << " / " << got.v3.x << " " << got.v3.y << " " << got.v3.z;
  }
}

// ===== A flat source ===========================================================

TEST_F(StretchedFit, AZeroDivisorKeepsThatAxisOfTheTurnedFrame) {
  // A flat source turned by heading 90 and scaled 2 along its own x: the
  // cylinder laid along x takes its height from x, which is 0; that axis
  // keeps the frame's own (turned, scaled) axis, the others are stretched.
  Cfg_SetInt(fit(), FitPrimitiveKind, FitKindCylinder);
  Cfg_SetInt(fit(), 2575, FitOrientX1);
  Cfg_SetInt(fit(), 2594, FitAxisY);
  const HMat frame = Frame({0, kQuarter, 0}, {2, 1, 1}, {});
  HNode* p = FitAround({0, 100, 50}, frame);
  ASSERT_NE(p, nullptr);
  const HMat m = scene_.globalMatrix(p);
  ExpectVec(m.v1, frame.v1, "the flat axis kept");
  ExpectVec(m.v2, frame.v2, "the radius axis: 50 / 50");
  ExpectVec(m.v3, Scaled(frame.v3, 0.5), "the third axis: 25 / 50");
}

}  // namespace
