// DrawPolygonHierarchy of the tool core, read back from the host's draw
// list: which objects of a hierarchy are drawn, in which order, with which
// colour and draw flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "core/mvtool.h"
#include "support/host_fixture.h"

namespace {

using host::views::DrawEntry;

constexpr int32_t kNullType = 5140;
constexpr int32_t kCameraType = 5103;

class PolygonHierarchyTest : public mvtest::HostFixture {
 protected:
  PolygonHierarchyTest() { ctx_ = host::views::newDrawContext(doc(), ToHost(Matrix4x3::Identity())); }
  ~PolygonHierarchyTest() override { host::views::freeDrawContext(ctx_); }

  HDoc* doc() { return host_.document(); }
  HView* view() { return host_.activeView(); }

  /// An object of the type, one triangle of it at x = `at` in the world (a
  /// polygon object's bounds tell it apart in the draw list), under
  /// `parent` (at the top level without one).
  HNode* add(int32_t type, const std::string& name, double at, HNode* parent = nullptr) {
    HNode* o = query_.addObject(type, name);
    if (parent != nullptr) {
      Node_Remove(o);
      Node_InsertUnderLast(o, parent);
    }
    if (type == hostapi::HostObj_Polygon) host::views::setPolygonObject(o, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2, 2}});
    HMat m = ToHost(Matrix4x3::Identity());
    m.off = {at, 0, 0};
    Obj_SetGlobalMatrix(o, &m);
    return o;
  }

  /// The hierarchy drawn from `first`; each drawn polygon object by the x
  /// where it stands.
  std::vector<DrawEntry> draw(HNode* first, int32_t highlight) {
    host::views::beginRedraw(view());
    MVTOOL().DrawPolygonHierarchy(view(), ctx_, first, highlight, settings_.get());
    return host::views::entries(view(), "polygonObject");
  }
  static std::vector<double> placesOf(const std::vector<DrawEntry>& drawn) {
    std::vector<double> out;
    for (const DrawEntry& e : drawn) out.push_back(e.boundsMin.x);
    return out;
  }

  host::SceneQuery query_{host_};
  hostapi::Settings settings_;
  HDrawCtx* ctx_ = nullptr;
};

TEST_F(PolygonHierarchyTest, EveryPolygonObjectOfRootChildrenGrandchildrenAndSiblingsInTreeOrder) {
  //   root (polygon, 0)
  //     child (polygon, 10)
  //       grandchild (polygon, 20)
  //     group (null)
  //       nested (polygon, 30)
  //     camera (not drawn)
  //   sibling (polygon, 40)
  //     sibling's child (polygon, 50)
  HNode* root = add(hostapi::HostObj_Polygon, "root", 0);
  HNode* child = add(hostapi::HostObj_Polygon, "child", 10, root);
  add(hostapi::HostObj_Polygon, "grandchild", 20, child);
  HNode* group = add(kNullType, "group", 25, root);
  add(hostapi::HostObj_Polygon, "nested", 30, group);
  add(kCameraType, "camera", 35, root);
  HNode* sibling = add(hostapi::HostObj_Polygon, "sibling", 40);
  add(hostapi::HostObj_Polygon, "sibling's child", 50, sibling);

  const std::vector<DrawEntry> drawn = draw(root, 0);
  EXPECT_EQ(placesOf(drawn), (std::vector<double>{0, 10, 20, 30, 40, 50}))
      << "each object, then its children, then its next sibling; a null and a camera are passed over";
  for (const DrawEntry& e : drawn) EXPECT_EQ(e.objectType, hostapi::HostObj_Polygon);

  // Started at a child, the walk covers that child's own siblings and what
  // lies below them, never its parent or the parent's siblings.
  EXPECT_EQ(placesOf(draw(child, 0)), (std::vector<double>{10, 20, 30}));
  // A null object at the head: not drawn, its children are.
  EXPECT_EQ(placesOf(draw(group, 0)), (std::vector<double>{30}));
}

TEST_F(PolygonHierarchyTest, ColourByTheHighlightFlagAndFlagsByTheSeeThroughSetting) {
  HNode* root = add(hostapi::HostObj_Polygon, "root", 0);
  add(hostapi::HostObj_Polygon, "child", 10, root);
  const struct {
    int32_t highlight;
    bool seeThrough;
    HVec3 colour;
    int32_t flags;
  } cases[] = {
      {0, false, {0, 1, 0}, 0x6800},
      {0, true, {0, 1, 0}, 0x6003},
      {1, false, {0.5, 1, 1}, 0x6800},
      {1, true, {0.5, 1, 1}, 0x6003},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "highlight " << c.highlight << ", see-through " << c.seeThrough);
    Cfg_SetBool(settings_.get(), ToolPreviewSeeThrough, c.seeThrough);
    const std::vector<DrawEntry> drawn = draw(root, c.highlight);
    ASSERT_EQ(drawn.size(), 2u);
    for (const DrawEntry& e : drawn) {
      EXPECT_EQ(e.flags, c.flags);
      EXPECT_EQ(e.colour.x, c.colour.x);
      EXPECT_EQ(e.colour.y, c.colour.y);
      EXPECT_EQ(e.colour.z, c.colour.z);
    }
  }
}

TEST_F(PolygonHierarchyTest, NothingForANullObjectOrWithoutAView) {
  EXPECT_TRUE(draw(nullptr, 1).empty());
  HNode* root = add(hostapi::HostObj_Polygon, "root", 0);
  host::views::beginRedraw(view());
  MVTOOL().DrawPolygonHierarchy(nullptr, ctx_, root, 0, settings_.get());
  EXPECT_TRUE(host::views::entries(view(), "polygonObject").empty());
}

// ===== CollectHierarchy =======================================================

TEST_F(PolygonHierarchyTest, CollectHierarchyGathersDepthFirstAndAStopEndsTheListItIsMetIn) {
  //   A
  //     A1
  //     A2
  //       A2a
  //   B
  //     B1
  //   C
  HNode* a = add(kNullType, "A", 0);
  HNode* a1 = add(kNullType, "A1", 0, a);
  HNode* a2 = add(kNullType, "A2", 0, a);
  HNode* a2a = add(kNullType, "A2a", 0, a2);
  HNode* b = add(kNullType, "B", 0);
  HNode* b1 = add(kNullType, "B1", 0, b);
  HNode* c = add(kNullType, "C", 0);
  const struct {
    const char* name;
    HNode* first;
    HNode* stop;
    std::vector<HNode*> gathered;
  } rows[] = {
      {"no stop: every element, each before its children", a, nullptr, {a, a1, a2, a2a, b, b1, c}},
      {"stop at the second top element", a, b, {a, a1, a2, a2a}},
      {"stop at the last top element", a, c, {a, a1, a2, a2a, b, b1}},
      {"stop in a child list: that list ends, the top list goes on", a, a2, {a, a1, b, b1, c}},
      {"stop at a first child: no child of its parent", a, a1, {a, b, b1, c}},
      {"stop in a grandchild list", a, a2a, {a, a1, a2, b, b1, c}},
      {"stop at the first element: nothing", a, a, {}},
      {"started in a child list, the stop never met", a1, b, {a1, a2, a2a}},
      {"no first element: nothing", nullptr, b, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    HArray* array = Arr_New();
    ASSERT_NE(array, nullptr);
    MVTOOL().CollectHierarchy(r.first, r.stop, array);
    std::vector<std::string> got;
    for (int32_t i = 0; i < Arr_Count(array); ++i) got.push_back(query_.name(Arr_At(array, i)));
    std::vector<std::string> want;
    for (HNode* n : r.gathered) want.push_back(query_.name(n));
    EXPECT_EQ(got, want);
    Arr_Free(&array);
  }
}

}  // namespace
