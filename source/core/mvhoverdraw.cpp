// The hover and the draw of the solid drag tools: between clicks the hover
// snaps the cursor, moves the point of the current stage and rebuilds the
// shape; the draw paints the snap feedback, the rubber bands and handles,
// the preview primitive, the live sizes and the edge-angle label.
//
// Index
//   1. Small drawing helpers
//   2. HoverStep and its stages
//   3. DrawStep, the stage drawing and the common tail
//   4. Previews
//
// Hover dispatch (hold: qualifier 4 holds the preview, see ReadQualifiers):
//
//  sequence          | hold | ClickState | hover
//  ------------------+------+------------+----------------------------------
//  ShortFree         | off  | 0 / 1 / 2  | snap only / footprint / height
//  LongFree          | off  | 0 / 1 / 2 / 3 | snap only / first edge / depth / height (long form)
//  Centre            | off  | 0 / 1 / 2  | snap only / radius / height
//  Preset            | any  | 0          | snap only
//  PresetPickHeight  | off  | 0 / 2      | snap only / picked height
//  anything else     |      |            | nothing but the redraw
#include <cmath>
#include <numbers>

#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "core/mvgeometry.h"
#include "core/mvdrawkit.h"
#include "core/mvsolid.h"

using namespace solidgeo;

// ===== 1. Small drawing helpers =============================================

namespace {

constexpr Vector3 kGreen{0.0, 1.0, 0.0};
constexpr Vector3 kRed{1.0, 0.0, 0.0};
constexpr Vector3 kCyan{0.0, 1.0, 1.0};
constexpr Vector3 kBlue{0.0, 0.0, 1.0};
constexpr Vector3 kYellow{1.0, 1.0, 0.0};
/// The see-through preview is tinted light cyan, the solid one green.
constexpr Vector3 kSeeThroughTint{0.5, 1.0, 1.0};
constexpr int32_t kLineFlags = 0;
constexpr int32_t kHandleFlags = 0;
/// Drawing parameter 2 while a polygon preview draws, and otherwise.
constexpr int32_t kLineModePreview = 0;
constexpr int32_t kLineModeNormal = 2;
constexpr int32_t kDrawParamLineWidth = 1000;
constexpr int32_t kDrawParamLineMode = 2;
/// Line width of the drag box.
constexpr double kDragBoxLineWidth = 0.5;
constexpr int32_t kDrawFlagsNeedTool = 2;
constexpr int32_t kDrawAnswerDone = 3;
constexpr double kPreviewDetail = 1.0;
constexpr int32_t kMeshBuildFlags = 0;
/// The angle label stands this many pixels above the snapped point.
constexpr double kAngleLabelRaise = 40.0;

using drawkit::Pen;

void Handle(HView* view, const Vector3& p, const Vector3& rgb) {
  Pen(view, rgb);
  View_DrawHandle(view, ToHost(p), HandleKind_Point, kHandleFlags);
}

void Line(HView* view, const Vector3& a, const Vector3& b, const Vector3& rgb) {
  Pen(view, rgb);
  View_DrawLine(view, ToHost(a), ToHost(b), kLineFlags);
}

/// A real as the live size fields and the angle label show it: free
/// digits, no exponent, fill character '0'.
hostapi::Text NumberText(double value) {
  constexpr int32_t kFreeDigits = -1;
  constexpr int32_t kFillZero = '0';
  hostapi::Text text;
  Txt_FromFloat(value, kFreeDigits, kFreeDigits, false, kFillZero, text.get());
  return text;
}

void Append(hostapi::Text& text, const hostapi::Text& more) { Txt_Insert(text.get(), text.length(), more.get()); }

}  // namespace

// ===== 2. HoverStep =========================================================

bool DragSolidBase::HoverStep(HDoc* doc, HSettings* settings, HView* view, double x, double y,
                              HSettings* info) {
  // A sequence whose settings changed under it restarts: this hover is
  // the idle hover of the sequence they choose now. (A press restarts
  // before it gets here, and then makes nothing.)
  RestartChangedSequence(doc, settings);
  if (info != nullptr) {
    hostapi::Text status;
    Res_Text(StrToolStatus, status.get());
    Cfg_SetText(info, hostapi::CursorInfoTextKey, status.get());
  }
  const bool hold = ReadQualifiers(settings, x, y);
  presetAtDragBox_ = false;
  if (!EnsureSnapEngine(doc, view)) return false;

  const ClickSequence sequence = ChooseSequence(settings);
  const int32_t stage = state_.ClickState;
  const bool modeFirst = solid_.family == SolidCycleFamily::ModeFirst;
  if (stage == ClickIdle) {
    TakeIdlePoint(doc, settings, view, x, y, hold);
  } else if (!hold) {
    const MVTOOL core;
    const Matrix4x3 r = Rotation(state_.ToolPlane);
    switch (sequence) {
      case ClickSequence::ShortFree:
      case ClickSequence::Centre:
        if (stage == ClickFirstPointTaken) {
          // The ClickModeFirst tools snap the angle of the radius too.
          const Vector3 e =
              HoverSnapFromBase(doc, settings, view, x, y, sequence == ClickSequence::ShortFree || !modeFirst);
          if (!Finite(e)) break;
          state_.SnappedPoint = e;
          // The extent stays at the height of the base.
          const Vector3 le = Local(r, e);
          const Vector3 lb = Local(r, state_.BasePoint);
          state_.ExtentPoint = ApplyToPoint(r, {le.x, lb.y, le.z});
          const Vector3 d = Local(r, state_.ExtentPoint) - lb;
          if (sequence == ClickSequence::ShortFree) {
            BuildShapeFrame(Abs({d.x, 0.0, d.z}), Midpoint(state_.BasePoint, state_.ExtentPoint), settings);
          } else {
            const double radius = VectorLength(Vector3{d.x, 0.0, d.z});
            BuildShapeFrame({2 * radius, 0.0, 2 * radius}, state_.BasePoint, settings);
          }
          state_.ShapeValid = 1;
        } else if (stage == ClickFootprintTaken &&
                   // A flat tool's stage 2 is the disc's inner radius only.
                   (!solid_.flatOnPlane || FlatCentreTakesSecondRadius(settings))) {
          const bool measured = sequence == ClickSequence::Centre
                                    ? HoverCentreSecondStage(doc, settings, view, x, y, info)
                                    : HoverHeightStage(doc, settings, view, x, y, info, HeightForm::ShortSequence);
          if (!measured) return false;
        }
        break;
      case ClickSequence::LongFree:
        if (stage == ClickFirstPointTaken) {
          const Vector3 e = HoverSnapFromBase(doc, settings, view, x, y);
          if (!Finite(e)) break;
          // The first edge lies in the plane of the base (the full plane,
          // offset included); no shape yet.
          const Matrix4x3 plane = MeasuredPlane();
          const Vector3 le = Local(plane, e);
          const Vector3 lb = Local(plane, state_.BasePoint);
          state_.EdgePoint = ApplyToPoint(plane, {le.x, lb.y, le.z});
          state_.SnappedPoint = state_.EdgePoint;
        } else if (stage == ClickFootprintTaken) {
          const Vector3 e =
              HoverSnap(doc, settings, view, x, y, ConstraintThroughPoint, state_.PlanePick.PlanePickActive);
          if (!Finite(e)) break;
          state_.ExtentPoint = state_.SnappedPoint = e;
          Vector3 size;
          Vector3 centre;
          // Qualifier 2 squares the rectangle on the first edge (free drag
          // only: a centre drag never measures a rectangle).
          // On a plane whose axes differ in length or are sheared the
          // rectangle is squared in the world, in the frame the box is built in
          // (LongDragFrame): squared in the plane's coordinates it would be
          // a sheared one.
          if (state_.AngleSnapRequested != 0 && DragMode(settings) == DragModeFree) {
            state_.EdgePoint = state_.SavedEdgePoint;
            core.MeasureRectangle(size, state_.ExtentPoint, state_.BasePoint, state_.SavedEdgePoint,
                                  LongDragOnPlaneItself(state_.ToolPlane)
                                      ? LongDragFrame(state_.ToolPlane, state_.BasePoint, state_.SavedEdgePoint)
                                      : MeasuredPlane(),
                                  centre);
          } else {
            core.MeasureAlongLine(size, state_.ExtentPoint, state_.BasePoint, state_.EdgePoint, MeasuredPlane(),
                                  centre, state_.EdgeDirection);
          }
          BuildShapeFrame(Abs(size), centre, settings);
          state_.ShapeValid = 1;
        } else if (stage == ClickDepthTaken) {
          if (!HoverHeightStage(doc, settings, view, x, y, info, HeightForm::LongSequence)) return false;
        }
        break;
      case ClickSequence::PresetPickHeight:
        if (stage == ClickFootprintTaken &&
            !HoverHeightStage(doc, settings, view, x, y, info, HeightForm::PickedHeight)) {
          return false;
        }
        break;
      case ClickSequence::Line:
        if (stage == ClickFirstPointTaken) {
          const Vector3 e = HoverSnapFromBase(doc, settings, view, x, y);
          if (Finite(e)) state_.ExtentPoint = state_.SnappedPoint = e;
          FollowHoveredLine(settings);
        }
        break;
      case ClickSequence::Preset:
      case ClickSequence::FreeNoClickMode:
        break;
    }
  }
  // A shape whose preview cannot be made ends the sequence now rather than
  // in the draw this hover asks for (ShapePreviewMakeable).
  if (state_.ClickState != ClickIdle && StageShapeBuilt() && !ShapePreviewMakeable(doc, settings)) {
    ResetToolState();
    return true;
  }
  // The popup's field gives the height the shape has now: the one this
  // hover measured, or the typed one that a held hover keeps.
  if (Dlg_IsShown(&heightDialog_)) heightDialog_.ShowHeight(state_.DraggedSize.y);
  return true;
}

bool DragSolidBase::ShapePreviewMakeable(HDoc*, const HSettings*) { return true; }

bool DragSolidBase::ReadQualifiers(const HSettings* settings, double x, double y) {
  hostapi::Settings channel;
  Sys_SampleInputChannel(hostapi::KeyboardDevice, hostapi::InputQualifierKey, channel.get());
  const int32_t q = Cfg_GetInt(channel.get(), hostapi::InputQualifierKey, 0);
  state_.CombineRequested = 0;
  state_.AngleSnapRequested = 0;
  bool hold = false;
  // By equality: several keys together request nothing.
  switch (q) {
    case QualifierCombine:
      // --- disc and relief ---
      state_.CombineRequested = solid_.combines ? 1 : 0;
      // --- end disc and relief ---
      break;
    case QualifierAngleSnap:
      state_.AngleSnapRequested = 1;
      break;
    case QualifierHeightDialog: {
      hold = DragMode(settings) == DragModeCenter && Cfg_GetBool(settings, ToolPresetSize, false);
      // A tool without the typed-height popup only holds the preset.
      if (!traits_.hasHeightDialog || !IsAtHeightStage(settings)) break;
      if (!Dlg_IsShown(&heightDialog_)) {
        heightDialog_.Bind(state_, *this, DialogRule(settings));
        heightDialog_.Open(x, y);
      }
      hold = true;
      break;
    }
    default:
      break;
  }
  return hold;
}

Vector3 DragSolidBase::HoverSnapFromBase(HDoc* doc, const HSettings* settings, HView* view, double x, double y,
                                         bool snapAngle) {
  Vector3 e = HoverSnap(doc, settings, view, x, y, ConstraintThroughPoint, 0);
  if (!Finite(e) || !snapAngle) return e;
  if (const double step = AngleSnapStep(settings); step != 0.0) {
    e = MVTOOL().SnapAngle(e, state_.BasePoint, step, Carrier());
  }
  return e;
}

Vector3 DragSolidBase::HoverSnap(HDoc* doc, const HSettings* settings, HView* view, double x, double y,
                                 int32_t constraint, int32_t pickFlag) {
  return MVTOOL().SnapCursorPoint(doc, settings, view, state_.SnapEngine, x, y, state_.ToolPlane,
                                  state_.LastSnapMode, constraint, state_.BasePoint, state_.ExtentPoint,
                                  state_.FootprintNormal, pickFlag, state_.SnapPlane, state_.SnappedMouseX,
                                  state_.SnappedMouseY);
}

bool DragSolidBase::HoverHeightStage(HDoc* doc, HSettings* settings, HView* view, double x, double y,
                                     HSettings* info, HeightForm form) {
  if (info != nullptr) Cfg_SetInt(info, hostapi::CursorInfoCursorKey, CursorInfo_CrossCursor);
  if (doc == nullptr) {
    ResetToolState();
    return false;
  }
  const MVTOOL core;
  Vector3 size;
  Vector3 centre;
  Vector3 height = state_.HeightPoint;
  int32_t below = state_.BelowPlaneFlag;
  if (!core.BaseRectangleFromDrag(doc, settings, view, state_.SnapEngine, x, y, size, centre, state_.BasePoint,
                                  state_.ExtentPoint, height, MeasuredPlane(), state_.LastSnapMode,
                                  state_.ClickState, state_.FootprintNormal, below, state_.SnapPlane,
                                  state_.SnappedMouseX, state_.SnappedMouseY)) {
    ResetToolState();
    return false;
  }
  // A cursor that did not project leaves the shape as it was.
  if (!Finite(height) || !Finite(size) || !Finite(centre)) return true;
  state_.HeightPoint = height;
  state_.BelowPlaneFlag = below;
  // A measured height replaces a typed one: "Set" makes this shape now.
  heightDialog_.ReleaseTypedHeight();
  state_.SnappedPoint = state_.HeightPoint;
  if (form == HeightForm::LongSequence) {
    size.x = PlanarDistance(state_.ToolPlane, state_.EdgePoint, state_.ExtentPoint);
    size.z = PlanarDistance(state_.ToolPlane, state_.BasePoint, state_.EdgePoint);
  }
  if (Cfg_GetBool(settings, ToolSnapWorkplane, false) &&
      (Cfg_GetBool(settings, ToolSnapGridLine, false) || Cfg_GetBool(settings, ToolSnapGridPoint, false))) {
    core.QuantizeHeight(settings, state_.BasePoint, state_.HeightPoint, centre, size, state_.ToolPlane);
  }
  if (form == HeightForm::PickedHeight) return BuildPickedHeight(size, centre, settings);
  if (CentreOnBase(settings)) {
    // The middle of a half shape's flat face: at the height of the base.
    const Matrix4x3 r = Rotation(state_.ToolPlane);
    const Vector3 c = Local(r, centre);
    centre = ApplyToPoint(r, {c.x, Local(r, state_.BasePoint).y, c.z});
  }
  BuildShapeFrame(size, centre, settings);
  return true;
}

// --- figure and instance ---
bool DragSolidBase::HoverCentreSecondStage(HDoc* doc, HSettings* settings, HView* view, double x, double y,
                                           HSettings* info) {
  return HoverHeightStage(doc, settings, view, x, y, info, HeightForm::ShortSequence);
}
// --- end figure and instance ---

bool DragSolidBase::BuildPickedHeight(Vector3 size, const Vector3& centre, const HSettings* settings) {
  const PresetShape preset = Preset(settings);
  size = {preset.pickStart.x, size.y, preset.pickStart.z};
  // The measured centre shifted by the anchor, then turned about the base
  // by the preset angle.
  const Matrix4x3 r = Rotation(state_.ToolPlane);
  Vector3 c = Local(r, centre);
  const Vector3 b = Local(r, state_.BasePoint);
  if (!ComputeAnchorOffset(settings, preset.footprintW, preset.footprintD, c)) {
    ResetToolState();
    return false;
  }
  // --- special solids ---
  if (size.y < preset.pickMinHeight) {
    // Raised to its minimum the shape still stands on the base (hangs from
    // it when dragged below the plane): its centre at half the height used.
    size.y = preset.pickMinHeight;
    c.y = b.y + (c.y < b.y ? -size.y : size.y) / 2;
  }
  // --- end special solids ---
  c = b + ApplyToDirection(AxisYRotation(Cfg_GetFloat(settings, solid_.presetAngleId, 0.0)), c - b);
  BuildShapeFrame(size, ApplyToPoint(r, c), settings);
  return true;
}

HeightDialogRule DragSolidBase::DialogRule(const HSettings* settings) const {
  HeightDialogRule rule = solid_.dialog;
  if (CentreOnBase(settings)) {
    rule.divisors.y /= 2;
    rule.centreFraction = 0.0;
  }
  return rule;
}

void DragSolidBase::FollowHoveredLine(HSettings*) {}

// ===== 3. DrawStep ===========================================================

int32_t DragSolidBase::DrawStep(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void* thread,
                                int32_t flags) {
  // Settings changed since the last hover (through the panel, by a script
  // or the host) may have chosen another sequence: it restarts here, so the
  // view shows what the next click makes, not the dropped stage. The draw
  // has no pixel of its own: with no hover since the last press it shows
  // the idle point at the pointer's last pixel, which a press does not keep.
  // Both stay in the draw rather than in the hover and press entry steps,
  // which run them too: a script or the host writes settings with no event
  // to the tool but the draw that follows, and after a press that ends a
  // shape the draw is the first event to show the idle stage, before any
  // hover took it. Neither changes what a hover took: the restart happens
  // only when the settings choose another sequence than the running one
  // (which a hover restarts first too), and the idle point is written only
  // while no hover took the idle stage (HoverTookIdlePoint), so a press
  // that the witness lets act on its hover finds what the hover took.
  if ((flags & kDrawFlagsNeedTool) != 0 && view != nullptr) FollowSettingsAtLastPointer(doc, settings, view);
  return DrawTool(doc, settings, view, ctx, thread, flags);
}

int32_t DragSolidBase::DrawTool(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void*,
                                int32_t flags) {
  if ((flags & kDrawFlagsNeedTool) == 0 || view == nullptr) return 0;
  if (doc != nullptr) {
    MVTOOL().DrawSnapFeedback(doc, view, ctx, settings, state_.ToolPlane, state_.SnappedPoint,
                              state_.PlanePick.PlanePicked, state_.LastSnapMode, state_.PlanePick.PlanePickActive,
                              state_.SnapPlane, state_.SnappedMouseX, state_.SnappedMouseY);
  }
  UseHelperTransform(view, ctx);
  SetViewDrawReal(view, kDrawParamLineWidth, solid_.drawLineWidth);
  SetViewDrawInt(view, kDrawParamLineMode, kLineModeNormal);
  View_Call24(view, 0);

  // A typed height has set the shown size already (with the height the
  // shape has, which ShapeSize need not hold: a stretched primitive keeps
  // its fixed size); the live sizes show it from this draw on.
  state_.HeightDialogChanged = 0;
  if (settings != nullptr && solid_.writesLiveSize) {
    Cfg_SetText(settings, ToolLiveSizeX, NumberText(state_.DraggedSize.x).get());
    Cfg_SetText(settings, ToolLiveSizeY, NumberText(state_.DraggedSize.y).get());
    Cfg_SetText(settings, ToolLiveSizeZ, NumberText(state_.DraggedSize.z).get());
  }

  bool refused = false;
  // A two-click centre drag with the preset size shows the preset whatever
  // the click mode says.
  const ClickSequence drawn =
      TwoClickCentreDrag(settings) && PresetOn(settings) ? ClickSequence::Preset : ChooseSequence(settings);
  DrawStage(doc, view, settings, ctx, drawn, refused);
  if (refused) return 0;
  DrawCommonTail(view, settings);
  return kDrawAnswerDone;
}

void DragSolidBase::DrawStage(HDoc* doc, HView* view, const HSettings* settings, HDrawCtx* ctx,
                              ClickSequence sequence, bool& refused) {
  UseHelperTransform(view, ctx);
  const ToolInteractionState& s = state_;
  // v: the top of the height band above the extent point, measured about
  // the plane's point nearest the origin as every other step is, so the band
  // stays on its points however far along the plane its object's origin lies.
  const PlaneCarrier bandCarrier(s.ToolPlane);
  const Matrix4x3& band = bandCarrier.about();
  const Vector3 le = Local(band, s.ExtentPoint);
  const Vector3 v = ApplyToPoint(band, {le.x, Local(band, s.HeightPoint).y, le.z});
  const auto preview = [&] {
    if (s.ClickState != ClickIdle) {
      DrawShapePreview(doc, view, settings, ctx, s.ShapeFrame, s.ShapePosition, s.ShapeSize);
    }
  };
  const auto previewIfValid = [&] {
    if (StageShapeBuilt() && BuiltShapeFinite()) preview();
  };
  const auto heightBand = [&] {
    Line(view, s.BasePoint, s.ExtentPoint, kRed);
    Line(view, s.ExtentPoint, v, kRed);
    Handle(view, s.BasePoint, kGreen);
    Handle(view, s.ExtentPoint, kGreen);
    Handle(view, v, kGreen);
    preview();
  };

  switch (sequence) {
    case ClickSequence::ShortFree:
      if (s.ClickState == ClickFirstPointTaken) {
        Handle(view, s.BasePoint, kGreen);
        Handle(view, s.ExtentPoint, kGreen);
        Line(view, s.BasePoint, s.ExtentPoint, kRed);
        previewIfValid();
      } else if (s.ClickState == ClickFootprintTaken) {
        heightBand();
      }
      break;
    case ClickSequence::LongFree:
      if (s.ClickState == ClickFirstPointTaken) {
        Handle(view, s.BasePoint, kGreen);
        Handle(view, s.EdgePoint, kGreen);
        const Vector3 from = s.Dragged != 0 ? Midpoint(s.DragBoxStart, s.DragBoxEnd) : s.EdgePoint;
        Line(view, from, s.BasePoint, kRed);
      } else if (s.ClickState == ClickFootprintTaken) {
        Handle(view, s.BasePoint, kGreen);
        Handle(view, s.EdgePoint, kGreen);
        Handle(view, s.ExtentPoint, kGreen);
        Line(view, s.BasePoint, s.EdgePoint, kRed);
        Line(view, s.ExtentPoint, s.EdgePoint, kRed);
        previewIfValid();
      } else if (s.ClickState == ClickDepthTaken) {
        Line(view, s.BasePoint, s.EdgePoint, kRed);
        Line(view, s.ExtentPoint, s.EdgePoint, kRed);
        Line(view, s.ExtentPoint, v, kRed);
        Handle(view, s.BasePoint, kGreen);
        Handle(view, s.EdgePoint, kGreen);
        Handle(view, s.ExtentPoint, kGreen);
        Handle(view, v, kGreen);
        preview();
      }
      break;
    case ClickSequence::Centre:
      if (s.ClickState == ClickFirstPointTaken) {
        Handle(view, s.BasePoint, kGreen);
        // The radius band locks to the dominant axis on screen only; the
        // stored extent stays where the hover put it, so the created shape
        // matches the preview built from it.
        const Vector3 e = solid_.centreRadiusLocksExtent
                              ? MVTOOL().LockToDominantAxis(s.BasePoint, s.ExtentPoint, Carrier())
                              : s.ExtentPoint;
        Handle(view, e, kGreen);
        Line(view, s.BasePoint, e, kRed);
        previewIfValid();
      } else if (s.ClickState == ClickFootprintTaken) {
        heightBand();
      }
      break;
    case ClickSequence::PresetPickHeight:
      if (s.ClickState == ClickIdle) {
        refused = !DrawPresetPreview(doc, view, settings, ctx, true);
      } else if (s.ClickState == ClickFootprintTaken && solid_.pickHeightDrawsBaseBand) {
        heightBand();
      } else if (s.ClickState == ClickFootprintTaken) {
        Line(view, s.ExtentPoint, v, kRed);
        Handle(view, s.ExtentPoint, kGreen);
        Handle(view, v, kGreen);
        preview();
      }
      break;
    case ClickSequence::Preset:
      // --- disc and relief ---
      // Without its required text the tool shows no preset and ends the
      // sequence.
      if (!HasRequiredText(settings)) {
        ResetToolState();
        refused = true;
        break;
      }
      // --- end disc and relief ---
      refused = !DrawPresetPreview(doc, view, settings, ctx, false);
      break;
    case ClickSequence::Line:
      if (s.ClickState == ClickFirstPointTaken) {
        Handle(view, s.BasePoint, kGreen);
        Handle(view, s.ExtentPoint, kGreen);
        Line(view, s.BasePoint, s.ExtentPoint, kRed);
      }
      break;
    case ClickSequence::FreeNoClickMode:
      break;
  }
}

void DragSolidBase::DrawCommonTail(HView* view, const HSettings* settings) {
  const ToolInteractionState& s = state_;
  const PlanePickFields& pick = s.PlanePick;
  if (pick.PlanePickState == 1) {
    Handle(view, pick.PlanePoints[0], kCyan);
    Line(view, pick.PlanePoints[0], s.SnappedPoint, kBlue);
  } else if (pick.PlanePickState == 2) {
    Handle(view, pick.PlanePoints[0], kCyan);
    Handle(view, pick.PlanePoints[1], kCyan);
    Line(view, pick.PlanePoints[0], pick.PlanePoints[1], kBlue);
    Line(view, pick.PlanePoints[0], s.SnappedPoint, kBlue);
  }
  if (s.Dragged != 0) {
    Handle(view, s.DragBoxStart, kYellow);
    Handle(view, s.DragBoxEnd, kYellow);
    SetViewDrawReal(view, kDrawParamLineWidth, kDragBoxLineWidth);
    Line(view, s.DragBoxStart, s.DragBoxEnd, kYellow);
    Handle(view, Midpoint(s.DragBoxStart, s.DragBoxEnd), kGreen);
  }
  // The heading label: with qualifier 2 in a free drag, or while the row's
  // angle-snap setting is on.
  const bool labelled = solid_.angleSnapSettingId != 0
                            ? Cfg_GetBool(settings, solid_.angleSnapSettingId, false)
                            : s.AngleSnapRequested != 0 && DragMode(settings) == DragModeFree;
  if (s.ClickState == ClickFirstPointTaken && labelled) {
    const Vector3 e = ChooseSequence(settings) == ClickSequence::LongFree ? s.EdgePoint : s.ExtentPoint;
    const MVTOOL core;
    const double angle = core.PlaneHeading(s.BasePoint, e, Carrier());
    hostapi::Text label("R=");
    Append(label, NumberText(angle * 180.0 / std::numbers::pi));
    Append(label, hostapi::Text("  "));
    core.DrawViewportLabel(label, s.SnappedPoint, kAngleLabelRaise, view);
  }
}

// ===== 4. Previews ==========================================================

Vector3 DragSolidBase::PresetPlacePoint() const {
  // The release takes the middle of the dragged box (RunDragLoop); after a
  // dropped drag and a hover the next press places at the cursor.
  return presetAtDragBox_ && state_.Dragged != 0 ? Midpoint(state_.DragBoxStart, state_.DragBoxEnd)
                                                 : state_.SnappedPoint;
}

bool DragSolidBase::DrawPresetPreview(HDoc* doc, HView* view, const HSettings* settings, HDrawCtx* ctx,
                                      bool pickedHeightBase) {
  const PresetShape preset = Preset(settings);
  const Vector3 size = pickedHeightBase ? preset.pickStart : preset.size;
  hostapi::Settings params;
  WritePrimitiveParams(params.get(), settings, size, PreviewParams());
  HNode* mesh = Obj_BuildPrimitiveMesh(doc, PreviewType(), params.get(), kPreviewDetail, kMeshBuildFlags, nullptr);
  if (mesh == nullptr) {
    ResetToolState();
    return false;
  }
  // The preview stands where the release will place it (the picked height
  // takes its base there too): under the cursor, or at the middle of the
  // dragged box, in the placement the click makes. Mirrored, it draws in
  // the made frame where the row asks for it, else in the placement's
  // negated axes, at the same position either way.
  const PresetPlacement placed = pickedHeightBase ? PickedHeightBaseAt(settings, preset, PresetPlacePoint())
                                                  : PresetAt(settings, preset, PresetPlacePoint());
  const Matrix4x3& m = solid_.presetPreviewInMadeFrame ? placed.frame : placed.axes;
  SetViewDrawInt(view, kDrawParamLineMode, kLineModePreview);
  const HMat frame = ToHost(m);
  Obj_SetGlobalMatrix(mesh, &frame);
  const bool seeThrough = Cfg_GetBool(settings, ToolPreviewSeeThrough, false);
  const bool drawn = View_DrawPolygonObject(view, ctx, mesh,
                                            seeThrough ? solid_.presetSeeThroughFlags : solid_.previewSolidFlags, 0,
                                            nullptr, ToHost(kGreen));
  Node_FreeAndClear(&mesh);
  SetViewDrawInt(view, kDrawParamLineMode, kLineModeNormal);
  return drawn;
}

bool DragSolidBase::DrawShapePreview(HDoc* doc, HView* view, const HSettings* settings, HDrawCtx* ctx,
                                     Matrix4x3 frame, const Vector3& position, const Vector3& size) {
  if (view == nullptr) return false;
  // The live sizes of the next draw show what this preview draws.
  if (solid_.previewSetsShownSize) state_.DraggedSize = size;
  hostapi::Settings params;
  WritePrimitiveParams(params.get(), settings, size, PreviewParams());
  HNode* mesh = Obj_BuildPrimitiveMesh(doc, PreviewType(), params.get(), kPreviewDetail, kMeshBuildFlags, nullptr);
  if (mesh == nullptr) {
    ResetToolState();
    return false;
  }
  frame.off = position;
  SetViewDrawInt(view, kDrawParamLineMode, kLineModePreview);
  const HMat host = ToHost(frame);
  Obj_SetGlobalMatrix(mesh, &host);
  const bool seeThrough = Cfg_GetBool(settings, ToolPreviewSeeThrough, false);
  const bool drawn =
      View_DrawPolygonObject(view, ctx, mesh, seeThrough ? solid_.previewSeeThroughFlags : solid_.previewSolidFlags,
                             0, nullptr, ToHost(seeThrough ? kSeeThroughTint : kGreen));
  Node_FreeAndClear(&mesh);
  if (drawn && RestoresLineModeAfterPreview()) SetViewDrawInt(view, kDrawParamLineMode, kLineModeNormal);
  return drawn;
}
