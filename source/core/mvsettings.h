// The settings side of the drag tools: what differs between the tools'
// parameter panels, messages and defaults files, as one row per tool.
//
// The shared code lives in DragToolBase:
//   mvsettings.cpp   description building (hidden groups, bitmap buttons),
//                    enabling rules, parameter read/write, anchors
//   mvmessages.cpp   messages 17, 18, 19, 1001090 and the command buttons
//   mvdefaults.cpp   the table-driven defaults-file engine
//
// Each tool's row lives in the tool's own file; the table in
// mvsettingstable.cpp finds it by plug-in ID (SettingsTraitsFor). A plug-in
// ID without a row would keep the host's default bodies for all of these.
//
// Enabling rules of the common settings (a parameter not named is enabled;
// "idle" = ClickState 0; "linked" = an object resolves in 2006):
//
//   ID                          enabled when
//   2000 plane mode             idle, and the active view's projection is
//                               not 2..7 (no active view: idle only)
//   2006 plane object           not PlanePicked, idle, plane mode not 2005
//   2007 drag mode              idle
//   2104 mode toggle            idle (some tools: whatever the stage)
//   2017 preset size            drag mode 2008
//   2018 pick plane             not linked, not PlanePicked, idle, mode not 2005
//   2019 reset plane            not linked, idle, mode not 2005
//   2022 2023 2024 2027 2029    snapping on
//   2039 2040 2041
//   2025, 2026 grid snaps       snapping on and work-plane snapping on
//   2030 perpendicular          guide, snapping and dynamic guide on
//   2031 midpoint               snapping on and one of spline, edge, polygon
//   2042 dynamic guide          guide and snapping on
//   2049, 2105 click mode       drag mode not 2008, and idle
//                               (2104 and 2105: only in a panel with the
//                               toggles; 2007, 2017, 2049: not in a tool
//                               that only stores them)
//   2057 2059 2060 2061 grid    view grid override 2058 on
//   2091 angle step             drag mode 2009 (some tools: and click mode 2051)
//   2108 name plane             idle and not PlanePicked
//   tool rows                   ExtraEnableRule (pick-height gating, idle-only)
//   no document                 nothing is enabled
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/mvdefaults.h"

struct PlanePickFields;

/// A tool's own enabling rule for one of its parameters.
struct ExtraEnableRule {
  enum class When : uint8_t {
    FlagOff,  ///< only while the bool setting `flag` is off (pick-height gating)
    Idle,     ///< only while ClickState is 0
    IntNot,   ///< only while the int setting `flag` is not `value`
    // --- disc and relief ---
    PresetShown,  ///< only with centre drag and the preset size on (the relief's mirror)
    // --- end disc and relief ---
  };
  int32_t id;
  When when;
  int32_t flag = 0;
  int32_t value = 0;
};

/// A description element hidden while an int setting holds a value (the
/// guide's shape groups while it places a line).
struct HideWhenRule {
  int32_t id;
  int32_t setting;
  int32_t value;
};

/// Number of anchor toggles of the one-click preset placement.
inline constexpr size_t AnchorCount = 9;
/// Grid index of the centre anchor.
inline constexpr size_t CentreAnchorIndex = 4;

/// One row per drag tool whose settings panel is built.
struct ToolSettingsTraits {
  /// The description group shown only with centre drag and preset size.
  int32_t presetGroup = 0;
  /// The anchor toggles in grid index order 0..8; [4] is the centre.
  std::array<int32_t, AnchorCount> anchors{};
  std::span<const ExtraEnableRule> extraEnabling;
  /// ToolAngleStep 2091 needs the long click mode as well as free drag.
  bool angleStepNeedsLongClicks = false;
  /// Label of the "Set As Default" button 2094.
  const char* setDefaultLabel = "Set Default:";
  DefaultsLayout defaults;
  /// The bitmap button that saves the defaults file (the null tool has its
  /// own, 2106; message 18 with 2094 saves in every tool).
  int32_t setDefaultButton = ToolSetAsDefaultButton;
  /// The panel has the drag-mode and click-mode toggles 2104 and 2105 (and
  /// hides 2007, 2049 and 2090 behind them); centre drag then forces the
  /// short click mode at message 17. Without them 2104 and 2105 have no
  /// rule: they keep the host's answer.
  bool hasModeButtons = true;
  /// Message 17 forces the short click mode in centre drag although the
  /// panel has no mode toggles (the guide, whose plain 2007 and 2049 show).
  bool centreDragForcesShortClicks = false;
  /// Further description elements hidden at every build.
  std::span<const int32_t> hiddenIds = {};
  /// Elements hidden at a build while their setting holds the value.
  std::span<const HideWhenRule> hiddenWhen{};
  /// The plane commands depend on the plane link and the pick only, not on
  /// the click stage or the surface plane mode (a tool without a sequence).
  bool planeCommandsIgnoreStage = false;
  /// ToolDragMode 2007, ToolPresetSize 2017 and ToolClickMode 2049 are only
  /// stored, never read: they keep the host's answer instead of the drag
  /// rules (a tool that places with one click and has no drag).
  bool dragSettingsOnlyStored = false;

  // --- figure and instance ---
  /// ToolAngleStep 2091 is enabled whatever the drag and click modes.
  bool angleStepAlwaysEnabled = false;
  /// The mode toggle 2104 keeps the host's answer during a click sequence
  /// too; the drag mode 2007 itself still waits for the sequence to end.
  bool modeButtonIgnoresStage = false;
  /// A further anchor toggle beside the nine (the instance's reference axis
  /// 3011): message 17 visits it first, and choosing another anchor
  /// switches it off like the nine.
  int32_t extraAnchor = 0;
  /// A file without the anchor index leaves the toggles as they are (else
  /// it reads as index 0).
  bool missingAnchorIndexKeepsToggles = false;
  /// The preset group shows only while this link resolves in the document
  /// (the instance's reference); 0: no such condition.
  int32_t presetNeedsLinkId = 0;
  // --- end figure and instance ---

  // --- disc and relief ---
  /// Icons of the click-mode toggle 2105 (short, long): the plane, single
  /// polygon and disc panels show their own pair (2000009, 2000010).
  int32_t clickShortIcon = IconClickShort;
  int32_t clickLongIcon = IconClickLong;
  /// A text setting that gates the panel (the relief's image file): while
  /// it is empty the IDs of textGatedIds are disabled and the preset group
  /// stays hidden; querying ToolDragMode 2007 in centre drag then (or while
  /// idle) sets the short click mode. 0: no gate.
  int32_t requiredTextId = 0;
  std::span<const int32_t> textGatedIds = {};
  /// ToolPreviewSeeThrough 2048 and ToolClickMode 2049 need a linked work
  /// plane object (2049 also free drag and idle).
  bool linkGatesSeeThroughAndClickMode = false;
  // --- end disc and relief ---

  int32_t CentreAnchor() const { return anchors[CentreAnchorIndex]; }
};

/// Short names the settings rows are written with (a tool file says
/// `using namespace settingsrows;` where it writes its row).
namespace settingsrows {
using Rule = DefaultsValueRule;
using When = ExtraEnableRule::When;
/// Segment counts: at least 1.
inline constexpr int32_t kMinSegments = 1;
}  // namespace settingsrows

/// Every tool's settings row, each defined in the tool's own file.
const ToolSettingsTraits& CubeSettingsRow();
const ToolSettingsTraits& ConeSettingsRow();
const ToolSettingsTraits& CylinderSettingsRow();
const ToolSettingsTraits& SphereSettingsRow();
const ToolSettingsTraits& TorusSettingsRow();
const ToolSettingsTraits& TubeSettingsRow();
const ToolSettingsTraits& CapsuleSettingsRow();
const ToolSettingsTraits& OilTankSettingsRow();
const ToolSettingsTraits& PyramidSettingsRow();
const ToolSettingsTraits& PlatonicSettingsRow();
const ToolSettingsTraits& PlaneSettingsRow();
const ToolSettingsTraits& SinglePolySettingsRow();
const ToolSettingsTraits& GuideSettingsRow();
const ToolSettingsTraits& DiscSettingsRow();
const ToolSettingsTraits& ReliefSettingsRow();
const ToolSettingsTraits& FigureSettingsRow();
const ToolSettingsTraits& InstanceSettingsRow();
const ToolSettingsTraits& NullSettingsRow();
const ToolSettingsTraits& CamLightSettingsRow();
const ToolSettingsTraits& PrimitiveFitSettingsRow();
const ToolSettingsTraits& FreePolySettingsRow();

/// The settings row of a tool by its plug-in ID (mvsettingstable.cpp);
/// null for an ID without one.
const ToolSettingsTraits* SettingsTraitsFor(int32_t pluginId);

/// The enabling rules of the snap flags and the view-grid values (the
/// table above, 2022-2042 and 2057-2061) for a tool with snapping; no
/// answer for any other parameter.
std::optional<bool> SnapAndGridEnabling(const HSettings* settings, int32_t param);

/// Message 17's plane and snap part (mvmessages.cpp): plane mode 2005 back
/// to 2002 when a plane is picked or linked; in 2005 snapping and polygon
/// snapping forced on; the view grid, host snap settings and snap flags
/// pushed (no update event).
void ValidatePlaneAndSnapSettings(HDoc* doc, HSettings* settings, bool planePicked);
/// Its two halves, for a tool that takes a step of its own between them
/// (the drag tools' anchors): the plane-mode correction and forced snaps,
/// then the pushes.
void ValidatePlaneMode(HDoc* doc, HSettings* settings, bool planePicked);
void PushValidatedSnapSettings(HDoc* doc, HSettings* settings);
/// The snapping a work-plane pick needs (command 2018): host modes all,
/// polygon and vertex on, and 2021, 2024, 2022 set.
void SwitchOnPlanePickSnapping(HDoc* doc, HSettings* settings);
/// Command 2018 once the caller has ended its sequence: the pick snapping
/// on, the next clicks pick the work plane, an update event.
void BeginWorkPlanePick(HDoc* doc, HSettings* settings, PlanePickFields& pick);
/// The bitmap button "Set As Default" (icon 2000008, toggle, tooltip) under
/// `id` with its label; false when the description refused it.
bool AddSetDefaultButton(HDescription* description, int32_t id, const char* label);
/// Hides or shows one element of a description; an ID it lacks is skipped.
void SetDescriptionHidden(HDescription* description, int32_t id, bool hidden);
