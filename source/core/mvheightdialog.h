// The height dialog of the drag tools: a small non-modal popup with a number
// field and a "Set" button that types the height of the shape being dragged.
//
// The per-tool variants (SetHeightDialogCube, SetHeightDialogCone, ...) are
// one class here: the layout and the initial values are the same in all of
// them, and what a typed height does is the owning tool's HeightDialogPolicy.
// "Set" makes no temporary tool object: the only things such an object would
// contribute are a creation that never combines and a reset of an object
// whose dialog is closed, so the dialog asks its owner to create directly.
//
// The dialog is built and destroyed with its tool. The tool's hover binds it
// to the tool's interaction state when it opens it at the height stage;
// nothing reads the binding before.
#pragma once

#include <cstdint>
#include <optional>

#include "hostapi/plugin.h"
#include "core/mvtool.h"

struct DragToolTraits;
struct ToolInteractionState;
class ToolDialogReports;

/// What a typed height does to the shape.
///
///  policy          | free drag (2007 = 2009)            | any other drag mode            | "Set" frame
///  ----------------+------------------------------------+--------------------------------+------------------
///  YOnly           | ShapeSize.y := h                   | the same                       | the tool plane
///  Scale           | frame := plane rotation scaled by  | the same                       | the scaled frame
///                  | (w, h, d) / divisors; ShapeSize := |                                |
///                  | the rule's fixed size              |                                |
///  ScaleOrSize     | as Scale                           | ShapeSize.y := sizedHeightPart | scaled frame, or
///                  |                                    | * h; with radiusAtMostHalf-    | the plane rotation
///                  |                                    | Height ShapeSize.x := min(x,   |
///                  |                                    | h / 2)                         |
///  HeightOwnFrame  | ShapeSize.y := h                   | the same                       | the plane rotation
///
/// "Set" applies the typed height that is held, through the policy above,
/// clamps included. A typed height is held from its command until a hover
/// with the qualifier released measures a new height; with none held, "Set"
/// makes what the click at the height stage would make from the last hover
/// (the field's untyped value is not applied: the field shows the height in
/// the units the live sizes use, which a scaled plane's frames do not).
///
/// A policy that sizes the shape keeps the long (edge-turned) drag's
/// frame for the preview and the click (HeightDialogOwner::DraggedBoxAxes);
/// "Set" takes the plane's axes, as the table says. After the long drag on a
/// plane whose axes differ in length or are sheared, "the plane's axes" (the
/// scaled frame, and "Set"'s) are the dragged box's turned onto them about its centre
/// (HeightDialogOwner::DraggedBoxOnPlaneAxes): the footprint keeps the
/// world lengths the drag measured, never its plane-unit lengths laid along
/// axes of other lengths.
///
/// w and d are the footprint the dialog copied when it opened. In every
/// policy HeightPoint moves to h above the base along the plane normal and
/// ShapePosition to centreFraction * h above it, both measured in the frame
/// the shape is created in: in the tool plane itself for YOnly (on a scaled
/// plane h is in the plane's units, as the cube's size is), in its rotation
/// for the others (their frames carry no plane scale). The frame a typed
/// height makes is the dialog's own: the tool's work plane is never changed.
///
/// After a typed height the tool shows the shape as "Set" will make it: its
/// preview is drawn in the dialog's frame, and the size it shows (the live
/// sizes, the height field) has h as its height: the footprint and h where
/// the frame stretches the fixed primitive, else ShapeSize with h as y.
enum class HeightDialogPolicy : int32_t {
  YOnly,           ///< cube
  Scale,           ///< sphere, platonic
  ScaleOrSize,     ///< cone, cylinder, tube, capsule, oil tank, torus
  HeightOwnFrame,  ///< pyramid
};

/// A tool's height-dialog rule: the policy and its numbers.
struct HeightDialogRule {
  HeightDialogPolicy policy = HeightDialogPolicy::YOnly;
  /// Footprint and height divided by these give the scale (Scale policies).
  Vector3 divisors{1.0, 1.0, 1.0};
  /// The fixed primitive size that the scaled frame stretches.
  Vector3 size{};
  /// Where the shape's centre lies between the base (0) and the typed top (1).
  double centreFraction = 0.5;
  /// ScaleOrSize without the stretch: the part of the height that the
  /// size's y holds (the torus's pipe radius is half its height).
  double sizedHeightPart = 1.0;
  /// ScaleOrSize without the stretch: a radius never exceeds half the
  /// typed height.
  bool radiusAtMostHalfHeight = true;
};

/// What the dialog needs from the tool that owns it.
class HeightDialogOwner {
 public:
  virtual ~HeightDialogOwner() = default;
  /// The tool's entry for the popup's commands, taken before a command
  /// reads or changes the height stage: true when the settings chose
  /// another sequence since the stage began and the tool restarted (the
  /// popup closes with the stage); the command then changes and makes
  /// nothing.
  virtual bool RestartsForSettings(HDoc* doc, HSettings* settings) = 0;
  /// Creates the shape as the last click of the sequence would, but never
  /// combining (the dialog's creation always gets the height tag). Does not
  /// reset the tool.
  virtual bool CreateFromHeightDialog(HDoc* doc, HSettings* settings, const Matrix4x3& frame,
                                      const Vector3& size, const Vector3& position) = 0;
  /// Creates, never combining, what the click at the height stage would
  /// make from the last hover ("Set" with no typed height held). Does not
  /// reset the tool.
  virtual bool CreateHeightClickShape(HDoc* doc, HSettings* settings) = 0;
  /// Ends the height stage after "Set": the host's work-plane snapping comes
  /// back when the stage suspended it, and ClickState returns to idle.
  virtual void EndHeightStageFromDialog(HDoc* doc, HSettings* settings) = 0;
  /// The tool's own limit on a size the dialog typed (the tube keeps its
  /// inner radius within the outer one). Default: none.
  virtual void ConstrainTypedSize(Vector3& size) const { (void)size; }
  /// The axes (offset zero) in which a typed height that sizes the shape
  /// shows it and the height click makes it: the frame the long
  /// (edge-turned) drag builds the dragged box in, above the plane, so the
  /// box keeps its turn, its size and (on a plane whose axes differ in
  /// length or are sheared) its frame from directions. None where the shape takes the
  /// plane's own axes, as every shorter sequence's does. Default: none.
  virtual std::optional<Matrix4x3> DraggedBoxAxes(const HSettings* settings) const {
    (void)settings;
    return std::nullopt;
  }
  /// The axes (offset zero) on which a step that lays the long drag's
  /// footprint on the plane's own axes without the edge's turn builds it
  /// (a typed height that stretches the frame, "Set"), where the plane's
  /// axes differ in length or are sheared: the dragged box's frame turned
  /// about the normal onto the plane's axes (axis 3 along the plane's axis 3, axis 2 along
  /// the normal, axis 1 across both), each axis as long as the dragged
  /// frame's. The footprint, measured in that frame's units, then keeps the
  /// world lengths the drag measured, unsheared. None where the plane's own
  /// axes serve: a plane whose axes are of one length and at right angles
  /// (there the two agree), and every shorter sequence. Default: none.
  virtual std::optional<Matrix4x3> DraggedBoxOnPlaneAxes(const HSettings* settings) const {
    (void)settings;
    return std::nullopt;
  }
};

// --- free polygon ---
/// The row every height dialog shows: the "Set" button left of the number
/// field, in one group with a margin of 5.
bool LayoutHeightRow(GeDialog* dialog);
/// The number field showing a height (any real, step 1, real format).
void FillHeightField(GeDialog* dialog, double height);
/// Opens a height popup as a non-modal dialog 100 pixels right of the mouse.
bool OpenHeightPopup(GeDialog* dialog, int32_t pluginId, double mouseX, double mouseY);
// --- end free polygon ---

class SolidHeightDialog : public GeDialog {
 public:
  explicit SolidHeightDialog(const DragToolTraits& owner) : owner_(owner) {}

  /// The tool whose height this dialog types.
  const DragToolTraits& Owner() const { return owner_; }

  /// Points the dialog at the owning tool's state (the references of the
  /// per-tool classes: ShapeSize, ShapePosition, ToolPlane, BasePoint,
  /// HeightPoint, ClickState) and at the tool's press witness, which learns
  /// of each typed height (`reports`).
  /// Takes a copy of the tool's DraggedSize as the footprint of the scaled
  /// policies.
  void Bind(ToolInteractionState& state, HeightDialogOwner& tool, ToolDialogReports& reports,
            const HeightDialogRule& rule);
  /// Opens the popup non-modally 100 pixels right of the cursor.
  bool Open(double mouseX, double mouseY);
  /// Puts a height into the number field.
  void ShowHeight(double height);
  /// A hover with the qualifier released measured a new height: the typed
  /// height is no longer held.
  void ReleaseTypedHeight() { typedHeld_ = false; }

  // --- GeDialog slots -----------------------------------------------------
  bool BuildDialogLayout() override;                                // slot 1
  bool InitDialogValues() override;                                 // slot 2
  bool OnDialogCommand(int32_t id, const HSettings* msg) override;  // slot 4
  bool AskClose() override;                                         // slot 5
  void OnDestroyWindow() override;                                  // slot 7
  /// Slot 9 of the module's dialogs: the owning tool is there.
  virtual bool IsOwnerToolAvailable();

  /// One row: the "Set" button left of the number field.
  bool LayoutHeightDialog();
  /// The field at 0 with the real range of every height dialog.
  bool InitHeightDialog();
  /// A typed height (2092) or "Set" (2093). A typed height the shape takes
  /// is the tool's own value, which the tool's press witness learns. With
  /// no document the command is refused (false) and changes nothing.
  bool ApplyHeightCommand(int32_t gadgetId);

 private:
  /// A typed height h (its absolute value) applied to the bound shape, read
  /// with the tool's settings; false when h is not a number, which changes
  /// nothing.
  bool ApplyTypedHeight(double h, const HSettings* settings);
  /// "Set": creates in the document, with the tool's settings there.
  void CreateNow(HDoc* doc, HSettings* settings);

  const DragToolTraits& owner_;
  ToolInteractionState* state_ = nullptr;
  HeightDialogOwner* tool_ = nullptr;
  ToolDialogReports* reports_ = nullptr;
  HeightDialogRule rule_;
  /// DraggedSize when the dialog opened.
  Vector3 footprint_;
  /// The frame of the last typed height.
  Matrix4x3 frame_;
  /// A typed height is held: "Set" applies it (else it makes the height
  /// click's shape).
  bool typedHeld_ = false;
};
