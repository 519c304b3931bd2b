// The preview is what is made, for every tool that draws one: the last
// preview the view draws before the creating click holds the points, in world
// space, of the object that click makes, as many points as it has. Each row
// is one tool in one mode, run on the world plane and on a turned, scaled
// plane away from the origin; the instance's reference lies away from the
// origin too, once with scaled axes. The modes are those a user meets: free,
// long free and centre drags (their heights also dragged below the plane,
// where the frame turns over), presets placed by a click or by a press-drag
// (the object goes to the middle of the dragged box), presets with a picked
// height (their base also placed by a press-drag, where the preview of the
// base must stand where the release takes it), and heights typed into the
// height popup and then made by "Set" or by the height click. Each row starts
// from the tool's factory settings and sets only what it names. Where the two
// are meant to differ, the row names the difference and the check expects
// exactly it. Each check of the table is one test per row it takes, named
// after the row: the preview against the object made; shapes below the plane
// against the same shapes above it; a drag on the scaled plane against the
// same drag on the world plane; a preset after a dropped press-drag; the
// drags and presets in a front view (the plane turned to face the viewer);
// and every combining tool's shapes combined into a target away from the
// origin. Beside the table: a preset and a free polygon corner snapped beside
// an edge, an instance of a hierarchy, the instance's centre drag at each
// stage, and the free polygon corner by corner, alone and combined.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/mvids.h"
#include "geom/mesh.h"
#include "geom/vecmath.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "support/mesh_checks.h"
#include "support/host_fixture.h"
#include "support/solid_road.h"

namespace {

using mvtest::ToolSetting;

/// Points compared in world space. The meshes are some hundred units wide,
/// and the clicks reach the tools through the view's pixels, which leave a
/// few millionths of a unit on the click points.
constexpr double kTol = 1e-5;

HVec3 Apply(const HMat& m, const HVec3& p) {
  return {m.off.x + p.x * m.v1.x + p.y * m.v2.x + p.z * m.v3.x, m.off.y + p.x * m.v1.y + p.y * m.v2.y + p.z * m.v3.y,
          m.off.z + p.x * m.v1.z + p.y * m.v2.z + p.z * m.v3.z};
}
HVec3 Plus(const HVec3& a, const HVec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

/// The work planes of the table: the world, and a plane turned about two
/// axes, scaled by 2 and moved away from the origin.
struct Plane {
  const char* name;
  bool linked;
  HMat matrix;
};
HMat TurnedScaledPlane() {
  const double a = 0.5, b = 0.7, s = 2.0;  // about x, then about y
  const HVec3 x{std::cos(b), 0, -std::sin(b)};
  const HVec3 y{std::sin(a) * std::sin(b), std::cos(a), std::sin(a) * std::cos(b)};
  const HVec3 z{std::cos(a) * std::sin(b), -std::sin(a), std::cos(a) * std::cos(b)};
  return {{300, -150, 200}, {s * x.x, s * x.y, s * x.z}, {s * y.x, s * y.y, s * y.z}, {s * z.x, s * z.y, s * z.z}};
}
const Plane kPlanes[] = {
    {"world plane", false, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {"turned, scaled plane", true, TurnedScaledPlane()},
};

/// The clicks of a mode, in plane coordinates (x, height, z); a tool takes
/// as many as its sequence needs. The Below clicks take the height under
/// the plane; PickHeight is the preset's base, then its height above it.
enum class Clicks { Free, Long, Centre, Preset, FreeBelow, LongBelow, CentreBelow, PickHeight, PickHeightBelow };
std::vector<HVec3> ClickPoints(Clicks c) {
  switch (c) {
    case Clicks::Free: return {{-80, 0, -40}, {120, 0, 60}, {120, 70, 60}, {150, 90, 80}};
    case Clicks::Long: return {{-80, 0, -40}, {120, 0, -40}, {120, 0, 60}, {120, 70, 60}};
    case Clicks::Centre: return {{20, 0, 10}, {110, 0, 10}, {140, 60, 30}, {160, 80, 40}};
    case Clicks::Preset: return {{40, 0, -30}};
    case Clicks::FreeBelow: return {{-80, 0, -40}, {120, 0, 60}, {120, -70, 60}};
    case Clicks::LongBelow: return {{-80, 0, -40}, {120, 0, -40}, {120, 0, 60}, {120, -70, 60}};
    case Clicks::CentreBelow: return {{20, 0, 10}, {110, 0, 10}, {110, -60, 10}};
    case Clicks::PickHeight: return {{40, 0, -30}, {40, 80, -30}};
    case Clicks::PickHeightBelow: return {{40, 0, -30}, {40, -80, -30}};
  }
  return {};
}
/// A press-drag's way from the press, in plane coordinates.
constexpr HVec3 kPressDrag{36, 0, 24};

/// How a row's clicks are given.
enum class Input {
  Click,
  /// Every click a press, a drag and a release; the preview is the one the
  /// view showed when the button went up.
  PressDrag,
  /// At the height stage the popup opens and takes a typed height; "Set"
  /// makes the shape.
  TypedThenSet,
  /// The same, made by the height click with the popup's qualifier still
  /// held.
  TypedThenClick,
  /// The first click (a picked height's base) a press, a drag and a
  /// release, the others plain clicks.
  FirstByPressDrag,
};
constexpr double kTypedHeight = 95;

/// What a row expects of the preview against the object made.
enum class Expect {
  SamePoints,
  /// The relief previews the box its relief fills, not the relief, whose
  /// heights come from its image: in the relief's own frame the preview
  /// spans the relief's width and depth exactly and holds its heights.
  ReliefInItsBox,
  /// After the long drag, a typed height's "Set" makes the shape in the
  /// plane's own axes, the dragged edge's turn taken back out (the height
  /// click keeps it, as the preview shows): in the plane's frame the object
  /// is the preview turned about the plane's normal through its centre,
  /// from the first edge onto the plane's z axis.
  TurnedOntoThePlanesAxes,
};

/// The instance's references: a box from (0, 0, 0) to (100, 60, 40) whose
/// bounds centre lies off its axis, at (600, 0, 600), unscaled or scaled
/// (2, 1, 1).
enum class Reference { None, Away, AwayScaled };

struct Row {
  const char* name;
  int32_t tool;
  int32_t dragMode;
  int32_t clickMode;
  bool preset;
  Clicks clicks;
  std::vector<ToolSetting> settings;
  Reference reference = Reference::None;
  Expect expect = Expect::SamePoints;
  std::string label = name ? name : "";
  /// A text setting the tool needs (the relief's image file).
  std::pair<int32_t, std::string> text = {0, ""};
  /// An anchor toggle switched on through the panel (0: the tool's own).
  int32_t anchor = 0;
  Input input = Input::Click;
};

constexpr int32_t kFree = DragModeFree, kCentre = DragModeCenter, kShort = ClickModeShort, kLong = ClickModeLong;
constexpr int32_t kRefLink = 3001, kInstW = 3015, kInstH = 3016, kInstD = 3017, kInstAxis = 3011,
                  kInstTopLeft = 3008, kInstAngle = 3019, kInstMirror = 3013;
constexpr HVec3 kInstancePresetSize{150, 90, 60};
constexpr HVec3 kRefLo{0, 0, 0}, kRefHi{100, 60, 40};
/// The sphere's type, and the half sphere's value of it.
constexpr int32_t kSphereType = 3213, kSphereTypeHalf = 3219;

/// A plane guide's corners in world space: its width along its frame's x
/// and its length along z, from its origin or centred on it.
void GuideCorners(HNode* guide, std::vector<HVec3>& out) {
  const HSettings* p = Node_GetSettings(guide);
  const double w = Cfg_GetFloat(p, Guide_Width, 0), l = Cfg_GetFloat(p, Guide_Length, 0);
  const double x0 = Cfg_GetBool(p, Guide_Centered, false) ? -w / 2 : 0.0;
  const double z0 = Cfg_GetBool(p, Guide_Centered, false) ? -l / 2 : 0.0;
  const HMat m = Obj_GetGlobalMatrix(guide);
  for (double x : {x0, x0 + w})
    for (double z : {z0, z0 + l}) out.push_back(Apply(m, {x, 0, z}));
}

std::vector<Row> Rows();

class PreviewMatchesResult : public mvtest::SolidToolRoad {
 protected:
  void SetUp() override {
    SolidToolRoad::SetUp();
    // Nothing to snap to: the clicks land on the plane where they point.
    Snap_SwitchMode(false, doc_, hostapi::SnapMode_Master);
    floor_ = addBox("Floor", {-500, -1, -500}, {500, 0, 500}, kPlanes[1].matrix);
    HMat away{{600, 0, 600}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    references_[0] = addBox("Ref", kRefLo, kRefHi, away);
    away.v1 = {2, 0, 0};
    references_[1] = addBox("Wide", kRefLo, kRefHi, away);
    for (HNode* n : everything()) kept_.insert(n);
  }

  /// The tool's factory settings, taken the first time a row selects it,
  /// before any row has touched them.
  const HSettings* factory(int32_t tool) {
    auto [at, fresh] = factory_.try_emplace(tool);
    if (fresh) {
      at->second = std::make_unique<hostapi::Settings>();
      Cfg_Assign(at->second->get(), host_.toolSettings(tool));
    }
    return at->second->get();
  }

  HNode* addBox(const char* name, HVec3 lo, HVec3 hi, const HMat& at) {
    return mvtest::AddPolygonBox(doc_, name, lo, hi, at);
  }

  std::vector<HNode*> everything() { return mvtest::ObjectsDepthFirst(doc_); }
  std::vector<HNode*> made() {
    std::vector<HNode*> out;
    for (HNode* n : everything())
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

  /// The points the view's last pass drew as polygon objects, in world space.
  std::vector<HVec3> drawnPreview() {
    std::vector<HVec3> out;
    for (const host::views::DrawEntry& e : host::views::entries(view_, "polygonObject"))
      out.insert(out.end(), e.worldPoints.begin(), e.worldPoints.end());
    return out;
  }
  /// The points of the objects' meshes in world space.
  static std::vector<HVec3> worldPoints(const std::vector<HNode*>& objects) {
    std::vector<HVec3> out;
    for (HNode* n : objects) {
      if (Node_GetType(n) == hostapi::HostObj_Guide) {
        GuideCorners(n, out);
        continue;
      }
      host::MeshRef ref;
      if (!host::objectMesh(&host::objectOf(n), ref)) continue;
      for (const HVec3& p : *ref.points) out.push_back(Apply(ref.world, p));
    }
    return out;
  }

  /// Selects the row's tool on the plane, links its reference and plays its
  /// clicks, given in `frame` (the tool's plane: the work plane, or the
  /// plane a side view turns it to), until one makes something; answers
  /// the last preview drawn before that click (empty when nothing was
  /// made). The `held` qualifiers are held at every hover and click;
  /// `done` says whether something was made.
  std::vector<HVec3> play(const Row& row, const Plane& plane) { return play(row, plane, plane.matrix); }
  std::vector<HVec3> play(const Row& row, const Plane& plane, const HMat& frame, int32_t held = 0,
                          const std::function<bool()>& done = {}, const std::vector<HVec3>& clicks = {}) {
    start(row, plane);
    typed_ = false;
    previews_.clear();
    for (const HVec3& local : clicks.empty() ? ClickPoints(row.clicks) : clicks) {
      const HVec3 at = Apply(frame, local);
      std::vector<HVec3> preview;
      events_.qualifiers(held);
      const Input input = row.input == Input::FirstByPressDrag
                              ? (previews_.empty() ? Input::PressDrag : Input::Click)
                              : row.input;
      switch (input) {
        case Input::Click:
        case Input::FirstByPressDrag:
          preview = previewAt(at);
          click(at);
          break;
        case Input::PressDrag: {
          // The same drag cancelled first: the view keeps what it showed
          // when the button went up.
          const HVec3 to = Apply(frame, Plus(local, kPressDrag));
          drag(at, to, true);
          events_.redraw();
          preview = drawnPreview();
          drag(at, to);
          break;
        }
        case Input::TypedThenSet:
        case Input::TypedThenClick:
          // The popup opens only at the height stage.
          events_.qualifiers(QualifierHeightDialog);
          hover(at);
          if (!dialogs_.shown(row.tool).has_value()) {
            events_.qualifiers(held);
            preview = previewAt(at);
            click(at);
            break;
          }
          typed_ = true;
          EXPECT_TRUE(dialogs_.set(HeightValueField, kTypedHeight));
          preview = previewAt(at);
          if (row.input == Input::TypedThenSet) {
            EXPECT_TRUE(dialogs_.press(HeightSetButton));
          } else {
            click(at);
          }
          break;
      }
      events_.qualifiers(0);
      previews_.push_back(preview);
      if (done ? done() : !made().empty()) return preview;
    }
    ADD_FAILURE() << "nothing made";
    return {};
  }
  /// The row's tool selected on the plane with its settings and reference,
  /// from its factory settings: nothing a row before set stays.
  void start(const Row& row, const Plane& plane) {
    Cfg_Assign(host_.toolSettings(row.tool), factory(row.tool));
    select(row.tool, row.dragMode, row.clickMode, row.preset);
    Cfg_SetBool(settings(), ToolSnapEnable, false);
    Cfg_SetLink(settings(), ToolPlaneObject, plane.linked ? floor_ : nullptr);
    if (row.reference != Reference::None) {
      HNode* ref = references_[row.reference == Reference::AwayScaled ? 1 : 0];
      EXPECT_TRUE(panel_.setLink(kRefLink, ref)) << panel_.lastRefusal();
    }
    apply(row.settings);
    if (row.text.first != 0) Cfg_SetText(settings(), row.text.first, hostapi::Text(row.text.second.c_str()).get());
    if (row.anchor != 0) {
      EXPECT_TRUE(panel_.set(row.anchor, true)) << panel_.lastRefusal();
    }
  }
  /// The preview drawn with the cursor at the world point.
  std::vector<HVec3> previewAt(const HVec3& world) {
    hover(world);
    events_.redraw();
    return drawnPreview();
  }

  host::Panel panel_{host_};
  /// The last play typed a height into the popup.
  bool typed_ = false;
  /// The previews of the last play, one per click, the creating click's
  /// last.
  std::vector<std::vector<HVec3>> previews_;
  std::map<int32_t, std::unique_ptr<hostapi::Settings>> factory_;
  HNode* floor_ = nullptr;
  HNode* references_[2] = {};
  std::set<HNode*> kept_;
};

/// The box the points span: the smallest and the largest coordinates.
void Bounds(const std::vector<HVec3>& ps, HVec3& lo, HVec3& hi) {
  lo = hi = ps.front();
  for (const HVec3& p : ps) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
}

/// The preview's and the object's bounds in `frame`'s coordinates, their
/// spans across the frame (x and z) checked to agree.
struct FrameBounds {
  HVec3 plo{}, phi{}, rlo{}, rhi{};
};
void ExpectSameFootprint(const std::vector<HVec3>& preview, const std::vector<HVec3>& result, const HMat& frame,
                         FrameBounds& b) {
  ASSERT_FALSE(preview.empty()) << "no preview drawn";
  ASSERT_FALSE(result.empty()) << "nothing made";
  const HMat toLocal = host::geo::inverse(frame).value();
  const auto local = [&](std::vector<HVec3> ps) {
    for (HVec3& p : ps) p = Apply(toLocal, p);
    return ps;
  };
  Bounds(local(preview), b.plo, b.phi);
  Bounds(local(result), b.rlo, b.rhi);
  EXPECT_NEAR(b.plo.x, b.rlo.x, kTol);
  EXPECT_NEAR(b.phi.x, b.rhi.x, kTol);
  EXPECT_NEAR(b.plo.z, b.rlo.z, kTol);
  EXPECT_NEAR(b.phi.z, b.rhi.z, kTol);
}

/// A picked height's base, previewed before the base is taken, stands where
/// the object's base stands: in the plane's frame the preview spans the
/// object's width and depth exactly.
void ExpectBaseOfTheObject(const std::vector<HVec3>& preview, const std::vector<HVec3>& result, const HMat& plane) {
  FrameBounds b;
  ExpectSameFootprint(preview, result, plane, b);
}

void ExpectReliefInItsBox(const std::vector<HVec3>& preview, const std::vector<HVec3>& result, const HMat& frame) {
  FrameBounds b;
  ExpectSameFootprint(preview, result, frame, b);
  if (preview.empty() || result.empty()) return;
  EXPECT_LE(b.plo.y, b.rlo.y + kTol);
  EXPECT_GE(b.phi.y, b.rhi.y - kTol);
}

// ===== The table ============================================================

std::vector<Row> Rows() {
  using mvtest::BoolSetting;
  using mvtest::RealSetting;
  const std::vector<ToolSetting> instancePreset = {
      RealSetting(kInstW, kInstancePresetSize.x), RealSetting(kInstH, kInstancePresetSize.y),
      RealSetting(kInstD, kInstancePresetSize.z), BoolSetting(kInstMirror, false), RealSetting(kInstAngle, 0.6)};
  // The anchor of each preset row (the reference axis, or the footprint's
  // top left) is switched on through the panel, which switches the others
  // off.
  std::vector<ToolSetting> instanceAnchored = instancePreset;
  instanceAnchored.back() = RealSetting(kInstAngle, 0.0);
  std::vector<ToolSetting> instanceMirrored = instancePreset;
  instanceMirrored.push_back(BoolSetting(kInstMirror, true));
  std::vector<ToolSetting> instanceMirroredAnchored = instanceAnchored;
  instanceMirroredAnchored.push_back(BoolSetting(kInstMirror, true));
  std::vector<Row> rows = {
      {"instance, free drag", PluginId_Instance, kFree, kShort, false, Clicks::Free, {}, Reference::Away},
      {"instance, free drag, scaled reference", PluginId_Instance, kFree, kShort, false, Clicks::Free, {},
       Reference::AwayScaled},
      {"instance, long free drag", PluginId_Instance, kFree, kLong, false, Clicks::Long, {}, Reference::Away},
      {"instance, centre drag", PluginId_Instance, kCentre, kShort, false, Clicks::Centre, {}, Reference::Away},
      {"instance, centre drag, scaled reference", PluginId_Instance, kCentre, kShort, false, Clicks::Centre, {},
       Reference::AwayScaled},
      {"instance, preset at the reference axis", PluginId_Instance, kCentre, kShort, true, Clicks::Preset,
       instancePreset, Reference::Away},
      {"instance, preset at the reference axis, scaled reference", PluginId_Instance, kCentre, kShort, true,
       Clicks::Preset, instancePreset, Reference::AwayScaled},
      {"instance, preset at a footprint anchor", PluginId_Instance, kCentre, kShort, true, Clicks::Preset,
       instanceAnchored, Reference::Away},
      {"instance, preset at a footprint anchor, scaled reference", PluginId_Instance, kCentre, kShort, true,
       Clicks::Preset, instanceAnchored, Reference::AwayScaled},
      {"instance, preset mirrored at the reference axis", PluginId_Instance, kCentre, kShort, true, Clicks::Preset,
       instanceMirrored, Reference::AwayScaled},
      {"instance, preset mirrored at a footprint anchor", PluginId_Instance, kCentre, kShort, true,
       Clicks::Preset, instanceMirroredAnchored, Reference::AwayScaled},
      {"instance, centre drag mirrored", PluginId_Instance, kCentre, kShort, false, Clicks::Centre,
       {BoolSetting(kInstMirror, true)}, Reference::AwayScaled},
  };
  // The instance's presets land at the reference's axis, or at the
  // footprint's top-left corner where the row says so.
  for (Row& row : rows) {
    if (row.preset)
      row.anchor = std::string(row.name).find("footprint anchor") != std::string::npos ? kInstTopLeft : kInstAxis;
  }
  // The instance's heights below the plane. The centre drag's last click
  // gives a distance, which scales the instance uniformly: below the plane
  // it hangs there only mirrored.
  rows.push_back({"instance, free drag, height below the plane", PluginId_Instance, kFree, kShort, false,
                  Clicks::FreeBelow, {}, Reference::Away});
  rows.push_back({"instance, centre drag mirrored, its last click below the plane", PluginId_Instance, kCentre,
                  kShort, false, Clicks::CentreBelow, {BoolSetting(kInstMirror, true)}, Reference::Away});
  // The instance's presets placed by a press-drag: the release places the
  // instance at the middle of the dragged box, and the preview stands there.
  for (const auto& [name, settings, reference] :
       {std::tuple{"instance, preset at the reference axis, by a press-drag", instancePreset, Reference::Away},
        std::tuple{"instance, preset at a footprint anchor, scaled reference, by a press-drag", instanceAnchored,
                   Reference::AwayScaled},
        std::tuple{"instance, preset mirrored at the reference axis, by a press-drag", instanceMirrored,
                   Reference::AwayScaled}})
    rows.push_back({.name = name, .tool = PluginId_Instance, .dragMode = kCentre, .clickMode = kShort,
                    .preset = true, .clicks = Clicks::Preset, .settings = settings, .reference = reference,
                    .label = name,
                    .anchor = std::string(name).find("footprint anchor") != std::string::npos ? kInstTopLeft : kInstAxis,
                    .input = Input::PressDrag});
  // The drag tools on the solid engine, each in every mode it has; the
  // preset also turned and at a corner anchor, and mirrored at that anchor.
  enum Has : unsigned { kHeight = 1, kCentreHeight = 2, kTyped = 4 };
  constexpr unsigned kSolid = kHeight | kCentreHeight | kTyped;
  const struct {
    const char* name;
    int32_t tool;
    std::vector<ToolSetting> settings;
    int32_t mirror, angle, corner;  ///< the preset's mirror flag, angle and first anchor
    int32_t pickHeight;             ///< the preset's picked-height flag (0: none)
    unsigned has;                   ///< the height stages and the height popup
  } tools[] = {
      {"cube", PluginId_Cube, {}, CubeMirrorFlag, CubePresetAngle, 3111, CubePickHeightFlag, kSolid},
      {"cone", PluginId_Cone, {}, 3133, 3140, 3129, 3141, kSolid},
      {"cylinder", PluginId_Cylinder, {}, 3133, 3139, 3129, 3140, kSolid},
      {"sphere", PluginId_Sphere, {}, 3212, 3222, 3208, 0, kHeight | kTyped},
      {"half sphere", PluginId_Sphere, {mvtest::IntSetting(kSphereType, kSphereTypeHalf)}, 3212, 3222, 3208, 0,
       kHeight | kTyped},
      {"torus", PluginId_Torus, {}, 3223, 3228, 3219, 0, kSolid},
      {"tube", PluginId_Tube, {}, 3234, 3240, 3230, 3241, kSolid},
      {"capsule", PluginId_Capsule, {}, 3123, 3129, 3119, 3130, kSolid},
      {"oil tank", PluginId_OilTank, {}, 3163, 3170, 3159, 3171, kSolid},
      {"pyramid", PluginId_Pyramid, {}, 3194, 3198, 3190, 3199, kSolid},
      {"platonic", PluginId_Platonic, {}, 3182, 3192, 3178, 0, kHeight | kTyped},
      {"plane", PluginId_Plane, {}, PlaneMirrorFlag, PlanePresetAngle, 3169, 0, 0},
      {"single polygon", PluginId_SinglePolygon, {}, SinglePolyMirrorFlag, SinglePolyPresetAngle, 3199, 0, 0},
      {"disc", PluginId_Disc, {}, DiscMirrorFlag, DiscPresetAngle, 3139, 0, 0},
      {"relief", PluginId_Relief, {}, ReliefMirrorFlag, ReliefPresetAngle, 3238, 0, kHeight | kCentreHeight},
      {"figure", PluginId_Figure, {}, FigureMirrorFlag, FigurePresetAngle, 3148, 0, kHeight},
      {"plane guide", PluginId_Guide, {mvtest::IntSetting(GuideKind, GuideKindPlane)}, GuideMirrorFlag, GuideAngle,
       6254, 0, 0},
  };
  enum class Preset { None, Plain, TurnedAtCorner, MirroredAtCorner };
  const struct {
    const char* name;
    int32_t dragMode, clickMode;
    Preset preset;
    Clicks clicks;
    Input input = Input::Click;
    unsigned needs = 0;  ///< what the tool must have
    bool pickHeight = false;
  } modes[] = {
      {"free drag", kFree, kShort, Preset::None, Clicks::Free},
      {"long free drag", kFree, kLong, Preset::None, Clicks::Long},
      {"centre drag", kCentre, kShort, Preset::None, Clicks::Centre},
      {"preset", kCentre, kShort, Preset::Plain, Clicks::Preset},
      {"preset, turned, at a corner anchor", kCentre, kShort, Preset::TurnedAtCorner, Clicks::Preset},
      {"preset, mirrored, at a corner anchor", kCentre, kShort, Preset::MirroredAtCorner, Clicks::Preset},
      {"free drag, height below the plane", kFree, kShort, Preset::None, Clicks::FreeBelow, Input::Click, kHeight},
      {"long free drag, height below the plane", kFree, kLong, Preset::None, Clicks::LongBelow, Input::Click,
       kHeight},
      {"centre drag, height below the plane", kCentre, kShort, Preset::None, Clicks::CentreBelow, Input::Click,
       kCentreHeight},
      {"preset by a press-drag", kCentre, kShort, Preset::Plain, Clicks::Preset, Input::PressDrag},
      {"preset, turned, at a corner anchor, by a press-drag", kCentre, kShort, Preset::TurnedAtCorner,
       Clicks::Preset, Input::PressDrag},
      {"preset, mirrored, at a corner anchor, by a press-drag", kCentre, kShort, Preset::MirroredAtCorner,
       Clicks::Preset, Input::PressDrag},
      {"preset with a picked height", kCentre, kShort, Preset::Plain, Clicks::PickHeight, Input::Click, 0, true},
      {"preset with a picked height below the plane", kCentre, kShort, Preset::Plain, Clicks::PickHeightBelow,
       Input::Click, 0, true},
      {"preset with a picked height, turned, at a corner anchor", kCentre, kShort, Preset::TurnedAtCorner,
       Clicks::PickHeight, Input::Click, 0, true},
      {"preset with a picked height, by press-drags", kCentre, kShort, Preset::Plain, Clicks::PickHeight,
       Input::PressDrag, 0, true},
      {"preset with a picked height, its base by a press-drag", kCentre, kShort, Preset::Plain, Clicks::PickHeight,
       Input::FirstByPressDrag, 0, true},
      {"preset with a picked height below the plane, its base by a press-drag", kCentre, kShort, Preset::Plain,
       Clicks::PickHeightBelow, Input::FirstByPressDrag, 0, true},
      {"preset with a picked height, turned, at a corner anchor, its base by a press-drag", kCentre, kShort,
       Preset::TurnedAtCorner, Clicks::PickHeight, Input::FirstByPressDrag, 0, true},
      // The base of a picked height is never mirrored: at a corner anchor a
      // mirrored base would stand on the other side of the click.
      {"preset with a picked height, mirrored, at a corner anchor", kCentre, kShort, Preset::MirroredAtCorner,
       Clicks::PickHeight, Input::Click, 0, true},
      {"preset with a picked height, mirrored, at a corner anchor, its base by a press-drag", kCentre, kShort,
       Preset::MirroredAtCorner, Clicks::PickHeight, Input::FirstByPressDrag, 0, true},
      {"free drag, typed height, Set", kFree, kShort, Preset::None, Clicks::Free, Input::TypedThenSet, kTyped},
      {"long free drag, typed height, Set", kFree, kLong, Preset::None, Clicks::Long, Input::TypedThenSet, kTyped},
      {"centre drag, typed height, Set", kCentre, kShort, Preset::None, Clicks::Centre, Input::TypedThenSet,
       kTyped | kCentreHeight},
      {"free drag, typed height, height click", kFree, kShort, Preset::None, Clicks::Free, Input::TypedThenClick,
       kTyped},
      {"long free drag, typed height, height click", kFree, kLong, Preset::None, Clicks::Long,
       Input::TypedThenClick, kTyped},
      {"centre drag, typed height, height click", kCentre, kShort, Preset::None, Clicks::Centre,
       Input::TypedThenClick, kTyped | kCentreHeight},
  };
  const std::string image = std::string(MV_SOURCE_DIR) + "/examples/hills.png";
  for (const auto& m : modes) {
    for (const auto& t : tools) {
      if ((t.has & m.needs) != m.needs || (m.pickHeight && t.pickHeight == 0)) continue;
      Row row{nullptr, t.tool, m.dragMode, m.clickMode, m.preset != Preset::None, m.clicks, t.settings};
      row.label = std::string(t.name) + ", " + m.name;
      row.input = m.input;
      if (row.preset) {
        row.settings.push_back(RealSetting(t.angle, m.preset == Preset::Plain ? 0.0 : 0.4));
        row.settings.push_back(BoolSetting(t.mirror, m.preset == Preset::MirroredAtCorner));
        if (m.preset != Preset::Plain) row.anchor = t.corner;
      }
      if (t.pickHeight != 0) row.settings.push_back(BoolSetting(t.pickHeight, m.pickHeight));
      if (t.tool == PluginId_Relief) {
        row.text = {ReliefImageFile, image};
        row.expect = Expect::ReliefInItsBox;
      }
      // The tools whose typed height sizes the shape, rather than
      // stretching a fixed primitive or rebuilding the plane's rotation.
      if ((t.tool == PluginId_Cube || t.tool == PluginId_Pyramid) && m.clicks == Clicks::Long &&
          m.input == Input::TypedThenSet) {
        row.expect = Expect::TurnedOntoThePlanesAxes;
      }
      rows.push_back(row);
    }
  }
  return rows;
}

// ===== The table's checks: one test per row =================================

/// A check of the rows of the table it takes, one test per row, named after
/// the row: ctest splits the rows among processes (see
/// cmake/suitetests.cmake.in).
class PreviewRow : public PreviewMatchesResult, public ::testing::WithParamInterface<Row> {};

/// A row as a test's parameter prints as its label.
void PrintTo(const Row& row, std::ostream* out) { *out << row.label; }

/// The row's label as a test name: its words joined by '_'.
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  bool gap = false;
  for (const char c : info.param.label) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    name += c;
    gap = false;
  }
  return name;
}

/// The rows of the table that `takes` takes, in the table's order.
std::vector<Row> RowsWhere(bool (*takes)(const Row&)) {
  std::vector<Row> out;
  for (Row& row : Rows())
    if (takes(row)) out.push_back(std::move(row));
  return out;
}

/// The rows whose clicks take the height below the plane, clicked. The
/// relief builds a height below its base above it; the instance's centre
/// drag scales by a distance: neither takes part.
bool ClickedBelowThePlane(const Row& row) {
  const bool below = row.clicks == Clicks::FreeBelow || row.clicks == Clicks::LongBelow ||
                     row.clicks == Clicks::CentreBelow || row.clicks == Clicks::PickHeightBelow;
  return below && row.input == Input::Click && row.tool != PluginId_Relief && row.tool != PluginId_Instance;
}

/// The rows that drag out a box: the free and long free drags, their
/// heights below the plane included, and the centre drag with a typed
/// height.
bool DragsABox(const Row& row) {
  const bool typed = row.input == Input::TypedThenSet || row.input == Input::TypedThenClick;
  const bool drag = row.clicks == Clicks::Free || row.clicks == Clicks::Long || row.clicks == Clicks::FreeBelow ||
                    row.clicks == Clicks::LongBelow || (row.clicks == Clicks::Centre && typed);
  return !row.preset && drag;
}

/// The preset rows placed by a click, whose preview is the object's points.
bool ClickedPreset(const Row& row) {
  return row.preset && row.clicks == Clicks::Preset && row.input == Input::Click && row.expect == Expect::SamePoints;
}

/// The rows clicked on the plane, presets and drags, whose preview is the
/// object's points.
bool ClickedOnThePlane(const Row& row) {
  const bool drag = row.clicks == Clicks::Free || row.clicks == Clicks::Long || row.clicks == Clicks::Centre;
  return (row.preset || drag) && row.expect == Expect::SamePoints && row.input == Input::Click;
}

/// The rows clicked with a tool that combines, whose preview is the
/// object's points.
bool ClickedCombining(const Row& row) {
  const bool combines = row.tool != PluginId_Relief && row.tool != PluginId_Guide && row.tool != PluginId_Instance;
  return combines && row.expect == Expect::SamePoints && row.input == Input::Click;
}

/// The preview's points turned, in the plane's frame, about the plane's
/// normal through their centre by the turn that takes the first dragged
/// edge (clicks 0 to 1, in plane coordinates) onto the plane's z axis.
std::vector<HVec3> TurnedOntoThePlanesAxes(const std::vector<HVec3>& preview, const std::vector<HVec3>& clicks,
                                           const HMat& plane) {
  const HMat toPlane = host::geo::inverse(plane).value();
  const double dx = clicks[1].x - clicks[0].x, dz = clicks[1].z - clicks[0].z;
  const double length = std::hypot(dx, dz);
  const double sin = dx / length, cos = dz / length;
  std::vector<HVec3> local;
  HVec3 centre{};
  for (const HVec3& p : preview) {
    local.push_back(Apply(toPlane, p));
    centre.x += local.back().x / static_cast<double>(preview.size());
    centre.z += local.back().z / static_cast<double>(preview.size());
  }
  std::vector<HVec3> out;
  for (const HVec3& p : local) {
    const double x = p.x - centre.x, z = p.z - centre.z;
    out.push_back(Apply(plane, {centre.x + x * cos - z * sin, p.y, centre.z + x * sin + z * cos}));
  }
  return out;
}

class PreviewOfEachRow : public PreviewRow {};
class PreviewOfEachRowBelowThePlane : public PreviewRow {};
class PreviewOfEachDragRow : public PreviewRow {};
class PreviewOfEachClickedPresetRow : public PreviewRow {};
class PreviewOfEachRowInAFrontView : public PreviewRow {};
class PreviewOfEachCombiningRow : public PreviewRow {};

TEST_P(PreviewOfEachRow, TheLastPreviewBeforeTheCreatingClickIsTheObjectMade) {
  const Row& row = GetParam();
  for (const Plane& plane : kPlanes) {
    SCOPED_TRACE(row.label + " on the " + plane.name);
    const std::vector<HVec3> preview = play(row, plane);
    const std::vector<HNode*> objects = made();
    std::vector<HVec3> result = worldPoints(objects);
    if (row.input == Input::TypedThenSet || row.input == Input::TypedThenClick) {
      EXPECT_TRUE(typed_) << "the height popup took the typed height";
    }
    const bool below =
        row.clicks == Clicks::FreeBelow || row.clicks == Clicks::LongBelow || row.clicks == Clicks::CentreBelow ||
        row.clicks == Clicks::PickHeightBelow;
    // The relief builds a height dragged below its base above it.
    if (below && row.tool != PluginId_Relief && !result.empty()) {
      const HMat toPlane = host::geo::inverse(plane.matrix).value();
      double lowest = INFINITY;
      for (const HVec3& p : result) lowest = std::min(lowest, Apply(toPlane, p).y);
      EXPECT_LT(lowest, -1.0) << "the object hangs below the plane";
    }
    if (row.clicks == Clicks::PickHeight || row.clicks == Clicks::PickHeightBelow) {
      SCOPED_TRACE("the base");
      ASSERT_GE(previews_.size(), 2u);
      ExpectBaseOfTheObject(previews_.front(), result, plane.matrix);
    }
    switch (row.expect) {
      case Expect::SamePoints: mvtest::ExpectSamePoints(preview, result, kTol); break;
      case Expect::ReliefInItsBox:
        ASSERT_EQ(objects.size(), 1u);
        ExpectReliefInItsBox(preview, result, Obj_GetGlobalMatrix(objects.front()));
        break;
      case Expect::TurnedOntoThePlanesAxes:
        mvtest::ExpectSamePoints(TurnedOntoThePlanesAxes(preview, ClickPoints(row.clicks), plane.matrix), result,
                                 kTol);
        break;
    }
    host_.deselectTool();
    removeMade();
  }
}
INSTANTIATE_TEST_SUITE_P(Rows, PreviewOfEachRow, ::testing::ValuesIn(Rows()), RowName);


TEST_P(PreviewOfEachRowBelowThePlane, BelowThePlaneTheObjectIsTheOneAboveItTurnedOver) {
  // The clicks of every row whose height goes below the plane, given again
  // with that height above it: in the plane's frame the two objects span
  // the same width and depth, and heights of opposite sign. On the scaled
  // plane too, where the frame turned over keeps the plane's scale.
  const Row& row = GetParam();
  std::vector<HVec3> above = ClickPoints(row.clicks);
  for (HVec3& p : above) p.y = -p.y;
  for (const Plane& plane : kPlanes) {
    SCOPED_TRACE(row.label + " on the " + plane.name);
    const HMat toPlane = host::geo::inverse(plane.matrix).value();
    const auto span = [&](const std::vector<HVec3>& clicks, double sign, HVec3& lo, HVec3& hi) {
      play(row, plane, plane.matrix, 0, {}, clicks);
      std::vector<HVec3> points = worldPoints(made());
      host_.deselectTool();
      removeMade();
      ASSERT_FALSE(points.empty()) << "nothing made";
      for (HVec3& p : points) {
        p = Apply(toPlane, p);
        p.y *= sign;
      }
      Bounds(points, lo, hi);
    };
    HVec3 lo, hi, turnedLo, turnedHi;
    span(above, 1.0, lo, hi);
    span({}, -1.0, turnedLo, turnedHi);
    mvtest::ExpectVec(turnedLo, lo, kTol);
    mvtest::ExpectVec(turnedHi, hi, kTol);
  }
}
INSTANTIATE_TEST_SUITE_P(Rows, PreviewOfEachRowBelowThePlane, ::testing::ValuesIn(RowsWhere(ClickedBelowThePlane)),
                         RowName);


TEST_P(PreviewOfEachDragRow, OnTheScaledPlaneADragMakesInThePlanesUnitsWhatItMakesOnTheWorldPlane) {
  // A size is measured in the plane's units, so the same clicks, given in
  // the plane's coordinates, make the same object in those coordinates on
  // any plane: on the plane scaled by 2 a free drag from -80 to 120 makes
  // an object from -80 to 120 along the plane's x, as on the world plane,
  // whether the tool writes the box into its sizes or stretches a fixed
  // primitive over it by its frame. A typed height is in the plane's units
  // as well. The centre drag's height click stands away from the radius,
  // where the height the view gives it differs from plane to plane: it
  // takes part with a typed height.
  const Row& row = GetParam();
  SCOPED_TRACE(row.label);
  HVec3 lo[2], hi[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(kPlanes[i].name);
    play(row, kPlanes[i]);
    std::vector<HVec3> points = worldPoints(made());
    host_.deselectTool();
    removeMade();
    ASSERT_FALSE(points.empty()) << "nothing made";
    const HMat toPlane = host::geo::inverse(kPlanes[i].matrix).value();
    for (HVec3& p : points) p = Apply(toPlane, p);
    Bounds(points, lo[i], hi[i]);
  }
  mvtest::ExpectVec(lo[1], lo[0], kTol);
  mvtest::ExpectVec(hi[1], hi[0], kTol);
}
INSTANTIATE_TEST_SUITE_P(Rows, PreviewOfEachDragRow, ::testing::ValuesIn(RowsWhere(DragsABox)), RowName);


TEST_P(PreviewOfEachClickedPresetRow, AfterADroppedPressDragThePresetIsPreviewedWhereTheNextClickPlacesIt) {
  // A press-drag cancelled before its release places nothing; its box stays
  // drawn until the next press. Once the cursor moves on, the preset's
  // preview stands under it, where the next click places the object, not
  // at the middle of the dropped box. Every preset row placed by a click.
  const Row& row = GetParam();
  for (const Plane& plane : kPlanes) {
    SCOPED_TRACE(row.label + " on the " + plane.name);
    start(row, plane);
    drag(Apply(plane.matrix, {-120, 0, -90}), Apply(plane.matrix, {-40, 0, -30}), true);
    ASSERT_TRUE(made().empty()) << "a dropped drag places nothing";
    const HVec3 at = Apply(plane.matrix, ClickPoints(Clicks::Preset).front());
    const std::vector<HVec3> preview = previewAt(at);
    click(at);
    mvtest::ExpectSamePoints(preview, worldPoints(made()), kTol);
    host_.deselectTool();
    removeMade();
  }
}
INSTANTIATE_TEST_SUITE_P(Rows, PreviewOfEachClickedPresetRow, ::testing::ValuesIn(RowsWhere(ClickedPreset)),
                         RowName);


/// A box alone under the cursor (the turned floor taken away, which would
/// take the snap) and a pixel within the host's snap radius (10) of its
/// front left edge but outside it of the edge's midpoint, whose pixel is
/// within the radius of the point the edge snap gives there (the point of
/// the edge nearest the cursor ray, not on it): 7 px along the edge and
/// 8 px away from the box, 10.6 px from the midpoint.
class PreviewBesideAnEdge : public PreviewMatchesResult {
 protected:
  void SetUp() override {
    PreviewMatchesResult::SetUp();
    Node_Remove(floor_);
    Node_FreeAndClear(&floor_);
    const HVec3 lo{-250, 0, 50}, hi{-150, 100, 150};
    kept_.insert(addBox("Block", lo, hi, kPlanes[0].matrix));
    const HVec3 a = screen(lo), b = screen({lo.x, hi.y, lo.z}), m = screen({lo.x, (lo.y + hi.y) / 2, lo.z});
    const HVec3 inside = screen({(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z});
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    ASSERT_GT(len, 40.0) << "the edge's ends lie outside the snap radius";
    const HVec3 along{(b.x - a.x) / len, (b.y - a.y) / len, 0};
    HVec3 out{along.y, -along.x, 0};
    if (out.x * (inside.x - m.x) + out.y * (inside.y - m.y) > 0) out = {-out.x, -out.y, 0};
    x_ = m.x + 7 * along.x + 8 * out.x;
    y_ = m.y + 7 * along.y + 8 * out.y;
    midpoint_ = {lo.x, (lo.y + hi.y) / 2, lo.z};
  }
  /// The tool's snapping on, and the host's with it.
  void snapOn() {
    Cfg_SetBool(settings(), ToolSnapEnable, true);
    Snap_SwitchMode(true, doc_, hostapi::SnapMode_Master);
  }
  double x_ = 0, y_ = 0;
  HVec3 midpoint_{};
};

TEST_F(PreviewBesideAnEdge, APresetSnappedOntoTheEdgeIsMadeWhereItsPreviewStood) {
  // The hover snaps onto the edge and the preset is previewed there; the
  // press places it there too, instead of snapping that point once more
  // onto the midpoint. Every preset row placed by a click.
  for (const Row& row : RowsWhere(ClickedPreset)) {
    SCOPED_TRACE(row.label);
    start(row, kPlanes[0]);
    snapOn();
    events_.hover(x_, y_);
    events_.redraw();
    const std::vector<HVec3> preview = drawnPreview();
    events_.hover(x_, y_);
    events_.press(x_, y_);
    const std::vector<HVec3> result = worldPoints(made());
    ASSERT_FALSE(result.empty()) << "nothing made";
    mvtest::ExpectSamePoints(preview, result, kTol);
    host_.deselectTool();
    removeMade();
  }
}

TEST_F(PreviewBesideAnEdge, AFreePolygonCornerSnappedOntoTheEdgeIsWhereItsHandleStood) {
  // The pending corner's handle stands on the edge; the click places the
  // corner there, not at the midpoint.
  tool_ = PluginId_FreePolygon;
  ASSERT_TRUE(host_.selectTool(tool_));
  Cfg_SetInt(settings(), PolygonMode, PolygonModePlane);
  Cfg_SetInt(settings(), ShapeType, ShapeTypePlane);
  snapOn();
  // The first corner far from every element: it lands on the work plane.
  click({-600, 0, -300});
  events_.hover(x_, y_);
  events_.redraw();
  std::vector<HVec3> shown;
  for (const host::views::DrawEntry& e : host::views::entries(view_, "handle"))
    shown.push_back({e.args[0], e.args[1], e.args[2]});
  events_.press(x_, y_);
  const std::vector<HVec3> object = worldPoints(made());
  ASSERT_EQ(object.size(), 2u);
  mvtest::ExpectSamePlaces(shown, {object.front(), object.back()}, kTol);
  EXPECT_GT(mvtest::Len({object.back().x - midpoint_.x, object.back().y - midpoint_.y,
                         object.back().z - midpoint_.z}),
            1.0)
      << "the corner stands on the edge beside its midpoint";
}

TEST_P(PreviewOfEachRowInAFrontView, InAFrontViewThePreviewIsTheObjectMade) {
  // The front view turns the tool's plane to face the viewer: the drags
  // run on it (their footprint faces the viewer, not seen edge-on) and the
  // presets stand on it, previewed and made alike.
  host::views::setKind(view_, 4);
  // The turn of the plane in a front view: its normal along the view.
  const HMat facing{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  const Row& row = GetParam();
  for (const Plane& plane : kPlanes) {
    SCOPED_TRACE(row.label + " on the " + plane.name);
    const std::vector<HVec3> preview = play(row, plane, host::geo::multiply(plane.matrix, facing));
    mvtest::ExpectSamePoints(preview, worldPoints(made()), kTol);
    host_.deselectTool();
    removeMade();
  }
}
INSTANTIATE_TEST_SUITE_P(Rows, PreviewOfEachRowInAFrontView, ::testing::ValuesIn(RowsWhere(ClickedOnThePlane)),
                         RowName);


TEST_F(PreviewMatchesResult, AnInstanceOfAHierarchyIsPreviewedAsItShowsIt) {
  // A reference with a child is drawn from one object joined in world
  // space; the instance shows the whole hierarchy under its own matrix in
  // place of the reference's.
  HNode* parent = references_[1];
  HNode* kid = addBox("Kid", {0, 0, 0}, {30, 30, 30}, {{760, 40, 590}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  Node_Remove(kid);
  Doc_AddObject(doc_, kid, parent, nullptr, 0);
  const HMat kidWorld{{760, 40, 590}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Obj_SetGlobalMatrix(kid, &kidWorld);
  kept_.insert(kid);
  for (const Row& row : Rows()) {
    if (row.tool != PluginId_Instance || row.reference != Reference::AwayScaled || row.expect != Expect::SamePoints)
      continue;
    for (const Plane& plane : kPlanes) {
      SCOPED_TRACE(row.label + " on the " + plane.name);
      const std::vector<HVec3> preview = play(row, plane);
      const std::vector<HNode*> objects = made();
      ASSERT_EQ(objects.size(), 1u);
      // What the instance shows: the hierarchy's world points, taken out of
      // the reference's place and put into the instance's.
      const HMat show = host::geo::multiply(Obj_GetGlobalMatrix(objects.front()),
                                            host::geo::inverse(Obj_GetGlobalMatrix(parent)).value());
      std::vector<HVec3> shown = worldPoints({parent, kid});
      for (HVec3& p : shown) p = Apply(show, p);
      mvtest::ExpectSamePoints(preview, shown, kTol);
      host_.deselectTool();
      removeMade();
    }
  }
}

TEST_F(PreviewMatchesResult, TheInstanceCentreDragPreviewsWhereItMakesAtEveryStage) {
  // The second stage previews the reference at its own size, as a third
  // click at the second click's distance makes it.
  const std::vector<HVec3> clicks = {{20, 0, 10}, {110, 0, 10}, {20, 0, 100}};
  for (Reference reference : {Reference::Away, Reference::AwayScaled}) {
    for (const Plane& plane : kPlanes) {
      SCOPED_TRACE(std::string(reference == Reference::Away ? "reference" : "scaled reference") + " on the " +
                   plane.name);
      start({"instance, centre drag", PluginId_Instance, kCentre, kShort, false, Clicks::Centre, {}, reference},
            plane);
      std::vector<std::vector<HVec3>> previews;
      for (const HVec3& local : clicks) {
        previews.push_back(previewAt(Apply(plane.matrix, local)));
        click(Apply(plane.matrix, local));
      }
      const std::vector<HVec3> result = worldPoints(made());
      for (size_t stage = 1; stage < previews.size(); ++stage) {
        SCOPED_TRACE(stage);
        mvtest::ExpectSamePoints(previews[stage], result, kTol);
      }
      host_.deselectTool();
      removeMade();
    }
  }
}

TEST_F(PreviewMatchesResult, EachFreePolygonCornerIsWhereItsPreviewStood) {
  // The free polygon grows its object click by click: before each click the
  // view shows the corners it has and the pending one under the cursor;
  // after the click the object holds exactly the corners shown, and the
  // double click that finishes it keeps them.
  const std::vector<HVec3> corners = {{-80, 0, -40}, {120, 0, -40}, {160, 0, 70}, {-40, 0, 90}, {-100, 0, 20}};
  for (const Plane& plane : kPlanes) {
    SCOPED_TRACE(plane.name);
    tool_ = PluginId_FreePolygon;
    ASSERT_TRUE(host_.selectTool(tool_));
    Cfg_SetInt(settings(), PolygonMode, PolygonModePlane);
    Cfg_SetInt(settings(), ShapeType, ShapeTypePlane);
    Cfg_SetBool(settings(), ToolSnapWorkplane, false);
    Cfg_SetLink(settings(), ToolPlaneObject, plane.linked ? floor_ : nullptr);
    std::vector<HVec3> shown, clicked;
    for (size_t i = 0; i < corners.size(); ++i) {
      SCOPED_TRACE(i);
      const HVec3 at = Apply(plane.matrix, corners[i]);
      hover(at);
      events_.redraw();
      if (i > 0) {
        // The handles: the first corner, the pending one, the last placed.
        shown.clear();
        for (const host::views::DrawEntry& e : host::views::entries(view_, "handle"))
          shown.push_back({e.args[0], e.args[1], e.args[2]});
      }
      click(at);
      clicked.push_back(at);
      const std::vector<HVec3> object = worldPoints(made());
      ASSERT_EQ(object.size(), i + 1);
      mvtest::ExpectSamePoints(object, clicked, kTol);
      // The handles mark places; more than one may stand on a corner.
      if (i > 0) mvtest::ExpectSamePlaces(shown, {object.front(), object[i - 1], object.back()}, kTol);
    }
    const std::vector<HVec3> before = worldPoints(made());
    const HVec3 last = screen(Apply(plane.matrix, corners.back()));
    events_.press(last.x, last.y, {}, true);
    mvtest::ExpectSamePoints(worldPoints(made()), before, kTol);
    host_.deselectTool();
    removeMade();
  }
}

TEST_P(PreviewOfEachCombiningRow, ACombinedShapeJoinsItsTargetWhereItsPreviewStood) {
  // Every tool that combines, in each of its modes: combined into the
  // active polygon object (turned, scaled and away from the origin), the
  // shape made is the preview: the result holds the target's points and
  // the preview's, nothing else.
  HMat turned = kPlanes[1].matrix;
  turned.off = {-700, 80, 350};
  Row row = GetParam();
  row.settings.push_back(mvtest::IntSetting(ToolCombineMode, CombineModeConnect));
  for (const Plane& plane : kPlanes) {
    SCOPED_TRACE(row.label + " on the " + plane.name);
    HNode* target = addBox("Target", {-30, -20, -10}, {40, 25, 35}, turned);
    const std::vector<HVec3> targetPoints = worldPoints({target});
    host::SceneQuery(host_).select(target);
    const std::vector<HVec3> preview = play(row, plane, plane.matrix, QualifierCombine,
                                            [&] { return worldPoints(made()).size() > targetPoints.size(); });
    const std::vector<HNode*> objects = made();
    ASSERT_EQ(objects.size(), 1u) << "one combined result";
    std::vector<HVec3> expected = targetPoints;
    expected.insert(expected.end(), preview.begin(), preview.end());
    mvtest::ExpectSamePoints(worldPoints(objects), expected, kTol);
    host_.deselectTool();
    removeMade();
  }
}
INSTANTIATE_TEST_SUITE_P(Rows, PreviewOfEachCombiningRow, ::testing::ValuesIn(RowsWhere(ClickedCombining)),
                         RowName);


TEST_F(PreviewMatchesResult, AFreePolygonCombinedJoinsItsTargetWhereItsCornersStood) {
  // The free polygon combines too: drawn with the combine qualifier held
  // over the active polygon object (turned, scaled and away from the
  // origin), the finished plane joins the target with exactly the corners
  // it showed, nothing else.
  HMat turned = kPlanes[1].matrix;
  turned.off = {-700, 80, 350};
  const std::vector<HVec3> corners = {{-80, 0, -40}, {120, 0, -40}, {160, 0, 70}, {-40, 0, 90}};
  for (const Plane& plane : kPlanes) {
    SCOPED_TRACE(plane.name);
    HNode* target = addBox("Target", {-30, -20, -10}, {40, 25, 35}, turned);
    std::vector<HVec3> expected = worldPoints({target});
    host::SceneQuery(host_).select(target);
    tool_ = PluginId_FreePolygon;
    ASSERT_TRUE(host_.selectTool(tool_));
    Cfg_SetInt(settings(), PolygonMode, PolygonModePlane);
    Cfg_SetInt(settings(), ShapeType, ShapeTypePlane);
    Cfg_SetInt(settings(), ToolCombineMode, CombineModeConnect);
    Cfg_SetBool(settings(), ToolSnapWorkplane, false);
    Cfg_SetLink(settings(), ToolPlaneObject, plane.linked ? floor_ : nullptr);
    events_.qualifiers(QualifierCombine);
    for (const HVec3& corner : corners) {
      const HVec3 at = Apply(plane.matrix, corner);
      click(at);
      expected.push_back(at);
    }
    const HVec3 last = screen(Apply(plane.matrix, corners.back()));
    events_.press(last.x, last.y, {}, true);
    events_.qualifiers(0);
    const std::vector<HNode*> objects = made();
    ASSERT_EQ(objects.size(), 1u) << "one combined result";
    mvtest::ExpectSamePoints(worldPoints(objects), expected, kTol);
    host_.deselectTool();
    removeMade();
  }
}

}  // namespace
