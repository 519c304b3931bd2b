// The panels' ranges (mvpanelranges.h) and the clamps the dialogs use.
#include "core/mvpanelranges.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/mvids.h"

namespace {

#include "mvpanelranges.inc"

}  // namespace

const PanelRange* PanelRangeOf(int32_t id) {
  // Searches the table in order and returns the first entry with the ID, so a later entry with the
  // same ID is never seen.
  for (const PanelRange& r : kPanelRanges)
    if (r.id == id) return &r;
  return nullptr;
}

double RealInPanelRange(int32_t id, double v) {
  if (const PanelRange* r = PanelRangeOf(id)) {
    if (r->hasMin) v = std::max(v, r->min);
    if (r->hasMax) v = std::min(v, r->max);
  }
  return v;
}

int32_t IntInPanelRange(int32_t id, double v) {
  double lo = std::numeric_limits<int32_t>::min();
  double hi = std::numeric_limits<int32_t>::max();
  if (const PanelRange* r = PanelRangeOf(id)) {
    // Rounding the bounds inward keeps the result whole and inside the panel: bounds 0.5 and 9.7
    // give 1 to 9, so 12.8 truncates to 12 and clamps to 9.
    if (r->hasMin) lo = std::max(lo, std::ceil(r->min));
    if (r->hasMax) hi = std::min(hi, std::floor(r->max));
  }
  if (std::isnan(v)) return static_cast<int32_t>(lo);
  return static_cast<int32_t>(std::clamp(std::trunc(v), lo, hi));
}

bool PanelTakes(int32_t id, double v) {
  const PanelRange* r = PanelRangeOf(id);
  if (r == nullptr) return true;
  // A cycle needs an exact match of its whole-number choices as doubles, and its bounds are then
  // not consulted.
  if (!r->choices.empty()) return std::find(r->choices.begin(), r->choices.end(), v) != r->choices.end();
  return (!r->hasMin || v >= r->min) && (!r->hasMax || v <= r->max);
}

int32_t SnapRadiusFromHost(double hostRadius) {
  // NaN is caught first, giving 0 rather than the range's lowest.
  return std::isnan(hostRadius) ? 0 : IntInPanelRange(ToolSnapRadius, hostRadius);
}
