// The settings panel of the drag tools: description building (hidden
// groups, bitmap buttons with their cached toggle states), the enabling
// rules, the parameter read and write of the bitmap buttons, and the
// anchor toggles. The rule table is written out in mvsettings.h.
#include "core/mvsettings.h"

#include <algorithm>
#include <optional>

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvdragtool.h"
#include "core/mvhostids.h"
#include "core/mvids.h"

namespace {

// ===== Small readers ========================================================

bool IsOn(const HSettings* settings, int32_t id) { return Cfg_GetBool(settings, id, false); }
// Missing settings read as false or 0, so an absent flag counts as off and an absent mode compares
// as the value 0 in every rule below.
int32_t IntOf(const HSettings* settings, int32_t id) { return Cfg_GetInt(settings, id, 0); }

/// Preset placement shows: centre drag with the preset size on.
bool PresetShown(const HSettings* settings) {
  // Both conditions must hold: a free drag with the preset size on, or a centre drag with it off,
  // shows the live size group instead.
  return IntOf(settings, ToolDragMode) == DragModeCenter && IsOn(settings, ToolPresetSize);
}

/// Hides or shows one parameter of the description; an ID the description
/// lacks is skipped.
void SetHidden(HDescription* description, int32_t id, bool hidden) {
  // A zero ID, as a traits row without such a group passes (presetGroup, extraAnchor), is skipped
  // before any lookup.
  if (id == 0) return;
  // The host answers null for an ID the loaded description lacks; the hide flag is then simply not
  // written.
  HSettings* param = Desc_GetParamSettings(description, id, 0);
  if (param != nullptr) Cfg_SetBool(param, DescHideKey, hidden);
}

/// One bitmap button of the description.
struct BitmapButton {
  int32_t id;
  const char* label;
  const char* tooltip;
  int32_t icon;
  int32_t otherIcon;  ///< 0: no second icon
};

// Fills a fresh settings container with the bitmap-button GUI, its label, toggle behaviour,
// tooltip and icons, and hands it to the description; the host's answer is returned so the
// description build can stop on a refusal.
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
  // With otherIcon 0 no second-icon key is written at all, so the button keeps one picture in both
  // states.
  if (button.otherIcon != 0) Cfg_SetInt(s.get(), IconSecondKey, button.otherIcon);
  // The group argument names the button itself: the button stays where the
  // resource put it.
  return Desc_SetParamSettings(description, button.id, s.get(), button.id);
}

/// Projection kinds of the side, front and top views (2 to 7): the work
/// plane follows the view there, so the plane mode cannot be chosen.
bool IsAxisView(int32_t projection) {
  // Relies on the axis projections being one contiguous range from Projection_Right to
  // Projection_Bottom; any projection outside it, such as a perspective view, allows the plane
  // mode.
  return projection >= hostids::Projection_Right && projection <= hostids::Projection_Bottom;
}

// --- disc and relief ---
/// The gating text setting of a row holds a text (always, without one).
bool HasGateText(const ToolSettingsTraits& traits, const HSettings* settings) {
  // A row with no gating text (ID 0) never blocks anything; otherwise only a non-empty text
  // counts.
  if (traits.requiredTextId == 0) return true;
  hostapi::Text text;
  Cfg_GetText(settings, traits.requiredTextId, text.get());
  return text.length() != 0;
}
// --- end disc and relief ---

bool IsSnapFlagNeedingSnapping(int32_t id) {
  static constexpr int32_t kIds[] = {ToolSnapVertex,       ToolSnapEdge,      ToolSnapPolygon, ToolSnapSpline,
                                     ToolSnapAxis,         ToolSnapIntersection, ToolSnapWorkplane,
                                     ToolSnapGuide};
  // The eight snap flags whose only rule is that snapping itself is on; workplane and guide also
  // gate other entries in the switch above.
  return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

}  // namespace

// ===== Snap and grid enabling (every tool with snapping) ====================

std::optional<bool> SnapAndGridEnabling(const HSettings* settings, int32_t param) {
  // Read once, since almost every rule below needs the master snap switch.
  const bool snapping = IsOn(settings, ToolSnapEnable);
  switch (param) {
    case ToolSnapGridPoint:
    case ToolSnapGridLine:
      return snapping && IsOn(settings, ToolSnapWorkplane);
    case ToolSnapPerpendicular:
      // Perpendicular snapping needs three switches on together: guides, snapping and dynamic
      // guides.
      return IsOn(settings, ToolSnapGuide) && snapping && IsOn(settings, ToolSnapDynamicGuide);
    case ToolSnapMidpoint:
      return snapping && (IsOn(settings, ToolSnapSpline) || IsOn(settings, ToolSnapEdge) ||
                          IsOn(settings, ToolSnapPolygon));
    case ToolSnapDynamicGuide:
      return IsOn(settings, ToolSnapGuide) && snapping;
    case ToolGridSpacing:
    case ToolViewGridValueA:
    case ToolViewGridValueB:
    case ToolViewGridMode:
      // The grid values follow only the override flag, not the snap switch: they stay editable
      // while snapping is off.
      return IsOn(settings, ToolViewGridOverride);
    default:
      break;
  }
  // nullopt means "no snap rule for this ID", letting IsToolParameterEnabled fall through to the
  // extra rules and the base class.
  if (IsSnapFlagNeedingSnapping(param)) return snapping;
  return std::nullopt;
}

bool AddSetDefaultButton(HDescription* description, int32_t id, const char* label) {
  return MakeBitmapButton(description, {id, label, "Set As Default", IconSetDefault, 0});
}

void SetDescriptionHidden(HDescription* description, int32_t id, bool hidden) { SetHidden(description, id, hidden); }

// ===== Description ==========================================================

bool DragToolBase::BuildToolDescription(HDoc* doc, HSettings* settings, HDescription* description,
                                        int32_t& flags) {
  if (settings_ == nullptr || description == nullptr || settings == nullptr)
    return DescriptionToolData::BuildToolDescription(doc, settings, description, flags);
  savePress_.EndPress();

  const hostapi::Text symbol(Identity().DescriptionName());
  // A failed resource read ends the build before any hiding or button setup.
  if (!Desc_ReadResourceNamed(description, symbol.get())) return false;
  if (!DescriptionMayBuild(doc, settings)) return false;

  // The preset group shows only when the preset placement applies, the gating text is filled, and
  // any linked object the row requires (presetNeedsLinkId non-zero) resolves in this document.
  const bool preset = PresetShown(settings) && HasGateText(*settings_, settings) &&
                      (settings_->presetNeedsLinkId == 0 ||
                       Cfg_ReadLinkedObject(settings, settings_->presetNeedsLinkId, doc));
  // Exactly one of the preset group and the live size group is visible after these two lines.
  SetHidden(description, settings_->presetGroup, !preset);
  SetHidden(description, ToolLiveSizeGroup, preset);
  if (settings_->hasModeButtons)
    for (int32_t id : {ToolHiddenGroup, ToolDragMode, ToolClickMode}) SetHidden(description, id, true);
  for (int32_t id : settings_->hiddenIds) SetHidden(description, id, true);
  for (const HideWhenRule& rule : settings_->hiddenWhen)
    if (IntOf(settings, rule.setting) == rule.value) SetHidden(description, rule.id, true);

  const bool freeDrag = IntOf(settings, ToolDragMode) == DragModeFree;
  const bool shortClicks = IntOf(settings, ToolClickMode) == ClickModeShort;
  // The first icon shows the current mode, the second the other: with a free drag the button shows
  // IconModeFree first and IconModeCenter as its alternate.
  const BitmapButton modeButtons[] = {
      {ToolModeButton, " ", "Mode", freeDrag ? IconModeFree : IconModeCenter,
       freeDrag ? IconModeCenter : IconModeFree},
      {ToolClickModeButton, " ", "ClickMode", shortClicks ? settings_->clickShortIcon : settings_->clickLongIcon,
       shortClicks ? settings_->clickLongIcon : settings_->clickShortIcon},
  };
  if (settings_->hasModeButtons)
    for (const BitmapButton& button : modeButtons)
      if (!MakeBitmapButton(description, button)) return false;
  const BitmapButton saveButton = {settings_->setDefaultButton, settings_->setDefaultLabel, "Set As Default",
                                   IconSetDefault, 0};
  // The "Set As Default" button is made for every tool, with or without mode buttons.
  if (!MakeBitmapButton(description, saveButton)) return false;

  // The toggles flip from what this build showed (WriteToolParameter).
  state_.ModeToggleState = IntOf(settings, ToolDragMode) != DragModeCenter ? 1 : 0;
  // Any click mode other than long caches 1, so the next press of the click-mode button writes the
  // long mode.
  state_.ClickModeToggleState = IntOf(settings, ToolClickMode) != ClickModeLong ? 1 : 0;

  // Both flags go to the base call so the host treats the description as loaded and adjusted.
  flags |= DescFlagsLoaded | DescFlagsAdjusted;
  return DescriptionToolData::BuildToolDescription(doc, settings, description, flags);
}

bool DragToolBase::DescriptionMayBuild(HDoc*, HSettings*) { return true; }

// ===== Enabling =============================================================

bool DragToolBase::IsToolParameterEnabled(HDoc* doc, HSettings* settings, const HDescId* id,
                                          const HVariant* data, const HSettings* itemDesc) {
  if (settings_ == nullptr) return DescriptionToolData::IsToolParameterEnabled(doc, settings, id, data, itemDesc);
  if (doc == nullptr || settings == nullptr || id == nullptr) return false;

  // Only the first level of the ID is compared; sub-IDs share their parent's rule.
  const int32_t param = Desc_FirstLevelId(id);
  const bool idle = state_.ClickState == ClickIdle;
  const bool picked = state_.PlanePick.PlanePicked != 0;
  const bool surfaceMode = IntOf(settings, ToolPlaneMode) == PlaneModeSurface;
  const int32_t dragMode = IntOf(settings, ToolDragMode);
  // Evaluated lazily so the linked-object lookup runs only for the entries that depend on it.
  auto linked = [&] { return Cfg_ReadLinkedObject(settings, ToolPlaneObject, doc) != nullptr; };

  // --- disc and relief ---
  if (settings_->requiredTextId != 0) {
    const bool text = HasGateText(*settings_, settings);
    // Asking about the drag mode keeps the centre drag's click mode short.
    if (param == ToolDragMode && dragMode == DragModeCenter && (!text || idle))
      Cfg_SetInt(settings, ToolClickMode, ClickModeShort);
    // The drag mode waits for the text only, not for the sequence to end.
    if (param == ToolDragMode) return text;
    const auto& gated = settings_->textGatedIds;
    // Without the text the gated IDs are disabled; with it they fall through to the ordinary
    // rules.
    if (!text && std::find(gated.begin(), gated.end(), param) != gated.end()) return false;
  }
  if (settings_->linkGatesSeeThroughAndClickMode) {
    if (param == ToolPreviewSeeThrough) return linked();
    if (param == ToolClickMode) return dragMode == DragModeFree && linked() && idle;
  }
  // --- end disc and relief ---
  if (settings_->planeCommandsIgnoreStage) {
    // These three plane commands ignore the click stage and the surface plane mode, unlike the
    // general cases below.
    switch (param) {
      case ToolPlaneObject:
        return !picked;
      case ToolPickPlaneButton:
        return !linked() && !picked;
      case ToolResetPlaneButton:
        return !linked();
      default:
        break;
    }
  }
  switch (param) {
    case ToolPlaneMode: {
      if (!idle) return false;
      HView* view = Doc_CurrentView(doc);
      // Without a current view the plane mode stays enabled; only an axis view locks it.
      return view == nullptr || !IsAxisView(View_Projection(view));
    }
    case ToolPlaneObject:
      return !picked && idle && !surfaceMode;
    case ToolDragMode:
      // A break here skips the stage rule and lets the snap, extra and base rules decide.
      if (settings_->dragSettingsOnlyStored) break;
      return idle;
    case ToolModeButton:
      if (!settings_->hasModeButtons || settings_->modeButtonIgnoresStage) break;
      return idle;
    case ToolPresetSize:
      if (settings_->dragSettingsOnlyStored) break;
      return dragMode == DragModeCenter;
    case ToolPickPlaneButton:
      return !linked() && !picked && idle && !surfaceMode;
    case ToolResetPlaneButton:
      return !linked() && idle && !surfaceMode;
    case ToolClickMode:
      if (settings_->dragSettingsOnlyStored) break;
      return dragMode != DragModeCenter && idle;
    case ToolClickModeButton:
      if (!settings_->hasModeButtons) break;
      return dragMode != DragModeCenter && idle;
    case ToolAngleStep:
      // Some tools keep the angle step always editable; others need a free drag and, where the row
      // asks, long clicks.
      if (settings_->angleStepAlwaysEnabled) return true;
      return dragMode == DragModeFree &&
             (!settings_->angleStepNeedsLongClicks || IntOf(settings, ToolClickMode) == ClickModeLong);
    case ToolNamePlaneButton:
      return idle && !picked;
    default:
      break;
  }
  if (const std::optional<bool> snapRule = SnapAndGridEnabling(settings, param)) return *snapRule;
  // Only the first rule with this ID is applied; later rules for the same ID are never reached.
  for (const ExtraEnableRule& rule : settings_->extraEnabling) {
    if (rule.id != param) continue;
    switch (rule.when) {
      case ExtraEnableRule::When::FlagOff:
        return !IsOn(settings, rule.flag);
      case ExtraEnableRule::When::Idle:
        return idle;
      case ExtraEnableRule::When::IntNot:
        return IntOf(settings, rule.flag) != rule.value;
      // --- disc and relief ---
      case ExtraEnableRule::When::PresetShown:
        return PresetShown(settings);
      // --- end disc and relief ---
    }
  }
  return DescriptionToolData::IsToolParameterEnabled(doc, settings, id, data, itemDesc);
}

// ===== Parameter read and write =============================================

bool DragToolBase::ReadToolParameter(HDoc* doc, HSettings* settings, const HDescId* id, HVariant* data,
                                     int32_t& flags) {
  if (settings_ != nullptr && id != nullptr) {
    // The buttons have no value of their own to show.
    const int32_t param = Desc_FirstLevelId(id);
    // The buttons are marked handled so the base read does not try to show a value for them.
    if (param == settings_->setDefaultButton ||
        (settings_->hasModeButtons && (param == ToolModeButton || param == ToolClickModeButton)))
      flags |= ParamFlagHandled;
  }
  return DescriptionToolData::ReadToolParameter(doc, settings, id, data, flags);
}

bool DragToolBase::WriteParameterStep(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                                      int32_t& flags) {
  if (settings_ != nullptr && settings != nullptr && id != nullptr) {
    // The written value itself means nothing: a press flips from the state
    // that the last description build cached.
    const int32_t param = Desc_FirstLevelId(id);
    // The tool's own "Set As Default" button and the shared one, 2094.
    if (param == settings_->setDefaultButton || param == ToolSetAsDefaultButton) SaveDefaultsOnce(settings, false);
    switch (settings_->hasModeButtons ? param : 0) {
      case ToolModeButton:
        if (state_.ModeToggleState != 0) {
          Cfg_SetInt(settings, ToolDragMode, DragModeCenter);
          state_.ModeToggleState = 0;
        } else {
          Cfg_SetInt(settings, ToolDragMode, DragModeFree);
          state_.ModeToggleState = 1;
        }
        break;
      case ToolClickModeButton:
        // State 0 (long clicks shown) writes short clicks and caches 1; state 1 writes long clicks
        // and caches 0.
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
  // The base step always runs after the toggles, whichever ID was written.
  return ToolContractBase::WriteParameterStep(doc, settings, id, data, flags);
}

// ===== Anchors ==============================================================

bool DragToolBase::SelectAnchor(HSettings* settings, int32_t anchor) {
  // Turns every other anchor toggle off; the chosen one is left as it stands, not switched on
  // here.
  if (settings_ != nullptr && settings != nullptr)
    for (int32_t toggle : settings_->anchors)
      if (toggle != anchor) Cfg_SetBool(settings, toggle, false);
  if (settings_ != nullptr && settings != nullptr && settings_->extraAnchor != 0 && settings_->extraAnchor != anchor)
    Cfg_SetBool(settings, settings_->extraAnchor, false);
  // Recorded even when no traits row or settings container is available.
  state_.CurrentAnchor = anchor;
  return true;
}
