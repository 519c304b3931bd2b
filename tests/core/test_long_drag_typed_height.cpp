// A height typed into the popup at the height stage of the long (four-click,
// edge-turned) drag keeps the dragged box: the cube and the pyramid made by
// the click after it fill the box the first three clicks drag out, turned to
// the dragged edge, at the typed height in the plane's units along its
// normal, and the preview drawn after the typed height is that object.
//
//   LongDragTypedHeight.TheClickMakesTheDraggedBoxAtTheTypedHeight
//       rows: cube and pyramid x (the world plane; a plane object turned
//       30/20/10 and scaled (2, 1, 0.5); a plane object inside a parent
//       turned by heading 30 inside a grandparent scaled (2, 1, 1), whose
//       axes 1 and 3 are sheared; the same under a grandparent scaled
//       (1, 3, 0.5); a plane object in a parent turned by heading 45 in a
//       grandparent scaled (2, 1.4577379737113252, 0.5), near and a
//       million units away, whose axes come out of one length while axes
//       1 and 3 stand at 28 degrees)
//
// Each row is a session run through the runner's language against the
// loaded module: the scene and its hierarchy, the tool and `command 2105`
// (the long click mode), the clicks at the plane's points (-80, 0, -40),
// (60, 0, 10) and (-10, 0, 100), a hover above the third, `qualifier height`,
// `dialog 2092 45`, and the click. The box is derived here from the clicks'
// world points and the plane object's world matrix alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "core/mvids.h"
#include "geom/mesh.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "support/frames.h"
#include "support/solid_road.h"
#include "support/session_text.h"

namespace {

using namespace mvtest::frames;

/// The clicks in the plane's coordinates: the corner, the edge's end and
/// the depth; the hover stands 60 plane units above the depth's point.
const HVec3 kClicks[3] = {{-80, 0, -40}, {60, 0, 10}, {-10, 0, 100}};
constexpr double kHoverHeight = 60;
constexpr double kTypedHeight = 45;

/// The clicks pass through the view's pixels: every length is compared to
/// this share of the box's size.
constexpr double kRel = 1e-9;

struct PlaneRow {
  const char* name;
  /// Session lines that build the plane object "Ground" and link it as the
  /// tool's plane (empty: the world plane).
  std::string scene;
};

/// "Ground" under a parent turned by heading 45 in a grandparent scaled
/// (2, 1.4577379737113252, 0.5), before it is moved.
const std::string kShearedPlane =
    "scene add cube name Grand size 1 1 1\n"
    "scene add cube name Parent size 1 1 1\n"
    "scene add plane name Ground\n"
    "parent Parent under Grand\n"
    "parent Ground under Parent\n"
    "scale Grand 2 1.4577379737113252 0.5\n"
    "rotate Parent 45 0 0\n";

const PlaneRow kPlanes[] = {
    {"the world plane", ""},
    {"a plane object turned 30/20/10 and scaled (2, 1, 0.5)",
     "scene add plane name Ground\n"
     "scale Ground 2 1 0.5\n"
     "rotate Ground 30 20 10\n"
     "move Ground 50 20 -40\n"},
    {"a plane object in a parent turned by heading 30 in a grandparent scaled (2, 1, 1)",
     "scene add cube name Grand size 1 1 1\n"
     "scene add cube name Parent size 1 1 1\n"
     "scene add plane name Ground\n"
     "parent Parent under Grand\n"
     "parent Ground under Parent\n"
     "scale Grand 2 1 1\n"
     "rotate Parent 30 0 0\n"
     "move Ground 50 20 -40\n"},
    {"a plane object in a parent turned 30/20/10 in a grandparent scaled (1, 3, 0.5)",
     "scene add cube name Grand size 1 1 1\n"
     "scene add cube name Parent size 1 1 1\n"
     "scene add plane name Ground\n"
     "parent Parent under Grand\n"
     "parent Ground under Parent\n"
     "scale Grand 1 3 0.5\n"
     "rotate Parent 30 20 10\n"
     "move Ground 50 20 -40\n"},
    // Axes all 1.45774 long, axes 1 and 3 at 28.07 degrees: sheared with no
    // difference in length to tell it.
    {"a plane object in a parent turned by heading 45 in a grandparent scaled (2, 1.4577379737113252, 0.5)",
     kShearedPlane + "move Ground 50 20 -40\n"},
    {"the same a million units away", kShearedPlane + "move Ground 1000050 20 -1000040\n"},
};

struct ToolRow {
  const char* name;
  int32_t id;
  const char* symbol;
  /// The object's name as the tool makes it.
  const char* made;
};

const ToolRow kTools[] = {
    {"cube", PluginId_Cube, "MVcube", "Cube"},
    {"pyramid", PluginId_Pyramid, "MVpyramid", "Pyramid"},
};

/// The box the clicks drag out: its corner at the first click, unit axes
/// across the edge, along the normal and along the edge toward the depth's
/// foot, and its extent
/// along each, the height typed in the plane's units.
struct Box {
  HVec3 corner;
  HVec3 axis[3];
  double extent[3];
};

Box DraggedBox(const HMat& plane, const HVec3 clicks[3]) {
  const HMat tool = ToolFrame(plane).value_or(plane);
  HVec3 n = Unit(Cross(plane.v3, plane.v1));
  if (Dot(n, plane.v2) < 0) n = Mul(n, -1);
  const HVec3 along = Unit(Sub(clicks[1], clicks[0]));
  const HVec3 foot = Add(clicks[0], Mul(along, Dot(Sub(clicks[2], clicks[0]), along)));
  Box box;
  box.corner = clicks[0];
  box.axis[0] = Unit(Sub(clicks[2], foot));
  box.axis[1] = n;
  // From the corner toward the depth's foot, which on a sheared plane can
  // lie behind the corner along the edge.
  box.axis[2] = Dot(Sub(foot, clicks[0]), along) < 0 ? Mul(along, -1) : along;
  box.extent[0] = Norm(Sub(clicks[2], foot));
  // One plane unit along the normal: the distance between the tool frame's
  // planes y = 0 and y = 1.
  box.extent[1] = kTypedHeight * Dot(tool.v2, n);
  box.extent[2] = Norm(Sub(foot, clicks[0]));
  return box;
}

using mvtest::At;
using mvtest::Words;

class LongDragTypedHeight : public mvtest::SolidToolRoad {
 protected:
  void TearDown() override {
    host_.deselectTool();
    mvtest::SolidToolRoad::TearDown();
  }

  /// Runs session text against this host; the failure, if any.
  std::optional<std::string> replay(const std::string& text) { return mvtest::Replay(host_, text); }

  /// The world points of the shape previews the last draw drew.
  std::vector<HVec3> drawnPreview() {
    std::vector<HVec3> out;
    for (const host::views::DrawEntry& e : host::views::entries(view_, "polygonObject"))
      out.insert(out.end(), e.worldPoints.begin(), e.worldPoints.end());
    return out;
  }

  static std::vector<HVec3> WorldPoints(HNode* n) {
    std::vector<HVec3> out;
    host::MeshRef ref;
    if (host::objectMesh(&host::objectOf(n), ref))
      for (const HVec3& p : *ref.points) out.push_back(Apply(ref.world, p));
    return out;
  }

  /// The tool put down and every object removed, for the next row.
  void clear() {
    host_.deselectTool();
    for (HNode* n : q_.topLevel()) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
  }

  host::SceneQuery q_{host_};
};

TEST_F(LongDragTypedHeight, TheClickMakesTheDraggedBoxAtTheTypedHeight) {
  // Each row starts from the tools' factory settings: `command 2105`
  // switches the click mode over.
  std::map<int32_t, std::unique_ptr<hostapi::Settings>> factory;
  for (const ToolRow& tool : kTools) {
    factory[tool.id] = std::make_unique<hostapi::Settings>();
    Cfg_Assign(factory[tool.id]->get(), host_.toolSettings(tool.id));
  }
  for (const PlaneRow& plane : kPlanes) {
    for (const ToolRow& tool : kTools) {
      SCOPED_TRACE(std::string(tool.name) + " on " + plane.name);
      Cfg_Assign(host_.toolSettings(tool.id), factory.at(tool.id)->get());
      EXPECT_EQ(replay(plane.scene), std::nullopt);
      HNode* ground = q_.find("Ground");
      const HMat frame = ground != nullptr ? q_.globalMatrix(ground) : Identity();
      HVec3 clicks[3];
      for (int i = 0; i < 3; ++i) clicks[i] = Apply(frame, kClicks[i]);
      const Box box = DraggedBox(frame, clicks);
      const HVec3 above = Add(clicks[2], Mul(box.axis[1], kHoverHeight * box.extent[1] / kTypedHeight));
      // The camera above the plane, in front of the box.
      const HVec3 target = Apply(frame, {-10, 0, 30});
      const HVec3 camera = Add(Add(target, Mul(box.axis[1], 600)), {0, 0, -1200});

      std::string session = "view perspective size 800 600 camera " + Words(camera) + " target " + Words(target) +
                            "\ntool " + tool.symbol + "\nset 2021 false\ncommand 2105\n";
      if (ground != nullptr) session += "set 2006 Ground\n";
      for (const HVec3& p : clicks) session += "click " + At(p) + "\n";
      session += "hover " + At(above) + "\nqualifier height\nhover " + At(above) + "\n";
      session += "dialog 2092 " + std::to_string(static_cast<int>(kTypedHeight)) + "\n";
      EXPECT_EQ(replay(session), std::nullopt);
      events_.redraw();
      const std::vector<HVec3> preview = drawnPreview();
      EXPECT_EQ(replay("click " + At(above) + "\nqualifier none\n"), std::nullopt);

      HNode* made = nullptr;
      for (HNode* n : q_.objects())
        if (q_.name(n).rfind(tool.made, 0) == 0) made = n;
      EXPECT_NE(made, nullptr) << "nothing made";
      const std::vector<HVec3> points = made != nullptr ? WorldPoints(made) : std::vector<HVec3>{};
      EXPECT_FALSE(points.empty()) << "no mesh";
      if (points.empty()) {
        clear();
        continue;
      }
      const double size = std::max({box.extent[0], box.extent[1], box.extent[2]});
      const double tol = kRel * size;

      // The object's axes stand at right angles: the box is not sheared.
      const HMat m = q_.globalMatrix(made);
      const HVec3 u[3] = {Unit(m.v1), Unit(m.v2), Unit(m.v3)};
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(Dot(u[i], u[(i + 1) % 3]), 0.0, kRel) << "axes " << i + 1 << " and " << (i + 1) % 3 + 1;
      // The mesh spans the dragged box: from the base on the plane to the
      // typed height along the normal, from the first click along the edge
      // to the second click's end, and across the edge to the depth.
      const char* const along[3] = {"across the edge", "along the normal", "along the edge"};
      for (int i = 0; i < 3; ++i) {
        double low = INFINITY, high = -INFINITY;
        for (const HVec3& p : points) {
          const double c = Dot(Sub(p, box.corner), box.axis[i]);
          low = std::min(low, c);
          high = std::max(high, c);
        }
        EXPECT_NEAR(low, 0.0, tol) << along[i] << ": from the base";
        EXPECT_NEAR(high, box.extent[i], tol) << along[i] << ": to the far face";
      }
      // The preview after the typed height is the object the click made.
      EXPECT_FALSE(preview.empty()) << "a preview drawn";
      EXPECT_LE(std::max(Farthest(preview, points), Farthest(points, preview)), tol)
          << "the preview after the typed height lies off the object made";
      clear();
    }
  }
}

}  // namespace
