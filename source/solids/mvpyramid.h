// The pyramid tool: drags out a host pyramid.
#pragma once

#include "core/mvsolid.h"

class MVpyramid : public DragSolidBase {
 public:
  MVpyramid();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

 protected:
  /// Its drag loop reads the last mouse event at every pass.
  bool DragLoopReadsLastEvent() const override { return true; }
};

/// The tool's row of the solid engine (mvpyramid.cpp).
extern const SolidTraits SolidPyramidTraits;
