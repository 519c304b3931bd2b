// The free polygon tool's dialogs: the height popup (SetHeightDialog: the
// shared row of every height dialog, a typed height that moves the
// extrusion's top, and "Set", which only confirms: the tool finishes the
// solid at its next draw), then the arc, offset, snap settings and option
// dialogs (see mvfreepoly_dialogs.h).
#include <cmath>
#include <initializer_list>
#include <utility>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "freepoly/mvfreepoly.h"
#include "freepoly/mvfreepoly_dialogs.h"
#include "core/mvgeometry.h"
#include "core/mvheightdialog.h"
#include "core/mvids.h"
#include "core/mvpanelranges.h"

namespace {


}  // namespace

bool SetHeightDialog::Bind(const Matrix4x3& plane, std::function<Vector3()> base, Vector3* top, Vector3* cursor,
                           int32_t* changed, int32_t* confirmed) {
  dialogPlane_ = plane;
  baseTarget_ = std::move(base);
  topTarget_ = top;
  cursorTarget_ = cursor;
  changedTarget_ = changed;
  confirmedTarget_ = confirmed;
  measuredHeight_ =
      (baseTarget_ && top != nullptr) ? Local(plane, *top).y - Local(plane, baseTarget_()).y : 0.0;
  return true;
}

bool SetHeightDialog::ShowHeightValue(double height) {
  FillHeightField(this, height);
  return true;
}

bool SetHeightDialog::BuildDialogLayout() { return LayoutHeightRow(this); }

bool SetHeightDialog::InitDialogValues() {
  FillHeightField(this, measuredHeight_);
  return true;
}

bool SetHeightDialog::OnDialogCommand(int32_t id, const HSettings*) { return ApplyHeightCommand(id); }

bool SetHeightDialog::ApplyHeightCommand(int32_t gadget) {
  // Not bound: never opened by its tool; nothing to change.
  if (changedTarget_ == nullptr) return true;
  if (gadget == HeightValueField && baseTarget_ && topTarget_ != nullptr && cursorTarget_ != nullptr) {
    double h = 0.0;
    // A value that is not a finite number moves nothing, and neither does
    // one whose top is not a finite point (a typed 1e308 on a plane scaled
    // by 2 stands 2e308 high): the field shows the height kept.
    if (Dlg_ReadFloat(this, HeightValueField, &h) && std::isfinite(h)) {
      const Vector3 top = Local(dialogPlane_, *topTarget_);
      const double base = Local(dialogPlane_, baseTarget_()).y;
      const Vector3 raised = ApplyToPoint(dialogPlane_, {top.x, base + std::abs(h), top.z});
      if (mvgeo::Finite(raised)) {
        *topTarget_ = raised;
        *cursorTarget_ = *topTarget_;
        Sys_PostUpdate(UpdateEventFlags);
      } else if (std::isfinite(top.y - base)) {
        FillHeightField(this, top.y - base);
      }
    }
  } else if (gadget == HeightSetButton && confirmedTarget_ != nullptr) {
    *confirmedTarget_ = 1;
    Dlg_Hide(this);
  }
  *changedTarget_ = 1;
  return true;
}

// ============================================================================
// The arc, offset, snap settings and option dialogs.
// ============================================================================

namespace {

// Layout numbers.
constexpr int32_t kNoId = 0;
constexpr int32_t kOuterFlags = 8;
constexpr int32_t kInnerFlags = 56;
constexpr int32_t kNoGroupFlags = 0;
constexpr int32_t kMargin5 = 5;
constexpr int32_t kDividerA = 10;
constexpr int32_t kDividerB = 24;
constexpr int32_t kStaticStyle = 0;
constexpr int32_t kCustomMinSize = 0x80000;
constexpr int32_t kCustomFlags = 0;
constexpr int32_t kButtonBorder = 3;
constexpr int32_t BorderKey = hostapi::FourCC("brdr");
constexpr int32_t PopupKey = hostapi::FourCC("popu");

// Field ranges.
constexpr int32_t kIntMin = -2147483647 - 1;
constexpr int32_t kIntMax = 2147483647;
constexpr double kRealMin = -1e18;
constexpr double kRealMax = 1e18;
constexpr double kRealStep = 1.0;
constexpr double kPi = 3.141592653589793;

// Gadgets that are not tool settings.
constexpr int32_t OffsetLabel = 3139;
constexpr int32_t OffsetValueField = 3140;
constexpr int32_t OffsetFlipButton = 3141;
constexpr int32_t OffsetResetButton = 3142;
constexpr int32_t OffsetCloseButton = 2102;
constexpr int32_t SnapSubdivLabel = 3144;
/// "Subdiv:" lives in the tool settings only; nothing else reads it.
constexpr int32_t SnapSubdivision = 3145;

constexpr int32_t kFinishArc = 0;
constexpr int32_t kFinishOffsetClosed = 1;
/// The snap window's own subdivision field, which no panel shows.
constexpr int32_t kMinSubdivision = 2;

/// The picture buttons of the arc kinds: gadget, image file, the kind the
/// arc dialog writes (its third and fourth buttons are swapped against the
/// panel and the option dialog, which give 3136 kind 3 and 3137 kind 4).
struct ArcPicture {
  int32_t gadget;
  const char* file;
  int32_t arcDialogKind;
  int32_t optionKind;
};
constexpr ArcPicture kOptionArcButtons[] = {
    {ArcButtonClockwiseEnd, "ZT_ArcClockwise_EndPoint_last.tif", 1, 1},
    {ArcButtonClockwiseCenter, "ZT_ArcClockwise_CenterPoint_last.tif", 2, 2},
    {ArcButton3PointEnd, "ZT_Arc3Point_EndPoint_last.tif", 4, 3},
    {ArcButton3PointMid, "ZT_Arc3Point_MidPoint_last.tif", 3, 4},
};
/// The arc dialog's order: 3134, 3135, 3137, 3136.
constexpr int32_t kArcDialogOrder[] = {0, 1, 3, 2};

const ArcPicture* ArcPictureOf(int32_t gadget) {
  for (const ArcPicture& p : kOptionArcButtons)
    if (p.gadget == gadget) return &p;
  return nullptr;
}

bool ToolAvailable() { return FreePolyDialogSettings() != nullptr; }

void OpenGroup(GeDialog* d, int32_t flags, int32_t cols, int32_t rows) {
  const hostapi::Text noTitle;
  Dlg_OpenGroup(d, kNoId, flags, cols, rows, noTitle.get(), kNoGroupFlags, 0, 0);
}
void Divider(GeDialog* d) { Dlg_PutOp41(d, kDividerA, kDividerB); }
void Check(GeDialog* d, int32_t id, int32_t flags, int32_t h, const char* caption) {
  const hostapi::Text text(caption);
  Dlg_PutCheckBox(d, id, flags, 0, h, text.get());
}
void Static(GeDialog* d, int32_t id, const char* caption) {
  const hostapi::Text text(caption);
  Dlg_PutStaticText(d, id, kOuterFlags, 60, 10, text.get(), kStaticStyle);
}
void Popup(GeDialog* d, int32_t id, std::initializer_list<std::pair<int32_t, const char*>> entries) {
  Dlg_PutPopup(d, id, kInnerFlags, 0, 0);
  for (const auto& [value, label] : entries) {
    const hostapi::Text text(label);
    Dlg_AddPopupEntry(d, id, value, text.get());
  }
}
void SetTitle(GeDialog* d, const char* title) {
  const hostapi::Text text(title);
  Dlg_SetTitle(d, text.get());
}

/// A real into a field; a stored value that is not a finite number shows 0.
void FillReal(GeDialog* d, int32_t id, double v) {
  Dlg_FillFloat(d, id, std::isfinite(v) ? v : 0.0, kRealMin, kRealMax, kRealStep, RealFormat);
}
/// An integer into a field, with the range the panel gives the same ID
/// (the whole 32-bit range where the panel sets none).
void FillInt(GeDialog* d, int32_t id, int32_t v) {
  Dlg_FillInt(d, id, v, IntInPanelRange(id, kIntMin), IntInPanelRange(id, kIntMax), 1);
}
bool ReadBool(GeDialog* d, int32_t id) {
  bool v = false;
  Dlg_ReadBool(d, id, &v);
  return v;
}
int32_t ReadInt(GeDialog* d, int32_t id) {
  int32_t v = 0;
  Dlg_ReadInt(d, id, &v);
  return v;
}
/// The integer in a field, raised to `minimum` when below it (the field
/// then shows the raised value).
int32_t ReadIntAtLeast(GeDialog* d, int32_t id, int32_t minimum) {
  int32_t v = ReadInt(d, id);
  if (v < minimum) {
    v = minimum;
    FillInt(d, id, v);
  }
  return v;
}
/// The real in a field; false when it is not a finite number.
bool ReadReal(GeDialog* d, int32_t id, double& out) {
  out = 0.0;
  return Dlg_ReadFloat(d, id, &out) && std::isfinite(out);
}
/// The angle step's field is in degrees, its setting in radians. The
/// product comes first, so that every usual angle is the plain conversion,
/// to the last bit; past about 5.7e307 degrees that product
/// overflows, and the quotient comes first instead, which is finite for
/// every finite angle.
double RadiansFromDegrees(double degrees) {
  const double radians = degrees * kPi / 180.0;
  return std::isfinite(radians) ? radians : degrees / 180.0 * kPi;
}
double DegreesFromRadians(double radians) {
  const double degrees = radians * 180.0 / kPi;
  return std::isfinite(degrees) ? degrees : radians / kPi * 180.0;
}
double Unconverted(double v) { return v; }
/// The real a field gives a setting the panel also shows, brought into the
/// setting's unit by `toSetting`: the nearest the panel takes, which the
/// field then shows (through `toField`) where it is not what was typed. A
/// field that holds no finite number gives `stored` and shows it again, and
/// so does a typed value that is no finite number once converted, so that
/// no arithmetic on a huge value ever stores an infinity.
double KeptReal(GeDialog* d, int32_t id, double stored, double (*toSetting)(double) = Unconverted,
                double (*toField)(double) = Unconverted) {
  double typed = 0.0;
  const double converted = ReadReal(d, id, typed) ? toSetting(typed) : std::nan("");
  const double kept = std::isfinite(converted) ? RealInPanelRange(id, converted) : std::nan("");
  if (!std::isfinite(kept)) {
    FillReal(d, id, toField(stored));
    return stored;
  }
  if (kept != converted) FillReal(d, id, toField(kept));
  return kept;
}
/// The whole number a field gives a setting the panel also shows: the
/// nearest the panel takes for the ID, which the field then shows. A field
/// that holds no finite number gives `stored` and shows it again.
int32_t KeptInt(GeDialog* d, int32_t id, int32_t stored) {
  double typed = 0.0;
  const int32_t kept = ReadReal(d, id, typed) ? IntInPanelRange(id, typed) : stored;
  FillInt(d, id, kept);
  return kept;
}
/// The choice a popup gives a setting the panel also shows: only one of
/// the panel's choices is taken; anything else keeps `stored`, which the
/// popup shows again.
int32_t KeptChoice(GeDialog* d, int32_t id, int32_t stored) {
  const int32_t chosen = ReadInt(d, id);
  if (PanelTakes(id, chosen)) return chosen;
  FillInt(d, id, stored);
  return stored;
}

/// One bitmap-button gadget with its picture from the plugin's "res" folder
/// when the file is there.
void PictureButton(GeDialog* d, int32_t id, const char* file) {
  hostapi::Settings s;
  Cfg_SetInt(s.get(), DescCustomGuiKey, HostGui_BitmapButton);
  Cfg_SetInt(s.get(), BorderKey, kButtonBorder);
  Cfg_SetBool(s.get(), ButtonModeKey, true);
  Cfg_SetBool(s.get(), ToggleKey, false);
  Cfg_SetBool(s.get(), PopupKey, false);
  const hostapi::Text noName;
  void* gadget = Dlg_PutCustomGadget(d, id, HostGui_BitmapButton, noName.get(), kCustomFlags, kCustomMinSize,
                                     kCustomMinSize, s.get());
  hostapi::PathValue path;
  Path_PluginFolder(path.get());
  Path_Join(path.get(), "res");
  Path_Join(path.get(), file);
  if (gadget != nullptr && File_Exists(path.get(), false)) BmpButton_SetImage(gadget, path.get());
}

/// The snap-type popup value shown for the host's snap type (the same
/// reading of the host key that the settings pull uses).
int32_t SnapTypeFromHost(int32_t hostType) {
  switch (hostType) {
    case HostSnapTypeAuto: return SnapTypeAuto;
    case HostSnapType2D: return SnapType2D;
    default: return SnapType3D;
  }
}
int32_t HostSnapTypeFrom(int32_t toolType) {
  if (toolType == SnapType2D) return HostSnapType2D;
  if (toolType == SnapType3D) return HostSnapType3D;
  return HostSnapTypeAuto;
}

/// The snap-mode check boxes and the host snap mode each mirrors, in the
/// order the dialog fills them.
constexpr std::pair<int32_t, int32_t> kSnapModeBoxes[] = {
    {ToolSnapVertex, hostapi::SnapMode_Vertex},
    {ToolSnapEdge, hostapi::SnapMode_Edge},
    {ToolSnapPolygon, hostapi::SnapMode_Polygon},
    {ToolSnapMidpoint, hostapi::SnapMode_Midpoint},
    {ToolSnapGridPoint, hostapi::SnapMode_GridPoint},
    {ToolSnapGridLine, hostapi::SnapMode_GridLine},
    {ToolSnapSpline, hostapi::SnapMode_Spline},
    {ToolSnapAxis, hostapi::SnapMode_Axis},
    {ToolSnapPerpendicular, hostapi::SnapMode_Perpendicular},
    // Shown from the host's mode 431000005; a change writes the host's
    // snap settings instead (OnDialogCommand takes it before this table).
    {ToolQuantizeEnable, hostapi::SnapSetting_QuantizeEnable},
    {ToolSnapIntersection, hostapi::SnapMode_Intersection},
    {ToolSnapWorkplane, hostapi::SnapMode_Workplane},
    {ToolSnapGuide, hostapi::SnapMode_Guide},
    {ToolSnapDynamicGuide, hostapi::SnapMode_DynamicGuide},
};

}  // namespace

HSettings* FreePolyDialogSettings() {
  HDoc* doc = Sys_GetCurrentDocument();
  return doc != nullptr ? Doc_GetToolSettings(doc, PluginId_FreePolygon) : nullptr;
}

// ----- ZTarkDialog -----------------------------------------------------------

bool ZTarkDialog::BuildDialogLayout() {
  SetTitle(this, "Arc");
  OpenGroup(this, kOuterFlags, 0, 1);
  Dlg_GroupMargins(this, kMargin5, kMargin5, kMargin5, kMargin5);
  Dlg_GroupGaps(this, 10, 0);
  for (int32_t i : kArcDialogOrder) PictureButton(this, kOptionArcButtons[i].gadget, kOptionArcButtons[i].file);
  Dlg_CloseGroup(this);
  return true;
}

bool ZTarkDialog::InitDialogValues() { return ToolAvailable() && IsOwnerToolAvailable(); }

bool ZTarkDialog::OnDialogCommand(int32_t id, const HSettings*) {
  const ArcPicture* picture = ArcPictureOf(id);
  if (picture == nullptr) return true;
  if (HSettings* settings = FreePolyDialogSettings()) Cfg_SetInt(settings, ArcChoice, picture->arcDialogKind);
  ModalDlg_Finish(this, kFinishArc);
  return true;
}

bool ZTarkDialog::IsOwnerToolAvailable() { return ToolAvailable(); }

// ----- OffsetDialog ----------------------------------------------------------

namespace {

/// The setting of an offset axis, 0 for none.
int32_t OffsetSettingOf(int32_t axis) {
  switch (axis) {
    case 1: return OffsetX;
    case 2: return OffsetY;
    case 3: return OffsetZ;
    default: return 0;
  }
}

}  // namespace

bool OffsetDialog::BuildDialogLayout() {
  OpenGroup(this, kOuterFlags, 0, 1);
  Dlg_GroupMargins(this, kMargin5, kMargin5, kMargin5, kMargin5);
  const hostapi::Text empty;
  Dlg_PutStaticText(this, OffsetLabel, kOuterFlags, 15, 10, empty.get(), kStaticStyle);
  Dlg_PutNumberField(this, OffsetValueField, kOuterFlags, 100, 10);
  const hostapi::Text flip("F");
  Dlg_PutButton(this, OffsetFlipButton, kInnerFlags, 0, 5, flip.get());
  const hostapi::Text reset("R");
  Dlg_PutButton(this, OffsetResetButton, kInnerFlags, 0, 5, reset.get());
  // A way to close the entry besides the window's own close box.
  const hostapi::Text close("OK");
  Dlg_PutButton(this, OffsetCloseButton, kInnerFlags, 0, 5, close.get());
  Dlg_CloseGroup(this);
  return true;
}

bool OffsetDialog::InitDialogValues() {
  HSettings* settings = FreePolyDialogSettings();
  if (settings == nullptr) return false;
  const int32_t id = OffsetSettingOf(OffsetAxis);
  if (id == 0) return IsOwnerToolAvailable();
  const char* label = OffsetAxis == 1 ? "X:" : OffsetAxis == 2 ? "Y:" : "Z:";
  const hostapi::Text text(label);
  Dlg_FillText(this, OffsetLabel, text.get());
  FillReal(this, OffsetValueField, Cfg_GetFloat(settings, id, 0.0));
  return IsOwnerToolAvailable();
}

bool OffsetDialog::OnDialogCommand(int32_t id, const HSettings*) {
  const int32_t target = OffsetSettingOf(OffsetAxis);
  switch (id) {
    case OffsetValueField:
    case OffsetFlipButton: {
      HSettings* settings = FreePolyDialogSettings();
      if (settings == nullptr) return false;
      double v = 0.0;
      // A value that is not a number is not stored; the field shows the
      // stored one again.
      if (!ReadReal(this, OffsetValueField, v)) {
        if (target != 0) FillReal(this, OffsetValueField, Cfg_GetFloat(settings, target, 0.0));
        break;
      }
      if (id == OffsetFlipButton) {
        v = -v;
        FillReal(this, OffsetValueField, v);
      }
      if (target != 0) {
        const double kept = RealInPanelRange(target, v);
        if (kept != v) FillReal(this, OffsetValueField, kept);
        Cfg_SetFloat(settings, target, kept);
      }
      break;
    }
    case OffsetResetButton: {
      Dlg_FillInt(this, OffsetValueField, 0, kIntMin, kIntMax, 1);
      HSettings* settings = FreePolyDialogSettings();
      if (settings == nullptr) return false;
      if (target != 0) Cfg_SetFloat(settings, target, 0.0);
      break;
    }
    case OffsetCloseButton:
      ModalDlg_Finish(this, kFinishOffsetClosed);
      break;
    default:
      return true;
  }
  Sys_PostUpdate(UpdateEventFlags);
  return true;
}

bool OffsetDialog::IsOwnerToolAvailable() { return ToolAvailable(); }

// ----- SnapToolDialog --------------------------------------------------------

bool SnapToolDialog::BuildDialogLayout() {
  SetTitle(this, "Snap Setting");
  OpenGroup(this, kOuterFlags, 1, 0);
  Dlg_GroupMargins(this, kMargin5, kMargin5, kMargin5, kMargin5);
  Check(this, ToolSnapEnable, kInnerFlags, 10, "Enable Snapping");
  Divider(this);
  Popup(this, ToolSnapType, {{SnapTypeAuto, "Snap Auto"}, {SnapType3D, "Snap 3D"}, {SnapType2D, "Snap 2D"}});
  OpenGroup(this, kInnerFlags, 2, 0);
  Static(this, kNoId, "Radius:");
  Dlg_PutNumberField(this, ToolSnapRadius, kInnerFlags, 30, 0);
  Check(this, ToolSnapVisibleOnly, kInnerFlags, 10, "Visible Only");
  Dlg_CloseGroup(this);
  Check(this, ToolAutoWeld, kInnerFlags, 10, "Auto Weld");
  Divider(this);
  Check(this, ToolQuantizeEnable, kInnerFlags, 10, "Enable Quantizing");
  Divider(this);
  Check(this, ToolSnapVertex, kInnerFlags, 10, "Vertex");
  Check(this, ToolSnapEdge, kInnerFlags, 10, "Edge");
  Check(this, ToolSnapPolygon, kInnerFlags, 10, "Polygon");
  Check(this, ToolSnapSpline, kInnerFlags, 10, "Spline");
  Check(this, ToolSnapAxis, kInnerFlags, 10, "Axis");
  Check(this, ToolSnapIntersection, kInnerFlags, 10, "Intersection");
  Check(this, ToolSnapMidpoint, kInnerFlags, 10, "Midpoint");
  OpenGroup(this, kInnerFlags, 2, 0);
  Static(this, SnapSubdivLabel, "Subdiv:");
  Dlg_PutNumberField(this, SnapSubdivision, kInnerFlags, 30, 0);
  Dlg_CloseGroup(this);
  Divider(this);
  Check(this, ToolSnapWorkplane, kInnerFlags, 10, "Workplane");
  Check(this, ToolSnapGridPoint, kInnerFlags, 10, "Grid Point");
  Check(this, ToolSnapGridLine, kInnerFlags, 10, "Grid Line");
  Divider(this);
  Check(this, ToolSnapGuide, kInnerFlags, 10, "Guide Snap");
  Check(this, ToolSnapDynamicGuide, kInnerFlags, 10, "Dynamic Guide");
  Check(this, ToolSnapPerpendicular, kInnerFlags, 10, "Prependicular Snap");
  Dlg_CloseGroup(this);
  return true;
}

bool SnapToolDialog::InitDialogValues() {
  HSettings* settings = FreePolyDialogSettings();
  if (settings == nullptr) return false;
  HDoc* doc = Sys_GetCurrentDocument();
  hostapi::Settings host;
  Snap_CopySettings(doc, SnapSettingsOfDocument, host.get());
  Dlg_FillBool(this, ToolSnapEnable, Cfg_GetBool(host.get(), hostapi::SnapSetting_Enable, false));
  FillInt(this, ToolSnapType,
          SnapTypeFromHost(Cfg_GetInt(host.get(), hostapi::SnapSetting_SnapTypeMirror, HostSnapTypeAuto)));
  // The host's radius as the panel would take it (see PullSnapSettings).
  FillInt(this, ToolSnapRadius, SnapRadiusFromHost(Cfg_GetFloat(host.get(), hostapi::SnapSetting_Radius, std::nan(""))));
  for (const auto& [box, mode] : kSnapModeBoxes) Dlg_FillBool(this, box, Snap_ModeIsOn(doc, mode));
  FillInt(this, SnapSubdivision, Cfg_GetInt(settings, SnapSubdivision, 0));
  Dlg_FillBool(this, ToolAutoWeld, Cfg_GetBool(settings, ToolAutoWeld, false));
  Dlg_FillBool(this, ToolSnapVisibleOnly, Cfg_GetBool(settings, ToolSnapVisibleOnly, false));
  UpdateSnapEnabling();
  return IsOwnerToolAvailable();
}

bool SnapToolDialog::OnDialogCommand(int32_t id, const HSettings*) {
  HDoc* doc = Sys_GetCurrentDocument();
  HSettings* settings = FreePolyDialogSettings();
  if (doc == nullptr || settings == nullptr) return false;
  hostapi::Settings host;
  Snap_CopySettings(doc, SnapSettingsOfDocument, host.get());
  switch (id) {
    case ToolSnapEnable: {
      const bool on = ReadBool(this, id);
      Cfg_SetBool(settings, id, on);
      Cfg_SetBool(host.get(), hostapi::SnapSetting_Enable, on);
      break;
    }
    case ToolSnapType: {
      const int32_t type = KeptChoice(this, id, Cfg_GetInt(settings, id, SnapTypeAuto));
      Cfg_SetInt(settings, id, type);
      Cfg_SetInt(host.get(), hostapi::SnapSetting_SnapType, HostSnapTypeFrom(type));
      break;
    }
    case ToolSnapRadius: {
      Cfg_SetInt(settings, id, KeptInt(this, id, Cfg_GetInt(settings, id, 0)));
      break;
    }
    case ToolSnapVisibleOnly:
    case ToolAutoWeld:
      Cfg_SetBool(settings, id, ReadBool(this, id));
      break;
    case ToolQuantizeEnable: {
      const bool on = ReadBool(this, id);
      Cfg_SetBool(settings, id, on);
      Cfg_SetBool(host.get(), hostapi::SnapSetting_QuantizeEnable, on);
      break;
    }
    case SnapSubdivision: {
      Cfg_SetInt(settings, id, ReadIntAtLeast(this, id, kMinSubdivision));
      break;
    }
    default:
      for (const auto& [box, mode] : kSnapModeBoxes)
        if (box == id) {
          const bool on = ReadBool(this, id);
          Cfg_SetBool(settings, id, on);
          Snap_SwitchMode(on, doc, mode);
        }
      break;
  }
  Snap_StoreSettings(doc, host.get(), SnapSettingsOfDocument);
  Sys_PostUpdate(UpdateEventFlags);
  if (SnapDirtyTarget != nullptr) *SnapDirtyTarget = 1;
  UpdateSnapEnabling();
  return true;
}

bool SnapToolDialog::IsOwnerToolAvailable() { return ToolAvailable(); }

void SnapToolDialog::UpdateSnapEnabling() {
  const bool e = ReadBool(this, ToolSnapEnable);
  for (int32_t id : {ToolSnapVertex, ToolSnapEdge, ToolSnapPolygon, ToolSnapSpline, ToolSnapAxis,
                     ToolSnapIntersection, ToolSnapWorkplane, ToolSnapGuide, SnapSubdivision, SnapSubdivLabel})
    Dlg_GadgetCall32(this, id, e);
  const bool grid = e && ReadBool(this, ToolSnapWorkplane);
  Dlg_GadgetCall32(this, ToolSnapGridPoint, grid);
  Dlg_GadgetCall32(this, ToolSnapGridLine, grid);
  const bool guide = e && ReadBool(this, ToolSnapGuide);
  Dlg_GadgetCall32(this, ToolSnapDynamicGuide, guide);
  Dlg_GadgetCall32(this, ToolSnapPerpendicular, guide);
  Dlg_GadgetCall32(this, ToolSnapMidpoint,
                   e && (ReadBool(this, ToolSnapEdge) || ReadBool(this, ToolSnapPolygon) ||
                         ReadBool(this, ToolSnapSpline)));
}

// ----- OptionToolDialog ------------------------------------------------------

bool OptionToolDialog::BuildDialogLayout() {
  SetTitle(this, "Option");
  OpenGroup(this, kOuterFlags, 1, 0);
  Dlg_GroupMargins(this, kMargin5, kMargin5, kMargin5, kMargin5);
  const auto field = [this](int32_t id) {
    Dlg_PutNumberField(this, id, kInnerFlags, 30, 0);
    Dlg_CloseGroup(this);
  };
  OpenGroup(this, kInnerFlags, 2, 0);
  Static(this, kNoId, "Type:");
  Popup(this, ShapeType, {{ShapeTypeSolid, "Solid"}, {ShapeTypePlane, "Plane"}});
  Dlg_CloseGroup(this);
  OpenGroup(this, kInnerFlags, 2, 0);
  Static(this, kNoId, "Mode:");
  Popup(this, PolygonMode, {{PolygonModePlane, "Polygon Plane"}, {PolygonModeOutline, "Outline"}});
  Dlg_CloseGroup(this);
  Divider(this);
  OpenGroup(this, kInnerFlags, 2, 0);
  Static(this, kNoId, "Width:");
  field(StripWidth);
  Popup(this, WidthAlign, {{WidthAlignCenter, "Centere"}, {WidthAlignRight, "Right"}, {WidthAlignLeft, "Left"}});
  Divider(this);
  OpenGroup(this, kInnerFlags, 2, 0);
  Check(this, DistanceEnable, kInnerFlags, 10, "Distance:");
  field(DistanceValue);
  OpenGroup(this, kInnerFlags, 2, 0);
  Check(this, AngleEnable, kInnerFlags, 10, "Angle:");
  field(AngleValue);
  Popup(this, AngleReference, {{AngleReferenceGlobal, "Global"}, {AngleReferenceLocal, "Local"}});
  Divider(this);
  // The four arc kinds, and "Arc" for the arc dialog with the same choice.
  OpenGroup(this, kInnerFlags, 5, 0);
  for (const ArcPicture& p : kOptionArcButtons) PictureButton(this, p.gadget, p.file);
  const hostapi::Text arc("Arc");
  Dlg_PutButton(this, ArcDialogButton, kInnerFlags, 0, 10, arc.get());
  Dlg_CloseGroup(this);
  OpenGroup(this, kInnerFlags, 2, 0);
  Static(this, kNoId, "Arc Subdiv:");
  field(ArcSubdivision);
  Check(this, ArcReverse, kInnerFlags, 10, "Arc Revers");
  Dlg_CloseGroup(this);
  return true;
}

bool OptionToolDialog::InitDialogValues() {
  HSettings* settings = FreePolyDialogSettings();
  if (settings == nullptr) return false;
  FillInt(this, ShapeType, Cfg_GetInt(settings, ShapeType, ShapeTypeSolid));
  FillInt(this, PolygonMode, Cfg_GetInt(settings, PolygonMode, PolygonModePlane));
  FillReal(this, StripWidth, Cfg_GetFloat(settings, StripWidth, 0.0));
  FillInt(this, WidthAlign, Cfg_GetInt(settings, WidthAlign, WidthAlignCenter));
  Dlg_FillBool(this, DistanceEnable, Cfg_GetBool(settings, DistanceEnable, false));
  FillReal(this, DistanceValue, Cfg_GetFloat(settings, DistanceValue, 0.0));
  Dlg_FillBool(this, AngleEnable, Cfg_GetBool(settings, AngleEnable, false));
  FillReal(this, AngleValue, DegreesFromRadians(Cfg_GetFloat(settings, AngleValue, 0.0)));
  FillInt(this, AngleReference, Cfg_GetInt(settings, AngleReference, AngleReferenceGlobal));
  FillInt(this, ArcSubdivision, Cfg_GetInt(settings, ArcSubdivision, 0));
  Dlg_FillBool(this, ArcReverse, Cfg_GetBool(settings, ArcReverse, false));
  UpdateOptionEnabling();
  return IsOwnerToolAvailable();
}

bool OptionToolDialog::OnDialogCommand(int32_t id, const HSettings*) {
  HSettings* settings = FreePolyDialogSettings();
  if (settings == nullptr) return false;
  switch (id) {
    case ShapeType:
    case PolygonMode:
    case WidthAlign:
    case AngleReference:
      Cfg_SetInt(settings, id, KeptChoice(this, id, Cfg_GetInt(settings, id, 0)));
      break;
    case DistanceEnable:
    case AngleEnable:
    case ArcReverse:
      Cfg_SetBool(settings, id, ReadBool(this, id));
      break;
    case StripWidth:
    case DistanceValue:
      Cfg_SetFloat(settings, id, KeptReal(this, id, Cfg_GetFloat(settings, id, 0.0)));
      break;
    case AngleValue:
      // The panel holds the step in radians; its range is in radians too.
      Cfg_SetFloat(settings, id,
                   KeptReal(this, id, Cfg_GetFloat(settings, id, 0.0), RadiansFromDegrees, DegreesFromRadians));
      break;
    case ArcSubdivision: {
      Cfg_SetInt(settings, id, KeptInt(this, id, Cfg_GetInt(settings, id, 0)));
      break;
    }
    case ArcDialogButton:
      if (DrawStageCopy == 4) {
        ModalDlg_Run(&OptionArcDialog, -1, -1, 0, 0);
        const int32_t choice = Cfg_GetInt(settings, ArcChoice, 0);
        // A stored choice outside the four kinds enters no arc.
        if (ArcTypeTarget != nullptr) *ArcTypeTarget = choice >= 1 && choice <= 4 ? choice : 0;
        Dlg_Hide(this);
      }
      break;
    default:
      if (const ArcPicture* p = ArcPictureOf(id)) {
        if (ArcTypeTarget != nullptr) *ArcTypeTarget = p->optionKind;
        Dlg_Hide(this);
      }
      break;
  }
  UpdateOptionEnabling();
  Sys_PostUpdate(UpdateEventFlags);
  return true;
}

bool OptionToolDialog::IsOwnerToolAvailable() { return ToolAvailable(); }

bool OptionToolDialog::UpdateOptionEnabling() {
  const bool outline = ReadInt(this, PolygonMode) != PolygonModePlane;
  Dlg_GadgetCall32(this, StripWidth, outline);
  Dlg_GadgetCall32(this, WidthAlign, outline);
  Dlg_GadgetCall32(this, PolygonMode, DrawStageCopy == 0);
  for (int32_t id : {ArcButtonClockwiseEnd, ArcButtonClockwiseCenter, ArcButton3PointEnd, ArcButton3PointMid,
                     ArcDialogButton})
    Dlg_GadgetCall32(this, id, DrawStageCopy == 4);
  return true;
}
