// The settings side of the drag tools: what differs between the tools'
// parameter panels, messages and defaults files, as one row per tool.
//
// The shared code lives in DragToolBase:
//   mvsettings.cpp   description building (hidden groups, bitmap buttons),
//                    enabling rules, parameter read/write, anchors
//   mvmessages.cpp   messages 17, 18, 19, 1001090 and the command buttons
//   mvdefaults.cpp   the table-driven defaults-file engine
//
// A drag tool without a ToolSettingsTraits row keeps the host's default
// bodies for all of these (its panel is not built yet).
//
// Enabling rules of the common settings (a parameter not named is enabled;
// "idle" = ClickState 0; "linked" = an object resolves in 2006):
//
//   ID                          enabled when
//   2000 plane mode             idle, and the active view's projection is
//                               not 2..7 (no active view: idle only)
//   2006 plane object           not PlanePicked, idle, plane mode not 2005
//   2007, 2104 drag mode        idle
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
//   2057 2059 2060 2061 grid    view grid override 2058 on
//   2091 angle step             drag mode 2009 (some tools: and click mode 2051)
//   2108 name plane             idle and not PlanePicked
//   tool rows                   ExtraEnableRule (pick-height gating, idle-only)
//   no document                 nothing is enabled
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "mvdefaults.h"

/// A tool's own enabling rule for one of its parameters.
struct ExtraEnableRule {
  enum class When : uint8_t {
    FlagOff,  ///< only while the bool setting `flag` is off (pick-height gating)
    Idle,     ///< only while ClickState is 0
  };
  int32_t id;
  When when;
  int32_t flag = 0;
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

  int32_t CentreAnchor() const { return anchors[CentreAnchorIndex]; }
};

/// The settings row of a drag tool by its plug-in ID; null for a tool whose
/// settings panel is not built yet.
const ToolSettingsTraits* SettingsTraitsFor(int32_t pluginId);
