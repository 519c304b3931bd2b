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
//    body that lives until unload, one per event in a long session;
//  - what the last preview drew is what the click made: the world box of
//    the objects a click makes is the box of the shape the tool drew in the
//    last draw pass before it (fuzz/README.md says for which tools).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/views.h"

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

/// Whether the active tool's panel is shown as a host shows it: the panel
/// facet built a description for it and the tool set the flag bit that
/// says it loaded it (2), whatever the build answered (the tools answer the
/// host default, false). False without an active tool.
inline bool toolPanelShown(host::Host& h, host::Panel& panel) {
  constexpr int32_t kDescriptionLoaded = 2;
  if (!h.activeTool()) return false;
  panel.build();
  return panel.built() && (panel.buildFlags() & kDescriptionLoaded) != 0;
}

/// "" while every found value and link handle alive is held by a live
/// container; else how many are alive against how many those hold.
inline std::string ownedHandlesPastTheirContainers() {
  const host::OwnedHandleCount n = host::countOwnedHandles();
  if (n.live == n.ofLiveContainers) return "";
  return std::to_string(n.live) + " found values and link handles are alive, " + std::to_string(n.ofLiveContainers) +
         " of them held by live containers";
}

/// A box in world space, empty until something is added.
struct WorldBox {
  HVec3 lo{}, hi{};
  bool empty = true;
  void add(const HVec3& p) {
    if (empty) {
      lo = hi = p;
      empty = false;
      return;
    }
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
};

/// The box of what the active tool drew as polygon objects in a draw
/// list: its preview. The markers the scene's tags draw in the same pass
/// are left out, and so is a drawn object without points.
inline WorldBox toolPreviewBox(const std::vector<host::views::DrawEntry>& list) {
  WorldBox b;
  for (const host::views::DrawEntry& e : list)
    if (e.op == "polygonObject" && !e.byTag && e.pointCount > 0) {
      b.add(e.boundsMin);
      b.add(e.boundsMax);
    }
  return b;
}

/// The tolerance of the preview oracle: a millionth of the largest
/// coordinate either box has, or of 1 when they are smaller. The preview
/// and the object are meshed by the same primitive mesher from the same
/// parameters, on frames the tool builds from the same cursor pixel in two
/// code paths, so they may differ in the last digits of each sum, which
/// scale with the coordinates (a frame of 1e300 has coordinates of 1e302).
/// Below it a box is not compared: a shape of 1e-300 beside the origin
/// of a plane 500 units away is one point to both.
inline double previewTolerance(const WorldBox& a, const WorldBox& b) {
  double m = 1;
  for (const WorldBox* w : {&a, &b})
    for (const HVec3& p : {w->lo, w->hi})
      for (double c : {p.x, p.y, p.z}) m = std::max(m, std::fabs(c));
  return 1e-6 * m;
}

/// "" when the made box and the preview's agree within previewTolerance,
/// else both boxes.
inline std::string previewDiffersFromMade(const WorldBox& preview, const WorldBox& made) {
  const double tol = previewTolerance(preview, made);
  auto near = [tol](double a, double b) { return std::fabs(a - b) <= tol; };
  const bool same = near(preview.lo.x, made.lo.x) && near(preview.lo.y, made.lo.y) && near(preview.lo.z, made.lo.z) &&
                    near(preview.hi.x, made.hi.x) && near(preview.hi.y, made.hi.y) && near(preview.hi.z, made.hi.z);
  if (same) return "";
  auto text = [](const WorldBox& b) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "(%.9g %.9g %.9g)..(%.9g %.9g %.9g)", b.lo.x, b.lo.y, b.lo.z, b.hi.x, b.hi.y,
                  b.hi.z);
    return std::string(buf);
  };
  return "the preview spans " + text(preview) + ", the objects made span " + text(made) + " (tolerance " +
         std::to_string(tol) + ")";
}

}  // namespace mvfuzz
