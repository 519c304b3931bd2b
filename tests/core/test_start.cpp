// Module start, end and the plugin start, end to end through the stand-in host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fstream>

#include <nlohmann/json.hpp>

#include "host/host.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "heighttag/mvheighttag.h"
#include "core/mvids.h"

namespace fs = std::filesystem;

namespace {

/// The fixed registration order of the plugin start, with each name string.
struct Registered {
  int32_t pluginId;
  int32_t nameString;
};
const Registered kOrder[] = {
    {1027757, 10030},  // free polygon
    {1029157, 10031},  // guide
    {1023780, 10019},  // null
    {1023823, 10020},  // height tag
    {1023672, 10003},  // cube
    {1023752, 10004},  // sphere
    {1023754, 10005},  // cone
    {1023755, 10006},  // cylinder
    {1023766, 10007},  // single polygon
    {1023767, 10008},  // plane
    {1023769, 10009},  // disc
    {1023771, 10010},  // pyramid
    {1023772, 10011},  // capsule
    {1023773, 10012},  // oil tank
    {1023774, 10013},  // platonic
    {1023775, 10014},  // torus
    {1023776, 10015},  // tube
    {1023777, 10016},  // figure
    {1023778, 10017},  // relief
    {1023779, 10018},  // instance
    {1025216, 10028},  // primitive fitting
    {1025258, 10029},  // camera/light
};
const std::vector<int32_t> kRegistrationOrder = [] {
  std::vector<int32_t> ids;
  for (const Registered& r : kOrder) ids.push_back(r.pluginId);
  return ids;
}();

const std::vector<int32_t> kAllIcons = {2000000, 2000001, 2000002, 2000003, 2000004, 2000005,
                                        2000006, 2000007, 2000008, 2000009, 2000010};

/// A string of the built string table.
std::string ResourceString(int32_t id, const fs::path& res = fs::path(MV_PLUGIN_DIR) / "res") {
  std::ifstream in(res / "strings.json");
  const nlohmann::json strings = nlohmann::json::parse(in);
  return strings.at(std::to_string(id)).get<std::string>();
}

void* MessageArg(int32_t v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }

std::vector<int32_t> RegisteredIds(const host::Host& h) {
  std::vector<int32_t> ids;
  for (const host::Registration& r : h.registrations()) ids.push_back(r.pluginId);
  return ids;
}

std::vector<int32_t> Prefix(size_t n) {
  return {kRegistrationOrder.begin(), kRegistrationOrder.begin() + static_cast<std::ptrdiff_t>(n)};
}

const host::Registration* Find(const host::Host& h, int32_t id) {
  for (const host::Registration& r : h.registrations())
    if (r.pluginId == id) return &r;
  return nullptr;
}

/// Unloads and checks that the module left nothing behind and misused nothing.
void ExpectCleanUnload(host::Host& h) {
  h.unload();
  EXPECT_TRUE(h.leaks().empty()) << ::testing::PrintToString(h.leaks());
  EXPECT_TRUE(h.errors().empty()) << ::testing::PrintToString(h.errors());
}

/// A temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "mvtest-start-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) path_ = made;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

/// A copy of the built "res" folder inside a temporary module folder.
class ResourceCopy {
 public:
  ResourceCopy() {
    fs::copy(fs::path(MV_PLUGIN_DIR) / "res", folder_.path() / "res", fs::copy_options::recursive);
  }
  void Remove(const std::string& file) {
    ASSERT_TRUE(fs::remove(folder_.path() / "res" / file)) << file << " is not in the built res folder";
  }
  /// Replaces one string of the copied string table.
  void SetString(int32_t id, const std::string& text) {
    const fs::path file = folder_.path() / "res" / "strings.json";
    nlohmann::json strings;
    {
      std::ifstream in(file);
      strings = nlohmann::json::parse(in);
    }
    strings[std::to_string(id)] = text;
    std::ofstream(file) << strings.dump(2);
  }
  host::HostOptions Options() const {
    host::HostOptions options;
    options.moduleFolder = folder_.path().string();
    return options;
  }

 private:
  TempFolder folder_;
};

// ===== Answers of c4d_main ==================================================

TEST(ModuleStart, FullStartRegistersEverythingInOrder) {
  host::Host h;
  ASSERT_TRUE(h.load(host::builtModulePath()));
  EXPECT_EQ(RegisteredIds(h), kRegistrationOrder);
  for (const host::Registration& r : h.registrations()) {
    SCOPED_TRACE(r.pluginId);
    const bool isTag = r.pluginId == PluginId_HeightTag;
    EXPECT_EQ(r.type, isTag ? host::Registration::Type::Tag : host::Registration::Type::Tool);
    EXPECT_EQ(r.flags, isTag ? hostapi::TagRegistrationFlags : hostapi::ToolRegistrationFlags);
    EXPECT_TRUE(r.hasIcon);
    if (!isTag) {
      EXPECT_EQ(r.help, ResourceString(10001));
    }
  }
  for (size_t i = 0; i < h.registrations().size(); ++i)
    EXPECT_EQ(h.registrations()[i].name, ResourceString(kOrder[i].nameString)) << kOrder[i].pluginId;
  if (const host::Registration* tag = Find(h, PluginId_HeightTag)) {
    EXPECT_EQ(tag->symbol, "MVheight_tag");
  } else {
    ADD_FAILURE() << "the height tag is not registered";
  }
  for (int32_t icon : kAllIcons) EXPECT_TRUE(h.hasIcon(icon)) << icon;
  ExpectCleanUnload(h);
}

TEST(ModuleStart, NullToolPrintsTheBannerOnce) {
  host::Host h;
  ASSERT_TRUE(h.load(host::builtModulePath()));
  const std::string rule(56, '-');
  ASSERT_EQ(h.console().size(), 3u) << ::testing::PrintToString(h.console());
  EXPECT_EQ(h.console()[0], rule);
  // The product title immediately followed by the version text.
  EXPECT_EQ(h.console()[1], ResourceString(10000) + ResourceString(10032));
  EXPECT_EQ(h.console()[2], rule);
  ExpectCleanUnload(h);
}

TEST(ModuleStart, AnswersOfTheEntryPoint) {
  host::Host h;
  ASSERT_TRUE(h.open(host::builtModulePath()));
  EXPECT_EQ(h.main(hostapi::MainStart), 1);
  EXPECT_EQ(h.main(hostapi::MainQuery), 5);
  EXPECT_EQ(h.main(hostapi::MainPluginMessage, MessageArg(hostapi::PluginMessageLoadResources)), 1);
  // Plugin messages other than 1 are refused, resources or not.
  EXPECT_EQ(h.main(hostapi::MainPluginMessage, MessageArg(2)), -1);
  EXPECT_EQ(h.main(hostapi::MainPluginMessage, MessageArg(0)), -1);
  for (int32_t unknown : {0, 5, 7, -1, 1000})
    EXPECT_EQ(h.main(unknown), -1) << "message " << unknown;
  EXPECT_TRUE(h.registrations().empty()) << "nothing registers before message 2";
  EXPECT_EQ(h.main(hostapi::MainPluginStart), 1);
  EXPECT_EQ(RegisteredIds(h), kRegistrationOrder);
  ExpectCleanUnload(h);
}

TEST(ModuleStart, SecondStartAnswersOneAndChangesNothing) {
  host::Host h;
  ASSERT_TRUE(h.load(host::builtModulePath()));
  const std::vector<int32_t> before = RegisteredIds(h);
  const size_t consoleBefore = h.console().size();
  const size_t iconsBefore = h.iconIds().size();

  EXPECT_EQ(h.main(hostapi::MainStart), 1);
  EXPECT_EQ(RegisteredIds(h), before);
  EXPECT_EQ(h.console().size(), consoleBefore);
  EXPECT_EQ(h.iconIds().size(), iconsBefore);

  // The matching end only counts down; the module keeps working until the
  // last end, which unload sends.
  EXPECT_EQ(h.main(hostapi::MainEnd), 1);
  EXPECT_EQ(h.main(hostapi::MainPluginMessage, MessageArg(hostapi::PluginMessageLoadResources)), 1);
  ExpectCleanUnload(h);
}

TEST(ModuleStart, EndWithoutStartAnswersOne) {
  host::Host h;
  ASSERT_TRUE(h.open(host::builtModulePath()));
  EXPECT_EQ(h.main(hostapi::MainEnd), 1);
  ExpectCleanUnload(h);
}

// ===== Refused starts =======================================================

struct RefusedStartCase {
  const char* name;
  int32_t apiVersion;
  bool passModulePath;
};

const RefusedStartCase kRefusedStarts[] = {
    {"API version 17029", 17029, true},
    {"API version 0", 0, true},
    {"no module path", 17100, false},
};

TEST(ModuleStart, RefusedStartAnswersMinusThreeAndLeavesNothingToUse) {
  for (const RefusedStartCase& c : kRefusedStarts) {
    SCOPED_TRACE(c.name);
    host::HostOptions options;
    options.apiVersion = c.apiVersion;
    options.passModulePath = c.passModulePath;
    host::Host h(options);
    ASSERT_TRUE(h.open(host::builtModulePath()));
    EXPECT_EQ(h.main(hostapi::MainStart), -3);
    // A module that never started answers failures and touches no table.
    EXPECT_EQ(h.main(hostapi::MainPluginMessage, MessageArg(hostapi::PluginMessageLoadResources)), -1);
    EXPECT_EQ(h.main(hostapi::MainPluginStart), 0);
    EXPECT_EQ(h.main(hostapi::MainQuery), 5);
    EXPECT_TRUE(h.registrations().empty());
    EXPECT_TRUE(h.console().empty());
    ExpectCleanUnload(h);
  }
}

TEST(ModuleStart, RefusedStartDoesNotCountAsAStart) {
  host::HostOptions options;
  options.apiVersion = 17029;
  host::Host h(options);
  ASSERT_TRUE(h.open(host::builtModulePath()));
  EXPECT_EQ(h.main(hostapi::MainStart), -3);
  // The host is updated in place; the next start initialises for real.
  const_cast<HHostTable*>(h.table())->apiVersion = 17030;
  EXPECT_EQ(h.main(hostapi::MainStart), 1);
  EXPECT_EQ(h.main(hostapi::MainPluginMessage, MessageArg(hostapi::PluginMessageLoadResources)), 1);
  EXPECT_EQ(h.main(hostapi::MainPluginStart), 1);
  EXPECT_EQ(RegisteredIds(h), kRegistrationOrder);
  ExpectCleanUnload(h);
}

TEST(ModuleStart, PluginStartBelowVersion14000RegistersNothing) {
  host::Host h;
  ASSERT_TRUE(h.open(host::builtModulePath()));
  ASSERT_EQ(h.main(hostapi::MainStart), 1);
  ASSERT_EQ(h.main(hostapi::MainPluginMessage, MessageArg(hostapi::PluginMessageLoadResources)), 1);
  // The plugin start reads the version from the table at its own time.
  const_cast<HHostTable*>(h.table())->apiVersion = 13999;
  EXPECT_EQ(h.main(hostapi::MainPluginStart), 0);
  EXPECT_TRUE(h.registrations().empty());
  EXPECT_TRUE(h.iconIds().empty());
  EXPECT_TRUE(h.console().empty()) << "no tool object was made";
  ExpectCleanUnload(h);
}

TEST(ModuleStart, MissingResourceFolderFailsTheResourceMessage) {
  TempFolder empty;
  host::HostOptions options;
  options.moduleFolder = empty.path().string();
  host::Host h(options);
  ASSERT_TRUE(h.open(host::builtModulePath()));
  EXPECT_EQ(h.main(hostapi::MainStart), 1);
  EXPECT_EQ(h.main(hostapi::MainPluginMessage, MessageArg(hostapi::PluginMessageLoadResources)), -1);
  ExpectCleanUnload(h);
}

// ===== Missing resource files ===============================================

struct MissingFileCase {
  const char* file;
  size_t registered;  ///< how many of the order are registered
  int32_t pluginsAnswer;
  std::vector<int32_t> iconsPresent;
  std::vector<int32_t> iconsAbsent;
  int32_t registeredWithoutIcon;  ///< 0: every registration has its icon
};

const MissingFileCase kMissingFiles[] = {
    // The cube's second mode icon: the three tools and the tag before it
    // stay; the cube defines 2000004 and stops.
    {"MV_CENTER.tif", 4, 0, {2000000, 2000001, 2000002, 2000003, 2000004},
     {2000005, 2000006, 2000007, 2000008, 2000009, 2000010}, 0},
    // A missing tool icon only leaves that tool without an icon.
    {"MVcube.tif", 22, 1, kAllIcons, {}, PluginId_Cube},
    {"MVheightTAG.tif", 22, 1, kAllIcons, {}, PluginId_HeightTag},
    // The first arc icon: nothing at all is registered.
    {"ZT_ArcClockwise_EndPoint_last.tif", 0, 0, {}, kAllIcons, 0},
    // The third arc icon: the first two stay defined.
    {"ZT_Arc3Point_EndPoint_last.tif", 0, 0, {2000000, 2000001},
     {2000002, 2000003, 2000004, 2000005, 2000006, 2000007, 2000008, 2000009, 2000010}, 0},
    // The disc's second click-mode icon stops the start before the disc.
    {"MV_Plane3Click.tif", 10, 0, {2000000, 2000004, 2000008, 2000009}, {2000010}, 0},
};

TEST(ModuleStart, MissingResourceFiles) {
  for (const MissingFileCase& c : kMissingFiles) {
    SCOPED_TRACE(c.file);
    ResourceCopy res;
    res.Remove(c.file);
    host::Host h(res.Options());
    ASSERT_TRUE(h.open(host::builtModulePath()));
    const host::StartResult r = h.start();
    EXPECT_EQ(r.start, 1);
    EXPECT_EQ(r.resources, 1);
    EXPECT_EQ(r.plugins, c.pluginsAnswer);
    EXPECT_EQ(RegisteredIds(h), Prefix(c.registered));
    for (int32_t icon : c.iconsPresent) EXPECT_TRUE(h.hasIcon(icon)) << icon;
    for (int32_t icon : c.iconsAbsent) EXPECT_FALSE(h.hasIcon(icon)) << icon;
    for (const host::Registration& r2 : h.registrations())
      EXPECT_EQ(r2.hasIcon, r2.pluginId != c.registeredWithoutIcon) << r2.pluginId;
    if (c.registeredWithoutIcon == PluginId_Cube) {
      ASSERT_NE(Find(h, PluginId_Sphere), nullptr) << "the start goes on after the cube";
    }
    ExpectCleanUnload(h);
  }
}

TEST(ModuleStart, EmptyTagNameSkipsTheTagAndGoesOn) {
  ResourceCopy res;
  res.SetString(10020, "");
  host::Host h(res.Options());
  ASSERT_TRUE(h.open(host::builtModulePath()));
  EXPECT_EQ(h.start().plugins, 1);
  std::vector<int32_t> withoutTag = kRegistrationOrder;
  withoutTag.erase(std::find(withoutTag.begin(), withoutTag.end(), PluginId_HeightTag));
  EXPECT_EQ(RegisteredIds(h), withoutTag);
  ExpectCleanUnload(h);
}

// ===== Refused registrations ================================================

TEST(ModuleStart, RefusedRegistrationStopsThePluginStart) {
  host::HostOptions options;
  options.refuseRegistration = {PluginId_Cube};
  host::Host h(options);
  ASSERT_TRUE(h.open(host::builtModulePath()));
  const host::StartResult r = h.start();
  EXPECT_EQ(r.plugins, 0);
  EXPECT_EQ(RegisteredIds(h), Prefix(4));
  // The refused cube object is still handed to the host, which frees it at
  // unload: nothing leaks.
  ExpectCleanUnload(h);
}

TEST(ModuleStart, RefusedTagRegistrationStopsThePluginStart) {
  host::HostOptions options;
  options.refuseRegistration = {PluginId_HeightTag};
  host::Host h(options);
  ASSERT_TRUE(h.open(host::builtModulePath()));
  EXPECT_EQ(h.start().plugins, 0);
  EXPECT_EQ(RegisteredIds(h), Prefix(3));
  ExpectCleanUnload(h);
}

TEST(ModuleStart, FailedToolAllocationStopsThePluginStart) {
  // The third tracked allocation is the null tool: it is never constructed,
  // so its banner is never printed, and the host refuses the null object.
  host::HostOptions options;
  options.failCall = {{"Mem_AllocTracked", 3}};
  host::Host h(options);
  ASSERT_TRUE(h.open(host::builtModulePath()));
  EXPECT_EQ(h.start().plugins, 0);
  EXPECT_EQ(RegisteredIds(h), Prefix(2));
  EXPECT_TRUE(h.console().empty());
  ExpectCleanUnload(h);
}

// ===== The height tag after registration ====================================

/// Points this process's host wrappers at the running host's table.
class TableScope {
 public:
  explicit TableScope(const HHostTable* table) { hostapi::SetTable(table); }
  ~TableScope() { hostapi::SetTable(nullptr); }
  TableScope(const TableScope&) = delete;
  TableScope& operator=(const TableScope&) = delete;
};

TEST(HeightTag, NewTagGetsItsDefaults) {
  host::Host h;
  ASSERT_TRUE(h.load(host::builtModulePath()));
  {
    TableScope scope(h.table());
    HNode* tag = Tag_New(PluginId_HeightTag);
    ASSERT_NE(tag, nullptr);
    HSettings* s = Node_GetSettings(tag);
    // Every axis keeps its minus face; all three locks on.
    EXPECT_EQ(Cfg_GetInt(s, 4237, 0), 4231);
    EXPECT_EQ(Cfg_GetInt(s, 4238, 0), 4233);
    EXPECT_EQ(Cfg_GetInt(s, 4239, 0), 4235);
    EXPECT_TRUE(Cfg_GetBool(s, 4240, false));
    EXPECT_TRUE(Cfg_GetBool(s, 4241, false));
    EXPECT_TRUE(Cfg_GetBool(s, 4242, false));
    hostapi::Variant priority;
    ASSERT_TRUE(Node_ReadParamById(tag, hostapi::HostParam_TagPriority, priority.get()));
    const HPriority* record = Var_GetCustomData(priority.get(), hostapi::HostData_Priority);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->element[2], 1);
    Node_FreeAndClear(&tag);
  }
  ExpectCleanUnload(h);
}

TEST(HeightTag, KnowsTheParametricPrimitivesOnly) {
  host::Host h;
  TableScope scope(h.table());
  EXPECT_FALSE(IsHeightTagPrimitive(nullptr));
  const int32_t known[] = {5159, 5160, 5161, 5162, 5163, 5164, 5165, 5166, 5167, 5168,
                           5170, 5171, 5172, 5173, 5174};
  const int32_t unknown[] = {hostapi::HostObj_Null, hostapi::HostObj_Polygon, hostapi::HostObj_Camera};
  for (int32_t type : known) {
    HNode* object = Obj_New(type);
    ASSERT_NE(object, nullptr) << type;
    EXPECT_TRUE(IsHeightTagPrimitive(object)) << type;
    Node_FreeAndClear(&object);
  }
  for (int32_t type : unknown) {
    HNode* object = Obj_New(type);
    ASSERT_NE(object, nullptr) << type;
    EXPECT_FALSE(IsHeightTagPrimitive(object)) << type;
    Node_FreeAndClear(&object);
  }
  EXPECT_TRUE(h.errors().empty()) << ::testing::PrintToString(h.errors());
}

}  // namespace
