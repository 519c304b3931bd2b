// The guide tool: places host line and plane guides.
#pragma once

#include "mvdragtool.h"

class MVguide : public DragToolBase {
 public:
  MVguide();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
