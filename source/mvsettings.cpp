// The settings panel of the drag tools: description building (hidden
// groups, bitmap buttons with their cached toggle states), the enabling
// rules, the parameter read and write of the bitmap buttons, and the
// anchor toggles. The rule table is written out in mvsettings.h.
#include "mvsettings.h"

#include <algorithm>

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "mvdragtool.h"
#include "mvhostids.h"
#include "mvids.h"

namespace {

// ===== Small readers ========================================================

bool IsOn(const HSettings* settings, int32_t id) { return Cfg_GetBool(settings, id, false); }
// A missing key reads as 0, which equals no drag or click mode constant. So an unset mode counts
// as neither centre nor free, and an unset flag counts as off.
int32_t IntOf(const HSettings* settings, int32_t id) { return Cfg_GetInt(settings, id, 0); }

/// Preset placement shows: centre drag with the preset size on.
bool PresetShown(const HSettings* settings) {
  // Example: drag mode 2008 with the preset flag on shows the preset group. Drag mode 2009 hides
  // it whatever the flag says.
  return IntOf(settings, ToolDragMode) == DragModeCenter && IsOn(settings, ToolPresetSize);
}

/// Hides or shows one parameter of the description; an ID the description
/// lacks is skipped.
void SetHidden(HDescription* description, int32_t id, bool hidden) {
  // An ID of 0 is skipped outright, so a tool whose presetGroup is 0 never looks anything up.
  if (id == 0) return;
  HSettings* param = Desc_GetParamSettings(description, id, 0);
  if (param != nullptr) Cfg_SetBool(param, DescHideKey, hidden);
}

/// One bitmap button of the description.
struct BitmapButton {
  int32_t id;
  const char* label;
  const char* tooltip;
  int32_t icon;
  // Listed as the second icon of the button, the one standing for the other state.
  int32_t otherIcon;  ///< 0: no second icon
};

// Builds a fresh settings container per button and replaces the parameter's settings with it. The
// answer is what the host's set call returns.
bool MakeBitmapButton(HDescription* description, const BitmapButton& button) {
  hostapi::Settings s;
  Cfg_SetInt(s.get(), DescCustomGuiKey, HostGui_BitmapButton);
  const hostapi::Text label(button.label);
  Cfg_SetText(s.get(), DescNameKey, label.get());
  Cfg_SetBool(s.get(), ButtonModeKey, true);
  Cfg_SetInt(s.get(), ButtonIntKey25, 1);
  Cfg_SetBool(s.get(), ToggleKey, true);
  const hostapi::Text tooltip(button.tooltip);
  Cfg_SetText(s.get(), TooltipKey, tooltip.get());
  Cfg_SetInt(s.get(), IconFirstKey, button.icon);
  // Only the two mode toggles pass a second icon; Set As Default has a single one.
  if (button.otherIcon != 0) Cfg_SetInt(s.get(), IconSecondKey, button.otherIcon);
  // The group argument names the button itself: the button stays where the
  // resource put it.
  return Desc_SetParamSettings(description, button.id, s.get(), button.id);
}

/// Projection kinds of the side, front and top views (2 to 7): the work
/// plane follows the view there, so the plane mode cannot be chosen.
bool IsAxisView(int32_t projection) {
  // Both ends are included, so every projection from right to bottom counts.
  return projection >= hostids::Projection_Right && projection <= hostids::Projection_Bottom;
}

bool IsSnapFlagNeedingSnapping(int32_t id) {
  static constexpr int32_t kIds[] = {ToolSnapVertex,       ToolSnapEdge,      ToolSnapPolygon, ToolSnapSpline,
                                     ToolSnapAxis,         ToolSnapIntersection, ToolSnapWorkplane,
                                     ToolSnapGuide};
  // A linear search over eight IDs. It is reached only after the switch, and none of these IDs has
  // a case of its own there.
  return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

}  // namespace

// ===== Description ==========================================================

bool DragToolBase::BuildToolDescription(HDoc* doc, HSettings* settings, HDescription* description,
                                        int32_t& flags) {
  // Without the tool's settings table, a description or the settings, the host default build runs
  // instead.
  if (settings_ == nullptr || description == nullptr || settings == nullptr)
    return DescriptionToolData::BuildToolDescription(doc, settings, description, flags);
  // A build follows every press: a command message after it is a new press.
  saveDeliveredByWrite_ = false;

  const hostapi::Text symbol(Identity().resourceSymbol);
  // A failed resource read ends the build with false, before the base is called and with flags
  // unchanged.
  if (!Desc_ReadResourceNamed(description, symbol.get())) return false;

  const bool preset = PresetShown(settings);
  // The preset group and the live size group are always shown opposite to each other.
  SetHidden(description, settings_->presetGroup, !preset);
  SetHidden(description, ToolLiveSizeGroup, preset);
  // The drag and click mode fields are hidden because the two bitmap buttons stand in for them.
  for (int32_t id : {ToolHiddenGroup, ToolDragMode, ToolClickMode}) SetHidden(description, id, true);

  const bool freeDrag = IntOf(settings, ToolDragMode) == DragModeFree;
  const bool shortClicks = IntOf(settings, ToolClickMode) == ClickModeShort;
  // Each toggle's first icon shows the current mode and its second icon the other one. Example: in
  // free drag the first icon is IconModeFree and the second is IconModeCenter.
  const BitmapButton buttons[] = {
      {ToolModeButton, " ", "Mode", freeDrag ? IconModeFree : IconModeCenter,
       freeDrag ? IconModeCenter : IconModeFree},
      {ToolClickModeButton, " ", "ClickMode", shortClicks ? IconClickShort : IconClickLong,
       shortClicks ? IconClickLong : IconClickShort},
      {ToolSetAsDefaultButton, settings_->setDefaultLabel, "Set As Default", IconSetDefault, 0},
  };
  // The first button that fails ends the build with false. Buttons already made stay in the
  // description and flags stay unset.
  for (const BitmapButton& button : buttons)
    if (!MakeBitmapButton(description, button)) return false;

  // The toggles flip from what this build showed (WriteToolParameter).
  state_.ModeToggleState = IntOf(settings, ToolDragMode) != DragModeCenter ? 1 : 0;
  // An unset mode (0) caches as 1 in both toggles, because 0 is neither centre drag nor long
  // clicks.
  state_.ClickModeToggleState = IntOf(settings, ToolClickMode) != ClickModeLong ? 1 : 0;

  // Bits 2 and 4 are set before the base build sees the flags.
  flags |= DescFlagsLoaded | DescFlagsAdjusted;
  return DescriptionToolData::BuildToolDescription(doc, settings, description, flags);
}

// ===== Enabling =============================================================

bool DragToolBase::IsToolParameterEnabled(HDoc* doc, HSettings* settings, const HDescId* id,
                                          const HVariant* data, const HSettings* itemDesc) {
  // Without the tool's table the host decides. Without a document, settings or ID, the parameter
  // is disabled.
  if (settings_ == nullptr) return DescriptionToolData::IsToolParameterEnabled(doc, settings, id, data, itemDesc);
  if (doc == nullptr || settings == nullptr || id == nullptr) return false;

  const int32_t param = Desc_FirstLevelId(id);
  const bool idle = state_.ClickState == ClickIdle;
  const bool picked = state_.PlanePick.PlanePicked != 0;
  const bool surfaceMode = IntOf(settings, ToolPlaneMode) == PlaneModeSurface;
  const bool snapping = IsOn(settings, ToolSnapEnable);
  const int32_t dragMode = IntOf(settings, ToolDragMode);
  // A lambda, so the linked-object lookup runs only for the two plane buttons that need it.
  auto linked = [&] { return Cfg_ReadLinkedObject(settings, ToolPlaneObject, doc) != nullptr; };

  switch (param) {
    case ToolPlaneMode: {
      if (!idle) return false;
      HView* view = Doc_CurrentView(doc);
      // With no current view the plane mode stays enabled; side, front and top views disable it.
      return view == nullptr || !IsAxisView(View_Projection(view));
    }
    case ToolPlaneObject:
      return !picked && idle && !surfaceMode;
    case ToolDragMode:
    case ToolModeButton:
      return idle;
    case ToolPresetSize:
      return dragMode == DragModeCenter;
    case ToolPickPlaneButton:
      return !linked() && !picked && idle && !surfaceMode;
    case ToolResetPlaneButton:
      // Unlike the pick button, the reset button stays enabled after a plane has been picked.
      return !linked() && idle && !surfaceMode;
    case ToolSnapGridPoint:
    case ToolSnapGridLine:
      return snapping && IsOn(settings, ToolSnapWorkplane);
    case ToolSnapPerpendicular:
      // All three must be on: guides, snapping and dynamic guides.
      return IsOn(settings, ToolSnapGuide) && snapping && IsOn(settings, ToolSnapDynamicGuide);
    case ToolSnapMidpoint:
      return snapping && (IsOn(settings, ToolSnapSpline) || IsOn(settings, ToolSnapEdge) ||
                          IsOn(settings, ToolSnapPolygon));
    case ToolSnapDynamicGuide:
      return IsOn(settings, ToolSnapGuide) && snapping;
    case ToolClickMode:
    case ToolClickModeButton:
      // An unset drag mode (0) is not centre, so it still enables the click mode while the tool is
      // idle.
      return dragMode != DragModeCenter && idle;
    case ToolGridSpacing:
    case ToolViewGridValueA:
    case ToolViewGridValueB:
    case ToolViewGridMode:
      // The grid spacing and the view grid values follow the override flag alone.
      return IsOn(settings, ToolViewGridOverride);
    case ToolAngleStep:
      // Example: in free drag with short clicks, a tool with angleStepNeedsLongClicks disables the
      // angle step, while other tools enable it.
      return dragMode == DragModeFree &&
             (!settings_->angleStepNeedsLongClicks || IntOf(settings, ToolClickMode) == ClickModeLong);
    case ToolNamePlaneButton:
      return idle && !picked;
    default:
      break;
  }
  // Snap flags without a dependency of their own follow the master snap switch.
  if (IsSnapFlagNeedingSnapping(param)) return snapping;
  for (const ExtraEnableRule& rule : settings_->extraEnabling) {
    // Only the first rule listed for an ID decides; later rules for the same ID are never reached.
    if (rule.id != param) continue;
    switch (rule.when) {
      case ExtraEnableRule::When::FlagOff:
        return !IsOn(settings, rule.flag);
      case ExtraEnableRule::When::Idle:
        return idle;
    }
  }
  // IDs without any rule fall back to the host default.
  return DescriptionToolData::IsToolParameterEnabled(doc, settings, id, data, itemDesc);
}

// ===== Parameter read and write =============================================

bool DragToolBase::ReadToolParameter(HDoc* doc, HSettings* settings, const HDescId* id, HVariant* data,
                                     int32_t& flags) {
  if (settings_ != nullptr && id != nullptr) {
    switch (Desc_FirstLevelId(id)) {
      case ToolSetAsDefaultButton:
      case ToolModeButton:
      case ToolClickModeButton:
        // The buttons have no value of their own to show.
        flags |= ParamFlagHandled;
        break;
      default:
        break;
    }
  }
  return DescriptionToolData::ReadToolParameter(doc, settings, id, data, flags);
}

// The base write runs for every ID, the three buttons included, after the tool's own handling.
bool DragToolBase::WriteToolParameter(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                                      int32_t& flags) {
  if (settings_ != nullptr && settings != nullptr && id != nullptr) {
    // The written value itself means nothing: a press flips from the state
    // that the last description build cached.
    switch (Desc_FirstLevelId(id)) {
      case ToolSetAsDefaultButton:
        // Set As Default only hands off to SaveDefaultsOnce; the toggle states stay as cached.
        SaveDefaultsOnce(settings, false);
        break;
      case ToolModeButton:
        // Example: the build showed free drag (state 1), so a press writes centre and state 0. A
        // second press before any rebuild writes free again.
        if (state_.ModeToggleState != 0) {
          Cfg_SetInt(settings, ToolDragMode, DragModeCenter);
          state_.ModeToggleState = 0;
        } else {
          Cfg_SetInt(settings, ToolDragMode, DragModeFree);
          state_.ModeToggleState = 1;
        }
        break;
      case ToolClickModeButton:
        // Example: the build cached long clicks (state 0), so a press writes short and state 1.
        // The next press without a rebuild writes long.
        if (state_.ClickModeToggleState == 0) {
          Cfg_SetInt(settings, ToolClickMode, ClickModeShort);
          state_.ClickModeToggleState = 1;
        } else {
          Cfg_SetInt(settings, ToolClickMode, ClickModeLong);
          state_.ClickModeToggleState = 0;
        }
        break;
      default:
        break;
    }
  }
  return DescriptionToolData::WriteToolParameter(doc, settings, id, data, flags);
}

// ===== Anchors ==============================================================

bool DragToolBase::SelectAnchor(HSettings* settings, int32_t anchor) {
  // Every other anchor toggle in the tool's list is switched off. The chosen toggle is left as it
  // is, not switched on. An anchor that is missing from the list clears them all.
  if (settings_ != nullptr && settings != nullptr)
    for (int32_t toggle : settings_->anchors)
      if (toggle != anchor) Cfg_SetBool(settings, toggle, false);
  // The anchor is recorded, and true answered, even without a table or settings.
  state_.CurrentAnchor = anchor;
  return true;
}
