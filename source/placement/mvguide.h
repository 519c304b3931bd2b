// The guide tool: places host line guides (two clicks: position, then
// direction) and plane guides (dragged out like a flat shape). Both run on
// the solid drag engine: the plane guide is the flat row of mvflatshape.h,
// the line guide the engine's Line sequence; the tool writes the guide's
// own parameters and keeps its panel's sizes in step with the drag.
#pragma once

#include <limits>

#include "core/mvsolid.h"

class MVguide : public DragSolidBase {
 public:
  MVguide();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

  /// The shared defaults sequence, except that the current anchor stays as
  /// it was: none (0) from construction until message 17 first selects one.
  void InitToolDefaults(HDoc* doc, HSettings* settings) override;

 protected:
  int32_t DrawTool(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void* thread,
                   int32_t flags) override;
  /// Its drag loop reads the last mouse event at every pass.
  bool DragLoopReadsLastEvent() const override { return true; }
  /// The panel follows the hovered line: its heading (while the heading is
  /// free) and its length.
  void FollowHoveredLine(HSettings* settings) override;
  /// The guide's kind, line kind, option, sizes and centring; a plane
  /// guide dragged in free mode has its origin at the corner with the
  /// smallest frame x and z.
  Vector3 WriteResultParams(HSettings* target, HSettings* settings, const Matrix4x3& frame, const Vector3& size,
                            const Vector3& position) override;
  /// The guide's own parameters promise no box: its bounds decide.
  double ShapeReach(const HSettings*) const override { return std::numeric_limits<double>::infinity(); }

 private:
  /// The line's length from its position to its second point, in the work
  /// plane's units.
  double LineLength() const;
};
