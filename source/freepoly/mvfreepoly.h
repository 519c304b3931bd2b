// The free polygon tool: draws, click by click, a polygon plane (one growing
// n-gon) or an outline (a strip of quads of a set width along the clicked
// line), optionally with arcs, and keeps it flat ("Plane") or extrudes it
// into a solid whose height is then dragged ("Solid").
//
// The shape under construction is a real polygon object in the document,
// made at the first click and edited in place through the host's modelling
// contexts, one context per structural step; every click records one undo
// step. The tool holds the object (and the object that was active when the
// shape began) as host links and resolves them before each use: it edits
// only the object it made.
//
// Files:
//   mvfreepoly.cpp           object, lifecycle, keys, panel, messages,
//                            defaults file, registration
//   mvfreepoly_input.cpp     clicks, the result object, face and outline
//                            building, the distance message
//   mvfreepoly_hover.cpp     hover (constraints, live strip, cap height)
//                            and the viewport drawing with the arc previews
//   mvfreepoly_geometry.*    stateless segment and arc geometry
//   mvfreepoly_dialogs.*     the height popup of the extrusion stage, the
//                            arc, offset, snap settings and option dialogs
//   mvfreepoly_hud.cpp       the axis HUD: drawing, hit test, clicks and
//                            the drag gesture that opens the two dialogs
//
// Stage machine (DrawStage):
//
//   stage         left click                 double click           leaves by
//   0 idle        makes the object, point 0  nothing                first click
//   4 drawing     adds a point / strip piece closes: "Plane" done   double click, cancel,
//                 (arc: 2nd click builds it) "Solid" extrudes -> 5  any reset
//   5 extruding   finishes the solid -> 0    nothing                click, cancel, reset
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "hostapi/calls.h"
#include "hostapi/plugin.h"
#include "core/mvdefaults.h"
#include "freepoly/mvfreepoly_dialogs.h"
#include "core/mvplanenamedialog.h"
#include "core/mvtool.h"
#include "core/mvowntool.h"
#include "core/mvtoolcontract.h"
#include "core/mvworkplanesnaphold.h"

/// The tool's non-modal height popup of the extrusion stage: a typed value
/// moves the top of the extrusion to that height above the base along the
/// work plane; "Set" asks the tool to finish the solid, which its next draw
/// does. It works on the tool's points through the pointers Bind gives it
/// and owns nothing.
class SetHeightDialog : public GeDialog {
 public:
  /// plane: a copy of the tool plane; base gives the tool's base of the
  /// height as it stands (the object carries it); the pointers are the
  /// tool's ExtrudeTopPoint, CursorPoint, HeightDialogChanged and
  /// HeightDialogConfirmed. Measures the height of top above base.
  bool Bind(const Matrix4x3& plane, std::function<Vector3()> base, Vector3* top, Vector3* cursor, int32_t* changed,
            int32_t* confirmed);
  /// Puts a height into the number field.
  bool ShowHeightValue(double height);
  double MeasuredHeight() const { return measuredHeight_; }

  bool BuildDialogLayout() override;                                // slot 1
  bool InitDialogValues() override;                                 // slot 2
  bool OnDialogCommand(int32_t id, const HSettings* msg) override;  // slot 4
  /// A typed height (2092) or "Set" (2093); every command marks the cap as
  /// changed by the dialog.
  bool ApplyHeightCommand(int32_t gadget);
  /// After the host's dialog operations: the owning tool is there.
  virtual bool IsOwnerToolAvailable() { return true; }

  /// The owning tool's press witness, which learns of each typed height.
  ToolDialogReports* Reports = nullptr;

 private:
  double measuredHeight_ = 0.0;
  Matrix4x3 dialogPlane_;
  std::function<Vector3()> baseTarget_;
  Vector3* topTarget_ = nullptr;
  Vector3* cursorTarget_ = nullptr;
  int32_t* changedTarget_ = nullptr;
  int32_t* confirmedTarget_ = nullptr;
};

/// Stages of the drawing (the free polygon tool's own machine).
enum DrawStageValue : int32_t {
  DrawIdle = 0,
  DrawDrawing = 4,    ///< points are being placed
  DrawExtruding = 5,  ///< the closed base is being raised into a solid
};

/// One point of the outline's end that the closing double click puts back.
struct StripEndFixEntry {
  int32_t index = 0;
  Vector3 position;  ///< in the object's own coordinates
  bool operator==(const StripEndFixEntry&) const = default;
};

/// The arc's generated points, in host memory owned by the tool (the tool
/// allocates and releases them). Two lists are equal when they hold the
/// same points, wherever the host keeps them.
struct ArcPointList {
  Vector3* points = nullptr;
  int32_t count = 0;
  bool operator==(const ArcPointList& other) const {
    if (count != other.count) return false;
    // One block is equal to itself without reading it (a kept copy of the
    // list may point at a block already released).
    if (points == other.points) return true;
    for (int32_t i = 0; i < count; ++i)
      if (!(points[i] == other.points[i])) return false;
    return true;
  }
};

/// The tool's state between calls.
struct FreePolygonState {
  Vector3 CursorPoint;           ///< snapped point under the cursor: what a click places
  Vector3 FirstPoint;            ///< start of the segment being drawn
  Vector3 ExtrudeTopPoint;       ///< current top of the extrusion
  Vector3 PendingPoint;          ///< rubber-band end: the point being placed
  DrawStageValue DrawStage = DrawIdle;
  int32_t SnapHitMode = 0;       ///< host snap mode of the last snap (0 none)
  Vector3 ExtrudeNormal;         ///< normal of the upright plane the height is measured on
  Vector3 PreviousPoint;         ///< CursorPoint of the latest drawing click (constraint base)
  int32_t BelowPlaneFlag = 0;
  PlanePickFields PlanePick;     ///< the work-plane pick of command 2018
  int32_t PointCount = 0;        ///< points (polygon) or centre-line clicks (outline)
  int32_t CombineRequested = 0;  ///< qualifier 1 held at the last hover
  Vector3 PreviousSegmentStart;  ///< outline: start of the previous segment
  int32_t OutlineClosing = 0;    ///< the cursor is on the outline's start
  /// outline: the object's last pair as the click that placed it left it
  /// (the free end of the last strip piece, square to it; for a one-sided
  /// strip its line point and offset corner), before any hover mitred it.
  /// In the object's own coordinates, as the click wrote them into it.
  Vector3 StripEndLeft;
  Vector3 StripEndRight;
  /// The object's point count StripEndLeft/Right belong to; -1 none. Set by
  /// every click that adds a pair, by an arc, and after an undo or a redo
  /// (from the tool's placed pairs).
  int32_t StripEndCount = -1;
  int32_t ArcLastQuadrant = 0;   ///< circle arc: quadrant of the last sweep (kept by resets)
  int32_t ArcSweepLatch = 0;     ///< circle arc: latched sweep direction (kept by resets)
  int32_t ArcType = 0;           ///< 0 none, 1..4 the kind of the next arc
  int32_t ArcClickIndex = 0;     ///< 1 when the next click builds the arc
  Vector3 ArcStartPoint;
  double ArcFrameHeading = 0.0;  ///< heading of the current arc in the work plane
  ArcPointList ArcPoints;        ///< generated arc points (host memory, owned)
  int32_t HeightDialogRequested = 0;  ///< height-dialog qualifier held at the last hover
  Vector3 ArcCenterPoint;
  Vector3 LastPlacedPoint;       ///< the last point written into the object
  /// The object's point count as the tool's last edit left it; -1 none. Any
  /// other count means the document changed under the drawing (an undo or
  /// a redo) and the sequence follows it.
  int32_t DrawnPointCount = -1;
  Vector3 BaseStartPoint;        ///< CursorPoint of the previous hover
  Vector3 SecondPoint;           ///< polygon mode: second point of the polygon
  std::array<Vector3, 4> StripCorners{};  ///< outline: corners of the current strip piece
  /// 1 while StripCorners are the object's last pair as its click placed it
  /// (StripEndLeft/Right), the piece of no length that a join the hover
  /// cannot make leaves: a click adds that pair as the object holds it.
  int32_t StripCornersArePlacedPair = 0;
  int32_t AxisHudShown = 0;      ///< qualifier 2 held at the last hover
  /// One-sided outline: the points the closing double click puts back,
  /// saved by each hover from the object, the clicks and its own point, in
  /// the object's own coordinates.
  std::array<StripEndFixEntry, 4> StripEndFix{};
  int32_t StripEndFixCount = -1; ///< object point count when StripEndFix was saved; -1 none
  int32_t HeightDialogChanged = 0;    ///< the height dialog received a typed height
  int32_t HeightDialogConfirmed = 0;  ///< the height dialog's "Set" was pressed
  HSnapEngine* SnapEngine = nullptr;  ///< owned; made on first use
  Matrix4x3 ToolPlane;
  Matrix4x3 SnapPlane;
  double SnappedMouseX = 0.0;
  double SnappedMouseY = 0.0;
  int32_t SnapSettingsDirty = 0;

  // Axis HUD (qualifier 2).
  int32_t AxisHudAnchored = 0;   ///< the HUD centre is fixed for the current display
  Vector3 AxisHudCenter;         ///< world point at depth 500 under the mouse
  /// -1 none, 30 centre, 1/3/7 X/Y/Z shaft, 100/200/300 tip or label,
  /// 150/160/170 the XY/YZ/XZ plane square.
  int32_t AxisHudHit = -1;
  Vector3 AxisHudScalePoint;     ///< depth reference of the HUD's pixel size
  std::array<Vector3, 3> AxisTipPoints{};     ///< X, Y, Z tips (world), as last drawn
  std::array<Vector3, 3> PlaneHandlePoints{}; ///< XY, YZ, XZ outer corners (world)
  std::array<Vector3, 3> AxisLabelPoints{};   ///< where the offset labels go
  Vector3 GesturePoint;          ///< world point of the mouse (HUD)
  int32_t GestureDirection = -1; ///< -1 none, 1..4 sector of the HUD drag
  Vector3 GestureStart;          ///< screen x, y where the HUD drag began
  int32_t OffsetDialogAxis = 0;  ///< axis of the offset dialog last opened, 0 none
  int32_t OpenToolDialog = 0;    ///< 1 snap settings, 4 option dialog opened from the HUD
  double LabelOffset = 40.0;     ///< pixels between a label and its point
  Vector3 LiveSize;              ///< shown as the live size texts; always zero here
  Vector3 OffsetOriginPoint;     ///< cleared by every hover

  // What the tool keeps of its own object's points between events is kept
  // once, in the object's own coordinates, as the object holds them, so
  // that a hand edit of the object while it is drawn (a move, turn, scale
  // or mirror, a new parent or a parent moved) carries it with the object,
  // and a point taken from the object goes back into it exactly. The world
  // point is derived through ObjectMatrix wherever it is needed (World and
  // the accessors below); ObjectMatrix follows the object's world matrix
  // (FollowDrawnObject, FollowExtrudedObject).
  /// The object's world matrix as the tool last took its points under it.
  Matrix4x3 ObjectMatrix;
  Vector3 OutlineStart;          ///< outline: the first clicked point (closing target)
  Vector3 ArcSecond;             ///< the arc's second click, once its first click took it
  Vector3 ExtrudeBase;           ///< extruding: the base of the height measure
  Vector3 ExtrudeFrom;           ///< extruding: the height line's start

  /// A point of the object's own coordinates where the object puts it.
  Vector3 World(const Vector3& objectPoint) const { return ApplyToPoint(ObjectMatrix, objectPoint); }
  Vector3 OutlineStartPoint() const { return World(OutlineStart); }
  Vector3 ArcSecondPoint() const { return World(ArcSecond); }
  Vector3 ExtrudeBasePoint() const { return World(ExtrudeBase); }
  Vector3 ExtrudeFromPoint() const { return World(ExtrudeFrom); }

  /// Field by field; the arc's points by value.
  bool operator==(const FreePolygonState&) const = default;
};

class MVfreeP : public OwnToolBase {
 public:
  MVfreeP();
  ~MVfreeP() override;

  // --- tool contract ------------------------------------------------------
  // (the slots that report to the press witness are ToolContractBase's;
  // their steps are below)
  void InitToolDefaults(HDoc* doc, HSettings* settings) override;
  bool BuildToolDescription(HDoc* doc, HSettings* settings, HDescription* description, int32_t& flags) override;
  bool ReadToolParameter(HDoc* doc, HSettings* settings, const HDescId* id, HVariant* data,
                         int32_t& flags) override;
  bool IsToolParameterEnabled(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                              const HSettings* itemDesc) override;

  /// Back to stage 0 from anywhere. The document is not touched: a
  /// half-built object stays where it is.
  void ResetToolState();
  bool StartWorkPlanePick(HDoc* doc, HSettings* settings);
  bool ResetWorkPlaneToWorld(HDoc* doc, HSettings* settings);

  /// Loads "freepoly.dat" (Load) or saves it with the message box (Save).
  enum class DefaultsSync : int32_t { Load = 0, Save = 1 };
  static void SyncDefaultsFile(HSettings* settings, DefaultsSync mode);

  /// Registers the four arc icons, then the tool; false stops the plugin start.
  static bool RegisterTool();

  /// Read access for tests and the session runner.
  const FreePolygonState& State() const { return state_; }

  /// The last states chosen with the HUD's plane squares, shared by every
  /// instance of the tool.
  static int32_t PlaneHandleToggleXY;
  static int32_t PlaneHandleToggleYZ;
  static int32_t PlaneHandleToggleXZ;
  /// The module's end: the plane squares start again at 0, as a fresh load
  /// of the module has them, also where the host keeps the module mapped
  /// until it starts it again.
  static void EndModule() { PlaneHandleToggleXY = PlaneHandleToggleYZ = PlaneHandleToggleXZ = 0; }

 protected:
  // --- the steps of the slots ToolContractBase answers ----------------------
  bool ActivateStep(HDoc* doc, HSettings* settings) override;
  void DeactivateStep(HDoc* doc, HSettings* settings) override;
  bool KeyStep(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings* message) override;
  int32_t DrawStep(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void* thread, int32_t flags) override;
  bool WriteParameterStep(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                          int32_t& flags) override;
  bool MessageStep(HDoc* doc, HSettings* settings, int32_t type, void* data) override;
  /// The left button only (another ends the sequence); a press that finds
  /// the extrusion taken back, or the drawn object gone, only ends the
  /// sequence (FollowDocument).
  PressAdmission AdmitPress(HDoc* doc, HSettings* settings, HView* view, const PressInput& press) override;
  /// A corner, an arc's click, the closing double click, the extrusion's
  /// finish, a HUD click or a step of the work-plane pick.
  bool PressStep(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings* message,
                 const PressInput& press, bool pixelTaken) override;
  /// What a hover step takes lives in the tool's state.
  std::unique_ptr<HoverTake> KeepHoverTake() const override;

 private:
  // mvfreepoly_input.cpp
  bool CreateResultObject(HDoc* doc, HSettings* settings, const Matrix4x3& matrix);
  bool ClickSnap(HDoc* doc, HView* view);
  bool ArcClick(HDoc* doc, HSettings* settings);
  bool FirstClick(HDoc* doc, HSettings* settings);
  bool PointClick(HDoc* doc, HSettings* settings);
  bool CloseShape(HDoc* doc, HSettings* settings);
  bool FinishSolid(HDoc* doc, HSettings* settings);
  /// Axis to the bounds centre, the finished colour record, then combine
  /// or bits and layer; false: the combine failed (the scene as it was).
  bool FinishExtrudedShape(HDoc* doc, HSettings* settings, HNode* shape);
  /// Combine, or axis to the bounds centre, bits and layer; false: the
  /// combine failed (the scene is as it was).
  bool FinishObject(HDoc* doc, HSettings* settings, HNode* object, bool assignLayer);
  bool TreatCaps(HNode* object, int32_t capMode, int32_t polygonCount, int32_t lastPoint);
  /// The extrusion stage begins on the closed, extruded shape: the height
  /// line's base (the closing click's point) and start, with the normal it
  /// rises along, and the cap as the closing click left it, each kept in the
  /// object's own coordinates (ExtrudeBaseLocal, ExtrudeFromLocal,
  /// closedCap_) so that a hand edit or a hover moves none of them.
  void StartExtrusion(HNode* shape, const Vector3& normal);
  /// The click that builds the pending arc: its points into the object
  /// as the polygon's corners or the outline's strip, in one undo step.
  bool AddSegmentGeometry(HDoc* doc, HSettings* settings);
  /// The arc's points as corners of the polygon, between its last corner
  /// and its first (the polygon made of them when there is none yet).
  bool AddArcToPolygon(HNode* q);
  /// The arc's pieces as strip pieces of width w on the side code's side,
  /// each joined to the one before; the arc's end pair recorded as placed.
  bool AddArcToOutline(HNode* q, double w, int32_t side);
  /// The point before the arc's start that its first piece joins against:
  /// the strip's path point before its last pair, or, on an object with
  /// no piece yet, a point straight behind the start (a square start).
  Vector3 ArcJoinBase(HNode* q, int32_t side, const Matrix4x3& plane) const;
  bool ApplyPointConstraints(HDoc* doc, HSettings* settings);
  bool NormalEnding();
  /// A failed press: reset and false.
  bool Fail();

  // mvfreepoly_hover.cpp
  /// What the hover takes at the pointer (x, y): the document followed,
  /// the qualifiers, the stage's point with its constraints (the strip
  /// mitred toward it, the cap raised). The hover slot then asks for the
  /// draw that shows it; a press whose pixel no hover took since the tool's
  /// last event, or after the document changed, runs it first at its own
  /// pixel. False when a step failed.
  bool HoverStep(HDoc* doc, HSettings* settings, HView* view, double x, double y, HSettings* info) override;
  /// The height popup's typed height and "Set", done at a draw; false: a
  /// step failed (answer 0).
  bool ApplyHeightDialog(HDoc* doc, HSettings* settings);
  bool HoverDrawing(HDoc* doc, HSettings* settings, HView* view, double x, double y, HNode* shape);
  bool HoverOutline(HSettings* settings, HView* view, double x, double y, HNode* shape, int32_t n);
  bool HoverExtruding(HDoc* doc, HSettings* settings, HView* view, double x, double y, HSettings* info);
  /// Sets the cap points [PointCount, count) to the plane height h.
  bool MoveCap(HNode* shape, double h);
  /// Keeps the cap as the click that closed the shape left it (closedCap_).
  void KeepClosedCap(HNode* shape);
  /// The extrusion hover's entry: the cap goes back to where the closing
  /// click left it (the hover before raised it toward its own pointer), so
  /// that what this hover snaps to is what the document and the clicks
  /// give, never the cap an earlier hover raised: a hover at a pixel takes
  /// what the first hover there took, to the bit, whatever was hovered
  /// between. False when the object cannot be written (the tool is reset).
  bool PutCapBack(HDoc* doc);
  /// The preview of the chosen arc kind; false when the arc's point list
  /// cannot be allocated, and the draw then fails.
  bool DrawArcPreview(HSettings* settings, HView* view, HDrawCtx* ctx);
  /// The pending arc as the next click takes it, from its clicks and the
  /// moving point: the circle kind's frame heading before its centre is
  /// clicked, and the arc's point list once the click that builds it is
  /// next. False when that list cannot be allocated (it is left empty).
  bool UpdateArc(HSettings* settings);
  /// Runs the arc dialog (command 3131) and takes its choice as ArcType.
  void RunArcDialog(HSettings* settings);

  // mvfreepoly_hud.cpp
  /// The HUD hover: anchors the centre and finds what the mouse is over.
  void HoverAxisHud(HDoc* doc, HSettings* settings, HView* view, double x, double y);
  /// The first hover without the HUD closes what the HUD opened.
  void LeaveAxisHud();
  /// Draws the HUD and stores its tips, corners and label points; false
  /// without a document.
  bool DrawAxisHud(HDoc* doc, HView* view, HDrawCtx* ctx, HSettings* settings);
  /// The cursor circle and handle, the offset labels and the gesture.
  void DrawHudOverlay(HSettings* settings, HView* view);
  /// A press while the HUD is up: switches, the offset dialog, the gesture.
  bool HudClick(HSettings* settings, HView* view, HWindow* window, double x, double y, int32_t dragButton);
  /// Replaces the arc's point list with `points`, copied into host memory.
  /// False when the host cannot allocate it: the list is then left empty
  /// (count 0), so that the click that builds the arc finds none.
  [[nodiscard]] bool StoreArcPoints(const std::vector<Vector3>& points);

  /// The object being drawn, when it still resolves in the document.
  HNode* Shape(HDoc* doc) const;
  /// The entry of the hover, the draw and the press, before they read the
  /// stage. Drawing: see FollowDrawnObject. Extruding: the extrusion lifts
  /// the object's points from PointCount on, and when the object has none
  /// (an undo took the extrusion back) the stage follows the document. When
  /// the sequence cannot go on, it ends with a reset, the object left as the
  /// document has it; the next sequence's first point is the pointer (x, y)
  /// on the work plane. True when it ended: a press then makes nothing.
  bool FollowDocument(HDoc* doc, HSettings* settings, HView* view, double x, double y);
  /// The drawing stage after the object changed under it (an undo or a redo
  /// of a click, or a hand edit that moved, turned, scaled or re-parented
  /// it): the line goes on from the object's last corner as it now is. The
  /// corners the drawing reads, the constraints' base, a pending arc's
  /// start and its point list are taken from the object again, and the
  /// line's first click and the arc's second from the object's own
  /// coordinates, so that no point of a corner that left the document, or
  /// of where the object stood before, is drawn or built on. An arc with no
  /// corner left to start from is dropped; the drawing goes on. False when
  /// the object no longer resolves.
  bool FollowDrawnObject(HDoc* doc, HSettings* settings);
  /// The extrusion stage after an undo of the closing click: back to the
  /// drawing, with the shape's corners as that click found them and the
  /// work-plane snapping back on; what the extrusion held is kept for a
  /// redo (undoneExtrusion_).
  void ReturnToDrawing(HDoc* doc, HSettings* settings);
  /// The drawing stage after a redo of the closing click that an undo took
  /// back (the object has the extruded point count again): back to the
  /// extrusion stage as that click began it. True when it went back.
  bool ResumeRedoneExtrusion(HDoc* doc, HSettings* settings);
  /// The extrusion stage after a hand edit of the object: the height
  /// line's base and start are taken again from the object's own
  /// coordinates, and the top the last hover raised the cap to goes with
  /// the cap. Nothing changes while the object's matrix is ObjectMatrix.
  void FollowExtrudedObject(HNode* shape);
  /// The drawing stage's points taken from the object (the line's corners,
  /// the constraints' base, the arc's start, the strip corners) carried
  /// from where ObjectMatrix put them to where M puts them; ObjectMatrix
  /// := M. The strip corners only in an outline (a polygon has none).
  void CarryDrawnPoints(const Matrix4x3& M, bool outline);
  /// The plane the outline's offsets and joins are measured in: the tool
  /// plane, turned over within itself while the object's own frame lies
  /// mirrored against it in the plane (a negative scale of the object or a
  /// parent along an axis of the plane), so that the strip goes on on the
  /// side the object holds it, as the same clicks on a work plane
  /// mirrored the same way make it.
  Matrix4x3 StripPlane() const;
  /// The outline's strip corners as a click leaves them, after an undo, a
  /// redo, a hand edit or an arc: the object's last two pairs (the join at
  /// the corner before, the strip's end), in world space through the
  /// object's matrix as it stands, the last pair as its click placed it
  /// (placedPairs_; StripEndLeft/Right). After an undo the
  /// document holds that pair as the hover before the undone click mitred
  /// it, which no click of the strip as it now stands did; so a join the
  /// next hover cannot make (a piece turned straight back) adds a piece of
  /// no length at the last corner, as the same clicks without the undone
  /// one do, square to the last piece. Nothing changes while the object
  /// has fewer than two pairs.
  void TakeStripCornersFromObject(HNode* shape);
  /// Records the pair `index` as its click or arc wrote it into the object
  /// (object coordinates), the object's last: placedPairs_ drops every
  /// pair after it; StripEndLeft/Right and StripEndCount follow.
  void RecordPlacedPair(int32_t index, const Vector3& left, const Vector3& right);
  /// The hover's entry in an outline: the object's last pair goes back to
  /// where its click placed it (the hover before mitred it toward its own
  /// pointer), so that what this hover snaps to and joins is what the
  /// document and the clicks give, never what the hover before wrote. A
  /// hover repeated at one pixel takes what the first took, to the bit.
  /// False when the object cannot be written (the tool is reset).
  bool PutStripEndBack(HDoc* doc, HSettings* settings);
  /// A join the hover cannot make (a piece turned straight back): the
  /// strip's piece is one of no length at the last corner, its pair as its
  /// click placed it, which a click then adds. n: the object's point
  /// count, M its world matrix; nothing changes when the pair kept is not
  /// for it.
  void TakeNoLengthPiece(int32_t n, const Matrix4x3& M);
  /// The object that was active when the shape began, when it resolves.
  HNode* StartObject(HDoc* doc) const;
  void SetLink(HLink*& link, HNode* node);
  void ReleaseArcPoints();
  /// "Set As Default" by button 3148 or 2094: one press saves once, whether
  /// the host delivers it as a parameter write, a command message or both.
  void SaveDefaultsOnce(HSettings* settings, bool fromCommand);

  FreePolygonState state_;
  /// outline: every pair, by its index in the object, as the click or the
  /// arc that placed it wrote it (the object's own coordinates, so that a
  /// hand edit of the object carries them with it). An undo or a redo
  /// returns to a point count some click of this sequence made, whose last
  /// pair is then the one recorded here, not the one the document holds
  /// (the hover after that click mitred it toward its own pointer). A click
  /// drops the pairs past its own, which no redo can bring back. Kept
  /// beside the state, which stays a plain record of values.
  std::vector<std::array<Vector3, 2>> placedPairs_;
  HLink* shapeLink_ = nullptr;  ///< the object being drawn (owned link value)
  HLink* startLink_ = nullptr;  ///< StartActiveObject (owned link value)
  /// extruding: the cap's points (the object's from PointCount on) as the
  /// closing click left them, in the object's own coordinates, so that a
  /// move, turn or scale of the object carries them along. Empty outside
  /// the extrusion stage.
  std::vector<Vector3> closedCap_;
  /// The extrusion stage holds the host's work-plane snapping off: the cap
  /// rises off the work plane, where the work-plane hit and the grid would
  /// pull it back onto the base at every pixel. Every path that ends the
  /// stage puts it back (the reset, the cancel key, the deactivation).
  WorkPlaneSnapHold capSnapHold_;
  /// The drawing's PointCount when the closing click came (an outline's
  /// count of clicks), which an undo of that click gives back.
  int32_t closedDrawingCount_ = 0;
  /// An extrusion an undo took back, which a redo of the closing click
  /// gives back: the object's point count with the extrusion (-1 none),
  /// the base's point count, and the drawing's PointCount before it. Any
  /// click of the drawing clears it (its redo can no longer come).
  struct UndoneExtrusion {
    int32_t extrudedCount = -1;
    int32_t baseCount = 0;
    int32_t drawingCount = 0;
  };
  UndoneExtrusion undoneExtrusion_;
  ZTarkDialog arcDialog_;
  OffsetDialog offsetDialog_;
  SnapToolDialog snapDialog_;
  OptionToolDialog optionDialog_;
  SetHeightDialog heightDialog_;
  PlaneNameDialog planeNameDialog_;
  SavePressGate savePress_;
};

/// One undo step of the document for everything recorded while it lives,
/// closed on every way out: a click that changes several objects (the
/// shape, the object it adopted, the object that was active) is undone as
/// a whole, so every undo gives back a scene that stood.
class UndoStepGroup {
 public:
  explicit UndoStepGroup(HDoc* doc) : doc_(doc) { Doc_OpenUndoGroup(doc_); }
  ~UndoStepGroup() { Doc_CloseUndoGroup(doc_); }
  UndoStepGroup(const UndoStepGroup&) = delete;
  UndoStepGroup& operator=(const UndoStepGroup&) = delete;

 private:
  HDoc* doc_;
};

/// One structural step on the shape object: a modelling context made and
/// begun on the object, its operations, the commit, and the release on
/// every way out. Every operation fails once the context could not begin.
class ModelStep {
 public:
  explicit ModelStep(HNode* object);
  ~ModelStep();
  ModelStep(const ModelStep&) = delete;
  ModelStep& operator=(const ModelStep&) = delete;

  bool ok() const { return ok_; }
  /// Adds a point (object coordinates); its handle, 0 on failure.
  int32_t Add(const Vector3& p);
  bool Move(int32_t index, const Vector3& p);
  bool Polygon(const int32_t* indices, int32_t count);
  /// The handle of the point put into edge a-b at fraction t; 0 on failure.
  int32_t InsertEdgePoint(int32_t a, int32_t b, double t);
  /// Point a welded onto point b.
  bool Weld(int32_t a, int32_t b);
  bool SelectPolygon(int32_t polygon);
  /// Commits the step; false leaves the object as it was.
  bool Apply();

 private:
  HNode* object_;
  HMdlContext* context_;
  bool ok_ = false;
};
