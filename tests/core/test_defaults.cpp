// The tools' defaults files end to end: the folder beneath the host folder's
// parent, the file a first start writes, save and load, the version check,
// and every way a file on disk can be wrong (it is outside input: a file
// that does not decode reads as missing; a bad value keeps its factory value).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core.h"
#include "files/serfile.h"
#include "host/host.h"
#include "host/panel.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"
#include "scene/scene.h"
#include "support/settings_support.h"

namespace {

using mvtest::TableScope;

// The identification passed to both writeSerFile and readSerFile in these tests; files the module
// loads are written with it, and the damaged-file test writes one with another identification to
// show that such a file reads as missing.
constexpr int32_t kIdent = hostapi::FourCC("temp");

namespace fs = std::filesystem;

// ===== Expected files =======================================================

/// Anchor: the anchor index, an int in the file, the centre toggle in the settings.
enum class Kind { Real, Int, Bool, Anchor };

// One entry expected in a defaults file. The factory value is kept as a double for every kind, and
// ValueOf and ExpectFactoryFile turn it into an int32 (Int, Anchor) or a bool (nonzero is true) by
// kind.
struct FileKey {
  int32_t key;
  Kind kind;
  double factory;
};

/// The common group and the tail that every basic solid shares.
const std::vector<FileKey> kCommonGroup = {
    {2000, Kind::Int, 2002}, {2007, Kind::Int, 2009},  {2010, Kind::Int, 2011},
    {2058, Kind::Bool, 0},   {2057, Kind::Real, 100},  {2060, Kind::Int, 10},
    {2061, Kind::Int, 2063}, {2049, Kind::Int, 2050},  {2091, Kind::Real, 0.17453292519943295},
};

// Builds a key list in file order: the tool's own keys, then kCommonGroup, then the given tail.
// The cone, for example, gets 7 own + 9 common + 3 tail = 19 keys, so its file holds 20 entries
// with the version.
std::vector<FileKey> Join(std::vector<FileKey> own, const std::vector<FileKey>& tail) {
  own.insert(own.end(), kCommonGroup.begin(), kCommonGroup.end());
  own.insert(own.end(), tail.begin(), tail.end());
  return own;
}

// The tail shared by every solid but the cube, whose tail has 3121 between 2097 and 2103.
const std::vector<FileKey> kTail = {{2097, Kind::Int, 2098}, {2103, Kind::Bool, 0}, {2107, Kind::Bool, 0}};

// Describes one tool's defaults file: the name used in traces, the plug-in to select, the file
// name in the defaults folder, and the keys in the order they are written.
struct ToolFile {
  const char* tool;
  int32_t pluginId;
  const char* file;
  std::vector<FileKey> keys;  ///< in file order, 999 not included
};

// Built once on first call. The order is relied on: CubeFile takes the front, and
// BadValueCase::file indexes into it (1 cone, 2 cylinder, 4 torus).
const std::vector<ToolFile>& ToolFiles() {
  static const std::vector<ToolFile> files = {
      {"cube", PluginId_Cube, "cube.dat",
       Join({{3101, Kind::Real, 200}, {3102, Kind::Real, 200}, {3103, Kind::Real, 200}, {3104, Kind::Anchor, 4},
             {3115, Kind::Int, 1}, {3116, Kind::Int, 1}, {3117, Kind::Int, 1}, {3120, Kind::Real, 0}},
            {{2097, Kind::Int, 2098}, {3121, Kind::Bool, 0}, {2103, Kind::Bool, 0}, {2107, Kind::Bool, 0}})},
      {"cone", PluginId_Cone, "cone.dat",
       Join({{3121, Kind::Real, 100}, {3122, Kind::Real, 200}, {3131, Kind::Anchor, 4}, {3135, Kind::Int, 8},
             {3136, Kind::Int, 24}, {3134, Kind::Real, 0}, {3137, Kind::Bool, 1}},
            kTail)},
      {"cylinder", PluginId_Cylinder, "cylinder.dat",
       Join({{3121, Kind::Real, 50}, {3122, Kind::Real, 200}, {3131, Kind::Anchor, 4}, {3134, Kind::Int, 1},
             {3135, Kind::Int, 24}, {3136, Kind::Bool, 1}, {3139, Kind::Real, 0}},
            kTail)},
      {"sphere", PluginId_Sphere, "sphere.dat",
       Join({{3201, Kind::Real, 100}, {3210, Kind::Anchor, 4}, {3213, Kind::Int, 3214}, {3220, Kind::Int, 24},
             {3222, Kind::Real, 0}},
            kTail)},
      {"torus", PluginId_Torus, "torus.dat",
       Join({{3211, Kind::Real, 200}, {3212, Kind::Real, 50}, {3221, Kind::Bool, 1}, {3224, Kind::Int, 24},
             {3225, Kind::Int, 18}, {3228, Kind::Real, 0}},
            kTail)},
      {"tube", PluginId_Tube, "tube.dat",
       Join({{3222, Kind::Real, 200}, {3223, Kind::Real, 100}, {3221, Kind::Real, 50}, {3232, Kind::Anchor, 4},
             {3236, Kind::Int, 24}, {3237, Kind::Int, 1}, {3238, Kind::Int, 1}, {3240, Kind::Real, 0}},
            kTail)},
  };
  return files;
}

// Depends on the cube being the first entry of ToolFiles().
const ToolFile& CubeFile() { return ToolFiles().front(); }

// Gives the factory value in the variant alternative the module writes for its kind. For example,
// {3104, Anchor, 4} becomes int32 4, {2058, Bool, 0} becomes false, and {2091, Real, 0.1745…}
// stays a double.
host::Value ValueOf(const FileKey& k) {
  switch (k.kind) {
    case Kind::Real:
      return k.factory;
    case Kind::Int:
    case Kind::Anchor:
      return static_cast<int32_t>(k.factory);
    case Kind::Bool:
      return k.factory != 0;
  }
  // Reached only for a kind outside the enum; it returns an empty Value.
  return {};
}

/// A defaults file's container with the factory values and a version.
host::Container FactoryContainer(const ToolFile& f, const std::string& version) {
  // Sets every key in file order and the version last, which is where ExpectFactoryFile looks for
  // it.
  host::Container c;
  for (const FileKey& k : f.keys) c.set(k.key, ValueOf(k));
  c.set(DefaultsVersionKey, version);
  return c;
}

void WriteFile(const std::string& path, const host::Container& c) {
  // A fresh TempPrefs has no defaults folder yet, so the parent folders are made before the write.
  fs::create_directories(fs::path(path).parent_path());
  std::string error;
  // An ASSERT failure here ends only this helper, and the calling test goes on.
  ASSERT_TRUE(host::writeSerFile(path, kIdent, c, &error)) << error;
}

host::Container ReadFile(const std::string& path) {
  host::Container c;
  std::string error;
  // EXPECT rather than ASSERT: a failed read returns an empty container, which then fails the size
  // check in ExpectFactoryFile.
  EXPECT_TRUE(host::readSerFile(path, kIdent, c, &error)) << path << ": " << error;
  return c;
}

/// The version text of the built module's string table.
std::string ModuleVersion() {
  // A separate host with default options loads the module only to read string 10032 while its
  // table is in scope; the host is gone when the text is returned.
  host::Host h;
  EXPECT_TRUE(h.load(host::builtModulePath()));
  TableScope scope(h.table());
  return mvtest::ResourceText(10032);
}

void ExpectFactoryFile(const ToolFile& f, const host::Container& c, const std::string& version) {
  // One entry per key plus the version entry. The cube has 8 own + 9 common + 4 tail = 21 keys, so
  // 22 entries.
  ASSERT_EQ(c.entries.size(), f.keys.size() + 1);
  for (size_t i = 0; i < f.keys.size(); ++i) {
    const FileKey& k = f.keys[i];
    SCOPED_TRACE(k.key);
    // Order is checked by position, so a key written out of order fails here even if its value is
    // right.
    EXPECT_EQ(c.entries[i].first, k.key) << "position " << i;
    const host::Value& v = c.entries[i].second;
    switch (k.kind) {
      case Kind::Real:
        // The variant alternative must match the kind: a factory real stored as an int, or an int
        // stored as a bool, fails.
        ASSERT_TRUE(std::holds_alternative<double>(v));
        EXPECT_EQ(std::get<double>(v), k.factory);
        break;
      case Kind::Int:
      case Kind::Anchor:
        ASSERT_TRUE(std::holds_alternative<int32_t>(v));
        EXPECT_EQ(std::get<int32_t>(v), static_cast<int32_t>(k.factory));
        break;
      case Kind::Bool:
        ASSERT_TRUE(std::holds_alternative<bool>(v));
        EXPECT_EQ(std::get<bool>(v), k.factory != 0);
        break;
    }
  }
  // The version is always the last entry, after every key.
  EXPECT_EQ(c.entries.back().first, DefaultsVersionKey);
  EXPECT_EQ(c.getText(DefaultsVersionKey), version);
}

// ===== First start ==========================================================

TEST(DefaultsFiles, FirstStartMakesTheFolderAndWritesTheFactoryFiles) {
  mvtest::TempPrefs prefs;
  // The plugins folder must not exist beforehand, so the test shows that the module makes it.
  ASSERT_FALSE(fs::exists(prefs.root() + "/plugins"));
  host::Host h(mvtest::OptionsFor(prefs));
  ASSERT_TRUE(h.load(host::builtModulePath()));
  {
    TableScope scope(h.table());
    // The reference text for the file's version entry; it must be non-empty for the comparison to
    // mean anything.
    const std::string version = mvtest::ResourceText(10032);
    ASSERT_FALSE(version.empty());
    for (const ToolFile& f : ToolFiles()) {
      SCOPED_TRACE(f.tool);
      // After each selection, both the defaults folder and this tool's file must exist, holding
      // the factory values.
      ASSERT_TRUE(h.selectTool(f.pluginId));
      EXPECT_TRUE(fs::is_directory(prefs.defaultsFolder()));
      ASSERT_TRUE(fs::is_regular_file(prefs.file(f.file)));
      ExpectFactoryFile(f, ReadFile(prefs.file(f.file)), version);
      // The settings hold the factory values as well.
      HSettings* s = h.toolSettings(f.pluginId);
      for (const FileKey& k : f.keys) {
        switch (k.kind) {
          case Kind::Real:
            EXPECT_EQ(Cfg_GetFloat(s, k.key, -1), k.factory) << k.key;
            break;
          case Kind::Int:
            EXPECT_EQ(Cfg_GetInt(s, k.key, -1), static_cast<int32_t>(k.factory)) << k.key;
            break;
          // An Anchor key holds the index (4) in the file, but in the settings the same id is read
          // as the centre toggle, which must be on.
          case Kind::Anchor:
            EXPECT_TRUE(Cfg_GetBool(s, k.key, false)) << "the centre toggle " << k.key;
            break;
          case Kind::Bool:
            EXPECT_EQ(Cfg_GetBool(s, k.key, false), k.factory != 0) << k.key;
            break;
        }
      }
      // Key 2059 is in none of the files but still reads 100 after a first start.
      EXPECT_EQ(Cfg_GetInt(s, 2059, -1), 100);
      // Deselected so that the next tool in the loop is selected from a clean state.
      h.deselectTool();
    }
  }
  // Runs after the scope closes, so the string table is released before the unload is checked.
  mvtest::ExpectCleanUnload(h);
}

TEST(DefaultsFiles, WithoutADocumentTheFileIsLoadedButNothingIsPushed) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  host::Host& h = module.h;
  // With no document, the tool's settings are still filled from the file.
  h.setDocumentless(true);
  // The host's count of update requests before the settings are asked for; it must not change.
  const int updates = h.updateRequests();
  HSettings* s = h.toolSettings(PluginId_Cube);
  EXPECT_TRUE(fs::is_regular_file(prefs.file("cube.dat")));
  EXPECT_EQ(Cfg_GetFloat(s, 3101, 0), 200.0);
  EXPECT_EQ(h.updateRequests(), updates) << "no snap flags pushed";
  // Puts the document back before the module is unloaded.
  h.setDocumentless(false);
}

// ===== Save and load ========================================================

TEST(DefaultsFiles, SavedValuesComeBackAtTheNextStart) {
  mvtest::TempPrefs prefs;
  {
    host::Host h(mvtest::OptionsFor(prefs));
    ASSERT_TRUE(h.load(host::builtModulePath()));
    {
      TableScope scope(h.table());
      ASSERT_TRUE(h.selectTool(PluginId_Cube));
      // Changes go through the panel, as a user's would, so any side effects between controls
      // happen before the save.
      host::Panel panel(h);
      // Order matters. 2105 (long clicks) comes before 2104 (centre), and the later centre press
      // leaves 2049 at short clicks (2050) in the saved file. 3112 is switched on after the centre
      // press and ends up as the saved anchor index.
      const struct {
        int32_t id;
        host::PanelValue value;
      } changes[] = {
          {2091, 0.5},        {2105, true} /* long clicks */, {2010, 2013}, {2097, 2100}, {2103, true},
          {2058, true},       {2057, 25.0}, {2060, 7},  {2061, 2065}, {3115, 4}, {3116, 5}, {3117, 6},
          {2000, 2004},       {2104, true} /* centre */,  {2017, true}, {3101, 321.5}, {3103, 123.0},
          {3120, 0.25},       {3112, true}, {3121, true},
      };
      for (const auto& c : changes) {
        // 2104 and 2105 are buttons that are pressed; every other id is set to its value.
        const bool isButton = c.id == 2104 || c.id == 2105;
        ASSERT_TRUE(isButton ? panel.press(c.id) : panel.set(c.id, c.value))
            << c.id << ": " << panel.lastRefusal();
      }
      HSettings* s = h.toolSettings(PluginId_Cube);
      // Set false directly in the settings; after the reload it reads true, because this setting
      // comes from the host's snap state, not the file.
      Cfg_SetBool(s, 2021, false);  // snap settings are not stored
      // Set directly rather than through the panel; the reload shows that it was saved anyway.
      Cfg_SetBool(s, 2107, true);

      // Pressing 2094 saves the file and shows exactly one message box, whose text is the prefix
      // followed by the file's path.
      ASSERT_TRUE(panel.press(2094));
      ASSERT_EQ(h.messageBoxes().size(), 1u);
      const host::MessageBoxRecord& box = h.messageBoxes().front();
      EXPECT_EQ(box.style, 48);
      const std::string prefix = "Set to the default\n";
      ASSERT_EQ(box.text.rfind(prefix, 0), 0u) << box.text;
      const std::string suffix = "\\plugins\\Morvane\\cube.dat";
      ASSERT_GE(box.text.size(), suffix.size());
      EXPECT_EQ(box.text.substr(box.text.size() - suffix.size()), suffix);
      // The path in the text, converted back by toFsPath, must name the same temp file.
      EXPECT_EQ(host::toFsPath(box.text.substr(prefix.size())), prefs.file("cube.dat"));
      h.deselectTool();
    }
    mvtest::ExpectCleanUnload(h);
  }

  const host::Container saved = ReadFile(prefs.file("cube.dat"));
  // The anchor is saved as an index, not as the toggle's id.
  EXPECT_EQ(saved.getInt(3104, -1), 6) << "toggle 3112 is index 6";
  EXPECT_EQ(saved.entries.back().first, DefaultsVersionKey);

  // A second host on the same prefs folder stands for the next start.
  host::Host h(mvtest::OptionsFor(prefs));
  ASSERT_TRUE(h.load(host::builtModulePath()));
  {
    TableScope scope(h.table());
    // The snap settings come from the host, not from the file.
    host::docOf(h.document()).snap.enabled = true;
    ASSERT_TRUE(h.selectTool(PluginId_Cube));
    HSettings* s = h.toolSettings(PluginId_Cube);
    EXPECT_EQ(Cfg_GetFloat(s, 2091, 0), 0.5);
    EXPECT_EQ(Cfg_GetInt(s, 2049, 0), 2050) << "the centre drag forced the short clicks before the save";
    EXPECT_EQ(Cfg_GetInt(s, 2010, 0), 2013);
    EXPECT_EQ(Cfg_GetInt(s, 2097, 0), 2100);
    EXPECT_TRUE(Cfg_GetBool(s, 2103, false));
    EXPECT_TRUE(Cfg_GetBool(s, 2058, false));
    EXPECT_EQ(Cfg_GetFloat(s, 2057, 0), 25.0);
    EXPECT_EQ(Cfg_GetInt(s, 2060, 0), 7);
    EXPECT_EQ(Cfg_GetInt(s, 2061, 0), 2065);
    EXPECT_EQ(Cfg_GetInt(s, 3115, 0), 4);
    EXPECT_EQ(Cfg_GetInt(s, 3116, 0), 5);
    EXPECT_EQ(Cfg_GetInt(s, 3117, 0), 6);
    // 2007 is in no change above, yet it comes back as 2008 rather than its factory 2009, so one
    // of the panel changes set it before the save.
    EXPECT_EQ(Cfg_GetInt(s, 2007, 0), 2008);
    EXPECT_EQ(Cfg_GetFloat(s, 3101, 0), 321.5);
    EXPECT_EQ(Cfg_GetFloat(s, 3103, 0), 123.0);
    EXPECT_EQ(Cfg_GetFloat(s, 3120, 0), 0.25);
    EXPECT_TRUE(Cfg_GetBool(s, 3112, false));
    EXPECT_TRUE(Cfg_GetBool(s, 3121, false));
    EXPECT_TRUE(Cfg_GetBool(s, 2107, false));
    EXPECT_TRUE(Cfg_GetBool(s, 2021, false)) << "pulled from the host";
    // Deactivation puts the plane mode back, but the file held 2004.
    EXPECT_EQ(Cfg_GetInt(s, 2000, 0), 2004);
    // The loaded grid reached the view.
    EXPECT_EQ(mvtest::ViewParam(h.activeView(), 1081), 1.0);
    // View parameters read back from the active view after the load.
    EXPECT_EQ(mvtest::ViewParam(h.activeView(), 1052), 25.0);
    EXPECT_EQ(mvtest::ViewParam(h.activeView(), 1056), 3.0);
    h.deselectTool();
  }
  mvtest::ExpectCleanUnload(h);
}

// One press saves once, whichever way the host delivers it.
TEST(DefaultsFiles, OnePressSavesOnce) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  host::Host& h = module.h;
  // Selected first so that the tool and its panel exist for the direct calls below.
  ASSERT_TRUE(h.selectTool(PluginId_Cube));
  HSettings* s = h.toolSettings(PluginId_Cube);
  DescriptionToolData* tool = h.tool(PluginId_Cube);
  host::Panel panel(h);
  panel.build();

  // The parameter write and the command message of the same press.
  const HDescId button{{2094, 0, 0}, 1};
  hostapi::Variant value;
  int32_t flags = 0;
  // An empty variant is written for the button, as a press delivers it.
  tool->WriteToolParameter(h.document(), s, &button, value.get(), flags);
  HDescId command = button;
  EXPECT_TRUE(tool->OnToolMessage(h.document(), s, hostapi::MsgCommand, &command));
  // The write and the command together give one box, not two.
  EXPECT_EQ(h.messageBoxes().size(), 1u);

  // Presses through the panel (each followed by a build), or commands
  // alone, each save.
  ASSERT_TRUE(panel.press(2094));
  EXPECT_EQ(h.messageBoxes().size(), 2u);
  EXPECT_TRUE(panel.command(2094));
  EXPECT_EQ(h.messageBoxes().size(), 3u);
  EXPECT_TRUE(panel.command(2094));
  EXPECT_EQ(h.messageBoxes().size(), 4u);
}

// A named way to block the save path, run on a fresh prefs folder before the host starts.
struct BlockedCase {
  const char* name;
  std::function<void(const mvtest::TempPrefs&)> block;
};

// The message box reports only a file that was written.
TEST(DefaultsFiles, AFailedSaveShowsNoMessage) {
  const BlockedCase cases[] = {
      {"the file name is taken by a folder",
       [](const mvtest::TempPrefs& p) { fs::create_directories(p.file("cube.dat")); }},
      {"the plug-in folder cannot be made",
       [](const mvtest::TempPrefs& p) { std::ofstream(p.root() + "/plugins") << "in the way"; }},
  };
  for (const BlockedCase& c : cases) {
    SCOPED_TRACE(c.name);
    mvtest::TempPrefs prefs;
    // Blocked before the host is made, so the first start already meets the obstruction.
    c.block(prefs);
    host::Host h(mvtest::OptionsFor(prefs));
    ASSERT_TRUE(h.load(host::builtModulePath()));
    {
      TableScope scope(h.table());
      ASSERT_TRUE(h.selectTool(PluginId_Cube));
      // Nothing could be read: the factory values are in the settings.
      EXPECT_EQ(Cfg_GetFloat(h.toolSettings(PluginId_Cube), 3101, 0), 200.0);
      host::Panel panel(h);
      // The press itself is accepted; only the message and the file are missing.
      ASSERT_TRUE(panel.press(2094)) << panel.lastRefusal();
      EXPECT_TRUE(h.messageBoxes().empty());
      EXPECT_FALSE(fs::is_regular_file(prefs.file("cube.dat")));
    }
    mvtest::ExpectCleanUnload(h);
  }
}

// ===== Version ==============================================================

TEST(DefaultsFiles, AnotherVersionResetsToFactoryValuesAndRewrites) {
  // Read once; each tool's file is then written with an older version text.
  const std::string version = ModuleVersion();
  for (const ToolFile& f : ToolFiles()) {
    SCOPED_TRACE(f.tool);
    mvtest::TempPrefs prefs;
    host::Container old = FactoryContainer(f, "0.0 an older version");
    old.set(f.keys[0].key, 7.5);  // the first own key is a size in every solid
    WriteFile(prefs.file(f.file), old);

    host::Host h(mvtest::OptionsFor(prefs));
    ASSERT_TRUE(h.load(host::builtModulePath()));
    {
      TableScope scope(h.table());
      ASSERT_TRUE(h.selectTool(f.pluginId));
      // The 7.5 written for the first key is not loaded; the setting holds the factory value.
      EXPECT_EQ(Cfg_GetFloat(h.toolSettings(f.pluginId), f.keys[0].key, 0), f.keys[0].factory);
      // The file is rewritten with every factory value and the module's current version text.
      ExpectFactoryFile(f, ReadFile(prefs.file(f.file)), version);
    }
    mvtest::ExpectCleanUnload(h);
  }
}

/// A copy of the module's resources with another version text.
class ModuleCopy {
 public:
  // Copies the built module's res folder into a temp folder and replaces the text of string 10032
  // in the copy's strings.json.
  explicit ModuleCopy(const std::string& version) {
    const fs::path built = fs::path(host::builtModulePath()).parent_path();
    fs::copy(built / "res", folder_.root() + "/res", fs::copy_options::recursive);
    std::ifstream in(built / "res" / "strings.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string key = "\"10032\"";
    // Finds the quoted key. The next quote after it opens the value and the one after that closes
    // it, so in "10032": "1.2" only 1.2 is replaced. A value holding an escaped quote would be cut
    // short.
    const size_t at = text.find(key);
    EXPECT_NE(at, std::string::npos);
    const size_t open = text.find('"', at + key.size());
    const size_t close = text.find('"', open + 1);
    text.replace(open + 1, close - open - 1, version);
    // Truncates and rewrites the copied file with the new text.
    std::ofstream(folder_.root() + "/res/strings.json", std::ios::trunc) << text;
  }
  std::string folder() const { return folder_.root(); }

 private:
  // A TempPrefs used only for its root folder.
  mvtest::TempPrefs folder_;
};

// Both cases write a customised file and load the module with another version text. The stored 400
// must give way to 200, and the file must be rewritten with the copy's version, even an empty one.
TEST(DefaultsFiles, ANewModuleVersionReplacesTheStoredValues) {
  const struct {
    const char* name;
    std::string moduleVersion;
    std::string fileVersion;
  } cases[] = {
      {"the module's version text changed", "99.9 new", ModuleVersion()},
      // With an empty version text every load rewrites, even a matching file.
      {"the module's version text is empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mvtest::TempPrefs prefs;
    host::Container stored = FactoryContainer(CubeFile(), c.fileVersion);
    stored.set(3101, 400.0);
    WriteFile(prefs.file("cube.dat"), stored);
    // Made after the file is written; only the module's resource folder is redirected, and the
    // binary is still the built one.
    ModuleCopy module(c.moduleVersion);
    host::HostOptions options = mvtest::OptionsFor(prefs);
    options.moduleFolder = module.folder();
    host::Host h(options);
    ASSERT_TRUE(h.load(host::builtModulePath()));
    {
      TableScope scope(h.table());
      // Confirms that the copy's text, not the built one, is what the module sees.
      ASSERT_EQ(mvtest::ResourceText(10032), c.moduleVersion);
      ASSERT_TRUE(h.selectTool(PluginId_Cube));
      EXPECT_EQ(Cfg_GetFloat(h.toolSettings(PluginId_Cube), 3101, 0), 200.0);
    }
    mvtest::ExpectCleanUnload(h);
    // Read after the unload; the file now holds the factory values and the copy's version text.
    ExpectFactoryFile(CubeFile(), ReadFile(prefs.file("cube.dat")), c.moduleVersion);
  }
}

// ===== Anchor index and the values outside the file =========================

TEST(DefaultsFiles, TheAnchorIndexSwitchesItsToggleOn) {
  // Each case stores an anchor index, or leaves it out, and names the one toggle the load should
  // switch on. A missing key switches on 3111, and an index outside 0..8 switches on none.
  const struct {
    const char* name;
    bool hasKey;
    int32_t index;
    int32_t toggleOn;  ///< 0: none switched on by the load
  } cases[] = {
      {"saved with no toggle on", false, 0, 3111},
      {"index 6", true, 6, 3112},
      {"index 8", true, 8, 3110},
      {"index outside 0..8", true, 9, 0},
      {"negative index", true, -1, 0},
  };
  const std::string version = ModuleVersion();
  // The eight anchor toggles other than the centre toggle 3104.
  const int32_t others[] = {3111, 3108, 3109, 3106, 3105, 3112, 3107, 3110};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mvtest::TempPrefs prefs;
    host::Container stored = FactoryContainer(CubeFile(), version);
    if (c.hasKey) {
      stored.set(3104, c.index);
    } else {
      // The missing-key case removes the key from a file that is otherwise factory.
      stored.remove(3104);
    }
    WriteFile(prefs.file("cube.dat"), stored);
    host::Host h(mvtest::OptionsFor(prefs));
    ASSERT_TRUE(h.load(host::builtModulePath()));
    {
      TableScope scope(h.table());
      HSettings* s = h.toolSettings(PluginId_Cube);
      // Each toggle must be on only when it is the case's toggleOn; a toggleOn of 0 matches none
      // of them, so all stay off.
      for (int32_t a : others) EXPECT_EQ(Cfg_GetBool(s, a, false), a == c.toggleOn) << a;
      // 3104 stays on whatever index was loaded.
      EXPECT_TRUE(Cfg_GetBool(s, 3104, false)) << "the centre toggle keeps its value";
      // The drag state's current anchor stays 3104 after the load.
      EXPECT_EQ(mvtest::DragTool(h, PluginId_Cube)->State().CurrentAnchor, 3104);
    }
    mvtest::ExpectCleanUnload(h);
  }
}

TEST(DefaultsFiles, ViewGridValueASurvivesALoadAndIsResetByTheFactoryValues) {
  mvtest::TempPrefs prefs;
  mvtest::LoadedWithPrefs module(prefs);
  ASSERT_TRUE(module.loaded());
  host::Host& h = module.h;
  HSettings* s = h.toolSettings(PluginId_Cube);
  DescriptionToolData* tool = h.tool(PluginId_Cube);
  ASSERT_TRUE(fs::is_regular_file(prefs.file("cube.dat")));
  // 2059 is not a file key, so a load of a matching file leaves 55 in place.
  Cfg_SetInt(s, 2059, 55);
  tool->InitToolDefaults(h.document(), s);
  EXPECT_EQ(Cfg_GetInt(s, 2059, 0), 55) << "the file does not hold it";

  // A file with a version text that does not match makes the next InitToolDefaults reset to the
  // factory values, and that reset covers 2059 too, giving 100.
  WriteFile(prefs.file("cube.dat"), FactoryContainer(CubeFile(), "another version"));
  tool->InitToolDefaults(h.document(), s);
  EXPECT_EQ(Cfg_GetInt(s, 2059, 0), 100);
}

// ===== Damaged files =======================================================

struct WholeFileCase {
  // A named way to write a damaged file at the given path, using the module's version text where a
  // valid part is needed.
  const char* name;
  std::function<void(const std::string& path, const std::string& version)> write;
};

TEST(DefaultsFiles, AFileThatDoesNotDecodeReadsAsMissing) {
  const std::string version = ModuleVersion();
  // 3101 is set to 321 so that any partial read of a damaged file would show as 321 instead of the
  // factory 200.
  auto customised = [](const std::string& v) {
    host::Container c = FactoryContainer(CubeFile(), v);
    c.set(3101, 321.0);
    return c;
  };
  const WholeFileCase cases[] = {
      {"truncated",
       [&](const std::string& path, const std::string& v) {
         WriteFile(path, customised(v));
         std::vector<uint8_t> bytes = mvtest::ReadBytes(path);
         ASSERT_GT(bytes.size(), 9u);
         // Drops the last 9 bytes of a valid file.
         bytes.erase(bytes.end() - 9, bytes.end());
         mvtest::WriteBytes(path, bytes);
       }},
      {"cut after the header",
       [&](const std::string& path, const std::string& v) {
         WriteFile(path, customised(v));
         std::vector<uint8_t> bytes = mvtest::ReadBytes(path);
         // Keeps only the first 12 bytes.
         bytes.resize(12);
         mvtest::WriteBytes(path, bytes);
       }},
      {"garbage bytes",
       [](const std::string& path, const std::string&) {
         fs::create_directories(fs::path(path).parent_path());
         std::vector<uint8_t> bytes;
         // A fixed byte pattern, the same on every run, that the test expects not to decode.
         for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<uint8_t>(i * 37 + 11));
         mvtest::WriteBytes(path, bytes);
       }},
      {"empty",
       [](const std::string& path, const std::string&) {
         fs::create_directories(fs::path(path).parent_path());
         // A file of zero bytes.
         mvtest::WriteBytes(path, {});
       }},
      {"another identification",
       [&](const std::string& path, const std::string& v) {
         fs::create_directories(fs::path(path).parent_path());
         std::string error;
         // A well-formed file written with an identification other than kIdent.
         ASSERT_TRUE(host::writeSerFile(path, hostapi::FourCC("prfs"), customised(v), &error)) << error;
       }},
  };
  for (const WholeFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    mvtest::TempPrefs prefs;
    c.write(prefs.file("cube.dat"), version);
    host::Host h(mvtest::OptionsFor(prefs));
    ASSERT_TRUE(h.load(host::builtModulePath()));
    {
      TableScope scope(h.table());
      ASSERT_TRUE(h.selectTool(PluginId_Cube));
      EXPECT_EQ(Cfg_GetFloat(h.toolSettings(PluginId_Cube), 3101, 0), 200.0);
    }
    mvtest::ExpectCleanUnload(h);
    // After the unload, the damaged file has been replaced by a factory file with the current
    // version.
    ExpectFactoryFile(CubeFile(), ReadFile(prefs.file("cube.dat")), version);
  }
}

// One bad value written into an otherwise factory file, with the value the setting must hold
// afterwards.
struct BadValueCase {
  const char* name;
  int32_t key;
  host::Value stored;   ///< monostate: the key is left out
  host::Value factory;  ///< what the setting holds after the load
  // Defaults to 0, the cube; the last three cases name the cone (1), cylinder (2) and torus (4).
  size_t file = 0;      ///< index into ToolFiles(): the cube's file unless given
};

/// Values other than the factory ones, of keys the file holds, that load
/// beside the bad one: the cube's preset depth and segments, and a view-grid
/// value every file has.
std::vector<std::pair<int32_t, host::Value>> GoodValues(const ToolFile& f) {
  // Non-factory values that must load beside the bad one, showing that a bad value does not throw
  // the whole file away.
  std::vector<std::pair<int32_t, host::Value>> out;
  if (f.pluginId == PluginId_Cube) {
    out.emplace_back(3103, 123.0);
    out.emplace_back(3116, int32_t{3});
  }
  out.emplace_back(2060, int32_t{9});
  return out;
}

TEST(DefaultsFiles, ABadValueKeepsItsFactoryValueAndTheRestLoads) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const BadValueCase cases[] = {
      {"plane mode below the set", 2000, int32_t{2001}, int32_t{2002}},
      {"plane mode above the set", 2000, int32_t{2006}, int32_t{2002}},
      {"drag mode outside the set", 2007, int32_t{2010}, int32_t{2009}},
      {"drag mode as a text", 2007, std::string("2008"), int32_t{2009}},
      {"insert mode outside the set", 2010, int32_t{2017}, int32_t{2011}},
      {"insert mode missing", 2010, host::Value{}, int32_t{2011}},
      {"click mode outside the set", 2049, int32_t{2052}, int32_t{2050}},
      {"click mode huge", 2049, int32_t{2147483647}, int32_t{2050}},
      {"grid mode outside the set", 2061, int32_t{2067}, int32_t{2063}},
      {"combine mode outside the set", 2097, int32_t{2097}, int32_t{2098}},
      {"zero grid spacing", 2057, 0.0, 100.0},
      {"negative grid spacing", 2057, -5.0, 100.0},
      {"grid spacing not a number", 2057, nan, 100.0},
      {"grid spacing as a bool", 2057, true, 100.0},
      {"zero preset width", 3101, 0.0, 200.0},
      {"infinite preset depth", 3103, inf, 200.0},
      {"preset height as a text", 3102, std::string("high"), 200.0},
      {"segments below their minimum", 3115, int32_t{0}, int32_t{1}},
      {"segments negative", 3117, int32_t{-3}, int32_t{1}},
      {"angle not a number", 3120, nan, 0.0},
      {"negative angle step", 2091, -0.1, 0.17453292519943295},
      {"pick height as a text", 3121, std::string("yes"), false},
      {"visible only missing", 2103, host::Value{}, false},
      // Yes/no keys whose factory value is yes: a missing one stays yes.
      {"cone caps missing", 3137, host::Value{}, true, 1},
      {"cylinder caps missing", 3136, host::Value{}, true, 2},
      {"torus centre anchor missing", 3221, host::Value{}, true, 4},
  };
  const std::string version = ModuleVersion();
  for (const BadValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    mvtest::TempPrefs prefs;
    const ToolFile& f = ToolFiles().at(c.file);
    host::Container stored = FactoryContainer(f, version);
    // Good values of other keys that must load.
    const std::vector<std::pair<int32_t, host::Value>> good = GoodValues(f);
    for (const auto& [key, value] : good) stored.set(key, value);
    // A monostate stored value means the key is left out of the file.
    if (std::holds_alternative<std::monostate>(c.stored)) {
      stored.remove(c.key);
    } else {
      // Set after the good values, so a bad key that is also a good one wins. "infinite preset
      // depth" writes inf over the good 123 for 3103.
      stored.set(c.key, c.stored);
    }
    WriteFile(prefs.file(f.file), stored);
    // Bytes taken before the load, to show later that the file was not rewritten.
    const std::vector<uint8_t> before = mvtest::ReadBytes(prefs.file(f.file));

    host::Host h(mvtest::OptionsFor(prefs));
    ASSERT_TRUE(h.load(host::builtModulePath()));
    {
      TableScope scope(h.table());
      HSettings* s = h.toolSettings(f.pluginId);
      // Before the tool pushes anything else into its settings.
      if (const double* r = std::get_if<double>(&c.factory)) {
        // The fallback of -1 differs from every factory value, so a setting that was never written
        // cannot pass.
        EXPECT_EQ(Cfg_GetFloat(s, c.key, -1), *r);
      } else if (const int32_t* i = std::get_if<int32_t>(&c.factory)) {
        EXPECT_EQ(Cfg_GetInt(s, c.key, -1), *i);
      } else if (const bool* b = std::get_if<bool>(&c.factory)) {
        // The fallback is the opposite of the expected value, for the same reason.
        EXPECT_EQ(Cfg_GetBool(s, c.key, !*b), *b);
      }
      for (const auto& [key, value] : good) {
        // Skipped when the good key is the bad one; its good value was overwritten.
        if (key == c.key) continue;
        SCOPED_TRACE(key);
        if (const double* r = std::get_if<double>(&value)) {
          EXPECT_EQ(Cfg_GetFloat(s, key, 0), *r);
        } else {
          EXPECT_EQ(Cfg_GetInt(s, key, 0), std::get<int32_t>(value));
        }
      }
    }
    mvtest::ExpectCleanUnload(h);
    // A file of the current version is left as it is, bad value and all.
    EXPECT_EQ(mvtest::ReadBytes(prefs.file(f.file)), before) << "a file of this version is not rewritten";
  }
}

}  // namespace
