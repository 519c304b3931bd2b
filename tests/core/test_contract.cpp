// The tool contract's common operations of all 21 tools, end to end through
// the stand-in host: identity slots, activation, keys and deactivation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"

namespace {

// Setting IDs and values the checks read (the module's own header is not
// used on purpose: these are the numbers the host and the descriptions see).
constexpr int32_t kOtherKey = 'a';
// Every tool must report this same value from its state-flags slot, with or without a document.
constexpr int32_t kStateFlags = 0x40000000;
/// Which snap settings the host stores: the document's own.

/// One row per tool class: what its contract operations do.
struct ContractRow {
  // The label is used to name each test instance and is printed by PrintTo.
  const char* tool;
  int32_t pluginId;
  const char* symbol;
  // Only the primitive-fit row activates without a document. It is also the only row that neither
  // pulls the snap settings nor releases the work plane.
  bool activatesWithoutDocument;
  bool pullsSnapSettings;      ///< activation mirrors the host snap settings
  bool releasesWorkPlane;      ///< deactivation: world work plane, no 2006 link, grid override off
  bool resetsPlaneMode;        ///< deactivation: 2000 := 2002
  bool resetNotifiesHost;      ///< each reset sends the host notice Sys_Call88(2)
  bool keyPostsUpdate;         ///< every key posts an update event
  bool activationPostsUpdate;  ///< activation posts an update event
};

// One row for each tool class. Only free polygon and camera/light post an update on every key, and
// only primitive fit posts one on activation. Free polygon, null and primitive fit keep their
// plane mode when deactivated.
const ContractRow kContract[] = {
    // tool              ID       symbol            no doc pulls  relWP  2002   notice keyUpd actUpd
    {"free polygon",     1027757, "mvfreepoly",     false, true,  true,  false, true,  true,  false},
    {"guide",            1029157, "MVguide",        false, true,  true,  true,  false, false, false},
    {"null",             1023780, "MVobjects",      false, true,  true,  false, false, false, false},
    {"cube",             1023672, "MVcube",         false, true,  true,  true,  true,  false, false},
    {"sphere",           1023752, "mvsphere",       false, true,  true,  true,  true,  false, false},
    {"cone",             1023754, "mvcone",         false, true,  true,  true,  true,  false, false},
    {"cylinder",         1023755, "MVcylinder",     false, true,  true,  true,  true,  false, false},
    {"single polygon",   1023766, "MVsinglepoly",   false, true,  true,  true,  false, false, false},
    {"plane",            1023767, "MVplane",        false, true,  true,  true,  false, false, false},
    {"disc",             1023769, "MVdisc",         false, true,  true,  true,  true,  false, false},
    {"pyramid",          1023771, "MVpyramid",      false, true,  true,  true,  true,  false, false},
    {"capsule",          1023772, "MVcapsule",      false, true,  true,  true,  true,  false, false},
    {"oil tank",         1023773, "MVoiltank",      false, true,  true,  true,  true,  false, false},
    {"platonic",         1023774, "MVplatonic",     false, true,  true,  true,  true,  false, false},
    {"torus",            1023775, "MVtorus",        false, true,  true,  true,  true,  false, false},
    {"tube",             1023776, "MVtube",         false, true,  true,  true,  true,  false, false},
    {"figure",           1023777, "MVfigure",       false, true,  true,  true,  true,  false, false},
    {"relief",           1023778, "MVrelief",       false, true,  true,  true,  false, false, false},
    {"instance",         1023779, "MVinstance",     false, true,  true,  true,  true,  false, false},
    {"primitive fit",    1025216, "PriFitting_Des", true,  false, false, false, false, false, true},
    {"camera/light",     1025258, "mvCL",           false, true,  true,  true,  false, true,  false},
};

/// Points this process's host wrappers at the running host's table, so the
/// checks can use the same named operations as the module.
class TableScope {
 public:
  // Sets the wrappers' global table for as long as the scope lives and clears it on destruction.
  // Copying is deleted so that no second object can clear the table early.
  explicit TableScope(const HHostTable* table) { hostapi::SetTable(table); }
  ~TableScope() { hostapi::SetTable(nullptr); }
  TableScope(const TableScope&) = delete;
  TableScope& operator=(const TableScope&) = delete;
};

/// Counts the host notices that resets send.
int ResetNotices(const host::Host& h) {
  const std::vector<std::string>& log = h.callLog();
  // Counts exact log entries, so one reset must add exactly one "Sys_Call88 2" line.
  return static_cast<int>(std::count(log.begin(), log.end(), std::string("Sys_Call88 2")));
}

HMat Translation(double x, double y, double z) {
  // Unit axes with an offset: a pure move.
  return HMat{{x, y, z}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
}

// Exact comparison with no tolerance. After deactivation the work plane must equal exactly the
// identity or the untouched moved matrix.
bool SameMatrix(const HMat& a, const HMat& b) {
  const HVec3* pa[] = {&a.off, &a.v1, &a.v2, &a.v3};
  const HVec3* pb[] = {&b.off, &b.v1, &b.v2, &b.v3};
  for (int i = 0; i < 4; ++i)
    if (pa[i]->x != pb[i]->x || pa[i]->y != pb[i]->y || pa[i]->z != pb[i]->z) return false;
  return true;
}

int32_t ViewParamInt(HView* view, int32_t id) {
  hostapi::Variant v;
  // Reads the view parameter through a variant and returns it as an int.
  Node_ReadParamById(view, id, v.get());
  return Var_GetInt(v.get());
}

void SetViewParamInt(HView* view, int32_t id, int32_t value) {
  hostapi::Variant v;
  Var_SetInt(v.get(), value);
  const hostapi::DescId descId(id);
  // Because this helper returns void, the ASSERT only ends the helper and not the calling test.
  ASSERT_TRUE(Node_WriteParam(view, descId.get(), v.get(), hostapi::ParamWriteFlags));
}

/// Unloads and checks that the module left nothing behind and misused nothing.
void ExpectCleanUnload(host::Host& h) {
  // Unloading comes first, so leaks and host errors are only judged once the module is gone.
  h.unload();
  EXPECT_TRUE(h.leaks().empty()) << ::testing::PrintToString(h.leaks());
  EXPECT_TRUE(h.errors().empty()) << ::testing::PrintToString(h.errors());
}

// Lets gtest print a row as its name and ID instead of raw bytes.
void PrintTo(const ContractRow& row, std::ostream* os) { *os << row.tool << " (" << row.pluginId << ")"; }

class ToolContract : public ::testing::TestWithParam<ContractRow> {};

TEST_P(ToolContract, CommonOperations) {
  const ContractRow& row = GetParam();
  host::Host h;
  ASSERT_TRUE(h.load(host::builtModulePath()));
  {
    // This block ends before ExpectCleanUnload, so the wrappers stop pointing at the table before
    // the module unloads.
    TableScope scope(h.table());
    DescriptionToolData* tool = h.tool(row.pluginId);
    ASSERT_NE(tool, nullptr);
    HDoc* doc = h.document();
    HView* view = h.activeView();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(h.workPlane(), nullptr);

    // --- Identity slots ---------------------------------------------------
    EXPECT_EQ(tool->ToolPluginId(), row.pluginId);
    {
      hostapi::Text symbol;
      // The slot has to write the symbol into the text it is given and return that same text.
      EXPECT_EQ(tool->ToolResourceSymbol(symbol.get()), symbol.get());
      EXPECT_EQ(symbol.str(), row.symbol);
    }
    EXPECT_EQ(tool->ToolStateFlags(doc), kStateFlags);
    EXPECT_EQ(tool->ToolStateFlags(nullptr), kStateFlags);
    EXPECT_TRUE(tool->ToolSlot12());

    // --- Activation without a document ------------------------------------
    h.setDocumentless(true);
    // With the host set to have no document, only tools whose row allows it can activate. The
    // documentless state is undone straight away.
    EXPECT_EQ(h.selectTool(row.pluginId), row.activatesWithoutDocument);
    h.deselectTool();
    h.setDocumentless(false);

    // --- Activation with a document ---------------------------------------
    HSettings* settings = h.toolSettings(row.pluginId);
    ASSERT_NE(settings, nullptr);
    // Host and tool snap settings are set opposite to each other: vertex on and edge off in the
    // host, the reverse in the tool. A pull flips both settings, while no pull leaves them as they
    // were.
    Snap_SwitchMode(true, doc, hostapi::SnapMode_Vertex);
    Snap_SwitchMode(false, doc, hostapi::SnapMode_Edge);
    Cfg_SetBool(settings, ToolSnapVertex, false);
    Cfg_SetBool(settings, ToolSnapEdge, true);
    int notices = ResetNotices(h);
    int updates = h.updateRequests();
    ASSERT_TRUE(h.selectTool(row.pluginId));
    // A reset notice on activation is expected only from tools whose resets notify the host.
    EXPECT_EQ(ResetNotices(h) - notices, row.resetNotifiesHost ? 1 : 0) << "activation resets";
    EXPECT_EQ(h.updateRequests() - updates, row.activationPostsUpdate ? 1 : 0);
    EXPECT_EQ(Cfg_GetBool(settings, ToolSnapVertex, false), row.pullsSnapSettings);
    EXPECT_EQ(Cfg_GetBool(settings, ToolSnapEdge, false), !row.pullsSnapSettings);

    // --- Keys -------------------------------------------------------------
    notices = ResetNotices(h);
    updates = h.updateRequests();
    // The cancel key is not consumed, and for notifying tools it resets once.
    EXPECT_FALSE(h.key(CancelKeyCode));
    EXPECT_EQ(ResetNotices(h) - notices, row.resetNotifiesHost ? 1 : 0) << "the cancel key resets";
    EXPECT_EQ(h.updateRequests() - updates, row.keyPostsUpdate ? 1 : 0);
    notices = ResetNotices(h);
    updates = h.updateRequests();
    // Any other key never resets, but the key-update tools still post an update for it.
    EXPECT_FALSE(h.key(kOtherKey));
    EXPECT_EQ(ResetNotices(h), notices) << "another key does not reset";
    EXPECT_EQ(h.updateRequests() - updates, row.keyPostsUpdate ? 1 : 0);
    EXPECT_EQ(h.activeTool(), row.pluginId);

    // --- Deactivation -----------------------------------------------------
    const HMat picked = Translation(10, 20, 30);
    Obj_SetGlobalMatrix(h.workPlane(), &picked);
    Cfg_SetInt(settings, ToolPlaneMode, PlaneModeXY);
    Cfg_SetLink(settings, ToolPlaneObject, h.workPlane());
    Cfg_SetLink(settings, InstanceReferenceObject, h.workPlane());
    ASSERT_NE(Cfg_ReadLinkHandle(settings, ToolPlaneObject), nullptr);
    SetViewParamInt(view, hostapi::ViewParam_GridOverride, 1);

    notices = ResetNotices(h);
    h.deselectTool();
    EXPECT_EQ(h.activeTool(), 0);
    // Deactivation sends a notice only from tools that both notify on reset and release the work
    // plane.
    EXPECT_EQ(ResetNotices(h) - notices, (row.resetNotifiesHost && row.releasesWorkPlane) ? 1 : 0)
        << "deactivation resets";
    const HMat identity{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Releasing tools put the work plane back to identity, clear the 2006 link and turn the grid
    // override off. The other tools leave all three alone.
    EXPECT_TRUE(SameMatrix(Obj_GetGlobalMatrix(h.workPlane()), row.releasesWorkPlane ? identity : picked));
    EXPECT_EQ(Cfg_ReadLinkHandle(settings, ToolPlaneObject) == nullptr, row.releasesWorkPlane);
    EXPECT_EQ(ViewParamInt(view, hostapi::ViewParam_GridOverride), row.releasesWorkPlane ? 0 : 1);
    EXPECT_EQ(Cfg_GetInt(settings, ToolPlaneMode, 0), row.resetsPlaneMode ? PlaneModeXZ : PlaneModeXY);
    // Only the instance tool also forgets its reference object.
    EXPECT_EQ(Cfg_ReadLinkHandle(settings, InstanceReferenceObject) == nullptr, row.pluginId == PluginId_Instance);

    // --- Deactivation without a document touches no document --------------
    Obj_SetGlobalMatrix(h.workPlane(), &picked);
    Cfg_SetInt(settings, ToolPlaneMode, PlaneModeXY);
    ASSERT_TRUE(h.selectTool(row.pluginId));
    h.setDocumentless(true);
    h.deselectTool();
    h.setDocumentless(false);
    EXPECT_TRUE(SameMatrix(Obj_GetGlobalMatrix(h.workPlane()), picked));
    EXPECT_EQ(Cfg_GetInt(settings, ToolPlaneMode, 0), PlaneModeXY);
  }
  ExpectCleanUnload(h);
}

INSTANTIATE_TEST_SUITE_P(AllTools, ToolContract, ::testing::ValuesIn(kContract),
                         [](const ::testing::TestParamInfo<ContractRow>& row) {
                           // Non-alphanumeric characters become underscores, so "camera/light"
                           // names its test camera_light.
                           std::string name = row.param.tool;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// ===== Snap-settings pull at activation =====================================

struct SnapTypeCase {
  int32_t hostType;
  int32_t toolType;
};

// Host snap types paired with tool values. A host type of 5 shows that an unknown type falls back
// to the 3D value.
const SnapTypeCase kSnapTypes[] = {
    {0, 2035},  // auto
    {1, 2036},  // 2D
    {2, 2037},  // 3D
    {5, 2037},  // anything else reads as 3D
};

TEST(ToolActivation, PullsTheHostSnapSettings) {
  for (const SnapTypeCase& c : kSnapTypes) {
    SCOPED_TRACE(c.hostType);
    // A new host for each case, so one case's snap settings cannot reach the next.
    host::Host h;
    ASSERT_TRUE(h.load(host::builtModulePath()));
    {
      TableScope scope(h.table());
      HDoc* doc = h.document();
      hostapi::Settings snap;
      Cfg_SetBool(snap.get(), hostapi::SnapSetting_Enable, true);
      Cfg_SetFloat(snap.get(), hostapi::SnapSetting_Radius, 10.0);
      Cfg_SetBool(snap.get(), hostapi::SnapSetting_QuantizeEnable, true);
      Cfg_SetInt(snap.get(), hostapi::SnapSetting_SnapType, c.hostType);
      // The settings are stored as the document's own, which is where the pull reads them at
      // activation.
      Snap_StoreSettings(doc, snap.get(), SnapSettingsOfDocument);
      ASSERT_TRUE(h.selectTool(PluginId_Cube));
      HSettings* s = h.toolSettings(PluginId_Cube);
      EXPECT_TRUE(Cfg_GetBool(s, ToolSnapEnable, false));
      // The stored radius of 10.0 is read back as the int 10.
      EXPECT_EQ(Cfg_GetInt(s, ToolSnapRadius, 0), 10);
      EXPECT_TRUE(Cfg_GetBool(s, ToolQuantizeEnable, false));
      EXPECT_EQ(Cfg_GetInt(s, ToolSnapType, 0), c.toolType);
      h.deselectTool();
    }
    ExpectCleanUnload(h);
  }
}

TEST(ToolActivation, WithoutTheSnappingLibraryEverythingReadsOff) {
  host::HostOptions options;
  // The snapping library is switched off for this host, so every snap value the tool pulls reads
  // as off.
  options.libraries[HOSTAPI_LIB_SNAP] = host::LibraryOption{false, 0};
  host::Host h(options);
  ASSERT_TRUE(h.load(host::builtModulePath()));
  {
    TableScope scope(h.table());
    HSettings* s = h.toolSettings(PluginId_Cube);
    // The tool settings are turned on first, so the reset to off, to 0 and to 2035 can be seen.
    Cfg_SetBool(s, ToolSnapEnable, true);
    Cfg_SetBool(s, ToolSnapVertex, true);
    Cfg_SetInt(s, ToolSnapRadius, 7);
    Cfg_SetInt(s, ToolSnapType, 2037);
    // The pull never refuses: activation still succeeds.
    ASSERT_TRUE(h.selectTool(PluginId_Cube));
    EXPECT_FALSE(Cfg_GetBool(s, ToolSnapEnable, true));
    EXPECT_FALSE(Cfg_GetBool(s, ToolSnapVertex, true));
    EXPECT_EQ(Cfg_GetInt(s, ToolSnapRadius, -1), 0);
    EXPECT_EQ(Cfg_GetInt(s, ToolSnapType, 0), 2035);
    // No work-plane object without the library: deactivation skips it.
    h.deselectTool();
  }
  ExpectCleanUnload(h);
}

}  // namespace
