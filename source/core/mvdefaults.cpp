// The defaults-file engine of the drag tools, driven by each tool's key
// list (DefaultsLayout in mvdefaults.h), and the defaults folder.
//
//   InitToolDefaults     centre anchor current; folder made; file loaded;
//                        view grid and host snap settings pushed (without
//                        a document: the grid spacing floored, or nothing
//                        in the cube's family); reset
//   SyncDefaultsFile     Load: file -> settings, or factory values + rewrite;
//                        a stored anchor that is on made the only one on
//                        Save: settings -> file, message box on success only
//   ApplyStoredDefaults  the listed keys of a file's container, each one
//                        checked against its value rule (factory when bad)
//   SetFactoryDefaults   every listed key's factory value, in list order
//   WriteDefaultsFile    the listed keys in list order, then 999
//
// Index
//   1. Folder and path
//   2. Reading and checking one key
//   3. DragToolBase: the defaults operations
#include "core/mvdefaults.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvdragtool.h"
#include "core/mvsettings.h"

// ===== 1. Folder and path ===================================================

namespace {

constexpr int32_t kReadSettingsFlags = 1;

hostapi::Text AsText(const std::string& s) { return hostapi::Text(s.c_str()); }

bool MakeFolderIfMissing(const std::string& folder) {
  hostapi::PathValue path;
  Path_SetText(path.get(), AsText(folder).get());
  if (File_Exists(path.get(), true)) return true;
  return File_MakeFolder(path.get());
}

/// The parent of the host folder of kind 1, or empty when it has none.
std::string HostFolderParent() {
  hostapi::PathValue hostFolder;
  Path_HostFolder(hostapi::HostFolder_Preferences, hostFolder.get());
  hostapi::Text folder;
  Path_GetText(hostFolder.get(), folder.get());
  int32_t cut = -1;
  // A folder without a backslash, or one right under the root, has no
  // parent that could hold the plug-in folders: no defaults folder then.
  if (!Txt_FindLast(folder.get(), '\\', &cut) || cut <= 0) return {};
  hostapi::Text parent;
  Txt_SubText(folder.get(), 0, cut, parent.get());
  return parent.str();
}

}  // namespace

std::string DefaultsFolderText() {
  const std::string parent = HostFolderParent();
  if (parent.empty()) return {};
  return parent + "\\plugins\\Morvane\\";
}

void EnsureDefaultsFolder(HDoc* doc, HSettings* settings, const char*) {
  const std::string parent = HostFolderParent();
  if (!parent.empty()) {
    const std::string plugins = parent + "\\plugins";
    if (MakeFolderIfMissing(plugins)) MakeFolderIfMissing(plugins + "\\Morvane");
  }
  if (doc != nullptr) MVTOOL().PullSnapSettings(doc, settings);
}

// ===== 2. One key ===========================================================

namespace {

bool RealAccepted(const DefaultsKey& k, double v) {
  if (!std::isfinite(v)) return false;
  switch (k.rule) {
    case DefaultsValueRule::PositiveFinite:
      return v > 0.0;
    case DefaultsValueRule::NonNegativeFinite:
      return v >= 0.0;
    default:
      return true;
  }
}

bool IntAccepted(const DefaultsKey& k, int32_t v) {
  switch (k.rule) {
    case DefaultsValueRule::IntRange:
      return v >= k.min && v <= k.max;
    case DefaultsValueRule::IntSet:
      return std::find(k.values.begin(), k.values.end(), v) != k.values.end();
    default:
      return true;
  }
}

/// Calls f for every key of the layout in file order: own keys, the
/// CommonDefaultsGroup, the tail.
template <class F>
void ForEachKey(const DefaultsLayout& layout, F&& f) {
  for (const DefaultsKey& k : layout.ownKeys) f(k);
  if (layout.hasCommonGroup)
    for (const DefaultsKey& k : layout.commonKeys.empty() ? std::span<const DefaultsKey>(CommonDefaultsGroup)
                                                          : layout.commonKeys)
      f(k);
  for (const DefaultsKey& k : layout.tailKeys) f(k);
}

/// The anchor toggle that is on as its grid index: the centre first, then
/// the others in index order; -1 when none is on.
int32_t AnchorIndexOn(const ToolSettingsTraits& traits, const HSettings* settings) {
  if (Cfg_GetBool(settings, traits.CentreAnchor(), false)) return static_cast<int32_t>(CentreAnchorIndex);
  for (size_t i = 0; i < AnchorCount; ++i)
    if (i != CentreAnchorIndex && Cfg_GetBool(settings, traits.anchors[i], false)) return static_cast<int32_t>(i);
  return -1;
}

void SetFactoryValue(const ToolSettingsTraits& traits, const DefaultsKey& k, HSettings* settings) {
  switch (k.type) {
    case DefaultsKeyType::Real:
      Cfg_SetFloat(settings, k.key, k.factory);
      break;
    case DefaultsKeyType::Int:
      Cfg_SetInt(settings, k.key, static_cast<int32_t>(k.factory));
      break;
    case DefaultsKeyType::Bool:
    case DefaultsKeyType::AnchorCentreBool:
      Cfg_SetBool(settings, k.key, k.factory != 0.0);
      break;
    case DefaultsKeyType::AnchorIndex:
      // The centre toggle on; the other toggles are left as they are.
      Cfg_SetBool(settings, traits.CentreAnchor(), true);
      break;
    // --- disc and relief ---
    case DefaultsKeyType::Vector:
      Cfg_SetVector(settings, k.key, HVec3{k.factory, k.factory, k.factory});
      break;
    // --- end disc and relief ---
  }
}

/// One key of a file's container into the settings; a key that is missing,
/// of another kind or outside its rule gets its factory value.
void ApplyKey(const ToolSettingsTraits& traits, const DefaultsKey& k, const HSettings* stored,
              HSettings* settings) {
  switch (k.type) {
    case DefaultsKeyType::Real: {
      const double v = Cfg_GetFloat(stored, k.key, std::numeric_limits<double>::quiet_NaN());
      if (RealAccepted(k, v)) {
        Cfg_SetFloat(settings, k.key, v);
        return;
      }
      break;
    }
    case DefaultsKeyType::Int: {
      // Two reads with different defaults tell a stored value from a
      // missing key or a value of another kind.
      const int32_t lo = Cfg_GetInt(stored, k.key, std::numeric_limits<int32_t>::min());
      const int32_t hi = Cfg_GetInt(stored, k.key, std::numeric_limits<int32_t>::max());
      if (lo == hi && IntAccepted(k, lo)) {
        Cfg_SetInt(settings, k.key, lo);
        return;
      }
      break;
    }
    case DefaultsKeyType::Bool:
    case DefaultsKeyType::AnchorCentreBool: {
      const bool off = Cfg_GetBool(stored, k.key, false);
      const bool on = Cfg_GetBool(stored, k.key, true);
      if (off == on) {
        Cfg_SetBool(settings, k.key, off);
        return;
      }
      break;
    }
    case DefaultsKeyType::AnchorIndex: {
      // A file saved with no toggle on has no key: it reads as index 0, or
      // leaves the toggles as they are.
      if (traits.missingAnchorIndexKeepsToggles && !Cfg_HasKey(stored, k.key)) return;
      const int32_t index = Cfg_GetInt(stored, k.key, 0);
      if (index >= 0 && index < static_cast<int32_t>(AnchorCount))
        Cfg_SetBool(settings, traits.anchors[static_cast<size_t>(index)], true);
      return;
    }
    // --- disc and relief ---
    case DefaultsKeyType::Vector: {
      const HVec3 v = Cfg_GetVector(stored, k.key);
      if (Cfg_HasKey(stored, k.key) && RealAccepted(k, v.x) && RealAccepted(k, v.y) && RealAccepted(k, v.z)) {
        Cfg_SetVector(settings, k.key, v);
        return;
      }
      break;
    }
    // --- end disc and relief ---
  }
  SetFactoryValue(traits, k, settings);
}

void WriteKey(const ToolSettingsTraits& traits, const DefaultsKey& k, const HSettings* settings,
              HSettings* out) {
  switch (k.type) {
    case DefaultsKeyType::Real: {
      const double v = Cfg_GetFloat(settings, k.key, k.factory);
      // No value that is not a number goes into a file.
      Cfg_SetFloat(out, k.key, std::isfinite(v) ? v : k.factory);
      break;
    }
    case DefaultsKeyType::Int:
      Cfg_SetInt(out, k.key, Cfg_GetInt(settings, k.key, static_cast<int32_t>(k.factory)));
      break;
    case DefaultsKeyType::Bool:
    case DefaultsKeyType::AnchorCentreBool:
      Cfg_SetBool(out, k.key, Cfg_GetBool(settings, k.key, false));
      break;
    case DefaultsKeyType::AnchorIndex: {
      const int32_t index = AnchorIndexOn(traits, settings);
      if (index >= 0) Cfg_SetInt(out, k.key, index);
      break;
    }
    // --- disc and relief ---
    case DefaultsKeyType::Vector: {
      const HVec3 v = Cfg_GetVector(settings, k.key);
      const auto finite = [&](double c) { return std::isfinite(c) ? c : k.factory; };
      Cfg_SetVector(out, k.key, HVec3{finite(v.x), finite(v.y), finite(v.z)});
      break;
    }
    // --- end disc and relief ---
  }
}

bool VersionMatches(const HSettings* stored) {
  hostapi::Text version;
  Res_Text(StrVersion, version.get());
  hostapi::Text fileVersion;
  Cfg_GetText(stored, DefaultsVersionKey, fileVersion.get());
  return version.length() != 0 && Txt_Compare(fileVersion.get(), version.get()) == 0;
}

}  // namespace

// ===== 3. DragToolBase ======================================================

void DragToolBase::InitToolDefaults(HDoc* doc, HSettings* settings) {
  if (settings_ == nullptr || settings == nullptr) {
    DescriptionToolData::InitToolDefaults(doc, settings);
    return;
  }
  state_.CurrentAnchor = settings_->CentreAnchor();
  state_.BelowPlaneFlag = 0;
  EnsureDefaultsFolder(doc, settings, settings_->defaults.fileName);
  // --- disc and relief ---
  // A file that is only written (the relief's) is not read here.
  if (settings_->defaults.loadedAtInit) SyncDefaultsFile(settings, DefaultsSync::Load);
  // --- end disc and relief ---
  const bool resetFirst = ResetsBeforeSnapPush();
  if (resetFirst) ResetToolState();
  if (doc == nullptr && SnapPushNeedsDocument()) return;
  const MVTOOL core;
  // Without a document the push only floors the grid spacing.
  core.PushSnapSettings(doc, settings);
  if (doc == nullptr) return;
  if (core.PushSnapFlags(doc, settings)) {
    if (!resetFirst) ResetToolState();
    DescriptionToolData::InitToolDefaults(doc, settings);
  }
}

void DragToolBase::SyncDefaultsFile(HSettings* settings, DefaultsSync mode) {
  if (settings_ == nullptr || settings == nullptr) return;
  if (mode == DefaultsSync::Save) {
    SaveToolDefaults(*settings_, settings);
    return;
  }
  LoadToolDefaults(*settings_, settings);
  // A stored anchor that is on is the one on: the toggles the description
  // switched on give way to it here, in the container just loaded, so that
  // which anchor the tool uses does not depend on the container the tool
  // validated last (the current anchor is the tool's, not the container's).
  const int32_t stored = settings_->extraAnchor;
  if (stored != 0 && Cfg_GetBool(settings, stored, false)) SelectAnchor(settings, stored);
}

void DragToolBase::ApplyStoredDefaults(const HSettings* stored, HSettings* settings) {
  if (settings_ != nullptr) ApplyToolDefaults(*settings_, stored, settings);
}

void DragToolBase::SetFactoryDefaults(HSettings* settings) {
  if (settings_ != nullptr) SetToolFactoryDefaults(*settings_, settings);
}

bool DragToolBase::WriteDefaultsFile(HSerFile* file, const HSettings* settings) {
  return settings_ != nullptr && WriteToolDefaults(*settings_, file, settings);
}

// ===== 4. The engine ========================================================

namespace {

/// The file's path in host form; empty folder text when there is no
/// defaults folder (then every open fails).
std::string DefaultsFilePath(const DefaultsLayout& layout, hostapi::PathValue& path) {
  const std::string folder = DefaultsFolderText();
  Path_SetText(path.get(), AsText(folder + layout.fileName).get());
  return folder;
}

}  // namespace

void SaveToolDefaults(const ToolSettingsTraits& traits, const HSettings* settings) {
  if (settings == nullptr) return;
  const DefaultsLayout& layout = traits.defaults;
  hostapi::PathValue path;
  const std::string folder = DefaultsFilePath(layout, path);
  HSerFile* file = Ser_New();
  // Without the folder every open fails: nothing is saved, nothing shown.
  if (file != nullptr && !folder.empty() &&
      Ser_Open(file, DefaultsFileIdent, path.get(), hostapi::SerModeWrite, layout.saveErrorMode)) {
    const bool written = WriteToolDefaults(traits, file, settings);
    // The host writes the file as it closes it: only then is it saved.
    if (Ser_Close(file) && written) {
      hostapi::Text message("Set to the default\n");
      hostapi::Text fullPath;
      Path_GetText(path.get(), fullPath.get());
      Txt_Insert(message.get(), message.length(), fullPath.get());
      Sys_MessageBox(message.get(), SetDefaultMessageStyle);
    }
  }
  if (file != nullptr) Ser_Free(&file);
}

void LoadToolDefaults(const ToolSettingsTraits& traits, HSettings* settings) {
  if (settings == nullptr) return;
  const DefaultsLayout& layout = traits.defaults;
  hostapi::PathValue path;
  const std::string folder = DefaultsFilePath(layout, path);
  HSerFile* file = Ser_New();
  bool loaded = false;
  if (file != nullptr && !folder.empty() &&
      Ser_Open(file, DefaultsFileIdent, path.get(), hostapi::SerModeRead, layout.loadErrorMode)) {
    hostapi::Settings stored;
    // A file that does not decode counts as missing.
    if (Ser_ReadSettings(file, stored.get(), kReadSettingsFlags) && VersionMatches(stored.get())) {
      ApplyToolDefaults(traits, stored.get(), settings);
      loaded = true;
    }
    Ser_Close(file);
  }
  if (!loaded) {
    SetToolFactoryDefaults(traits, settings);
    if (file != nullptr && !folder.empty() &&
        Ser_Open(file, DefaultsFileIdent, path.get(), hostapi::SerModeWrite, layout.loadErrorMode)) {
      WriteToolDefaults(traits, file, settings);
      Ser_Close(file);
    }
  }
  if (file != nullptr) Ser_Free(&file);
}

void ApplyToolDefaults(const ToolSettingsTraits& traits, const HSettings* stored, HSettings* settings) {
  if (stored == nullptr || settings == nullptr) return;
  ForEachKey(traits.defaults, [&](const DefaultsKey& k) {
    // --- free polygon ---
    if (k.stored && k.readBack) ApplyKey(traits, k, stored, settings);
    // --- end free polygon ---
  });
}

void SetToolFactoryDefaults(const ToolSettingsTraits& traits, HSettings* settings) {
  if (settings == nullptr) return;
  ForEachKey(traits.defaults, [&](const DefaultsKey& k) {
    // --- free polygon ---
    if (k.readBack) SetFactoryValue(traits, k, settings);
    // --- end free polygon ---
  });
}

bool WriteToolDefaults(const ToolSettingsTraits& traits, HSerFile* file, const HSettings* settings) {
  if (file == nullptr || settings == nullptr) return false;
  hostapi::Settings out;
  ForEachKey(traits.defaults, [&](const DefaultsKey& k) {
    if (k.stored) WriteKey(traits, k, settings, out.get());
  });
  hostapi::Text version;
  Res_Text(StrVersion, version.get());
  Cfg_SetText(out.get(), DefaultsVersionKey, version.get());
  return Ser_WriteSettings(file, out.get());
}
