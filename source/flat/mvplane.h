// The plane tool: drags out a host plane flat on the work plane (no height
// stage). Its row (mvplane.cpp) runs on the solid drag engine as a flat
// shape (mvflatshape.h).
#pragma once

#include "core/mvsolid.h"

class MVplane : public DragSolidBase {
 public:
  MVplane();

  /// Registers the tool with the host; false stops the plugin start.
  static bool RegisterTool();

 protected:
  /// It resets before the snap push at initialisation, document or not.
  bool ResetsBeforeSnapPush() const override { return true; }
};
