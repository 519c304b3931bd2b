// The figure tool: places the host's figure primitive (5166), a figure of
// fixed proportions whose height and segment count are its only
// parameters the tool sets.
#pragma once

#include "core/mvsolid.h"

class MVfigure : public DragSolidBase {
 public:
  MVfigure();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

  /// The dragged figure: every polygon object of the figure the host makes
  /// at the size's height, highlighted.
  bool DrawShapePreview(HDoc* doc, HView* view, const HSettings* settings, HDrawCtx* ctx, Matrix4x3 frame,
                        const Vector3& position, const Vector3& size) override;

 protected:
  /// It resets before the snap push at initialisation, document or not.
  bool ResetsBeforeSnapPush() const override { return true; }
  /// Its drag loop reads the last mouse event at every pass.
  bool DragLoopReadsLastEvent() const override { return true; }
  /// The centre drag: the figure stands on the first click and is as high
  /// as twice the dragged distance; the preset's mirror does not apply.
  CentreShape MapCentreShape(const Vector3& measured, int32_t stage, const HSettings* settings) const override;
  /// Only with a document, and once the host's snap settings are pulled.
  bool DescriptionMayBuild(HDoc* doc, HSettings* settings) override;

 private:
  /// The preset figure at the snapped point: its parts made editable and
  /// joined, shifted by the anchor by that figure's footprint, in green.
  bool DrawPresetPreview(HDoc* doc, HView* view, const HSettings* settings, HDrawCtx* ctx,
                         bool pickedHeightBase) override;
};

extern const SolidTraits SolidFigureTraits;
