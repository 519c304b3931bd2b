// The oil tank tool: drags out a host oil tank.
#pragma once

#include "mvdragtool.h"

class MVoiltank : public DragToolBase {
 public:
  MVoiltank();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
