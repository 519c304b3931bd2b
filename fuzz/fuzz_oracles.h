// Two checks of the tool target that look past "nothing broke" at what the
// user and the host are promised:
//
//  - every number the active tool's panel shows is within the range the
//    panel gives it: its minimum and maximum, and its choices where it has
//    a cycle. The range is read from the description the tool built, as
//    the host's panel reads it, so that a setting a dialog or a host
//    setting writes (the free polygon's windows, the snap radius from the
//    host's snap settings) is held to the same range as a value typed into
//    the panel, whatever table the module keeps its own clamps in;
//  - the found values and link handles that settings containers hand out
//    are alive only while the container that owns them is: as many are
//    alive as the live containers list. One kept past its container is a
//    body that lives until unload, one per event in a long session.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include "core.h"
#include "host/panel.h"

namespace mvfuzz {

namespace detail {

/// Within the bound, give or take the last digits of a real computed to
/// the bound (an angle converted from degrees lands an ulp either side).
inline bool atMost(double v, double bound) { return v <= bound + 1e-9 * std::max(1.0, std::fabs(bound)); }

inline std::string numberOutside(const host::PanelParam& p, double v) {
  if (!p.choices.empty()) {
    for (int32_t c : p.choices)
      if (v == c) return "";
    std::string list;
    for (int32_t c : p.choices) list += " " + std::to_string(c);
    return std::to_string(v) + " is none of its choices:" + list;
  }
  if (p.min && !atMost(*p.min, v)) return std::to_string(v) + " is below its minimum " + std::to_string(*p.min);
  if (p.max && !atMost(v, *p.max)) return std::to_string(v) + " is above its maximum " + std::to_string(*p.max);
  return "";
}

}  // namespace detail

/// The first number the panel's last built description shows outside its
/// range, with its parameter ("" when every one is within). Only what the
/// panel shows counts: a hidden setting may hold what the tool never reads
/// and never shows (the null tool keeps an angle step of 10, where the
/// other tools keep radians within 0..pi/2).
inline std::string outsidePanelRange(host::Panel& panel) {
  for (const host::PanelParam& p : panel.params()) {
    if (!p.visible || (!p.min && !p.max && p.choices.empty())) continue;
    if (p.type != "int" && p.type != "real" && p.type != "vector") continue;
    const std::optional<host::PanelValue> v = panel.value(p.id);
    if (!v) continue;
    std::string why;
    if (const int32_t* i = std::get_if<int32_t>(&*v)) {
      why = detail::numberOutside(p, *i);
    } else if (const double* d = std::get_if<double>(&*v)) {
      why = detail::numberOutside(p, *d);
    } else if (const HVec3* q = std::get_if<HVec3>(&*v)) {
      for (double c : {q->x, q->y, q->z})
        if (why.empty()) why = detail::numberOutside(p, c);
    }
    if (!why.empty()) return "parameter " + std::to_string(p.id) + " '" + p.name + "' (" + p.type + "): " + why;
  }
  return "";
}

/// "" while every found value and link handle alive is held by a live
/// container; else how many are alive against how many those hold.
inline std::string ownedHandlesPastTheirContainers() {
  const host::OwnedHandleCount n = host::countOwnedHandles();
  if (n.live == n.ofLiveContainers) return "";
  return std::to_string(n.live) + " found values and link handles are alive, " + std::to_string(n.ofLiveContainers) +
         " of them held by live containers";
}

}  // namespace mvfuzz
