// The relief tool: drags out the box of a host relief and raises it to a
// height; it runs on the solid drag engine, its row is kReliefTraits in
// mvrelief.cpp.
#pragma once

#include "core/mvsolid.h"

class MVrelief : public DragSolidBase {
 public:
  MVrelief();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

 protected:
  /// Its drag loop reads the last mouse event at every pass.
  bool DragLoopReadsLastEvent() const override { return true; }
};
