// The height dialog of the drag tools: layout, initial values and the two
// commands (a typed height, "Set").
#include "core/mvheightdialog.h"

#include <cmath>

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvdragtool.h"
#include "core/mvids.h"
#include "core/mvsolid.h"


namespace {

// Layout of the one row: group, margins, button, field.
constexpr int32_t kGroupLayoutFlags = 8;
constexpr int32_t kGroupColumns = 0;
constexpr int32_t kGroupRows = 1;
constexpr int32_t kGroupFlags = 0;
constexpr int32_t kMargin = 5;
constexpr int32_t kButtonLayoutFlags = 24;
constexpr int32_t kButtonWidth = 30;
constexpr int32_t kButtonHeight = 15;
constexpr int32_t kFieldLayoutFlags = 8;
constexpr int32_t kFieldWidth = 100;
constexpr int32_t kFieldHeight = 15;

// The field's range: any real height.
constexpr double kFieldMin = -1e18;
constexpr double kFieldMax = 1e18;
constexpr double kFieldStep = 1.0;

constexpr int32_t kDialogOffsetX = 100;
constexpr int32_t kDefaultSize = 0;
constexpr int32_t kNoSubId = 0;

/// value / divisor; a zero divisor scales by 1.
double Ratio(double value, double divisor) { return divisor == 0.0 ? 1.0 : value / divisor; }

}  // namespace

void SolidHeightDialog::Bind(ToolInteractionState& state, HeightDialogOwner& tool, ToolDialogReports& reports,
                             const HeightDialogRule& rule) {
  state_ = &state;
  tool_ = &tool;
  reports_ = &reports;
  rule_ = rule;
  footprint_ = state.DraggedSize;
  typedHeld_ = false;
}

bool SolidHeightDialog::Open(double mouseX, double mouseY) {
  return Dlg_Show(this, DialogKind_NonModal, owner_.identity.registration.pluginId,
                  static_cast<int32_t>(mouseX) + kDialogOffsetX, static_cast<int32_t>(mouseY), kDefaultSize,
                  kDefaultSize, kNoSubId);
}

void SolidHeightDialog::ShowHeight(double height) {
  Dlg_FillFloat(this, HeightValueField, height, kFieldMin, kFieldMax, kFieldStep, RealFormat);
}

bool SolidHeightDialog::BuildDialogLayout() { return LayoutHeightDialog(); }
bool SolidHeightDialog::InitDialogValues() { return InitHeightDialog(); }
bool SolidHeightDialog::OnDialogCommand(int32_t id, const HSettings*) { return ApplyHeightCommand(id); }
bool SolidHeightDialog::AskClose() { return false; }
void SolidHeightDialog::OnDestroyWindow() {}
bool SolidHeightDialog::IsOwnerToolAvailable() { return true; }

bool SolidHeightDialog::LayoutHeightDialog() { return LayoutHeightRow(this); }

// --- free polygon ---
bool LayoutHeightRow(GeDialog* dialog) {
  const hostapi::Text noTitle;
  Dlg_OpenGroup(dialog, HeightDialogGroup, kGroupLayoutFlags, kGroupColumns, kGroupRows, noTitle.get(), kGroupFlags,
                kDefaultSize, kDefaultSize);
  Dlg_GroupMargins(dialog, kMargin, kMargin, kMargin, kMargin);
  const hostapi::Text caption("Set");
  Dlg_PutButton(dialog, HeightSetButton, kButtonLayoutFlags, kButtonWidth, kButtonHeight, caption.get());
  Dlg_PutNumberField(dialog, HeightValueField, kFieldLayoutFlags, kFieldWidth, kFieldHeight);
  Dlg_CloseGroup(dialog);
  return true;
}

void FillHeightField(GeDialog* dialog, double height) {
  Dlg_FillFloat(dialog, HeightValueField, height, kFieldMin, kFieldMax, kFieldStep, RealFormat);
}

bool OpenHeightPopup(GeDialog* dialog, int32_t pluginId, double mouseX, double mouseY) {
  return Dlg_Show(dialog, DialogKind_NonModal, pluginId, static_cast<int32_t>(mouseX) + kDialogOffsetX,
                  static_cast<int32_t>(mouseY), kDefaultSize, kDefaultSize, kNoSubId);
}
// --- end free polygon ---

bool SolidHeightDialog::InitHeightDialog() {
  ShowHeight(0.0);
  return IsOwnerToolAvailable();
}

bool SolidHeightDialog::ApplyHeightCommand(int32_t gadgetId) {
  // Not bound: the dialog was never opened by its tool; nothing to change.
  if (state_ == nullptr || tool_ == nullptr || reports_ == nullptr) return true;
  // With no document there is no shape to change or make, and no settings
  // of the tool to read the drag mode or the object's values from: the
  // command is refused, and the popup and the height stage stay as they
  // are (the work plane's snapping included) until a document is back.
  HDoc* doc = Sys_GetCurrentDocument();
  HSettings* settings = doc != nullptr ? Doc_GetToolSettings(doc, owner_.identity.registration.pluginId) : nullptr;
  if (settings == nullptr) return false;
  // A height stage whose sequence the settings no longer choose is gone:
  // neither a typed height nor "Set" reaches it.
  if (tool_->RestartsForSettings(doc, settings)) return true;
  if (gadgetId == HeightValueField) {
    double h = 0.0;
    if (Dlg_ReadFloat(this, HeightValueField, &h)) {
      if (ApplyTypedHeight(h, settings)) {
        typedHeld_ = true;
        // The height is the tool's, and its update event draws it: a press
        // at the last hover's pixel makes what that draw shows.
        reports_->DialogValueEntered();
      } else if (std::isfinite(state_->DraggedSize.y)) {
        // Refused: the field shows the height the shape keeps.
        ShowHeight(state_->DraggedSize.y);
      }
    }
  } else if (gadgetId == HeightSetButton) {
    CreateNow(doc, settings);
  }
  return true;
}

bool SolidHeightDialog::ApplyTypedHeight(double h, const HSettings* settings) {
  // A negative height counts as its size; a value that is not a number
  // changes nothing.
  h = std::fabs(h);
  if (!std::isfinite(h)) return false;
  ToolInteractionState& s = *state_;
  // The typed height is the world plane's, carried: the points are taken
  // into the plane's coordinates (about its point nearest the origin), the
  // height is set there, where one plane unit is one unit, and the points
  // and the frame are carried back by the plane's frame. So the shape
  // stands h plane units above the base on any plane, along its normal on
  // a mirrored or skewed one too. The points keep their places within the
  // plane, so a shape keeps its footprint.
  const PlaneCarrier carrier(s.ToolPlane);
  const Vector3 base = carrier.In(s.BasePoint);
  const Vector3 top = carrier.In(s.HeightPoint);
  const Vector3 heightPoint = carrier.Out(Vector3{top.x, base.y + h, top.z});
  const Vector3 centre = carrier.In(s.ShapePosition);
  const Vector3 position = carrier.Out(Vector3{centre.x, base.y + rule_.centreFraction * h, centre.z});
  // A finite height can still put the top beyond the largest double: on a
  // plane scaled by 2, a typed 1e308 stands 2e308 above it. Such a height
  // changes nothing, as one that is no number.
  if (!mvgeo::Finite(heightPoint) || !mvgeo::Finite(position)) return false;
  s.HeightPoint = heightPoint;
  s.ShapePosition = position;

  bool scale = rule_.policy == HeightDialogPolicy::Scale;
  if (rule_.policy == HeightDialogPolicy::ScaleOrSize) {
    scale = Cfg_GetInt(settings, ToolDragMode, DragModeFree) == DragModeFree;
  }
  // The frame the preview shows and the height click makes.
  Matrix4x3 shown;
  // The plane's own axes, or after the long drag on a plane whose axes
  // differ in length or are sheared the dragged box's turned onto them: the footprint was
  // measured along the edge and across it, in units that the plane's own
  // axes do not have.
  const std::optional<Matrix4x3> boxOnPlane = tool_->DraggedBoxOnPlaneAxes(settings);
  if (scale) {
    // The fixed primitive stretched to the footprint and the typed height;
    // the scaled frame stays the dialog's, the work plane keeps its own.
    const Vector3 d = rule_.divisors;
    const Matrix4x3 stretch = MVTOOL().ScaleMatrixFromSize(
        Matrix4x3::Identity(), {Ratio(footprint_.x, d.x), Ratio(h, d.y), Ratio(footprint_.z, d.z)});
    if (boxOnPlane) {
      Matrix4x3 turned;
      frame_ = MultiplyMatrix(turned, *boxOnPlane, stretch);
    } else {
      frame_ = carrier.Out(stretch);
    }
    s.ShapeSize = rule_.size;
    shown = frame_;
  } else {
    const bool sized = rule_.policy == HeightDialogPolicy::ScaleOrSize;
    s.ShapeSize.y = sized ? rule_.sizedHeightPart * h : h;
    // A radius never exceeds half the typed height.
    if (sized && rule_.radiusAtMostHalfHeight && s.ShapeSize.x > h / 2) s.ShapeSize.x = h / 2;
    // "Set" makes the shape in the plane's own axes. The preview and the
    // height click keep the long drag's frame: its turn to the dragged
    // edge, and on a plane whose axes differ in length or are sheared its
    // frame from directions, so the box stays the dragged one, only its height typed.
    frame_ = boxOnPlane ? *boxOnPlane : carrier.Out(Matrix4x3::Identity());
    shown = tool_->DraggedBoxAxes(settings).value_or(frame_);
  }
  tool_->ConstrainTypedSize(s.ShapeSize);
  // The tool shows the shape as the height click makes it, and the typed
  // height as the shown height, which the next hover puts into the field
  // and the next draw into the live sizes. Where the frame stretches the
  // fixed primitive, the shown size is the stretched one: the footprint and
  // the typed height.
  s.ShapeFrame = shown;
  s.ShapeFrame.off = s.ShapePosition;
  s.DraggedSize = scale ? Vector3{footprint_.x, h, footprint_.z} : Vector3{s.ShapeSize.x, h, s.ShapeSize.z};
  Sys_PostUpdate(UpdateEventFlags);
  return true;
}

void SolidHeightDialog::CreateNow(HDoc* doc, HSettings* settings) {
  if (typedHeld_) {
    // The typed height as the field shows it, through the policy.
    double h = 0.0;
    if (Dlg_ReadFloat(this, HeightValueField, &h)) ApplyTypedHeight(h, settings);
    const ToolInteractionState& s = *state_;
    // Copies: creation must not see the tool's fields change under it.
    const Matrix4x3 frame = frame_;
    const Vector3 size = s.ShapeSize;
    const Vector3 position = s.ShapePosition;
    tool_->CreateFromHeightDialog(doc, settings, frame, size, position);
  } else {
    // Nothing typed: the shape of the last hover, as the height click makes
    // it. The field's value is not applied: it would pass through the
    // policy's clamps and unscaled frames, which the hover's shape has not.
    tool_->CreateHeightClickShape(doc, settings);
  }
  tool_->EndHeightStageFromDialog(doc, settings);
  Dlg_Hide(this);
}
