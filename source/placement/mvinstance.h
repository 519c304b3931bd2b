// The instance tool: places host instances (5126) of a chosen reference
// object, each scaled so that the reference's bounding box gets the size
// dragged out or typed in.
#pragma once

#include "core/mvsolid.h"

class MVinstance : public DragSolidBase {
 public:
  MVinstance();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

  // --- Contract slots that differ from the other drag tools -------------
  void InitToolDefaults(HDoc* doc, HSettings* settings) override;
  bool IsToolParameterEnabled(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                              const HSettings* itemDesc) override;

  // --- The reference measurement (message 31) ---------------------------
  /// Measures the linked reference once after it was linked: its size into
  /// 3015-3017 and ReferenceSize, its bounds centre into ReferenceCentre.
  /// The reference first loses its turn and keeps its scale, its mirroring
  /// and its place (one undo step). True when measured now or before.
  bool MeasureReference(HDoc* doc, HSettings* settings);
  /// A single polygon object made from the reference and its hierarchy by
  /// the host's object commands; the caller frees it. Null on failure.
  HNode* ReferenceSnapshot(HDoc* doc, HNode* reference) const;

  bool ReferenceMeasured() const { return measured_ != 0; }
  const Vector3& ReferenceSize() const { return referenceSize_; }
  const Vector3& ReferenceCentre() const { return referenceCentre_; }

  // --- Shape and creation (hooks of the solid engine) -------------------
  bool BuildShapeFrame(const Vector3& size, Vector3 centre, const HSettings* settings) override;
  bool CreateResultObject(HDoc* doc, HSettings* settings, Matrix4x3 frame, const Vector3& size,
                          const Vector3& position) override;
  bool DrawShapePreview(HDoc* doc, HView* view, const HSettings* settings, HDrawCtx* ctx, Matrix4x3 frame,
                        const Vector3& position, const Vector3& size) override;
  /// The reference resolves and yields a snapshot.
  bool ShapePreviewMakeable(HDoc* doc, const HSettings* settings) override;

 protected:
  // The steps of the parameter write and the message slots.
  bool WriteParameterStep(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                          int32_t& flags) override;
  bool MessageStep(HDoc* doc, HSettings* settings, int32_t type, void* data) override;
  /// Its drag loop reads the last mouse event at every pass.
  bool DragLoopReadsLastEvent() const override { return true; }
  bool ReadyForClicks(HDoc* doc, const HSettings* settings) override;
  bool HoverCentreSecondStage(HDoc* doc, HSettings* settings, HView* view, double x, double y,
                              HSettings* info) override;

 private:
  /// BuildShapeFrame's steps on the world plane, in the frame `orientation`
  /// (the identity, or the long drag turned to its edge), with the base and
  /// the centre in the world plane's coordinates.
  void BuildFrameOn(const Matrix4x3& orientation, const Vector3& base, const Vector3& size, Vector3 centre,
                    const HSettings* settings);
  bool PlacePreset(HDoc* doc, HSettings* settings) override;
  bool DrawPresetPreview(HDoc* doc, HView* view, const HSettings* settings, HDrawCtx* ctx,
                         bool pickedHeightBase) override;
  /// Where the preset instance placed at `point` stands: the frame turned
  /// by the preset angle (the mirror turns it over below the plane), the
  /// reference's axis at the point with the axis anchor, else the middle of
  /// its bottom shifted by the anchor; placed as on the world plane and
  /// carried by the plane's frame. The click makes it and the preview draws
  /// it (frame and axes are the same).
  PresetPlacement InstancePresetAt(const HSettings* settings, const Vector3& point) const;
  /// The reference linked in 3001 that resolves in the document, or null.
  HNode* Reference(HDoc* doc, const HSettings* settings) const;
  /// Per-axis scale that gives the reference the wanted size; an axis the
  /// reference has no extent on scales by 1.
  Vector3 ScaleForSize(const Vector3& size) const;
  /// Draws the reference's snapshot at the matrix that `place` makes from
  /// the snapshot's bounds; false when nothing was drawn.
  template <class Place>
  bool DrawSnapshot(HDoc* doc, HView* view, const HSettings* settings, HDrawCtx* ctx, bool tinted, Place place);

  int32_t measured_ = 0;     ///< ReferenceMeasured: the linked reference was measured
  Vector3 referenceCentre_;  ///< the reference's bounds centre, in its own coordinates
  Vector3 referenceSize_;    ///< the reference's bounding-box size, in its own coordinates
};

extern const SolidTraits SolidInstanceTraits;
