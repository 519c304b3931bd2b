// Where the free polygon tool puts the object it draws: the insert mode
// 2010 relative to the object that was active at the first click, in a
// scene whose every mode gives a different place, checked at the first
// click and again once the shape is finished.
//
//   Other            the scene before; A is active, B its elder sibling,
//   Group            Group moved and A moved and turned in it
//     B
//     A
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/freepoly_support.h"

namespace {

constexpr double kTol = 1e-9;
constexpr const char* kShape = "Polygon#";

struct InsertCase {
  const char* name;
  int32_t mode;
  const char* active;  ///< the active object at the first click, or null
  const char* parent;  ///< the shape's parent, "" at the top level
  std::vector<std::string> siblings;  ///< the children of that parent, in order
  std::vector<std::string> children;  ///< the shape's own children
};

const InsertCase kCases[] = {
    {"top", InsertModeTop, "A", "", {kShape, "Other", "Group"}, {}},
    {"before", InsertModeBefore, "A", "Group", {"B", kShape, "A"}, {}},
    {"after", InsertModeAfter, "A", "Group", {"B", "A", kShape}, {}},
    {"as parent", InsertModeAsParent, "A", "Group", {"B", kShape}, {"A"}},
    {"as child", InsertModeAsChild, "A", "A", {kShape}, {}},
    {"as sibling", InsertModeAsSibling, "A", "Group", {kShape, "B", "A"}, {}},
    {"as child with nothing active", InsertModeAsChild, nullptr, "", {kShape, "Other", "Group"}, {}},
    {"as sibling of a top-level object", InsertModeAsSibling, "Other", "", {kShape, "Other", "Group"}, {}},
};

HMat Moved(HVec3 off, double turn) {
  const double c = std::cos(turn);
  const double s = std::sin(turn);
  return HMat{off, {c, 0, -s}, {0, 1, 0}, {s, 0, c}};
}

void ExpectMatrix(const HMat& got, const HMat& want) {
  mvtest::ExpectNear(got.off, want.off, kTol);
  mvtest::ExpectNear(got.v1, want.v1, kTol);
  mvtest::ExpectNear(got.v2, want.v2, kTol);
  mvtest::ExpectNear(got.v3, want.v3, kTol);
}

/// A case by its name in test output.
void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.name; }

class FreePolyInsertMode : public mvtest::FreePolyScene, public ::testing::WithParamInterface<InsertCase> {
 protected:
  void SetUp() override {
    FreePolyScene::SetUp();
    if (HasFatalFailure()) return;
    q_.addObject(hostapi::HostObj_Null, "Other");
    HNode* group = q_.addObject(hostapi::HostObj_Null, "Group");
    HNode* b = q_.addObject(hostapi::HostObj_Null, "B");
    HNode* a = q_.addObject(hostapi::HostObj_Null, "A");
    for (HNode* child : {b, a}) Node_Remove(child);
    Doc_AddObject(doc_, b, group, nullptr, 0);
    Doc_AddObject(doc_, a, group, b, 0);
    const HMat groupMatrix = Moved({0, 0, 300}, 0.0);
    Obj_SetGlobalMatrix(group, &groupMatrix);
    Obj_SetGlobalMatrix(a, &aMatrix_);
    ASSERT_EQ(names(q_.topLevel()), (std::vector<std::string>{"Other", "Group"}));
  }

  std::vector<std::string> names(const std::vector<HNode*>& nodes) {
    std::vector<std::string> out;
    for (HNode* n : nodes) out.push_back(q_.name(n));
    return out;
  }

  void expectPlace(const InsertCase& c) {
    HNode* shape = q_.find(kShape);
    ASSERT_NE(shape, nullptr);
    HNode* parent = q_.parent(shape);
    EXPECT_EQ(parent != nullptr ? q_.name(parent) : "", c.parent);
    EXPECT_EQ(names(parent != nullptr ? q_.children(parent) : q_.topLevel()), c.siblings);
    EXPECT_EQ(names(q_.children(shape)), c.children);
    // Moving the active object under the shape keeps its place in the world.
    ExpectMatrix(q_.globalMatrix(q_.find("A")), aMatrix_);
  }

  const HMat aMatrix_ = Moved({500, 0, 300}, 0.5);
};

TEST_P(FreePolyInsertMode, TheShapeGoesWhereTheModePutsIt) {
  const InsertCase& c = GetParam();
  q_.select(c.active != nullptr ? q_.find(c.active) : nullptr);
  select(PolygonModePlane, ShapeTypePlane);
  Cfg_SetInt(settings(), ToolInsertMode, c.mode);

  click({0, 0, 0});
  ASSERT_EQ(polygons().size(), 1u);
  EXPECT_EQ(q_.active(), q_.find(kShape)) << "the shape is active while it is drawn";
  expectPlace(c);

  click({100, 0, 0});
  click({100, 0, 100});
  const HVec3 s = host::views::worldToScreen(view_, {100, 0, 100});
  events_.press(s.x, s.y, {}, true);
  EXPECT_EQ(state().DrawStage, DrawIdle);
  expectPlace(c);
  // The object that was active is active again.
  if (c.active != nullptr) {
    EXPECT_EQ(q_.active(), q_.find(c.active));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, FreePolyInsertMode, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<InsertCase>& param) {
                           std::string name;
                           for (const char* p = param.param.name; *p != '\0'; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p)) != 0) name += *p;
                           return name;
                         });

}  // namespace
