// Construction planes end to end: command 2108 of a drag tool asks for a
// name in the modal plane-name dialog and makes a null at the centre of the
// current selection, under the group "Construction Objects" on the layer of
// that name, linked as the tool's plane object 2006.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "host/dialogs.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/selections.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"
#include "core/mvtool.h"
#include "support/example_support.h"
#include "support/settings_support.h"

namespace {

using host::ModalAction;
using host::selections::Elements;
using mvtest::StateOf;

// The one name serves three roles in these checks: the group null's name, the layer's name, and
// the layer name of the group and of each plane; the session tests also compare the JSON "layer"
// field against it.
constexpr const char* kGroup = "Construction Objects";

// Each component is compared within an absolute 1e-9, so 5.0000000001 against a wanted 5 passes;
// `what` labels whichever component fails.
void ExpectVec(const HVec3& v, const HVec3& want, const char* what) {
  EXPECT_NEAR(v.x, want.x, 1e-9) << what;
  EXPECT_NEAR(v.y, want.y, 1e-9) << what;
  EXPECT_NEAR(v.z, want.z, 1e-9) << what;
}

class ConstructionTest : public ::testing::Test {
 protected:
  // prefs_ is declared before host_, and members are built in declaration order, so the
  // preferences exist before the host reads its options from them.
  ConstructionTest() : host_(mvtest::OptionsFor(prefs_)) {}
  void SetUp() override {
    // The steps depend on their order: the module must load before TableScope points the wrappers
    // at its table, and the cube tool must be selected before its settings and drag tool are
    // fetched. The panel is built last, once a tool is active.
    ASSERT_TRUE(host_.load(host::builtModulePath()));
    scope_ = std::make_unique<mvtest::TableScope>(host_.table());
    ASSERT_TRUE(host_.selectTool(PluginId_Cube));
    settings_ = host_.toolSettings(PluginId_Cube);
    tool_ = mvtest::DragTool(host_, PluginId_Cube);
    panel_ = std::make_unique<host::Panel>(host_);
  }
  void TearDown() override {
    // TearDown runs in reverse: panel first, then the tool is deselected and the table scope
    // dropped, and only then is the module unloaded and checked for leaks and host errors.
    panel_.reset();
    host_.deselectTool();
    scope_.reset();
    mvtest::ExpectCleanUnload(host_);
  }

  HDoc* doc() { return host_.document(); }

  /// Runs command 2108 with the dialog answered by `script`.
  void NamePlane(host::ModalScript script) {
    // The script must be queued before the command runs, because the command opens the modal
    // dialog that consumes it. The command returns true even when nothing is made, as the cancel
    // test shows, so its result only says the command was handled.
    dialogs_.queueModal(std::move(script));
    EXPECT_TRUE(panel_->command(2108));
  }
  void NamePlane(const std::string& name) {
    // Typing a name means setting field 2109 and then pressing 2110 ("Set Plane"). An empty string
    // takes the same path, and the numbering test relies on that.
    NamePlane({ModalAction::set(2109, name), ModalAction::press(2110)});
  }

  /// A polygon object in the document, made the active object.
  HNode* AddMesh(std::vector<HVec3> points, std::vector<HPolygon> polygons, HVec3 at = {0, 0, 0}) {
    // The object is added to the document before it gets points and a position. Only the matrix
    // offset is replaced, so its axes stay as they were. Selecting it makes it the active object,
    // which is what the component modes measure.
    HNode* o = Obj_New(hostapi::HostObj_Polygon);
    Doc_AddObject(doc(), o, nullptr, nullptr, 0);
    host::views::setPolygonObject(o, std::move(points), std::move(polygons));
    HMat m = Obj_GetGlobalMatrix(o);
    m.off = at;
    Obj_SetGlobalMatrix(o, &m);
    q_.select(o);
    return o;
  }
  /// Two unit squares facing +Y, centred on the Y axis at heights 0 and 10.
  HNode* AddTwoFloors() {
    // Both polygons list their points in the same order, so their normals agree. The mean of the
    // two face centres is (0, 5, 0), which the first test expects.
    return AddMesh({{-0.5, 0, -0.5}, {-0.5, 0, 0.5}, {0.5, 0, 0.5}, {0.5, 0, -0.5},
                    {-0.5, 10, -0.5}, {-0.5, 10, 0.5}, {0.5, 10, 0.5}, {0.5, 10, -0.5}},
                   {{0, 1, 2, 3}, {4, 5, 6, 7}});
  }

  // Returns null when no object has the group's name, which the refusal tests use to see that
  // nothing was made.
  HNode* Group() { return q_.find(kGroup); }
  std::vector<std::string> PlaneNames() {
    std::vector<std::string> out;
    // Gives an empty list when there is no group yet. Otherwise the children come in the order the
    // query reports, which the tests treat as the order of creation.
    if (HNode* g = Group())
      for (HNode* c : q_.children(g)) out.push_back(q_.name(c));
    return out;
  }
  // The tool's plane-object link, resolved in the current document. It is null when nothing was
  // linked or when undo took the plane away.
  HNode* Linked() { return Cfg_ReadLinkedObject(settings_, ToolPlaneObject, doc()); }
  int LayersNamed(const std::string& name) {
    // Counts matching layers rather than finding one, so a duplicated layer shows up as 2 instead
    // of passing unnoticed.
    int n = 0;
    for (HNode* l : q_.layers()) n += q_.name(l) == name ? 1 : 0;
    return n;
  }

  mvtest::TempPrefs prefs_;
  host::Host host_;
  std::unique_ptr<mvtest::TableScope> scope_;
  HSettings* settings_ = nullptr;
  DragToolBase* tool_ = nullptr;
  std::unique_ptr<host::Panel> panel_;
  host::Dialogs dialogs_{host_};
  host::SceneQuery q_{host_};
};

TEST_F(ConstructionTest, NamedPlaneAtTheCentreOfTheSelectedPolygonsUnderTheGroupOnTheLayer) {
  HNode* mesh = AddTwoFloors();
  host::selections::setEditMode(host_, host::selections::ModePolygons);
  // Selecting both floors puts the measured centre midway between them, at y = 5.
  host::selections::select(mesh, Elements::Polygons, {0, 1});
  // Baselines taken before the command, so the checks below measure only what this one command
  // did.
  const size_t undoBefore = q_.undoDepth();
  const int updates = host_.updateRequests();

  NamePlane("Roof");

  HNode* group = Group();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(q_.type(group), hostapi::HostObj_Null);
  EXPECT_EQ(q_.parent(group), nullptr) << "the group sits at the top level";
  ASSERT_EQ(PlaneNames(), std::vector<std::string>{"Roof"});
  // The assertion above leaves exactly one child, so back() is the "Roof" plane.
  HNode* plane = q_.children(group).back();
  EXPECT_EQ(q_.type(plane), hostapi::HostObj_Null);
  const HMat m = q_.globalMatrix(plane);
  ExpectVec(m.off, {0, 5, 0}, "midway between the two faces");
  ExpectVec(m.v3, {0, 1, 0}, "axis3 along the faces' normal");
  EXPECT_EQ(Linked(), plane) << "linked as the tool's plane object";
  EXPECT_EQ(q_.layerName(plane), kGroup);
  EXPECT_EQ(q_.layerName(group), kGroup);
  ASSERT_FALSE(q_.layers().empty());
  // The new layer has to be at the head of the layer list, not appended at the end.
  EXPECT_EQ(q_.name(q_.layers().front()), kGroup) << "the new layer is the first of the list";
  EXPECT_EQ(q_.undoDepth() - undoBefore, 1u) << "one undo step";
  EXPECT_GE(host_.updateRequests() - updates, 1);

  // The dialog as the host recorded it: the field above the two buttons.
  bool seen = false;
  for (const host::DialogInfo& d : dialogs_.list()) {
    if (!d.modal) continue;
    seen = true;
    std::vector<std::pair<int32_t, std::string>> gadgets;
    for (const host::GadgetInfo& g : d.gadgets)
      if (g.kind != "group") gadgets.emplace_back(g.id, g.kind + ":" + g.caption);
    EXPECT_EQ(gadgets, (std::vector<std::pair<int32_t, std::string>>{
                           {2109, "text:"}, {2110, "button:Set Plane"}, {2111, "button:Cancel"}}));
  }
  EXPECT_TRUE(seen);

  // Undo takes the plane, the group and the layer back out.
  ASSERT_TRUE(q_.undo());
  EXPECT_EQ(Group(), nullptr);
  EXPECT_EQ(LayersNamed(kGroup), 0);
  EXPECT_EQ(Linked(), nullptr);
}

TEST_F(ConstructionTest, CancelOrANoAnswerMakesNothing) {
  AddTwoFloors();
  // The three ways of not answering: the Cancel button after typing a name, closing the dialog,
  // and an empty script.
  const std::vector<host::ModalScript> scripts = {
      {ModalAction::set(2109, std::string("Wall")), ModalAction::press(2111)},
      {ModalAction::close()},
      {},  // nothing queued: the run ends as cancelled
  };
  for (const host::ModalScript& s : scripts) {
    const size_t objects = q_.objects().size();
    const size_t undo = q_.undoDepth();
    // An empty script is not queued at all, so the dialog runs with no answer waiting for it.
    if (!s.empty()) dialogs_.queueModal(s);
    EXPECT_TRUE(panel_->command(2108));
    EXPECT_EQ(q_.objects().size(), objects);
    EXPECT_EQ(q_.undoDepth(), undo);
    EXPECT_EQ(Linked(), nullptr);
    // Every queued script must be used up by its own run, so nothing can leak into the next
    // iteration.
    EXPECT_EQ(dialogs_.pendingModalScripts(), 0u);
  }
}

TEST_F(ConstructionTest, EmptyNamesAreNumberedFromTwoAndTheGroupAndLayerAreReused) {
  HNode* cube = q_.addObject(hostapi::HostObj_Cube, "Box");
  q_.select(cube);
  // An empty field and an untouched field both give numbered names. The expected list shows that
  // the number counts every plane, named or not: the fourth plane becomes Construction_5 even
  // though there is no Construction_4.
  NamePlane("");                                      // "Set Plane" with an empty field
  NamePlane({ModalAction::press(2110)});              // the field never touched
  NamePlane("Named");
  NamePlane("");
  EXPECT_EQ(PlaneNames(), (std::vector<std::string>{"Construction_2", "Construction_3", "Named", "Construction_5"}));
  // Four planes, yet still one layer and one top-level group: later runs find them and reuse them.
  EXPECT_EQ(LayersNamed(kGroup), 1);
  int groups = 0;
  for (HNode* o : q_.topLevel()) groups += q_.name(o) == kGroup ? 1 : 0;
  EXPECT_EQ(groups, 1);
  EXPECT_EQ(q_.name(Linked()), "Construction_5") << "the latest plane is linked";
}

TEST_F(ConstructionTest, ALayerNestedInAnotherIsFoundAndReused) {
  HNode* head = Doc_LayerListHead(doc());
  ASSERT_NE(head, nullptr);
  HNode* outer = Layer_New();
  HNode* inner = Layer_New();
  const hostapi::Text outerName("Site"), innerName(kGroup);
  Node_SetName(outer, outerName.get());
  Node_SetName(inner, innerName.get());
  // The layer named after the group is placed under "Site", not at the top of the list. The
  // command has to search nested layers, or it would make a second layer.
  Node_PlaceUnder(head, outer, nullptr, nullptr);
  Node_PlaceUnder(outer, inner, nullptr, nullptr);
  q_.select(q_.addObject(hostapi::HostObj_Cube, "Box"));

  NamePlane("P");
  EXPECT_EQ(LayersNamed(kGroup), 1) << "no second layer";
  HNode* plane = Linked();
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(Node_GetLayer(plane, doc()), inner);
}

TEST_F(ConstructionTest, ObjectModeTakesTheSelectedObjectsPositionAndOrientation) {
  HNode* box = q_.addObject(hostapi::HostObj_Cube, "Box");
  HMat turned = Math_AxisYRotation(0.5);
  // Both a turn and an offset, so a position-only copy would fail the axis checks below.
  turned.off = {10, 20, 30};
  Obj_SetGlobalMatrix(box, &turned);
  q_.select(box);
  NamePlane("P");
  HNode* plane = Linked();
  ASSERT_NE(plane, nullptr);
  const HMat m = q_.globalMatrix(plane);
  ExpectVec(m.off, {10, 20, 30}, "at the object");
  ExpectVec(m.v1, turned.v1, "axis1 as the object's");
  ExpectVec(m.v2, turned.v2, "axis2 as the object's");
  ExpectVec(m.v3, turned.v3, "axis3 as the object's");

  // Two objects: the mean position.
  HNode* other = q_.addObject(hostapi::HostObj_Cube, "Other");
  HMat at = Math_AxisYRotation(0.5);
  at.off = {-10, 0, 30};
  Obj_SetGlobalMatrix(other, &at);
  // Setting bit 2 on the second object brings it into the selection beside the active box. The
  // mean of (10, 20, 30) and (-10, 0, 30) is (0, 10, 30).
  Node_SetBits(other, 2);
  NamePlane("Q");
  ExpectVec(q_.globalMatrix(Linked()).off, {0, 10, 30}, "between the two");
}

TEST_F(ConstructionTest, APlaneLandsOnItsSelectionWhateverTheGroupsFrame) {
  // The group "Construction Objects" moved, turned, scaled or nested by
  // the user: the next plane still stands at the selected object, turned as
  // it is, in the world.
  HNode* box = q_.addObject(hostapi::HostObj_Cube, "Box");
  HMat at = Math_AxisYRotation(0.5);
  at.off = {10, 20, 30};
  Obj_SetGlobalMatrix(box, &at);
  q_.select(box);
  NamePlane("First");  // makes the group
  HNode* group = Group();
  ASSERT_NE(group, nullptr);
  HNode* site = q_.addObject(hostapi::HostObj_Null, "Site");
  HMat siteAt = Math_AxisXRotation(0.3);
  siteAt.off = {-40, 15, 70};
  Obj_SetGlobalMatrix(site, &siteAt);

  struct Row {
    const char* name;
    HMat frame;
    bool nested;
  };
  HMat moved = Math_AxisYRotation(0);
  moved.off = {100, -50, 25};
  HMat turned = Math_AxisZRotation(0.8);
  turned.off = {-20, 60, 5};
  // An uneven scale of 2, 3 and 0.5. Its effect has to be undone for each plane's world axes to
  // equal the box's unit axes.
  HMat scaled = Math_DiagonalMatrix({2, 3, 0.5});
  scaled.off = {7, 0, -9};
  const Row rows[] = {
      {"moved", moved, false},
      {"turned", turned, false},
      {"scaled unevenly", scaled, false},
      {"nested in a moved, turned null", turned, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The group is detached and added again, either at the top level or under the moved and turned
    // "Site" null, and then given the row's world frame. The next plane is still a child of the
    // group, so the command must work against the group's whole parent chain.
    Node_Remove(group);
    Doc_AddObject(doc(), group, r.nested ? site : nullptr, nullptr, 0);
    Obj_SetGlobalMatrix(group, &r.frame);
    q_.select(box);
    NamePlane(r.name);
    HNode* plane = Linked();
    // ADD_FAILURE plus continue, rather than an assertion, so the rows that follow still run.
    if (plane == nullptr) {
      ADD_FAILURE() << "no plane made";
      continue;
    }
    EXPECT_EQ(q_.parent(plane), group);
    const HMat m = q_.globalMatrix(plane);
    ExpectVec(m.off, at.off, "at the object");
    ExpectVec(m.v1, at.v1, "axis1 as the object's");
    ExpectVec(m.v2, at.v2, "axis2 as the object's");
    ExpectVec(m.v3, at.v3, "axis3 as the object's");
  }
}

// mode is the edit mode switched to, elements the kind of selection set in it, and selected its
// indices on the mesh.
struct ComponentCase {
  const char* name;
  int32_t mode;
  Elements elements;
  std::vector<int32_t> selected;
  HVec3 position;
  HVec3 axis3;
};

TEST_F(ConstructionTest, ComponentModesMeasureTheirSelection) {
  // A unit quad facing +Y at y = 2 and one point that no polygon uses; the
  // object stands at (100, 0, 0).
  const std::vector<ComponentCase> cases = {
      {"two points of the quad", 5, Elements::Points, {0, 2}, {100.5, 2, 0.5}, {0, 1, 0}},
      {"the loose point", 5, Elements::Points, {4}, {100, 7, 0}, {0, 1, 0}},
      {"edge 1 (b-c)", 6, Elements::Edges, {1}, {100.5, 2, 1}, {0, 1, 0}},
      {"the quad", 7, Elements::Polygons, {0}, {100.5, 2, 0.5}, {0, 1, 0}},
  };
  HNode* mesh = AddMesh({{0, 2, 0}, {0, 2, 1}, {1, 2, 1}, {1, 2, 0}, {0, 7, 0}}, {{0, 1, 2, 3}}, {100, 0, 0});
  for (const ComponentCase& c : cases) {
    SCOPED_TRACE(c.name);
    host::selections::setEditMode(host_, c.mode);
    // All three selections are cleared before each case, so the previous case's selection cannot
    // add to this one's measurement.
    host::selections::select(mesh, Elements::Points, {});
    host::selections::select(mesh, Elements::Edges, {});
    host::selections::select(mesh, Elements::Polygons, {});
    host::selections::select(mesh, c.elements, c.selected);
    NamePlane(c.name);
    HNode* plane = Linked();
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(q_.name(plane), c.name);
    const HMat m = q_.globalMatrix(plane);
    ExpectVec(m.off, c.position, "position");
    ExpectVec(m.v3, c.axis3, "axis3");
  }
}

TEST_F(ConstructionTest, NothingToMeasure) {
  // Object mode with nothing selected: refused, nothing made.
  q_.select(nullptr);
  // Nothing is selected in object mode, so no group and no link are made.
  NamePlane("A");
  EXPECT_EQ(Group(), nullptr);
  EXPECT_EQ(Linked(), nullptr);

  // A component mode without an active object: the same.
  host::selections::setEditMode(host_, host::selections::ModePolygons);
  NamePlane("B");
  EXPECT_EQ(Group(), nullptr);

  // An active object whose selection is empty: the plane goes to the origin
  // with the frame of the zero direction (axis3 straight down).
  AddTwoFloors();
  NamePlane("C");
  ASSERT_EQ(PlaneNames(), std::vector<std::string>{"C"});
  const HMat m = q_.globalMatrix(Linked());
  ExpectVec(m.off, {0, 0, 0}, "origin");
  ExpectVec(m.v3, {0, -1, 0}, "axis3");
}

// Naming a plane ends whatever sequence ran, and the user's
// work-plane snapping comes back whether or not a plane is made.
TEST_F(ConstructionTest, WorkPlaneSnappingComesBackOnBothAnswers) {
  q_.select(q_.addObject(hostapi::HostObj_Cube, "Box"));
  for (bool create : {true, false}) {
    SCOPED_TRACE(create ? "created" : "cancelled");
    // The tool's state is set by hand to look as if a footprint click and a plane pick were under
    // way with work-plane snapping suspended. This lets the test see the command end that
    // sequence.
    StateOf(tool_).WorkPlaneSnapSuspended = 1;
    StateOf(tool_).ClickState = ClickFootprintTaken;
    StateOf(tool_).PlanePick.PlanePickActive = 1;
    // Work-plane snapping is turned off in both the host and the tool setting, so the checks below
    // show that each was restored.
    Snap_SwitchMode(false, doc(), hostapi::SnapMode_Workplane);
    Cfg_SetBool(settings_, ToolSnapWorkplane, false);
    if (create) NamePlane("P");
    else NamePlane({ModalAction::press(2111)});
    EXPECT_TRUE(Snap_ModeIsOn(doc(), hostapi::SnapMode_Workplane));
    EXPECT_TRUE(Cfg_GetBool(settings_, ToolSnapWorkplane, false));
    EXPECT_EQ(tool_->State().WorkPlaneSnapSuspended, 0);
    EXPECT_EQ(tool_->State().PlanePick.PlanePickActive, 0);
    // The click state is put back to idle so the next iteration starts from the same state as this
    // one.
    StateOf(tool_).ClickState = ClickIdle;
  }
}

// The geometry helpers on their own, where the commands above cannot reach
// a case (a triangle, a negative edge, no points).
TEST_F(ConstructionTest, PolygonHelpers) {
  const MVTOOL core;
  const Vector3 pts[] = {{0, 0, 0}, {0, 0, 3}, {3, 0, 0}, {3, 0, 3}};
  // Polygon 0 repeats c as d, so it is a triangle. The centre of (0,0,0), (0,0,3) and (3,0,0) is
  // (1,0,1).
  const HPolygon polys[] = {{0, 1, 2, 2}, {0, 1, 3, 2}};
  const Vector3 tc = core.PolygonCenter(pts, polys, 0);
  EXPECT_NEAR(tc.x, 1, 1e-12);
  EXPECT_NEAR(tc.z, 1, 1e-12);
  EXPECT_TRUE(core.PolygonCenter(nullptr, polys, 0) == Vector3{});
  EXPECT_TRUE(core.PolygonNormal(pts, polys[0]) == (Vector3{0, 1, 0}));
  EXPECT_TRUE(core.PolygonNormal(pts, polys[1]) == (Vector3{0, 1, 0}));
  const HPolygon flat{0, 0, 0, 0};
  // A polygon whose corners are all one point has no normal, and a zero vector comes back.
  EXPECT_TRUE(core.PolygonNormal(pts, flat) == Vector3{});
  int32_t a = -1, b = -1;
  const int32_t sides[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
  for (int32_t s = 0; s < 4; ++s) {
    // The edge index is polygon * 4 + side. Edges 4 to 7 are the sides of polygon 1 {0,1,3,2}: a-b
    // (0,1), b-c (1,3), c-d (3,2) and d-a (2,0).
    core.EdgePoints(polys, 4 + s, a, b);
    EXPECT_EQ(a, sides[s][0]) << s;
    EXPECT_EQ(b, sides[s][1]) << s;
  }
  // A negative edge index gives point 0 for both ends.
  core.EdgePoints(polys, -3, a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
}

// ===== Runner sessions ======================================================

/// Replays an example session, which reports no errors; answers scene.json.
nlohmann::json RunExample(const char* name, std::string* printed) {
  std::string errors;
  nlohmann::json scene = mvtest::SceneOfExample(name, printed, &errors);
  // Any error text from the replay fails the test, but the scene is still returned so the caller
  // can print its own diagnostics.
  EXPECT_EQ(errors, "");
  return scene;
}

using mvtest::ChildNamed;

// The session checks use the same 1e-9 tolerance as ExpectVec.
void ExpectJsonVec(const nlohmann::json& v, HVec3 want, const char* what) { mvtest::ExpectJsonVec(v, want, what, 1e-9); }

TEST(ConstructionSessions, APlaneOnASlabFaceCarriesTheNextCube) {
  std::string printed;
  const nlohmann::json scene = RunExample("construction-plane.session", &printed);
  ASSERT_TRUE(scene.is_object()) << printed;
  const nlohmann::json* group = ChildNamed(scene["objects"], kGroup);
  ASSERT_NE(group, nullptr) << printed;
  EXPECT_EQ((*group)["layer"], kGroup);
  const nlohmann::json* roof = ChildNamed((*group)["children"], "Roof");
  ASSERT_NE(roof, nullptr);
  EXPECT_EQ((*roof)["layer"], kGroup);
  ExpectJsonVec((*roof)["matrix"]["off"], {0, 20, 0}, "the centre of the slab's top face");
  ExpectJsonVec((*roof)["matrix"]["v3"], {0, 1, 0}, "axis3 along the face normal");
  // The cube stands on the slab: its bottom lies on the plane (y = 20).
  const nlohmann::json* cube = ChildNamed(scene["objects"], "Cube#");
  ASSERT_NE(cube, nullptr) << printed;
  ExpectJsonVec((*cube)["params"]["1100"], {200, 100, 200}, "cube size");
  // The cube stands on the plane: 20 plus half its height of 100 puts its centre at y = 70.
  ExpectJsonVec((*cube)["matrix"]["off"], {0, 70, 0}, "cube centre");
}

TEST(ConstructionSessions, AResizedCubeKeepsItsBottomThroughItsHeightTag) {
  std::string printed;
  const nlohmann::json scene = RunExample("height-tag.session", &printed);
  ASSERT_TRUE(scene.is_object()) << printed;
  const nlohmann::json* cube = ChildNamed(scene["objects"], "Cube#");
  ASSERT_NE(cube, nullptr) << printed;
  ExpectJsonVec((*cube)["params"]["1100"], {200, 350, 200}, "the typed size");
  // The bottom stays at y = 0. A height of 350 puts the centre at 175, which is the earlier centre
  // of 75 raised by half of the 200 added height.
  ExpectJsonVec((*cube)["matrix"]["off"], {100, 175, 100}, "up by half the growth of 200");
}

TEST(ConstructionSessions, TheNewSessionLinesAreCheckedBeforeAnythingRuns) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"scene add polygon name S select polygons 0,3 select points 1", true},
      {"scene add cube name C select polygons 0", false},  // only polygon objects
      {"scene add polygon select faces 0", false},
      {"scene add polygon select points 1,-2", false},
      {"scene add polygon select points", false},
      {"select mode polygons", true},
      {"select mode 11", true},
      {"select mode sideways", false},
      {"select edges S 4,5,6", true},
      {"select edges S 4,x", false},
      {"select edges S", false},
      {"set Cube# 1100 200,300,200", true},
      {"set Cube# size 200,300,200", false},
      {"set 2000 2003", true},
      {"click @1,2,3   # a comment", true},
      {"select Cube#", true},  // a # inside a word is part of it
  };
  for (const Case& c : cases) {
    const mvrun::ParseResult r = mvrun::parseSession(c.text);
    // A case passes when the parser's error state matches the expected ok. The error text is
    // printed to explain a mismatch.
    EXPECT_EQ(!r.error.has_value(), c.ok) << c.text << ": " << r.error.value_or("");
  }
  // A "#" followed by a space starts a comment, while "Cube#" stays one word, so the command keeps
  // only that word.
  const mvrun::ParseResult named = mvrun::parseSession("select Cube# # the cube");
  ASSERT_EQ(named.commands.size(), 1u);
  EXPECT_EQ(named.commands[0].words, std::vector<std::string>{"Cube#"});
}

TEST_F(ConstructionTest, SessionSetsSelectionsModesAndObjectParameters) {
  const char* text =
      "scene add polygon name S size 2 2 2 select polygons 3\n"
      "select mode polygons\n"
      "select points S 0,1\n"
      "scene add cube name C\n"
      "set C 1100 10,20,30\n";
  const mvrun::ParseResult parsed = mvrun::parseSession(text);
  ASSERT_FALSE(parsed.error) << *parsed.error;
  std::ostringstream out;
  // runSession returns nullopt when every line succeeded. Otherwise it returns the failure.
  EXPECT_EQ(mvrun::runSession(host_, parsed.commands, {}, out), std::nullopt);
  HNode* s = q_.find("S");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(host::selections::selected(s, Elements::Polygons), std::vector<int32_t>{3});
  EXPECT_EQ(host::selections::selected(s, Elements::Points), (std::vector<int32_t>{0, 1}));
  // Seven is the edit mode the session's "select mode polygons" sets.
  EXPECT_EQ(host::selections::editMode(host_), 7);
  EXPECT_EQ(q_.active(), s);
  ExpectVec(q_.paramVector(q_.find("C"), 1100), {10, 20, 30}, "typed size");

  // Refusals stop the session with the line: a value of the wrong type, an
  // unknown object, a selection of an object without polygon data.
  for (const char* bad : {"set C 1100 big", "set Nobody 1100 1,2,3", "select points C 0"}) {
    // Each bad line parses without error. The refusal has to come when it runs.
    const mvrun::ParseResult p = mvrun::parseSession(bad);
    ASSERT_FALSE(p.error) << bad;
    const std::optional<std::string> failure = mvrun::runSession(host_, p.commands, {}, out);
    EXPECT_TRUE(failure.has_value()) << bad;
  }
  // The refused "set C 1100 big" must leave the earlier size as it was.
  ExpectVec(q_.paramVector(q_.find("C"), 1100), {10, 20, 30}, "unchanged");
}

}  // namespace
