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
//    last draw pass before it (fuzz/README.md says for which tools);
//  - a free drag fills the box it drew: the object a short free drag's
//    height click makes, seen in the work plane's own frame, spans the box
//    whose corners the tool's height band marked (fuzz/README.md says for
//    which tools). The preview shares the object's frame, so a frame that
//    loses the plane's scale shrinks both; the band's points do not;
//  - a work plane is carried as a frame: what a tool makes on a plane it
//    was linked to is, seen in the plane's tool frame, what the same
//    clicks in the plane's coordinates make on the world plane (the
//    comparison is here, the second run in fuzz_tools_world_plane.cpp). A box cannot
//    tell a cone standing on its apex from one on its base; the mesh
//    points can.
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
#include "support/frames.h"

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

/// The box a short free drag's height stage shows, as the tool draws it:
/// a red line from the base corner to the opposite footprint corner, a red
/// line from there up to the top, and green point handles on the three.
/// World space.
struct DraggedBox {
  HVec3 base{}, extent{}, top{};
  bool found = false;
};

namespace detail {

inline bool samePoint(const HVec3& a, const HVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

inline HVec3 drawnPoint(const host::views::DrawEntry& e, size_t at) {
  const HMat& t = e.transform;
  const double x = e.args[at], y = e.args[at + 1], z = e.args[at + 2];
  return {t.off.x + x * t.v1.x + y * t.v2.x + z * t.v3.x, t.off.y + x * t.v1.y + y * t.v2.y + z * t.v3.y,
          t.off.z + x * t.v1.z + y * t.v2.z + z * t.v3.z};
}

inline bool penIs(const host::views::DrawEntry& e, double r, double g, double b) {
  return e.pen.x == r && e.pen.y == g && e.pen.z == b;
}

}  // namespace detail

/// The height band in a draw list: two red lines in a row, the second
/// starting where the first ends, followed by green point handles on their
/// three points. The snap feedback, the drag box and the plane pick draw
/// other colours or other runs; the centre drag draws the same band, which
/// is why the caller asks the tool's settings for the short free drag. The
/// last band drawn counts.
inline DraggedBox draggedBox(const std::vector<host::views::DrawEntry>& list) {
  DraggedBox out;
  for (size_t i = 0; i + 4 < list.size(); ++i) {
    const host::views::DrawEntry& a = list[i];
    const host::views::DrawEntry& b = list[i + 1];
    if (a.op != "line" || b.op != "line" || a.args.size() < 6 || b.args.size() < 6) continue;
    if (!detail::penIs(a, 1, 0, 0) || !detail::penIs(b, 1, 0, 0)) continue;
    const HVec3 base = detail::drawnPoint(a, 0), extent = detail::drawnPoint(a, 3), top = detail::drawnPoint(b, 3);
    if (!detail::samePoint(detail::drawnPoint(b, 0), extent)) continue;
    bool handles = true;
    const HVec3 marked[3] = {base, extent, top};
    for (size_t k = 0; k < 3; ++k) {
      const host::views::DrawEntry& h = list[i + 2 + k];
      handles = handles && h.op == "handle" && h.args.size() >= 3 && detail::penIs(h, 0, 1, 0) &&
                detail::samePoint(detail::drawnPoint(h, 0), marked[k]);
    }
    if (handles) out = {base, extent, top, true};
  }
  return out;
}

/// `p` in the frame's own coordinates, whatever the frame's axis lengths
/// (1e-300 to 1e300: the lengths are taken without squaring) and
/// handedness. False when the axes span no volume or a number leaves the
/// doubles.
inline bool inFrame(const HMat& m, const HVec3& p, HVec3& out) {
  const HVec3 axes[3] = {m.v1, m.v2, m.v3};
  double len[3];
  HVec3 u[3];
  for (int k = 0; k < 3; ++k) {
    len[k] = std::hypot(axes[k].x, axes[k].y, axes[k].z);
    if (!(len[k] > 0) || !std::isfinite(len[k])) return false;
    u[k] = {axes[k].x / len[k], axes[k].y / len[k], axes[k].z / len[k]};
  }
  auto cross = [](const HVec3& a, const HVec3& b) {
    return HVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  auto dot = [](const HVec3& a, const HVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  const double det = dot(u[0], cross(u[1], u[2]));
  if (!(std::fabs(det) > 1e-6)) return false;
  const HVec3 d{p.x - m.off.x, p.y - m.off.y, p.z - m.off.z};
  out = {dot(d, cross(u[1], u[2])) / det / len[0], dot(u[0], cross(d, u[2])) / det / len[1],
         dot(u[0], cross(u[1], d)) / det / len[2]};
  return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

/// The least part of its box's span that a mesh of the fill oracle's
/// shapes reaches along an axis: a revolved mesh of n segments reaches its
/// full radius only where a point lies on an axis, and of three segments
/// spans 3/4 of its circle's diameter across the axis a point lies on
/// (from -r/2 to r) and sqrt(3)/2 across the other.
constexpr double kLeastFill = 0.75;

/// What the fill oracle found: the object fills the box, does not, or
/// cannot be compared with it (the detail says why).
struct FillVerdict {
  enum Kind { NotComparable, Fills, DoesNotFill } kind = NotComparable;
  std::string detail;
};

/// Whether the made points, seen in the work plane's frame, fill the box
/// the drag drew. Along a footprint axis the band spans nothing of, the
/// shape is a sliver of the frame's least extent and is not compared. The box is spanned by the band's three points in that
/// frame: the footprint from the base to the opposite corner, along the
/// third axis from the base up to the top. The band must be a box in the
/// frame (the extent-to-top line along one axis, the footprint across it);
/// else it was drawn in another frame (a plane the surface snap aligned
/// during the drag) and nothing is compared. Along each axis the made
/// points lie within the box and span at least kLeastFill of it. Tolerance
/// per axis k: a millionth of the largest coordinate in the frame, or of
/// the largest world coordinate (or 1) over the axis's length, which is
/// what a world coordinate's last digits are worth in the frame (on a
/// plane of axes 1e155 a box of 100 world units is 1e-153 plane units).
/// `overhang` widens the footprint about its middle for a shape that
/// reaches past it by design: the torus's ring centre line fills the
/// footprint, and its pipe overhangs it.
inline FillVerdict madeFillsDraggedBox(const HMat& plane, const DraggedBox& box, const std::vector<HVec3>& made,
                                       double overhang = 1.0) {
  FillVerdict v;
  if (!box.found || made.empty()) return v.detail = "no band or nothing made", v;
  HVec3 b, e, t;
  if (!inFrame(plane, box.base, b) || !inFrame(plane, box.extent, e) || !inFrame(plane, box.top, t))
    return v.detail = "the band is not finite in the plane's frame", v;
  WorldBox mine, drawn;
  double world = 1;
  for (const HVec3* p : {&box.base, &box.extent, &box.top, &plane.off})
    world = std::max({world, std::fabs(p->x), std::fabs(p->y), std::fabs(p->z)});
  for (const HVec3& p : made) {
    HVec3 l;
    if (!inFrame(plane, p, l)) return v.detail = "a made point is not finite in the plane's frame", v;
    mine.add(l);
    world = std::max({world, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  }
  double local = 0;
  for (const HVec3& p : {b, e, t, mine.lo, mine.hi}) local = std::max({local, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  const HVec3 axes[3] = {plane.v1, plane.v2, plane.v3};
  double tol[3];
  for (int k = 0; k < 3; ++k)
    tol[k] = 1e-6 * std::max(local, world / std::hypot(axes[k].x, axes[k].y, axes[k].z));
  auto at = [](const HVec3& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; };
  int up = -1;
  for (int k = 0; k < 3 && up < 0; ++k) {
    bool box3 = std::fabs(at(t, k) - at(e, k)) > tol[k] && std::fabs(at(b, k) - at(e, k)) <= tol[k];
    for (int j = 0; j < 3; ++j)
      if (j != k) box3 = box3 && std::fabs(at(t, j) - at(e, j)) <= tol[j];
    if (box3) up = k;
  }
  // A band of no height (the height click on the footprint, or rounded
  // to 0): the footprint's normal is the one axis along which the band
  // does not move.
  if (up < 0) {
    int still = 0, stillAxis = -1;
    for (int k = 0; k < 3; ++k)
      if (std::fabs(at(t, k) - at(e, k)) <= tol[k] && std::fabs(at(b, k) - at(e, k)) <= tol[k]) {
        ++still;
        stillAxis = k;
      }
    if (still > 1) return v.detail = "the band spans a point or a line, no box", v;
    if (still == 1 && std::fabs(at(t, 0) - at(e, 0)) <= tol[0] && std::fabs(at(t, 1) - at(e, 1)) <= tol[1] &&
        std::fabs(at(t, 2) - at(e, 2)) <= tol[2])
      up = stillAxis;
  }
  if (up < 0) {
    char buf[320];
    std::snprintf(buf, sizeof buf, "the band is no box in the plane's frame: (%.9g %.9g %.9g), (%.9g %.9g %.9g), (%.9g %.9g %.9g)",
                  b.x, b.y, b.z, e.x, e.y, e.z, t.x, t.y, t.z);
    return v.detail = buf, v;
  }
  drawn.add(b);
  drawn.add(e);
  drawn.add(t);
  for (int k = 0; k < 3; ++k) {
    if (k == up) continue;
    double& lo = k == 0 ? drawn.lo.x : k == 1 ? drawn.lo.y : drawn.lo.z;
    double& hi = k == 0 ? drawn.hi.x : k == 1 ? drawn.hi.y : drawn.hi.z;
    const double mid = (lo + hi) / 2, half = (hi - lo) / 2 * overhang;
    lo = mid - half;
    hi = mid + half;
  }
  auto text = [](const WorldBox& w) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "(%.9g %.9g %.9g)..(%.9g %.9g %.9g)", w.lo.x, w.lo.y, w.lo.z, w.hi.x, w.hi.y,
                  w.hi.z);
    return std::string(buf);
  };
  std::string why;
  for (int k = 0; k < 3 && why.empty(); ++k) {
    const double lo = at(drawn.lo, k), hi = at(drawn.hi, k), mlo = at(mine.lo, k), mhi = at(mine.hi, k);
    const char* axis = k == 0 ? "x" : k == 1 ? "y" : "z";
    // A footprint of no width: the shape's frame takes a zero extent as
    // 0.001 world units (ScaleMatrixFromSize), a sliver about the line.
    if (k != up && hi - lo <= tol[k]) continue;
    if (mlo < lo - tol[k] || mhi > hi + tol[k])
      why = std::string("along the plane's ") + axis + " the object reaches past the box";
    else if (mhi - mlo < kLeastFill * (hi - lo) - tol[k])
      why = std::string("along the plane's ") + axis + " the object spans " + std::to_string(mhi - mlo) +
            " of the box's " + std::to_string(hi - lo);
  }
  v.detail = "in the plane's frame the dragged box spans " + text(drawn) + ", the object " + text(mine);
  if (why.empty()) {
    v.kind = FillVerdict::Fills;
    return v;
  }
  v.kind = FillVerdict::DoesNotFill;
  v.detail = why + ": " + v.detail;
  return v;
}

/// The point of the plane through `m`'s offset along its axes 1 and 3
/// nearest the world's origin: the offset's part along the unit normal
/// (exact where the normal lies along a world axis, however far along the
/// plane the offset lies). The offset itself for a plane through the
/// origin, or where the normal or the part is not finite.
inline HVec3 nearestPointToOrigin(const HMat& m) {
  if (m.off.x == 0 && m.off.y == 0 && m.off.z == 0) return m.off;
  using namespace mvtest::frames;
  const double l1 = Norm(m.v1), l3 = Norm(m.v3);
  if (!(l1 > 0) || !(l3 > 0) || !std::isfinite(l1) || !std::isfinite(l3)) return m.off;
  const HVec3 c = Cross(Mul(m.v3, 1 / l3), Mul(m.v1, 1 / l1));
  const double ln = Norm(c);
  if (!(ln > 0) || !std::isfinite(ln)) return m.off;
  const HVec3 n = Mul(c, 1 / ln);
  const HVec3 o = Mul(n, Dot(n, m.off));
  return std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z) ? o : m.off;
}

/// The tool frame of a work plane (mvtest::frames::ToolFrame, which the
/// tests' tables take as well): the plane itself with its axis 2 stood on
/// the normal of the plane its axes 1 and 3 span, about the plane's point
/// nearest the world's origin. The tools measure about that point, not the
/// plane object's own origin: a plane moved far along itself is the same
/// plane, and seen about its own origin a shape near the world's origin
/// would be a few digits of a huge number. False when axes 1 and 3 span no
/// plane or a length leaves the doubles.
inline bool toolFrame(const HMat& plane, HMat& out) {
  const std::optional<HMat> frame = mvtest::frames::ToolFrame(plane);
  if (!frame) return false;
  out = *frame;
  out.off = nearestPointToOrigin(*frame);
  return true;
}

/// How far the axes of `near`, a frame meant to be the world's, stand from
/// the world's axes once `frame` carries both: the largest, over the three
/// axes, of the carried difference's length as a fraction of the carried
/// world axis's length (0 for the world's frame itself; HUGE_VAL where a
/// length leaves the doubles). A frame held as its parent's times its own
/// is the world's only to the last bits of its axes; a frame whose axes
/// differ in length by a factor k carries a lean of one ulp of a short
/// axis toward a long one as a lean of about k ulps, so that a short axis
/// of 1e-160 beside ones of 10 is turned right over.
inline double carriedOffWorld(const HMat& frame, const HMat& near) {
  using namespace mvtest::frames;
  const HVec3 world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const HVec3 axes[3] = {near.v1, near.v2, near.v3};
  double worst = 0;
  for (int k = 0; k < 3; ++k) {
    // Exact for a frame near the world's: numbers near 1 less 1, and near 0.
    const double len = Norm(Linear(frame, world[k]));
    const double off = Norm(Linear(frame, Sub(axes[k], world[k])));
    const double ratio = off / len;
    if (!(len > 0) || !std::isfinite(len) || !std::isfinite(off) || !std::isfinite(ratio)) return HUGE_VAL;
    worst = std::max(worst, ratio);
  }
  return worst;
}

/// Whether a frame keeps angles: its axes at right angles and of one
/// length (a turn, a mirror, an even scale), so that the foot of a
/// perpendicular taken in the world is the one taken in the frame.
inline bool keepsAngles(const HMat& m) {
  const HVec3 a[3] = {m.v1, m.v2, m.v3};
  double len[3];
  HVec3 u[3];
  for (int k = 0; k < 3; ++k) {
    len[k] = std::hypot(a[k].x, a[k].y, a[k].z);
    if (!(len[k] > 0) || !std::isfinite(len[k])) return false;
    u[k] = {a[k].x / len[k], a[k].y / len[k], a[k].z / len[k]};
  }
  auto dot = [](const HVec3& p, const HVec3& q) { return p.x * q.x + p.y * q.y + p.z * q.z; };
  constexpr double kSlack = 1e-9;
  return std::fabs(dot(u[0], u[1])) <= kSlack && std::fabs(dot(u[1], u[2])) <= kSlack &&
         std::fabs(dot(u[0], u[2])) <= kSlack && std::fabs(len[1] / len[0] - 1) <= kSlack &&
         std::fabs(len[2] / len[0] - 1) <= kSlack;
}

/// An object a step made, for the world-plane comparison: its type, name,
/// world frame and mesh points (in the plane's tool frame for the framed
/// run, in the world for the world-plane run), and the largest world
/// coordinate they were computed at.
struct MadeShape {
  int32_t type = 0;
  std::string name;
  HMat frame{};
  std::vector<HVec3> points;
  double worldMax = 0;
};

/// "" when the two shapes are of one type and their mesh points are the
/// same set within `tol` along each axis: every point of each lies on a
/// point of the other. A mirrored frame may order a symmetric mesh's
/// points differently, a degenerate mesh (a box of no height) may have its
/// coincident points welded in one run and a last digit apart in the
/// other, and a shape that is right may be made from another matrix (the
/// cube is a box whichever way its axes turn). Else what differs, with
/// both boxes.
inline std::string shapesDiffer(const MadeShape& onPlane, const MadeShape& onWorld, double tol) {
  auto text = [](const WorldBox& w) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "(%.9g %.9g %.9g)..(%.9g %.9g %.9g)", w.lo.x, w.lo.y, w.lo.z, w.hi.x, w.hi.y,
                  w.hi.z);
    return std::string(buf);
  };
  WorldBox a, b;
  for (const HVec3& p : onPlane.points) a.add(p);
  for (const HVec3& p : onWorld.points) b.add(p);
  const std::string boxes = "; seen in the plane's tool frame it spans " + text(a) + ", on the world plane " + text(b);
  if (onPlane.type != onWorld.type)
    return "'" + onPlane.name + "' is of type " + std::to_string(onPlane.type) + ", on the world plane '" +
           onWorld.name + "' of type " + std::to_string(onWorld.type);
  // The points of `from` that lie on no point of `to`, and the first.
  auto missing = [tol](const std::vector<HVec3>& from, std::vector<HVec3> to, HVec3& first) {
    std::sort(to.begin(), to.end(), [](const HVec3& p, const HVec3& q) { return p.x < q.x; });
    size_t n = 0;
    for (const HVec3& p : from) {
      auto at = std::lower_bound(to.begin(), to.end(), p.x - tol, [](const HVec3& q, double x) { return q.x < x; });
      bool found = false;
      for (; at != to.end() && at->x <= p.x + tol && !found; ++at)
        found = std::fabs(at->y - p.y) <= tol && std::fabs(at->z - p.z) <= tol;
      if (!found && n++ == 0) first = p;
    }
    return n;
  };
  HVec3 firstA{}, firstB{};
  const size_t offA = missing(onPlane.points, onWorld.points, firstA);
  const size_t offB = missing(onWorld.points, onPlane.points, firstB);
  if (offA == 0 && offB == 0) return "";
  char buf[320];
  if (offA > 0)
    std::snprintf(buf, sizeof buf,
                  "%zu of %zu points of '%s' (type %d) lie on none of the world plane's, the first (%.9g %.9g %.9g)",
                  offA, onPlane.points.size(), onPlane.name.c_str(), onPlane.type, firstA.x, firstA.y, firstA.z);
  else
    std::snprintf(buf, sizeof buf,
                  "%zu of %zu points the world plane's '%s' (type %d) has are missing, the first (%.9g %.9g %.9g)",
                  offB, onWorld.points.size(), onPlane.name.c_str(), onPlane.type, firstB.x, firstB.y, firstB.z);
  return buf + boxes + " (tolerance " + std::to_string(tol) + ")";
}

}  // namespace mvfuzz
