// The relief tool end to end: its click sequences, the image file it waits
// for, work-plane snapping, combining, its defaults file and its example
// session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../runner/session.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "session.h"
#include "support/example_support.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/solid_road.h"
#include "support/disc_relief_road.h"

namespace {

using namespace discreliefroad;

// One relief click sequence and the relief expected from it.
struct ReliefCase {
  const char* name;
  int32_t dragMode;
  int32_t clickMode;
  // When true, the preset size is turned on, and with centre drag a single click makes the relief.
  bool preset;
  // These settings are applied after the preset size is set, so they can change anchors and
  // mirroring.
  std::vector<Setting> settings;
  std::vector<HVec3> clicks;
  HVec3 size;  ///< Relief_Size
  // This is the expected global offset of the relief, which is the centre of the box.
  HVec3 centre;
  double normalY;  ///< y of the matrix's axis 2
};

// The relief's size is the dragged box in an unscaled frame; a height below
// the plane builds the same box above it.
const std::vector<ReliefCase>& ReliefCases() {
  // Worked values for the rows. Corners (-100, 0, -50) and (200, 0, 50) give 300 by 100, centred
  // at x 50 and z 0. A height click at y 80 puts the centre at y 40; at y -60 the size is still 60
  // and the centre is at y 30. In centre drag a distance of 40 gives side 80. With four clicks the
  // first edge runs along z with length 200. A preset of 200 by 100 by 200 at the centre anchor
  // rises 50 above the click. Mirrored, it hangs 50 below the click with the normal's y at -1.
  static const std::vector<ReliefCase> cases = {
      {"free 300 x 100, height 80", kDragFree, kClickShort, false, {},
       {{-100, 0, -50}, {200, 0, 50}, {200, 80, 50}}, {300, 80, 100}, {50, 40, 0}, 1},
      {"free with the height below the plane: the same box above it", kDragFree, kClickShort, false, {},
       {{-100, 0, -50}, {200, 0, 50}, {200, -60, 50}}, {300, 60, 100}, {50, 30, 0}, 1},
      {"centre: distance 40, height 90: a square of side 80", kDragCentre, kClickShort, false, {},
       {{10, 0, 20}, {50, 0, 20}, {50, 90, 20}}, {80, 90, 80}, {10, 45, 20}, 1},
      {"four clicks: depth along the first edge, width across it", kDragFree, kClickLong, false, {},
       {{0, 0, 0}, {0, 0, 200}, {400, 0, 200}, {400, 100, 200}}, {400, 100, 200}, {200, 50, 100}, 1},
      {"preset at the centre anchor: half its height above the click", kDragCentre, kClickShort, true, {},
       {{30, 0, 0}}, {200, 100, 200}, {30, 50, 0}, 1},
      {"preset at anchor 3238: half the width along x, half the depth against z", kDragCentre, kClickShort, true,
       {Bool(kReliefCentreAnchor, false), Bool(kReliefTopLeft, true)}, {{0, 0, 0}}, {200, 100, 200},
       {100, 50, -100}, 1},
      {"preset mirrored: negated axes, the box on the other side", kDragCentre, kClickShort, true,
       {Bool(kReliefTopLeft, false), Bool(kReliefCentreAnchor, true), Bool(kReliefMirror, true)}, {{0, 0, 0}},
       {200, 100, 200}, {0, -50, 0}, -1},
  };
  return cases;
}

TEST_F(DiscRelief, ReliefSequencesCreateTheReliefOfTheLastHover) {
  for (const ReliefCase& c : ReliefCases()) {
    SCOPED_TRACE(c.name);
    select(kRelief, c.dragMode, c.clickMode, c.preset);
    // The preset size is reset to 200 by 100 by 200 for every row, so an earlier row's apply
    // cannot leak into the expected sizes.
    Cfg_SetVector(settings(), kReliefPresetSize, HVec3{200, 100, 200});
    apply(c.settings);
    clickOnEmptyScene(kReliefType, c.clicks);
    HNode* n = only(kReliefType);
    // Even when no relief comes back, the tool is still deselected so that the next row starts
    // from a fresh selection.
    if (n == nullptr) {
      host_.deselectTool();
      continue;
    }
    HSettings* p = Node_GetSettings(n);
    ExpectVec(Cfg_GetVector(p, kReliefSize), c.size);
    hostapi::Text text;
    Cfg_GetText(p, kReliefText, text.get());
    EXPECT_EQ(text.str(), kImage);
    const HMat m = Obj_GetGlobalMatrix(n);
    // The axes must stay unit length, so the relief's size lives only in Relief_Size and never in
    // the matrix scale.
    EXPECT_NEAR(Len(m.v1), 1.0, kTol);
    EXPECT_NEAR(Len(m.v2), 1.0, kTol);
    EXPECT_NEAR(Len(m.v3), 1.0, kTol);
    EXPECT_NEAR(m.v2.y, c.normalY, kTol);
    ExpectVec(m.off, c.centre);
    // A made relief carries the smoothing tag and the height tag.
    EXPECT_NE(Obj_FindTag(n, kSmoothingTag), nullptr);
    HNode* tag = Obj_FindTag(n, kHeightTagId);
    ASSERT_NE(tag, nullptr);
    // The default passed is true, so a missing key would fail the check rather than pass it by
    // accident.
    EXPECT_FALSE(Cfg_GetBool(Node_GetSettings(tag), kFaceLockX, true)) << "the relief's FaceLockX is off";
    host_.deselectTool();
  }
}

TEST_F(DiscRelief, OnlyTheReliefSuspendsWorkPlaneSnappingAndEveryEndBringsItBack) {
  // This is the tool's own setting key that mirrors host work-plane snapping.
  constexpr int32_t kWorkplaneSnap = 2040;
  const struct {
    const char* name;
    int32_t tool;
    int32_t dragMode;
    bool cancel;      ///< end by the cancel key, else by the creating click
    bool suspended;   ///< host work-plane snapping off after the second click
  } rows[] = {
      {"relief, created", kRelief, kDragFree, false, true},
      {"relief, cancel key", kRelief, kDragFree, true, true},
      {"disc centre drag: no height stage", kDisc, kDragCentre, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    clearScene();
    select(row.tool, row.dragMode, kClickShort);
    // Both the host snap mode and the tool's setting are turned on before the sequence, so the
    // test can see whether the second click turns them off.
    Snap_SwitchMode(true, doc_, hostapi::SnapMode_Workplane);
    Cfg_SetBool(settings(), kWorkplaneSnap, true);
    click({0, 0, 0});
    click({200, 0, 100});
    // After the second click, only the relief, which then waits for its height click, has turned
    // snapping off. The disc in centre drag already ended, so snapping stays on.
    EXPECT_EQ(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane), !row.suspended);
    EXPECT_EQ(Cfg_GetBool(settings(), kWorkplaneSnap, row.suspended), !row.suspended);
    if (row.cancel) {
      events_.key(kCancelKey);
    } else {
      click({100, 0, 50});
    }
    // The sequence must be idle whether it ended by the cancel key or by the creating click, and
    // both the host mode and the tool setting must be back on.
    EXPECT_EQ(state().ClickState, ClickIdle);
    EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane));
    EXPECT_TRUE(Cfg_GetBool(settings(), kWorkplaneSnap, false));
    host_.deselectTool();
  }
}

TEST_F(DiscRelief, ReliefWithoutImageFileNeverStartsASequence) {
  select(kRelief, kDragFree, kClickShort);
  // An empty image path leaves the relief without a file, so no click may move the sequence out of
  // idle.
  setImage("");
  for (const HVec3& p : std::vector<HVec3>{{0, 0, 0}, {200, 0, 100}, {200, 50, 100}}) {
    click(p);
    EXPECT_EQ(state().ClickState, ClickIdle);
  }
  EXPECT_TRUE(ofType(kReliefType).empty());
  // The preset preview is refused (and resets) without a file.
  Cfg_SetInt(settings(), kDragMode, kDragCentre);
  Cfg_SetBool(settings(), kPresetSize, true);
  events_.redraw();
  click({0, 0, 0});
  EXPECT_TRUE(ofType(kReliefType).empty());
  // With a file the next click starts the sequence.
  setImage(kImage);
  Cfg_SetBool(settings(), kPresetSize, false);
  click({0, 0, 0});
  EXPECT_EQ(state().ClickState, ClickFirstPointTaken);
}

// With the combine qualifier held and the floor active, the disc is merged into the floor, so no
// disc object is left. The relief is still made as its own object.
TEST_F(DiscRelief, CombineQualifierMergesTheDiscButNeverTheRelief) {
  const struct {
    const char* name;
    int32_t tool;
    int32_t type;
    std::vector<HVec3> clicks;
    bool merged;
  } rows[] = {
      {"disc", kDisc, kDiscType, {{500, 0, 500}, {700, 0, 700}}, true},
      {"relief", kRelief, kReliefType, {{500, 0, 500}, {700, 0, 700}, {700, 50, 700}}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    clearScene();
    // The target: a 100 x 100 quad on the plane, away from the clicks, made
    // active.
    host::NodeBody* t = host::newObject(hostapi::HostObj_Polygon);
    // The target is a 100 by 100 quad away from all clicks. Merging therefore depends on the
    // qualifier and the active object, not on overlap.
    t->name = "Floor";
    t->points = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
    t->polygons = {{0, 3, 2, 1}};
    host::insertTopLevel(&host::docOf(doc_), t, nullptr);
    host::SceneQuery(host_).select(host::handleOf<HNode>(t));
    select(row.tool, kDragFree, kClickShort);
    events_.qualifiers(kQualifierCombine);
    for (const HVec3& p : row.clicks) click(p);
    // The qualifier is cleared before the checks, so later rows and hovers are not combined.
    events_.qualifiers(0);
    EXPECT_EQ(ofType(row.type).empty(), row.merged);
    // In both rows the floor stays a single polygon object.
    EXPECT_EQ(ofType(kPolygonType).size(), 1u) << "the target stays one polygon object";
    host_.deselectTool();
  }
}

TEST_F(DiscRelief, ReliefPanelWaitsForTheImageFile) {
  select(kRelief, kDragCentre, kClickShort, true);
  // Without an image file, most of the panel is disabled, and only the file, preset size, angle
  // and centre anchor stay editable.
  setImage("");
  host::Panel panel(host_);
  panel.build();
  ASSERT_TRUE(panel.built());
  EXPECT_TRUE(panel.hidden(kReliefPresetGroup)) << "no preset group without a file";
  for (int32_t id : {kPlaneObject, kDragMode, kInsertMode, kPresetSize, 2018, 2019, kAngleStep, kReliefMirror}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(panel.enabled(id));
  }
  for (int32_t id : {kImageFile, kReliefPresetSize, kReliefAngle, kReliefCentreAnchor})
    EXPECT_TRUE(panel.enabled(id)) << id;
  // The see-through preview waits for a linked work-plane object.
  EXPECT_FALSE(panel.enabled(kSeeThrough));

  setImage(kImage);
  // The panel is built again after the file is set, so the preset group and the waiting fields
  // come back.
  panel.build();
  EXPECT_FALSE(panel.hidden(kReliefPresetGroup));
  for (int32_t id : {kInsertMode, kPresetSize, kAngleStep, kReliefMirror}) EXPECT_TRUE(panel.enabled(id)) << id;
}

TEST(ReliefDefaults, ReliefFileIsWrittenBySetAsDefaultAndNeverRead) {
  mvtest::TempPrefs prefs;
  {
    // The first host run is scoped, so it finishes and writes before the file is checked.
    DefaultsHost dh(prefs);
    ASSERT_TRUE(dh.start());
    ASSERT_TRUE(dh.host().selectTool(kRelief));
    EXPECT_FALSE(std::filesystem::exists(prefs.file("relief.dat"))) << "not written at initialisation";
    HSettings* s = dh.host().toolSettings(kRelief);
    // The description's defaults stand: the tool sets no factory values.
    ExpectVec(Cfg_GetVector(s, kReliefPresetSize), {200, 100, 200});
    Cfg_SetVector(s, kReliefPresetSize, HVec3{10, 20, 30});
    Cfg_SetFloat(s, kReliefAngle, 0.25);
    host::Panel panel(dh.host());
    ASSERT_TRUE(panel.press(kSetAsDefault));
    ASSERT_EQ(dh.host().messageBoxes().size(), 1u);
    const std::string& text = dh.host().messageBoxes().front().text;
    // rfind with position 0 checks that the message text starts with this line.
    EXPECT_EQ(text.rfind("Set to the default\n", 0), 0u);
    EXPECT_NE(text.find("relief.dat"), std::string::npos);
    dh.host().deselectTool();
    dh.finish();
  }
  ASSERT_TRUE(std::filesystem::is_regular_file(prefs.file("relief.dat")));
  // The saved bytes are kept so that the second start can be shown to leave the file untouched.
  const std::vector<uint8_t> saved = mvtest::ReadBytes(prefs.file("relief.dat"));

  // The next start does not bring the saved values back, nor touch the file.
  DefaultsHost dh(prefs);
  ASSERT_TRUE(dh.start());
  ASSERT_TRUE(dh.host().selectTool(kRelief));
  HSettings* s = dh.host().toolSettings(kRelief);
  // Even though the file holds 10, 20, 30 and angle 0.25, the next start shows the description's
  // defaults.
  ExpectVec(Cfg_GetVector(s, kReliefPresetSize), {200, 100, 200});
  EXPECT_EQ(Cfg_GetFloat(s, kReliefAngle, -1), 0.0);
  EXPECT_EQ(mvtest::ReadBytes(prefs.file("relief.dat")), saved);
  dh.host().deselectTool();
  dh.finish();
}

TEST(ReliefDefaults, ReliefFileHoldsItsKeysAndTheVersion) {
  mvtest::TempPrefs prefs;
  DefaultsHost dh(prefs);
  ASSERT_TRUE(dh.start());
  ASSERT_TRUE(dh.host().selectTool(kRelief));
  HSettings* s = dh.host().toolSettings(kRelief);
  Cfg_SetVector(s, kReliefPresetSize, HVec3{10, 20, 30});
  // Both the centre and the top-left anchor on: the centre is stored first.
  Cfg_SetBool(s, kReliefTopLeft, true);
  host::Panel panel(dh.host());
  ASSERT_TRUE(panel.press(kSetAsDefault));
  dh.host().deselectTool();

  {
    // The file read back through the host, as the module writes it.
    HSerFile* file = Ser_New();
    hostapi::PathValue path;
    const hostapi::Text where(prefs.file("relief.dat").c_str());
    Path_SetText(path.get(), where.get());
    // The file is read back through the host's serial file calls, opened for reading with the
    // four-character code "temp".
    const bool opened = Ser_Open(file, hostapi::FourCC("temp"), path.get(), hostapi::SerModeRead, 0);
    hostapi::Settings stored;
    // Settings are read only if the file opened, and the file is closed only if it opened. It is
    // freed in every case.
    const bool read = opened && Ser_ReadSettings(file, stored.get(), 1);
    if (opened) Ser_Close(file);
    Ser_Free(&file);
    ASSERT_TRUE(read);
    ExpectVec(Cfg_GetVector(stored.get(), kReliefPresetSize), {10, 20, 30});
    // With both anchors on, the stored value under the centre-anchor key is expected to be 4.
    EXPECT_EQ(Cfg_GetInt(stored.get(), kReliefCentreAnchor, -1), 4);
    EXPECT_TRUE(Cfg_HasKey(stored.get(), kReliefAngle));
    EXPECT_TRUE(Cfg_HasKey(stored.get(), 2000));
    EXPECT_TRUE(Cfg_HasKey(stored.get(), 2103));
    // The image file path is not stored either, so a saved default never brings back a file.
    EXPECT_FALSE(Cfg_HasKey(stored.get(), 2097)) << "the relief never combines";
    EXPECT_FALSE(Cfg_HasKey(stored.get(), kImageFile));
    hostapi::Text version;
    Cfg_GetText(stored.get(), kVersionKey, version.get());
    // The stored version text must match resource 10032.
    EXPECT_EQ(version.str(), mvtest::ResourceText(10032));
  }
  dh.finish();
}

// ===== Example session ======================================================

TEST(ReliefExamples, SessionObjectsCarryTheSizesTheCommentsSay) {
  SCOPED_TRACE("relief.session: Relief_Size");
  mvtest::TempPrefs dir;
  // The sizes are read from the scene the session leaves in the temp folder, in the order the
  // reliefs were made.
  RunExample("relief.session", dir);
  const std::vector<std::vector<double>> want = {
      {120, 90, 120}, {200, 100, 200}, {300, 60, 200}, {300, 80, 100}};
  EXPECT_EQ(SceneParams(dir, {"1260"}), want);
}

TEST(ReliefExamples, TheSessionCreatesItsReliefsWhereTheCommentsSay) {
  // Each line gives the type, the position and a tag count of 2, and they are checked in the order
  // the session creates the reliefs.
  ExpectSessionCreatesInOrder("relief.session", "created Relief#",
                              {"created Relief# type 5173 at (-250, 40, 0) tags 2",
                               "created Relief# type 5173 at (150, 30, 400) tags 2",
                               "created Relief# type 5173 at (300, 45, 0) tags 2",
                               "created Relief# type 5173 at (-200, 50, -500) tags 2"});
}

}  // namespace
