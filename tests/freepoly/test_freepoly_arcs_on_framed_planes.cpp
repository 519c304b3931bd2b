// The free polygon's arcs on work planes that are turned, unevenly scaled,
// mirrored, or far from the unit's size: every arc kind, as a polygon plane
// and as outline strips, drawn on a work-plane object under a parent that
// carries the frame (or on the XY and YZ plane modes).
//
// The oracle is the world plane: the same clicks given in the plane's own
// coordinates make a shape there, and that shape carried by the plane's
// frame is what the framed plane must make, point for point. The view is
// framed with the plane (its camera is the world run's camera carried by
// the same frame), so both runs press the same pixels and the comparison
// holds at 1e150 and 1e-150 as it does at 1.
//
// The sequence: a straight edge (0, 0) -> (100, 0), the arc button, arc
// clicks (100, 100) and (150, 50), and the shape closed (polygon) or ended
// (outline) by a double click at (0, 100); the same from the first click
// without the edge, and the same mirrored toward -z (chords whose headings
// are negative). The first kind's polygon spans x 0..170.7 and z 0..100 in
// the plane's coordinates: an eighth of a turn around (100, 100) from
// (100, 0) to (170.7, 29.3).
//
// Besides mirrored and unevenly scaled planes, the table holds turned planes of unit axes whose second axis
// does not point up in the world (the XY and YZ planes, a plane turned
// upside down): taking the chord through the plane's axes a second time
// loses or flips the sign of a heading there too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geom/vecmath.h"
#include "host/panel.h"
#include "host/views.h"
#include "support/frames.h"
#include "support/freepoly_support.h"

namespace {

using Points = std::vector<HVec3>;

/// Of the figure's size in the world. Where an outline runs straight on,
/// the angle routines meet a reversed turn, which they take as the host's
/// single-precision pi or as the arc cosine just below pi depending on the
/// last bit of the plane's coordinates; the mitre there moves by up to
/// 3e-7 of the figure. A plane that maps the arc wrongly is off by whole
/// units.
constexpr double kRelativeTolerance = 1e-6;

// ===== Frames ===============================================================

using namespace mvtest::frames;

// ===== Planes ===============================================================

/// A work plane: a plane object whose own frame is `child` under a parent
/// whose frame is `parent`, or, with `planeMode` set, the tool's own XY or
/// YZ plane, whose frame is `parent`.
struct Plane {
  std::string name;
  HMat parent;
  int32_t planeMode = 0;
  HMat child = Identity();
  /// Where the view looks from, in the plane's coordinates (see
  /// LocalCamera).
  HVec3 eye{60, 500, -400};
  /// The plane's frame in the world.
  HMat frame() const { return Compose(parent, child); }
};

std::vector<Plane> Planes() {
  const HMat turned = Moved(Turn(30, 20, 10), {40, -30, 20});
  const HMat scaled = Diagonal(2, 1, 0.5);
  const HMat mirrored = Diagonal(-1, 1, 1);
  std::vector<Plane> out = {
      {"the world plane", Identity()},
      {"turned 30/20/10", turned},
      {"scaled 2, 1, 0.5", scaled},
      {"turned 30/20/10 and scaled 2, 1, 0.5", Compose(turned, scaled)},
      {"mirrored on x", mirrored},
      {"mirrored on x and turned by heading 20", Compose(AboutY(20), mirrored)},
      {"mirrored on three axes", Diagonal(-1, -1, -1)},
      // Turned planes of unit axes whose normal does not point up: the
      // tool's XY and YZ planes and a plane turned upside down.
      {"the XY plane", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, PlaneModeXY},
      // Its normal is level: the view stands off its first axis, so that it
      // looks down in the world (see LocalCamera).
      {"the YZ plane", {{0, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, PlaneModeYZ, Identity(), {-600, 500, -400}},
      {"turned upside down", Turn(0, 0, 180)},
      // A plane object banked 30 inside a parent turned and scaled
      // unevenly: its second axis leans off its normal. The arcs lie in the
      // plane its first and third axes span.
      {"skewed", Compose(AboutY(30), Diagonal(2, 1, 1)), 0, AboutZ(30)},
  };
  const std::vector<Plane> ordinary = out;
  for (const double magnitude : {1e150, 1e-150})
    for (const Plane& p : ordinary) {
      if (p.planeMode != 0 || p.name == "the world plane") continue;
      char name[160];
      std::snprintf(name, sizeof name, "%s, axes of %g", p.name.c_str(), magnitude);
      const HMat m = p.parent;
      out.push_back({name,
                     {Mul(m.off, magnitude), Mul(m.v1, magnitude), Mul(m.v2, magnitude),
                      Mul(m.v3, magnitude)},
                     0,
                     p.child,
                     p.eye});
    }
  return out;
}

// ===== Shapes ===============================================================

struct Mode {
  const char* name;
  int32_t polygonMode;
  int32_t widthAlign;
  double width;
};
const Mode kModes[] = {
    {"polygon", PolygonModePlane, WidthAlignCenter, 0},
    {"centred outline 30 wide", PolygonModeOutline, WidthAlignCenter, 30},
    {"right outline 30 wide", PolygonModeOutline, WidthAlignRight, 30},
    {"left outline 30 wide", PolygonModeOutline, WidthAlignLeft, 30},
};

struct Kind {
  const char* name;
  int32_t button;
};
const Kind kKinds[] = {
    {"clockwise, end (3134)", ArcButtonClockwiseEnd},
    {"clockwise, centre (3135)", ArcButtonClockwiseCenter},
    {"three points, end (3136)", ArcButton3PointEnd},
    {"three points, middle (3137)", ArcButton3PointMid},
};

/// Where the arc starts: after a straight edge, or at the first click
/// (an outline then starts with the arc, its first corner square to it);
/// and which way it runs: with the clicks as given (toward +z, the chords'
/// headings positive), or mirrored through the plane's x axis (toward -z,
/// the headings negative).
struct Start {
  const char* name;
  bool edgeFirst;
  double zSign;
};
const Start kStarts[] = {{"after an edge", true, 1},
                         {"from the first click", false, 1},
                         {"after an edge, toward -z", true, -1}};

/// In the plane's coordinates.
const HVec3 kEdgeStart{0, 0, 0};
const HVec3 kEdgeEnd{100, 0, 0};
const HVec3 kArcFirst{100, 0, 100};
const HVec3 kArcSecond{150, 0, 50};
const HVec3 kClose{0, 0, 100};

const HVec3 kLookedAt{60, 0, 50};

/// The camera of the world run, in the plane's coordinates: above the
/// plane, looking at the figure's middle. A cursor ray that rises in the
/// world takes another way to the plane (the host's snapping, as for a
/// plane beyond the horizon), so every view here looks down in the world.
HMat LocalCamera(HVec3 eye) {
  HMat camera;
  EXPECT_TRUE(host::views::lookAt(eye, kLookedAt, camera));
  return camera;
}

/// The framed run's camera: the world run's carried by the plane's frame,
/// so that both runs press the same pixels. Where that camera would look
/// up from below the plane (a plane turned upside down or mirrored on its
/// second axis), it is mirrored through the plane first: it sees the
/// plane from the other side, and every point of the plane keeps its
/// pixel.
HMat FramedCamera(const HMat& frame, HVec3 eye) {
  const HMat camera = Compose(frame, LocalCamera(eye));
  if (camera.off.y > Apply(frame, kLookedAt).y) return camera;
  return Compose(frame, Compose(Diagonal(1, -1, 1), LocalCamera(eye)));
}

/// What one run left: the shape's world points and the arc's points the
/// preview held just before the second arc click.
struct Made {
  Points points;
  Points preview;
  bool ok = false;
};

class FreePolyArcsOnFramedPlanes : public mvtest::FreePolyScene {
 protected:
  void SetUp() override {
    FreePolyScene::SetUp();
    host::views::setSize(view_, 800, 600);
  }

  /// The work plane set up: its objects made, the view framed with it.
  /// Answers the plane object to link (null for the world plane and the
  /// plane modes).
  HNode* place(const Plane& plane) {
    removeAll();
    host::views::setCamera(view_, FramedCamera(plane.frame(), plane.eye));
    if (plane.planeMode != 0 || plane.name == "the world plane") return nullptr;
    HNode* parent = q_.addObject(hostapi::HostObj_Null, "Parent");
    Obj_SetGlobalMatrix(parent, &plane.parent);
    HNode* object = q_.addObject(hostapi::HostObj_Null, "Plane");
    Node_Remove(object);
    Node_InsertUnderLast(object, parent);
    Obj_SetLocalMatrix(object, &plane.child);
    q_.select(nullptr);
    return object;
  }
  void removeAll() {
    host_.deselectTool();
    while (HNode* n = Doc_FirstObject(doc_)) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
  }

  void clickAt(const HMat& frame, HVec3 local) { click(Apply(frame, local)); }
  void hoverAt(const HMat& frame, HVec3 local) { hover(Apply(frame, local)); }
  void doubleClickAt(const HMat& frame, HVec3 local) {
    const HVec3 s = host::views::worldToScreen(view_, Apply(frame, local));
    events_.hover(s.x, s.y);
    events_.doubleClick(s.x, s.y);
  }

  /// The shape drawn on the plane (the linked object, or the plane mode).
  Made draw(const Plane& plane, HNode* object, const Mode& mode, const Kind& kind, const Start& start) {
    Made out;
    select(mode.polygonMode, ShapeTypePlane);
    // Nothing to snap to: every press lands on the plane where it points.
    Cfg_SetBool(settings(), ToolSnapEnable, false);
    panel_.message(hostapi::MsgValidateSettings);
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
    Cfg_SetInt(settings(), WidthAlign, mode.widthAlign);
    Cfg_SetFloat(settings(), StripWidth, mode.width);
    Cfg_SetInt(settings(), ArcSubdivision, 6);
    Cfg_SetInt(settings(), ToolPlaneMode, plane.planeMode != 0 ? plane.planeMode : PlaneModeXZ);
    Cfg_SetLink(settings(), ToolPlaneObject, object);
    panel_.message(hostapi::MsgRefresh);
    const HMat f = plane.frame();
    const auto at = [&](HVec3 p) { return HVec3{p.x, p.y, p.z * start.zSign}; };
    clickAt(f, at(kEdgeStart));
    if (start.edgeFirst) clickAt(f, at(kEdgeEnd));
    if (!panel_.press(kind.button)) {
      ADD_FAILURE() << "the arc button is refused: " << panel_.lastRefusal();
      return out;
    }
    clickAt(f, at(kArcFirst));
    hoverAt(f, at(kArcSecond));
    for (int32_t i = 0; i < state().ArcPoints.count; ++i) out.preview.push_back(ToHost(state().ArcPoints.points[i]));
    clickAt(f, at(kArcSecond));
    if (state().ArcType != 0) {
      ADD_FAILURE() << "the arc is not built";
      return out;
    }
    doubleClickAt(f, at(kClose));
    const std::vector<HNode*> made = polygons();
    if (made.size() != 1) {
      ADD_FAILURE() << made.size() << " polygon objects";
      return out;
    }
    out.points = world(made[0]);
    out.ok = true;
    host_.deselectTool();
    Node_Remove(made[0]);
    HNode* gone = made[0];
    Node_FreeAndClear(&gone);
    return out;
  }

  /// The world points expected on the plane: the world run's, carried.
  static Points Carried(const HMat& frame, const Points& onWorldPlane) {
    Points out;
    for (const HVec3& p : onWorldPlane) out.push_back(Apply(frame, p));
    return out;
  }

  /// Whether `got` is `want` point for point, to kRelativeTolerance of the
  /// figure's size in the world; the first difference in `why`.
  static bool Same(const Points& got, const Points& want, const HMat& frame, std::string& why) {
    if (got.size() != want.size()) {
      why = std::to_string(got.size()) + " points, " + std::to_string(want.size()) + " wanted";
      return false;
    }
    double size = 0.0;
    for (const HVec3& p : want) size = std::max(size, Norm(Sub(p, frame.off)));
    for (size_t i = 0; i < got.size(); ++i) {
      const double off = Norm(Sub(got[i], want[i]));
      if (!(off <= kRelativeTolerance * size)) {
        char text[256];
        std::snprintf(text, sizeof text, "point %zu at (%.9g, %.9g, %.9g), wanted (%.9g, %.9g, %.9g): %.3g of %.3g",
                      i, got[i].x, got[i].y, got[i].z, want[i].x, want[i].y, want[i].z, off, size);
        why = text;
        return false;
      }
    }
    return true;
  }

  /// The first kind's polygon after the edge spans x 0..170.7 and z
  /// 0..100 in the plane's coordinates, and lies in the plane.
  static void ExpectTheExamplesSpan(const Points& world, const HMat& frame) {
    const std::optional<HMat> toPlane = host::geo::inverse(frame);
    ASSERT_TRUE(toPlane.has_value());
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (const HVec3& w : world) {
      const HVec3 q = host::geo::apply(*toPlane, w);
      lo[0] = std::min(lo[0], q.x), hi[0] = std::max(hi[0], q.x);
      lo[1] = std::min(lo[1], q.z), hi[1] = std::max(hi[1], q.z);
      EXPECT_NEAR(q.y, 0.0, 1e-9);
    }
    EXPECT_NEAR(lo[0], 0.0, 1e-4);
    EXPECT_NEAR(hi[0], 100 + 50 * std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(lo[1], 0.0, 1e-4);
    EXPECT_NEAR(hi[1], 100.0, 1e-4);
  }

  host::Panel panel_{host_};
};

// ===== The table ============================================================

TEST_F(FreePolyArcsOnFramedPlanes, EveryArcIsTheWorldPlanesArcCarriedByThePlanesFrame) {
  const auto index = [](size_t s, size_t m, size_t k) { return (s * std::size(kModes) + m) * std::size(kKinds) + k; };
  // The world runs, the oracle of every plane, for each place of the view.
  std::vector<std::pair<HVec3, std::vector<Made>>> oracles;
  const auto oracleFor = [&](HVec3 eye) -> const std::vector<Made>& {
    for (const auto& [at, made] : oracles)
      if (at.x == eye.x && at.y == eye.y && at.z == eye.z) return made;
    Plane world = Planes().front();
    world.eye = eye;
    std::vector<Made> made;
    for (const Start& start : kStarts)
      for (const Mode& mode : kModes)
        for (const Kind& kind : kKinds) {
          SCOPED_TRACE(std::string(start.name) + ", " + mode.name + ", " + kind.name + " on the world plane");
          made.push_back(draw(world, place(world), mode, kind, start));
          EXPECT_TRUE(made.back().ok);
        }
    oracles.emplace_back(eye, std::move(made));
    return oracles.back().second;
  };
  ExpectTheExamplesSpan(oracleFor(Planes().front().eye)[index(0, 0, 0)].points, Identity());

  int rows = 0;
  std::vector<std::string> failed;
  for (const Plane& plane : Planes()) {
    for (size_t r = 0; r < std::size(kStarts); ++r) {
      for (size_t m = 0; m < std::size(kModes); ++m) {
        for (size_t k = 0; k < std::size(kKinds); ++k) {
          const Made want = oracleFor(plane.eye)[index(r, m, k)];
          const std::string row =
              plane.name + " | " + kModes[m].name + " | " + kKinds[k].name + " | " + kStarts[r].name;
          SCOPED_TRACE(row);
          ++rows;
          const Made got = draw(plane, place(plane), kModes[m], kKinds[k], kStarts[r]);
          std::string why;
          const HMat f = plane.frame();
          bool same = got.ok && Same(got.points, Carried(f, want.points), f, why);
          if (got.ok && !same) ADD_FAILURE() << "the shape is not the world plane's, carried: " << why;
          if (got.ok && !Same(got.preview, Carried(f, want.preview), f, why)) {
            ADD_FAILURE() << "the arc previewed is not the world plane's, carried: " << why;
            same = false;
          }
          if (r == 0 && m == 0 && k == 0 && got.ok) {
            SCOPED_TRACE("the example's span in the plane's coordinates");
            ExpectTheExamplesSpan(got.points, f);
          }
          if (!same) failed.push_back(row);
        }
      }
    }
  }
  std::printf("%zu of %d rows differ from the world plane's shapes, carried\n", failed.size(), rows);
  for (const std::string& row : failed) std::printf("  %s\n", row.c_str());
}

}  // namespace
