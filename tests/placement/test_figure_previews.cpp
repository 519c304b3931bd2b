// The figure tool end to end in the stand-in host: its two previews drawn
// from every polygon object of the figure the host makes, the preset's
// footprint measured on the whole figure, the description builder's
// document and snap-settings step, and the world-plane button.
//
// The host's figure generator may make the figure as one object or as a
// hierarchy of parts. To hold the figure tool to the hierarchy case
// whatever the generator does, FigureOfParts puts a generator in front of
// the host's for the length of a test: it hangs the host's figure under a
// small box at its middle, a tenth of the figure's width, so that the box
// alone is not the figure.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "support/figure_bounds.h"
#include "support/solid_road.h"

namespace {

using host::views::DrawEntry;
using mvtest::ExpectVec;

constexpr double kTol = 1e-6;
constexpr double kHeadSide = 20.0;

/// The host's own figure generator, while FigureOfParts stands in front of it.
const HObjFns* g_hostObjects = nullptr;

/// The host's figure hung under a box of side kHeadSide at its origin;
/// every other primitive as the host makes it.
HNode* BuildFigureOfParts(HDoc* doc, int32_t type, const HSettings* s, double lod, int32_t flags, void* thread) {
  HNode* made = g_hostObjects->Obj_BuildPrimitiveMesh(doc, type, s, lod, flags, thread);
  if (type != hostapi::HostObj_Figure || made == nullptr) return made;
  hostapi::Settings cube;
  Cfg_SetVector(cube.get(), Cube_Size, {kHeadSide, kHeadSide, kHeadSide});
  HNode* head = g_hostObjects->Obj_BuildPrimitiveMesh(doc, hostapi::HostObj_Cube, cube.get(), lod, flags, thread);
  if (head == nullptr) return made;
  Node_InsertUnderLast(made, head);
  return head;
}

/// The generator above in the host's function table while it lives.
class FigureOfParts {
 public:
  explicit FigureOfParts(const host::Host& h) : table_(const_cast<HHostTable*>(h.table())), real_(table_->obj) {
    patched_ = *real_;
    patched_.Obj_BuildPrimitiveMesh = &BuildFigureOfParts;
    g_hostObjects = real_;
    table_->obj = &patched_;
  }
  ~FigureOfParts() {
    table_->obj = real_;
    g_hostObjects = nullptr;
  }
  FigureOfParts(const FigureOfParts&) = delete;
  FigureOfParts& operator=(const FigureOfParts&) = delete;

 private:
  HHostTable* table_;
  const HObjFns* real_;
  HObjFns patched_{};
};

using mvtest::FigureBounds;
using mvtest::HostFigureBounds;

/// How many polygon objects the host's own figure holds, root included.
int HostFigurePolygonObjects() {
  hostapi::Settings params;
  Cfg_SetFloat(params.get(), Figure_Height, 600);
  HNode* figure = Obj_BuildPrimitiveMesh(nullptr, hostapi::HostObj_Figure, params.get(), 1.0, 0, nullptr);
  const auto count = [](auto&& self, HNode* n) -> int {
    int c = 0;
    for (; n != nullptr; n = Node_Next(n))
      c += (Node_GetType(n) == hostapi::HostObj_Polygon ? 1 : 0) + self(self, Node_FirstChild(n));
    return c;
  };
  const int n = count(count, figure);
  Node_FreeAndClear(&figure);
  return n;
}

class FigurePreviews : public mvtest::SolidToolRoad {
 protected:
  void select(int32_t dragMode, bool preset) {
    SolidToolRoad::select(PluginId_Figure, dragMode, ClickModeShort, preset);
    Cfg_SetBool(settings(), ToolSnapEnable, false);
  }
  std::vector<DrawEntry> previews() {
    events_.redraw();
    return host::views::entries(view_, "polygonObject");
  }

  host::Panel panel_{host_};
};

TEST_F(FigurePreviews, TheDraggedFigureIsDrawnPartByPartHighlightedSeeThroughBySetting) {
  const int hostParts = HostFigurePolygonObjects();
  ASSERT_GE(hostParts, 1);
  const FigureOfParts parts(host_);
  for (bool seeThrough : {false, true}) {
    SCOPED_TRACE(seeThrough);
    select(DragModeFree, false);
    Cfg_SetBool(settings(), ToolPreviewSeeThrough, seeThrough);
    click({0, 0, 0});
    hover({305.1, 0, 52.5});
    const std::vector<DrawEntry> drawn = previews();
    ASSERT_EQ(drawn.size(), static_cast<size_t>(1 + hostParts)) << "the head and the whole figure beneath it";
    for (const DrawEntry& e : drawn) {
      ExpectVec(e.colour, {0.5, 1, 1});
      EXPECT_EQ(e.flags, seeThrough ? DrawPolygon_SeeThrough : DrawPolygon_Solid);
      EXPECT_EQ(e.params.at(2), 0) << "drawing parameter 2 is 0 while the preview draws";
    }
    events_.key(CancelKeyCode);
  }
}

TEST_F(FigurePreviews, ThePresetPreviewIsTheWholeFigureJoinedInGreen) {
  const FigureBounds b = HostFigureBounds(600);
  ASSERT_GT(b.half.x, kHeadSide) << "the figure is wider than the box it hangs under";
  const FigureOfParts parts(host_);
  for (bool seeThrough : {false, true}) {
    SCOPED_TRACE(seeThrough);
    select(DragModeCenter, true);
    Cfg_SetFloat(settings(), FigurePresetHeight, 600);
    Cfg_SetBool(settings(), ToolPreviewSeeThrough, seeThrough);
    hover({10, 0, 20});
    const std::vector<DrawEntry> drawn = previews();
    ASSERT_EQ(drawn.size(), 1u) << "the parts joined into one object";
    ExpectVec(drawn[0].colour, {0, 1, 0});
    EXPECT_EQ(drawn[0].flags, seeThrough ? DrawPolygon_SeeThrough : DrawPolygon_Solid);
    EXPECT_NEAR(drawn[0].boundsMax.x - drawn[0].boundsMin.x, 2 * b.half.x, kTol) << "the whole figure, not the box";
    EXPECT_NEAR(drawn[0].boundsMax.z - drawn[0].boundsMin.z, 2 * b.half.z, kTol);
    // Its origin half its height above the snapped point.
    EXPECT_NEAR((drawn[0].boundsMax.x + drawn[0].boundsMin.x) / 2, 10 + b.centre.x, kTol);
    EXPECT_NEAR((drawn[0].boundsMax.y + drawn[0].boundsMin.y) / 2, 300 + b.centre.y, kTol);
  }
}

TEST_F(FigurePreviews, TheAnchorShiftsByTheWholeFiguresFootprintInPreviewAndCreation) {
  const FigureBounds b = HostFigureBounds(600);
  const HVec3 half = b.half;
  const FigureOfParts parts(host_);
  select(DragModeCenter, true);
  Cfg_SetFloat(settings(), FigurePresetHeight, 600);
  // Anchor 3148: the figure moves by half its footprint along +x and -z.
  Cfg_SetBool(settings(), FigureAnchorCentre, false);
  Cfg_SetBool(settings(), 3148, true);
  hover({10, 0, 20});
  const std::vector<DrawEntry> drawn = previews();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_NEAR((drawn[0].boundsMax.x + drawn[0].boundsMin.x) / 2, 10 + half.x + b.centre.x, kTol);
  EXPECT_NEAR((drawn[0].boundsMax.z + drawn[0].boundsMin.z) / 2, 20 - half.z + b.centre.z, kTol);

  click({10, 0, 20});
  HNode* figure = only(hostapi::HostObj_Figure);
  ASSERT_NE(figure, nullptr);
  ExpectVec(Obj_GetGlobalMatrix(figure).off, {10 + half.x, 300, 20 - half.z});
}

TEST_F(FigurePreviews, TheDescriptionPullsTheHostSnapSettingsAndNeedsADocument) {
  select(DragModeFree, false);
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    // The host's vertex snapping changed behind the tool's back: the next
    // build shows it.
    Snap_SwitchMode(on, doc_, hostapi::SnapMode_Vertex);
    panel_.build();
    EXPECT_EQ(Cfg_GetBool(settings(), ToolSnapVertex, !on), on);
    EXPECT_NE(panel_.buildFlags() & DescFlagsLoaded, 0);
  }
  host_.setDocumentless(true);
  panel_.build();
  EXPECT_EQ(panel_.buildFlags() & (DescFlagsLoaded | DescFlagsAdjusted), 0) << "no document: no description";
  host_.setDocumentless(false);
}

TEST_F(FigurePreviews, TheWorldPlaneButtonOnlyRedrawsInTheFigureTool) {
  const struct {
    int32_t tool;
    int updates;
  } cases[] = {{PluginId_Figure, 0}, {PluginId_Instance, 1}, {PluginId_Cube, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    ASSERT_TRUE(host_.selectTool(c.tool));
    const int updates = host_.updateRequests();
    const int redraws = host_.redrawRequests();
    ASSERT_TRUE(panel_.command(ToolResetPlaneButton));
    EXPECT_EQ(host_.updateRequests() - updates, c.updates);
    EXPECT_GT(host_.redrawRequests(), redraws);
  }
}

}  // namespace
