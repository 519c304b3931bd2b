// Face normals of objects whose axes are as long as 1e300 or as short as
// 1e-300, or whose three axes lie hundreds of orders of magnitude apart
// (1e250, 1e-250 and 1), with meshes sized so that the object is of an
// ordinary size in the world (a mesh of 1e-298 on axes of 1e300, of 1e302
// on axes of 1e-300).
// The face's normal in the object's own coordinates is the product of two
// edges of the mesh, which underflows to nothing or overflows at those sizes
// when taken as it stands, and so does the host's ray meeting a face in
// those coordinates. End to end through the cube tool: the construction
// plane made from the face's polygon, its points or its edges stands on the
// face's outer normal at its centre, and the surface snap's plane lies in
// the face, exactly as on an object of axes of length 1.
//
// Also here: the length the normal of each object keeps when the normals of
// several objects are summed for one construction plane.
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
#include "support/solid_road.h"

namespace {

using host::ModalAction;
using host::selections::Elements;
using mvtest::ExpectVec;

/// Every frame here is rebuilt from the host's angles, which hold a
/// direction to about 3e-8 (single precision).
constexpr double kAxisTol = 1e-6;
/// World points some thousand units from the camera.
constexpr double kPointTol = 1e-6;

constexpr double kDegree = std::numbers::pi / 180.0;

Vector3 Unit(const Vector3& v) { return v * (1.0 / std::hypot(v.x, v.y, v.z)); }

/// The box of 200 x 100 x 60 in the world, on axes of the given lengths (a
/// negative one mirrors the frame), turned by heading, pitch and bank: its
/// mesh is (200 / |ax|) x (100 / |ay|) x (60 / |az|) in its own
/// coordinates. Its six quadrangles wind outward.
struct ExtremeBox {
  Vector3 axes;
  Vector3 turnDeg;  ///< heading, pitch, bank

  Matrix4x3 Frame() const {
    Matrix4x3 m = FromHost(Math_AnglesToMatrix(ToHost(turnDeg * kDegree), 6));
    m.v1 = m.v1 * axes.x;
    m.v2 = m.v2 * axes.y;
    m.v3 = m.v3 * axes.z;
    m.off = Vector3{-40, 25, 60};
    return m;
  }
  std::vector<HVec3> Points() const {
    const double x = 100 / std::fabs(axes.x), y = 50 / std::fabs(axes.y), z = 30 / std::fabs(axes.z);
    return {{-x, -y, -z}, {-x, -y, z}, {x, -y, z}, {x, -y, -z},
            {-x, y, -z},  {-x, y, z},  {x, y, z},  {x, y, -z}};
  }
};

/// Axes of one magnitude: (a, 3a, a), the third negated when mirrored,
/// turned by a heading and a bank of 20 degrees.
ExtremeBox OneMagnitude(double a, bool mirrored, double headingDeg) {
  return {{a, 3 * a, mirrored ? -a : a}, {headingDeg, 0, 20}};
}
/// Axes of magnitudes hundreds of orders apart, turned by a heading, a
/// pitch of 15 and a bank of 10 degrees.
ExtremeBox Apart(Vector3 axes, double headingDeg) { return {axes, {headingDeg, 15, 10}}; }

/// The quadrangles: 0 top (+y), 1 bottom, 2 +x, 3 -x, 4 +z, 5 -z.
const std::vector<HPolygon> kBoxPolygons = {{4, 5, 6, 7}, {0, 3, 2, 1}, {3, 7, 6, 2},
                                            {0, 1, 5, 4}, {1, 2, 6, 5}, {0, 4, 7, 3}};

struct FaceRow {
  const char* name;
  int32_t polygon;
};
const FaceRow kFaces[] = {{"the top face (+y)", 0}, {"the +x face", 2}};

struct MagnitudeRow {
  const char* name;
  ExtremeBox box;
  bool snaps = true;  ///< the surface snap is tried too
};
/// Each row turned by a heading of its own: the surface snap keeps the plane
/// it found last where it finds no face, and that plane must not be the
/// right one by chance, left from an earlier row's face.
const MagnitudeRow kMagnitudes[] = {
    {"axes of 1e-300", OneMagnitude(1e-300, false, 30)},
    {"axes of 1e-200", OneMagnitude(1e-200, false, 50)},
    {"axes of 1", OneMagnitude(1, false, 70)},
    {"axes of 1e200", OneMagnitude(1e200, false, 10)},
    {"axes of 1e300", OneMagnitude(1e300, false, 90)},
    {"axes of 1e-300, mirrored", OneMagnitude(1e-300, true, 110)},
    {"axes of 1e300, mirrored", OneMagnitude(1e300, true, 130)},
    // A mesh of 2e308 across, past the largest double: its edges and the sums
    // of its corners leave the doubles, their halves and shares do not. The
    // camera, some 1000 units away, lies at 1e309 in the object's own units,
    // where no ray can start: no surface snap.
    {"axes of 1e-306, a mesh wider than the largest double", OneMagnitude(1e-306, false, 150), false},
    // Axes whose lengths lie hundreds of orders of magnitude apart: a face
    // across a short axis has, in the object's own coordinates, a normal
    // that beside the other faces' lies below the smallest double.
    {"axes of 1, turned as the rows below", Apart({1, 1, 1}, 180)},
    {"axes of 1e250, 1e-250 and 1", Apart({1e250, 1e-250, 1}, 20)},
    {"axes of 1e150, 1e-150 and 1", Apart({1e150, 1e-150, 1}, 40)},
    {"axes of 1e300, 1 and 1", Apart({1e300, 1, 1}, 60)},
    {"axes of 1, 1e-300 and 1", Apart({1, 1e-300, 1}, 80)},
    {"axes of 1e-280, 1e-280 and 1e280", Apart({1e-280, 1e-280, 1e280}, 100)},
    {"axes of 1e250, 1e-250 and -1, mirrored", Apart({1e250, 1e-250, -1}, 120)},
    {"axes of 1e-280, 1e-280 and -1e280, mirrored", Apart({1e-280, 1e-280, -1e280}, 140)},
    // The two short axes' product, the inverse's row for the long one,
    // lies below the smallest double (1e-600), while the determinant
    // (1e-300) does not.
    {"axes of 1e-300, 1e300 and 1e-300", Apart({1e-300, 1e300, 1e-300}, 160)},
};

class ExtremeFaceRoad : public mvtest::SolidToolRoad {
 protected:
  HNode* addBox(const ExtremeBox& box) {
    HNode* o = Obj_New(hostapi::HostObj_Polygon);
    Doc_AddObject(doc_, o, nullptr, nullptr, 0);
    host::views::setPolygonObject(o, box.Points(), kBoxPolygons);
    const HMat hm = ToHost(box.Frame());
    Obj_SetGlobalMatrix(o, &hm);
    query_.select(o);
    return o;
  }

  /// The face's corners in the world.
  static std::vector<Vector3> WorldCorners(const ExtremeBox& box, int32_t polygon) {
    const Matrix4x3 m = box.Frame();
    const std::vector<HVec3> points = box.Points();
    const HPolygon& p = kBoxPolygons[static_cast<size_t>(polygon)];
    std::vector<Vector3> out;
    for (const int32_t i : {p.a, p.b, p.c, p.d}) out.push_back(ApplyToPoint(m, FromHost(points[static_cast<size_t>(i)])));
    return out;
  }
  static Vector3 Centre(const std::vector<Vector3>& corners) {
    return (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25;
  }
  /// The face's outer normal: the cross product of two world edges, turned
  /// away from the box's centre.
  static Vector3 OuterNormal(const ExtremeBox& box, const std::vector<Vector3>& corners) {
    const Vector3 n = Unit(Cross(corners[1] - corners[0], corners[3] - corners[0]));
    return Dot(n, Centre(corners) - box.Frame().off) < 0.0 ? -n : n;
  }

  /// A camera on the face's outer side, looking at it from an angle.
  void lookAtFace(const Vector3& centre, const Vector3& n, const Vector3& along) {
    const Vector3 across = Unit(Cross(n, along));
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

  /// Command 2108 in the edit mode with the elements selected; the plane
  /// made (null, with a failure, when none was).
  HNode* constructionPlane(HNode* box, int32_t mode, Elements elements, const std::vector<int32_t>& indices) {
    host::Panel panel(host_);
    host::selections::setEditMode(host_, mode);
    host::selections::select(box, elements, indices);
    dialogs_.queueModal({ModalAction::set(2109, std::string("Face")), ModalAction::press(2110)});
    EXPECT_TRUE(panel.command(2108));
    HNode* made = Cfg_ReadLinkedObject(settings(), ToolPlaneObject, doc_);
    EXPECT_NE(made, nullptr) << "a plane is made";
    Cfg_SetLink(settings(), ToolPlaneObject, nullptr);
    host::selections::setEditMode(host_, host::selections::ModeObjects);
    return made;
  }

  /// A frame lies in the face: `up` (its axis along the normal) along n,
  /// on n's side, the other two across it.
  static void ExpectFrameOnFace(const Vector3& up, const Vector3& side1, const Vector3& side2, const Vector3& n,
                                const char* what) {
    SCOPED_TRACE(what);
    ExpectVec(ToHost(Unit(up)), ToHost(n), kAxisTol);
    EXPECT_NEAR(Dot(Unit(side1), n), 0.0, kAxisTol) << "first axis in the face";
    EXPECT_NEAR(Dot(Unit(side2), n), 0.0, kAxisTol) << "second axis in the face";
  }

  host::SceneQuery query_{host_};
};

TEST_F(ExtremeFaceRoad, ConstructionPlanesAndTheSurfaceSnapStandOnTheFaceAtEveryMagnitude) {
  for (const MagnitudeRow& magnitude : kMagnitudes) {
    for (const FaceRow& face : kFaces) {
      SCOPED_TRACE(std::string(magnitude.name) + ", " + face.name);
      host_.deselectTool();
      clearScene();
      host::selections::setEditMode(host_, host::selections::ModeObjects);
      select(PluginId_Cube, DragModeFree, ClickModeShort);
      HNode* box = addBox(magnitude.box);
      const std::vector<Vector3> corners = WorldCorners(magnitude.box, face.polygon);
      const Vector3 centre = Centre(corners);
      const Vector3 n = OuterNormal(magnitude.box, corners);

      // The plane of the face's polygon, of its four corners and of its four
      // edges: at the face's centre, axis3 along its outer normal.
      const HPolygon& q = kBoxPolygons[static_cast<size_t>(face.polygon)];
      const int32_t firstEdge = face.polygon * 4;
      const struct {
        const char* name;
        int32_t mode;
        Elements elements;
        std::vector<int32_t> indices;
      } modes[] = {
          {"polygons", host::selections::ModePolygons, Elements::Polygons, {face.polygon}},
          {"points", host::selections::ModePoints, Elements::Points, {q.a, q.b, q.c, q.d}},
          {"edges", host::selections::ModeEdges, Elements::Edges, {firstEdge, firstEdge + 1, firstEdge + 2, firstEdge + 3}},
      };
      for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        HNode* plane = constructionPlane(box, mode.mode, mode.elements, mode.indices);
        if (plane == nullptr) continue;
        const Matrix4x3 p = FromHost(Obj_GetGlobalMatrix(plane));
        ExpectVec(ToHost(p.off), ToHost(centre), kPointTol);
        ExpectFrameOnFace(p.v3, p.v1, p.v2, n, "the construction plane");
      }

      // The surface snap: hovering the face aligns the snap plane, the next
      // hover makes it the work plane. It starts as the world's, which is off
      // this face on every row.
      if (!magnitude.snaps) continue;
      host::Panel panel(host_);
      EXPECT_TRUE(panel.command(2019));
      const Matrix4x3 before = FromHost(Obj_GetGlobalMatrix(host_.workPlane()));
      EXPECT_LT(std::fabs(Dot(Unit(before.v2), n)), 0.99) << "the plane before the hover is off the face";
      lookAtFace(centre, n, Unit(corners[1] - corners[0]));
      Cfg_SetInt(settings(), ToolPlaneMode, PlaneModeSurface);
      onlyPolygonSnapping();
      const Vector3 onFace = corners[0] + (corners[1] - corners[0]) * 0.3 + (corners[3] - corners[0]) * 0.6;
      hover(ToHost(onFace));
      hover(ToHost(onFace));
      EXPECT_EQ(state().LastSnapMode, hostapi::SnapMode_Polygon);
      const Matrix4x3& snapPlane = state().ToolPlane;
      ExpectFrameOnFace(snapPlane.v2, snapPlane.v1, snapPlane.v3, n, "the surface snap's plane");
      ExpectVec(ToHost(snapPlane.off), ToHost(onFace), 1e-4);
      const Matrix4x3 workPlane = FromHost(Obj_GetGlobalMatrix(host_.workPlane()));
      ExpectFrameOnFace(workPlane.v2, workPlane.v1, workPlane.v3, n, "the document's work plane");
      Cfg_SetInt(settings(), ToolPlaneMode, PlaneModeXZ);
    }
  }
}

TEST_F(ExtremeFaceRoad, AFaceSlantedInTheWorldOnAxesFarApartKeepsEveryShareOfItsNormal) {
  // A quad with world corners (0, 0, 0), (0, 0, 100), (100, 100, 100) and
  // (100, 100, 0) on unturned axes: its normal in the world, the product
  // of its edges (0, 0, 100) and (100, 100, 0) in its winding, is
  // (-1, 1, 0) / sqrt 2. On axes of 1e250, 1e-250 and 1 its corners are
  // 1e-248 and 1e252 along the first two: in the object's own coordinates
  // its normal is (-1e250, 1e-250, 0), whose unit form keeps nothing of
  // the second share, and carried back that is (-1, 0, 0), 45 degrees off.
  // Faces along the axes have one share only, so they cannot tell.
  const struct {
    const char* name;
    Vector3 axes;
  } frames[] = {{"axes of 1e250, 1e-250 and 1", {1e250, 1e-250, 1}}, {"axes of 1", {1, 1, 1}}};
  const std::vector<Vector3> corners = {{0, 0, 0}, {0, 0, 100}, {100, 100, 100}, {100, 100, 0}};
  const Vector3 n = Unit(Vector3{-1, 1, 0});
  const Vector3 centre = Centre(corners);
  for (const auto& frame : frames) {
    SCOPED_TRACE(frame.name);
    host_.deselectTool();
    clearScene();
    host::selections::setEditMode(host_, host::selections::ModeObjects);
    select(PluginId_Cube, DragModeFree, ClickModeShort);
    HNode* quad = Obj_New(hostapi::HostObj_Polygon);
    Doc_AddObject(doc_, quad, nullptr, nullptr, 0);
    std::vector<HVec3> points;
    for (const Vector3& c : corners) points.push_back({c.x / frame.axes.x, c.y / frame.axes.y, c.z / frame.axes.z});
    host::views::setPolygonObject(quad, points, {{0, 1, 2, 3}});
    const HMat m = ToHost(Matrix4x3{{0, 0, 0}, {frame.axes.x, 0, 0}, {0, frame.axes.y, 0}, {0, 0, frame.axes.z}});
    Obj_SetGlobalMatrix(quad, &m);
    query_.select(quad);

    // The construction plane of the polygon, of its corners and of its
    // edges: at its centre, along its normal.
    const struct {
      const char* name;
      int32_t mode;
      Elements elements;
      std::vector<int32_t> indices;
    } modes[] = {
        {"polygons", host::selections::ModePolygons, Elements::Polygons, {0}},
        {"points", host::selections::ModePoints, Elements::Points, {0, 1, 2, 3}},
        {"edges", host::selections::ModeEdges, Elements::Edges, {0, 1, 2, 3}},
    };
    for (const auto& mode : modes) {
      SCOPED_TRACE(mode.name);
      HNode* plane = constructionPlane(quad, mode.mode, mode.elements, mode.indices);
      if (plane == nullptr) continue;
      const Matrix4x3 p = FromHost(Obj_GetGlobalMatrix(plane));
      ExpectVec(ToHost(p.off), ToHost(centre), kPointTol);
      ExpectFrameOnFace(p.v3, p.v1, p.v2, n, "the construction plane");
      ExpectVec(ToHost(Unit(p.v3)), HVec3{-0.7071, 0.7071, 0}, 1e-4);
    }

    // The surface snap, seen from the normal's side.
    host::Panel panel(host_);
    EXPECT_TRUE(panel.command(2019));
    lookAtFace(centre, n, Vector3{0, 0, 1});
    Cfg_SetInt(settings(), ToolPlaneMode, PlaneModeSurface);
    onlyPolygonSnapping();
    const Vector3 onFace = corners[0] + (corners[1] - corners[0]) * 0.3 + (corners[3] - corners[0]) * 0.6;
    hover(ToHost(onFace));
    hover(ToHost(onFace));
    EXPECT_EQ(state().LastSnapMode, hostapi::SnapMode_Polygon);
    const Matrix4x3& snapPlane = state().ToolPlane;
    ExpectFrameOnFace(snapPlane.v2, snapPlane.v1, snapPlane.v3, n, "the surface snap's plane");
    ExpectVec(ToHost(snapPlane.off), ToHost(onFace), 1e-4);
    Cfg_SetInt(settings(), ToolPlaneMode, PlaneModeXZ);
  }
}

TEST_F(ExtremeFaceRoad, EachObjectsNormalWeighsAsItsFrameScalesTheFace) {
  // The normals of several objects are summed for one plane, each as its
  // frame carries it: a turned, evenly scaled frame s Q by s Q itself, any
  // other frame A by the inverse transpose times |det A|^(2/3), the length
  // an evenly scaled frame of the same volume gives. The top face of an
  // unscaled slab (normal (0, 1, 0)) and a quad's face on axes scaled
  // (2, 1, 1) (its own normal (-1, 1, 0) / sqrt 2, carried to length 1.255)
  // give the mean (-0.2806, 1.0612, 0).
  host_.deselectTool();
  clearScene();
  select(PluginId_Cube, DragModeFree, ClickModeShort);
  HNode* slab = addBox(OneMagnitude(1, false, 0));
  const HMat unturned = ToHost(Matrix4x3::Identity());
  Obj_SetGlobalMatrix(slab, &unturned);
  HNode* quad = Obj_New(hostapi::HostObj_Polygon);
  Doc_AddObject(doc_, quad, nullptr, nullptr, 0);
  host::views::setPolygonObject(quad, {{0, 0, 0}, {0, 0, 100}, {100, 100, 100}, {100, 100, 0}}, {{0, 1, 2, 3}});
  const HMat scaled = ToHost(Matrix4x3{{-50, 0, 30}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  Obj_SetGlobalMatrix(quad, &scaled);
  host::selections::select(slab, Elements::Polygons, {0});
  host::selections::select(quad, Elements::Polygons, {0});
  query_.select(slab);
  Node_SetBit2(quad);

  HNode* plane = constructionPlane(slab, host::selections::ModePolygons, Elements::Polygons, {0});
  ASSERT_NE(plane, nullptr);
  const Matrix4x3 p = FromHost(Obj_GetGlobalMatrix(plane));
  const double weight = std::cbrt(4.0) * std::sqrt(1.25) / std::numbers::sqrt2;  // 1.255
  const Vector3 quadNormal = Unit(Vector3{-0.5, 1, 0}) * weight;
  ExpectVec(ToHost(Unit(p.v3)), ToHost(Unit(Vector3{0, 1, 0} + quadNormal)), kAxisTol);
  ExpectVec(ToHost(Unit(p.v3)), HVec3{-0.2556, 0.9668, 0}, 1e-4);
  // The slab's top at y = 50/3 and the quad's centre.
  ExpectVec(ToHost(p.off), HVec3{(0 + 50) / 2.0, (50.0 / 3 + 50) / 2.0, (0 + 80) / 2.0}, kPointTol);
}

}  // namespace
