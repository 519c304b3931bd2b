// The drag tools' hover, draw and height popup on their main paths, driven
// end to end with the cube in the stand-in host: the height qualifier's
// hold and the popup it opens, what a press at the height stage does, the
// live sizes and when they follow a typed height, the angle label, the idle
// draw, the drag box a dropped drag leaves, and the popup's height field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/dialogs.h"
#include "host/events.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"
#include "scene/scene.h"
#include "support/solid_road.h"

namespace {

using mvtest::ExpectVec;

constexpr HVec3 kRed{1, 0, 0};
constexpr HVec3 kYellow{1, 1, 0};

bool SameColour(const HVec3& a, const HVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

class HoverDraw : public mvtest::SolidToolRoad {
 protected:
  void SetUp() override {
    SolidToolRoad::SetUp();
    select(PluginId_Cube, DragModeFree, ClickModeShort);
  }
  /// Footprint (0, 0, 0) - (100, 0, 100) taken: the height stage.
  void reachHeightStage() {
    click({0, 0, 0});
    click({100, 0, 100});
    ASSERT_EQ(state().ClickState, ClickFootprintTaken);
  }
  std::vector<host::views::DrawEntry> drawn(const char* op) {
    events_.redraw();
    return host::views::entries(view_, op);
  }
  size_t countColoured(const char* op, const HVec3& pen) {
    size_t n = 0;
    for (const host::views::DrawEntry& e : host::views::entries(view_, op))
      if (SameColour(e.pen, pen)) ++n;
    return n;
  }
  std::string live(int32_t id) {
    hostapi::Text t;
    Cfg_GetText(settings(), id, t.get());
    return t.str();
  }
  std::optional<double> field() {
    const std::optional<host::GadgetInfo> g = dialogs_.gadget(HeightValueField);
    if (!g || !std::holds_alternative<double>(g->value)) return std::nullopt;
    return std::get<double>(g->value);
  }
};

// ===== The height qualifier ===================================================

TEST_F(HoverDraw, HoldingTheHeightQualifierOpensThePopupOnceBesideTheCursorAndFreezesTheShape) {
  reachHeightStage();
  hover({100, 40, 100});
  const Vector3 heightBefore = state().HeightPoint;
  const HVec3 cursor = screen({100, 60, 100});
  events_.qualifiers(QualifierHeightDialog);
  events_.hover(cursor.x, cursor.y);
  const std::optional<host::DialogInfo> shown = dialogs_.shown(PluginId_Cube);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->kind, 22) << "non-modal";
  EXPECT_EQ(shown->x, static_cast<int32_t>(cursor.x) + 100) << "100 pixels right of the cursor";
  EXPECT_EQ(shown->y, static_cast<int32_t>(cursor.y)) << "at the cursor's height";
  // Held: the shape does not follow the cursor, and the popup opens once.
  hover({100, 90, 100});
  EXPECT_EQ(state().HeightPoint.y, heightBefore.y);
  EXPECT_EQ(dialogs_.list().size(), 1u);
  ASSERT_TRUE(field().has_value());
  EXPECT_NEAR(*field(), 40.0, 1e-9) << "the popup shows the shown height";
  // Released: the hover follows the cursor again; the popup stays open.
  events_.qualifiers(0);
  hover({100, 90, 100});
  EXPECT_NEAR(state().HeightPoint.y, 90.0, 1e-9);
  EXPECT_TRUE(dialogs_.shown(PluginId_Cube).has_value());
}

TEST_F(HoverDraw, TheHeightQualifierOpensNothingBeforeTheHeightStageOrWithOtherKeys) {
  struct Case {
    const char* name;
    int clicks;
    int32_t qualifiers;
  };
  const Case cases[] = {
      {"idle", 0, QualifierHeightDialog},
      {"footprint stage", 1, QualifierHeightDialog},
      {"height stage, combine and height keys together", 2, QualifierCombine | QualifierHeightDialog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.key(CancelKeyCode);
    events_.qualifiers(0);
    const HVec3 points[] = {{0, 0, 0}, {100, 0, 100}};
    for (int i = 0; i < c.clicks; ++i) click(points[i]);
    events_.qualifiers(c.qualifiers);
    hover({100, 50, 100});
    EXPECT_FALSE(dialogs_.shown(PluginId_Cube).has_value());
    EXPECT_EQ(state().CombineRequested, 0) << "several keys together ask for nothing";
  }
  events_.qualifiers(0);
}

TEST_F(HoverDraw, TheCancelKeyClosesThePopupAndEndsTheSequence) {
  reachHeightStage();
  events_.qualifiers(QualifierHeightDialog);
  hover({100, 50, 100});
  ASSERT_TRUE(dialogs_.shown(PluginId_Cube).has_value());
  events_.qualifiers(0);
  events_.key(CancelKeyCode);
  EXPECT_FALSE(dialogs_.shown(PluginId_Cube).has_value());
  EXPECT_EQ(state().ClickState, ClickIdle);
  EXPECT_TRUE(ofType(hostapi::HostObj_Cube).empty());
}

// ===== A press at the height stage ============================================

TEST_F(HoverDraw, APressAtTheHeightStageCreatesAtOnceWithoutADragLoop) {
  reachHeightStage();
  hover({100, 70, 100});
  const size_t loops = events_.drags().size();
  // The press at the hovered pixel: the height of the hover counts.
  const HVec3 s = screen({100, 70, 100});
  EXPECT_TRUE(events_.press(s.x, s.y));
  EXPECT_EQ(events_.drags().size(), loops) << "created on button-down";
  const std::vector<HNode*> cubes = ofType(hostapi::HostObj_Cube);
  ASSERT_EQ(cubes.size(), 1u);
  ExpectVec(Cfg_GetVector(Node_GetSettings(cubes[0]), Cube_Size), {100, 70, 100});
  EXPECT_EQ(state().ClickState, ClickIdle);
}

// ===== Live sizes ===============================================================

TEST_F(HoverDraw, LiveSizesShowTheShownSizeAndFollowATypedHeightAtTheNextDraw) {
  reachHeightStage();
  hover({100, 30, 100});
  events_.redraw();
  EXPECT_NEAR(std::stod(live(ToolLiveSizeX)), 100.0, 1e-6);
  EXPECT_NEAR(std::stod(live(ToolLiveSizeY)), 30.0, 1e-6);
  EXPECT_NEAR(std::stod(live(ToolLiveSizeZ)), 100.0, 1e-6);

  events_.qualifiers(QualifierHeightDialog);
  hover({100, 30, 100});
  ASSERT_TRUE(dialogs_.set(HeightValueField, 120.0));
  // The typed height is in the shape at once; the shown size follows at
  // the draw that the dialog's update event brings.
  EXPECT_EQ(state().ShapeSize.y, 120.0);
  EXPECT_NEAR(state().DraggedSize.y, 120.0, 1e-6);
  EXPECT_NEAR(std::stod(live(ToolLiveSizeY)), 120.0, 1e-6);
  events_.redraw();
  EXPECT_NEAR(std::stod(live(ToolLiveSizeY)), 120.0, 1e-6);
  // The next hover puts it into the field.
  hover({100, 30, 100});
  ASSERT_TRUE(field().has_value());
  EXPECT_EQ(*field(), 120.0);
  events_.qualifiers(0);
}

// ===== The draw =================================================================

TEST_F(HoverDraw, TheIdleDrawShowsNoShapeAndNoRubberBand) {
  hover({50, 0, 50});
  const std::vector<host::views::DrawEntry> objects = drawn("polygonObject");
  EXPECT_TRUE(objects.empty());
  EXPECT_EQ(countColoured("line", kRed), 0u);
  EXPECT_EQ(countColoured("handle", kYellow), 0u);
  // One footprint point later the rubber band and the preview are there.
  click({0, 0, 0});
  hover({100, 0, 100});
  EXPECT_EQ(drawn("polygonObject").size(), 1u);
  EXPECT_EQ(countColoured("line", kRed), 1u);
}

TEST_F(HoverDraw, ADroppedDragLeavesItsBoxDrawnUntilTheNextPress) {
  drag({0, 0, 0}, {80, 0, 40}, /*abort=*/true);
  EXPECT_EQ(state().ClickState, ClickIdle) << "the dropped drag takes nothing";
  EXPECT_EQ(state().Dragged, 1);
  events_.redraw();
  EXPECT_EQ(countColoured("handle", kYellow), 2u) << "both ends of the box";
  size_t boxLines = 0;
  for (const host::views::DrawEntry& e : host::views::entries(view_, "line")) {
    if (!SameColour(e.pen, kYellow)) continue;
    ++boxLines;
    EXPECT_EQ(e.params.at(1000), 0.5) << "the box is drawn thin";
  }
  EXPECT_EQ(boxLines, 1u);
  // A plain click clears it.
  click({0, 0, 0});
  events_.redraw();
  EXPECT_EQ(countColoured("handle", kYellow), 0u);
  EXPECT_EQ(countColoured("line", kYellow), 0u);
}

TEST_F(HoverDraw, TheAngleLabelIsDrawnOnlyAtTheFirstPointOfAFreeDragWhileAngleSnapIsHeld) {
  struct Case {
    const char* name;
    int32_t dragMode;
    int clicks;
    bool labelled;
  };
  const Case cases[] = {
      {"free drag, first point", DragModeFree, 1, true},
      {"free drag, height stage", DragModeFree, 2, false},
      {"centre drag, radius", DragModeCenter, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.qualifiers(0);
    events_.key(CancelKeyCode);
    Cfg_SetInt(settings(), ToolDragMode, c.dragMode);
    const HVec3 points[] = {{0, 0, 0}, {100, 0, 100}};
    for (int i = 0; i < c.clicks; ++i) click(points[i]);
    events_.qualifiers(QualifierAngleSnap);
    hover({100, 20, 30});
    EXPECT_EQ(!drawn("texturedPolygon").empty(), c.labelled);
  }
  events_.qualifiers(0);
}

// ===== The popup's height field ===================================================

TEST_F(HoverDraw, TheTypedHeightIsTakenAsASizeAlongThePlanesNormal) {
  struct Case {
    double typed;
    double height;
  };
  const Case cases[] = {{120.0, 120.0}, {-50.0, 50.0}, {0.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    events_.qualifiers(0);
    events_.key(CancelKeyCode);
    reachHeightStage();
    hover({100, 30, 100});
    events_.qualifiers(QualifierHeightDialog);
    hover({100, 30, 100});
    ASSERT_TRUE(dialogs_.set(HeightValueField, c.typed));
    EXPECT_EQ(state().ShapeSize.y, c.height);
    // The centre goes half way up, the height point all the way, each
    // keeping its place in the plane.
    EXPECT_NEAR(state().ShapePosition.x, 50.0, 1e-9);
    EXPECT_NEAR(state().ShapePosition.y, c.height / 2, 1e-9);
    EXPECT_NEAR(state().ShapePosition.z, 50.0, 1e-9);
    EXPECT_NEAR(state().HeightPoint.x, 100.0, 1e-9);
    EXPECT_NEAR(state().HeightPoint.y, c.height, 1e-9);
    EXPECT_NEAR(state().HeightPoint.z, 100.0, 1e-9);
    EXPECT_EQ(state().ClickState, ClickFootprintTaken) << "typing creates nothing";
    EXPECT_TRUE(ofType(hostapi::HostObj_Cube).empty());
  }
  events_.qualifiers(0);
}

// ===== A scaled work plane =====================================================

/// A polygon object scaled by 2 at y = -500 as the work plane.
class ScaledPlaneHeight : public HoverDraw {
 protected:
  static constexpr double kPlaneY = -500.0;
  struct Row {
    const char* name;
    int32_t tool;
    int32_t type;
    int32_t dragMode;
  };
  static constexpr Row kRows[] = {
      {"cube", PluginId_Cube, hostapi::HostObj_Cube, DragModeFree},
      {"cone, free: scaled frame", PluginId_Cone, hostapi::HostObj_Cone, DragModeFree},
      {"cylinder, centre: sized in the rotation", PluginId_Cylinder, hostapi::HostObj_Cylinder, DragModeCenter},
      {"sphere", PluginId_Sphere, hostapi::HostObj_Sphere, DragModeFree},
      {"torus", PluginId_Torus, hostapi::HostObj_Torus, DragModeFree},
      {"tube, free", PluginId_Tube, hostapi::HostObj_Tube, DragModeFree},
      {"capsule, free", PluginId_Capsule, hostapi::HostObj_Capsule, DragModeFree},
      {"oil tank, centre", PluginId_OilTank, hostapi::HostObj_OilTank, DragModeCenter},
      {"pyramid: its own frame", PluginId_Pyramid, hostapi::HostObj_Pyramid, DragModeFree},
  };

  /// The row's tool on an empty scene with the scaled plane, its footprint
  /// taken and the popup open.
  void openPopupOnScaledPlane(const Row& r) {
    host_.deselectTool();
    clearScene();
    HNode* floor = Obj_New(hostapi::HostObj_Polygon);
    host::views::setPolygonObject(floor, {{-500, 0, -500}, {-500, 0, 500}, {500, 0, 500}, {500, 0, -500}},
                                  {{0, 1, 2, 3}});
    Doc_AddObject(doc_, floor, nullptr, nullptr, 0);
    const HMat scaled{{0, kPlaneY, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    Obj_SetGlobalMatrix(floor, &scaled);
    // No snap targets: the clicks land on the plane.
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
    select(r.tool, r.dragMode, ClickModeShort);
    Cfg_SetLink(settings(), ToolPlaneObject, floor);

    click({-100, kPlaneY, -50});
    click({100, kPlaneY, 50});
    events_.qualifiers(QualifierHeightDialog);
    hover({100, kPlaneY + 30, 50});
    ASSERT_TRUE(dialogs_.shown(r.tool).has_value());
  }

  /// The lowest and highest world height of the mesh the host made for the
  /// only object of `type`; each of its world points must be finite.
  void expectMeshHeights(int32_t type, double low, double high) {
    HNode* n = only(type);
    ASSERT_NE(n, nullptr);
    HNode* mesh = Obj_GetCache(n);
    ASSERT_NE(mesh, nullptr);
    const HMat m = Obj_GetGlobalMatrix(n);
    const std::vector<HVec3>& points = host::objectOf(mesh).points;
    ASSERT_FALSE(points.empty());
    double lowest = INFINITY, highest = -INFINITY;
    for (const HVec3& p : points) {
      const HVec3 w{m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x,
                    m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
                    m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
      ASSERT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z)) << "a world point";
      lowest = std::min(lowest, w.y);
      highest = std::max(highest, w.y);
    }
    EXPECT_NEAR(lowest, low, 1e-6) << "the bottom on the plane";
    EXPECT_NEAR(highest, high, 1e-6) << "the top";
  }
};

TEST_F(ScaledPlaneHeight, ATypedHeightOnAScaledWorkPlaneStandsOnThePlane) {
  // Every tool's shape must stand on the plane after a typed 100, and the
  // typed height is in the plane's units (200 in the world) whatever frame
  // the tool creates in: the work plane itself (the cube), a frame
  // stretched over the box, or one sized in the plane's rotation, each
  // keeping the plane's scale.
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    openPopupOnScaledPlane(r);
    ASSERT_TRUE(dialogs_.set(HeightValueField, 100.0));
    ASSERT_TRUE(dialogs_.press(HeightSetButton));
    events_.qualifiers(0);
    expectMeshHeights(r.type, kPlaneY, kPlaneY + 2 * 100.0);
  }
}

// A finite typed height whose top lies beyond the largest double once the
// plane's scale is applied (1e308 plane units are 2e308 in the world) is
// refused as a height that is no number: the field shows the height held
// before, and "Set" makes that one, with every point of the mesh finite.
TEST_F(ScaledPlaneHeight, ATypedHeightBeyondTheLargestDoubleInTheWorldKeepsTheHeightHeld) {
  for (const Row& r : kRows)
    for (const double typed : {1e308, -1e308}) {
      SCOPED_TRACE(std::string(r.name) + ", typed " + std::to_string(typed));
      openPopupOnScaledPlane(r);
      ASSERT_TRUE(dialogs_.set(HeightValueField, 100.0));
      ASSERT_TRUE(dialogs_.set(HeightValueField, typed));
      EXPECT_EQ(field(), std::optional<double>(100.0)) << "the field shows the height kept";
      EXPECT_TRUE(std::isfinite(state().HeightPoint.y));
      ASSERT_TRUE(dialogs_.press(HeightSetButton));
      events_.qualifiers(0);
      expectMeshHeights(r.type, kPlaneY, kPlaneY + 2 * 100.0);
    }
}

// ===== A typed height holds until "Set" ==========================================

/// The world box of a created object's mesh.
struct Box {
  HVec3 low{INFINITY, INFINITY, INFINITY};
  HVec3 high{-INFINITY, -INFINITY, -INFINITY};
};

/// The points of a created object's mesh in the world.
std::vector<HVec3> WorldPoints(HNode* n) {
  std::vector<HVec3> out;
  HNode* mesh = Obj_GetCache(n);
  if (mesh == nullptr) return out;
  const HMat m = Obj_GetGlobalMatrix(n);
  for (const HVec3& p : host::objectOf(mesh).points) {
    out.push_back({m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x,
                   m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
                   m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z});
  }
  return out;
}

Box WorldBox(HNode* n) {
  Box b;
  for (const HVec3& w : WorldPoints(n)) {
    b.low = {std::min(b.low.x, w.x), std::min(b.low.y, w.y), std::min(b.low.z, w.z)};
    b.high = {std::max(b.high.x, w.x), std::max(b.high.y, w.y), std::max(b.high.z, w.z)};
  }
  return b;
}

/// Every solid with a typed height, in the drag modes whose typed height
/// stretches the frame and those where it changes the size. The free rows
/// take the footprint (-100, 0, -50) - (100, 0, 50), the centre rows the
/// centre (0, 0, 0) and the radius 50.
struct TypedRow {
  const char* name;
  int32_t tool;
  int32_t type;
  int32_t dragMode;
  /// The platonic's height is that of its solid of diameter 200 in a frame
  /// scaled by height / 200: checked on the frame, not the mesh's box.
  bool heightInFrameScale = false;
};

constexpr TypedRow kTypedRows[] = {
    {"cube", PluginId_Cube, hostapi::HostObj_Cube, DragModeFree},
    {"cube, centre", PluginId_Cube, hostapi::HostObj_Cube, DragModeCenter},
    {"cone, free: scaled frame", PluginId_Cone, hostapi::HostObj_Cone, DragModeFree},
    {"cone, centre: sized", PluginId_Cone, hostapi::HostObj_Cone, DragModeCenter},
    {"cylinder, free", PluginId_Cylinder, hostapi::HostObj_Cylinder, DragModeFree},
    {"cylinder, centre", PluginId_Cylinder, hostapi::HostObj_Cylinder, DragModeCenter},
    {"sphere", PluginId_Sphere, hostapi::HostObj_Sphere, DragModeFree},
    {"torus, free", PluginId_Torus, hostapi::HostObj_Torus, DragModeFree},
    {"torus, centre: scaled as well", PluginId_Torus, hostapi::HostObj_Torus, DragModeCenter},
    {"tube, free", PluginId_Tube, hostapi::HostObj_Tube, DragModeFree},
    {"tube, centre", PluginId_Tube, hostapi::HostObj_Tube, DragModeCenter},
    {"capsule, free", PluginId_Capsule, hostapi::HostObj_Capsule, DragModeFree},
    {"capsule, centre", PluginId_Capsule, hostapi::HostObj_Capsule, DragModeCenter},
    {"oil tank, free", PluginId_OilTank, hostapi::HostObj_OilTank, DragModeFree},
    {"oil tank, centre", PluginId_OilTank, hostapi::HostObj_OilTank, DragModeCenter},
    {"pyramid", PluginId_Pyramid, hostapi::HostObj_Pyramid, DragModeFree},
    {"platonic", PluginId_Platonic, hostapi::HostObj_Platonic, DragModeFree, true},
};

class TypedHeight : public HoverDraw {
 protected:
  /// The tool chosen on an empty scene, its footprint taken and the cursor
  /// at `height` above the extent: the height stage.
  void reachHeight(const TypedRow& r, double height) {
    host_.deselectTool();
    events_.qualifiers(0);
    clearScene();
    select(r.tool, r.dragMode, ClickModeShort);
    if (r.dragMode == DragModeFree) {
      click({-100, 0, -50});
      click({100, 0, 50});
      extent_ = {100, 0, 50};
    } else {
      click({0, 0, 0});
      click({50, 0, 0});
      extent_ = {50, 0, 0};
    }
    ASSERT_EQ(state().ClickState, ClickFootprintTaken);
    hover({extent_.x, height, extent_.z});
  }
  /// Hovers with the height qualifier held (the first one opens the popup).
  void heldHover(HVec3 world) {
    events_.qualifiers(QualifierHeightDialog);
    hover(world);
  }
  /// The world box of the preview the last draw drew.
  std::optional<Box> previewBox() {
    const std::vector<host::views::DrawEntry> objects = drawn("polygonObject");
    if (objects.size() != 1) return std::nullopt;
    return Box{objects[0].boundsMin, objects[0].boundsMax};
  }
  HVec3 extent_{};
};

void ExpectSameBox(const Box& got, const Box& want, const char* what) {
  SCOPED_TRACE(what);
  ExpectVec(got.low, want.low, 1e-6);
  ExpectVec(got.high, want.high, 1e-6);
}

TEST_F(TypedHeight, ATypedHeightHoldsThroughHeldHoversAndSetMakesIt) {
  for (const TypedRow& r : kTypedRows) {
    SCOPED_TRACE(r.name);
    reachHeight(r, 40);
    heldHover({extent_.x, 60, extent_.z});
    ASSERT_TRUE(dialogs_.shown(r.tool).has_value());
    ASSERT_TRUE(dialogs_.set(HeightValueField, 150.0));
    // The mouse on its way to the button: one hover, then several, with
    // the qualifier held all the way.
    heldHover({300, 80, 200});
    ASSERT_TRUE(field().has_value());
    EXPECT_NEAR(*field(), 150.0, 1e-9) << "the field after one hover";
    events_.redraw();
    EXPECT_NEAR(liveSize(ToolLiveSizeY), 150.0, 1e-6) << "the live height after one hover";
    for (const HVec3 p : {HVec3{350, 0, 250}, HVec3{400, 120, 300}, HVec3{450, 10, 300}}) heldHover(p);
    ASSERT_TRUE(field().has_value());
    EXPECT_NEAR(*field(), 150.0, 1e-9) << "the field after several hovers";
    const std::optional<Box> preview = previewBox();
    ASSERT_TRUE(preview.has_value());
    EXPECT_NEAR(liveSize(ToolLiveSizeY), 150.0, 1e-6) << "the live height after several hovers";

    ASSERT_TRUE(dialogs_.press(HeightSetButton));
    events_.qualifiers(0);
    HNode* n = only(r.type);
    ASSERT_NE(n, nullptr);
    const Box made = WorldBox(n);
    ExpectSameBox(made, *preview, "made as previewed");
    if (r.heightInFrameScale) {
      const HMat m = Obj_GetGlobalMatrix(n);
      EXPECT_NEAR(mvtest::Len(m.v2), 0.75, 1e-9) << "150 of a solid 200 high";
      EXPECT_NEAR(m.off.y, 75.0, 1e-9) << "the centre half way up";
    } else {
      EXPECT_NEAR(made.low.y, 0.0, 1e-6) << "standing on its base";
      EXPECT_NEAR(made.high.y, 150.0, 1e-6);
    }
  }
}

TEST_F(TypedHeight, AReleasedHoverAfterTypingMovesTheHeightAndSetMakesThatOne) {
  for (const TypedRow& r : kTypedRows) {
    SCOPED_TRACE(r.name);
    reachHeight(r, 40);
    heldHover({extent_.x, 60, extent_.z});
    ASSERT_TRUE(dialogs_.set(HeightValueField, 150.0));
    // Released, the cursor gives the height again.
    events_.qualifiers(0);
    hover({extent_.x, 120, extent_.z});
    ASSERT_TRUE(field().has_value());
    EXPECT_NEAR(*field(), 120.0, 1e-9) << "the field follows the cursor's height";
    const std::optional<Box> preview = previewBox();
    ASSERT_TRUE(preview.has_value());
    ASSERT_TRUE(dialogs_.press(HeightSetButton));
    HNode* n = only(r.type);
    ASSERT_NE(n, nullptr);
    ExpectSameBox(WorldBox(n), *preview, "made as previewed");
  }
}

TEST_F(TypedHeight, SetWithoutTypingMakesWhatTheHeightClickMakes) {
  // A height above the centre rows' diameter: a height set in the popup
  // never lets a radius exceed half of it.
  constexpr double kHeight = 130.0;
  for (const TypedRow& r : kTypedRows) {
    SCOPED_TRACE(r.name);
    reachHeight(r, kHeight);
    click({extent_.x, kHeight, extent_.z});
    HNode* clicked = only(r.type);
    ASSERT_NE(clicked, nullptr);
    const std::vector<HVec3> clickedPoints = WorldPoints(clicked);
    const Box clickedBox = WorldBox(clicked);

    reachHeight(r, kHeight);
    heldHover({300, 80, 200});
    heldHover({400, 10, 300});
    ASSERT_TRUE(field().has_value());
    EXPECT_NEAR(*field(), kHeight, 1e-9);
    ASSERT_TRUE(dialogs_.press(HeightSetButton));
    events_.qualifiers(0);
    HNode* set = only(r.type);
    ASSERT_NE(set, nullptr);
    ExpectSameBox(WorldBox(set), clickedBox, "the box of the clicked shape");
    // The same surface in the world, whichever frame and sizes make it.
    const std::vector<HVec3> points = WorldPoints(set);
    ASSERT_EQ(points.size(), clickedPoints.size());
    for (size_t i = 0; i < points.size(); ++i) ExpectVec(points[i], clickedPoints[i], 1e-6);
  }
}


// ===== "Set" with nothing typed makes what the height click makes =============

/// A work plane: the matrix of the linked plane object, or the world's when
/// none is linked.
struct PlaneCase {
  const char* name;
  bool linked;
  HMat matrix;
};

/// Turned 30 degrees about Y, then tilted 20 degrees about X, moved off the
/// origin; scaled by `scale` on every axis.
HMat TurnedPlane(double scale, HVec3 offset) {
  const double cy = std::cos(0.5235987755982988), sy = std::sin(0.5235987755982988);
  const double cx = std::cos(0.3490658503988659), sx = std::sin(0.3490658503988659);
  // Ry(30) * Rx(20): the columns are the plane's axes.
  const HVec3 v1{cy, 0, -sy};
  const HVec3 v2{sy * sx, cx, cy * sx};
  const HVec3 v3{sy * cx, -sx, cy * cx};
  const auto scaled = [scale](HVec3 v) { return HVec3{v.x * scale, v.y * scale, v.z * scale}; };
  return {offset, scaled(v1), scaled(v2), scaled(v3)};
}

const PlaneCase kSetPlanes[] = {
    {"world plane", false, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {"turned plane", true, TurnedPlane(1.0, {40, 20, -30})},
    {"plane scaled by 2", true, {{0, -200, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}}},
    {"turned plane scaled by 2", true, TurnedPlane(2.0, {-30, -100, 50})},
};

/// The ten solids in the drag modes that have a height stage (the sphere
/// and the platonic create at the radius click of their centre drag).
constexpr TypedRow kSetRows[] = {
    {"cube, free", PluginId_Cube, hostapi::HostObj_Cube, DragModeFree},
    {"cube, centre", PluginId_Cube, hostapi::HostObj_Cube, DragModeCenter},
    {"cone, free", PluginId_Cone, hostapi::HostObj_Cone, DragModeFree},
    {"cone, centre", PluginId_Cone, hostapi::HostObj_Cone, DragModeCenter},
    {"cylinder, free", PluginId_Cylinder, hostapi::HostObj_Cylinder, DragModeFree},
    {"cylinder, centre", PluginId_Cylinder, hostapi::HostObj_Cylinder, DragModeCenter},
    {"sphere, free", PluginId_Sphere, hostapi::HostObj_Sphere, DragModeFree},
    {"torus, free", PluginId_Torus, hostapi::HostObj_Torus, DragModeFree},
    {"torus, centre", PluginId_Torus, hostapi::HostObj_Torus, DragModeCenter},
    {"tube, free", PluginId_Tube, hostapi::HostObj_Tube, DragModeFree},
    {"tube, centre", PluginId_Tube, hostapi::HostObj_Tube, DragModeCenter},
    {"capsule, free", PluginId_Capsule, hostapi::HostObj_Capsule, DragModeFree},
    {"capsule, centre", PluginId_Capsule, hostapi::HostObj_Capsule, DragModeCenter},
    {"oil tank, free", PluginId_OilTank, hostapi::HostObj_OilTank, DragModeFree},
    {"oil tank, centre", PluginId_OilTank, hostapi::HostObj_OilTank, DragModeCenter},
    {"pyramid, free", PluginId_Pyramid, hostapi::HostObj_Pyramid, DragModeFree},
    {"pyramid, centre", PluginId_Pyramid, hostapi::HostObj_Pyramid, DragModeCenter},
    {"platonic, free", PluginId_Platonic, hostapi::HostObj_Platonic, DragModeFree},
};

/// What a created object is: its place, its parameters and its mesh in the
/// world.
struct Made {
  HMat matrix{};
  host::Container params;
  std::vector<HVec3> points;
};

Made Capture(HNode* n) { return {Obj_GetGlobalMatrix(n), host::paramsOf(n).clone(), WorldPoints(n)}; }

void ExpectSameParams(const host::Container& got, const host::Container& want) {
  ASSERT_EQ(got.entries.size(), want.entries.size()) << "the same parameters written";
  for (const auto& [key, value] : want.entries) {
    SCOPED_TRACE(key);
    const host::Value* other = got.find(key);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->index(), value.index());
    if (const double* d = std::get_if<double>(&value)) {
      EXPECT_NEAR(std::get<double>(*other), *d, 1e-6);
    } else if (const HVec3* v = std::get_if<HVec3>(&value)) {
      ExpectVec(std::get<HVec3>(*other), *v, 1e-6);
    } else if (const int32_t* i = std::get_if<int32_t>(&value)) {
      EXPECT_EQ(std::get<int32_t>(*other), *i);
    } else if (const bool* b = std::get_if<bool>(&value)) {
      EXPECT_EQ(std::get<bool>(*other), *b);
    }
  }
}

void ExpectSameMade(const Made& got, const Made& want) {
  {
    SCOPED_TRACE("place");
    ExpectVec(got.matrix.off, want.matrix.off, 1e-6);
    ExpectVec(got.matrix.v1, want.matrix.v1, 1e-6);
    ExpectVec(got.matrix.v2, want.matrix.v2, 1e-6);
    ExpectVec(got.matrix.v3, want.matrix.v3, 1e-6);
  }
  ExpectSameParams(got.params, want.params);
  SCOPED_TRACE("mesh");
  ASSERT_EQ(got.points.size(), want.points.size());
  // The first point that differs stands for the rest.
  for (size_t i = 0; i < got.points.size(); ++i) {
    const HVec3 d{got.points[i].x - want.points[i].x, got.points[i].y - want.points[i].y,
                  got.points[i].z - want.points[i].z};
    if (mvtest::Len(d) <= 1e-6) continue;
    ADD_FAILURE() << "point " << i << " of " << got.points.size() << " is " << mvtest::Len(d) << " away";
    break;
  }
}

class SetUntyped : public HoverDraw {
 protected:
  /// The plane-local point in the world.
  HVec3 world(HVec3 local) const {
    const HMat& m = plane_.matrix;
    return {m.off.x + local.x * m.v1.x + local.y * m.v2.x + local.z * m.v3.x,
            m.off.y + local.x * m.v1.y + local.y * m.v2.y + local.z * m.v3.y,
            m.off.z + local.x * m.v1.z + local.y * m.v2.z + local.z * m.v3.z};
  }
  /// The tool on an empty scene with the plane, its footprint taken and the
  /// cursor at the height point: free drag, the corners (-25, -15) and
  /// (25, 15); centre drag, the centre (0, 0) and the radius 100; both 60
  /// high (in the plane's units; the radius above twice the height).
  void reachHeight(const TypedRow& r, const PlaneCase& plane) {
    choose(r, plane, ClickModeShort);
    const bool free = r.dragMode == DragModeFree;
    const HVec3 base = free ? HVec3{-25, 0, -15} : HVec3{0, 0, 0};
    extent_ = free ? HVec3{25, 0, 15} : HVec3{100, 0, 0};
    click(world(base));
    click(world(extent_));
    ASSERT_EQ(state().ClickState, ClickFootprintTaken);
    hover(top());
  }
  /// The tool on an empty scene with the plane linked (when it is not the
  /// world's).
  void choose(const TypedRow& r, const PlaneCase& plane, int32_t clickMode) {
    plane_ = plane;
    host_.deselectTool();
    events_.qualifiers(0);
    clearScene();
    // No snap targets: every point lands where it is put.
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
    select(r.tool, r.dragMode, clickMode);
    if (plane.linked) {
      HNode* floor = Obj_New(hostapi::HostObj_Polygon);
      host::views::setPolygonObject(floor, {{-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}}, {{0, 1, 2, 3}});
      Doc_AddObject(doc_, floor, nullptr, nullptr, 0);
      Obj_SetGlobalMatrix(floor, &plane.matrix);
      Cfg_SetLink(settings(), ToolPlaneObject, floor);
    }
  }
  HVec3 top() const { return world({extent_.x, 60, extent_.z}); }
  /// The one object of the row's type, captured.
  std::optional<Made> takeMade(const TypedRow& r) {
    HNode* n = only(r.type);
    if (n == nullptr) return std::nullopt;
    return Capture(n);
  }
  PlaneCase plane_{};
  HVec3 extent_{};
};

TEST_F(SetUntyped, SetWithNothingTypedMakesWhatTheHeightClickMakesOnEveryPlane) {
  // How the popup is reached before "Set": hovers held all the way to the
  // button, a released hover back at the height point, or a height typed
  // and then a released hover back at the height point (which measures the
  // height anew: the typed one, and the clamps of its step, no longer
  // count; the centre rows' radius of 100 is above half the height).
  enum class Way { HeldHovers, ReleasedHover, TypedThenReleasedHover };
  const char* const wayNames[] = {", held hovers", ", a released hover", ", typed, then a released hover"};
  for (const PlaneCase& plane : kSetPlanes) {
    for (const TypedRow& r : kSetRows) {
      for (const Way way : {Way::HeldHovers, Way::ReleasedHover, Way::TypedThenReleasedHover}) {
        SCOPED_TRACE(std::string(plane.name) + ", " + r.name + wayNames[static_cast<int>(way)]);
        reachHeight(r, plane);
        click(top());
        const std::optional<Made> clicked = takeMade(r);
        ASSERT_TRUE(clicked.has_value());

        reachHeight(r, plane);
        events_.qualifiers(QualifierHeightDialog);
        hover(world({300, 80, 200}));
        ASSERT_TRUE(dialogs_.shown(r.tool).has_value());
        if (way == Way::HeldHovers) {
          hover(world({400, 10, 300}));
        } else {
          if (way == Way::TypedThenReleasedHover) {
            ASSERT_TRUE(dialogs_.set(HeightValueField, 150.0));
          }
          events_.qualifiers(0);
          hover(top());
        }
        ASSERT_TRUE(dialogs_.press(HeightSetButton));
        events_.qualifiers(0);
        EXPECT_EQ(state().ClickState, ClickIdle);
        const std::optional<Made> set = takeMade(r);
        ASSERT_TRUE(set.has_value());
        ExpectSameMade(*set, *clicked);
      }
    }
  }
}

TEST_F(SetUntyped, AHeightTypedInTheSequenceBeforeIsNotHeldWhenThePopupOpensAgain) {
  // The popup opened at the height stage's first hover, which takes the
  // stage's sizes as a hover there would: with nothing typed in this
  // sequence, "Set" makes what the height click at that hover makes,
  // whatever the sequence before typed.
  const PlaneCase& plane = kSetPlanes[0];
  for (const TypedRow& r : kSetRows) {
    SCOPED_TRACE(r.name);
    const bool free = r.dragMode == DragModeFree;
    const auto reachFootprint = [&] {
      choose(r, plane, ClickModeShort);
      extent_ = free ? HVec3{25, 0, 15} : HVec3{100, 0, 0};
      click(free ? HVec3{-25, 0, -15} : HVec3{0, 0, 0});
      click(extent_);
      ASSERT_EQ(state().ClickState, ClickFootprintTaken);
    };
    reachFootprint();
    // The height click where the popup opens below.
    click(world({300, 80, 200}));
    const std::optional<Made> clicked = takeMade(r);
    ASSERT_TRUE(clicked.has_value());

    // A sequence that types a height and makes it with "Set".
    reachHeight(r, plane);
    events_.qualifiers(QualifierHeightDialog);
    hover(world({300, 80, 200}));
    ASSERT_TRUE(dialogs_.set(HeightValueField, 150.0));
    ASSERT_TRUE(dialogs_.press(HeightSetButton));
    events_.qualifiers(0);
    ASSERT_EQ(state().ClickState, ClickIdle);

    reachFootprint();
    events_.qualifiers(QualifierHeightDialog);
    hover(world({300, 80, 200}));
    ASSERT_TRUE(dialogs_.shown(r.tool).has_value());
    ASSERT_TRUE(dialogs_.press(HeightSetButton));
    events_.qualifiers(0);
    const std::optional<Made> set = takeMade(r);
    ASSERT_TRUE(set.has_value());
    ExpectSameMade(*set, *clicked);
  }
}

TEST_F(SetUntyped, AfterAFourClickDragSetWithNothingTypedKeepsThePlanesAxes) {
  // The four-click drag turns its frame along the first edge; "Set" keeps
  // the plane's axes instead (the edge's turn about the plane's normal taken
  // out), with the clicked shape's sizes, scale and centre.
  const TypedRow rows[] = {
      {"cube", PluginId_Cube, hostapi::HostObj_Cube, DragModeFree},
      {"cone: a stretched frame", PluginId_Cone, hostapi::HostObj_Cone, DragModeFree},
      {"sphere", PluginId_Sphere, hostapi::HostObj_Sphere, DragModeFree},
  };
  for (const PlaneCase* plane : {&kSetPlanes[0], &kSetPlanes[3]}) {
    for (const TypedRow& r : rows) {
      SCOPED_TRACE(std::string(plane->name) + ", " + r.name);
      // Base, the first edge's end (heading atan(60 / 80) off the plane's
      // z), the depth across it, then the height.
      const auto reachLongHeight = [&] {
        choose(r, *plane, ClickModeLong);
        click(world({0, 0, 0}));
        click(world({60, 0, 80}));
        click(world({20, 0, 110}));
        extent_ = {20, 0, 110};
        ASSERT_EQ(state().ClickState, ClickDepthTaken);
        hover(top());
      };
      reachLongHeight();
      click(top());
      const std::optional<Made> clicked = takeMade(r);
      ASSERT_TRUE(clicked.has_value());

      reachLongHeight();
      events_.qualifiers(QualifierHeightDialog);
      hover(world({300, 80, 200}));
      ASSERT_TRUE(dialogs_.press(HeightSetButton));
      events_.qualifiers(0);
      const std::optional<Made> set = takeMade(r);
      ASSERT_TRUE(set.has_value());
      ExpectSameParams(set->params, clicked->params);
      ExpectVec(set->matrix.off, clicked->matrix.off, 1e-6);
      // Each axis: the plane's own, at the clicked axis's length.
      const HMat& p = plane->matrix;
      const HMat& c = clicked->matrix;
      const auto along = [](HVec3 axis, double length) {
        const double k = length / mvtest::Len(axis);
        return HVec3{axis.x * k, axis.y * k, axis.z * k};
      };
      ExpectVec(set->matrix.v1, along(p.v1, mvtest::Len(c.v1)), 1e-6);
      ExpectVec(set->matrix.v2, along(p.v2, mvtest::Len(c.v2)), 1e-6);
      ExpectVec(set->matrix.v3, along(p.v3, mvtest::Len(c.v3)), 1e-6);
      EXPECT_GT(std::fabs(c.v1.x - set->matrix.v1.x) + std::fabs(c.v1.z - set->matrix.v1.z), 1e-3)
          << "the clicked frame is turned along the edge";
    }
  }
}

}  // namespace
