// Face normals of objects whose frames are scaled unevenly, mirrored, turned
// or flattened, end to end through the cube tool: the surface snap's plane,
// the cube drawn on a face in surface mode, and the construction plane made
// from the selected face must all lie in (or stand on) the face the user
// sees in the world. A normal carried by the object's axes instead tilts off
// an unevenly scaled face: on a quad scaled (2, 1, 1) by 37 degrees.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/dialogs.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/selections.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "core/mvids.h"
#include "core/mvtool.h"
#include "support/frames.h"
#include "support/solid_road.h"

namespace {

using host::ModalAction;
using host::selections::Elements;
using mvtest::ExpectVec;

/// Every frame here is rebuilt from the host's angles, which hold a
/// direction to about 3e-8 (single precision).
constexpr double kAxisTol = 1e-6;
/// Points and sizes where the cursor ray meets a plane so tilted, some
/// thousand units from the camera.
constexpr double kPointTol = 1e-4;

// The quad: corners (0,0,0), (0,0,100), (100,100,100), (100,100,0), its
// own normal (-1, 1, 0) / sqrt 2 (the side its winding faces).
const std::vector<HVec3> kQuadPoints = {{0, 0, 0}, {0, 0, 100}, {100, 100, 100}, {100, 100, 0}};
const Vector3 kQuadNormal{-std::numbers::sqrt2 / 2, std::numbers::sqrt2 / 2, 0};
/// A point of the quad at (u, v): u from a toward d, v from a toward b.
Vector3 QuadPoint(double u, double v) { return {100 * u, 100 * u, 100 * v}; }

Vector3 Unit(const Vector3& v) { return v * (1.0 / std::hypot(v.x, v.y, v.z)); }

Matrix4x3 Diag(double x, double y, double z) { return FromHost(mvtest::frames::Diagonal(x, y, z)); }

/// The axes turned by a heading about Y, then a pitch about X (degrees).
Matrix4x3 Turned(double headingDeg, double pitchDeg, const Matrix4x3& m) {
  return FromHost(mvtest::frames::Compose(mvtest::frames::Turn(headingDeg, pitchDeg, 0), ToHost(m)));
}

/// One frame of the quad object. `sided`: the frame keeps a volume, so the
/// face has an outer side the normal must point to. `hoverable`: the face
/// is a face in the world (a flattened frame leaves nothing to hover, but
/// the selection still measures).
struct FrameRow {
  const char* name;
  Matrix4x3 axes;
  bool sided = true;
  bool hoverable = true;
};

const FrameRow kFrames[] = {
    // Frames on which the axes gave the right normal already: the answers
    // stay what they were.
    {"unscaled", Matrix4x3::Identity()},
    {"evenly scaled by 1.5 and turned", Turned(35, 20, Diag(1.5, 1.5, 1.5))},
    // The frames of the fault.
    {"scaled (2, 1, 1)", Diag(2, 1, 1)},
    {"scaled (1, 3, 0.5)", Diag(1, 3, 0.5)},
    {"mirrored (-1, 1, 1)", Diag(-1, 1, 1)},
    {"turned and scaled (2, 0.5, 1.5)", Turned(35, 20, Diag(2, 0.5, 1.5))},
    {"turned, mirrored and scaled (-1.5, 1, 2)", Turned(-50, 10, Diag(-1.5, 1, 2))},
    // A zero y axis lays the quad flat into y = 0: no side, nothing to hover.
    {"flattened (2, 0, 1)", Diag(2, 0, 1), false, false},
};

class FaceNormalRoad : public mvtest::SolidToolRoad {
 protected:
  static constexpr Vector3 kObjectAt{-50, 0, 30};

  /// The quad object with the row's frame, made the active object.
  HNode* addQuad(const Matrix4x3& axes) {
    HNode* o = Obj_New(hostapi::HostObj_Polygon);
    Doc_AddObject(doc_, o, nullptr, nullptr, 0);
    host::views::setPolygonObject(o, kQuadPoints, {{0, 1, 2, 3}});
    Matrix4x3 m = axes;
    m.off = kObjectAt;
    const HMat hm = ToHost(m);
    Obj_SetGlobalMatrix(o, &hm);
    query_.select(o);
    return o;
  }
  /// The face's world normal from the cross product of two world edges,
  /// turned to the side a step along the object's own normal goes to.
  static Vector3 WorldNormal(const Matrix4x3& m) {
    const Vector3 a = ApplyToPoint(m, FromHost(kQuadPoints[0]));
    const Vector3 b = ApplyToPoint(m, FromHost(kQuadPoints[1]));
    const Vector3 d = ApplyToPoint(m, FromHost(kQuadPoints[3]));
    const Vector3 n = Unit(Cross(d - a, b - a));
    return Dot(n, ApplyToDirection(m, kQuadNormal)) < 0.0 ? -n : n;
  }
  /// A camera on the face's outer side looking at it from an angle.
  void lookAtFace(const Matrix4x3& m, const Vector3& n) {
    const Vector3 centre = ApplyToPoint(m, QuadPoint(0.5, 0.5));
    const Vector3 along = Unit(ApplyToDirection(m, Vector3{1, 1, 0}));
    const Vector3 across = Unit(ApplyToDirection(m, Vector3{0, 0, 1}));
    const Vector3 eye = centre + n * 900.0 + along * 300.0 + across * 200.0;
    HMat camera{};
    ASSERT_TRUE(host::views::lookAt(ToHost(eye), ToHost(centre), camera));
    host::views::setCamera(view_, camera);
  }
  void onlyPolygonSnapping() {
    Cfg_SetBool(settings(), ToolSnapEnable, true);
    Cfg_SetBool(settings(), ToolSnapPolygon, true);
    for (const int32_t m : {hostapi::SnapMode_Vertex, hostapi::SnapMode_Edge, hostapi::SnapMode_Workplane,
                            hostapi::SnapMode_GridPoint, hostapi::SnapMode_GridLine, hostapi::SnapMode_Midpoint})
      Snap_SwitchMode(false, doc_, m);
    Snap_SwitchMode(true, doc_, hostapi::SnapMode_Polygon);
    Snap_SwitchMode(true, doc_, hostapi::SnapMode_Master);
  }

  /// A frame lies in the face: `up` (its axis along the normal) parallel
  /// to n, on n's side when the face has one, the other two across it.
  static void ExpectFrameOnFace(const Vector3& up, const Vector3& side1, const Vector3& side2, const Vector3& n,
                                bool sided, double tol, const char* what) {
    SCOPED_TRACE(what);
    if (sided) {
      ExpectVec(ToHost(Unit(up)), ToHost(n), tol);
    } else {
      EXPECT_NEAR(std::fabs(Dot(Unit(up), n)), 1.0, tol) << "along the normal, either way";
    }
    EXPECT_NEAR(Dot(Unit(side1), n), 0.0, tol) << "first axis in the face";
    EXPECT_NEAR(Dot(Unit(side2), n), 0.0, tol) << "second axis in the face";
  }

  host::SceneQuery query_{host_};
};

TEST_F(FaceNormalRoad, SnapPlaneCubeAndConstructionPlaneLieInTheFaceOfEveryFrame) {
  for (const FrameRow& row : kFrames) {
    SCOPED_TRACE(row.name);
    host_.deselectTool();
    clearScene();
    host::selections::setEditMode(host_, host::selections::ModeObjects);
    HNode* quad = addQuad(row.axes);
    Matrix4x3 m = row.axes;
    m.off = kObjectAt;
    const Vector3 n = WorldNormal(m);
    select(PluginId_Cube, DragModeFree, ClickModeShort);

    if (row.hoverable) {
      lookAtFace(m, n);
      Cfg_SetInt(settings(), ToolPlaneMode, PlaneModeSurface);
      onlyPolygonSnapping();
      const Vector3 corner1 = ApplyToPoint(m, QuadPoint(0.3, 0.3));
      const Vector3 corner2 = ApplyToPoint(m, QuadPoint(0.7, 0.6));

      // The surface snap's plane: hovering the face aligns the snap plane,
      // the next hover makes it the work plane (and the marker's frame).
      hover(ToHost(corner1));
      hover(ToHost(corner1));
      ASSERT_EQ(state().LastSnapMode, hostapi::SnapMode_Polygon);
      const Matrix4x3& plane = state().ToolPlane;
      ExpectFrameOnFace(plane.v2, plane.v1, plane.v3, n, row.sided, kAxisTol, "the surface snap's plane");
      ExpectVec(ToHost(plane.off), ToHost(corner1), kPointTol);
      const HMat workPlane = Obj_GetGlobalMatrix(host_.workPlane());
      ExpectFrameOnFace(FromHost(workPlane.v2), FromHost(workPlane.v1), FromHost(workPlane.v3), n, row.sided,
                        kAxisTol, "the document's work plane");

      // A cube drawn there stands on the face along its normal: two corners
      // on the face, then the height with snapping off.
      click(ToHost(corner1));
      click(ToHost(corner2));
      Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
      click(ToHost(corner2 + n * 80.0));
      HNode* cube = only(hostapi::HostObj_Cube);
      ASSERT_NE(cube, nullptr);
      const Matrix4x3 c = FromHost(Obj_GetGlobalMatrix(cube));
      const Vector3 size = FromHost(Cfg_GetVector(Node_GetSettings(cube), Cube_Size));
      ExpectFrameOnFace(c.v2, c.v1, c.v3, n, row.sided, kAxisTol, "the cube");
      EXPECT_NEAR(size.y, 80.0, kPointTol) << "its height along the normal";
      const Vector3 bottom = c.off - Unit(c.v2) * (size.y / 2);
      ExpectVec(ToHost(bottom), ToHost((corner1 + corner2) * 0.5), kPointTol);
      Cfg_SetInt(settings(), ToolPlaneMode, PlaneModeXZ);
    }

    // The construction plane of the selected face: at its centre, axis3
    // along the face's normal, the other two axes in the face.
    host::Panel panel(host_);
    host::Dialogs dialogs(host_);
    host::selections::setEditMode(host_, host::selections::ModePolygons);
    host::selections::select(quad, Elements::Polygons, {0});
    query_.select(quad);
    dialogs.queueModal({ModalAction::set(2109, std::string("Face")), ModalAction::press(2110)});
    EXPECT_TRUE(panel.command(2108));
    HNode* made = Cfg_ReadLinkedObject(settings(), ToolPlaneObject, doc_);
    ASSERT_NE(made, nullptr);
    const Matrix4x3 p = FromHost(Obj_GetGlobalMatrix(made));
    ExpectVec(ToHost(p.off), ToHost(ApplyToPoint(m, QuadPoint(0.5, 0.5))), kPointTol);
    ExpectFrameOnFace(p.v3, p.v1, p.v2, n, row.sided, kAxisTol, "the construction plane");
    Cfg_SetLink(settings(), ToolPlaneObject, nullptr);
    host::selections::setEditMode(host_, host::selections::ModeObjects);
  }
}

}  // namespace
