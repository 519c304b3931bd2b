// The cube tool: drags out a host cube (the reference of the drag tools).
#pragma once

#include "core/mvsolid.h"

class MVcube : public DragSolidBase {
 public:
  MVcube();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

 protected:
  /// Its preview leaves drawing parameter 2 at the preview's value.
  bool RestoresLineModeAfterPreview() const override { return false; }
  /// Its snap settings are pushed at initialisation only with a document.
  bool SnapPushNeedsDocument() const override { return true; }
};

/// The tool's row of the solid engine (mvcube.cpp).
extern const SolidTraits SolidCubeTraits;
