// Framework geometry, the scene's elements and the snap settings store.
#include <cmath>

#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "support/host_fixture.h"

namespace {

constexpr double kEps = 1e-12;

void expectVec(const HVec3& a, const HVec3& b, double eps = kEps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

HVec3 cross(const HVec3& a, const HVec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

using MathTest = mvtest::HostFixture;

TEST_F(MathTest, AxisRotationsMatchTheirDefinitions) {
  const double a = 0.3, c = std::cos(a), s = std::sin(a);
  HMat x = Math_AxisXRotation(a), y = Math_AxisYRotation(a), z = Math_AxisZRotation(a);
  expectVec(x.v2, {0, c, -s});
  expectVec(x.v3, {0, s, c});
  expectVec(y.v1, {c, 0, s});
  expectVec(y.v3, {-s, 0, c});
  expectVec(z.v1, {c, -s, 0});
  expectVec(z.v2, {s, c, 0});
  for (const HMat& m : {x, y, z}) expectVec(m.off, {0, 0, 0});
}

TEST_F(MathTest, DirectionToAnglesCases) {
  struct Case {
    HVec3 dir;
    HVec3 angles;
  };
  const double halfPiSingle = 1.5707963705062866;
  const Case cases[] = {
      {{0, 0, 1}, {0, 0, 0}},
      {{1, 0, 0}, {halfPiSingle + M_PI, 0, 0}},        // s = 1: single-precision pi/2
      {{-1, 0, 0}, {-halfPiSingle + M_PI, 0, 0}},
      {{0, 0, -1}, {M_PI, 0, 0}},
      {{0, 5, 0}, {0, M_PI / 2, 0}},                    // vertical up
      {{0, -5, 0}, {0, -M_PI / 2, 0}},                  // vertical down
      {{0, 0, 0}, {0, -M_PI / 2, 0}},                   // zero direction looks down
      {{1, 1, 1}, {-std::asin(1 / std::sqrt(2.0)), std::atan(1 / std::sqrt(2.0)), 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dir.x << "," << c.dir.y << "," << c.dir.z);
    expectVec(Math_DirToAngles(c.dir), c.angles);
  }
}

TEST_F(MathTest, OrderSixRoundTripsAndConsistencyFacts) {
  // Angles -> matrix -> angles for angles away from the gimbal pole.
  const HVec3 samples[] = {{0, 0, 0}, {0.5, 0.2, -0.7}, {-2.0, 1.0, 3.0}, {3.0, -1.2, 0.1}};
  for (HVec3 hpb : samples) {
    HMat m = Math_AnglesToMatrix(hpb, 6);
    expectVec(cross(m.v1, m.v2), m.v3, 1e-12);  // right-handed rotation
    HVec3 back = Math_MatrixToAngles(&m, 6);
    HMat again = Math_AnglesToMatrix(back, 6);
    expectVec(again.v1, m.v1, 1e-9);
    expectVec(again.v2, m.v2, 1e-9);
    expectVec(again.v3, m.v3, 1e-9);
  }
  // Zero angles give the identity.
  HMat id = Math_AnglesToMatrix({0, 0, 0}, 6);
  expectVec(id.v1, {1, 0, 0});
  expectVec(id.v2, {0, 1, 0});
  expectVec(id.v3, {0, 0, 1});
  // A direction turned into angles and back puts axis3 along it.
  for (HVec3 d : {HVec3{1, 0, 0}, HVec3{0.3, -0.4, 0.866}, HVec3{-2, 1, -3}}) {
    double l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    HMat m = Math_AnglesToMatrix(Math_DirToAngles(d), 6);
    expectVec(m.v3, {d.x / l, d.y / l, d.z / l}, 1e-7);
  }
  EXPECT_NEAR(Math_DirToAngles({1, 0, 0}).x, 3 * M_PI / 2, 1e-7);
  // The zero direction gives axis3 = (0, -1, 0).
  expectVec(Math_AnglesToMatrix(Math_DirToAngles({0, 0, 0}), 6).v3, {0, -1, 0}, 1e-12);
  // A plane aligned to normal n: Y = n and X = (n.z, 0, -n.x) / |...|.
  HVec3 n{0.6, 0.0, 0.8};
  HVec3 a = Math_DirToAngles(n);
  HMat plane = Math_AnglesToMatrix({a.x, a.y - M_PI / 2, 0}, 6);
  expectVec(plane.v2, n, 1e-7);
  expectVec(plane.v1, {0.8, 0, -0.6}, 1e-7);
}

TEST_F(MathTest, MatrixToAnglesAtThePoleKeepsTheHeading) {
  HMat m = Math_AnglesToMatrix({0.4, M_PI / 2, 0}, 6);
  HVec3 a = Math_MatrixToAngles(&m, 6);
  EXPECT_NEAR(a.y, M_PI / 2, 1e-7);
  EXPECT_EQ(a.z, 0.0);
  HMat again = Math_AnglesToMatrix(a, 6);
  expectVec(again.v1, m.v1, 1e-7);
}

HMat product(const HMat& a, const HMat& b) {
  auto apply = [&](const HVec3& p) {
    return HVec3{p.x * a.v1.x + p.y * a.v2.x + p.z * a.v3.x, p.x * a.v1.y + p.y * a.v2.y + p.z * a.v3.y,
                 p.x * a.v1.z + p.y * a.v2.z + p.z * a.v3.z};
  };
  return {{0, 0, 0}, apply(b.v1), apply(b.v2), apply(b.v3)};
}

TEST_F(MathTest, TurnedOverFramesSurviveTheAngleRoundTrip) {
  // Frames turned over by pi about X or Z (their Y axis points down) are
  // rotations: matrix -> angles -> matrix gives them back.
  const HMat turned[] = {Math_AxisXRotation(M_PI), Math_AxisZRotation(M_PI),
                         product(Math_AxisYRotation(0.7), Math_AxisXRotation(M_PI)),
                         product(Math_AnglesToMatrix({0.4, 0.3, 0}, 6), Math_AxisZRotation(M_PI))};
  for (const HMat& m : turned) {
    HVec3 a = Math_MatrixToAngles(&m, 6);
    HMat again = Math_AnglesToMatrix(a, 6);
    expectVec(again.v1, m.v1, 1e-9);
    expectVec(again.v2, m.v2, 1e-9);
    expectVec(again.v3, m.v3, 1e-9);
    // angles -> matrix -> angles -> matrix: the same turned-over frame.
    HVec3 b = Math_MatrixToAngles(&again, 6);
    expectVec(Math_AnglesToMatrix(b, 6).v2, m.v2, 1e-9);
  }
}

TEST_F(MathTest, MirroredFrameReadsAsTheRotationSharingItsXAndZAxes) {
  // A frame flipped below the plane (all axes negated, scaled) turned into
  // angles, back into a matrix and turned over about X, as the solid tools
  // do, hangs below the plane: the sphere's 400 x 100 x 200 box on the
  // world plane gives the axes (-2, 0, 0), (0, -0.5, 0), (0, 0, 1), with a
  // heading of pi.
  const HMat flipped = Math_DiagonalMatrix({-2, -0.5, -1});
  const HVec3 a = Math_MatrixToAngles(&flipped, 6);
  EXPECT_NEAR(std::fabs(a.x), M_PI, 1e-12);
  EXPECT_NEAR(a.y, 0, 1e-12);
  EXPECT_NEAR(a.z, 0, 1e-12);
  const HMat frame =
      product(Math_AnglesToMatrix(a, 6), product(Math_DiagonalMatrix({2, 0.5, 1}), Math_AxisXRotation(M_PI)));
  expectVec(frame.v1, {-2, 0, 0}, 1e-9);
  expectVec(frame.v2, {0, -0.5, 0}, 1e-9);
  expectVec(frame.v3, {0, 0, 1}, 1e-9);

  // On a turned plane the same: the result is the plane's rotation turned
  // by pi about Z, never a mirror and never upright.
  const HMat plane = Math_AnglesToMatrix({0.5, -0.4, 0.2}, 6);
  const HMat mirrored = product(plane, Math_DiagonalMatrix({-1, -1, -1}));
  const HMat r = Math_AnglesToMatrix(Math_MatrixToAngles(&mirrored, 6), 6);
  const HMat hanging = product(r, Math_AxisXRotation(M_PI));
  const HMat expected = product(plane, Math_AxisZRotation(M_PI));
  expectVec(hanging.v1, expected.v1, 1e-9);
  expectVec(hanging.v2, expected.v2, 1e-9);
  expectVec(hanging.v3, expected.v3, 1e-9);
  expectVec(cross(hanging.v1, hanging.v2), hanging.v3, 1e-9);

  // Only Y mirrored: the rotation is the plane's own.
  const HMat yMirrored = product(plane, Math_DiagonalMatrix({1, -1, 1}));
  const HMat own = Math_AnglesToMatrix(Math_MatrixToAngles(&yMirrored, 6), 6);
  expectVec(own.v1, plane.v1, 1e-9);
  expectVec(own.v2, plane.v2, 1e-9);
  expectVec(own.v3, plane.v3, 1e-9);
}

TEST_F(MathTest, DiagonalAndOffsetFromLine) {
  HMat d = Math_DiagonalMatrix({2, 3, 4});
  expectVec(d.v1, {2, 0, 0});
  expectVec(d.v2, {0, 3, 0});
  expectVec(d.v3, {0, 0, 4});
  expectVec(Math_OffsetFromLine({0, 0, 0}, {0, 0, 5}, {3, 4, 9}), {3, 4, 0});
  expectVec(Math_OffsetFromLine({1, 1, 1}, {0, 0, 0}, {3, 4, 9}), {0, 0, 0});
}

using SceneTest = mvtest::HostFixture;

TEST_F(SceneTest, NewObjectsCarryTheirTypeDefaults) {
  HNode* cube = Obj_New(hostapi::HostObj_Cube);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(Node_GetType(cube), hostapi::HostObj_Cube);
  hostapi::Text name;
  Node_GetName(cube, name.get());
  EXPECT_EQ(name.str(), "Cube");
  HVec3 size = Cfg_GetVector(Node_GetSettings(cube), 1100);
  expectVec(size, {200, 200, 200});
  EXPECT_EQ(Obj_New(4242), nullptr);
  Node_FreeAndClear(&cube);
  EXPECT_EQ(cube, nullptr);
}

TEST_F(SceneTest, ViewParametersReadAndWrite) {
  HView* view = Doc_CurrentView(host_.document());
  ASSERT_NE(view, nullptr);
  hostapi::Variant v;
  ASSERT_TRUE(Node_ReadParamById(view, hostapi::ViewParam_GridSpacing, v.get()));
  EXPECT_EQ(Var_GetFloat(v.get()), 100.0);
  Var_SetInt(v.get(), 1);
  hostapi::DescId id(hostapi::ViewParam_GridOverride);
  EXPECT_TRUE(Node_WriteParam(view, id.get(), v.get(), hostapi::ParamWriteFlags));
  ASSERT_TRUE(Node_ReadParamById(view, hostapi::ViewParam_GridOverride, v.get()));
  EXPECT_EQ(Var_GetInt(v.get()), 1);
  // An unknown view parameter reads as false.
  EXPECT_FALSE(Node_ReadParamById(view, 99999, v.get()));
  EXPECT_FALSE(Var_GetBool(v.get()));
}

TEST_F(SceneTest, SnapSettingsRoundTripWithTheTypeUnderBothKeys) {
  HDoc* doc = host_.document();
  hostapi::Settings s;
  Snap_CopySettings(doc, -1, s.get());
  Cfg_SetInt(s.get(), hostapi::SnapSetting_SnapType, 2);
  Cfg_SetFloat(s.get(), hostapi::SnapSetting_Radius, 17.0);
  Cfg_SetBool(s.get(), hostapi::SnapSetting_Enable, false);
  Snap_StoreSettings(doc, s.get(), -1);
  hostapi::Settings back;
  Snap_CopySettings(doc, -1, back.get());
  EXPECT_EQ(Cfg_GetInt(back.get(), hostapi::SnapSetting_SnapTypeMirror, -1), 2);
  EXPECT_EQ(Cfg_GetInt(back.get(), hostapi::SnapSetting_Radius, 0), 17);
  EXPECT_FALSE(Snap_ModeIsOn(doc, hostapi::SnapMode_Master));
  Snap_SwitchMode(true, doc, hostapi::SnapMode_GridPoint);
  EXPECT_TRUE(Snap_ModeIsOn(doc, hostapi::SnapMode_GridPoint));
}

TEST_F(SceneTest, WorkPlaneObjectStartsAtTheIdentity) {
  HNode* plane = Snap_WorkPlaneObject(host_.document());
  ASSERT_EQ(plane, host_.workPlane());
  HMat m = Obj_GetGlobalMatrix(plane);
  expectVec(m.v1, {1, 0, 0});
  expectVec(m.off, {0, 0, 0});
}

TEST_F(SceneTest, MisusedHandlesAreHostErrorsNotCrashes) {
  HNode* cube = Obj_New(hostapi::HostObj_Cube);
  HNode* stale = cube;
  Node_FreeAndClear(&cube);
  EXPECT_EQ(Node_GetType(stale), 0);                       // use after free
  EXPECT_EQ(Node_GetType(reinterpret_cast<HNode*>(&cube)), 0);  // foreign pointer
  EXPECT_EQ(Doc_CurrentView(reinterpret_cast<HDoc*>(Snap_WorkPlaneObject(host_.document()))),
            nullptr);                                           // wrong kind
  std::vector<std::string> errors = host_.takeErrors();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("freed"), std::string::npos);
  EXPECT_NE(errors[1].find("unknown"), std::string::npos);
  EXPECT_NE(errors[2].find("passed as document"), std::string::npos);
}

TEST(LibraryLookup, AWithheldOrOldLibraryGivesNeutralAnswers) {
  for (host::LibraryOption option : {host::LibraryOption{false, 1}, host::LibraryOption{true, 0}}) {
    host::HostOptions o;
    o.libraries[HOSTAPI_LIB_SNAP] = option;
    o.libraries[HOSTAPI_LIB_ICON] = option;
    host::Host h(o);
    hostapi::SetTable(h.table());
    EXPECT_EQ(Snap_New(), nullptr);
    EXPECT_FALSE(Snap_ModeIsOn(h.document(), hostapi::SnapMode_Vertex));
    hostapi::Settings s;
    Snap_CopySettings(h.document(), -1, s.get());
    EXPECT_EQ(Cfg_Count(s.get()), 0);
    EXPECT_EQ(Icon_Define(1, nullptr, 0, 0, 1, 1, 1), -1);
    hostapi::SetTable(nullptr);
    EXPECT_TRUE(h.errors().empty());
  }
}

}  // namespace
