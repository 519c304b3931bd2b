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

 protected:
  /// The centre drag: the figure stands on the first click and is as high
  /// as twice the dragged distance; the preset's mirror does not apply.
  CentreShape MapCentreShape(const Vector3& measured, int32_t stage, const HSettings* settings) const override;
};

extern const SolidTraits SolidFigureTraits;
