// The flat shapes on the shared engine (plane, single polygon and the guide
// on the same row): drags, cancel, undo, insertion, previews, panels,
// defaults files and example sessions, each checked for every tool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "../../runner/session.h"
#include "core.h"
#include "files/serfile.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "scene/scene.h"
#include "session.h"
#include "support/example_support.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/solid_road.h"

#include "support/flat_road.h"

namespace {

using namespace flatroad;

// ===== Drags, cancel, undo ====================================================

TEST_F(FlatRoad, DraggedFirstClickTakesTheMiddleAndCreatesNothing) {
  // A drag as the first click counts only as the first corner, taken at the middle of the drag, so
  // the sequence advances to its second stage without making a plane.
  select(PluginId_Plane, DragModeFree, ClickModeShort);
  drag({-20, 0, 0}, {20, 0, 40});
  EXPECT_TRUE(ofType(hostapi::HostObj_Plane).empty());
  // The corner is the middle of the drag, (0, 0, 20).
  click({100, 0, 120});
  HNode* n = only(hostapi::HostObj_Plane);
  ASSERT_NE(n, nullptr);
  expectParams(n, {P(Plane_Width, 100), P(Plane_Depth, 100)});
  // The second corner (100, 0, 120) against the first (0, 0, 20) gives width 100 - 0 = 100 and
  // depth 120 - 20 = 100, and the plane is centred between the two corners at (50, 0, 70).
  ExpectVec(Obj_GetGlobalMatrix(n).off, {50, 0, 70});
}

TEST_F(FlatRoad, DraggedSecondClickCreatesAtTheMiddleOfTheDrag) {
  // Here the drag is the second click of the sequence, and the first click is a plain one at the
  // origin.
  select(PluginId_SinglePolygon, DragModeFree, ClickModeShort);
  click({0, 0, 0});
  // Press at (40, 0, 40), release at (80, 0, 80): the corner is (60, 0, 60).
  drag({40, 0, 40}, {80, 0, 80});
  HNode* n = only(hostapi::HostObj_SinglePolygon);
  ASSERT_NE(n, nullptr);
  // The corner at the drag's middle, (60, 0, 60), against the origin gives both sides 60. Neither
  // the press point nor the release point would give that.
  expectParams(n, {P(SinglePolygon_Width, 60), P(SinglePolygon_Height, 60)});
}

TEST_F(FlatRoad, DroppedDragDoesNotAdvance) {
  select(PluginId_Plane, DragModeFree, ClickModeShort);
  click({0, 0, 0});
  // A dropped drag must neither take a corner nor move the first one.
  dropDrag({50, 0, 50}, {60, 0, 60});
  EXPECT_TRUE(ofType(hostapi::HostObj_Plane).empty());
  click({80, 0, 40});
  HNode* n = only(hostapi::HostObj_Plane);
  ASSERT_NE(n, nullptr);
  // The next plain click (80, 0, 40) still pairs with the first corner at the origin, giving width
  // 80 and depth 40.
  expectParams(n, {P(Plane_Width, 80), P(Plane_Depth, 40)});
}

TEST_F(FlatRoad, CancelKeyEndsTheSequenceAndKeepsTheLiveSize) {
  select(PluginId_Plane, DragModeFree, ClickModeShort);
  click({0, 0, 0});
  // The hover and redraw after the first click fill the live size. The cursor at (70, 0, 30)
  // against the origin gives 70 along x.
  hover({70, 0, 30});
  events_.redraw();
  hostapi::Text before;
  // The live size is stored as text, so it is parsed with std::stod before the numeric check. It
  // is compared as text after the cancel, so any change in formatting would also fail the test.
  Cfg_GetText(settings(), ToolLiveSizeX, before.get());
  EXPECT_EQ(std::stod(before.str()), 70.0);
  EXPECT_FALSE(events_.key(CancelKeyCode));
  EXPECT_TRUE(previews().empty()) << "no preview after the reset";
  hostapi::Text after;
  Cfg_GetText(settings(), ToolLiveSizeX, after.get());
  EXPECT_EQ(after.str(), before.str());
  // The next click starts a new sequence.
  click({100, 0, 100});
  EXPECT_TRUE(ofType(hostapi::HostObj_Plane).empty());
  // Only the two clicks after the cancel count: (110, 0, 120) against (100, 0, 100) gives width 10
  // and depth 20. A sequence carried over from before the cancel would give other sizes.
  click({110, 0, 120});
  HNode* n = only(hostapi::HostObj_Plane);
  ASSERT_NE(n, nullptr);
  expectParams(n, {P(Plane_Width, 10), P(Plane_Depth, 20)});
}

TEST_F(FlatRoad, UndoRemovesEachCreatedObjectAndRedoBringsItBack) {
  // The guide appears twice, once for each kind, so undo and redo are checked for both plane and
  // line guides. A kind of 0 leaves the guide kind setting untouched.
  const struct {
    int32_t tool;
    int32_t type;
    int32_t kind;  ///< guide kind, or 0
  } tools[] = {
      {PluginId_Plane, hostapi::HostObj_Plane, 0},
      {PluginId_SinglePolygon, hostapi::HostObj_SinglePolygon, 0},
      {PluginId_Guide, hostapi::HostObj_Guide, GuideKindPlane},
      {PluginId_Guide, hostapi::HostObj_Guide, GuideKindLine},
  };
  for (const auto& t : tools) {
    SCOPED_TRACE(t.tool);
    // The scene is cleared for each row so that the count of one object per type belongs to this
    // row alone.
    clearScene();
    select(t.tool, DragModeFree, ClickModeShort);
    if (t.kind != 0) Cfg_SetInt(settings(), GuideKind, t.kind);
    click({0, 0, 0});
    click({50, 0, 50});
    ASSERT_EQ(ofType(t.type).size(), 1u);
    // Undo and redo act on the session document through the host. The test asserts that each call
    // succeeds before it checks the object count.
    ASSERT_TRUE(host::undo(host::sessionDocument()));
    EXPECT_TRUE(ofType(t.type).empty());
    ASSERT_TRUE(host::redo(host::sessionDocument()));
    EXPECT_EQ(ofType(t.type).size(), 1u);
    host_.deselectTool();
  }
}

TEST_F(FlatRoad, InsertAsParentKeepsTheActiveObjectInPlace) {
  select(PluginId_Guide, DragModeFree, ClickModeShort);
  Cfg_SetInt(settings(), GuideKind, GuideKindPlane);
  Cfg_SetInt(settings(), ToolInsertMode, InsertModeAsParent);
  // A null object placed at (5, 6, 7) and made active is the object the guide is inserted above.
  HNode* active = Obj_New(hostapi::HostObj_Null);
  Doc_AddObject(doc_, active, nullptr, nullptr, 0);
  const HMat placed{{5, 6, 7}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Obj_SetGlobalMatrix(active, &placed);
  host::SceneQuery(host_).select(active);
  click({100, 0, 100});
  click({140, 0, 130});
  HNode* guide = only(hostapi::HostObj_Guide);
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(Node_Parent(active), guide);
  // After the guide becomes its parent, the child's global offset is unchanged, so its local
  // matrix must have been recomputed against the guide's frame.
  ExpectVec(Obj_GetGlobalMatrix(active).off, {5, 6, 7});
}

TEST_F(FlatRoad, APresetSizeOrAngleThatIsNotANumberCreatesNothing) {
  // In each case one size or the angle of a preset is NaN or infinite. One case uses a corner
  // anchor, so the bad value also passes through the anchor shift.
  const struct {
    const char* name;
    int32_t tool;
    std::vector<ToolSetting> settings;
  } cases[] = {
      {"plane width NaN", PluginId_Plane, {Real(PlaneWidth, std::nan(""))}},
      {"plane angle infinite", PluginId_Plane, {Real(PlanePresetAngle, INFINITY)}},
      {"polygon height NaN at a corner anchor", PluginId_SinglePolygon,
       {Real(SinglePolyHeight, std::nan("")), Bool(SinglePolyAnchorCentre, false), Bool(3199, true)}},
      {"guide length infinite", PluginId_Guide, {Int(GuideKind, GuideKindPlane), Real(GuideLength, INFINITY)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearScene();
    // The fourth argument turns the preset on, so a single click would make the object straight
    // away.
    select(c.tool, DragModeCenter, ClickModeShort, true);
    apply(c.settings);
    click({10, 0, 10});
    EXPECT_EQ(Doc_FirstObject(doc_), nullptr);
    // Besides making nothing, the click must leave the sequence idle, so the next click starts
    // over.
    EXPECT_EQ(state().ClickState, ClickIdle);
    host_.deselectTool();
  }
}

// ===== Previews ===============================================================

TEST_F(FlatRoad, PreviewsDrawTheirObjectWithTheToolsFlags) {
  // Each case gives the draw flags and colour expected for the see-through setting. The guide of
  // plane kind is expected to draw like a see-through plane.
  const struct {
    const char* name;
    int32_t tool;
    int32_t kind;
    bool seeThrough;
    int32_t flags;
    HVec3 colour;
  } cases[] = {
      {"plane solid", PluginId_Plane, 0, false, 0x6A02, {0, 1, 0}},
      {"plane see-through", PluginId_Plane, 0, true, 0x6003, {0.5, 1, 1}},
      {"polygon see-through", PluginId_SinglePolygon, 0, true, 0x6403, {0.5, 1, 1}},
      {"guide previews a plane", PluginId_Guide, GuideKindPlane, true, 0x6003, {0.5, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    select(c.tool, DragModeFree, ClickModeShort);
    if (c.kind != 0) Cfg_SetInt(settings(), GuideKind, c.kind);
    Cfg_SetBool(settings(), ToolPreviewSeeThrough, c.seeThrough);
    click({0, 0, 0});
    hover({60, 0, 40});
    const auto drawn = previews();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].flags, c.flags);
    ExpectVec(drawn[0].colour, c.colour);
    // The preview spans from the first click at the origin to the hover at (60, 0, 40).
    ExpectVec(drawn[0].boundsMin, {0, 0, 0}, 1e-6);
    ExpectVec(drawn[0].boundsMax, {60, 0, 40}, 1e-6);
    EXPECT_EQ(Doc_FirstObject(doc_), nullptr) << "the preview is not in the document";
    // The cancel key ends the running sequence before the tool is deselected, so the next case
    // starts idle.
    EXPECT_FALSE(events_.key(CancelKeyCode));
    host_.deselectTool();
  }
}

TEST_F(FlatRoad, MirroredPresetPreviewStandsWhereThePlaneIsMade) {
  select(PluginId_Plane, DragModeCenter, ClickModeShort, true);
  apply({Real(PlaneWidth, 100), Real(PlaneDepth, 60), Bool(PlaneAnchorCentre, false), Bool(3169, true),
         Bool(PlaneMirrorFlag, true), Bool(ToolPreviewSeeThrough, false)});
  hover({0, 0, 0});
  const auto drawn = previews();
  ASSERT_EQ(drawn.size(), 1u);
  // The shift (+50, -30) along the negated axes, to the other side of the
  // click, in a proper frame hanging below the plane.
  ExpectVec(drawn[0].matrix.off, {-50, 0, 30});
  ExpectVec(drawn[0].matrix.v2, {0, -1, 0});
  // A positive determinant means the mirrored preview is still drawn in a frame that is not
  // reflected, even though its y axis points down.
  EXPECT_GT(Det(drawn[0].matrix), 0.0);
  // The flags are the same as in the solid plane case above, because see-through is turned off in
  // the apply call.
  EXPECT_EQ(drawn[0].flags, 0x6A02);
}

// With the height-dialog qualifier held, hovering elsewhere must leave the preset preview where it
// was. Once the qualifier is cleared, the same hover moves the preview to (-200, 0, 10).
TEST_F(FlatRoad, QualifierFourHoldsThePresetPreviewWhereItIs) {
  for (int32_t tool : {PluginId_Plane, PluginId_SinglePolygon}) {
    SCOPED_TRACE(tool);
    select(tool, DragModeCenter, ClickModeShort, true);
    hover({100, 0, 50});
    auto drawn = previews();
    ASSERT_EQ(drawn.size(), 1u);
    ExpectVec(drawn[0].matrix.off, {100, 0, 50});
    events_.qualifiers(QualifierHeightDialog);
    hover({-200, 0, 10});
    drawn = previews();
    ASSERT_EQ(drawn.size(), 1u);
    ExpectVec(drawn[0].matrix.off, {100, 0, 50});
    events_.qualifiers(0);
    hover({-200, 0, 10});
    drawn = previews();
    ASSERT_EQ(drawn.size(), 1u);
    ExpectVec(drawn[0].matrix.off, {-200, 0, 10});
    host_.deselectTool();
  }
}

// Each tool starts in centre drag with long clicks. The validate message must switch the click
// mode to short, because a centre drag finishes on the first click.
TEST_F(FlatRoad, ValidatingCentreDragForcesTheShortClickModeInEachTool) {
  for (int32_t tool : {PluginId_Plane, PluginId_SinglePolygon, PluginId_Guide}) {
    SCOPED_TRACE(tool);
    select(tool, DragModeCenter, ClickModeLong);
    host::Panel panel(host_);
    EXPECT_TRUE(panel.message(hostapi::MsgValidateSettings));
    EXPECT_EQ(Cfg_GetInt(settings(), ToolClickMode, 0), ClickModeShort);
    host_.deselectTool();
  }
}

TEST_F(FlatRoad, FlatPanelsShowTheirToggles) {
  for (int32_t tool : {PluginId_Plane, PluginId_SinglePolygon}) {
    SCOPED_TRACE(tool);
    select(tool, DragModeFree, ClickModeShort);
    host::Panel panel(host_);
    ASSERT_TRUE(Built(panel));
    EXPECT_TRUE(panel.param(ToolModeButton).has_value());
    EXPECT_TRUE(panel.param(ToolClickModeButton).has_value());
    // The drag mode is hidden as a field, and the mode toggle is present.
    EXPECT_TRUE(panel.hidden(ToolDragMode));
    // The angle step needs free drag and long clicks.
    EXPECT_FALSE(panel.enabled(ToolAngleStep));
    Cfg_SetInt(settings(), ToolClickMode, ClickModeLong);
    // Free drag is already set by select, so switching only the click mode to long is enough to
    // enable the angle step.
    EXPECT_TRUE(panel.enabled(ToolAngleStep));
    host_.deselectTool();
  }
}

// ===== Defaults files ========================================================

struct FileCase {
  // This is the file name under the prefs' defaults folder that the module reads and writes for
  // the tool.
  const char* file;
  int32_t tool;
  std::vector<int32_t> keys;  ///< file order, 999 last
  int32_t sizeKey;            ///< a real own key with factory value `factory`
  // The first start must leave this exact value under sizeKey. It is compared with EXPECT_EQ, not
  // with a tolerance.
  double factory;
};

// The cases are built once in a function-local static and shared by the three defaults tests. The
// plane and polygon lists have 19 keys each. The guide list has 20, and it lacks 2097.
const std::vector<FileCase>& FileCases() {
  static const std::vector<FileCase> cases = {
      {"plane.dat", PluginId_Plane,
       {3161, 3162, 3174, 3175, 3171, 3178, 2000, 2007, 2010, 2058, 2057, 2060, 2061, 2049, 2091, 2097, 2103,
        2107, 999},
       PlaneWidth, 400.0},
      {"singlepoly.dat", PluginId_SinglePolygon,
       {3191, 3192, 3201, 1272, 3204, 3207, 2000, 2007, 2010, 2058, 2057, 2060, 2061, 2049, 2091, 2097, 2103,
        2107, 999},
       SinglePolyWidth, 100.0},
      {"guide.dat", PluginId_Guide,
       {6241, 6244, 6248, 6249, 6250, 6251, 6262, 6252, 2000, 2007, 2010, 2058, 2057, 2060, 2061, 2049, 2091,
        2103, 2107, 999},
       GuideWidth, 200.0},
  };
  return cases;
}

TEST(FlatDefaults, FirstStartWritesTheFactoryFileInKeyOrder) {
  for (const FileCase& f : FileCases()) {
    SCOPED_TRACE(f.file);
    mvtest::TempPrefs prefs;
    {
      mvtest::LoadedWithPrefs module(prefs);
      ASSERT_TRUE(module.loaded());
      ASSERT_TRUE(module.h.selectTool(f.tool));
      EXPECT_EQ(Cfg_GetFloat(module.h.toolSettings(f.tool), f.sizeKey, -1), f.factory);
    }
    const host::Container c = ReadFile(prefs.file(f.file));
    ASSERT_EQ(c.entries.size(), f.keys.size());
    // Each key is checked at its position, so a file with the right keys in another order fails.
    for (size_t i = 0; i < f.keys.size(); ++i) EXPECT_EQ(c.entries[i].first, f.keys[i]) << "position " << i;
  }
}

TEST(FlatDefaults, SetAsDefaultIsLoadedAtTheNextStart) {
  for (const FileCase& f : FileCases()) {
    SCOPED_TRACE(f.file);
    mvtest::TempPrefs prefs;
    {
      mvtest::LoadedWithPrefs module(prefs);
      ASSERT_TRUE(module.loaded());
      ASSERT_TRUE(module.h.selectTool(f.tool));
      HSettings* s = module.h.toolSettings(f.tool);
      // A non-factory size and insert mode are set before the default is saved, so the next start
      // can show that both came from the file.
      Cfg_SetFloat(s, f.sizeKey, 321.0);
      Cfg_SetInt(s, ToolInsertMode, InsertModeAfter);
      host::Panel panel(module.h);
      ASSERT_TRUE(Built(panel));
      EXPECT_TRUE(panel.command(ToolSetAsDefaultButton));
      // Set-as-default must report through a message box.
      ASSERT_FALSE(module.h.messageBoxes().empty());
    }
    // A second load with the same prefs must read back the values saved by the first one.
    mvtest::LoadedWithPrefs again(prefs);
    ASSERT_TRUE(again.loaded());
    ASSERT_TRUE(again.h.selectTool(f.tool));
    HSettings* s = again.h.toolSettings(f.tool);
    EXPECT_EQ(Cfg_GetFloat(s, f.sizeKey, -1), 321.0);
    EXPECT_EQ(Cfg_GetInt(s, ToolInsertMode, -1), InsertModeAfter);
  }
}

TEST(FlatDefaults, ACorruptFileReadsAsMissingAndIsRewritten) {
  for (const FileCase& f : FileCases()) {
    SCOPED_TRACE(f.file);
    mvtest::TempPrefs prefs;
    // The defaults folder is created by hand, because the garbage file has to be in place before
    // the module ever loads.
    fs::create_directories(prefs.defaultsFolder());
    std::vector<uint8_t> garbage;
    // The file is 200 bytes of a fixed arithmetic pattern, so it is not a valid defaults file.
    for (int i = 0; i < 200; ++i) garbage.push_back(static_cast<uint8_t>(i * 53 + 7));
    mvtest::WriteBytes(prefs.file(f.file), garbage);
    {
      mvtest::LoadedWithPrefs module(prefs);
      ASSERT_TRUE(module.loaded());
      ASSERT_TRUE(module.h.selectTool(f.tool));
      // The unreadable file is treated as missing, so the tool starts with its factory value.
      EXPECT_EQ(Cfg_GetFloat(module.h.toolSettings(f.tool), f.sizeKey, -1), f.factory);
    }
    // The file has been rewritten with the full factory key count.
    EXPECT_EQ(ReadFile(prefs.file(f.file)).entries.size(), f.keys.size());
  }
}

// ===== The example sessions ===================================================

TEST(FlatExamples, EachToolsSessionRunsAndCreatesItsObjects) {
  // Each session must create four objects of its type, counted as runner lines that contain the
  // given text.
  const struct {
    const char* session;
    const char* created;  ///< the runner's line of each created object
    size_t count;
  } examples[] = {
      {"plane.session", "created Plane# type 5168", 4},
      {"singlepoly.session", "created Polygon# type 5174", 4},
      {"guide.session", "created Guide# type 1027657", 4},
  };
  for (const auto& ex : examples) {
    SCOPED_TRACE(ex.session);
    mvtest::TempPrefs dir;
    const mvtest::ExampleRun run = mvtest::ReplayExample(ex.session, dir);
    // The runner's errors are printed if the exit code is not 0.
    EXPECT_EQ(run.code, 0) << run.errors;
    const std::string& text = run.printed;
    const size_t count = mvtest::CountOf(text, ex.created);
    EXPECT_EQ(count, ex.count) << text;
    // A successful replay must also leave a scene.json in the run's output folder.
    EXPECT_TRUE(fs::is_regular_file(run.out + "/scene.json"));
  }
}

}  // namespace
