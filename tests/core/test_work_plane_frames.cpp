// A tool makes on any work plane what it makes on the world plane by the
// same clicks in the plane's own coordinates, carried to the world by the
// plane's frame. Each row is one tool with
// one kind of click sequence; each row is played on every work plane below
// (a plane object linked as the tool's work-plane object, 2006, under a
// parent where the plane's frame needs one):
//
//   the world plane; turned; turned inside a parent scaled unevenly;
//   mirrored on one axis and on three; skewed (banked inside a parent turned
//   and scaled unevenly, so that its second axis leans off the normal of the
//   plane its first and third axes span); the turned and the mirrored planes
//   again with axes of 1e150 and 1e-150, and a turned plane of 1e155 (whose
//   axes' squares pass the largest double) for the heights below the plane
//   and the mirrored presets.
//
// The oracle is independent of the tools' own frames: the same row is played
// on the world plane with its clicks at the plane coordinates, and every
// point of the object made there is carried by the tool frame T, which the
// test builds from the plane object's world matrix F alone: T keeps F's
// origin and first and third axes, and its second axis is F's second axis
// projected onto the unit normal of the plane the other two span (for a
// frame that is not skewed T is F). The object made on the framed plane must
// hold exactly those points, its parameters (sizes in the plane's units)
// must be the world plane's, and its matrix the world plane's carried by T.
// Its last preview holds its points. On the skewed plane the object also
// stands along the plane's normal, its base in the plane. On every plane,
// the world plane too, a typed height stands from 0 to the height typed in
// the plane's units, and a flat shape lies in the plane (T comes from
// mvtest::frames, which the fuzz oracle takes as well).
//
// The clicks reach the tools through the view's pixels, with the camera
// some thousand units from the plane's origin. On the planes of extreme
// axes the clicks stand at the world points they have on the same plane
// with ordinary axes (plane coordinates of 1e-148 on axes of 1e150): the
// world plane cannot be clicked at such coordinates (under a camera scaled
// down alike, whose perspective keeps its offset of 0.05 of a unit, the
// cone's free drag makes a cone 0.1 wide and 224 deep), and a camera
// cannot stand at 1e152 (the cursor ray's far point lies only 10,000 units
// past the eye). There the oracle is the run on
// the ordinary plane, itself held to the world plane's: the world plane's
// object at plane coordinates scaled by 1/s and carried by axes scaled by s
// is the ordinary plane's object wherever its size is dragged, and the
// ordinary plane's object scaled by s about the click where its size is
// given in the plane's units (a preset). Rows whose sizes mix the two (a
// typed or picked height, a minimum height) are played on ordinary planes
// only.
//
// The oracle tolerates 1e-12 of the object's reach from the plane's origin:
// the clicks pass through the view's pixels, which hold a point to about
// 1e-13 of the camera's distance, and every tool carries the world plane's
// object by the plane's frame without reading angles back from it. The long
// drags alone are held to 1e-6: they turn their frame by the first edge's
// heading, which the host's angles hold to about 3e-8.
//
// Rows beside the solids: the camera and the light aimed by their second
// click (and aimed with the angle snap held), the area light spanned by its
// two clicks, the angle snap of a
// footprint, the line guide's heading shown in the panel, and tools clicked
// in the top view, where the cursor's point is pressed onto the plane. The
// top-view rows run on the planes whose normal lies along y, the view's
// axis.
//
// The far planes: a plane passing near the world's origin whose object's
// origin lies 1e8 to 1e300 away along the plane. Where the normal lies
// along y the plane's point nearest the origin is exact, and an object keeps
// its place to the precision of its own world coordinates. Turned off the
// world's axes (mirrored and not) that point is computed in doubles from
// the far offset, so the object is held to a few units in the last place of
// that offset as well.
//
// The long free drag is left out on unevenly scaled and skewed planes: there
// it measures its edge in world lengths, not in the plane's units, so its
// object is not the world plane's object carried by the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "core.h"
#include "core/mvids.h"
#include "geom/mesh.h"
#include "geom/vecmath.h"
#include "host/panel.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "support/frames.h"
#include "support/host_fixture.h"
#include "support/mesh_checks.h"
#include "support/solid_road.h"

namespace {

using mvtest::BoolSetting;
using mvtest::IntSetting;
using mvtest::RealSetting;
using mvtest::ToolSetting;

/// Every comparison of the table, relative to the size of what is compared
/// (the object's extent from the plane's origin, in the world): the clicks
/// pass through pixels, which hold a point to about 1e-13 of that.
constexpr double kRel = 1e-12;
/// The long drags, which turn their frame by the first edge's heading read
/// from the host's angles (a direction to about 3e-8).
constexpr double kLongDragRel = 1e-6;
/// The camera and the light, turned by an angle their aim takes by an arc
/// cosine, which holds an angle near 0 (an aim locked to the plane's axis)
/// to about 1.5e-8.
constexpr double kAimRel = 1e-7;
/// On the far planes the object's points and origin, in units in the last
/// place of the object's largest world coordinate: the clicks' pixels, some
/// 1,300 units from the camera, hold a point to about that.
constexpr double kFarUlps = 64;
/// On a far plane turned off the world's axes, the units in the last place
/// of the plane object's offset by which the plane's point nearest the
/// origin, computed in doubles from that offset, may stand off the plane.
constexpr double kTurnedFarUlps = 16;

// ===== Small geometry =======================================================

using namespace mvtest::frames;

// ===== Planes ===============================================================

struct Plane {
  std::string name;
  bool linked;
  /// The parent's world matrix (none: the plane object stands alone).
  bool parented;
  HMat parent;
  /// The plane object's matrix under its parent (its world matrix alone).
  HMat local;
  /// The length of the plane's axes beside those of the turn: 1, or the
  /// extreme magnitudes.
  double magnitude = 1;
  /// Its axes differ in length or lean: the long free drag is left out.
  bool uneven = false;
  /// Only the heights below the plane and the mirrored presets run on it
  /// (the plane of 1e155, whose axes' squares pass the largest double).
  bool extremeRowsOnly = false;
  /// The plane of ordinary axes this one scales.
  std::string unitPlane = "";
  /// The plane object's origin lies this far from the clicks, which stand
  /// about the plane's point nearest the world's origin (0: about the
  /// plane's origin).
  double far = 0;
  /// Its normal lies along no world axis: its point nearest the origin
  /// holds to kTurnedFarUlps of its offset.
  bool turnedFar = false;
};

/// The point of the tool frame's plane nearest the world's origin: exact
/// for a plane whose normal lies along a world axis.
HVec3 NearestToOrigin(const HMat& t) {
  const HVec3 n = Unit(Cross(Unit(t.v3), Unit(t.v1)));
  return Mul(n, Dot(n, t.off));
}

std::vector<Plane> Planes() {
  const HVec3 at{30, -60, 20};
  std::vector<Plane> planes = {
      {"world", false, false, Identity(), Identity()},
      {"turned", true, false, Identity(), Moved(Turn(40, 25, 15), at)},
      {"unevenly_scaled", true, true, Moved(Compose(Turn(30, 20, 10), Diagonal(2, 1, 0.5)), at), Identity(), 1,
       true},
      {"mirrored_x", true, true, Moved(Compose(Turn(20, 0, 0), Diagonal(-1, 1, 1)), at), Identity()},
      {"mirrored_xyz", true, true, Moved(Compose(Turn(20, 0, 0), Diagonal(-1, -1, -1)), at), Identity()},
      {"skewed", true, true, Moved(Compose(Turn(30, 0, 0), Diagonal(2, 1, 1)), at), Turn(0, 0, 30), 1, true},
  };
  for (const double s : {1e150, 1e-150, 1e155}) {
    const std::string tag = s == 1e150 ? "_1e150" : s == 1e155 ? "_1e155" : "_1e_150";
    planes.push_back({"turned" + tag, true, false, Identity(), Moved(Compose(Turn(40, 25, 15), Diagonal(s, s, s)), at),
                      s});
    planes.back().unitPlane = "turned";
    planes.back().extremeRowsOnly = s == 1e155;
    if (s == 1e155) continue;
    planes.push_back({"mirrored_x" + tag, true, true, Moved(Compose(Turn(20, 0, 0), Diagonal(-s, s, s)), at),
                      Identity(), s});
    planes.back().unitPlane = "mirrored_x";
    planes.push_back({"mirrored_xyz" + tag, true, true, Moved(Compose(Turn(20, 0, 0), Diagonal(-s, -s, -s)), at),
                      Identity(), s});
    planes.back().unitPlane = "mirrored_xyz";
  }
  // Planes whose origin lies far along the plane while the plane passes 5
  // below the world's origin: mirrored, and skewed (its second axis leaning
  // inside a sheared parent, axes 1 and 3 unequal and not at a right angle).
  // Their normals lie along y, so the plane's point nearest the origin is
  // (0, -5, 0) exactly, and the clicks stand about it.
  const HMat shear{{0, 0, 0}, {1, 0, 0}, {0.3, 1, -0.2}, {0, 0, 1}};
  for (const auto& [d, tag] : {std::pair{1e8, "1e8"}, std::pair{1e12, "1e12"}, std::pair{1e18, "1e18"},
                               std::pair{1e300, "1e300"}}) {
    const HVec3 far{d, -5, -d / 2};
    planes.push_back({std::string("far_mirrored_x_") + tag, true, true,
                      Moved(Compose(Turn(20, 0, 0), Diagonal(-1, 1, 1)), far), Identity()});
    planes.back().far = d;
    planes.push_back({std::string("far_skewed_") + tag, true, true,
                      Moved(Compose(Turn(30, 0, 0), Compose(Diagonal(2, 1, 1), shear)), far), Turn(25, 0, 0), 1,
                      true});
    planes.back().far = d;
  }
  // Far planes turned off the world's axes, mirrored and not, passing some
  // ten units from the world's origin: their object's origin lies far along
  // the plane's first and third axes.
  for (const auto& [d, tag] : {std::pair{1e8, "1e8"}, std::pair{1e12, "1e12"}}) {
    for (const bool mirrored : {false, true}) {
      const HMat axes = Compose(Turn(40, 25, 15), Diagonal(mirrored ? -1 : 1, 1, 1));
      const HVec3 far = Linear(axes, {d, 10, -d / 2});
      planes.push_back({std::string(mirrored ? "far_turned_mirrored_" : "far_turned_") + tag, true, false,
                        Identity(), Moved(axes, far)});
      planes.back().far = d;
      planes.back().turnedFar = true;
    }
  }
  return planes;
}

/// The tool frame's normal lies along the world's y axis (the top view's).
bool NormalAlongY(const HMat& t) {
  const HVec3 n = Cross(t.v3, t.v1);
  return n.x == 0 && n.z == 0 && n.y != 0;
}

// ===== Rows =================================================================

enum class Kind {
  Free,
  Centre,
  Preset,
  PresetMirrored,
  PresetTurned,
  PresetMirroredTurned,
  TypedHeight,
  FreeBelow,
  CentreBelow,
  PickedHeight,
  PickedHeightBelow,
  PickedHeightBelowTurned,
  LongFree,
  LongSet,
  Line,
  FreePolygonSolid,
  Aim,
};

/// The clicks of each kind in plane coordinates (x, height, z). A height
/// click stands on the normal through the point it measures from (the
/// second click, or the picked height's base), so that it measures the same
/// height whichever way the view looks at the plane.
std::vector<HVec3> ClickPoints(Kind k) {
  switch (k) {
    case Kind::Free:
    case Kind::TypedHeight: return {{-80, 0, -40}, {120, 0, 60}, {120, 70, 60}};
    case Kind::FreeBelow: return {{-80, 0, -40}, {120, 0, 60}, {120, -70, 60}};
    case Kind::Centre: return {{20, 0, 10}, {110, 0, 10}, {110, 60, 10}};
    case Kind::CentreBelow: return {{20, 0, 10}, {110, 0, 10}, {110, -60, 10}};
    case Kind::Preset:
    case Kind::PresetMirrored:
    case Kind::PresetTurned:
    case Kind::PresetMirroredTurned: return {{40, 0, -30}};
    case Kind::PickedHeight: return {{40, 0, -30}, {40, 80, -30}};
    case Kind::PickedHeightBelow:
    case Kind::PickedHeightBelowTurned: return {{40, 0, -30}, {40, -80, -30}};
    case Kind::LongFree: return {{-80, 0, -40}, {120, 0, -40}, {120, 0, 60}, {120, 70, 60}};
    // Its edge slants across the plane's axes: the object ended by "Set"
    // keeps the plane's frame without the edge's turn.
    case Kind::LongSet: return {{0, 0, 0}, {100, 0, 30}, {70, 0, 110}, {70, 60, 110}};
    case Kind::Line: return {{-60, 0, -40}, {50, 0, 70}};
    // The corners, the last closed by a double click, then the height
    // above the closing corner.
    case Kind::FreePolygonSolid: return {{-80, 0, 60}, {-80, 0, -40}, {120, 0, -40}, {120, 0, 60}, {120, 70, 60}};
    // The camera or light at the first click, aimed at the second.
    case Kind::Aim: return {{-30, 0, -20}, {70, 0, 80}};
  }
  return {};
}
const char* KindName(Kind k) {
  switch (k) {
    case Kind::Free: return "free";
    case Kind::Centre: return "centre";
    case Kind::Preset: return "preset";
    case Kind::PresetMirrored: return "preset_mirrored";
    case Kind::PresetTurned: return "preset_turned";
    case Kind::PresetMirroredTurned: return "preset_mirrored_turned";
    case Kind::TypedHeight: return "typed_height";
    case Kind::FreeBelow: return "free_below";
    case Kind::CentreBelow: return "centre_below";
    case Kind::PickedHeight: return "picked_height";
    case Kind::PickedHeightBelow: return "picked_height_below";
    case Kind::PickedHeightBelowTurned: return "picked_height_below_turned";
    case Kind::LongFree: return "long_free";
    case Kind::LongSet: return "long_set";
    case Kind::Line: return "line";
    case Kind::FreePolygonSolid: return "extrusion";
    case Kind::Aim: return "aim";
  }
  return "";
}
/// The kinds played on the planes of 1e150 and 1e-150; of those the 1e155
/// plane takes the heights below the plane and the mirrored presets.
bool OnExtremePlanes(Kind k) {
  return k == Kind::Free || k == Kind::Centre || k == Kind::Preset || k == Kind::PresetMirrored ||
         k == Kind::PresetTurned || k == Kind::PresetMirroredTurned || k == Kind::FreeBelow ||
         k == Kind::CentreBelow;
}
bool OnThe1e155Plane(Kind k) {
  return k == Kind::FreeBelow || k == Kind::CentreBelow || k == Kind::PresetMirrored ||
         k == Kind::PresetMirroredTurned;
}

constexpr double kTypedHeight = 90;
constexpr double kPresetAngle = 0.5;
constexpr int32_t kDragModeId = 2007, kClickModeId = 2049, kPresetId = 2017;
constexpr int32_t kRefLink = 3001, kInstAxis = 3011, kInstMirror = 3013, kInstW = 3015, kInstH = 3016,
                  kInstD = 3017, kInstAngle = 3019;

struct Row {
  std::string name;
  int32_t tool;
  Kind kind;
  std::vector<ToolSetting> settings;
  bool reference = false;
  /// An anchor toggle switched on through the panel (0: the tool's own).
  int32_t anchor = 0;
  std::pair<int32_t, std::string> text = {0, ""};
  /// The last preview holds the object's points (the relief previews the
  /// box it fills; a line and the free polygon draw handles and lines; the
  /// long drag ended by "Set" is made without the edge's turn its preview
  /// shows).
  bool previewIsTheObject = true;
  /// The row's own clicks in plane coordinates (none: its kind's).
  std::vector<HVec3> clicks = {};
  /// Its shape's size is given in the plane's units, not dragged: a
  /// preset, or the instance's centre drag, which keeps the reference's
  /// own size scaled by a ratio of two dragged distances.
  bool sizedInPlaneUnits = false;
  /// A flat shape: every point lies in the plane.
  bool flat = false;
  /// A panel command given after the tool is chosen (0: none).
  int32_t command = 0;
  /// The object is made at the first click, and every click plays (the
  /// second aims it).
  bool everyClick = false;
  /// Qualifier bits held through every click after the first.
  int32_t qualifier = 0;
  /// Played in the top view, on the planes whose normal lies along y.
  bool topView = false;
  /// Panel values (reals) the run leaves, compared with the world plane's.
  std::vector<int32_t> panelReals = {};
};

/// What the row's comparisons tolerate, relative to the size compared.
double RelOf(const Row& row) {
  if (row.kind == Kind::LongFree || row.kind == Kind::LongSet) return kLongDragRel;
  return row.kind == Kind::Aim ? kAimRel : kRel;
}

std::vector<HVec3> ClicksOf(const Row& row) { return row.clicks.empty() ? ClickPoints(row.kind) : row.clicks; }

/// gtest prints a row by its name.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

std::vector<Row> Rows() {
  enum Has : unsigned { kHeight = 1, kCentreHeight = 2, kTyped = 4, kFlat = 8 };
  constexpr unsigned kSolid = kHeight | kCentreHeight | kTyped;
  struct Tool {
    std::string name;
    int32_t tool;
    std::vector<ToolSetting> settings;
    int32_t mirror, angle, pickHeight;
    unsigned has;
  };
  std::vector<Tool> tools = {
      {"cube", PluginId_Cube, {}, CubeMirrorFlag, CubePresetAngle, CubePickHeightFlag, kSolid},
      {"cone", PluginId_Cone, {}, 3133, 3140, 3141, kSolid},
      {"cylinder", PluginId_Cylinder, {}, 3133, 3139, 3140, kSolid},
      {"sphere", PluginId_Sphere, {}, 3212, 3222, 0, kHeight | kTyped},
      {"torus", PluginId_Torus, {}, 3223, 3228, 0, kSolid},
      {"tube", PluginId_Tube, {}, 3234, 3240, 3241, kSolid},
      {"capsule", PluginId_Capsule, {}, 3123, 3129, 3130, kSolid},
      {"oil_tank", PluginId_OilTank, {}, 3163, 3170, 3171, kSolid},
      {"pyramid", PluginId_Pyramid, {}, 3194, 3198, 3199, kSolid},
      {"plane", PluginId_Plane, {}, PlaneMirrorFlag, PlanePresetAngle, 0, kFlat},
      {"single_polygon", PluginId_SinglePolygon, {}, SinglePolyMirrorFlag, SinglePolyPresetAngle, 0, kFlat},
      {"disc", PluginId_Disc, {}, DiscMirrorFlag, DiscPresetAngle, 0, kFlat},
      {"relief", PluginId_Relief, {}, ReliefMirrorFlag, ReliefPresetAngle, 0, kHeight | kCentreHeight},
      {"figure", PluginId_Figure, {}, FigureMirrorFlag, FigurePresetAngle, 0, kHeight},
      {"plane_guide", PluginId_Guide, {IntSetting(GuideKind, GuideKindPlane)}, GuideMirrorFlag, GuideAngle, 0,
       kFlat},
  };
  for (int32_t k = PlatonicKindFirst; k <= PlatonicKindLast; ++k)
    tools.push_back({"platonic_" + std::to_string(k), PluginId_Platonic, {IntSetting(PlatonicKind, k)}, 3182, 3192,
                     0, kHeight | kTyped});
  const std::string image = std::string(MV_SOURCE_DIR) + "/examples/hills.png";
  const auto modes = [](int32_t drag, int32_t click, bool preset) {
    return std::vector<ToolSetting>{IntSetting(kDragModeId, drag), IntSetting(kClickModeId, click),
                                    BoolSetting(kPresetId, preset)};
  };
  const int32_t kFree = DragModeFree, kCentre = DragModeCenter, kShort = ClickModeShort, kLong = ClickModeLong;

  std::vector<Row> rows;
  for (const Tool& t : tools) {
    const auto add = [&](Kind kind, std::vector<ToolSetting> settings) {
      Row row{t.name + "_" + KindName(kind), t.tool, kind, t.settings};
      row.sizedInPlaneUnits = kind == Kind::Preset || kind == Kind::PresetMirrored || kind == Kind::PresetTurned ||
                              kind == Kind::PresetMirroredTurned;
      row.settings.insert(row.settings.end(), settings.begin(), settings.end());
      row.flat = (t.has & kFlat) != 0;
      // "Set" after the long drag keeps the plane's axes without the
      // edge's turn, which the drag's preview shows.
      if (kind == Kind::LongSet) row.previewIsTheObject = false;
      if (t.pickHeight != 0)
        row.settings.push_back(BoolSetting(t.pickHeight, kind == Kind::PickedHeight ||
                                                             kind == Kind::PickedHeightBelow ||
                                                             kind == Kind::PickedHeightBelowTurned));
      if (t.tool == PluginId_Relief) {
        row.text = {ReliefImageFile, image};
        row.previewIsTheObject = false;
      }
      rows.push_back(row);
    };
    const auto preset = [&](bool mirrored, bool turned) {
      std::vector<ToolSetting> s = modes(kCentre, kShort, true);
      s.push_back(RealSetting(t.angle, turned ? kPresetAngle : 0.0));
      s.push_back(BoolSetting(t.mirror, mirrored));
      return s;
    };
    add(Kind::Free, modes(kFree, kShort, false));
    add(Kind::Centre, modes(kCentre, kShort, false));
    add(Kind::Preset, preset(false, false));
    add(Kind::PresetMirrored, preset(true, false));
    add(Kind::PresetTurned, preset(false, true));
    add(Kind::PresetMirroredTurned, preset(true, true));
    add(Kind::LongFree, modes(kFree, kLong, false));
    if ((t.has & kHeight) != 0) add(Kind::FreeBelow, modes(kFree, kShort, false));
    if ((t.has & kCentreHeight) != 0) add(Kind::CentreBelow, modes(kCentre, kShort, false));
    if ((t.has & kTyped) != 0) {
      add(Kind::TypedHeight, modes(kFree, kShort, false));
      add(Kind::LongSet, modes(kFree, kLong, false));
    }
    if (t.pickHeight != 0) {
      add(Kind::PickedHeight, preset(false, false));
      add(Kind::PickedHeightBelow, preset(false, false));
      add(Kind::PickedHeightBelowTurned, preset(false, true));
    }
  }
  // The instance: its reference a box lying off its own axis, its presets
  // anchored at the reference's axis.
  const std::vector<ToolSetting> instancePreset = {RealSetting(kInstW, 150), RealSetting(kInstH, 90),
                                                   RealSetting(kInstD, 60)};
  const auto instance = [&](Kind kind, std::vector<ToolSetting> s) {
    Row row{std::string("instance_") + KindName(kind), PluginId_Instance, kind, std::move(s), true};
    if (kind == Kind::Preset || kind == Kind::PresetMirrored || kind == Kind::PresetTurned ||
        kind == Kind::PresetMirroredTurned)
      row.anchor = kInstAxis;
    row.sizedInPlaneUnits = row.anchor != 0;
    rows.push_back(row);
  };
  instance(Kind::Free, modes(kFree, kShort, false));
  instance(Kind::Centre, modes(kCentre, kShort, false));
  // Its centre drag's last click gives a distance across the plane, by
  // which the instance is scaled evenly.
  rows.back().clicks = {{20, 0, 10}, {110, 0, 10}, {20, 0, 100}};
  rows.back().sizedInPlaneUnits = true;
  instance(Kind::LongFree, modes(kFree, kLong, false));
  instance(Kind::FreeBelow, modes(kFree, kShort, false));
  {
    std::vector<ToolSetting> s = modes(kCentre, kShort, true);
    s.insert(s.end(), instancePreset.begin(), instancePreset.end());
    s.push_back(RealSetting(kInstAngle, 0.0));
    s.push_back(BoolSetting(kInstMirror, false));
    instance(Kind::Preset, s);
    for (const auto& [kind, mirrored, turned] : {std::tuple{Kind::PresetMirrored, true, false},
                                                 std::tuple{Kind::PresetTurned, false, true},
                                                 std::tuple{Kind::PresetMirroredTurned, true, true}}) {
      s.resize(s.size() - 2);
      s.push_back(RealSetting(kInstAngle, turned ? kPresetAngle : 0.0));
      s.push_back(BoolSetting(kInstMirror, mirrored));
      instance(kind, s);
    }
  }
  // The line guide: its position, then its direction, whose heading in the
  // plane the panel shows.
  Row line{"line_guide", PluginId_Guide, Kind::Line, {IntSetting(GuideKind, GuideKindLine)}};
  line.previewIsTheObject = false;
  line.panelReals = {GuideAngle};
  rows.push_back(line);
  // The free polygon's solid: a rectangle extruded by a height click.
  Row extrusion{"free_polygon_extrusion",
                PluginId_FreePolygon,
                Kind::FreePolygonSolid,
                {IntSetting(PolygonMode, PolygonModePlane), IntSetting(ShapeType, ShapeTypeSolid),
                 BoolSetting(ToolSnapWorkplane, false)}};
  extrusion.previewIsTheObject = false;
  rows.push_back(extrusion);
  // The camera and the light, placed at the first click and aimed at the
  // second in the plane; the camera also with the angle snap held, which
  // turns the aim to a multiple of the angle step and locks it to the
  // plane's nearer axis.
  for (const auto& [name, command] : {std::pair{"camera_aim", PlaceCameraButton}, std::pair{"light_aim", PlaceLightButton}}) {
    Row aim{name, PluginId_CameraLight, Kind::Aim, {}};
    aim.command = command;
    aim.everyClick = true;
    aim.previewIsTheObject = false;
    rows.push_back(aim);
  }
  rows.push_back(rows.back());
  rows.back().name = "camera_aim_angle_snap";
  rows.back().command = PlaceCameraButton;
  rows.back().qualifier = QualifierAngleSnap;
  rows.back().clicks = {{-30, 0, -20}, {70, 0, 60}};
  // The area light: its rectangle spans the two clicks at the first one's
  // height, the light made at its middle by the second click. Its aim is
  // levelled in the plane about the plane's point nearest the origin, as
  // every other aim.
  Row areaLight{"area_light_aim", PluginId_CameraLight, Kind::Aim, {}};
  areaLight.command = PlaceAreaLightButton;
  areaLight.everyClick = true;
  areaLight.previewIsTheObject = false;
  rows.push_back(areaLight);
  // The angle snap of a footprint's corner: the cube's second corner 40
  // degrees off the plane's x axis (a multiple of the step, so that the
  // height click stands on the normal through it), the plane's turned to
  // the nearest multiple.
  Row cubeSnap{"cube_angle_snap", PluginId_Cube, Kind::Free,
               {IntSetting(kDragModeId, kFree), IntSetting(kClickModeId, kShort), BoolSetting(kPresetId, false)}};
  cubeSnap.qualifier = QualifierAngleSnap;
  {
    const double a = 40 * std::numbers::pi / 180;
    const HVec3 base{-50, 0, -30}, corner{-50 + 150 * std::cos(a), 0, -30 + 150 * std::sin(a)};
    cubeSnap.clicks = {base, corner, Add(corner, {0, 70, 0})};
  }
  rows.push_back(cubeSnap);
  Row planeSnap{"plane_angle_snap", PluginId_Plane, Kind::Free,
                {IntSetting(kDragModeId, kFree), IntSetting(kClickModeId, kShort), BoolSetting(kPresetId, false)}};
  planeSnap.qualifier = QualifierAngleSnap;
  planeSnap.clicks = {{-60, 0, -40}, {90, 0, 20}};
  planeSnap.flat = true;
  rows.push_back(planeSnap);
  // The top view: a preset, flat drags, both guides and the camera.
  for (const char* name : {"cube_preset", "plane_free", "plane_guide_free", "line_guide", "camera_aim"}) {
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.name == name; });
    if (it == rows.end()) {
      std::fprintf(stderr, "no row %s\n", name);
      std::abort();
    }
    Row top = *it;
    top.name += "_top_view";
    top.topView = true;
    rows.push_back(top);
  }
  return rows;
}

// ===== What a run made ======================================================

/// The object a run made, in the world.
struct Made {
  bool made = false;
  std::vector<HVec3> points;
  /// The points in the mesh's own coordinates, and the mesh's matrix.
  std::vector<HVec3> local;
  HMat meshMatrix{};
  HMat matrix{};
  /// The parameters that are numbers, by ID.
  std::map<int32_t, host::Value> params;
  std::vector<HVec3> preview;
  /// The row's panel values after the run.
  std::map<int32_t, double> panel;
};

/// A guide's points in its own coordinates: a line's two ends, a plane
/// guide's corners.
void GuidePoints(HNode* guide, std::vector<HVec3>& out) {
  const HSettings* p = Node_GetSettings(guide);
  const HMat m = Identity();
  const double l = Cfg_GetFloat(p, Guide_Length, 0);
  if (Cfg_GetInt(p, Guide_Kind, 1) == 0) {
    out.push_back(Apply(m, {0, 0, 0}));
    out.push_back(Apply(m, {0, 0, l}));
    return;
  }
  const double w = Cfg_GetFloat(p, Guide_Width, 0);
  const double x0 = Cfg_GetBool(p, Guide_Centered, false) ? -w / 2 : 0.0;
  const double z0 = Cfg_GetBool(p, Guide_Centered, false) ? -l / 2 : 0.0;
  for (double x : {x0, x0 + w})
    for (double z : {z0, z0 + l}) out.push_back(Apply(m, {x, 0, z}));
}

// ===== The fixture ==========================================================

class WorkPlaneFrames : public mvtest::SolidToolRoad, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    SolidToolRoad::SetUp();
    host::views::setSize(view_, 800, 600);
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
    reference_ = mvtest::AddPolygonBox(doc_, "Reference", {0, 0, 0}, {100, 60, 40},
                                       {{600, -500, 600}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    kept_.insert(reference_);
    factory_ = std::make_unique<hostapi::Settings>();
    Cfg_Assign(factory_->get(), host_.toolSettings(GetParam().tool));
  }

  /// The plane object, under its parent where it has one.
  HNode* placePlane(const Plane& p) {
    if (!p.linked) return nullptr;
    HNode* parent = nullptr;
    if (p.parented) {
      parent = Obj_New(hostapi::HostObj_Null);
      Doc_AddObject(doc_, parent, nullptr, nullptr, 0);
      Obj_SetGlobalMatrix(parent, &p.parent);
      kept_.insert(parent);
    }
    HNode* o = Obj_New(hostapi::HostObj_Plane);
    Doc_AddObject(doc_, o, parent, nullptr, 0);
    Node_SetName(o, hostapi::Text("Work plane").get());
    Obj_SetLocalMatrix(o, &p.local);
    kept_.insert(o);
    planeObjects_.push_back(parent != nullptr ? parent : o);
    return o;
  }
  void removePlanes() {
    for (HNode* n : planeObjects_) {
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
    planeObjects_.clear();
  }

  /// A camera above the plane's origin, looking at it from the front; in
  /// the top view, straight down onto it.
  void camera(const HVec3& target, bool topView = false) {
    if (topView) {
      constexpr int32_t kTopView = 6;
      host::views::setKind(view_, kTopView);
      HMat m = host::views::kindCamera(kTopView);
      m.off = Add(m.off, target);
      host::views::setCamera(view_, m);
      return;
    }
    HMat m;
    ASSERT_TRUE(host::views::lookAt(Add(target, {0, 600, -1200}), target, m));
    host::views::setCamera(view_, m);
  }

  std::vector<HNode*> made() {
    std::vector<HNode*> out;
    for (HNode* n : mvtest::ObjectsDepthFirst(doc_))
      if (kept_.count(n) == 0) out.push_back(n);
    return out;
  }
  void removeMade() {
    for (HNode* n : made()) {
      if (Node_Parent(n) != nullptr && kept_.count(Node_Parent(n)) == 0) continue;
      Node_Remove(n);
      Node_FreeAndClear(&n);
    }
  }

  std::vector<HVec3> drawnPreview() {
    std::vector<HVec3> out;
    for (const host::views::DrawEntry& e : host::views::entries(view_, "polygonObject"))
      out.insert(out.end(), e.worldPoints.begin(), e.worldPoints.end());
    return out;
  }
  std::vector<HVec3> previewAt(const HVec3& world) {
    hover(world);
    events_.redraw();
    return drawnPreview();
  }

  /// The row's tool from its factory settings with the row's values, on
  /// the linked plane object (none: the world plane).
  void start(const Row& row, HNode* plane) {
    Cfg_Assign(host_.toolSettings(row.tool), factory_->get());
    tool_ = row.tool;
    ASSERT_TRUE(host_.selectTool(row.tool));
    Cfg_SetBool(settings(), ToolSnapEnable, false);
    apply(row.settings);
    Cfg_SetLink(settings(), ToolPlaneObject, plane);
    if (row.reference) {
      ASSERT_TRUE(panel_.setLink(kRefLink, reference_)) << panel_.lastRefusal();
    }
    if (row.anchor != 0) {
      ASSERT_TRUE(panel_.set(row.anchor, true)) << panel_.lastRefusal();
    }
    if (row.text.first != 0) Cfg_SetText(settings(), row.text.first, hostapi::Text(row.text.second.c_str()).get());
    if (row.command != 0) {
      ASSERT_TRUE(panel_.command(row.command)) << panel_.lastRefusal();
    }
  }

  /// Plays the row with its clicks at the world points given, until one
  /// makes something; answers what was made.
  Made play(const Row& row, HNode* plane, const std::vector<HVec3>& at) {
    start(row, plane);
    Made out;
    for (size_t i = 0; i < at.size(); ++i) {
      const bool last = i + 1 == at.size();
      std::vector<HVec3> preview;
      events_.qualifiers(i > 0 ? row.qualifier : 0);
      if ((row.kind == Kind::TypedHeight || row.kind == Kind::LongSet) && last) {
        // The height popup: a height typed, or the hovered one set as it is.
        events_.qualifiers(QualifierHeightDialog);
        hover(at[i]);
        if (!dialogs_.shown(row.tool).has_value()) {
          events_.qualifiers(0);
          ADD_FAILURE() << "the height popup did not open";
          break;
        }
        if (row.kind == Kind::TypedHeight) {
          EXPECT_TRUE(dialogs_.set(HeightValueField, kTypedHeight));
        }
        preview = previewAt(at[i]);
        EXPECT_TRUE(dialogs_.press(HeightSetButton));
        events_.qualifiers(0);
      } else if (row.kind == Kind::FreePolygonSolid && i + 2 == at.size()) {
        // The outline closed by a double click on its last corner.
        preview = previewAt(at[i]);
        click(at[i]);
        const HVec3 s = screen(at[i]);
        events_.doubleClick(s.x, s.y);
        continue;
      } else {
        preview = previewAt(at[i]);
        click(at[i]);
      }
      // The free polygon makes its object at the first corner, the camera
      // and the light theirs at the first click.
      const bool done = row.kind == Kind::FreePolygonSolid || row.everyClick ? last : !made().empty();
      if (done) {
        out.preview = preview;
        break;
      }
    }
    events_.qualifiers(0);
    for (const int32_t id : row.panelReals) out.panel[id] = Cfg_GetFloat(settings(), id, NAN);
    const std::vector<HNode*> objects = made();
    out.made = !objects.empty();
    if (objects.size() == 1) {
      HNode* n = objects.front();
      out.matrix = Obj_GetGlobalMatrix(n);
      if (Node_GetType(n) == hostapi::HostObj_Guide) {
        out.meshMatrix = out.matrix;
        GuidePoints(n, out.local);
      } else {
        host::MeshRef ref;
        if (host::objectMesh(&host::objectOf(n), ref)) {
          out.meshMatrix = ref.world;
          out.local = *ref.points;
        } else {
          // A camera or a light: its origin is its one point.
          out.meshMatrix = out.matrix;
          out.local = {{0, 0, 0}};
        }
      }
      for (const HVec3& p : out.local) out.points.push_back(Apply(out.meshMatrix, p));
      for (const auto& [id, v] : host::objectOf(n).params.c().entries)
        if (std::holds_alternative<double>(v) || std::holds_alternative<int32_t>(v) ||
            std::holds_alternative<bool>(v) || std::holds_alternative<HVec3>(v))
          out.params[id] = v;
    } else if (objects.size() > 1) {
      ADD_FAILURE() << "made " << objects.size() << " objects";
    }
    host_.deselectTool();
    removeMade();
    return out;
  }

  host::Panel panel_{host_};
  std::unique_ptr<hostapi::Settings> factory_;
  HNode* reference_ = nullptr;
  std::set<HNode*> kept_;
  std::vector<HNode*> planeObjects_;
};

bool Verbose() { return std::getenv("MV_FRAMES_TABLE") != nullptr; }

/// The failures the running test has so far, so that a row can name which
/// of its checks failed.
int Failures() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

/// Runs one group of checks; names it in `failed` when it fails.
template <class F>
void Check(std::string& failed, const char* name, F f) {
  const int before = Failures();
  f();
  if (Failures() != before) failed += failed.empty() ? name : std::string(", ") + name;
}

/// The largest distance of the points from the plane's origin.
double Reach(const std::vector<HVec3>& points, const HVec3& origin) {
  double r = 0;
  for (const HVec3& p : points) r = std::max(r, Norm(Sub(p, origin)));
  return r;
}

/// v in the directions of the frame's axes, each in the axis's lengths
/// (the frame's axes are orthogonal), without squaring a length of 1e155.
HVec3 AlongAxes(const HMat& t, const HVec3& v) {
  const auto along = [&](const HVec3& axis) {
    const double len = Norm(axis);
    return Dot(v, Mul(axis, 1.0 / len)) / len;
  };
  return {along(t.v1), along(t.v2), along(t.v3)};
}

/// The parameters of `got` are those of `want`: sizes in the plane's units,
/// to rel of each and `slack` besides. So are the panel values the row
/// reads.
void ExpectSameParams(const Made& want, const Made& got, double rel, double slack = 0) {
  for (const auto& [id, v] : want.panel) {
    const auto it = got.panel.find(id);
    EXPECT_NE(it, got.panel.end()) << "panel value " << id << " missing";
    if (it == got.panel.end()) continue;
    EXPECT_NEAR(it->second, v, rel * std::max(1.0, std::fabs(v)) + slack) << "panel value " << id;
  }
  for (const auto& [id, v] : want.params) {
    const auto it = got.params.find(id);
    if (it == got.params.end()) {
      ADD_FAILURE() << "parameter " << id << " missing";
      continue;
    }
    if (const double* a = std::get_if<double>(&v)) {
      const double* b = std::get_if<double>(&it->second);
      EXPECT_NE(b, nullptr) << "parameter " << id << " of another kind";
      if (b != nullptr) {
        EXPECT_NEAR(*b, *a, rel * std::max(1.0, std::fabs(*a)) + slack) << "parameter " << id;
      }
    } else if (const HVec3* a3 = std::get_if<HVec3>(&v)) {
      const HVec3* b3 = std::get_if<HVec3>(&it->second);
      EXPECT_NE(b3, nullptr) << "parameter " << id << " of another kind";
      if (b3 != nullptr) {
        EXPECT_LE(Norm(Sub(*b3, *a3)), rel * std::max(1.0, Norm(*a3)) + slack) << "parameter " << id;
      }
    } else if (const int32_t* ai = std::get_if<int32_t>(&v)) {
      const int32_t* bi = std::get_if<int32_t>(&it->second);
      EXPECT_NE(bi, nullptr) << "parameter " << id << " of another kind";
      if (bi != nullptr) {
        EXPECT_EQ(*bi, *ai) << "parameter " << id;
      }
    } else if (const bool* ab = std::get_if<bool>(&v)) {
      const bool* bb = std::get_if<bool>(&it->second);
      EXPECT_NE(bb, nullptr) << "parameter " << id << " of another kind";
      if (bb != nullptr) {
        EXPECT_EQ(*bb, *ab) << "parameter " << id;
      }
    }
  }
}

/// The largest magnitude of the points' coordinates.
double LargestCoordinate(const std::vector<HVec3>& points) {
  double c = 0;
  for (const HVec3& p : points) c = std::max({c, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  return c;
}

/// The object made on a plane of ordinary axes is the world plane's object
/// carried by the tool frame t: its points, its parameters, its matrix.
/// Names the checks that failed in `failed`. ulps: the points and the
/// offset are held to that many units in the last place of the largest
/// world coordinate of the object, not to rel of its reach. slack: world
/// units the points may stand off besides (a far turned plane's point
/// nearest the origin, computed from its far offset); sizes and directions
/// take it as well, relative to the object's reach.
void ExpectCarried(const Row& row, const Made& want, const Made& got, const HMat& t, std::string& failed,
                   double ulps = 0, double slack = 0) {
  const double rel = RelOf(row);
  std::vector<HVec3> expected;
  for (const HVec3& p : want.points) expected.push_back(Apply(t, p));
  const double reach = Reach(expected, t.off);
  const double largest = LargestCoordinate(expected);
  const double tol = (ulps != 0 ? ulps * (std::nextafter(largest, INFINITY) - largest) : rel * reach) + slack;
  const double turn = reach > 0 ? slack / reach : 0;
  Check(failed, "points", [&] {
    EXPECT_EQ(got.points.size(), expected.size()) << "as many points as the world plane's object";
    const double off = std::max(Farthest(got.points, expected), Farthest(expected, got.points));
    EXPECT_LE(off, tol) << "the object's points lie up to " << off << " (" << off / reach
                        << " of their reach) from the world plane's object carried by the plane's frame";
  });
  Check(failed, "parameters", [&] {
    ExpectSameParams(want, got, rel, slack);
    // A line guide's length is in the plane's units: its two clicks lie
    // 110 apart along both of the plane's axes.
    if (row.kind == Kind::Line) {
      const auto it = got.params.find(Guide_Length);
      EXPECT_TRUE(it != got.params.end() && std::holds_alternative<double>(it->second));
      if (it != got.params.end() && std::holds_alternative<double>(it->second)) {
        EXPECT_NEAR(std::get<double>(it->second), std::hypot(110.0, 110.0), rel * 200 + slack) << "the line's length";
      }
    }
  });
  Check(failed, "matrix", [&] {
    const HMat m = Compose(t, want.matrix);
    const double axisScale = std::max({Norm(m.v1), Norm(m.v2), Norm(m.v3)});
    EXPECT_LE(Norm(Sub(got.matrix.v1, m.v1)), (rel + turn) * axisScale) << "the matrix's axis 1";
    EXPECT_LE(Norm(Sub(got.matrix.v2, m.v2)), (rel + turn) * axisScale) << "the matrix's axis 2";
    EXPECT_LE(Norm(Sub(got.matrix.v3, m.v3)), (rel + turn) * axisScale) << "the matrix's axis 3";
    EXPECT_LE(Norm(Sub(got.matrix.off, m.off)), tol) << "the matrix's offset";
  });
}

/// On a plane whose axes are `magnitude` times those of a plane of ordinary
/// axes (`unit`'s run, the same clicks in the world), the world plane's
/// object carried by the plane's frame is the one made on the ordinary
/// plane, scaled about the click by the magnitude along every size given in
/// the plane's units. A dragged object is the same in the world (its sizes
/// are measured and built back in the plane's units); a shape sized in the
/// plane's units (a preset) is the same in those units, and its origin
/// stands off the click `magnitude` times as far. (A shape of 1e-148 at a
/// click some hundred units from the origin has no world points of its
/// own: the shape is compared by its mesh under its own axes.)
void ExpectScaled(const Row& row, const Made& unit, const Made& got, const HMat& t, double magnitude,
                  const HVec3& click, std::string& failed) {
  const double rel = RelOf(row);
  if (!row.sizedInPlaneUnits) {
    Check(failed, "points", [&] {
      EXPECT_EQ(got.points.size(), unit.points.size());
      const double off = std::max(Farthest(got.points, unit.points), Farthest(unit.points, got.points));
      EXPECT_LE(off, rel * Reach(unit.points, t.off))
          << "the object's points lie up to " << off << " from those made on the plane of ordinary axes";
    });
    return;
  }
  Check(failed, "parameters", [&] { ExpectSameParams(unit, got, rel); });
  Check(failed, "shape", [&] {
    // The shape in the plane's units about the object's own origin.
    const HMat unitFrame{t.off, Mul(t.v1, 1.0 / magnitude), Mul(t.v2, 1.0 / magnitude),
                         Mul(t.v3, 1.0 / magnitude)};
    const auto shape = [](const Made& m, const HMat& frame) {
      std::vector<HVec3> out;
      for (const HVec3& p : m.local) out.push_back(AlongAxes(frame, Linear(m.meshMatrix, p)));
      return out;
    };
    const std::vector<HVec3> want = shape(unit, unitFrame), have = shape(got, t);
    double size = 0;
    for (const HVec3& p : want) size = std::max(size, Norm(p));
    EXPECT_EQ(have.size(), want.size());
    double off = 0;
    for (size_t i = 0; i < std::min(have.size(), want.size()); ++i) off = std::max(off, Norm(Sub(have[i], want[i])));
    EXPECT_LE(off, rel * size) << "the shape lies up to " << off << " plane units (" << off / size
                                << " of its size) off the one made on the plane of ordinary axes";
  });
  Check(failed, "origin", [&] {
    // The ordinary plane's origin stands off the click by its lift and by
    // the rounding of the click's pixel, which the magnitude scales as
    // well: the tolerance is taken of the click's distance from the plane's
    // origin in those units.
    const HVec3 origin = Add(click, Mul(Sub(unit.meshMatrix.off, click), magnitude));
    const double reach = std::max(Norm(Sub(origin, t.off)), Norm(Sub(click, t.off)) * std::max(1.0, magnitude));
    EXPECT_LE(Norm(Sub(got.meshMatrix.off, origin)), rel * reach) << "the object's origin";
  });
}

TEST_P(WorkPlaneFrames, OnEveryPlaneTheToolMakesTheWorldPlanesObjectCarriedByThePlanesFrame) {
  const Row& row = GetParam();
  camera({0, 0, 0}, row.topView);
  const Made want = play(row, nullptr, ClicksOf(row));
  ASSERT_TRUE(want.made) << "the world plane's run made nothing";
  // What each plane of ordinary axes made, for its planes of extreme axes.
  std::map<std::string, Made> ordinary;
  for (const Plane& plane : Planes()) {
    if (plane.magnitude != 1 && !(plane.extremeRowsOnly ? OnThe1e155Plane(row.kind) : OnExtremePlanes(row.kind)))
      continue;
    // The oil tank's centre drag stands at least 50 of the plane's units
    // high: on a plane of extreme axes that is not the dragged height of
    // the ordinary plane, and the two cannot be compared.
    if (plane.magnitude != 1 && row.tool == PluginId_OilTank &&
        (row.kind == Kind::Centre || row.kind == Kind::CentreBelow))
      continue;
    if (plane.uneven && (row.kind == Kind::LongFree || row.kind == Kind::LongSet)) continue;
    // The free polygon keeps its object's origin at the plane object's.
    if (plane.far != 0 && row.kind == Kind::FreePolygonSolid) continue;
    if (row.topView && plane.magnitude != 1) continue;
    SCOPED_TRACE(row.name + " on the " + plane.name + " plane");

    HNode* planeObject = placePlane(plane);
    const HMat f = planeObject != nullptr ? Obj_GetGlobalMatrix(planeObject) : Identity();
    const HMat t = ToolFrame(f).value();
    // The top view looks along y: a plane turned off it is not clicked
    // there at the points of its own coordinates.
    if (row.topView && !NormalAlongY(t)) {
      removePlanes();
      continue;
    }
    // A far plane turned off the world's axes: its point nearest the
    // origin, computed from the far offset, holds to some units in the last
    // place of that offset.
    const double offset = std::max({std::fabs(f.off.x), std::fabs(f.off.y), std::fabs(f.off.z)});
    const double slack = plane.turnedFar ? kTurnedFarUlps * (std::nextafter(offset, INFINITY) - offset) : 0;
    // The clicks at the plane coordinates, on a plane of extreme axes at
    // the world points of the same plane with ordinary axes; on a far plane
    // about its point nearest the world's origin.
    const HVec3 about = plane.far != 0 ? NearestToOrigin(t) : t.off;
    std::vector<HVec3> world;
    for (const HVec3& c : ClicksOf(row)) world.push_back(Add(about, Mul(Linear(t, c), 1.0 / plane.magnitude)));
    camera(about, row.topView);
    const Made got = play(row, planeObject, world);
    removePlanes();
    if (!got.made) {
      ADD_FAILURE() << "nothing made";
      continue;
    }
    std::string failed;
    if (plane.far != 0) {
      HMat carried = t;
      carried.off = about;
      // The long drag turns its frame by the first edge's heading, which the
      // host's angles hold to about 3e-8 on the world plane and the framed
      // plane alike, and the angle snap rebuilds its point from a snapped
      // heading through the host's sines and cosines (to about 1e-14 of its
      // reach): those are held to their row's share of the reach, as on the
      // ordinary planes.
      const bool byAngles = row.kind == Kind::LongFree || row.qualifier == QualifierAngleSnap;
      ExpectCarried(row, want, got, carried, failed, byAngles ? 0 : kFarUlps, slack);
    } else if (plane.magnitude == 1) {
      ordinary[plane.name] = got;
      ExpectCarried(row, want, got, t, failed);
    } else {
      const auto it = ordinary.find(plane.unitPlane);
      EXPECT_NE(it, ordinary.end()) << "the same plane with ordinary axes comes first";
      if (it == ordinary.end()) continue;
      ExpectScaled(row, it->second, got, t, plane.magnitude, world.front(), failed);
    }
    // The last preview is the object made.
    if (row.previewIsTheObject) {
      Check(failed, "preview", [&] {
        const double reach = Reach(got.points, about);
        const double p = std::max(Farthest(got.preview, got.points), Farthest(got.points, got.preview));
        EXPECT_FALSE(got.preview.empty()) << "a preview drawn";
        EXPECT_LE(p, RelOf(row) * reach + slack) << "the last preview lies off the object made";
      });
    }
    // On the skewed plane: the shape stands along the plane's normal, and
    // its lowest and highest points lie as far from the plane as the world
    // plane's lie from it, the base in the plane.
    if (plane.name == "skewed") Check(failed, "standing on the plane", [&] {
      const HVec3 n = Unit(t.v2);
      const double tol = RelOf(row) * Reach(got.points, t.off);
      double lo = INFINITY, hi = -INFINITY, wantLo = INFINITY, wantHi = -INFINITY;
      for (const HVec3& p : got.points) {
        lo = std::min(lo, Dot(Sub(p, t.off), n));
        hi = std::max(hi, Dot(Sub(p, t.off), n));
      }
      for (const HVec3& p : want.points) {
        wantLo = std::min(wantLo, p.y * Norm(t.v2));
        wantHi = std::max(wantHi, p.y * Norm(t.v2));
      }
      EXPECT_NEAR(lo, wantLo, tol) << "the lowest points' distance from the plane";
      EXPECT_NEAR(hi, wantHi, tol) << "the highest points' distance from the plane";
      if (row.command == PlaceAreaLightButton) {
        // The area light shines along the plane's normal: its axis 3.
        EXPECT_NEAR(std::fabs(Dot(Unit(got.matrix.v3), n)), 1.0, RelOf(row)) << "the light's axis 3 along the normal";
      } else if (row.tool != PluginId_FreePolygon) {
        EXPECT_NEAR(std::fabs(Dot(Unit(got.matrix.v2), n)), 1.0, RelOf(row)) << "the object's axis 2 along the normal";
      }
    });
    // Heights over the plane are taken about its origin, which holds them
    // to 1e-9 only where that origin lies near the object.
    const bool originNear = Norm(t.off) < 1e6;
    // A typed height stands from the plane to the height typed, in the
    // plane's units (the platonic solid stands inside its stretched frame,
    // off its floor and top).
    const bool typed = row.kind == Kind::TypedHeight && row.tool != PluginId_Platonic;
    if (typed && originNear) Check(failed, "typed height", [&] {
      const std::optional<HMat> in = host::geo::inverse(t);
      ASSERT_TRUE(in.has_value());
      double lo = INFINITY, hi = -INFINITY;
      for (const HVec3& p : got.points) {
        lo = std::min(lo, Apply(*in, p).y);
        hi = std::max(hi, Apply(*in, p).y);
      }
      EXPECT_NEAR(lo, 0.0, 1e-6) << "the lowest points' height over the plane";
      EXPECT_NEAR(hi, kTypedHeight, 1e-6) << "the highest points' height over the plane";
    });
    // A flat shape lies in the plane.
    if (row.flat && plane.magnitude == 1 && originNear) Check(failed, "in the plane", [&] {
      const std::optional<HMat> in = host::geo::inverse(t);
      ASSERT_TRUE(in.has_value());
      double off = 0;
      for (const HVec3& p : got.points) off = std::max(off, std::fabs(Apply(*in, p).y));
      EXPECT_LE(off, 1e-9) << "a point lies off the plane, in the plane's units";
    });
    if (Verbose())
      std::printf("FRAMES %s | %s | %s\n", row.name.c_str(), plane.name.c_str(),
                  failed.empty() ? "ok" : ("FAIL " + failed).c_str());
  }
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Rows, WorkPlaneFrames, ::testing::ValuesIn(Rows()), RowName);

}  // namespace
