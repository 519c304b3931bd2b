// What the fuzz drivers and the runner check after each step they take:
// that every mesh holds together (a polygon or n-gon corner naming a point
// past the last one is a host error), and that the drivers' table of the
// module's dialogs is the dialogs as the module builds them, confirming
// buttons enabled; that the tool target's preview oracle tells the
// tool's preview apart from the markers tags draw in the same pass; and
// that its fill oracle reads a free drag's box from the height band and
// holds the object to it in the work plane's frame.
#include <algorithm>
#include <functional>
#include <memory>
#include <numbers>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../fuzz/fuzz_dialogs.h"
#include "../../fuzz/fuzz_oracles.h"
#include "../../runner/session.h"
#include "core/mvdragtool.h"
#include "core/mvheightdialog.h"
#include "core/mvids.h"
#include "core/mvplanenamedialog.h"
#include "freepoly/mvfreepoly.h"
#include "freepoly/mvfreepoly_dialogs.h"
#include "host/dialogs.h"
#include "host/events.h"
#include "host/meshcheck.h"
#include "host/objectparams.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "geom/mesh.h"
#include "scene/scene.h"
#include "support/host_fixture.h"
#include "support/temp_folder.h"

namespace {

// --- Meshes ----------------------------------------------------------------------

class MeshCheck : public mvtest::LoadedModule {
 protected:
  /// An open mesh of two quads over six points, named "Sheet".
  HNode* sheet(std::vector<HPolygon> polygons = {{0, 3, 4, 1}, {1, 4, 5, 2}}) {
    HNode* o = q_.addObject(hostapi::HostObj_Polygon, "Sheet");
    host::views::setPolygonObject(
        o, {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {0, 0, 100}, {100, 0, 100}, {200, 0, 100}}, std::move(polygons));
    return o;
  }

  host::SceneQuery q_{host_};
};

TEST_F(MeshCheck, WholeMeshesAndOtherObjectsPass) {
  q_.addObject(hostapi::HostObj_Cube, "Box");
  HNode* s = sheet();
  host::objectOf(s).ngons.push_back({{0, 3, 4, 5, 2, 1}, {0, 1}});
  EXPECT_TRUE(host::brokenMeshes(host_).empty());
  EXPECT_TRUE(host::checkMeshes(host_));
  EXPECT_TRUE(host_.errors().empty());
}

TEST_F(MeshCheck, APolygonCornerPastTheLastPointIsAHostError) {
  sheet({{0, 3, 4, 1}, {1, 4, 6, 2}});
  const std::vector<std::string> broken = host::brokenMeshes(host_);
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0], "mesh of 'Sheet': polygon 1 names point 6 (6 points)");
  EXPECT_FALSE(host::checkMeshes(host_));
  EXPECT_EQ(host_.takeErrors(), broken);
}

TEST_F(MeshCheck, ANegativeCornerIsBrokenToo) {
  sheet({{0, 3, 4, -1}});
  EXPECT_EQ(host::brokenMeshes(host_), std::vector<std::string>{"mesh of 'Sheet': polygon 0 names point -1 (6 points)"});
}

TEST_F(MeshCheck, AnNgonCornerPastTheLastPointOrATileThatIsNotThereIsBroken) {
  HNode* s = sheet();
  host::objectOf(s).ngons.push_back({{0, 3, 4, 5, 2, 6}, {0, 1}});
  EXPECT_EQ(host::brokenMeshes(host_), std::vector<std::string>{"mesh of 'Sheet': n-gon 0 names point 6 (6 points)"});
  host::objectOf(s).ngons[0] = {{0, 3, 4, 5, 2, 1}, {0, 2}};
  EXPECT_EQ(host::brokenMeshes(host_),
            std::vector<std::string>{"mesh of 'Sheet': n-gon 0 is tiled by polygon 2 (2 polygons)"});
}

TEST_F(MeshCheck, TheRunnerStopsAtTheLineAfterWhichAMeshIsBroken) {
  sheet({{0, 3, 4, 1}, {1, 4, 6, 2}});
  const mvrun::ParseResult r = mvrun::parseSession("qualifier none\nqualifier none\n");
  ASSERT_FALSE(r.error);
  const mvtest::TempFolder dir("mvtest-mesh-check");
  mvrun::RunOptions o;
  o.outDir = dir.path().string();
  std::ostringstream out;
  const std::optional<std::string> failure = mvrun::runSession(host_, r.commands, o, out);
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "line 1: host error: mesh of 'Sheet': polygon 1 names point 6 (6 points)");
  host_.takeErrors();
}

/// While alive, every generator's mesh gets one more polygon, naming a
/// point past its last one: a fault in the host's own meshing.
class FaultyGenerators {
 public:
  FaultyGenerators() : real_(host::primitiveMesher()) {
    g_real = real_;
    host::setPrimitiveMesher([](int32_t type, const host::Container& params, host::NodeBody& out) {
      if (!g_real(type, params, out)) return false;
      const int32_t past = static_cast<int32_t>(out.points.size());
      out.polygons.push_back({0, 1, 2, past});
      return true;
    });
  }
  ~FaultyGenerators() { host::setPrimitiveMesher(real_); }
  FaultyGenerators(const FaultyGenerators&) = delete;
  FaultyGenerators& operator=(const FaultyGenerators&) = delete;

 private:
  static inline host::PrimitiveMesher g_real = nullptr;
  host::PrimitiveMesher real_;
};

TEST_F(MeshCheck, AFaultInAGeneratorsMeshIsReported) {
  FaultyGenerators faulty;
  q_.addObject(hostapi::HostObj_Cube, "Box");
  EXPECT_EQ(host::brokenMeshes(host_),
            std::vector<std::string>{"generated mesh of 'Box': polygon 6 names point 8 (8 points)"});
  // A broken mesh stays reported until it is mended.
  EXPECT_FALSE(host::checkMeshes(host_));
  EXPECT_FALSE(host::checkMeshes(host_));
  EXPECT_EQ(host_.takeErrors().size(), 2u);
}

TEST_F(MeshCheck, TheRunnerStopsAtTheLineAfterWhichAGeneratedMeshIsBroken) {
  const mvrun::ParseResult r = mvrun::parseSession("qualifier none\nscene add cube name Box\n");
  ASSERT_FALSE(r.error) << r.error->c_str();
  const mvtest::TempFolder dir("mvtest-generated-mesh-check");
  mvrun::RunOptions o;
  o.outDir = dir.path().string();
  std::ostringstream out;
  FaultyGenerators faulty;
  const std::optional<std::string> failure = mvrun::runSession(host_, r.commands, o, out);
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "line 2: host error: generated mesh of 'Box': polygon 6 names point 8 (8 points)");
  host_.takeErrors();
}

/// One way a mesh is written after a check found it whole; each leaves a
/// corner of the sheet, or of the generated box, naming a point past the
/// last one.
struct LaterEdit {
  const char* name;
  bool faultyGenerators;  ///< the host's meshing is faulty from the edit on
  void (*edit)(host::Host& h, HNode* sheet, HNode* box);
  const char* reported;
};

class MeshWrittenAfterACheck : public MeshCheck, public ::testing::WithParamInterface<LaterEdit> {};

TEST_P(MeshWrittenAfterACheck, IsWalkedAgain) {
  HNode* s = sheet();
  HNode* box = q_.addObject(hostapi::HostObj_Cube, "Box");
  ASSERT_TRUE(host::checkMeshes(host_));
  ASSERT_TRUE(host::checkMeshes(host_));
  std::unique_ptr<FaultyGenerators> faulty;
  if (GetParam().faultyGenerators) faulty = std::make_unique<FaultyGenerators>();
  GetParam().edit(host_, s, box);
  EXPECT_EQ(host::brokenMeshes(host_), std::vector<std::string>{GetParam().reported});
  host_.takeErrors();
}

INSTANTIATE_TEST_SUITE_P(
    Edits, MeshWrittenAfterACheck,
    ::testing::Values(
        LaterEdit{"HostSetsThePolygons", false,
                  [](host::Host&, HNode* s, HNode*) {
                    host::views::setPolygonObject(s, {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}},
                                                  {{0, 1, 2, 2}, {0, 2, 3, 3}});
                  },
                  "mesh of 'Sheet': polygon 1 names point 3 (3 points)"},
        LaterEdit{"ModuleWritesThroughThePolygonData", false,
                  [](host::Host&, HNode* s, HNode*) {
                    auto* polygons = static_cast<HPolygon*>(Obj_ElementData(s, 5604));
                    ASSERT_NE(polygons, nullptr) << "the sheet hands out its polygons";
                    polygons[1].c = 6;
                  },
                  "mesh of 'Sheet': polygon 1 names point 6 (6 points)"},
        LaterEdit{"GeneratorParameterChanges", true,
                  [](host::Host&, HNode*, HNode* box) { ASSERT_TRUE(host::objectparams::set(box, 1100, "300,300,300")); },
                  "generated mesh of 'Box': polygon 6 names point 8 (8 points)"},
        // The broken mesh was kept by an undo step and mended before the
        // check; the undo puts it back into the same object.
        LaterEdit{"UndoPutsBackAnEarlierMesh", false,
                  [](host::Host& h, HNode* s, HNode*) {
                    host::NodeBody& n = host::objectOf(s);
                    std::vector<HVec3> points = n.points;
                    std::vector<HPolygon> polygons = n.polygons;
                    host::views::setPolygonObject(s, points, {{0, 3, 4, 1}, {1, 4, 7, 2}});
                    host::recordUndo(n.doc, host::UndoKindChange, &n);
                    host::views::setPolygonObject(s, points, polygons);
                    ASSERT_TRUE(host::brokenMeshes(h).empty());
                    ASSERT_TRUE(host::undo(n.doc));
                  },
                  "mesh of 'Sheet': polygon 1 names point 7 (6 points)"}),
    [](const ::testing::TestParamInfo<LaterEdit>& row) { return std::string(row.param.name); });

TEST_F(MeshCheck, AnUnchangedMeshIsNotWalkedAgain) {
  HNode* s = sheet();
  q_.addObject(hostapi::HostObj_Cube, "Box");
  q_.addObject(hostapi::HostObj_Null, "Empty");
  const host::MeshCheckCounts start = host::meshCheckCounts(host_);
  ASSERT_TRUE(host::checkMeshes(host_));
  const host::MeshCheckCounts first = host::meshCheckCounts(host_);
  // The sheet's two quads and the box's six.
  EXPECT_EQ(first.meshes - start.meshes, 2u);
  EXPECT_EQ(first.polygons - start.polygons, 8u);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(host::checkMeshes(host_));
  EXPECT_EQ(host::meshCheckCounts(host_).meshes, first.meshes);
  // A write of the sheet: it alone is walked again, once.
  host::views::setPolygonObject(s, {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}, {{0, 1, 2, 2}});
  ASSERT_TRUE(host::checkMeshes(host_));
  ASSERT_TRUE(host::checkMeshes(host_));
  EXPECT_EQ(host::meshCheckCounts(host_).meshes, first.meshes + 1);
  EXPECT_EQ(host::meshCheckCounts(host_).polygons, first.polygons + 1);
}

TEST_F(MeshCheck, ACheckLooksOnlyAtTheObjectsTouchedSinceTheLastOne) {
  std::vector<HNode*> sheets;
  for (int i = 0; i < 200; ++i) sheets.push_back(sheet());
  HNode* box = q_.addObject(hostapi::HostObj_Cube, "Box");
  q_.addObject(hostapi::HostObj_Null, "Empty");
  const auto looked = [&] { return host::meshCheckCounts(host_).objects; };
  ASSERT_TRUE(host::checkMeshes(host_));
  uint64_t before = looked();
  ASSERT_TRUE(host::checkMeshes(host_));
  EXPECT_EQ(looked(), before) << "nothing touched: no object looked at";

  // One sheet written: that sheet alone.
  host::views::setPolygonObject(sheets[17], {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}, {{0, 1, 2, 2}});
  before = looked();
  ASSERT_TRUE(host::checkMeshes(host_));
  EXPECT_EQ(looked() - before, 1u);

  // A hierarchy made apart, checked while outside, then put into the
  // document: the broken mesh below its top is found.
  host::NodeBody* top = host::newObject(hostapi::HostObj_Null);
  top->name = "Group";
  host::NodeBody* child = host::newObject(hostapi::HostObj_Polygon);
  child->name = "Part";
  child->points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  child->polygons = {{0, 1, 3, 3}};
  host::insertUnder(child, top, nullptr, true);
  ASSERT_TRUE(host::checkMeshes(host_)) << "not in the document yet";
  host::insertTopLevel(&host::docOf(host_.document()), top, nullptr);
  EXPECT_EQ(host::brokenMeshes(host_), std::vector<std::string>{"mesh of 'Part': polygon 0 names point 3 (3 points)"});
  EXPECT_EQ(host::brokenMeshes(host_), std::vector<std::string>{"mesh of 'Part': polygon 0 names point 3 (3 points)"})
      << "reported until mended";
  host::views::setPolygonObject(host::handleOf<HNode>(child), {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2, 2}});
  ASSERT_TRUE(host::checkMeshes(host_));
  before = looked();
  ASSERT_TRUE(host::checkMeshes(host_));
  EXPECT_EQ(looked(), before) << "mended: back to looking at nothing";

  // A generator's mesh written through the handle the host gives out for it.
  HNode* cache = Obj_GetCache(box);
  ASSERT_NE(cache, nullptr);
  ASSERT_TRUE(host::checkMeshes(host_));
  static_cast<HPolygon*>(Obj_ElementData(cache, 5604))[0].a = 99;
  EXPECT_EQ(host::brokenMeshes(host_), std::vector<std::string>{"generated mesh of 'Box': polygon 0 names point 99 (8 points)"});
  ASSERT_TRUE(host::objectparams::set(box, 1100, "300,300,300"));  // made anew
  ASSERT_TRUE(host::checkMeshes(host_));

  // More elements touched than are kept: the next check looks at every object.
  for (int i = 0; i < 70000; ++i) {
    host::NodeBody* loose = host::newObject(hostapi::HostObj_Null);
    host::touch(loose);
    host::freeNode(loose);
  }
  before = looked();
  ASSERT_TRUE(host::checkMeshes(host_));
  EXPECT_EQ(looked() - before, q_.objects().size());
  host_.takeErrors();
}

// --- The dialog table ---------------------------------------------------------------

/// A dialog as the host keeps it once the module built and opened it.
struct Built {
  std::string name;  ///< the name the table gives it
  host::DialogInfo info;
};

class DialogTable : public mvtest::LoadedModule {
 protected:
  void SetUp() override {
    LoadedModule::SetUp();
    // The free polygon's dialogs open only for a document that keeps the
    // tool's settings.
    ASSERT_TRUE(host_.selectTool(PluginId_FreePolygon));
  }

  /// The record the host made for the dialog opened last.
  host::DialogInfo newest() {
    const std::vector<host::DialogInfo> all = dialogs_.list();
    EXPECT_FALSE(all.empty());
    return all.empty() ? host::DialogInfo{} : all.back();
  }

  /// A non-modal dialog opened as its tool opens it.
  host::DialogInfo shown(GeDialog& d) {
    EXPECT_TRUE(Dlg_Show(&d, DialogKind_NonModal, PluginId_FreePolygon, 10, 10, 0, 0, 0));
    return newest();
  }

  /// A modal dialog as it runs: the host hands the script the dialog as it
  /// stands; the script ends at once, which cancels the dialog.
  host::DialogInfo run(GeModalDialog& d) {
    host::DialogInfo seen;
    dialogs_.queueModalResponder([&seen](const host::DialogInfo& info) -> std::optional<host::ModalAction> {
      seen = info;
      return std::nullopt;
    });
    ModalDlg_Run(&d, -1, -1, 0, 0);
    return seen;
  }

  /// Every dialog class of the module, built and opened.
  std::vector<Built> builtDialogs() {
    std::vector<Built> out;
    {
      PlaneNameDialog d(PluginId_FreePolygon);
      out.push_back({"plane name", run(d)});
    }
    {
      ZTarkDialog d;
      out.push_back({"arc pictures", run(d)});
    }
    {
      OffsetDialog d;
      d.OffsetAxis = 1;
      out.push_back({"offset entry", run(d)});
    }
    {
      SetHeightDialog d;
      out.push_back({"height", shown(d)});
    }
    {
      SolidHeightDialog d(static_cast<DragToolBase*>(host_.tool(PluginId_Cube))->Traits());
      out.push_back({"height", shown(d)});
    }
    {
      SnapToolDialog d;
      out.push_back({"snap settings", shown(d)});
    }
    {
      OptionToolDialog d;
      out.push_back({"free polygon options", shown(d)});
    }
    return out;
  }

  host::Dialogs dialogs_{host_};
};

/// "ID kind" of each gadget a person acts on (groups, dividers and static
/// labels left out), sorted.
std::vector<std::string> actable(const host::DialogInfo& d) {
  std::vector<std::string> out;
  for (const host::GadgetInfo& g : d.gadgets)
    if (g.kind != "group" && g.kind != "divider" && g.kind != "static")
      out.push_back(std::to_string(g.id) + " " + g.kind);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> actable(const mvfuzz::KnownDialog& d) {
  std::vector<std::string> out;
  for (const mvfuzz::KnownGadget& g : d.gadgets) out.push_back(std::to_string(g.id) + " " + g.kind);
  std::sort(out.begin(), out.end());
  return out;
}

const mvfuzz::KnownDialog* named(const std::string& name) {
  for (const mvfuzz::KnownDialog& d : mvfuzz::knownDialogs())
    if (d.name == name) return &d;
  return nullptr;
}

TEST_F(DialogTable, EachDialogIsBuiltWithTheGadgetsTheTableGivesIt) {
  const std::vector<Built> built = builtDialogs();
  for (const Built& b : built) {
    SCOPED_TRACE(b.name + " '" + b.info.title + "'");
    const mvfuzz::KnownDialog* known = named(b.name);
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(b.info.modal, known->modal);
    EXPECT_EQ(actable(b.info), actable(*known));
    // The drivers tell the dialog apart by the gadgets it has.
    EXPECT_EQ(mvfuzz::knownDialog(b.info), known);
  }
  // And the table has no dialog the module does not build.
  for (const mvfuzz::KnownDialog& d : mvfuzz::knownDialogs())
    EXPECT_TRUE(std::any_of(built.begin(), built.end(), [&](const Built& b) { return b.name == d.name; }))
        << d.name;
}

TEST_F(DialogTable, NoDialogIsBuiltWithAConfirmingButtonDisabled) {
  for (const Built& b : builtDialogs()) EXPECT_EQ(mvfuzz::disabledConfirmations(b.info), "") << b.name;
}

TEST_F(DialogTable, AConfirmingButtonShownDisabledIsReportedAndOnlyThatOne) {
  PlaneNameDialog d(PluginId_FreePolygon);
  host::DialogInfo seen;
  dialogs_.queueModalResponder([&](const host::DialogInfo&) -> std::optional<host::ModalAction> {
    Dlg_GadgetCall32(&d, PlaneNameCancelButton, false);
    Dlg_GadgetCall32(&d, PlaneNameSetButton, false);
    return std::nullopt;
  });
  ModalDlg_Run(&d, -1, -1, 0, 0);
  // The host keeps the record of a modal dialog after its run.
  EXPECT_EQ(mvfuzz::disabledConfirmations(newest()),
            "  dialog rule: the plane name dialog shows its confirming button 2110 ('Set Plane') disabled\n");
}

// --- The preview oracle -----------------------------------------------------------------

/// The cube tool's preview of its height stage, drawn in the pass in which
/// a selected cube's height tag draws its three markers.
class PreviewOracle : public mvtest::LoadedModule {
 protected:
  void SetUp() override {
    LoadedModule::SetUp();
    HNode* tagged = q_.addObject(hostapi::HostObj_Cube, "Tagged");
    Node_InsertTag(tagged, Tag_New(PluginId_HeightTag));
    Node_SetBit2(tagged);
    HMat m = q_.globalMatrix(tagged);
    m.off = {-400, 0, 300};
    Obj_SetGlobalMatrix(tagged, &m);
    events_.execute();
    ASSERT_TRUE(host_.selectTool(PluginId_Cube));
    Cfg_SetBool(host_.toolSettings(PluginId_Cube), ToolSnapEnable, false);
    click({0, 0, 0});
    click({150, 0, 100});
    hover({150, 80, 100});
    events_.redraw();
  }

  HVec3 pixel(HVec3 world) { return host::views::worldToScreen(view_, world); }
  void hover(HVec3 world) {
    const HVec3 p = pixel(world);
    events_.hover(p.x, p.y);
  }
  void click(HVec3 world) {
    hover(world);
    const HVec3 p = pixel(world);
    events_.press(p.x, p.y);
  }

  /// The world box of every object's mesh but the tagged cube's.
  mvfuzz::WorldBox madeBox() {
    mvfuzz::WorldBox b;
    for (HNode* n : q_.objects()) {
      host::MeshRef ref;
      if (q_.name(n) == "Tagged" || !host::objectMesh(&host::objectOf(n), ref)) continue;
      for (const HVec3& p : *ref.points) {
        const HMat& w = ref.world;
        b.add({w.off.x + p.x * w.v1.x + p.y * w.v2.x + p.z * w.v3.x, w.off.y + p.x * w.v1.y + p.y * w.v2.y + p.z * w.v3.y,
               w.off.z + p.x * w.v1.z + p.y * w.v2.z + p.z * w.v3.z});
      }
    }
    return b;
  }

  host::SceneQuery q_{host_};
  host::Events events_{host_};
};

TEST_F(PreviewOracle, TheTagsMarkersAreNotPartOfTheToolsPreview) {
  const std::vector<host::views::DrawEntry> drawn = host::views::entries(view_, "polygonObject");
  const auto byTag = std::count_if(drawn.begin(), drawn.end(), [](const auto& e) { return e.byTag; });
  EXPECT_EQ(byTag, 3) << "the height tag's three markers";
  ASSERT_EQ(drawn.size(), 4u) << "and the cube tool's preview";
  const mvfuzz::WorldBox preview = mvfuzz::toolPreviewBox(host::views::drawList(view_));
  ASSERT_FALSE(preview.empty);
  // The markers stand beside the tagged cube at x = -400; the preview
  // stands on the clicked base from x = 0 to 150.
  EXPECT_NEAR(preview.lo.x, 0, 1e-6);
  EXPECT_NEAR(preview.hi.x, 150, 1e-6);
}

TEST_F(PreviewOracle, TheCubeMadeIsTheBoxThePreviewDrewAndAnotherBoxIsReported) {
  const mvfuzz::WorldBox preview = mvfuzz::toolPreviewBox(host::views::drawList(view_));
  click({150, 80, 100});
  const mvfuzz::WorldBox made = madeBox();
  ASSERT_FALSE(made.empty) << "the click made the cube";
  EXPECT_EQ(mvfuzz::previewDiffersFromMade(preview, made), "");
  // A box that stands a thousandth of a unit higher than the preview's is
  // another box: the tolerance at these sizes is a millionth of 150.
  mvfuzz::WorldBox higher = made;
  higher.hi.y += 1e-3;
  EXPECT_NE(mvfuzz::previewDiffersFromMade(preview, higher), "");
  // At 1e300 the tolerance scales with the coordinates: the last digits
  // of a sum are not a difference, a part in a thousand is.
  mvfuzz::WorldBox huge, huger;
  huge.add({-1e300, 0, 0});
  huge.add({1e300, 1e300, 1});
  huger = huge;
  huger.hi.x *= 1 + 1e-12;
  EXPECT_EQ(mvfuzz::previewDiffersFromMade(huge, huger), "");
  huger.hi.x = 1.001e300;
  EXPECT_NE(mvfuzz::previewDiffersFromMade(huge, huger), "");
}

// --- The fill oracle ---------------------------------------------------------------------

/// The cone's short free drag on a work plane turned by 30 degrees and
/// scaled (2, 0.5, 3), up to its height stage: the pass on screen holds the
/// height band the fill oracle reads.
class FillOracle : public mvtest::LoadedModule {
 protected:
  void SetUp() override {
    LoadedModule::SetUp();
    HNode* floor = q_.addObject(hostapi::HostObj_Polygon, "Floor");
    host::views::setPolygonObject(floor, {{-500, 0, -500}, {-500, 0, 500}, {500, 0, 500}, {500, 0, -500}},
                                  {{0, 1, 2, 3}});
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    const HMat turnedScaled{{0, 0, 0}, {2 * c, 0, -2 * s}, {0, 0.5, 0}, {3 * s, 0, 3 * c}};
    Obj_SetGlobalMatrix(floor, &turnedScaled);
    // No snap targets: the clicks land on the plane.
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
    ASSERT_TRUE(host_.selectTool(PluginId_Cone));
    Cfg_SetBool(host_.toolSettings(PluginId_Cone), ToolSnapEnable, false);
    Cfg_SetLink(host_.toolSettings(PluginId_Cone), ToolPlaneObject, floor);
    click({-100, 0, -50});
    click({100, 0, 50});
    hover({100, 60, 50});
    events_.redraw();
    band_ = mvfuzz::draggedBox(host::views::drawList(view_));
    ASSERT_TRUE(band_.found) << "the height stage draws its band";
  }

  void hover(HVec3 world) {
    const HVec3 p = host::views::worldToScreen(view_, world);
    events_.hover(p.x, p.y);
  }
  void click(HVec3 world) {
    hover(world);
    const HVec3 p = host::views::worldToScreen(view_, world);
    events_.press(p.x, p.y);
  }

  HMat workPlane() { return Obj_GetGlobalMatrix(Snap_WorkPlaneObject(doc_)); }

  /// The world points of the cone's mesh.
  std::vector<HVec3> conePoints() {
    std::vector<HVec3> out;
    for (HNode* n : q_.objects()) {
      host::MeshRef ref;
      if (q_.name(n) == "Floor" || !host::objectMesh(&host::objectOf(n), ref)) continue;
      const HMat& w = ref.world;
      for (const HVec3& p : *ref.points)
        out.push_back({w.off.x + p.x * w.v1.x + p.y * w.v2.x + p.z * w.v3.x,
                       w.off.y + p.x * w.v1.y + p.y * w.v2.y + p.z * w.v3.y,
                       w.off.z + p.x * w.v1.z + p.y * w.v2.z + p.z * w.v3.z});
    }
    return out;
  }

  host::SceneQuery q_{host_};
  host::Events events_{host_};
  mvfuzz::DraggedBox band_;
};

TEST_F(FillOracle, TheBandIsTheDraggedBoxAndTheConeMadeFillsIt) {
  // The band's corners are the clicked ones, and its top stands above
  // the second corner along the plane's normal.
  EXPECT_NEAR(band_.base.x, -100, 1e-6);
  EXPECT_NEAR(band_.base.z, -50, 1e-6);
  EXPECT_NEAR(band_.extent.x, 100, 1e-6);
  EXPECT_NEAR(band_.extent.z, 50, 1e-6);
  EXPECT_NEAR(band_.top.x, 100, 1e-6);
  EXPECT_GT(band_.top.y, 10.0);
  click({100, 60, 50});
  const std::vector<HVec3> made = conePoints();
  ASSERT_FALSE(made.empty()) << "the click made the cone";
  const mvfuzz::FillVerdict v = mvfuzz::madeFillsDraggedBox(workPlane(), band_, made);
  EXPECT_EQ(v.kind, mvfuzz::FillVerdict::Fills) << v.detail;
}

TEST_F(FillOracle, AnObjectOfAnotherSizeIsReported) {
  click({100, 60, 50});
  const std::vector<HVec3> made = conePoints();
  ASSERT_FALSE(made.empty());
  // The cone scaled about the box's middle: a frame without the plane's
  // axis lengths makes it a half (x) or twice (z) its box on this plane.
  const HVec3 mid{(band_.base.x + band_.extent.x) / 2, (band_.base.y + band_.top.y) / 2,
                  (band_.base.z + band_.extent.z) / 2};
  const struct {
    const char* name;
    double scale;
    mvfuzz::FillVerdict::Kind kind;
  } cases[] = {
      {"as made", 1.0, mvfuzz::FillVerdict::Fills},
      {"half its size", 0.5, mvfuzz::FillVerdict::DoesNotFill},
      {"two thirds of it", 2.0 / 3, mvfuzz::FillVerdict::DoesNotFill},
      {"a hundredth larger", 1.01, mvfuzz::FillVerdict::DoesNotFill},
      {"twice its size", 2.0, mvfuzz::FillVerdict::DoesNotFill},
  };
  for (const auto& c : cases) {
    std::vector<HVec3> scaled;
    for (const HVec3& p : made)
      scaled.push_back({mid.x + (p.x - mid.x) * c.scale, mid.y + (p.y - mid.y) * c.scale,
                        mid.z + (p.z - mid.z) * c.scale});
    const mvfuzz::FillVerdict v = mvfuzz::madeFillsDraggedBox(workPlane(), band_, scaled);
    EXPECT_EQ(v.kind, c.kind) << c.name << ": " << v.detail;
  }
}

TEST_F(FillOracle, ABandThatIsNoBoxInTheGivenFrameIsNotCompared) {
  click({100, 60, 50});
  const std::vector<HVec3> made = conePoints();
  ASSERT_FALSE(made.empty());
  // Seen in a frame turned by 45 degrees, the band's footprint diagonal
  // and its upright stand across no box.
  const double r = std::sqrt(0.5);
  const HMat turned{{0, 0, 0}, {r, r, 0}, {-r, r, 0}, {0, 0, 1}};
  EXPECT_EQ(mvfuzz::madeFillsDraggedBox(turned, band_, made).kind, mvfuzz::FillVerdict::NotComparable);
  // Nor is a band of one point.
  mvfuzz::DraggedBox point = band_;
  point.extent = point.top = point.base;
  EXPECT_EQ(mvfuzz::madeFillsDraggedBox(workPlane(), point, made).kind, mvfuzz::FillVerdict::NotComparable);
}

TEST_F(FillOracle, OnAPlaneOfAxes1e155TheBoxIsComparedInThePlanesOwnUnits) {
  // The same band and object seen in a frame of axes 1e155: a box of 200
  // world units is 2e-153 plane units, far above the digits of either.
  const HMat huge{{0, 0, 0}, {1e155, 0, 0}, {0, 1e155, 0}, {0, 0, 1e155}};
  mvfuzz::DraggedBox upright = band_;
  // An unturned plane: the band's corners as an unturned drag gives them.
  upright.base = {-100, 0, -50};
  upright.extent = {100, 0, 50};
  upright.top = {100, 80, 50};
  std::vector<HVec3> fills, half;
  for (int k = 0; k < 8; ++k) {
    const HVec3 p{(k & 1) ? 100.0 : -100.0, (k & 2) ? 80.0 : 0.0, (k & 4) ? 50.0 : -50.0};
    fills.push_back(p);
    half.push_back({p.x / 2, p.y / 2 + 20, p.z / 2});
  }
  EXPECT_EQ(mvfuzz::madeFillsDraggedBox(huge, upright, fills).kind, mvfuzz::FillVerdict::Fills);
  EXPECT_EQ(mvfuzz::madeFillsDraggedBox(huge, upright, half).kind, mvfuzz::FillVerdict::DoesNotFill);
}

// ===== The world-plane oracle: the world's frame as a parent lets it stand =====

/// An object put at the world's frame under a parent stands there only to
/// the last bits of its axes; the second run stands for the first only when
/// the plane's tool frame keeps that difference as small. Each row: the
/// tool frame, the axis 2 the object holds, and how far off the carried
/// frame is, as a fraction of an axis's length.
struct CarriedLean {
  const char* what;
  HMat frame;
  HVec3 axis2;
  double off;
};

TEST(WorldFrameOracle, ALeanOfTheLastBitsIsWeighedInTheWorldByTheToolFrame) {
  using namespace mvtest::frames;
  const HMat turn = Turn(150, -30, 10);
  const double lean = 0x1p-54;  // 5.55e-17, one ulp of 1 toward axis 3
  const CarriedLean rows[] = {
      {"the world's frame, exact", Compose(turn, Diagonal(10, -1e-160, 10)), {0, 1, 0}, 0},
      {"an even frame keeps the lean as it is", Compose(turn, Diagonal(10, 10, 10)), {0, 1, lean}, lean},
      {"axes of 10 and 1e-3 make it 1e4 times more", Compose(turn, Diagonal(10, 1e-3, 10)), {0, 1, lean},
       lean * 1e4},
      {"an axis 2 of 1e-160 beside axes of 10 is turned right over", Compose(turn, Diagonal(10, -1e-160, 10)),
       {0, 1, lean}, lean * 1e161},
  };
  for (const CarriedLean& r : rows) {
    SCOPED_TRACE(r.what);
    HMat near = Identity();
    near.v2 = r.axis2;
    const double off = mvfuzz::carriedOffWorld(r.frame, near);
    EXPECT_NEAR(off, r.off, 1e-9 * r.off);
  }
  // Lengths past the doubles answer as far off.
  HMat near = Identity();
  near.v2 = {0, 1, lean};
  EXPECT_EQ(mvfuzz::carriedOffWorld(Diagonal(1e300, 1e-300, 1e300), near), HUGE_VAL);
}

}  // namespace
