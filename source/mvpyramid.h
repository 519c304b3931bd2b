// The pyramid tool: drags out a host pyramid.
#pragma once

#include "mvdragtool.h"

class MVpyramid : public DragToolBase {
 public:
  MVpyramid();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();
};
