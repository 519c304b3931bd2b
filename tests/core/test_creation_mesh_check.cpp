// The check that a new object's mesh stays finite in the world, and what it
// costs.
//
// A creating tool refuses an object whose mesh, carried by its world
// matrix, would leave the range of doubles (MeshStaysFinite). The mesh is
// the host's to build; the tool knows from the shape's own parameters a
// length no point of it lies farther than (DragSolidBase::ShapeReach), and
// when the box of that reach stays finite in the world, so does the mesh
// inside it, without asking the host for the mesh. Three things hold:
//
//  - the answer is the one the mesh's own bounds give, for every reach that
//    bounds the mesh: on turned and stretched frames swept across the
//    largest double, where the reach's box overflows and the mesh's bounds
//    need not;
//  - every tool's reach bounds the mesh of the object it makes, with the
//    settings that stretch the shape beyond its dragged box (a cone's top
//    radius wider than its base, a torus's pipe, the figure's arms);
//  - a creation builds the new object's mesh once: from the finishing click
//    to the first use of the mesh the host keeps for the object (drawn,
//    snapped to, written out), it is built one time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/mvids.h"
#include "core/mvsolid.h"
#include "core/mvtool.h"
#include "host/scenequery.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "support/solid_road.h"

namespace {

constexpr int32_t kSnapEnable = 2021;
constexpr int32_t kReliefImageFile = 3231;
constexpr int32_t kConeTopRadiusSetting = 3134;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// ===== The answer with a reach is the mesh's own ================================

struct PrimitiveCase {
  const char* name;
  int32_t type;
  std::vector<mvtest::ObjectParam> params;
};

/// Round shapes whose points fall short of their radius on some sides (a
/// cone of three segments, a torus whose pipe count is not a multiple of
/// 4), so their bounds lie off the origin, and a cube for the plain box.
const std::vector<PrimitiveCase>& Primitives() {
  using mvtest::IntParam;
  using mvtest::RealParam;
  using mvtest::VectorParam;
  static const std::vector<PrimitiveCase> cases = {
      {"cube 200 x 60 x 10", hostapi::HostObj_Cube, {VectorParam(Cube_Size, {200, 60, 10})}},
      {"cone of three segments",
       hostapi::HostObj_Cone,
       {RealParam(Cone_BottomRadius, 100), RealParam(Cone_TopRadius, 30), RealParam(Cone_Height, 250),
        IntParam(Cone_RotationSegments, 3)}},
      {"torus of a five-segment pipe",
       hostapi::HostObj_Torus,
       {RealParam(Torus_RingRadius, 150), RealParam(Torus_PipeRadius, 40), IntParam(Torus_SegmentsA, 5),
        IntParam(Torus_SegmentsB, 7)}},
  };
  return cases;
}

HNode* NewPrimitive(const PrimitiveCase& c) {
  HNode* o = Obj_New(c.type);
  HSettings* s = Node_GetSettings(o);
  for (const mvtest::ObjectParam& p : c.params) {
    switch (p.kind) {
      case mvtest::ObjectParam::Kind::Scalar: Cfg_SetFloat(s, p.id, p.value.x); break;
      case mvtest::ObjectParam::Kind::Integer: Cfg_SetInt(s, p.id, static_cast<int32_t>(p.value.x)); break;
      case mvtest::ObjectParam::Kind::Boolean: Cfg_SetBool(s, p.id, p.value.x != 0); break;
      case mvtest::ObjectParam::Kind::Vector: Cfg_SetVector(s, p.id, p.value); break;
    }
  }
  return o;
}

/// The largest distance of the mesh's bounds from the origin along an axis.
double BoundsExtent(HNode* o) {
  const HVec3 c = Obj_BoundsCenter(o), r = Obj_BoundsRadius(o);
  return std::max({std::fabs(c.x) + r.x, std::fabs(c.y) + r.y, std::fabs(c.z) + r.z});
}

/// A frame turned by heading 30, pitch 45 and bank 15 degrees (the host's
/// angles), its axes scaled by (s, s / 2, 2 s), at `offset` along x.
Matrix4x3 TurnedFrame(double s, double offset) {
  constexpr double kDegree = 3.141592653589793 / 180;
  constexpr int32_t kHostRotationOrder = 6;
  Matrix4x3 m = FromHost(Math_AnglesToMatrix({30 * kDegree, 45 * kDegree, 15 * kDegree}, kHostRotationOrder));
  m.v1 = m.v1 * s;
  m.v2 = m.v2 * (s / 2);
  m.v3 = m.v3 * (2 * s);
  m.off = {offset, 0, 0};
  return m;
}

/// Whether the box ±reach (in the object's coordinates) has a corner that
/// `m` carries past the doubles.
bool ReachBoxLeaves(const Matrix4x3& m, double reach) {
  for (int corner = 0; corner < 8; ++corner) {
    const Vector3 p{(corner & 1) != 0 ? reach : -reach, (corner & 2) != 0 ? reach : -reach,
                    (corner & 4) != 0 ? reach : -reach};
    const Vector3 w = ApplyToPoint(m, p);
    if (!std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.z)) return true;
  }
  return false;
}

class FiniteMeshCheck : public mvtest::HostFixture {};

TEST_F(FiniteMeshCheck, WithAReachThatBoundsTheMeshTheAnswerIsTheMeshBoundsOwn) {
  for (const PrimitiveCase& c : Primitives()) {
    HNode* o = NewPrimitive(c);
    const double extent = BoundsExtent(o);
    ASSERT_GT(extent, 0.0) << c.name;
    // Scales that take the mesh from well inside the doubles to past them:
    // the largest double is about 2^1024, the mesh about 2^ilogb(extent).
    const int edge = 1024 - std::ilogb(extent);
    int accepted = 0, refused = 0, onlyTheMeshDecides = 0;
    for (int e = edge - 6; e <= edge + 2; ++e) {
      for (const double fraction : {1.0, 1.25, 1.5, 1.75}) {
        for (const double offset : {0.0, 1e308, -1.7e308}) {
          const double s = std::ldexp(fraction, e - 2);  // the longest axis is 2 s
          const Matrix4x3 m = TurnedFrame(s, offset);
          const bool bounds = MeshStaysFinite(o, m);
          (bounds ? accepted : refused) += 1;
          for (const double reach : {extent * (1 + 0x1p-40), 2 * extent, 64 * extent, kInfinity}) {
            if (bounds && ReachBoxLeaves(m, reach)) ++onlyTheMeshDecides;
            EXPECT_EQ(MeshStaysFinite(o, m, reach), bounds)
                << c.name << ", axes of about 2^" << e << " x " << fraction << " at x = " << offset
                << ", reach " << reach / extent << " times the mesh's";
          }
        }
      }
    }
    // The sweep met both answers, and frames that only the mesh's own
    // bounds accept (the reach's box leaves the doubles there).
    EXPECT_GT(accepted, 0) << c.name;
    EXPECT_GT(refused, 0) << c.name;
    EXPECT_GT(onlyTheMeshDecides, 0) << c.name;
    Node_FreeAndClear(&o);
  }
}

TEST_F(FiniteMeshCheck, AMatrixThatIsNotFiniteIsRefusedWhateverTheReach) {
  const PrimitiveCase& cube = Primitives().front();
  HNode* o = NewPrimitive(cube);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    Matrix4x3 m;
  };
  std::vector<Row> rows;
  for (const double bad : {kInfinity, -kInfinity, nan}) {
    Matrix4x3 m;
    m.off.x = bad;
    rows.push_back({"offset", m});
    m = {};
    m.v1.y = bad;
    rows.push_back({"axis 1", m});
    m = {};
    m.v2.z = bad;
    rows.push_back({"axis 2", m});
    m = {};
    m.v3.x = bad;
    rows.push_back({"axis 3", m});
  }
  for (const Row& row : rows)
    for (const double reach : {0.0, 1.0, 1e6, kInfinity}) {
      EXPECT_FALSE(MeshStaysFinite(o, row.m, reach)) << row.name << ", reach " << reach;
      EXPECT_FALSE(MeshStaysFinite(nullptr, row.m, reach)) << row.name << ", no shape, reach " << reach;
    }
  Node_FreeAndClear(&o);
}

// ===== Each tool's reach and its creations' mesh builds =========================

struct ToolCase {
  const char* name;
  int32_t tool;
  int32_t dragMode;
  std::vector<mvtest::ToolSetting> settings;
  std::vector<HVec3> clicks;  ///< the last one makes the object
};

constexpr HVec3 kOrigin{0, 0, 0};
constexpr HVec3 kCorner{200, 0, 200};
constexpr HVec3 kHeight{200, 150, 200};

std::vector<ToolCase> CreatingTools() {
  using mvtest::IntSetting;
  using mvtest::RealSetting;
  const std::vector<HVec3> three = {kOrigin, kCorner, kHeight};
  const std::vector<HVec3> two = {kOrigin, kCorner};
  return {
      {"cube", PluginId_Cube, DragModeFree, {}, three},
      {"cone", PluginId_Cone, DragModeFree, {}, three},
      {"cone with a top radius of 1000", PluginId_Cone, DragModeFree, {RealSetting(kConeTopRadiusSetting, 1000)},
       three},
      {"cylinder", PluginId_Cylinder, DragModeFree, {}, three},
      {"sphere", PluginId_Sphere, DragModeCenter, {}, {kOrigin, {120, 0, 0}}},
      {"torus", PluginId_Torus, DragModeFree, {}, three},
      {"tube", PluginId_Tube, DragModeFree, {}, three},
      {"capsule", PluginId_Capsule, DragModeFree, {}, three},
      {"oil tank", PluginId_OilTank, DragModeFree, {}, three},
      {"pyramid", PluginId_Pyramid, DragModeFree, {}, three},
      {"platonic", PluginId_Platonic, DragModeFree, {}, three},
      {"figure", PluginId_Figure, DragModeFree, {}, three},
      {"relief", PluginId_Relief, DragModeFree, {}, three},
      {"plane", PluginId_Plane, DragModeFree, {}, two},
      {"disc", PluginId_Disc, DragModeFree, {}, two},
      {"single polygon", PluginId_SinglePolygon, DragModeFree, {}, two},
  };
}

class CreationMeshCheck : public mvtest::SolidToolRoad {
 protected:
  /// Selects the row's tool with snapping off, plays every click but the
  /// last one and hovers at the last.
  void prepare(const ToolCase& row) {
    clearScene();
    select(row.tool, row.dragMode, ClickModeShort);
    Cfg_SetBool(settings(), kSnapEnable, false);
    if (row.tool == PluginId_Relief) {
      const hostapi::Text image("hills.png");
      Cfg_SetText(settings(), kReliefImageFile, image.get());
    }
    apply(row.settings);
    for (size_t i = 0; i + 1 < row.clicks.size(); ++i) click(row.clicks[i]);
    hover(row.clicks.back());
  }
  /// The one object of the document (null, with a failure, otherwise).
  HNode* made(const ToolCase& row) {
    const std::vector<HNode*> all = host::SceneQuery(host_).objects();
    EXPECT_EQ(all.size(), 1u) << row.name << ": the objects after the last click";
    return all.size() == 1 ? all.front() : nullptr;
  }
};

TEST_F(CreationMeshCheck, EveryToolsReachBoundsTheMeshOfWhatItMakes) {
  for (const ToolCase& row : CreatingTools()) {
    prepare(row);
    click(row.clicks.back());
    HNode* o = made(row);
    if (o == nullptr) continue;
    const auto* tool = static_cast<const DragSolidBase*>(mvtest::DragTool(host_, row.tool));
    const double reach = tool->ShapeReach(Node_GetSettings(o));
    const double extent = BoundsExtent(o);
    EXPECT_GT(extent, 0.0) << row.name << ": a mesh with some size";
    EXPECT_TRUE(std::isfinite(reach)) << row.name;
    EXPECT_GE(reach, extent) << row.name << ": the reach against the mesh's farthest side";
  }
}

TEST_F(CreationMeshCheck, ACreationBuildsTheNewObjectsMeshOnce) {
  host::SceneQuery scene(host_);
  for (const ToolCase& row : CreatingTools()) {
    prepare(row);
    const uint64_t before = scene.generatorMeshBuilds();
    click(row.clicks.back());  // the press, the update and the draw after it
    events_.redraw();
    HNode* o = made(row);
    if (o == nullptr) continue;
    // The mesh the host shows, snaps to and writes out for the object.
    EXPECT_NE(Obj_GetCache(o), nullptr) << row.name;
    EXPECT_EQ(scene.generatorMeshBuilds() - before, 1u) << row.name << ": the mesh builds of one creation";
  }
}

}  // namespace
