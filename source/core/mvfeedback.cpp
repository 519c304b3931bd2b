// Viewport feedback: the snap handle, the work-plane axes, the snap-radius
// circle or surface marker, and text labels drawn as textured screen quads.
//
// Index
//   1. Colours and drawing values
//   2. ScreenToWorld
//   3. DrawSnapFeedback
//   4. Labels: DrawViewportLabel, DrawColoredLabel
//   5. DrawPolygonHierarchy
#include <algorithm>
#include <cmath>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvgeometry.h"
#include "core/mvdrawkit.h"
#include "core/mvhostids.h"
#include "core/mvids.h"
#include "core/mvtool.h"

using namespace mvgeo;

namespace {

// ===== 1. Colours and drawing values ========================================

constexpr Vector3 kRed{1.0, 0.0, 0.0};
constexpr Vector3 kOrange{1.0, 0.5, 0.0};
constexpr Vector3 kGreen{0.0, 1.0, 0.0};
constexpr Vector3 kBlue{0.0, 0.0, 1.0};

/// Drawing parameter 2 while the tool draws its own lines.
constexpr int32_t kLineModeOwnLines = 2;
/// Drawing parameter 1000 while the plane axes are drawn, and after.
constexpr double kLineWidthAxes = 2.0;
constexpr double kLineWidthNormal = 1.0;

/// The marker measures a quarter of the view's smaller side, in tenths.
constexpr int32_t kMarkerViewDivisor = 4;
constexpr double kMarkerPixelScale = 0.1;
/// The marker's world length per pixel of snap radius, in tenths.
constexpr double kMarkerRadiusScale = 0.1;
/// The plane axes are twice the marker's pixel length, drawn to 1.5 of that.
constexpr double kAxesScale = 2.0;
constexpr double kAxesReach = 1.5;
/// The dimetric view shortens Y.
constexpr double kDimetricShortening = 0.333;

/// Label: the canvas is the measured text scaled by 1.5 with 5 pixels of
/// line spacing; the text sits at (5, 3).
constexpr double kLabelScale = 1.5;
constexpr int32_t kLabelLineExtra = 5;
constexpr int32_t kLabelTextX = 5;
constexpr int32_t kLabelTextY = 3;
constexpr int32_t kAlphaBackground = 125;
constexpr int32_t kAlphaOpaque = 255;
constexpr int32_t kLabelCorners = 4;

Vector3 WorldToScreen(HView* view, const Vector3& p) { return FromHost(View_WorldToScreen(view, ToHost(p))); }

using drawkit::Pen;

}  // namespace

// ===== 2. ScreenToWorld =====================================================

Vector3 MVTOOL::ScreenToWorld(Vector3 screen, HView* view, int32_t projectionKind) const {
  if (view == nullptr) return Vector3{};
  const HProjection pp = View_ProjectionParams(view);
  double x = screen.x;
  double y = screen.y;
  const double z = screen.z;
  if (Axonometric(projectionKind)) {
    x -= pp.sx * z * pp.ax;
    y += pp.sy * z * pp.ay;
  }
  // A view without scale maps every pixel to its centre line.
  double u = pp.sx != 0.0 ? (x - pp.ox) / pp.sx : 0.0;
  double v = pp.sy != 0.0 ? (y - pp.oy) / pp.sy : 0.0;
  if (projectionKind == hostids::Projection_Perspective) {
    // The host's perspective divides by depth + 0.05, so depth 0 still
    // spreads the pixels a little.
    constexpr double kPerspectiveNearOffset = 0.05;
    u *= z + kPerspectiveNearOffset;
    v *= z + kPerspectiveNearOffset;
  }
  return ApplyToPoint(FromHost(View_CameraMatrix(view)), Vector3{u, v, z});
}

// ===== 3. DrawSnapFeedback ==================================================
//
//   always                      red handle at the snapped point S
//   plane linked or picked      the work-plane object's axes (red X, green Y,
//                               blue Z), turned by the plane mode, width 2
//   no hit, views 2-8           orange circle of the snap radius around the
//                               cursor, red 2D handle at the cursor
//   no hit, other views         surface marker on the tool plane
//   polygon hit, pick running
//   or PlaneModeSurface,
//   views other than 2-8        surface marker on the snap plane
//   otherwise                   nothing more

bool MVTOOL::DrawSnapFeedback(HDoc* doc, HView* view, HDrawCtx* ctx, const HSettings* settings, Matrix4x3 toolPlane,
                              Vector3 snappedPoint, int32_t planePicked, int32_t lastSnapMode,
                              int32_t planePickActive, Matrix4x3 snapPlane, double mouseX, double mouseY) const {
  if (view == nullptr) return false;
  const Vector3 S = snappedPoint;
  const int32_t radius = settings ? Cfg_GetInt(settings, ToolSnapRadius, 0) : 0;
  const int32_t planeMode = settings ? Cfg_GetInt(settings, ToolPlaneMode, PlaneModeXZ) : PlaneModeXZ;

  Pen(view, kRed);
  UseHelperTransform(view, ctx);
  SetViewDrawInt(view, hostids::DrawParam_LineMode, kLineModeOwnLines);
  View_DrawHandle(view, ToHost(S), hostids::HandleKind_Snap, hostids::HandleFlags_Snap);

  const int32_t kind = View_Projection(view);
  Pen(view, kOrange);

  // The marker: r/10 times the world length that D pixels cover at S's
  // depth, D being a tenth of a quarter of the view's smaller side.
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  View_PixelFrame(view, &left, &top, &right, &bottom);
  const double D = ((std::min(right - left + 1, bottom - top + 1)) / kMarkerViewDivisor) * kMarkerPixelScale;
  auto worldLengthOfD = [&](const Vector3& p) {
    const Vector3 s = WorldToScreen(view, p);
    const Vector3 a = ScreenToWorld(s, view, kind);
    const Vector3 b = ScreenToWorld(Vector3{s.x + D, s.y, s.z}, view, kind);
    return Length(b - a);
  };
  const double L = radius * worldLengthOfD(S) * kMarkerRadiusScale;
  Matrix4x3 T{S, {L, 0, 0}, {0, L, 0}, {0, 0, L}};
  if (kind == hostids::Projection_Dimetric) T.v2 = T.v2 * kDimetricShortening;

  // The work-plane axes, when the plane comes from an object or a pick.
  HNode* linked = (settings && doc) ? Cfg_ReadLinkedObject(settings, ToolPlaneObject, doc) : nullptr;
  HNode* workPlane = doc ? Snap_WorkPlaneObject(doc) : nullptr;
  if ((linked != nullptr || planePicked != 0) && workPlane != nullptr) {
    const Matrix4x3 W = FromHost(Obj_GetGlobalMatrix(workPlane));
    Matrix4x3 Q = W;
    if (planeMode == PlaneModeXY) {
      Q = Turned(W, TurnXPlus());
    } else if (planeMode == PlaneModeYZ) {
      Q = Turned(W, TurnZMinus());
    }
    const double N = kAxesScale * worldLengthOfD(Q.off);
    Q.v1 = NormalizedCopy(Q.v1, Q.v1) * N;
    Q.v2 = NormalizedCopy(Q.v2, Q.v2) * N;
    Q.v3 = NormalizedCopy(Q.v3, Q.v3) * N;
    if (kind == hostids::Projection_Dimetric) Q.v2 = Q.v2 * kDimetricShortening;
    SetViewDrawReal(view, hostids::DrawParam_LineWidth, kLineWidthAxes);
    const Vector3 start = (planePicked != 0 || linked == nullptr) ? Q.off : FromHost(Obj_GetGlobalMatrix(linked)).off;
    UseHelperTransform(view, ctx);
    const struct {
      Vector3 reach;
      Vector3 colour;
    } axes[] = {{{kAxesReach, 0, 0}, kRed}, {{0, kAxesReach, 0}, kGreen}, {{0, 0, kAxesReach}, kBlue}};
    for (const auto& axis : axes) {
      Pen(view, axis.colour);
      View_DrawLine(view, ToHost(start), ToHost(ApplyToPoint(Q, axis.reach)), hostids::LineFlags_Feedback);
    }
  }
  SetViewDrawReal(view, hostids::DrawParam_LineWidth, kLineWidthNormal);

  Matrix4x3 base;
  if (lastSnapMode == 0) {
    if (FlatSideView(kind)) {
      Pen(view, kOrange);
      View_DrawCircle2D(view, TruncToPixel(mouseX), TruncToPixel(mouseY), static_cast<double>(radius));
      Pen(view, kRed);
      View_DrawHandle2D(view, HVec3{mouseX, mouseY, 0.0}, hostids::HandleKind_Snap);
      return true;
    }
    base = toolPlane;
  } else {
    const bool polygonHit = lastSnapMode == hostapi::SnapMode_Polygon || lastSnapMode == hostids::SnapMode_Polygon2;
    const bool followsSurface = planePickActive != 0 || planeMode == PlaneModeSurface;
    if (!polygonHit || !followsSurface || FlatSideView(kind)) return true;
    base = snapPlane;
  }

  // The surface marker: a ring spanned by the base plane's X and -Z axes
  // and a line along its normal, both carried through T.
  Pen(view, kOrange);
  View_Call192(view, hostids::DrawState_SurfaceMarker);
  Matrix4x3 M;
  MultiplyMatrix(M, T, AxesOnly(base));
  M = Turned(M, TurnXPlus());
  M.off = S;
  const HMat hm = ToHost(M);
  View_Call352(view, &hm);
  View_DrawLine(view, ToHost(S), ToHost(ApplyToPoint(M, Vector3{0, 0, 1})), hostids::LineFlags_Feedback);
  return true;
}

// ===== 4. Labels ============================================================

namespace {

struct LabelStyle {
  int32_t red, green, blue;
  /// Pixels with a red value below this are background.
  int32_t backgroundRedBelow;
  /// The quad starts this many pixels left of the point.
  double shiftLeft;
};

constexpr int32_t kTextAlpha = 255;

/// Three-plus-one tracked arrays of the label quad, freed with the scope.
class QuadArrays {
 public:
  QuadArrays() {
    for (HVec3*& a : arrays_)
      a = static_cast<HVec3*>(Mem_AllocTracked(sizeof(HVec3) * kLabelCorners, __FILE__, __LINE__));
  }
  ~QuadArrays() {
    for (HVec3*& a : arrays_) {
      void* block = a;
      Mem_FreeAndClear(&block);
      a = nullptr;
    }
  }
  QuadArrays(const QuadArrays&) = delete;
  QuadArrays& operator=(const QuadArrays&) = delete;

  bool ok() const { return std::all_of(std::begin(arrays_), std::end(arrays_), [](HVec3* a) { return a; }); }
  HVec3* corners() { return arrays_[0]; }
  HVec3* colours() { return arrays_[1]; }
  HVec3* normals() { return arrays_[2]; }
  HVec3* uvs() { return arrays_[3]; }

 private:
  HVec3* arrays_[4] = {};
};

/// The label canvas, freed with the scope; a lock held on it is released
/// on every way out.
class LabelCanvas {
 public:
  LabelCanvas() : canvas_(Canvas_New()) {}
  ~LabelCanvas() {
    if (locked_) Canvas_Unlock(canvas_);
    Canvas_Free(&canvas_);
  }
  LabelCanvas(const LabelCanvas&) = delete;
  LabelCanvas& operator=(const LabelCanvas&) = delete;

  HCanvas* get() const { return canvas_; }
  void lock() {
    Canvas_Lock(canvas_);
    locked_ = true;
  }
  void unlock() {
    Canvas_Unlock(canvas_);
    locked_ = false;
  }

 private:
  HCanvas* canvas_;
  bool locked_ = false;
};

class BitmapCopy {
 public:
  explicit BitmapCopy(const HBitmap* source) : bitmap_(source ? Bmp_Clone(source) : nullptr) {}
  ~BitmapCopy() { Bmp_FreeAndClear2(&bitmap_); }
  BitmapCopy(const BitmapCopy&) = delete;
  BitmapCopy& operator=(const BitmapCopy&) = delete;
  HBitmap* get() const { return bitmap_; }

 private:
  HBitmap* bitmap_;
};

bool DrawLabel(const hostapi::Text& text, const Vector3& point, double up, HView* view, const LabelStyle& style) {
  if (view == nullptr) return false;
  LabelCanvas canvas;
  if (canvas.get() == nullptr || !Canvas_Size(canvas.get(), 0, 0, hostids::Canvas_Depth)) return false;

  canvas.lock();
  const int32_t textWidth = Canvas_MeasureWidth(canvas.get(), text.get());
  const int32_t lineHeight = Canvas_LineHeight(canvas.get());
  canvas.unlock();
  Canvas_Call56(canvas.get());

  const int32_t w = TruncToPixel(textWidth * kLabelScale);
  const int32_t h = TruncToPixel((lineHeight + kLabelLineExtra) * kLabelScale);
  if (!Canvas_Size(canvas.get(), w, h, hostids::Canvas_Depth)) return false;

  canvas.lock();
  hostapi::Settings font;
  if (!Canvas_StandardFont(font.get(), hostids::Font_Standard)) return false;
  double fontSize = 0.0;
  if (Canvas_FontValue(font.get(), hostids::FontValue_Size, &fontSize) &&
      !Canvas_UseFont(canvas.get(), font.get(), fontSize * kLabelScale)) {
    return false;
  }
  Canvas_PenColor(canvas.get(), style.red, style.green, style.blue, kTextAlpha);
  Canvas_DrawText(canvas.get(), kLabelTextX, kLabelTextY, text.get());
  canvas.unlock();

  View_Call208(view);
  View_Call280(view, hostids::DrawState_LabelQuad);

  const Vector3 sp = WorldToScreen(view, point);
  QuadArrays quad;
  if (!quad.ok()) return false;
  const double x0 = sp.x - style.shiftLeft;
  const double y0 = sp.y - up;
  const HVec3 corners[kLabelCorners] = {{x0, y0, 0}, {x0 + w, y0, 0}, {x0 + w, y0 + h, 0}, {x0, y0 + h, 0}};
  const HVec3 uvs[kLabelCorners] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (int i = 0; i < kLabelCorners; ++i) {
    quad.corners()[i] = corners[i];
    quad.colours()[i] = HVec3{1, 1, 1};
    quad.normals()[i] = HVec3{0, 0, 1};
    quad.uvs()[i] = uvs[i];
  }

  BitmapCopy copy(Canvas_Image(canvas.get()));
  if (copy.get() == nullptr) return false;
  HAlphaChannel* alpha = Bmp_AlphaChannel(copy.get());
  if (alpha == nullptr)
    alpha = Bmp_AddAlphaChannel(copy.get(), hostids::AlphaChannel_Bits, hostids::AlphaChannel_Flags);
  if (alpha == nullptr) return false;

  // The unpainted background turns half transparent, the text opaque.
  for (int32_t row = 0; row < h; ++row) {
    for (int32_t column = 0; column < w; ++column) {
      int32_t r = 0, g = 0, b = 0;
      Bmp_GetPixel(copy.get(), column, row, &r, &g, &b);
      Bmp_SetPixelAlpha(alpha, column, row, r < style.backgroundRedBelow ? kAlphaBackground : kAlphaOpaque);
    }
  }

  View_DrawTexturedPolygon(view, copy.get(), quad.corners(), quad.colours(), quad.normals(), quad.uvs(),
                           kLabelCorners, hostids::TexturedPolygon_Flags, 0);
  return true;
}

}  // namespace

bool MVTOOL::DrawViewportLabel(hostapi::Text text, Vector3 point, double up, HView* view) const {
  constexpr LabelStyle kViewportLabel{255, 250, 255, 11, 0.0};
  return DrawLabel(text, point, up, view, kViewportLabel);
}

bool MVTOOL::DrawColoredLabel(hostapi::Text text, Vector3 point, double up, HView* view,
                              int32_t colourState) const {
  // The free polygon tool's colours: yellow for state 1, white for 999,
  // amber otherwise; its quad starts 10 pixels to the left.
  constexpr int32_t kStateYellow = 1;
  constexpr int32_t kStateWhite = 999;
  constexpr int32_t kColouredBackgroundBelow = 51;
  constexpr double kColouredShift = 10.0;
  LabelStyle style{255, 250, 0, kColouredBackgroundBelow, kColouredShift};
  if (colourState == kStateYellow) {
    style.green = 255;
  } else if (colourState == kStateWhite) {
    style.green = 255;
    style.blue = 255;
  }
  return DrawLabel(text, point, up, view, style);
}

// ===== 5. DrawPolygonHierarchy ==============================================

void MVTOOL::DrawPolygonHierarchy(HView* view, HDrawCtx* ctx, HNode* first, int32_t highlight,
                                  const HSettings* settings) const {
  if (view == nullptr) return;
  constexpr Vector3 kHighlight{0.5, 1.0, 1.0};
  const Vector3 colour = highlight != 0 ? kHighlight : kGreen;
  const bool seeThrough = settings != nullptr && Cfg_GetBool(settings, ToolPreviewSeeThrough, false);
  const int32_t flags = seeThrough ? DrawPolygon_SeeThrough : DrawPolygon_Solid;
  for (HNode* o = first; o != nullptr; o = Node_Next(o)) {
    if (Node_GetType(o) == hostapi::HostObj_Polygon)
      View_DrawPolygonObject(view, ctx, o, flags, 0, nullptr, ToHost(colour));
    DrawPolygonHierarchy(view, ctx, Node_FirstChild(o), highlight, settings);
  }
}
