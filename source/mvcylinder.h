// The cylinder tool: drags out a host cylinder.
#pragma once

#include "mvdragtool.h"

class MVcylinder : public DragToolBase {
 public:
  MVcylinder();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
