// Directions a tool takes from a work plane whose axes are far from the
// unit's size come out as they do on the same plane with axes of 1. The
// plane is a null object linked as the tool's work-plane object (2006),
// turned by heading 40, pitch 25, bank 15 and moved off the origin, with
// axes of 1 or of 1e-300 to 1e300. Every click stands at the same world
// point on each of them, so the plane's coordinates of a drag of a hundred
// units are 1e-148 on axes of 1e150 and 1e302 on axes of 1e-300.
//
// - An angle snapped from the first click (the line guide's angle snap, the
//   cube's angle-snap qualifier): the host turns the drag's direction into a
//   heading by squaring it, and reads a direction shorter than 1e-5 as
//   vertical, so on large planes every drag snapped to heading 0.
// - A drag on a surface (surface plane mode with polygon snapping; the
//   camera/light tool's placing drag, whose step is the drag tools'): each
//   step rebuilds the tool plane from the mean of the plane's angles at the
//   drag's start and now; the host reads those angles from the axes
//   normalised by the plain formula, which turns axes of 1e200 into zeros
//   (an unturned plane) and loses the pitch of axes of 1e-200.
//
// Each row's object is compared with the one the same clicks make on the
// plane of axes 1: the directions of its axes and, where it has a mesh, its
// world points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "core/mvids.h"
#include "geom/mesh.h"
#include "host/panel.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "support/frames.h"
#include "support/host_fixture.h"
#include "support/solid_road.h"

namespace {

constexpr int32_t kCameraType = 5103;
constexpr int32_t kPlaceCamera = 2603;

using namespace mvtest::frames;

/// Heading 40, pitch 25, bank 15 (bank first), axes of length s, at `kAt`.
const HVec3 kAt{30, -60, 20};
HMat PlaneFrame(double s) { return Moved(Compose(Turn(40, 25, 15), Diagonal(s, s, s)), kAt); }

/// A world point of the plane of axes 1 at plane coordinates (x, 0, z).
HVec3 OnPlane(double x, double z) { return Apply(PlaneFrame(1), {x, 0, z}); }

const double kMagnitudes[] = {1e-300, 1e-200, 1e-150, 1e150, 1e200, 1e300};

std::string Tag(double s) {
  char b[32];
  std::snprintf(b, sizeof b, "axes %g", s);
  return b;
}

/// What a row made: its matrix and its mesh's world points.
struct Made {
  bool made = false;
  HMat matrix{};
  std::vector<HVec3> points;
};

class DirectionsOnExtremePlanes : public mvtest::SolidToolRoad {
 protected:
  void SetUp() override {
    SolidToolRoad::SetUp();
    host::views::setSize(view_, 800, 600);
    HMat m;
    ASSERT_TRUE(host::views::lookAt(Add(kAt, {0, 600, -1200}), kAt, m));
    host::views::setCamera(view_, m);
  }

  /// The linked plane object with axes of length s.
  HNode* addPlane(double s) {
    clearScene();
    HNode* o = Obj_New(hostapi::HostObj_Null);
    Doc_AddObject(doc_, o, nullptr, nullptr, 0);
    const HMat m = PlaneFrame(s);
    Obj_SetGlobalMatrix(o, &m);
    plane_ = o;
    return o;
  }

  /// The one object other than the plane, with its world points.
  Made result() {
    Made out;
    std::vector<HNode*> objects;
    for (HNode* n = Doc_FirstObject(doc_); n != nullptr; n = Node_Next(n))
      if (n != plane_) objects.push_back(n);
    if (objects.size() != 1) return out;
    out.made = true;
    out.matrix = Obj_GetGlobalMatrix(objects.front());
    host::MeshRef ref;
    if (host::objectMesh(&host::objectOf(objects.front()), ref))
      for (const HVec3& p : *ref.points) out.points.push_back(Apply(ref.world, p));
    return out;
  }

  HNode* plane_ = nullptr;
  host::Panel panel_{host_};
};

/// got's axes point as want's, and its world points stand where want's do
/// (to 1e-9 of their reach from the plane's origin).
void ExpectSameOrientation(const Made& want, const Made& got) {
  ASSERT_TRUE(got.made);
  const HVec3 wa[3] = {want.matrix.v1, want.matrix.v2, want.matrix.v3};
  const HVec3 ga[3] = {got.matrix.v1, got.matrix.v2, got.matrix.v3};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("axis " + std::to_string(i + 1));
    const HVec3 d = Sub(Unit(ga[i]), Unit(wa[i]));
    EXPECT_LT(Norm(d), 1e-9) << "(" << Unit(ga[i]).x << ", " << Unit(ga[i]).y << ", " << Unit(ga[i]).z
                             << ") against (" << Unit(wa[i]).x << ", " << Unit(wa[i]).y << ", " << Unit(wa[i]).z
                             << ")";
  }
  ASSERT_EQ(got.points.size(), want.points.size());
  double reach = 1.0;
  for (const HVec3& p : want.points) reach = std::fmax(reach, Norm(Sub(p, kAt)));
  double worst = 0.0;
  for (size_t i = 0; i < want.points.size(); ++i) worst = std::fmax(worst, Norm(Sub(got.points[i], want.points[i])));
  EXPECT_LE(worst, 1e-9 * reach);
}

// ===== An angle snapped from the first click =================================

TEST_F(DirectionsOnExtremePlanes, AnAngleSnappedFromTheFirstClickIsTheOneOnThePlaneOfUnitAxes) {
  struct Row {
    const char* name;
    int32_t tool;
    int32_t objectType;
    std::vector<mvtest::ToolSetting> settings;
    int32_t qualifier;
  };
  const Row rows[] = {
      {"line guide, its angle snap of 30 degrees", PluginId_Guide, hostapi::HostObj_Guide,
       {mvtest::IntSetting(GuideKind, GuideKindLine), mvtest::BoolSetting(GuideAngleSnap, true),
        mvtest::RealSetting(GuideAngle, std::numbers::pi / 6)},
       0},
      {"plane, free drag with the angle-snap qualifier, steps of 30 degrees", PluginId_Plane, hostapi::HostObj_Plane,
       {mvtest::RealSetting(ToolAngleStep, std::numbers::pi / 6)}, QualifierAngleSnap},
  };
  // The drag heads 56 degrees off the plane's x axis toward its z axis: it
  // snaps to 60 on the plane of axes 1, and to 0 wherever the host read
  // the direction as vertical.
  const HVec3 first = OnPlane(-20, -10);
  const HVec3 second = OnPlane(-20 + 120 * std::cos(56 * std::numbers::pi / 180), -10 + 120 * std::sin(56 * std::numbers::pi / 180));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto play = [&](double s) {
      HNode* plane = addPlane(s);
      select(row.tool, DragModeFree, ClickModeShort);
      apply(row.settings);
      Cfg_SetBool(settings(), ToolSnapEnable, false);
      Cfg_SetLink(settings(), ToolPlaneObject, plane);
      click(first);
      // The snap is taken at the hover, the qualifier held through the
      // click that ends the drag.
      events_.qualifiers(row.qualifier);
      hover(second);
      const HVec3 at = screen(second);
      events_.press(at.x, at.y);
      events_.qualifiers(0);
      Made m = result();
      host_.deselectTool();
      return m;
    };
    const Made unit = play(1.0);
    ASSERT_TRUE(unit.made);
    // The oracle itself: on the plane of axes 1 the snapped direction is 60
    // degrees off the plane's x axis (the guide's axis 3 runs along it; the
    // plane spans it from corner to corner).
    if (row.tool == PluginId_Guide) {
      const HVec3 want = Unit(Linear(PlaneFrame(1), {std::cos(std::numbers::pi / 3), 0, std::sin(std::numbers::pi / 3)}));
      EXPECT_LT(Norm(Sub(Unit(unit.matrix.v3), want)), 1e-9);
    }
    for (const double s : kMagnitudes) {
      SCOPED_TRACE(Tag(s));
      ExpectSameOrientation(unit, play(s));
    }
  }
}

// ===== A drag on a surface ===================================================

TEST_F(DirectionsOnExtremePlanes, ADragOnASurfaceKeepsThePlanesTurnAtEveryMagnitude) {
  struct Row {
    const char* name;
    int32_t tool;
    int32_t objectType;
  };
  const Row rows[] = {
      {"camera placed by a drag", PluginId_CameraLight, kCameraType},
  };
  const HVec3 from = OnPlane(-30, -20);
  const HVec3 to = OnPlane(50, 40);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto play = [&](double s) {
      HNode* plane = addPlane(s);
      tool_ = row.tool;
      EXPECT_TRUE(host_.selectTool(row.tool));
      // Written straight into the settings (the panel takes the surface
      // mode back while a plane object is linked).
      Cfg_SetLink(settings(), ToolPlaneObject, plane);
      Cfg_SetInt(settings(), ToolPlaneMode, PlaneModeSurface);
      Cfg_SetBool(settings(), ToolSnapEnable, true);
      Cfg_SetBool(settings(), ToolSnapPolygon, true);
      if (row.tool == PluginId_CameraLight) {
        EXPECT_TRUE(panel_.command(kPlaceCamera)) << "place a camera";
      }
      drag(from, to);
      Made m = result();
      host_.deselectTool();
      return m;
    };
    const Made unit = play(1.0);
    ASSERT_TRUE(unit.made);
    // The oracle itself: the drag keeps the plane's turn, with axes of 1.
    const HMat turn = PlaneFrame(1);
    EXPECT_LT(Norm(Sub(Unit(unit.matrix.v2), Unit(turn.v2))), 1e-9);
    for (const double s : kMagnitudes) {
      SCOPED_TRACE(Tag(s));
      ExpectSameOrientation(unit, play(s));
    }
  }
}

}  // namespace
