// The height tag: the axis map and extents of every primitive, the capture
// and keep pair, the execution and draw slots, the enabling rules and
// message 31, with the module loaded into the stand-in host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/events.h"
#include "host/host.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "heighttag/mvheighttag.h"
#include "core/mvids.h"
#include "scene/scene.h"

namespace {

// The numbers the host and the tag description see (on purpose not taken
// from the module's own headers).
constexpr int32_t kPlus[3] = {4230, 4232, 4234};
// The side values per axis, in X, Y, Z index order: each axis has its own plus and minus value,
// the minus one above the plus (X is 4230 plus, 4231 minus), and the tables below spell out the
// same numbers.
constexpr int32_t kMinus[3] = {4231, 4233, 4235};
// Setting ids of the tag element's three face locks and three anchor sides, in X, Y, Z order, the
// same ones SetLocks and SetSides write.
constexpr int32_t kLocks[3] = {FaceLockX, FaceLockY, FaceLockZ};
constexpr int32_t kSides[3] = {AnchorSideX, AnchorSideY, AnchorSideZ};

// Primitive setting ids written as plain numbers. kOrientation is the index PrimitiveAxisMap
// reads; the tests write values 0 to 9 to it. The others are the parameters the extent rows set
// for the disc, figure, plane, relief and single polygon.
constexpr int32_t kOrientation = 1300;
constexpr int32_t kDiscOuter = 1161;
constexpr int32_t kFigureHeight = 1210;
constexpr int32_t kPlaneWidth = 1230;
constexpr int32_t kPlaneDepth = 1231;
constexpr int32_t kReliefSize = 1260;
constexpr int32_t kPolyWidth = 1270;
constexpr int32_t kPolyHeight = 1271;

// Tolerance for positions and extents, which come from sums and halves of the exact sizes the
// tests give.
constexpr double kTol = 1e-9;
// Non-finite values written into a cube size, which KeepAnchoredFaces must refuse to turn into a
// shift.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Writable access to one coordinate: 0 is x and 1 is y. Every other value falls through to z, so
// callers pass only 0 to 2.
double& Component(Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
double Component(const Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

std::string Str(const Vector3& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Each coordinate is checked on its own, so a failure names the axis and prints the whole vector
// next to the label.
void ExpectVec(const Vector3& actual, const Vector3& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, kTol) << what << ": got " << Str(actual);
  EXPECT_NEAR(actual.y, expected.y, kTol) << what << ": got " << Str(actual);
  EXPECT_NEAR(actual.z, expected.z, kTol) << what << ": got " << Str(actual);
}

/// The tag object the test process makes itself, for the computations that
/// need no tag element (the host's tracked heap gets it back on delete).
struct TagDeleter {
  void operator()(MV_HeightTag* t) const { delete t; }
};
using OwnTag = std::unique_ptr<MV_HeightTag, TagDeleter>;

// Used where only PrimitiveExtent, AxisCodes or the capture and keep pair are called, always with
// the object passed explicitly.
OwnTag MakeTagObject() { return OwnTag(static_cast<MV_HeightTag*>(AllocHeightTag())); }

/// The module loaded into a host whose table this process's wrappers reach.
class HeightTagTest : public ::testing::Test {
 protected:
  // Loads the built module and points the wrapper table at this host's table, so every Obj_, Cfg_
  // and Tag_ call in the tests reaches it. A failed load stops the test before any wrapper is
  // called.
  void SetUp() override {
    ASSERT_TRUE(h_.load(host::builtModulePath()));
    hostapi::SetTable(h_.table());
  }

  // Owned nodes are freed first, while the module is still loaded, so that the leak list read
  // after the unload holds only what stayed unfreed. Host errors are reported before the unload,
  // and the table is cleared last.
  void TearDown() override {
    for (HNode*& n : owned_)
      if (n != nullptr) Node_FreeAndClear(&n);
    owned_.clear();
    for (const std::string& e : h_.errors()) ADD_FAILURE() << "host error: " << e;
    h_.unload();
    for (const std::string& l : h_.leaks()) ADD_FAILURE() << "leak: " << l;
    hostapi::SetTable(nullptr);
  }

  /// A free-standing object, freed at the end of the test.
  HNode* NewObject(int32_t type) {
    // The object is recorded even when null; the TearDown loop skips null entries.
    HNode* o = Obj_New(type);
    EXPECT_NE(o, nullptr) << type;
    owned_.push_back(o);
    return o;
  }

  /// A free-standing height tag element, freed at the end of the test.
  HNode* NewTag() {
    // The tag element belongs to no object; the tests pass the object to each tag call themselves.
    HNode* t = Tag_New(PluginId_HeightTag);
    EXPECT_NE(t, nullptr);
    owned_.push_back(t);
    return t;
  }

  /// The module's tag object behind a tag element.
  static MV_HeightTag* TagObject(HNode* tag) { return static_cast<MV_HeightTag*>(host::tagOf(tag).plugin); }

  // Locks are booleans on the tag element's own settings, one per axis.
  static void SetLocks(HNode* tag, bool x, bool y, bool z) {
    HSettings* s = Node_GetSettings(tag);
    Cfg_SetBool(s, FaceLockX, x);
    Cfg_SetBool(s, FaceLockY, y);
    Cfg_SetBool(s, FaceLockZ, z);
  }

  // Sides are integers. The tests pass an axis's plus or minus value, or a value that matches
  // neither.
  static void SetSides(HNode* tag, int32_t x, int32_t y, int32_t z) {
    HSettings* s = Node_GetSettings(tag);
    Cfg_SetInt(s, AnchorSideX, x);
    Cfg_SetInt(s, AnchorSideY, y);
    Cfg_SetInt(s, AnchorSideZ, z);
  }

  // The offset of the object's global matrix, i.e. its world position after any move the tag made.
  static Vector3 Position(HNode* o) { return FromHost(Obj_GetGlobalMatrix(o)).off; }

  static void SetMatrix(HNode* o, const Matrix4x3& m) {
    const HMat hm = ToHost(m);
    Obj_SetGlobalMatrix(o, &hm);
  }

  host::Host h_;
  std::vector<HNode*> owned_;
};

// ===== Axis map ===============================================================

struct AxisMapRow {
  const char* what;
  int32_t type;
  /// The codes for the orientation index 0, 1, 2 and any other index.
  Vector3 codes[4];
};

// The round primitives share one pattern: index 0 puts code 1 on X, index 1 puts it on Y and index
// 2 on Z. The pyramid uses 3 for its third axis, and the plane and single polygon put 0 on the
// axis they face. The sphere, platonic, cube, figure, null and polygon object give the same codes
// for every index.
const AxisMapRow kAxisMap[] = {
    {"cone", 5162, {{1, 2, 0}, {2, 1, 0}, {0, 2, 1}, {1, 2, 0}}},
    {"torus", 5163, {{1, 2, 0}, {2, 1, 0}, {0, 2, 1}, {1, 2, 0}}},
    {"tube", 5165, {{1, 2, 0}, {2, 1, 0}, {0, 2, 1}, {1, 2, 0}}},
    {"cylinder", 5170, {{1, 2, 0}, {2, 1, 0}, {0, 2, 1}, {1, 2, 0}}},
    {"capsule", 5171, {{1, 2, 0}, {2, 1, 0}, {0, 2, 1}, {1, 2, 0}}},
    {"oil tank", 5172, {{1, 2, 0}, {2, 1, 0}, {0, 2, 1}, {1, 2, 0}}},
    {"relief", 5173, {{1, 2, 0}, {2, 1, 0}, {0, 2, 1}, {1, 2, 0}}},
    {"pyramid", 5167, {{1, 2, 3}, {2, 1, 3}, {2, 3, 1}, {1, 2, 3}}},
    {"plane", 5168, {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 1, 1}}},
    {"single polygon", 5174, {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 1, 1}}},
    {"disc", 5164, {{0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
    {"sphere", 5160, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}},
    {"platonic", 5161, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}},
    {"cube", 5159, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
    {"figure", 5166, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
    {"null", hostapi::HostObj_Null, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
    {"polygon object", hostapi::HostObj_Polygon, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
};

// Each row makes a fresh object. The expected codes are picked by orientation/2 capped at 3, e.g.
// value 5 gives index 2, and value 8 gives 4, which is capped to 3.
TEST_F(HeightTagTest, AxisMapGivesEveryRowForEveryOrientation) {
  for (const AxisMapRow& row : kAxisMap) {
    HNode* o = NewObject(row.type);
    ASSERT_NE(o, nullptr) << row.what;
    // Values 0 and 1 give index 0, 2 and 3 index 1, 4 and 5 index 2; 6 to 9
    // give indexes 3 and 4, which count as any other.
    for (int32_t orientation = 0; orientation < 10; ++orientation) {
      Cfg_SetInt(Node_GetSettings(o), kOrientation, orientation);
      ExpectVec(PrimitiveAxisMap(o), row.codes[std::min(orientation / 2, 3)],
                std::string(row.what) + " orientation " + std::to_string(orientation));
    }
  }
  // A null object gives all-zero codes rather than a failure.
  ExpectVec(PrimitiveAxisMap(nullptr), {0, 0, 0}, "no object");
}

TEST_F(HeightTagTest, AxisMapTakesAnObjectWithoutOrientationAsStandingAlongY) {
  HNode* cone = NewObject(5162);
  // Removing the key, rather than writing 0, gives {2, 1, 0}: the codes of orientation 2 or 3, not
  // those of value 0.
  Cfg_RemoveKey(Node_GetSettings(cone), kOrientation);
  ExpectVec(PrimitiveAxisMap(cone), {2, 1, 0}, "cone without 1300");
}

// ===== Extents ================================================================

struct ExtentRow {
  const char* what;
  int32_t type;
  int32_t orientation;  ///< -1: leave the object's own
  // Float parameters, written with Cfg_SetFloat before the extent is read.
  std::vector<std::pair<int32_t, double>> reals;
  // Vector parameters such as a size, written with Cfg_SetVector.
  std::vector<std::pair<int32_t, Vector3>> vectors;
  // Expected full extent along X, Y, Z in the object's own axes.
  Vector3 extent;
  // Expected AxisCodes right after this row's extent.
  Vector3 codes;
};

// Radii are doubled: a sphere of radius 100 spans 200, and a cone's bottom radius 100 gives 200.
// The torus spans 2×(200+50) = 500 across and 2×50 = 100 along its axis. The cone along Y has its
// diameter on X and its height on Y. Along Z it keeps the diameter on X, puts the height on Z and
// leaves Y at 0, although its codes are {0, 2, 1}. The pyramid and relief swap two of their size
// components by orientation.
const ExtentRow kExtents[] = {
    {"cube", 5159, -1, {}, {{Cube_Size, {200, 100, 50}}}, {200, 100, 50}, {1, 1, 1}},
    {"cube turned (ignored)", 5159, 0, {}, {{Cube_Size, {200, 100, 50}}}, {200, 100, 50}, {1, 1, 1}},
    {"sphere", 5160, 2, {{Sphere_Radius, 100}}, {}, {0, 200, 0}, {0, 1, 0}},
    {"sphere along X", 5160, 0, {{Sphere_Radius, 100}}, {}, {0, 200, 0}, {0, 1, 0}},
    {"platonic", 5161, 2, {{Platonic_Radius, 80}}, {}, {0, 160, 0}, {0, 1, 0}},
    {"cone along Y", 5162, 2, {{Cone_Height, 300}, {Cone_BottomRadius, 100}}, {}, {200, 300, 0}, {2, 1, 0}},
    {"cone along -Y", 5162, 3, {{Cone_Height, 300}, {Cone_BottomRadius, 100}}, {}, {200, 300, 0}, {2, 1, 0}},
    {"cone along X", 5162, 0, {{Cone_Height, 300}, {Cone_BottomRadius, 100}}, {}, {300, 200, 0}, {1, 2, 0}},
    {"cone along Z", 5162, 4, {{Cone_Height, 300}, {Cone_BottomRadius, 100}}, {}, {200, 0, 300}, {0, 2, 1}},
    {"cone orientation 6", 5162, 6, {{Cone_Height, 300}, {Cone_BottomRadius, 100}}, {}, {300, 200, 0}, {1, 2, 0}},
    {"torus along Y", 5163, 2, {{Torus_RingRadius, 200}, {Torus_PipeRadius, 50}}, {}, {500, 100, 0}, {2, 1, 0}},
    {"torus along X", 5163, 1, {{Torus_RingRadius, 200}, {Torus_PipeRadius, 50}}, {}, {100, 500, 0}, {1, 2, 0}},
    {"torus along Z", 5163, 5, {{Torus_RingRadius, 200}, {Torus_PipeRadius, 50}}, {}, {500, 0, 100}, {0, 2, 1}},
    {"disc along X", 5164, 0, {{kDiscOuter, 150}}, {}, {0, 300, 0}, {0, 1, 0}},
    {"disc along Y", 5164, 2, {{kDiscOuter, 150}}, {}, {300, 0, 0}, {1, 0, 0}},
    {"disc along Z", 5164, 4, {{kDiscOuter, 150}}, {}, {300, 0, 0}, {1, 0, 0}},
    {"tube along -Y", 5165, 3, {{Tube_Height, 250}, {Tube_Radius1, 120}}, {}, {240, 250, 0}, {2, 1, 0}},
    {"figure", 5166, -1, {{kFigureHeight, 600}}, {}, {0, 600, 0}, {1, 1, 1}},
    {"pyramid along X", 5167, 0, {}, {{Pyramid_Size, {100, 200, 300}}}, {200, 100, 300}, {1, 2, 3}},
    {"pyramid along Y", 5167, 2, {}, {{Pyramid_Size, {100, 200, 300}}}, {100, 200, 300}, {2, 1, 3}},
    {"pyramid along Z", 5167, 4, {}, {{Pyramid_Size, {100, 200, 300}}}, {100, 300, 200}, {2, 3, 1}},
    {"pyramid orientation 7", 5167, 7, {}, {{Pyramid_Size, {100, 200, 300}}}, {200, 100, 300}, {1, 2, 3}},
    {"plane facing X", 5168, 0, {{kPlaneWidth, 400}, {kPlaneDepth, 300}}, {}, {0, 400, 300}, {0, 1, 1}},
    {"plane facing Y", 5168, 2, {{kPlaneWidth, 400}, {kPlaneDepth, 300}}, {}, {400, 0, 300}, {1, 0, 1}},
    {"plane facing Z", 5168, 5, {{kPlaneWidth, 400}, {kPlaneDepth, 300}}, {}, {400, 300, 0}, {1, 1, 0}},
    {"cylinder along Y", 5170, 2, {{Cylinder_Height, 200}, {Cylinder_Radius, 50}}, {}, {100, 200, 0}, {2, 1, 0}},
    {"capsule along Z", 5171, 4, {{Capsule_Height, 300}, {Capsule_Radius, 40}}, {}, {80, 0, 300}, {0, 2, 1}},
    {"oil tank along Y", 5172, 2, {{OilTank_Radius, 100}, {OilTank_Height, 200}}, {}, {200, 200, 0}, {2, 1, 0}},
    {"relief along Y", 5173, 2, {}, {{kReliefSize, {200, 100, 150}}}, {200, 100, 150}, {2, 1, 0}},
    {"relief along X", 5173, 0, {}, {{kReliefSize, {200, 100, 150}}}, {100, 200, 150}, {1, 2, 0}},
    {"relief along Z", 5173, 4, {}, {{kReliefSize, {200, 100, 150}}}, {200, 150, 100}, {0, 2, 1}},
    {"single polygon facing Y", 5174, 2, {{kPolyWidth, 200}, {kPolyHeight, 100}}, {}, {200, 0, 100}, {1, 0, 1}},
    {"single polygon facing X", 5174, 1, {{kPolyWidth, 200}, {kPolyHeight, 100}}, {}, {0, 200, 100}, {0, 1, 1}},
    {"null", hostapi::HostObj_Null, -1, {}, {}, {0, 0, 0}, {1, 1, 1}},
    {"polygon object", hostapi::HostObj_Polygon, -1, {}, {}, {0, 0, 0}, {1, 1, 1}},
};

// One tag object serves every row. AxisCodes is read after each PrimitiveExtent call, so it must
// reflect the object of that latest call.
TEST_F(HeightTagTest, ExtentOfEveryPrimitiveFollowsItsParametersAndOrientation) {
  OwnTag tag = MakeTagObject();
  for (const ExtentRow& row : kExtents) {
    HNode* o = NewObject(row.type);
    ASSERT_NE(o, nullptr) << row.what;
    HSettings* p = Node_GetSettings(o);
    // Rows with -1 keep the object's default orientation; the cube, figure, null and polygon rows
    // use this.
    if (row.orientation >= 0) Cfg_SetInt(p, kOrientation, row.orientation);
    for (const auto& [id, v] : row.reals) Cfg_SetFloat(p, id, v);
    for (const auto& [id, v] : row.vectors) Cfg_SetVector(p, id, ToHost(v));
    // The extent is computed first, since that call is what sets the codes checked next.
    ExpectVec(tag->PrimitiveExtent(o), row.extent, std::string(row.what) + " extent");
    ExpectVec(tag->AxisCodes(), row.codes, std::string(row.what) + " codes");
  }
}

// Codes start at all zero. A null extent returns zeros and leaves untouched the codes the sphere's
// extent set.
TEST_F(HeightTagTest, ExtentWithoutObjectIsZeroAndKeepsTheCodes) {
  OwnTag tag = MakeTagObject();
  ExpectVec(tag->AxisCodes(), {0, 0, 0}, "before any extent");
  HNode* sphere = NewObject(5160);
  tag->PrimitiveExtent(sphere);
  ExpectVec(tag->PrimitiveExtent(nullptr), {0, 0, 0}, "no object");
  ExpectVec(tag->AxisCodes(), {0, 1, 0}, "codes of the sphere stay");
}

// ===== Capture and keep on a cube ============================================

struct KeepCase {
  const char* what;
  // Lock per axis, X, Y, Z.
  bool locks[3];
  // Side value per axis: 4231, 4233 and 4235 are the minus values, 4230, 4232 and 4234 the plus
  // ones.
  int32_t sides[3];
  Vector3 newSize;       ///< the cube was (200, 200, 200)
  Vector3 localShift;    ///< expected move along the cube's own axes
};

// A locked minus side keeps its face at minus half. When X grows from 200 to 300, the centre c
// solves c − 150 = −100, so c = 50. A plus side gives c + 150 = 100, so c = −50. In the mixed row,
// X plus at 260 gives −30, Y minus shrunk to 100 gives −50 and Z plus at 240 gives −20. An
// unlocked axis, or a side matching neither of its axis's values, gives no shift.
const KeepCase kKeepCases[] = {
    {"X minus grows", {true, false, false}, {4231, 4233, 4235}, {300, 200, 200}, {50, 0, 0}},
    {"X plus grows", {true, false, false}, {4230, 4233, 4235}, {300, 200, 200}, {-50, 0, 0}},
    {"X unlocked", {false, true, true}, {4231, 4233, 4235}, {300, 200, 200}, {0, 0, 0}},
    {"X side neither value", {true, true, true}, {0, 4233, 4235}, {300, 200, 200}, {0, 0, 0}},
    {"X side of another axis", {true, true, true}, {4233, 4233, 4235}, {300, 200, 200}, {0, 0, 0}},
    {"Y minus grows (bottom kept)", {false, true, false}, {4231, 4233, 4235}, {200, 300, 200}, {0, 50, 0}},
    {"Y plus grows (top kept)", {false, true, false}, {4231, 4232, 4235}, {200, 300, 200}, {0, -50, 0}},
    {"Y minus shrinks", {false, true, false}, {4231, 4233, 4235}, {200, 100, 200}, {0, -50, 0}},
    {"Y unlocked", {true, false, true}, {4231, 4233, 4235}, {200, 300, 200}, {0, 0, 0}},
    {"Z minus grows", {false, false, true}, {4231, 4233, 4235}, {200, 200, 300}, {0, 0, 50}},
    {"Z plus grows", {false, false, true}, {4231, 4233, 4234}, {200, 200, 300}, {0, 0, -50}},
    {"Z unlocked", {true, true, false}, {4231, 4233, 4235}, {200, 200, 300}, {0, 0, 0}},
    {"all three, mixed sides", {true, true, true}, {4230, 4233, 4234}, {260, 100, 240}, {-30, -50, -20}},
    {"all locked, nothing changed", {true, true, true}, {4231, 4233, 4235}, {200, 200, 200}, {0, 0, 0}},
};

/// The cube's frames the cases run under: the shift goes along the cube's
/// own (possibly turned or scaled) axes.
struct Frame {
  const char* what;
  Matrix4x3 m;
};
// The second frame's X axis is world Y, so a local X shift moves the cube along world Y. The third
// frame doubles a local X shift and halves a local Z shift in world units.
const Frame kFrames[] = {
    {"unscaled at (10, 20, 30)", {{10, 20, 30}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {"turned 90 degrees about Z", {{-40, 5, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
    {"scaled by 2 on X, 0.5 on Z", {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 0.5}}},
};

// Every frame and case pairing builds a fresh cube, tag element and tag object. Capture reads the
// 200 cube, the size changes, then keep moves the cube.
TEST_F(HeightTagTest, KeepMovesTheCentreSoTheLockedFaceStays) {
  for (const Frame& frame : kFrames) {
    for (const KeepCase& c : kKeepCases) {
      const std::string what = std::string(frame.what) + ", " + c.what;
      HNode* cube = NewObject(5159);
      HNode* tagElement = NewTag();
      Cfg_SetVector(Node_GetSettings(cube), Cube_Size, HVec3{200, 200, 200});
      SetMatrix(cube, frame.m);
      SetLocks(tagElement, c.locks[0], c.locks[1], c.locks[2]);
      SetSides(tagElement, c.sides[0], c.sides[1], c.sides[2]);

      OwnTag tag = MakeTagObject();
      // Capture must come before the size change, because keep compares the new size against the
      // offsets captured here.
      ASSERT_TRUE(tag->CaptureAnchorOffsets(cube, tagElement)) << what;
      Cfg_SetVector(Node_GetSettings(cube), Cube_Size, ToHost(c.newSize));
      ASSERT_TRUE(tag->KeepAnchoredFaces(cube, tagElement)) << what;

      const Matrix4x3 after = FromHost(Obj_GetGlobalMatrix(cube));
      // The expected world position is the frame's offset plus the local shift carried through the
      // frame's axes, scales included.
      ExpectVec(after.off, frame.m.off + ApplyToDirection(frame.m, c.localShift), what + " position");
      // The comparison is exact: keep may change only the offset and must leave all three axes as
      // they were set.
      EXPECT_TRUE(after.v1 == frame.m.v1 && after.v2 == frame.m.v2 && after.v3 == frame.m.v3)
          << what << ": the axes must stay";
    }
  }
}

// With every lock off, capture still records per axis +half for the plus value, −half for the
// minus value and 0 for anything else. Here that is 200/2 = 100, −100/2 = −50, and 7 gives 0.
TEST_F(HeightTagTest, CaptureFollowsTheSidesEvenOnUnlockedAxes) {
  HNode* cube = NewObject(5159);
  HNode* tagElement = NewTag();
  Cfg_SetVector(Node_GetSettings(cube), Cube_Size, HVec3{200, 100, 50});
  SetLocks(tagElement, false, false, false);
  SetSides(tagElement, 4230, 4233, 7);
  OwnTag tag = MakeTagObject();
  ASSERT_TRUE(tag->CaptureAnchorOffsets(cube, tagElement));
  ExpectVec(tag->CapturedOffset(), {100, -50, 0}, "plus, minus, neither");

  // No object: false and the last capture stays.
  EXPECT_FALSE(tag->CaptureAnchorOffsets(nullptr, tagElement));
  ExpectVec(tag->CapturedOffset(), {100, -50, 0}, "after a capture without object");
  // Keep with no object fails as well.
  EXPECT_FALSE(tag->KeepAnchoredFaces(nullptr, tagElement));
}

TEST_F(HeightTagTest, KeepOnAnAxisWithCodeZeroStillMovesWhenLocked) {
  // A cylinder along Z tracks its diameter on X although X has code 0.
  HNode* cylinder = NewObject(5170);
  // The tag element keeps its default settings. The expected moves show minus sides kept on X and
  // Z.
  HNode* tagElement = NewTag();
  HSettings* p = Node_GetSettings(cylinder);
  // Orientation 4 is index 2, which the axis map turns into codes {0, 2, 1}.
  Cfg_SetInt(p, kOrientation, 4);
  Cfg_SetFloat(p, Cylinder_Radius, 50);
  Cfg_SetFloat(p, Cylinder_Height, 200);
  OwnTag tag = MakeTagObject();
  ASSERT_TRUE(tag->CaptureAnchorOffsets(cylinder, tagElement));
  Cfg_SetFloat(p, Cylinder_Radius, 80);
  Cfg_SetFloat(p, Cylinder_Height, 300);
  ASSERT_TRUE(tag->KeepAnchoredFaces(cylinder, tagElement));
  ExpectVec(tag->AxisCodes(), {0, 2, 1}, "codes along Z");
  // X: diameter 100 -> 160 moves +30; Y: extent 0 never moves; Z: height +50.
  ExpectVec(Position(cylinder), {30, 0, 50}, "position");
}

// Each value gets a fresh cube, captured at its default size. Y then becomes NaN or ±infinity;
// keep returns false and the cube stays at (1, 2, 3) instead of taking a non-finite position.
TEST_F(HeightTagTest, KeepRefusesAShiftThatIsNotFinite) {
  for (double bad : {kNaN, kInf, -kInf}) {
    HNode* cube = NewObject(5159);
    HNode* tagElement = NewTag();
    SetMatrix(cube, {{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    OwnTag tag = MakeTagObject();
    ASSERT_TRUE(tag->CaptureAnchorOffsets(cube, tagElement));
    Cfg_SetVector(Node_GetSettings(cube), Cube_Size, HVec3{200, bad, 200});
    EXPECT_FALSE(tag->KeepAnchoredFaces(cube, tagElement)) << bad;
    ExpectVec(Position(cube), {1, 2, 3}, "position after a size of " + std::to_string(bad));
  }
}

TEST_F(HeightTagTest, TheSphereAndTorusCasesMoveByTheirRadii) {
  {
    // Sphere radius 100 -> 150, minus side: +50 along Y.
    HNode* sphere = NewObject(5160);
    HNode* tagElement = NewTag();
    // With default tag settings, the radius going from 100 to 150 grows the Y extent from 200 to
    // 300, and the kept minus side moves the centre up 50.
    Cfg_SetFloat(Node_GetSettings(sphere), Sphere_Radius, 100);
    OwnTag tag = MakeTagObject();
    ASSERT_TRUE(tag->CaptureAnchorOffsets(sphere, tagElement));
    Cfg_SetFloat(Node_GetSettings(sphere), Sphere_Radius, 150);
    ASSERT_TRUE(tag->KeepAnchoredFaces(sphere, tagElement));
    ExpectVec(Position(sphere), {0, 50, 0}, "sphere");
  }
  // The torus along Y spans 500 on X and 100 on Y. The pipe going to 60 makes these 520 and 120,
  // so each locked minus side moves the centre by 10; Z is left unlocked.
  struct TorusCase {
    bool lockX;
    Vector3 expected;
  };
  for (TorusCase c : {TorusCase{false, {0, 10, 0}}, TorusCase{true, {10, 10, 0}}}) {
    // Torus along Y, ring 200 and pipe 50 -> 60, minus sides.
    HNode* torus = NewObject(5163);
    HNode* tagElement = NewTag();
    HSettings* p = Node_GetSettings(torus);
    Cfg_SetInt(p, kOrientation, 2);
    Cfg_SetFloat(p, Torus_RingRadius, 200);
    Cfg_SetFloat(p, Torus_PipeRadius, 50);
    SetLocks(tagElement, c.lockX, true, false);
    OwnTag tag = MakeTagObject();
    ASSERT_TRUE(tag->CaptureAnchorOffsets(torus, tagElement));
    Cfg_SetFloat(p, Torus_PipeRadius, 60);
    ASSERT_TRUE(tag->KeepAnchoredFaces(torus, tagElement));
    ExpectVec(Position(torus), c.expected, c.lockX ? "torus, X and Y locked" : "torus, Y locked");
  }
}

// ===== Execution and draw slots ===============================================

/// One cube carrying a tag made by the module, with the module's slots
/// called directly (no view: the cube is not active, so nothing is drawn).
class HeightTagSlots : public HeightTagTest {
 protected:
  void SetUp() override {
    HeightTagTest::SetUp();
    // Stops here if the base fixture's load failed, so no object is made without a host table.
    if (HasFatalFailure()) return;
    cube_ = NewObject(5159);
    tag_ = NewTag();
    Cfg_SetVector(Node_GetSettings(cube_), Cube_Size, HVec3{200, 200, 200});
  }

  void Grow(double sizeX) { Cfg_SetVector(Node_GetSettings(cube_), Cube_Size, HVec3{sizeX, 200, 200}); }
  // Calls the module's draw slot directly, with null view arguments.
  bool Draw(HNode* object) { return TagObject(tag_)->DrawTag(tag_, object, nullptr, nullptr); }
  // Calls the execution slot with the host's document and zero trailing arguments; every case
  // checked expects 0 back.
  int32_t Execute(HNode* object) {
    return TagObject(tag_)->ExecuteTag(tag_, h_.document(), object, nullptr, 0, 0);
  }

  HNode* cube_ = nullptr;
  HNode* tag_ = nullptr;
};

// The first execution only records the cube, and the draw captures the 200 size. The growth to 300
// is then applied once as +50 on X. The following execution without a new draw leaves the 400 size
// unapplied.
TEST_F(HeightTagSlots, ADrawArmsAndTheNextExecutionAppliesOnce) {
  EXPECT_EQ(Execute(cube_), 0);  // first sight: only recorded
  ASSERT_TRUE(Draw(cube_));
  Grow(300);
  EXPECT_EQ(Execute(cube_), 0);
  ExpectVec(Position(cube_), {50, 0, 0}, "after the change");
  Grow(400);
  EXPECT_EQ(Execute(cube_), 0);  // disarmed: no second move
  ExpectVec(Position(cube_), {50, 0, 0}, "second execution without a draw");
}

// With X set to its plus value, the same 200 to 300 growth moves the cube −50 instead.
TEST_F(HeightTagSlots, PlusSideMovesTheOtherWay) {
  Cfg_SetInt(Node_GetSettings(tag_), AnchorSideX, 4230);
  Execute(cube_);
  ASSERT_TRUE(Draw(cube_));
  Grow(300);
  Execute(cube_);
  ExpectVec(Position(cube_), {-50, 0, 0}, "plus side");
}

// No draw in between means nothing is armed, so the second execution moves nothing.
TEST_F(HeightTagSlots, AnExecutionWithoutADrawBeforeItMovesNothing) {
  Execute(cube_);
  Grow(300);
  Execute(cube_);
  ExpectVec(Position(cube_), {0, 0, 0}, "no draw");
}

// The capture was armed on the cube. Executing on another object records that object as the last
// one and disarms, rather than applying the 200 cube's offsets to a 400 cube.
TEST_F(HeightTagSlots, TheFirstExecutionOnAnotherObjectOnlyRecordsIt) {
  // Armed on one cube, executed on another (a copy moved to a new cube).
  HNode* other = NewObject(5159);
  Execute(cube_);
  ASSERT_TRUE(Draw(cube_));
  Cfg_SetVector(Node_GetSettings(other), Cube_Size, HVec3{400, 200, 200});
  Execute(other);
  ExpectVec(Position(other), {0, 0, 0}, "new object");
  EXPECT_EQ(TagObject(tag_)->LastObject(), other);
  EXPECT_FALSE(TagObject(tag_)->CaptureArmed());
}

// A null draw returns false and clears the arming, so the later growth is not applied. A null
// execution still answers 0.
TEST_F(HeightTagSlots, ADrawWithoutObjectDisarmsAndFails) {
  Execute(cube_);
  ASSERT_TRUE(Draw(cube_));
  EXPECT_FALSE(Draw(nullptr));
  EXPECT_FALSE(TagObject(tag_)->CaptureArmed());
  Grow(300);
  Execute(cube_);
  ExpectVec(Position(cube_), {0, 0, 0}, "disarmed by the failed draw");
  EXPECT_EQ(Execute(nullptr), 0);
}

// A draw with no execution before it still arms. The captured offsets are minus half of 200 on
// each axis, from the default minus sides.
TEST_F(HeightTagSlots, ADrawOfAnInactiveObjectCapturesButDrawsNothing) {
  ASSERT_TRUE(Draw(cube_));
  EXPECT_TRUE(TagObject(tag_)->CaptureArmed());
  ExpectVec(TagObject(tag_)->CapturedOffset(), {-100, -100, -100}, "captured");
}

// ===== Enabling rules =========================================================

struct EnableCase {
  const char* what;
  int32_t type;
  // Lock per axis, written before the draw that computes the codes.
  bool locks[3];
  /// Expected enabling of lock X, Y, Z, then side X, Y, Z.
  bool enabled[6];
};

// The rows expect these enablings: all six on the fully locked cube, and the cube's X side greyed
// out once X is unlocked. The sphere enables only Y, and only its lock once Y is unlocked. The
// cone along Y loses both Z settings, and the plane facing Y loses both Y settings.
const EnableCase kEnableCases[] = {
    {"cube, all locked", 5159, {true, true, true}, {true, true, true, true, true, true}},
    {"cube, X unlocked", 5159, {false, true, true}, {true, true, true, false, true, true}},
    {"sphere", 5160, {true, true, true}, {false, true, false, false, true, false}},
    {"sphere, Y unlocked", 5160, {true, false, true}, {false, true, false, false, false, false}},
    {"cone along Y", 5162, {true, true, true}, {true, true, false, true, true, false}},
    {"plane facing Y", 5168, {true, true, true}, {true, false, true, true, false, true}},
};

// Builds a description id from the plain number and asks the module's enabling slot, with null for
// the two trailing arguments.
bool Enabled(HNode* tag, int32_t id) {
  HDescId desc{};
  Desc_IdFromInt(&desc, id);
  return static_cast<MV_HeightTag*>(host::tagOf(tag).plugin)->IsNodeParamEnabled(tag, &desc, nullptr, nullptr);
}

// All six stay disabled until a draw computes codes. Ids 1000998 and 4236, neither among the six,
// come out enabled even then.
TEST_F(HeightTagTest, SettingsAreEnabledByTheTrackedAxesAndLocks) {
  const int32_t ids[6] = {FaceLockX, FaceLockY, FaceLockZ, AnchorSideX, AnchorSideY, AnchorSideZ};
  {
    // Before the first extent every code is 0: all six are disabled.
    HNode* tag = NewTag();
    for (int32_t id : ids) EXPECT_FALSE(Enabled(tag, id)) << id;
    EXPECT_TRUE(Enabled(tag, 1000998));
    EXPECT_TRUE(Enabled(tag, 4236));
  }
  for (const EnableCase& c : kEnableCases) {
    HNode* object = NewObject(c.type);
    HNode* tag = NewTag();
    // Orientation 2 puts the cone along Y and the plane facing Y, as the row names say; the other
    // rows keep their defaults.
    if (c.type == 5162 || c.type == 5168) Cfg_SetInt(Node_GetSettings(object), kOrientation, 2);
    SetLocks(tag, c.locks[0], c.locks[1], c.locks[2]);
    // The draw is what computes the axis codes the enabling reads, so it runs before any check.
    ASSERT_TRUE(static_cast<MV_HeightTag*>(host::tagOf(tag).plugin)->DrawTag(tag, object, nullptr, nullptr));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Enabled(tag, ids[i]), c.enabled[i]) << c.what << ", id " << ids[i];
  }
}

// ===== Message 31 =============================================================

TEST_F(HeightTagSlots, MessagesOtherThan31ChangeNothing) {
  // Armed first, so the check after the loop shows that none of these message types disarmed the
  // capture.
  ASSERT_TRUE(Draw(cube_));
  for (int32_t type : {5, 17, 19, 30, 32}) EXPECT_TRUE(TagObject(tag_)->NodeMessage(tag_, type, nullptr)) << type;
  EXPECT_TRUE(TagObject(tag_)->CaptureArmed());
}

TEST_F(HeightTagSlots, Message31WithoutObjectDisarmsAndAnswersFalse) {
  ASSERT_TRUE(Draw(cube_));
  // Message 31 with null data answers false and disarms.
  EXPECT_FALSE(TagObject(tag_)->NodeMessage(tag_, hostapi::MsgDataChanged, nullptr));
  EXPECT_FALSE(TagObject(tag_)->CaptureArmed());
}

// ===== Through the host's execution and draw passes ===========================

/// Tagged objects in the host's document, driven by the host's own
/// execution and draw passes.
class HeightTagScene : public HeightTagTest {
 protected:
  /// A primitive at the top level of the document, carrying a new height tag.
  HNode* AddTagged(int32_t type, HNode** tagOut = nullptr, HNode* parent = nullptr) {
    // The object goes to the top level when parent is null and under parent otherwise. A tag is
    // inserted only if one was made.
    HNode* o = Obj_New(type);
    EXPECT_NE(o, nullptr) << type;
    if (o == nullptr) return nullptr;
    Doc_AddObject(h_.document(), o, parent, nullptr, 0);
    HNode* tag = Tag_New(PluginId_HeightTag);
    EXPECT_NE(tag, nullptr);
    if (tag != nullptr) Node_InsertTag(o, tag);
    // tagOut may be null when the caller needs no handle on the tag.
    if (tagOut != nullptr) *tagOut = tag;
    return o;
  }

  static void SetCubeSize(HNode* cube, Vector3 size) {
    Cfg_SetVector(Node_GetSettings(cube), Cube_Size, ToHost(size));
  }

  // The polygon-object draw calls recorded in the active view, which is how the tag's markers are
  // drawn.
  std::vector<host::views::DrawEntry> Markers() { return host::views::entries(h_.activeView(), "polygonObject"); }

  host::Events events_{h_};
};

TEST_F(HeightTagScene, RaisingACubeWithItsBottomLockedKeepsTheBottomInPlace) {
  HNode* tag = nullptr;
  HNode* cube = AddTagged(5159, &tag);
  ASSERT_NE(tag, nullptr);
  SetLocks(tag, false, true, false);
  SetCubeSize(cube, {200, 200, 200});
  // A centre at y 100 with height 200 puts the bottom at y 0.
  SetMatrix(cube, {{0, 100, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});  // standing on the floor

  // The first pass only records the cube and the redraw arms it. Growing to 300 then puts the
  // centre at 150, and the bottom at 150 − 150 = 0.
  events_.execute();  // the tag sees the cube for the first time
  events_.redraw();
  SetCubeSize(cube, {200, 300, 200});
  events_.execute();
  ExpectVec(Position(cube), {0, 150, 0}, "up by half the growth");
  EXPECT_DOUBLE_EQ(Position(cube).y - 300 / 2.0, 0.0) << "the bottom stays on the floor";

  // Further passes without a draw in between leave it there.
  events_.execute();
  events_.execute();
  ExpectVec(Position(cube), {0, 150, 0}, "after more executions");

  // The next draw and change work again from the new size.
  events_.redraw();
  // The redraw captured 300 at 150, so shrinking to 100 puts the centre at 50 and the bottom still
  // at 0.
  SetCubeSize(cube, {200, 100, 200});
  events_.execute();
  ExpectVec(Position(cube), {0, 50, 0}, "after shrinking");
}

TEST_F(HeightTagScene, AnExecutionWithoutADrawMovesNothing) {
  HNode* cube = AddTagged(5159);
  // The cube is never drawn, so nothing is armed and the growth to 300 moves nothing.
  events_.execute();
  SetCubeSize(cube, {300, 300, 300});
  events_.execute();
  ExpectVec(Position(cube), {0, 0, 0}, "never drawn");
}

TEST_F(HeightTagScene, ACubeUnderATurnedParentMovesAlongItsOwnAxes) {
  HNode* parent = Obj_New(hostapi::HostObj_Null);
  ASSERT_NE(parent, nullptr);
  Doc_AddObject(h_.document(), parent, nullptr, nullptr, 0);
  // Turned 90 degrees about Z: the cube's own Y points along world -X.
  SetMatrix(parent, {{500, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}});
  HNode* tag = nullptr;
  HNode* cube = AddTagged(5159, &tag, parent);
  ASSERT_NE(cube, nullptr);
  // Only Y is locked, so only the height change moves the cube.
  SetLocks(tag, false, true, false);
  events_.execute();
  events_.redraw();
  SetCubeSize(cube, {200, 300, 200});
  events_.execute();
  // The Y growth from 200 to 300 shifts the cube +50 along its own Y, which is −50 on world X,
  // taking x from 500 to 450.
  ExpectVec(Position(cube), {450, 0, 0}, "world position");
}

TEST_F(HeightTagScene, ACopiedTagDoesNotMoveItsNewCubeAtFirst) {
  HNode* cube = AddTagged(5159);
  events_.execute();
  events_.redraw();  // the original is armed
  // The copy's tag has not yet seen the copy, so the next execution only records it, although the
  // original was armed.
  HNode* copy = Node_Clone(cube, 0, nullptr);
  ASSERT_NE(copy, nullptr);
  Doc_AddObject(h_.document(), copy, nullptr, nullptr, 0);
  SetCubeSize(copy, {400, 200, 200});
  events_.execute();
  ExpectVec(Position(copy), {0, 0, 0}, "the copy");
  // The original is armed but unchanged in size, so it does not move either.
  ExpectVec(Position(cube), {0, 0, 0}, "the original, unchanged in size");
}

TEST_F(HeightTagScene, ATagOnAnObjectItDoesNotKnowTakesItselfOff) {
  struct Case {
    const char* what;
    int32_t type;
    int tags;
  };
  int expectedRequests = 0;
  // The third case adds a second tag, so two removal requests are expected from it.
  for (const Case& c : {Case{"null", hostapi::HostObj_Null, 1}, Case{"polygon object", hostapi::HostObj_Polygon, 1},
                        Case{"null with two tags", hostapi::HostObj_Null, 2}}) {
    HNode* object = AddTagged(c.type);
    ASSERT_NE(object, nullptr) << c.what;
    // The loop starts at 1 because AddTagged already inserted one tag.
    for (int i = 1; i < c.tags; ++i) Node_InsertTag(object, Tag_New(PluginId_HeightTag));
    // The cube shows that removal happens only on objects the tag does not know.
    HNode* cube = AddTagged(5159);  // a neighbour that keeps its tag
    events_.redraw();
    events_.execute();
    EXPECT_EQ(Obj_FindTag(object, PluginId_HeightTag), nullptr) << c.what;
    EXPECT_NE(Obj_FindTag(cube, PluginId_HeightTag), nullptr) << c.what;
    // It asked the host to take it off after the pass, once per tag.
    const auto asked = std::count_if(h_.callLog().begin(), h_.callLog().end(), [](const std::string& line) {
      return line.rfind("Tag_RemoveAfterPass", 0) == 0;
    });
    expectedRequests += c.tags;
    EXPECT_EQ(asked, expectedRequests) << c.what;
    // The next passes run over the remaining tags only.
    events_.execute();
    events_.redraw();
  }
  // Freed memory is never touched: the sanitizers and the host's handle
  // checks would report it; the unload finds no leak.
}

TEST_F(HeightTagScene, Message31RecapturesFromTheCurrentSize) {
  HNode* tag = nullptr;
  HNode* cube = AddTagged(5159, &tag);
  events_.execute();
  events_.redraw();
  SetCubeSize(cube, {300, 200, 200});
  // The message recaptures from the current 300 size, giving −150 on X and −100 on Y and Z, and
  // disarms.
  EXPECT_TRUE(Node_Message(tag, hostapi::MsgDataChanged, nullptr));
  ExpectVec(TagObject(tag)->CapturedOffset(), {-150, -100, -100}, "recaptured");
  EXPECT_FALSE(TagObject(tag)->CaptureArmed());
  // Disarmed: the change made before the message is not applied.
  events_.execute();
  // Disarmed, the execution does not apply the growth made before the message.
  ExpectVec(Position(cube), {0, 0, 0}, "after the message");
}

// ----- Markers ----------------------------------------------------------------

struct MarkerCase {
  const char* what;
  int32_t type;
  bool active;
  bool locks[3];
  // Side value per axis, written to the tag before the redraw.
  int32_t sides[3];
  /// Per axis X, Y, Z: +1 a marker on the plus side, -1 on the minus side, 0 none.
  int markers[3];
};

// A locked minus side puts the marker on the plus face, and a plus side puts it on the minus face.
// The row with 0 on X and X's plus value on Z also puts those markers on the minus face. Unlocked
// axes and the inactive cube draw none, and the sphere draws only Y.
const MarkerCase kMarkerCases[] = {
    {"cube, minus sides", 5159, true, {true, true, true}, {4231, 4233, 4235}, {1, 1, 1}},
    {"cube, plus sides", 5159, true, {true, true, true}, {4230, 4232, 4234}, {-1, -1, -1}},
    {"cube, side neither value", 5159, true, {true, true, true}, {0, 4233, 4230}, {-1, 1, -1}},
    {"cube, Y unlocked", 5159, true, {true, false, true}, {4231, 4233, 4235}, {1, 0, 1}},
    {"cube, not active", 5159, false, {true, true, true}, {4231, 4233, 4235}, {0, 0, 0}},
    {"sphere", 5160, true, {true, true, true}, {4231, 4233, 4235}, {0, 1, 0}},
};

TEST_F(HeightTagScene, MarkersStandBesideTheFaceThatMoves) {
  // Marker colour per axis: red for X, green for Y, blue for Z.
  const HVec3 colours[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const MarkerCase& c : kMarkerCases) {
    HNode* tag = nullptr;
    HNode* object = AddTagged(c.type, &tag);
    ASSERT_NE(object, nullptr) << c.what;
    SetLocks(tag, c.locks[0], c.locks[1], c.locks[2]);
    SetSides(tag, c.sides[0], c.sides[1], c.sides[2]);
    if (c.type == 5159) SetCubeSize(object, {200, 100, 50});
    if (c.type == 5160) Cfg_SetFloat(Node_GetSettings(object), Sphere_Radius, 100);
    SetMatrix(object, {{10, 20, 30}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    // Set only for the active rows; the not-active row, left without it, expects no marker.
    if (c.active) Node_SetBit2(object);

    events_.redraw();
    const std::vector<host::views::DrawEntry> drawn = Markers();
    // Box half sizes plus 2.5 on each side.
    const Vector3 half = c.type == 5159 ? Vector3{102.5, 52.5, 27.5} : Vector3{102.5, 102.5, 102.5};
    // Markers are expected in axis order X, Y, Z, skipping axes without one, and next walks the
    // drawn list in that order.
    size_t next = 0;
    for (int axis = 0; axis < 3; ++axis) {
      if (c.markers[axis] == 0) continue;
      const std::string what = std::string(c.what) + ", axis " + std::to_string(axis);
      ASSERT_LT(next, drawn.size()) << what;
      const host::views::DrawEntry& e = drawn[next++];
      // The plane's mesh: one quad (segments 1 by 1).
      EXPECT_EQ(e.objectType, hostapi::HostObj_Polygon) << what;
      EXPECT_EQ(e.polygonCount, 1) << what;
      EXPECT_EQ(e.flags, 10241) << what;
      EXPECT_TRUE(FromHost(e.colour) == FromHost(colours[axis])) << what;
      // A flat plane across that axis, at the box face plus the margin.
      Vector3 lo{10 - half.x, 20 - half.y, 30 - half.z};
      Vector3 hi{10 + half.x, 20 + half.y, 30 + half.z};
      // For example, the cube with minus sides on X gives at = 10 + 1 × 102.5 = 112.5. The bounds
      // collapse to that x, while y spans 20 ± 52.5 and z spans 30 ± 27.5.
      const double at = Component(Vector3{10, 20, 30}, axis) + c.markers[axis] * Component(half, axis);
      Component(lo, axis) = at;
      Component(hi, axis) = at;
      ExpectVec(FromHost(e.boundsMin), lo, what + " min");
      ExpectVec(FromHost(e.boundsMax), hi, what + " max");
    }
    // No marker may be drawn beyond those the row expects.
    EXPECT_EQ(next, drawn.size()) << c.what << ": no other markers";
    // Drawn or not, the draw armed the tag.
    EXPECT_TRUE(TagObject(tag)->CaptureArmed()) << c.what;
    // Each case's object is removed and freed at once, so the next redraw sees only the next
    // case's object.
    Node_Remove(object);
    Node_FreeAndClear(&object);
  }
}

// Builds its own host, outside the fixture, so that it can pass options. The drawing of polygon
// objects is set to fail once.
TEST(HeightTagMarkers, ARefusedMarkerEndsTheDrawButTheCaptureStands) {
  host::HostOptions options;
  options.failCall["View_DrawPolygonObject"] = 1;
  host::Host h(options);
  ASSERT_TRUE(h.load(host::builtModulePath()));
  hostapi::SetTable(h.table());
  {
    // The cube keeps its default size and the tag its default settings. The later growth to 300
    // moving it +50 shows a 200 size with the X minus side kept.
    HNode* cube = Obj_New(5159);
    ASSERT_NE(cube, nullptr);
    Doc_AddObject(h.document(), cube, nullptr, nullptr, 0);
    HNode* tag = Tag_New(PluginId_HeightTag);
    Node_InsertTag(cube, tag);
    Node_SetBit2(cube);
    host::Events events(h);
    // The first pass records the cube. The redraw arms it even though its first marker is refused.
    events.execute();
    events.redraw();
    // The X marker was refused; Y and Z were not tried in that call.
    EXPECT_TRUE(host::views::entries(h.activeView(), "polygonObject").empty());
    Cfg_SetVector(Node_GetSettings(cube), Cube_Size, HVec3{300, 200, 200});
    events.execute();
    ExpectVec(FromHost(Obj_GetGlobalMatrix(cube)).off, {50, 0, 0}, "kept after the refused marker");
    // The next redraw draws all three.
    events.redraw();
    // The next redraw meets no refusal and draws all three markers.
    EXPECT_EQ(host::views::entries(h.activeView(), "polygonObject").size(), 3u);
  }
  // Errors are checked before the unload and leaks after it, as in the fixture's TearDown, with
  // the table cleared last.
  for (const std::string& e : h.errors()) ADD_FAILURE() << "host error: " << e;
  h.unload();
  EXPECT_TRUE(h.leaks().empty()) << ::testing::PrintToString(h.leaks());
  hostapi::SetTable(nullptr);
}

}  // namespace
