// Support for the settings tests: a throw-away preferences folder, a host
// loaded with the built module whose host folder of kind 1 lies in it, and
// access to a drag tool's interaction state.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/panel.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvdragtool.h"
#include "support/temp_folder.h"

namespace mvtest {

/// A temporary folder P with P/prefs as the host folder of kind 1, so the
/// defaults folder is P/plugins/Morvane. Removed at the end.
class TempPrefs {
 public:
  TempPrefs() : folder_("mvsettings"), root_(folder_.path().string()) { std::filesystem::create_directories(prefs()); }

  std::string root() const { return root_; }
  std::string prefs() const { return root_ + "/prefs"; }
  std::string defaultsFolder() const { return root_ + "/plugins/Morvane"; }
  std::string file(const std::string& name) const { return defaultsFolder() + "/" + name; }

 private:
  TempFolder folder_;
  std::string root_;
};

/// Points this process's host wrappers at a running host's table.
class TableScope {
 public:
  explicit TableScope(const HHostTable* table) { hostapi::SetTable(table); }
  ~TableScope() { hostapi::SetTable(nullptr); }
  TableScope(const TableScope&) = delete;
  TableScope& operator=(const TableScope&) = delete;
};

inline host::HostOptions OptionsFor(const TempPrefs& prefs) {
  host::HostOptions options;
  options.prefsFolder = prefs.prefs();
  return options;
}

/// The built module loaded into a host whose preferences lie in `prefs`,
/// with the host's table in scope for the wrappers. At the end of its scope
/// the table scope ends and a loaded module is unloaded with the check that
/// it left nothing behind and misused nothing (ExpectCleanUnload).
class LoadedWithPrefs {
 public:
  explicit LoadedWithPrefs(const TempPrefs& prefs) : h(OptionsFor(prefs)) {
    loaded_ = h.load(host::builtModulePath());
    if (loaded_) hostapi::SetTable(h.table());
  }
  ~LoadedWithPrefs();
  LoadedWithPrefs(const LoadedWithPrefs&) = delete;
  LoadedWithPrefs& operator=(const LoadedWithPrefs&) = delete;

  bool loaded() const { return loaded_; }

  host::Host h;

 private:
  bool loaded_ = false;
};

/// The drag tool behind a registered plug-in (every drag tool's object is
/// a DragToolBase).
inline DragToolBase* DragTool(host::Host& h, int32_t pluginId) {
  return static_cast<DragToolBase*>(h.tool(pluginId));
}

/// The click cycle and the plane pick are driven elsewhere; these tests set
/// the state they read directly.
struct StateAccess : DragToolBase {
  using DragToolBase::state_;
};
inline ToolInteractionState& StateOf(DragToolBase* tool) {
  ToolInteractionState DragToolBase::*member = &StateAccess::state_;
  return tool->*member;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// The text of a resource string of the loaded module.
inline std::string ResourceText(int32_t id) {
  hostapi::Text t;
  Res_Text(id, t.get());
  return t.str();
}

/// A view parameter as a real (ints convert).
inline double ViewParam(HView* view, int32_t id) {
  hostapi::Variant v;
  Node_ReadParamById(view, id, v.get());
  return Var_GetFloat(v.get());
}

/// Unloads and checks that the module left nothing behind and misused nothing.
inline void ExpectCleanUnload(host::Host& h) {
  h.unload();
  EXPECT_TRUE(h.leaks().empty()) << ::testing::PrintToString(h.leaks());
  EXPECT_TRUE(h.errors().empty()) << ::testing::PrintToString(h.errors());
}

inline LoadedWithPrefs::~LoadedWithPrefs() {
  if (!loaded_) return;
  hostapi::SetTable(nullptr);
  ExpectCleanUnload(h);
}

}  // namespace mvtest
