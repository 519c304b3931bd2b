// The instance tool: places instances of a chosen reference object.
#pragma once

#include "mvdragtool.h"

class MVinstance : public DragToolBase {
 public:
  MVinstance();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
