// The sphere tool: drags out a host sphere.
#pragma once

#include "core/mvsolid.h"

class MVsphere : public DragSolidBase {
 public:
  MVsphere();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

 protected:
  /// Its snap settings are pushed at initialisation only with a document.
  bool SnapPushNeedsDocument() const override { return true; }
  /// The half sphere stands on its flat face.
  bool CentreOnBase(const HSettings* settings) const override;
};

/// The tool's row of the solid engine (mvsphere.cpp).
extern const SolidTraits SolidSphereTraits;
