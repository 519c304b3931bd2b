// Tool defaults files: the per-tool ".dat" file in "\plugins\Morvane\"
// beneath the parent of the host folder of kind 1, holding one settings
// container with the tool's own keys, the CommonDefaultsGroup, a few
// trailing keys and the version text under 999 (resource string 10032).
//
// The engine is one piece of code driven by a key list per tool
// (DefaultsLayout): the writer walks the list in order, the reader reads
// the same keys with the same types, and the factory routine writes each
// key's factory value. A tool only lists its keys.
//
// A defaults file is outside input. The reader never trusts it:
//   - a file that does not open or does not decode counts as missing: the
//     factory values go into the settings and the file is written anew;
//   - a file whose version text differs from resource 10032 (or when that
//     resource is empty) is treated the same way;
//   - in a file whose version matches, a key that is missing, of another
//     kind, or outside its setting's value set keeps that key's factory
//     value; the anchor index keeps its own rule (missing: index 0).
//
// Index
//   1. Key list types
//   2. The CommonDefaultsGroup and the trailing common keys
//   3. Folder and path
//   4. The engine for tools outside DragToolBase
//   5. One press, one save
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "hostapi/abi.h"
#include "core/mvids.h"

// ===== 1. Key list types ====================================================

/// How a key is held in the file (and in the settings).
enum class DefaultsKeyType : uint8_t {
  Real,
  Int,
  Bool,
  /// The anchor toggle that is on, as the index 0..8 under the centre
  /// toggle's ID; the toggles come from the tool's anchor list.
  AnchorIndex,
  /// The centre anchor toggle alone, as a bool (the torus file).
  AnchorCentreBool,
  // --- disc and relief ---
  /// A vector; read back only when all three components are finite (and
  /// positive with PositiveFinite). Its factory value is `factory` on every
  /// component.
  Vector,
  // --- end disc and relief ---
};

/// Which values a key accepts when it is read back (anything else keeps
/// the factory value). Every real must be finite whatever its rule.
enum class DefaultsValueRule : uint8_t {
  Any,
  IntRange,           ///< min..max inclusive (value sets, segment counts)
  IntSet,             ///< one of `values` (a value set with gaps)
  PositiveFinite,     ///< sizes and the grid spacing
  NonNegativeFinite,  ///< sizes that may be 0 (top radius, inner radius), the angle step
  Finite,             ///< angles
};

struct DefaultsKey {
  int32_t key = 0;
  DefaultsKeyType type = DefaultsKeyType::Int;
  /// Factory value; bools as 0 or 1; unused for the anchor index (the
  /// factory routine switches the centre toggle on).
  double factory = 0.0;
  DefaultsValueRule rule = DefaultsValueRule::Any;
  int32_t min = 0;
  int32_t max = std::numeric_limits<int32_t>::max();
  /// False: the factory routine sets the key, the file never holds it
  /// (ToolViewGridValueA 2059).
  bool stored = true;
  // --- free polygon ---
  /// False: the file holds the key, but loading neither reads it back nor
  /// gives it a factory value (the free polygon tool's ToolClickMode).
  bool readBack = true;
  // --- end free polygon ---
  /// The accepted values of an IntSet key.
  std::span<const int32_t> values = {};
};

/// A tool's defaults file: its name, the host error modes of its opens and
/// its keys. The file holds ownKeys, then the CommonDefaultsGroup, then
/// tailKeys, then the version text.
struct DefaultsLayout {
  const char* fileName = nullptr;
  /// Error-reporting mode of the load and of the rewrite after factory values.
  int32_t loadErrorMode = 2;
  /// Error-reporting mode of "Set As Default" (the cube passes 0).
  int32_t saveErrorMode = 2;
  std::span<const DefaultsKey> ownKeys;
  std::span<const DefaultsKey> tailKeys;
  /// The tool's own variant of the CommonDefaultsGroup (same keys and
  /// order, other factory values); empty: the group below.
  std::span<const DefaultsKey> commonKeys = {};
  /// False: the file holds no common group at all (the fitting tool).
  bool hasCommonGroup = true;
  // --- disc and relief ---
  /// False: the file is only written by "Set As Default"; the tool never
  /// reads it and sets no factory values (the relief).
  bool loadedAtInit = true;
  // --- end disc and relief ---
};

/// Shorthands for the key lists of the tools.
constexpr DefaultsKey RealKey(int32_t key, double factory, DefaultsValueRule rule) {
  return {key, DefaultsKeyType::Real, factory, rule};
}
constexpr DefaultsKey IntKey(int32_t key, int32_t factory, int32_t min,
                             int32_t max = std::numeric_limits<int32_t>::max()) {
  return {key, DefaultsKeyType::Int, static_cast<double>(factory), DefaultsValueRule::IntRange, min, max};
}
constexpr DefaultsKey IntSetKey(int32_t key, int32_t factory, std::span<const int32_t> values) {
  DefaultsKey k{key, DefaultsKeyType::Int, static_cast<double>(factory), DefaultsValueRule::IntSet};
  k.values = values;
  return k;
}
constexpr DefaultsKey BoolKey(int32_t key, bool factory) {
  return {key, DefaultsKeyType::Bool, factory ? 1.0 : 0.0};
}
constexpr DefaultsKey AnchorIndexKey(int32_t centreId) { return {centreId, DefaultsKeyType::AnchorIndex}; }
constexpr DefaultsKey AnchorCentreBoolKey(int32_t centreId) {
  return {centreId, DefaultsKeyType::AnchorCentreBool, 1.0};
}

// ===== 2. Common keys ========================================================

/// The CommonDefaultsGroup in file order, with ToolViewGridValueA placed
/// where the factory routine sets it (after the grid spacing).
inline constexpr DefaultsKey CommonDefaultsGroup[] = {
    IntKey(ToolPlaneMode, PlaneModeXZ, PlaneModeXZ, PlaneModeSurface),
    IntKey(ToolDragMode, DragModeFree, DragModeCenter, DragModeFree),
    IntKey(ToolInsertMode, InsertModeTop, InsertModeTop, InsertModeAsSibling),
    BoolKey(ToolViewGridOverride, false),
    RealKey(ToolGridSpacing, 100.0, DefaultsValueRule::PositiveFinite),
    {ToolViewGridValueA, DefaultsKeyType::Int, 100.0, DefaultsValueRule::Any, 0,
     std::numeric_limits<int32_t>::max(), false},
    {ToolViewGridValueB, DefaultsKeyType::Int, 10.0},
    IntKey(ToolViewGridMode, ViewGridMode1, ViewGridMode0, ViewGridMode4),
    IntKey(ToolClickMode, ClickModeShort, ClickModeShort, ClickModeLong),
    RealKey(ToolAngleStep, 0.17453292519943295, DefaultsValueRule::NonNegativeFinite),
};

/// The trailing common keys of the tools that combine.
inline constexpr DefaultsKey CombineModeKey =
    IntKey(ToolCombineMode, CombineModeConnect, CombineModeConnect, CombineModeBoolType1);
inline constexpr DefaultsKey VisibleOnlyKey = BoolKey(ToolSnapVisibleOnly, false);
inline constexpr DefaultsKey SpareFlagKey = BoolKey(ToolSpareFlag, false);

/// The tail of every basic solid but the cube: 2097, 2103, 2107.
inline constexpr DefaultsKey SolidTailKeys[] = {CombineModeKey, VisibleOnlyKey, SpareFlagKey};

// ===== 3. Folder and path ====================================================

/// The defaults folder "<parent of host folder 1>\plugins\Morvane\" (host
/// form, with the trailing backslash); empty when the host folder has no
/// parent to cut at (then no file can be opened).
std::string DefaultsFolderText();

/// Makes "<parent>\plugins" and "<parent>\plugins\Morvane" when they are
/// missing; then, with a document, pulls the host snap settings into the
/// settings. The file name is not used.
void EnsureDefaultsFolder(HDoc* doc, HSettings* settings, const char* fileName);

// ===== 4. The engine for tools outside DragToolBase ==========================
// DragToolBase's defaults operations run these with the tool's row; the
// camera/light and fitting tools call them directly.

struct ToolSettingsTraits;

/// The file into the settings; factory values and a rewrite when it is
/// missing, unreadable or of another version.
void LoadToolDefaults(const ToolSettingsTraits& traits, HSettings* settings);
/// The settings into the file; the message box "Set to the default\n" +
/// path only when the file was written and closed without error.
void SaveToolDefaults(const ToolSettingsTraits& traits, const HSettings* settings);
void ApplyToolDefaults(const ToolSettingsTraits& traits, const HSettings* stored, HSettings* settings);
void SetToolFactoryDefaults(const ToolSettingsTraits& traits, HSettings* settings);
bool WriteToolDefaults(const ToolSettingsTraits& traits, HSerFile* file, const HSettings* settings);

// ===== 5. One press, one save ================================================

/// "Set As Default" may reach a tool twice for one press: as the write of
/// the button's parameter and as a command message. Only the first
/// delivery of a press saves; the description build that follows every
/// press ends it, so a command after a build is a new press.
class SavePressGate {
 public:
  /// True when this delivery begins a new press (the tool saves).
  bool NewPress(bool byCommand) {
    if (byCommand && deliveredByWrite_) {
      deliveredByWrite_ = false;
      return false;
    }
    deliveredByWrite_ = !byCommand;
    return true;
  }
  /// A description build: the press is over.
  void EndPress() { deliveredByWrite_ = false; }

 private:
  bool deliveredByWrite_ = false;
};
