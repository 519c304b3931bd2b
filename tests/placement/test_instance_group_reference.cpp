// The instance of a reference that groups objects: a null (or a light)
// holding polygon objects, at the top of the reference's hierarchy or in its
// middle, at any depth. The tool measures the whole hierarchy, as it does
// for the same objects under a polygon object, draws its preview and makes
// the instance scaled to the box dragged; a null that holds no mesh at any
// depth gives nothing to measure, and nothing is made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/placement_road.h"

namespace {

using namespace placementroad;

/// The clicks reach the tool through the view's pixels, which leave a few
/// millionths of a unit on the click points.
constexpr double kSizeTol = 1e-5;

/// One object of a reference's hierarchy: a polygon box of edge `size`
/// centred at `at`, or an object without a mesh there (size 0).
struct Part {
  int32_t type;  ///< kPolygonType, or a null's or a light's type
  HVec3 at;
  double size;
  int parent;  ///< index of the part above it; -1 for the reference
};

constexpr int32_t kNull = hostapi::HostObj_Null;
constexpr int32_t kLight = hostapi::HostObj_Light;

struct Row {
  const char* name;
  std::vector<Part> parts;
  HVec3 measured;  ///< the hierarchy's extent; (0, 0, 0): nothing to measure
};

const Row kRows[] = {
    {"a null holding a box", {{kNull, {300, 0, 300}, 0, -1}, {kPolygonType, {400, 50, 300}, 20, 0}}, {20, 20, 20}},
    {"the same box under a box",
     {{kPolygonType, {300, 0, 300}, 20, -1}, {kPolygonType, {400, 50, 300}, 20, 0}},
     {120, 70, 20}},
    {"a null holding a box that holds a box",
     {{kNull, {300, 0, 300}, 0, -1}, {kPolygonType, {400, 50, 300}, 20, 0}, {kPolygonType, {400, 50, 400}, 10, 1}},
     {20, 20, 115}},
    {"a null holding a null holding a box",
     {{kNull, {300, 0, 300}, 0, -1}, {kNull, {0, 0, 0}, 0, 0}, {kPolygonType, {400, 50, 300}, 20, 1}},
     {20, 20, 20}},
    {"a null holding an empty null and a box",
     {{kNull, {300, 0, 300}, 0, -1}, {kNull, {900, 0, 900}, 0, 0}, {kPolygonType, {400, 50, 300}, 20, 0}},
     {20, 20, 20}},
    {"a null in the middle of a polygon hierarchy",
     {{kPolygonType, {0, 50, 0}, 100, -1}, {kNull, {0, 50, 200}, 0, 0}, {kPolygonType, {0, 50, 260}, 100, 1}},
     {100, 100, 360}},
    {"a light in the middle of a polygon hierarchy",
     {{kPolygonType, {0, 50, 0}, 100, -1}, {kLight, {0, 50, 200}, 0, 0}, {kPolygonType, {0, 50, 260}, 100, 1}},
     {100, 100, 360}},
    {"the same with a box in the middle",
     {{kPolygonType, {0, 50, 0}, 100, -1}, {kPolygonType, {0, 50, 200}, 10, 0}, {kPolygonType, {0, 50, 260}, 100, 1}},
     {100, 100, 360}},
    {"an empty null", {{kNull, {300, 0, 300}, 0, -1}}, {0, 0, 0}},
    {"a null holding an empty null", {{kNull, {300, 0, 300}, 0, -1}, {kNull, {300, 0, 300}, 0, 0}}, {0, 0, 0}},
};

/// The free drag: a footprint of 100 x 100 on the world plane, 80 high.
const std::vector<HVec3> kDrag = {{0, 0, 0}, {100, 0, 100}, {100, 80, 100}};
constexpr HVec3 kDragged{100, 80, 100};

class InstanceGroupReference : public PlacementRoad {
 protected:
  /// The row's hierarchy in the document; answers its top.
  HNode* AddHierarchy(const Row& row) {
    std::vector<HNode*> made;
    for (size_t i = 0; i < row.parts.size(); ++i) {
      const Part& p = row.parts[i];
      const std::string name = "Part" + std::to_string(i);
      HNode* o = nullptr;
      if (p.type == kPolygonType) {
        const double h = p.size / 2;
        o = addBox(name, {-h, -h, -h}, {h, h, h}, p.at);
      } else {
        o = query_.addObject(p.type, name);
        const HMat m{p.at, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        Obj_SetGlobalMatrix(o, &m);
      }
      if (p.parent >= 0) {
        const HMat world = Obj_GetGlobalMatrix(o);
        Node_Remove(o);
        Node_InsertUnderLast(o, made[static_cast<size_t>(p.parent)]);
        Obj_SetGlobalMatrix(o, &world);
      }
      made.push_back(o);
    }
    return made.front();
  }

  /// The points the view's last pass drew as polygon objects.
  size_t DrawnPreviewPoints() {
    size_t n = 0;
    for (const host::views::DrawEntry& e : host::views::entries(view_, "polygonObject")) n += e.worldPoints.size();
    return n;
  }
};

TEST_F(InstanceGroupReference, TheWholeHierarchyIsMeasuredPreviewedAndScaledToTheBoxDragged) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    clearScene();
    HNode* ref = AddHierarchy(row);
    select(kInstance, kDragFree, kClickShort);
    link(ref);
    const bool measurable = row.measured.x != 0;
    const HVec3 measured{Cfg_GetFloat(settings(), kSizeX, 0), Cfg_GetFloat(settings(), kSizeY, 0),
                         Cfg_GetFloat(settings(), kSizeZ, 0)};
    if (measurable) {
      EXPECT_NEAR(measured.x, row.measured.x, kSizeTol);
      EXPECT_NEAR(measured.y, row.measured.y, kSizeTol);
      EXPECT_NEAR(measured.z, row.measured.z, kSizeTol);
    }
    size_t preview = 0;
    for (const HVec3& p : kDrag) {
      hover(p);
      events_.redraw();
      preview = DrawnPreviewPoints();
      click(p);
    }
    const std::vector<HNode*> made = ofType(kInstanceType);
    if (!measurable) {
      EXPECT_TRUE(made.empty()) << "an instance of nothing";
      EXPECT_EQ(preview, 0u) << "a preview of nothing";
    } else {
      EXPECT_GT(preview, 0u) << "no preview at the height stage";
      EXPECT_EQ(made.size(), 1u);
      if (made.size() == 1) {
        const HVec3 axes = AxisLengths(query_.globalMatrix(made[0]));
        EXPECT_NEAR(axes.x, kDragged.x / row.measured.x, kSizeTol) << "the instance's scale";
        EXPECT_NEAR(axes.y, kDragged.y / row.measured.y, kSizeTol);
        EXPECT_NEAR(axes.z, kDragged.z / row.measured.z, kSizeTol);
        EXPECT_EQ(linkedReference(made[0]), ref);
      }
    }
    host_.deselectTool();
  }
}

}  // namespace
