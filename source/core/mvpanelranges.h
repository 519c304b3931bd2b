// The ranges the tools' parameter panels give their number settings, for
// the dialogs that write the same settings: a value typed or chosen in a
// dialog is kept within what the panel takes for that ID, and the dialog
// shows the value kept. The numbers come from the panel descriptions
// themselves (the common tool rows and the free polygon's), made into a
// table at build time (cmake/panelranges.cmake), so they are written once.
#pragma once

#include <cstdint>
#include <span>

/// One setting's range in its panel. A minimum or maximum applies only
/// where the panel has one; a cycle lists the only values the panel takes.
struct PanelRange {
  int32_t id = 0;
  bool hasMin = false;
  double min = 0.0;
  bool hasMax = false;
  double max = 0.0;
  std::span<const int32_t> choices = {};
};

/// The panel's range of a setting; null for an ID whose panel row sets no
/// bound and no choices (any finite value, any whole number).
const PanelRange* PanelRangeOf(int32_t id);

/// The real nearest to `v` that the panel takes for `id` (`v` finite).
double RealInPanelRange(int32_t id, double v);
/// The whole number nearest to `v` (truncated toward zero first) that the
/// panel takes for `id`: within its minimum and maximum and within 32 bits.
/// A value that is not a number gives the lowest of that range.
int32_t IntInPanelRange(int32_t id, double v);
/// Whether the panel takes `v` for `id`: one of its choices where it has a
/// cycle, else within its bounds.
bool PanelTakes(int32_t id, double v);

/// The snap radius 2033 that a tool keeps for the radius of the host's snap
/// settings (a real there): the nearest the panel takes, so that a radius
/// of millions stored by any means never reaches a tool's cursor tests.
/// A host with no radius to give (no snap settings: pass NaN) gives 0, the
/// radius off, as every other snap setting then reads off.
int32_t SnapRadiusFromHost(double hostRadius);
