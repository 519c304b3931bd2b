// DragToolBase: the shared base of the 18 drag tools (every tool but the
// free polygon, camera/light and fitting tools).
//
// The base owns the host-facing contract operations that are the same in
// every drag tool, and the common interaction state at the head of every
// drag tool object. What differs between the tools is a DragToolTraits row
// (identity, registration, and behaviour flags named for the behaviour);
// each leaf class only hands its row to the base.
//
// The base also runs the settings side of every drag tool (the panel, the
// messages and command buttons, the defaults file: mvsettings.cpp,
// mvmessages.cpp, mvdefaults.cpp) and the work-plane snapping of the height
// stage (mvdragtool.cpp). The mouse, hover and draw slots are filled by
// the solid engine DragSolidBase (mvsolid.h), which runs 17 of the 18 drag
// tools, and by the null tool itself.
//
// Index
//   1. ClickStage
//   2. DragToolTraits
//   3. ToolInteractionState
//   4. DragToolBase
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "hostapi/plugin.h"
#include "core/mvdefaults.h"
#include "core/mvheightdialog.h"
#include "core/mvplanenamedialog.h"
#include "core/mvregister.h"
#include "core/mvtool.h"
#include "core/mvtoolcontract.h"

struct ToolSettingsTraits;

// ===== 1. ClickStage ========================================================

/// What the user has clicked so far in the current sequence (the values of
/// the `ClickState` field, which snapping also takes as its constraint).
enum ClickStage : int32_t {
  ClickIdle = 0,            ///< nothing taken
  ClickFirstPointTaken = 1, ///< base, first corner or centre taken
  ClickFootprintTaken = 2,  ///< footprint (short sequence, centre drag) or second point (long)
  ClickDepthTaken = 3,      ///< depth taken (long sequence)
};

// ===== 2. DragToolTraits ====================================================

/// The links most drag tools empty on deactivation.
inline constexpr int32_t PlaneObjectLinkOnly[] = {ToolPlaneObject};

/// One constant row per drag tool; the flags default to what most tools do.
struct DragToolTraits {
  ToolIdentity identity;
  /// The reset sends the host notice Sys_Call88(2) (the solids, disc,
  /// figure and instance tools; not the plane, single polygon, relief,
  /// guide and null tools).
  bool resetNotifiesHost = true;
  /// The tool has a height stage with the typed-height popup; the reset
  /// closes it when it is open (the ten solids).
  bool hasHeightDialog = false;
  /// Deactivation leaves ToolPlaneMode 2000 as it is (the null tool);
  /// every other drag tool sets it back to PlaneModeXZ.
  bool keepsPlaneModeOnDeactivate = false;
  /// Links that deactivation empties, in order (ToolPlaneObject 2006 in
  /// every tool; the instance tool also its reference object).
  std::span<const int32_t> linksClearedOnDeactivate = PlaneObjectLinkOnly;
  /// Command 2019 ends with an update event after its redraw (every drag
  /// tool but the figure, which only redraws).
  bool worldPlanePostsUpdate = true;
};

// ===== 3. ToolInteractionState ==============================================

/// The common state at the head of every drag tool object. A new object
/// starts with every field zero and the three matrices the identity.
struct ToolInteractionState {
  Vector3 SnappedPoint;       ///< last snapped cursor position (world)
  Vector3 BasePoint;          ///< first click: first corner, centre or preset base
  Vector3 ExtentPoint;        ///< point that sets the footprint
  Vector3 HeightPoint;        ///< point that sets the height
  Vector3 EdgePoint;          ///< end of the first edge (long sequence)
  Vector3 ShapePosition;      ///< centre of the shape: offset of ShapeFrame
  Vector3 ShapeSize;          ///< size along the frame's x, y (height), z
  ClickStage ClickState = ClickIdle;
  int32_t LastSnapMode = 0;   ///< host snap mode of the last hit (0 before any)
  Vector3 FootprintNormal;    ///< normal of the height-measuring plane
  Vector3 DraggedSize;        ///< size shown in the live size fields 2045-2047
  int32_t CurrentAnchor = 0;  ///< ID of the anchor toggle that is on
  int32_t BelowPlaneFlag = 0; ///< the height was measured below the base plane
  PlanePickFields PlanePick;  ///< the work-plane pick of command 2018
  int32_t ShapeValid = 0;     ///< a shape was built since the last reset
  int32_t Dragged = 0;        ///< the current click moved the mouse
  Vector3 DragBoxStart;       ///< snapped point where the current drag began
  Vector3 DragBoxEnd;         ///< snapped point where the current drag is now
  Vector3 EdgeDirection;      ///< unit direction of the first edge (long sequence)
  int32_t CombineRequested = 0;       ///< combine qualifier held at the last hover
  int32_t WorkPlaneSnapSuspended = 0; ///< host work-plane snapping off for the height stage
  int32_t AngleSnapRequested = 0;     ///< angle-snap qualifier held at the last hover
  Vector3 SavedEdgePoint;     ///< EdgePoint when the long sequence's second point was taken
  int32_t ModeToggleState = 0;        ///< cached state of the drag-mode toggle
  int32_t ClickModeToggleState = 0;   ///< cached state of the click-mode toggle
  Matrix4x3 ToolPlane;        ///< the work plane; v2 is its normal
  Matrix4x3 SnapPlane;        ///< plane of the last surface snap or plane pick
  double SnappedMouseX = 0.0; ///< screen position of the last snapped point
  double SnappedMouseY = 0.0;
  Matrix4x3 ShapeFrame;       ///< preview and result frame
  HSnapEngine* SnapEngine = nullptr;  ///< owned; made on first use

  /// Field by field: two states that hold the same values hold the same
  /// stage, whatever their padding.
  bool operator==(const ToolInteractionState&) const = default;
};

// ===== 4. DragToolBase ======================================================

class DragToolBase : public ToolContractBase {
 public:
  explicit DragToolBase(const DragToolTraits& traits);
  ~DragToolBase() override;
  DragToolBase(const DragToolBase&) = delete;
  DragToolBase& operator=(const DragToolBase&) = delete;

  // --- Tool contract: the operations every drag tool shares -------------
  // (slot 12, the symbol, the state flags and the plugin ID, and the slots
  // that report to the press witness come from ToolContractBase; their
  // steps are below)

  /// Back to idle: the one way out of every click sequence.
  void ResetToolState();

  const DragToolTraits& Traits() const { return traits_; }

  // --- click cycle, hover, draw, creation ---
  // (the work-plane snapping in mvdragtool.cpp; the click cycle in
  // mvclickcycle.cpp, the shape it builds in mvshapeframe.cpp)
  /// The height stage switches the host's work-plane snapping off; this puts
  /// it back (host mode 440000127 and ToolSnapWorkplane 2040) when it was
  /// suspended, and clears the flag. Every path that ends a sequence goes
  /// through it, ResetToolState included (with the current document and the
  /// tool's settings there).
  void ResumeWorkPlaneSnapping(HDoc* doc, HSettings* settings);
  void ResumeWorkPlaneSnapping();
  /// Switches the host's work-plane snapping off for the height stage when
  /// it is on, remembering that it did.
  void SuspendWorkPlaneSnapping(HDoc* doc, HSettings* settings);
  /// Whether the grid steps the heights the height stages measure: grid
  /// points or grid lines on under the user's own work-plane snapping,
  /// which the height stage's suspension switches off in the settings but
  /// not for the user.
  bool GridStepsHeights(const HSettings* settings) const;
  /// Makes the snap engine on first use and initialises it for the document
  /// and view; false when either step fails.
  bool EnsureSnapEngine(HDoc* doc, HView* view);
  // --- end click cycle, hover, draw, creation ---

  // --- settings: panel, messages, buttons, defaults files ---------------
  // A tool without a ToolSettingsTraits row (SettingsTraitsFor) keeps the
  // host's default bodies in these slots.

  // Slots (mvdefaults.cpp, mvsettings.cpp, mvmessages.cpp)
  void InitToolDefaults(HDoc* doc, HSettings* settings) override;
  bool BuildToolDescription(HDoc* doc, HSettings* settings, HDescription* description,
                            int32_t& flags) override;
  bool ReadToolParameter(HDoc* doc, HSettings* settings, const HDescId* id, HVariant* data,
                         int32_t& flags) override;
  bool IsToolParameterEnabled(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                              const HSettings* itemDesc) override;

  // Anchors and buttons (mvsettings.cpp, mvmessages.cpp)
  /// Every anchor toggle other than `anchor` off (index order); CurrentAnchor
  /// := anchor. The given toggle is not written. Always true.
  bool SelectAnchor(HSettings* settings, int32_t anchor);
  /// Command 2018: the next clicks pick the work plane. Always true.
  bool StartWorkPlanePick(HDoc* doc, HSettings* settings);
  /// Command 2019: the work plane back to the world. Always true.
  bool ResetWorkPlaneToWorld(HDoc* doc, HSettings* settings);

  // Defaults file (mvdefaults.cpp)
  enum class DefaultsSync : int32_t { Load = 0, Save = 1 };
  /// Load: the file into the settings (factory values and a rewrite when it
  /// is missing, unreadable or of another version). Save: the settings into
  /// the file, reported by the message box only when the file was written.
  void SyncDefaultsFile(HSettings* settings, DefaultsSync mode);
  /// The keys of a file's container into the settings.
  void ApplyStoredDefaults(const HSettings* stored, HSettings* settings);
  void SetFactoryDefaults(HSettings* settings);
  /// The settings as the file's container; false when the host refused it.
  bool WriteDefaultsFile(HSerFile* file, const HSettings* settings);

  const ToolSettingsTraits* SettingsTraits() const { return settings_; }
  const ToolInteractionState& State() const { return state_; }

 protected:
  // --- The steps of the slots ToolContractBase answers -------------------
  // (mvdragtool.cpp: activation, deactivation, keys; mvsettings.cpp: the
  // parameter write; mvmessages.cpp: the messages)
  bool ActivateStep(HDoc* doc, HSettings* settings) override;
  void DeactivateStep(HDoc* doc, HSettings* settings) override;
  bool KeyStep(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings* message) override;
  bool WriteParameterStep(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                          int32_t& flags) override;
  bool MessageStep(HDoc* doc, HSettings* settings, int32_t type, void* data) override;
  /// What a hover step takes lives in the interaction state.
  std::unique_ptr<HoverTake> KeepHoverTake() const override {
    return std::make_unique<KeptState<ToolInteractionState>>(state_);
  }

  /// Message 19's size rule of the tools that have one (torus, tube ...);
  /// runs before the work plane is recomputed.
  virtual void ApplySizeRule(HSettings* settings);
  /// The description builder's check once its resource has loaded; false
  /// ends the build with false. Default: nothing to check.
  virtual bool DescriptionMayBuild(HDoc* doc, HSettings* settings);
  /// Command 2108 after the plane-pick flags are cleared: asks for a name
  /// in the plane-name dialog and makes the construction plane; a cancelled
  /// dialog makes nothing.
  virtual void NameConstructionPlane(HDoc* doc, HSettings* settings);
  /// InitToolDefaults pushes the snap settings only when it has a
  /// document (the cube, cone, cylinder, sphere, torus and tube). Every
  /// other drag tool pushes them always: without a document that only
  /// floors ToolGridSpacing 2057.
  virtual bool SnapPushNeedsDocument() const { return false; }
  /// InitToolDefaults resets the tool before the snap push, document or
  /// not (the plane tool), instead of after the snap flags with a document.
  virtual bool ResetsBeforeSnapPush() const { return false; }

 private:
  /// Message 17: plane-mode correction, forced snaps, anchor exclusivity,
  /// the snap settings pushed, the click mode of the centre drag.
  void ValidateSettings(HDoc* doc, HSettings* settings);
  void RunCommand(HDoc* doc, HSettings* settings, int32_t buttonId);
  void RefreshWorkPlane(HDoc* doc, HSettings* settings);
  void SaveDefaultsOnce(HSettings* settings, bool fromCommand);

  const ToolSettingsTraits* settings_ = nullptr;
  SavePressGate savePress_;
  // --- end settings ---

 protected:
  const DragToolTraits& traits_;
  ToolInteractionState state_;
  SolidHeightDialog heightDialog_;
  PlaneNameDialog planeNameDialog_;
};
