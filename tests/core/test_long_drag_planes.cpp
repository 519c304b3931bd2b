// The long (edge-turned) drag of four clicks on work planes whose axes
// differ in length, and on their neighbours (the world plane, a plane
// turned and scaled evenly), for every tool that has the long drag:
//
//   LongDragPlanes.EveryToolMakesTheDraggedBox
//       the object stands in the box the clicks drag out: its base in the
//       plane from the first click along the edge to the second, its depth
//       across the edge to the third click's foot, its height along the
//       plane's normal in the plane's units. Its axes stand at right
//       angles, axis 3 along the edge and axis 2 along the normal (round
//       shapes stand on the plane), and the last preview is the object
//   LongDragPlanes.SetGivesThePlanesOwnAxes
//       the same drag ended by the height popup's "Set", nothing typed
//       (every tool with a height popup): the object is the dragged box
//       turned onto the plane's axes about its centre (the edge's turn
//       taken back out), the same size in the world, unsheared: axis 3
//       along the plane's axis 3, axis 2 along the normal. Where the
//       plane's axes are of one length the cube's axes are the plane's own
//   LongDragPlanes.ATypedHeightKeepsTheDraggedBox
//       the same drag with a height typed into the popup before the last
//       click (cube and pyramid): the object is the dragged box at the
//       typed height, and the preview after the typed height is that object
//   LongDragPlanes.ATypedHeightThatScalesTheFrameTurnsTheBoxOntoThePlane
//       the same with the tools whose typed height stretches the frame
//       (cone, cylinder, sphere, torus, tube, capsule, oil tank, platonic):
//       the object is the dragged box turned onto the plane's axes about
//       its centre, the same size in the world, at the typed height, and
//       the preview after the typed height is that object
//   LongDragPlanes.SetAfterATypedHeightTurnsTheBoxOntoThePlane
//       a height typed, then "Set" (every tool with a height popup): the
//       dragged box turned onto the plane's axes, at the typed height
//
// Every expected value is derived here from the clicks and the plane
// object's matrix alone. The planes: turned by heading only and turned in
// heading, pitch and bank, scaled (2, 1, 0.5); mirrored so; turned by
// heading inside a parent scaled (2, 1, 1), so that its axes 1 and 3 are
// sheared; banked inside such a parent, so that its axis 2 leans off the
// normal (the tool stands it on the normal); turned by heading 45 inside a
// parent scaled (2, 1.4577379737113252, 0.5), near and a million units
// away, whose axes come out of one length while axes 1 and 3 stand at
// 28 degrees (sheared with no difference in length to tell it); and as
// neighbours the world plane and a plane turned and scaled evenly by 2.
// Snapping is off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core.h"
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

using namespace mvtest::frames;
using mvtest::BoolSetting;
using mvtest::IntSetting;
using mvtest::ToolSetting;

/// The clicks in the plane's coordinates (x, height, z): the corner, the
/// edge's end, the depth, and the height above the depth's point.
const HVec3 kCorner{0, 0, 0};
const HVec3 kEdgeEnd{100, 0, 30};
const HVec3 kDepth{70, 0, 110};
constexpr double kHeight = 60;
/// The height typed into the popup, in the plane's units.
constexpr double kTypedHeight = 45;

/// How the drag's last stage ends.
enum class End {
  /// The click at the height point.
  Click,
  /// The height popup's "Set", nothing typed.
  Set,
  /// A height typed into the popup, then the click with the qualifier
  /// still held.
  TypedThenClick,
  /// A height typed into the popup, then its "Set".
  TypedThenSet,
};

/// The clicks pass through the view's pixels: every length is compared to
/// this share of the box's size.
constexpr double kRel = 1e-9;

struct Plane {
  const char* name;
  HMat frame;  ///< the plane object's world matrix
};

std::vector<Plane> Planes() {
  const HVec3 at{50, 20, -40};
  return {
      {"the world plane", Identity()},
      {"turned 30/20/10, scaled evenly by 2", Moved(Compose(Turn(30, 20, 10), Diagonal(2, 2, 2)), at)},
      {"turned by heading 30, scaled (2, 1, 0.5)", Moved(Compose(Turn(30, 0, 0), Diagonal(2, 1, 0.5)), at)},
      {"turned 30/20/10, scaled (2, 1, 0.5)", Moved(Compose(Turn(30, 20, 10), Diagonal(2, 1, 0.5)), at)},
      {"turned 30/20/10, scaled (0.5, 3, 2)", Moved(Compose(Turn(30, 20, 10), Diagonal(0.5, 3, 2)), at)},
      {"turned 30/20/10, scaled (-2, 1, 0.5)", Moved(Compose(Turn(30, 20, 10), Diagonal(-2, 1, 0.5)), at)},
      {"turned by heading 30 inside a parent scaled (2, 1, 1)",
       Moved(Compose(Diagonal(2, 1, 1), Turn(30, 0, 0)), at)},
      {"banked 30 inside a parent turned 30, scaled (2, 1, 1)",
       Moved(Compose(Compose(AboutY(30), Diagonal(2, 1, 1)), AboutZ(30)), at)},
      // Axes all 1.45774 long, axes 1 and 3 at 28.07 degrees: sheared with
      // no difference in length to tell it.
      {"turned by heading 45 inside a parent scaled (2, 1.4577379737113252, 0.5)",
       Moved(Compose(Diagonal(2, 1.4577379737113252, 0.5), Turn(45, 0, 0)), at)},
      {"the same a million units away", Moved(Compose(Diagonal(2, 1.4577379737113252, 0.5), Turn(45, 0, 0)),
                                              {1e6 + 50, 20, -1e6 - 40})},
  };
}

struct Tool {
  const char* name;
  int32_t id;
  std::vector<ToolSetting> settings;
  /// A flat shape: it lies in the plane.
  bool flat = false;
  /// The mesh spans the box (false: the torus's ring reaches past its
  /// footprint, the platonic solid and the figure fill part of it).
  bool fillsBox = true;
  bool reference = false;
};

std::vector<Tool> Tools() {
  return {
      {"cube", PluginId_Cube, {}},
      {"cone", PluginId_Cone, {}},
      {"cylinder", PluginId_Cylinder, {}},
      {"sphere", PluginId_Sphere, {}},
      {"torus", PluginId_Torus, {}, false, false},
      {"tube", PluginId_Tube, {}},
      {"capsule", PluginId_Capsule, {}},
      {"oil tank", PluginId_OilTank, {}},
      {"pyramid", PluginId_Pyramid, {}},
      {"platonic", PluginId_Platonic, {IntSetting(PlatonicKind, PlatonicKindFirst)}, false, false},
      {"figure", PluginId_Figure, {}, false, false},
      {"plane", PluginId_Plane, {}, true},
      {"single polygon", PluginId_SinglePolygon, {}, true},
      {"disc", PluginId_Disc, {}, true},
      {"instance", PluginId_Instance, {}, false, true, true},
  };
}

/// The box the clicks drag out, from the plane object's matrix alone: its
/// corner at the first click, unit axes across the edge, along the normal
/// and along the edge, and its extent along each.
struct Box {
  HVec3 corner;
  HVec3 axis[3];
  double extent[3];
  /// The world points of the clicks, the height's above the depth's foot
  /// in the plane.
  HVec3 clicks[4];
  /// The plane's frame as the tools build on it (axis 2 stood on the
  /// normal).
  HMat toolFrame;
};

Box DraggedBox(const HMat& plane, double planeHeight = kHeight) {
  Box box;
  box.toolFrame = ToolFrame(plane).value_or(plane);
  HVec3 n = Unit(Cross(plane.v3, plane.v1));
  if (Dot(n, plane.v2) < 0) n = Mul(n, -1);
  const HVec3 b = Apply(plane, kCorner);
  const HVec3 e = Apply(plane, kEdgeEnd);
  const HVec3 d = Apply(plane, kDepth);
  const HVec3 along = Unit(Sub(e, b));
  const HVec3 foot = Add(b, Mul(along, Dot(Sub(d, b), along)));
  // One plane unit along the normal: the distance between the tool
  // frame's planes y = 0 and y = 1.
  const double unit = Dot(box.toolFrame.v2, n);
  box.corner = b;
  box.axis[0] = Unit(Sub(d, foot));
  box.axis[1] = n;
  box.axis[2] = along;
  box.extent[0] = Norm(Sub(d, foot));
  box.extent[1] = planeHeight * unit;
  box.extent[2] = Norm(Sub(foot, b));
  box.clicks[0] = b;
  box.clicks[1] = e;
  box.clicks[2] = d;
  box.clicks[3] = Add(d, Mul(n, kHeight * unit));
  return box;
}

std::string Text(const HVec3& v) {
  std::ostringstream s;
  s.precision(12);
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

struct Made {
  bool made = false;
  HMat matrix{};
  std::vector<HVec3> points;
  std::vector<HVec3> preview;
};

class LongDragPlanes : public mvtest::SolidToolRoad {
 protected:
  void SetUp() override {
    SolidToolRoad::SetUp();
    host::views::setSize(view_, 800, 600);
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
    reference_ = mvtest::AddPolygonBox(doc_, "Reference", {0, 0, 0}, {100, 60, 40},
                                       {{600, -500, 600}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    kept_.insert(reference_);
  }

  std::vector<HVec3> drawnPreview() {
    std::vector<HVec3> out;
    for (const host::views::DrawEntry& e : host::views::entries(view_, "polygonObject"))
      out.insert(out.end(), e.worldPoints.begin(), e.worldPoints.end());
    return out;
  }

  /// The tool's long drag through the box's clicks on the plane, ended as
  /// `end` says; answers the object made. The preview kept is the last one
  /// drawn before the last click (after a typed height, the one drawn
  /// after it).
  Made play(const Tool& tool, const HMat& frame, const Box& box, End end) {
    HNode* plane = Obj_New(hostapi::HostObj_Plane);
    Doc_AddObject(doc_, plane, nullptr, nullptr, 0);
    Node_SetName(plane, hostapi::Text("Ground").get());
    Obj_SetGlobalMatrix(plane, &frame);
    kept_.insert(plane);
    // The camera in front of the box.
    const HVec3 target = Apply(frame, {50, 0, 50});
    HMat camera;
    EXPECT_TRUE(host::views::lookAt(Add(target, {0, 600, -1200}), target, camera));
    host::views::setCamera(view_, camera);

    select(tool.id, DragModeFree, ClickModeLong);
    Cfg_SetBool(settings(), ToolSnapEnable, false);
    apply(tool.settings);
    Cfg_SetLink(settings(), ToolPlaneObject, plane);
    if (tool.reference) {
      EXPECT_TRUE(panel_.setLink(3001, reference_)) << panel_.lastRefusal();
    }
    Made out;
    std::vector<HNode*> objects;
    // Each click after a hover at its point, whose preview is kept, until
    // one makes the object (a flat shape's depth click makes it).
    for (int i = 0; i < 4 && objects.empty(); ++i) {
      hover(box.clicks[i]);
      events_.redraw();
      out.preview = drawnPreview();
      if (end == End::Set && i == 3) {
        events_.qualifiers(QualifierHeightDialog);
        hover(box.clicks[i]);
        EXPECT_TRUE(dialogs_.shown(tool.id).has_value()) << "the height popup opened";
        EXPECT_TRUE(dialogs_.press(HeightSetButton));
        events_.qualifiers(0);
      } else if ((end == End::TypedThenClick || end == End::TypedThenSet) && i == 3) {
        events_.qualifiers(QualifierHeightDialog);
        hover(box.clicks[i]);
        EXPECT_TRUE(dialogs_.shown(tool.id).has_value()) << "the height popup opened";
        EXPECT_TRUE(dialogs_.set(HeightValueField, kTypedHeight));
        events_.redraw();
        out.preview = drawnPreview();
        if (end == End::TypedThenSet) {
          EXPECT_TRUE(dialogs_.press(HeightSetButton));
        } else {
          click(box.clicks[i]);
        }
        events_.qualifiers(0);
      } else {
        click(box.clicks[i]);
      }
      for (HNode* n : mvtest::ObjectsDepthFirst(doc_))
        if (kept_.count(n) == 0) objects.push_back(n);
    }
    EXPECT_LE(objects.size(), 1u) << "one object made";
    if (objects.size() == 1) {
      out.made = true;
      HNode* n = objects.front();
      out.matrix = Obj_GetGlobalMatrix(n);
      host::MeshRef ref;
      if (host::objectMesh(&host::objectOf(n), ref))
        for (const HVec3& p : *ref.points) out.points.push_back(Apply(ref.world, p));
    }
    host_.deselectTool();
    for (HNode* n : objects) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    Node_Remove(plane);
    Node_FreeAndClear(&plane);
    kept_.erase(plane);
    return out;
  }

  /// The tool's long drag on every plane, with the height `planeHeight`
  /// (in the plane's units) and ended as `end` says: the object is the
  /// dragged box turned onto the plane (its preview the object made where
  /// `previewIsTheObject`), and its shape in the plane's units is the same
  /// on every plane. `more` checks what else a test asks of the object made
  /// from the dragged box.
  void expectTurnedOntoEveryPlane(const Tool& tool, double planeHeight, End end, bool previewIsTheObject,
                                  const std::function<void(const Made&, const Box&)>& more = {});

  host::Panel panel_{host_};
  HNode* reference_ = nullptr;
  std::set<HNode*> kept_;
};

double Size(const Box& box) { return std::max({box.extent[0], box.extent[1], box.extent[2]}); }

/// The dragged box turned about its centre onto the plane's axes, the same
/// size: axis 3 along the plane's axis 3 (in the plane), axis 2 along the
/// normal, axis 1 across both; its corner on the plane. The plane's axes
/// need not stand at right angles (a sheared plane): the box does.
Box TurnedOntoThePlane(const Box& box, const HMat& plane) {
  HVec3 centre = box.corner;
  centre = Add(centre, Mul(box.axis[0], box.extent[0] / 2));
  centre = Add(centre, Mul(box.axis[2], box.extent[2] / 2));
  const HVec3 n = box.axis[1];
  const HVec3 along = Unit(Sub(plane.v3, Mul(n, Dot(plane.v3, n))));
  // The turn about the normal that takes the edge onto the plane's axis 3
  // takes the box's direction across the edge onto this one.
  const HVec3 across = Mul(Cross(n, along), Dot(box.axis[0], Cross(n, box.axis[2])) < 0 ? -1.0 : 1.0);
  Box turned = box;
  turned.axis[0] = across;
  turned.axis[2] = along;
  turned.corner = Sub(Sub(centre, Mul(across, box.extent[0] / 2)), Mul(along, box.extent[2] / 2));
  return turned;
}

/// Every tool of the table with a height popup: a flat shape is made by
/// its depth click, and the figure and the instance have none.
std::vector<Tool> HeightPopupTools() {
  std::vector<Tool> out;
  for (const Tool& tool : Tools())
    if (!tool.flat && tool.id != PluginId_Figure && tool.id != PluginId_Instance) out.push_back(tool);
  return out;
}

/// The points in the box's coordinates, each divided by the box's extent
/// along it (a flat box's height taken as it is).
std::vector<HVec3> InBox(const std::vector<HVec3>& points, const Box& box) {
  std::vector<HVec3> out;
  const auto share = [&](const HVec3& p, int i) {
    const double c = Dot(Sub(p, box.corner), box.axis[i]);
    return box.extent[i] == 0 ? c : c / box.extent[i];
  };
  for (const HVec3& p : points) out.push_back({share(p, 0), share(p, 1), share(p, 2)});
  return out;
}

/// The object's axes at right angles, axis 2 along the normal and axis 3
/// along the edge; where the tool's mesh spans its box, the mesh from the
/// base on the plane to the height along the normal, from the first click
/// along the edge to the second click's end, and across the edge to the
/// depth; and (unless the last step was "Set", which the preview before it
/// does not show) the preview kept is the object made.
void ExpectTheDraggedBox(const Made& got, const Box& box, const Tool& tool, bool previewIsTheObject = true) {
  const double tol = kRel * Size(box);
  const HVec3 u[3] = {Unit(got.matrix.v1), Unit(got.matrix.v2), Unit(got.matrix.v3)};
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(Dot(u[i], u[(i + 1) % 3]), 0.0, kRel) << "axes " << i + 1 << " and " << (i + 1) % 3 + 1;
  EXPECT_NEAR(std::fabs(Dot(u[1], box.axis[1])), 1.0, kRel) << "axis 2 " << Text(u[1]) << " along the normal";
  EXPECT_NEAR(std::fabs(Dot(u[2], box.axis[2])), 1.0, kRel) << "axis 3 " << Text(u[2]) << " along the edge";
  if (tool.fillsBox) {
    const char* const along[3] = {"across the edge", "along the normal", "along the edge"};
    for (int i = 0; i < 3; ++i) {
      double low = INFINITY, high = -INFINITY;
      for (const HVec3& p : got.points) {
        const double c = Dot(Sub(p, box.corner), box.axis[i]);
        low = std::min(low, c);
        high = std::max(high, c);
      }
      EXPECT_NEAR(low, 0.0, tol) << along[i] << ": from the base";
      EXPECT_NEAR(high, tool.flat && i == 1 ? 0.0 : box.extent[i], tol) << along[i] << ": to the far face";
    }
  }
  if (!previewIsTheObject) return;
  EXPECT_FALSE(got.preview.empty()) << "a preview drawn";
  EXPECT_LE(std::max(Farthest(got.preview, got.points), Farthest(got.points, got.preview)), tol)
      << "the last preview lies off the object made";
}

/// Where the tool's mesh does not span its box, the object stands in its
/// box as it does on the world plane (the first row, whose shape `world`
/// keeps).
void ExpectTheWorldPlanesShape(const Made& got, const Box& box, std::vector<HVec3>& world) {
  const std::vector<HVec3> inBox = InBox(got.points, box);
  if (world.empty()) {
    world = inBox;
  } else {
    EXPECT_LE(std::max(Farthest(inBox, world), Farthest(world, inBox)), 1e-7)
        << "the object stands in its box otherwise than on the world plane";
  }
}

void LongDragPlanes::expectTurnedOntoEveryPlane(const Tool& tool, double planeHeight, End end, bool previewIsTheObject,
                                                const std::function<void(const Made&, const Box&)>& more) {
  std::vector<HVec3> world;
  for (const Plane& plane : Planes()) {
    SCOPED_TRACE(std::string(tool.name) + " on " + plane.name);
    const Box box = DraggedBox(plane.frame, planeHeight);
    const Made got = play(tool, plane.frame, box, end);
    EXPECT_TRUE(got.made) << "nothing made";
    EXPECT_FALSE(got.points.empty()) << "no mesh";
    if (got.points.empty()) continue;
    const Box turned = TurnedOntoThePlane(box, box.toolFrame);
    ExpectTheDraggedBox(got, turned, tool, previewIsTheObject);
    ExpectTheWorldPlanesShape(got, turned, world);
    if (more) more(got, box);
  }
}

TEST_F(LongDragPlanes, EveryToolMakesTheDraggedBox) {
  const std::vector<Plane> planes = Planes();
  for (const Tool& tool : Tools()) {
    // The world plane's object in its box: every other plane's object
    // stands in its own box as that one does (the torus's ring reaches
    // past its footprint, the platonic solid fills only part of it).
    std::vector<HVec3> world;
    for (const Plane& plane : planes) {
      SCOPED_TRACE(std::string(tool.name) + " on " + plane.name);
      const Box box = DraggedBox(plane.frame);
      const Made got = play(tool, plane.frame, box, End::Click);
      EXPECT_TRUE(got.made) << "nothing made";
      EXPECT_FALSE(got.points.empty()) << "no mesh";
      if (got.points.empty()) continue;
      ExpectTheDraggedBox(got, box, tool);
      const std::vector<HVec3> inBox = InBox(got.points, box);
      if (world.empty()) {
        world = inBox;
      } else {
        EXPECT_LE(std::max(Farthest(inBox, world), Farthest(world, inBox)), 1e-7)
            << "the object stands in its box otherwise than on the world plane";
      }
    }
  }
}

TEST_F(LongDragPlanes, ATypedHeightKeepsTheDraggedBox) {
  // The typed height changes the box's height only: its turn to the
  // dragged edge, its footprint and (on a plane whose axes differ in
  // length) its frame from directions stay the drag's.
  const Tool tools[] = {{"cube", PluginId_Cube, {}}, {"pyramid", PluginId_Pyramid, {}}};
  for (const Tool& tool : tools) {
    for (const Plane& plane : Planes()) {
      SCOPED_TRACE(std::string(tool.name) + " on " + plane.name);
      const Box box = DraggedBox(plane.frame, kTypedHeight);
      const Made got = play(tool, plane.frame, box, End::TypedThenClick);
      EXPECT_TRUE(got.made) << "nothing made";
      EXPECT_FALSE(got.points.empty()) << "no mesh";
      if (got.points.empty()) continue;
      ExpectTheDraggedBox(got, box, tool);
    }
  }
}

TEST_F(LongDragPlanes, SetGivesThePlanesOwnAxes) {
  for (const Tool& tool : HeightPopupTools()) {
    expectTurnedOntoEveryPlane(tool, kHeight, End::Set, false, [&tool](const Made& got, const Box& box) {
      // Where the plane's axes are of one length and at right angles, the
      // cube's axes are the plane's own, bit for bit as the edge's turn
      // taken back gives them.
      const HMat& t = box.toolFrame;
      const double l1 = Norm(t.v1), l2 = Norm(t.v2), l3 = Norm(t.v3);
      const bool square = std::fabs(Dot(Unit(t.v1), Unit(t.v3))) <= 1e-12;
      if (tool.id == PluginId_Cube && square && std::max({l1, l2, l3}) - std::min({l1, l2, l3}) <= 1e-12 * l1) {
        EXPECT_LE(Norm(Sub(got.matrix.v1, t.v1)), kRel * l1) << "axis 1 " << Text(got.matrix.v1);
        EXPECT_LE(Norm(Sub(got.matrix.v2, t.v2)), kRel * l2) << "axis 2 " << Text(got.matrix.v2);
        EXPECT_LE(Norm(Sub(got.matrix.v3, t.v3)), kRel * l3) << "axis 3 " << Text(got.matrix.v3);
      }
    });
  }
}

TEST_F(LongDragPlanes, ATypedHeightThatScalesTheFrameTurnsTheBoxOntoThePlane) {
  const std::set<int32_t> scaling = {PluginId_Cone,    PluginId_Cylinder, PluginId_Sphere, PluginId_Torus,
                                     PluginId_Tube,    PluginId_Capsule,  PluginId_OilTank, PluginId_Platonic};
  for (const Tool& tool : Tools())
    if (scaling.count(tool.id) != 0) expectTurnedOntoEveryPlane(tool, kTypedHeight, End::TypedThenClick, true);
}

TEST_F(LongDragPlanes, SetAfterATypedHeightTurnsTheBoxOntoThePlane) {
  for (const Tool& tool : HeightPopupTools()) expectTurnedOntoEveryPlane(tool, kTypedHeight, End::TypedThenSet, false);
}

}  // namespace
