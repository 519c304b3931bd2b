// The tube tool: drags out a host tube.
#pragma once

#include "mvdragtool.h"

class MVtube : public DragToolBase {
 public:
  MVtube();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
