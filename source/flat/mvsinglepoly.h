// The single polygon tool: drags out a host single polygon flat on the work
// plane (no height stage). Its row (mvsinglepoly.cpp) runs on the solid
// drag engine as a flat shape (mvflatshape.h), like the plane tool.
#pragma once

#include "core/mvsolid.h"

class MVsinglepoly : public DragSolidBase {
 public:
  MVsinglepoly();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

 protected:
  /// Its drag loop reads the last mouse event at every pass.
  bool DragLoopReadsLastEvent() const override { return true; }
};
