// The fitting tool replacing its source: the children the primitive adopts
// from the source keep their place in the world, even when the primitive's
// frame is stretched over the source (so that a kept local matrix would put
// them elsewhere), and their order, there and back under the source after
// undo.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"
#include "support/host_fixture.h"

namespace {

void ExpectMat(const HMat& got, const HMat& want) {
  for (const auto& [g, w] : {std::pair{got.off, want.off}, {got.v1, want.v1}, {got.v2, want.v2}, {got.v3, want.v3}}) {
    EXPECT_NEAR(g.x, w.x, 1e-9);
    EXPECT_NEAR(g.y, w.y, 1e-9);
    EXPECT_NEAR(g.z, w.z, 1e-9);
  }
}

using FitReplace = mvtest::LoadedModule;

TEST_F(FitReplace, AdoptedChildrenKeepTheirWorldPlaceUnderAStretchedPrimitive) {
  ASSERT_TRUE(host_.selectTool(PluginId_PrimitiveFit));
  host::SceneQuery q(host_);
  host::Panel panel(host_);
  HNode* src = q.addObject(hostapi::HostObj_Cube, "Src");
  Cfg_SetVector(Node_GetSettings(src), 1100, {200, 100, 50});
  const HMat srcAt{{0, 50, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Obj_SetGlobalMatrix(src, &srcAt);
  const HMat kidWorld[] = {
      {{10, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{-30, 80, 20}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
  };
  for (int i = 0; i < 2; ++i) {
    HNode* kid = q.addObject(hostapi::HostObj_Null, "Kid" + std::to_string(i));
    Node_Remove(kid);
    Doc_AddObject(doc_, kid, src, nullptr, 0);
    Obj_SetGlobalMatrix(kid, &kidWorld[i]);
  }
  q.select(src);
  // A sphere stretched over the source's box, replacing the source.
  HSettings* s = host_.toolSettings(PluginId_PrimitiveFit);
  Cfg_SetInt(s, 2518, 2506);
  Cfg_SetInt(s, 2537, 2538);
  Cfg_SetBool(s, 2665, true);
  Cfg_SetBool(s, 2666, true);
  ASSERT_TRUE(panel.command(2520));
  ASSERT_TRUE(panel.command(2501));

  HNode* p = q.find("Src");
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p, src);
  const HMat frame = q.globalMatrix(p);
  EXPECT_NE(frame.v2.y, 1.0) << "the primitive's frame is stretched";
  ASSERT_EQ(q.children(p).size(), 2u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    HNode* kid = q.find("Kid" + std::to_string(i));
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(q.parent(kid), p);
    ExpectMat(q.globalMatrix(kid), kidWorld[i]);
  }
}

TEST_F(FitReplace, AdoptedChildrenKeepTheirOrderAndUndoPutsThemBackInIt) {
  ASSERT_TRUE(host_.selectTool(PluginId_PrimitiveFit));
  host::SceneQuery q(host_);
  host::Panel panel(host_);
  const char* const names[] = {"C1", "C2", "C3"};
  const std::vector<std::string> inOrder{"C1", "C2", "C3"};
  const auto namesUnder = [&](HNode* parent) {
    std::vector<std::string> out;
    for (HNode* kid : q.children(parent)) out.push_back(q.name(kid));
    return out;
  };
  for (bool stretch : {false, true}) {
    SCOPED_TRACE(stretch ? "stretched" : "unstretched");
    HNode* src = q.addObject(hostapi::HostObj_Cube, "Src");
    Cfg_SetVector(Node_GetSettings(src), 1100, {200, 100, 50});
    const HMat srcAt{{0, 50, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Obj_SetGlobalMatrix(src, &srcAt);
    HMat kidWorld[3];
    HNode* pred = nullptr;
    for (int i = 0; i < 3; ++i) {
      HNode* kid = q.addObject(hostapi::HostObj_Null, names[i]);
      Node_Remove(kid);
      Doc_AddObject(doc_, kid, src, pred, 0);
      kidWorld[i] = {{10.0 * i, 5, -20}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
      Obj_SetGlobalMatrix(kid, &kidWorld[i]);
      pred = kid;
    }
    ASSERT_EQ(namesUnder(src), inOrder);
    q.select(src);
    HSettings* s = host_.toolSettings(PluginId_PrimitiveFit);
    Cfg_SetInt(s, 2518, 2506);
    Cfg_SetBool(s, 2665, stretch);
    Cfg_SetBool(s, 2666, true);
    ASSERT_TRUE(panel.command(2520));
    ASSERT_TRUE(panel.command(2501));

    // The children under `parent`, in their order and in their world place.
    const auto expectChildrenIn = [&](HNode* parent) {
      EXPECT_EQ(namesUnder(parent), inOrder);
      for (int i = 0; i < 3; ++i) ExpectMat(q.globalMatrix(q.find(names[i])), kidWorld[i]);
    };
    HNode* p = q.find("Src");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p, src);
    {
      SCOPED_TRACE("the primitive adopts them in their order");
      expectChildrenIn(p);
    }
    // Undo: the source comes back with its children in their order.
    ASSERT_TRUE(q.undo());
    ASSERT_TRUE(q.undo());
    HNode* back = q.find("Src");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(q.type(back), hostapi::HostObj_Cube);
    // ... and in their old place, under a stretched primitive too, whose
    // frame is not the source's.
    expectChildrenIn(back);
    // Redo: the primitive takes them again, in order and in place.
    ASSERT_TRUE(q.redo());
    ASSERT_TRUE(q.redo());
    HNode* again = q.find("Src");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(q.type(again), hostapi::HostObj_Cube);
    expectChildrenIn(again);
    ASSERT_TRUE(q.undo());
    ASSERT_TRUE(q.undo());
    back = q.find("Src");
    ASSERT_NE(back, nullptr);
    HNode* gone = back;
    Node_Remove(gone);
    Node_FreeAndClear(&gone);
  }
}

}  // namespace
