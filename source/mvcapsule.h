// The capsule tool: drags out a host capsule.
#pragma once

#include "mvdragtool.h"

class MVcapsule : public DragToolBase {
 public:
  MVcapsule();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
