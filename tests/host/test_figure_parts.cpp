// The figure primitive as a host builds it: a root holding box parts
// placed by their matrices, 610.2 x 600 x 105 at height 600. Current state
// to object (245) keeps the hierarchy, join (246) makes one polygon object
// of it in world coordinates; a figure in the document shows the whole
// figure; the figure tool's previews draw every part.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/events.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "scene/scene.h"
#include "support/host_fixture.h"
#include "support/mesh_checks.h"

namespace {

// Settings keys the figure build reads: height, segment count and orientation.
constexpr int32_t kHeight = 1210, kSegments = 1211, kOrientation = 1300;
// Command IDs for current state to object (245) and join (246), and the option key that Run sets
// true on every record.
constexpr int32_t kCurrentState = 245, kJoin = 246, kJoinFlag = 2167;

// Compares two vectors axis by axis within tol, and names what in any failure.
void ExpectVec(HVec3 a, HVec3 b, double tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

class FigureParts : public mvtest::HostFixture {
 protected:
  // Builds a figure primitive of the given height with 14 segments and the given orientation, 2 by
  // default. Only a non-null result goes into owned_ for TearDown.
  HNode* Build(double height, int32_t orientation = 2) {
    hostapi::Settings p;
    Cfg_SetFloat(p.get(), kHeight, height);
    Cfg_SetInt(p.get(), kSegments, 14);
    Cfg_SetInt(p.get(), kOrientation, orientation);
    HNode* o = Obj_BuildPrimitiveMesh(nullptr, hostapi::HostObj_Figure, p.get(), 1.0, 0, nullptr);
    if (o != nullptr) owned_.push_back(o);
    return o;
  }
  // Runs a command on object, or on the nodes in array when the list is not empty. On success it
  // takes the first node of the result, frees the result array, owns the node and returns it; on
  // failure it returns null.
  HNode* Run(int32_t command, HNode* object, std::vector<HNode*> array = {}) {
    HCommandRecord rec{};
    rec.command = command;
    rec.object = object;
    hostapi::Settings options;
    Cfg_SetBool(options.get(), kJoinFlag, true);
    rec.options = options.get();
    // The array is made only for a non-empty list, and it is freed right after the command whether
    // that succeeded or not.
    HArray* arr = nullptr;
    if (!array.empty()) {
      arr = Arr_New();
      for (HNode* n : array) Arr_Append(arr, n);
      rec.objects = arr;
    }
    const bool ok = Sys_RunObjectCommand(&rec);
    if (arr != nullptr) Arr_Free(&arr);
    if (!ok) return nullptr;
    HNode* r = Arr_At(rec.result, 0);
    Cmd_FreeResult(&rec.result);
    owned_.push_back(r);
    return r;
  }
  /// Every object beneath `o`, depth first.
  static std::vector<HNode*> Descendants(HNode* o) {
    std::vector<HNode*> out;
    // A std::function holds the lambda so it can call itself. Each child is added before its own
    // children, so a part always comes before the parts beneath it.
    std::function<void(HNode*)> walk = [&](HNode* n) {
      for (HNode* c = Node_FirstChild(n); c != nullptr; c = Node_Next(c)) {
        out.push_back(c);
        walk(c);
      }
    };
    walk(o);
    return out;
  }
  void TearDown() override {
    for (HNode*& o : owned_) Node_FreeAndClear(&o);
    HostFixture::TearDown();
  }
  std::vector<HNode*> owned_;
};

TEST_F(FigureParts, TheBuiltFigureIsARootOfBoxPartsPlacedByTheirMatrices) {
  HNode* root = Build(600);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Node_GetType(root), hostapi::HostObj_Polygon);
  EXPECT_EQ(Obj_ElementCount(root, 5600), 0) << "the root holds the parts, no points of its own";
  EXPECT_TRUE(Obj_Call1264(root, root));
  const std::vector<HNode*> parts = Descendants(root);
  ASSERT_EQ(parts.size(), 6u);
  // nested counts parts whose parent is another part. lo and hi start far outside any point, so
  // the first world point sets both.
  int nested = 0;
  HVec3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
  for (HNode* part : parts) {
    EXPECT_EQ(Node_GetType(part), hostapi::HostObj_Polygon);
    if (Node_Parent(part) != root) ++nested;
    const host::NodeBody& b = host::objectOf(part);
    EXPECT_EQ(b.points.size(), 8u);
    mvtest::ExpectClosedAndConsistent(b.polygons, b.name);
    EXPECT_GT(mvtest::SignedVolume(b.points, b.polygons), 0.0) << b.name;
    const HMat world = Obj_GetGlobalMatrix(part);
    EXPECT_NE(world.off.y, 0.0) << b.name << " is placed by its matrix";
    // Only the matrix offset is added to each point, so this box holds only while the parts'
    // matrices neither turn nor scale them.
    for (const HVec3& p : b.points) {
      const HVec3 w{p.x + world.off.x, p.y + world.off.y, p.z + world.off.z};
      lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
      hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
  }
  EXPECT_GT(nested, 0) << "parts hang under parts too";
  // At height 600 the parts span 610.2 x 600 x 105, centred on the origin: 305.1, 300 and 52.5 to
  // each side.
  ExpectVec(lo, {-305.1, -300, -52.5}, 1e-9, "low corner");
  ExpectVec(hi, {305.1, 300, 52.5}, 1e-9, "high corner");
}

TEST_F(FigureParts, CurrentStateKeepsTheHierarchyAndJoinMakesOnePolygonObjectInWorldCoordinates) {
  HNode* root = Build(300);
  ASSERT_NE(root, nullptr);
  // Moves the root to (10, 20, 30) and scales it by 2 on every axis.
  const HMat placed{{10, 20, 30}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  Obj_SetGlobalMatrix(root, &placed);
  HNode* state = Run(kCurrentState, root);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(Descendants(state).size(), 6u);
  ASSERT_TRUE(Obj_Call1264(state, state));
  // Joining the current-state copy merges its six parts into one object with no children.
  HNode* joined = Run(kJoin, nullptr, {state});
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(Node_FirstChild(joined), nullptr);
  // 48 is six parts of eight points each.
  EXPECT_EQ(Obj_ElementCount(joined, 5600), 48);
  EXPECT_EQ(Obj_ElementCount(joined, 5604), 36);
  // Height 300 scaled by 2: the extent of a 600 high figure, at (10, 20, 30).
  ExpectVec(Obj_BoundsRadius(joined), {305.1, 300, 52.5}, 1e-9, "half size");
  ExpectVec(Obj_BoundsCenter(joined), {10, 20, 30}, 1e-9, "centre");

  // Listing the root and a part beneath it joins that part once.
  HNode* again = Run(kJoin, nullptr, {state, Node_FirstChild(state)});
  ASSERT_NE(again, nullptr);
  // The part listed on its own is not added a second time, so the count stays at 48.
  EXPECT_EQ(Obj_ElementCount(again, 5600), 48);
}

TEST_F(FigureParts, OrientationTurnsThePartsAndTheirPlaces) {
  HNode* root = Build(600, 4);  // along +Z
  ASSERT_NE(root, nullptr);
  HNode* joined = Run(kJoin, nullptr, {root});
  ASSERT_NE(joined, nullptr);
  // Orientation 4 swaps the Y and Z half sizes, 300 and 52.5, and the centre stays at the origin.
  ExpectVec(Obj_BoundsRadius(joined), {305.1, 52.5, 300}, 1e-9, "half size along +Z");
  ExpectVec(Obj_BoundsCenter(joined), {0, 0, 0}, 1e-9, "centre");
}

TEST_F(FigureParts, AFigureInTheDocumentShowsEveryPart) {
  HNode* figure = Obj_New(hostapi::HostObj_Figure);
  owned_.push_back(figure);
  // The height goes into the object's settings before the cache is read, so the cache is built at
  // height 300.
  Cfg_SetFloat(Node_GetSettings(figure), kHeight, 300);
  HNode* cache = Obj_GetCache(figure);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(Obj_ElementCount(cache, 5600), 48);
  const host::NodeBody& c = host::objectOf(cache);
  EXPECT_GT(mvtest::SignedVolume(c.points, c.polygons), 0.0);
  // Half of the 600-high extent: 305.1 / 2 = 152.55, 300 / 2 = 150 and 52.5 / 2 = 26.25.
  ExpectVec(Obj_BoundsRadius(figure), {152.55, 150, 26.25}, 1e-9, "half size at height 300");
}

// ===== The figure tool's previews ============================================

class FigurePreview : public mvtest::LoadedModule {
 protected:
  // Moves the pointer to the screen point where world projects in view_.
  void Hover(HVec3 world) {
    const HVec3 s = host::views::worldToScreen(view_, world);
    events_.hover(s.x, s.y);
  }
  // Hovers first so the tool sees the pointer at the point, then presses at the same screen
  // position.
  void Click(HVec3 world) {
    Hover(world);
    const HVec3 s = host::views::worldToScreen(view_, world);
    events_.press(s.x, s.y);
  }
  /// The polygon objects of the last draw pass, as drawn: how many carry
  /// points, and their world box.
  void ExpectDrawnFigure(int parts, HVec3 lo, HVec3 hi) {
    // Redraws, then keeps only drawn polygon objects that have points, so a root with no points of
    // its own is neither counted nor part of the box.
    events_.redraw();
    const auto drawn = host::views::entries(view_, "polygonObject");
    HVec3 dlo{1e9, 1e9, 1e9}, dhi{-1e9, -1e9, -1e9};
    int withPoints = 0;
    for (const auto& e : drawn) {
      if (e.pointCount == 0) continue;
      ++withPoints;
      dlo = {std::min(dlo.x, e.boundsMin.x), std::min(dlo.y, e.boundsMin.y), std::min(dlo.z, e.boundsMin.z)};
      dhi = {std::max(dhi.x, e.boundsMax.x), std::max(dhi.y, e.boundsMax.y), std::max(dhi.z, e.boundsMax.z)};
    }
    EXPECT_EQ(withPoints, parts) << "every part of the figure is drawn";
    ExpectVec(dlo, lo, 1e-6, "drawn low corner");
    ExpectVec(dhi, hi, 1e-6, "drawn high corner");
  }
  host::Events events_{host_};
};

TEST_F(FigurePreview, TheDragAndPresetPreviewsDrawTheWholeFigure) {
  ASSERT_TRUE(host_.selectTool(PluginId_Figure));
  HSettings* s = host_.toolSettings(PluginId_Figure);
  Cfg_SetBool(s, 2021, false);
  Cfg_SetInt(s, ToolDragMode, DragModeFree);
  Cfg_SetInt(s, ToolClickMode, ClickModeShort);
  Cfg_SetBool(s, ToolPresetSize, false);
  // Footprint (0,0,0)-(305.1,0,52.5), height 300: half the natural figure.
  Click({0, 0, 0});
  Click({305.1, 0, 52.5});
  // Hovering 300 above the second corner sets the height, and all six parts must fall inside the
  // footprint raised to that height.
  Hover({305.1, 300, 52.5});
  ExpectDrawnFigure(6, {0, 0, 0}, {305.1, 300, 52.5});

  host_.key(61723);  // cancel
  // The second preview centres the footprint on the pointer and takes its size from the preset
  // stored under key 3141.
  Cfg_SetInt(s, ToolDragMode, DragModeCenter);
  Cfg_SetBool(s, ToolPresetSize, true);
  Cfg_SetFloat(s, 3141, 600.0);
  // Centred on (10, 0, 20), the box reaches 305.1 and 52.5 to either side in X and Z, and rises
  // from 0 to 600.
  Hover({10, 0, 20});
  // The preset preview draws the figure as it is measured: its parts joined.
  ExpectDrawnFigure(1, {10 - 305.1, 0, 20 - 52.5}, {10 + 305.1, 600, 20 + 52.5});
}

}  // namespace
