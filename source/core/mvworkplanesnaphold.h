// The host's work-plane snapping held off for a stage whose point belongs
// off the work plane (a height, the free polygon's cap): the work-plane hit
// and the grid lie on the work plane, so while they answer, the pointer's
// point falls back onto the plane at every pixel. The hold remembers that
// it switched the snapping off, so that every path that ends the stage
// switches it back on, and so that what the user has set (not what the
// stage switched off) decides the grid's quantising.
#pragma once

#include <cstdint>

#include "hostapi/plugin.h"

class WorkPlaneSnapHold {
 public:
  /// Switches the host's work-plane snapping off (host mode and the
  /// tool's ToolSnapWorkplane setting) when it is on, remembering that it
  /// did; nothing when it is off or already held.
  void Suspend(HDoc* doc, HSettings* settings);
  /// Puts the snapping back on when this hold switched it off; nothing
  /// otherwise.
  void Resume(HDoc* doc, HSettings* settings);
  /// The same for paths that carry no document (a reset): the snapping of
  /// the current document, the setting of the tool `pluginId` there.
  void Resume(int32_t pluginId);
  bool Held() const { return held_; }
  /// Whether the user has work-plane snapping on: the tool's setting, or
  /// the hold that switched it off for the stage only.
  bool UserHasItOn(const HSettings* settings) const;

 private:
  bool held_ = false;
};
