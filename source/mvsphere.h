// The sphere tool: drags out a host sphere.
#pragma once

#include "mvdragtool.h"

class MVsphere : public DragToolBase {
 public:
  MVsphere();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
