// The instance tool's reference link, end to end through the panel: only a
// write that links an object of the document prepares a new measurement;
// emptying the link keeps the sizes measured last.
#include <gtest/gtest.h>

#include <string>

#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"
#include "placement/mvinstance.h"
#include "support/solid_road.h"

namespace {

using mvtest::ExpectVec;

class InstanceReferenceLink : public mvtest::SolidToolRoad {
 protected:
  /// A polygon box of the given size, centred on its axis.
  HNode* addBox(const std::string& name, HVec3 size) {
    HNode* o = query_.addObject(hostapi::HostObj_Polygon, name);
    const HVec3 h{size.x / 2, size.y / 2, size.z / 2};
    host::views::setPolygonObject(o,
                                  {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                                   {-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}},
                                  {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
    return o;
  }
  MVinstance* tool() { return static_cast<MVinstance*>(host_.tool(PluginId_Instance)); }
  HVec3 sizes() {
    return {Cfg_GetFloat(settings(), InstanceSizeX, -1), Cfg_GetFloat(settings(), InstanceSizeY, -1),
            Cfg_GetFloat(settings(), InstanceSizeZ, -1)};
  }

  host::Panel panel_{host_};
  host::SceneQuery query_{host_};
};

TEST_F(InstanceReferenceLink, OnlyAWriteThatLinksAnObjectPreparesANewMeasurement) {
  HNode* first = addBox("First", {200, 100, 50});
  HNode* second = addBox("Second", {40, 30, 20});
  select(PluginId_Instance, DragModeFree, ClickModeShort);

  ASSERT_TRUE(panel_.setLink(InstanceReferenceObject, first)) << panel_.lastRefusal();
  ASSERT_TRUE(tool()->ReferenceMeasured());
  ExpectVec(sizes(), {200, 100, 50});

  // Emptying the link: the sizes and the measurement stay.
  ASSERT_TRUE(panel_.setLink(InstanceReferenceObject, nullptr)) << panel_.lastRefusal();
  EXPECT_EQ(Cfg_ReadLinkedObject(settings(), InstanceReferenceObject, doc_), nullptr);
  ExpectVec(sizes(), {200, 100, 50});
  EXPECT_TRUE(tool()->ReferenceMeasured());
  ExpectVec(ToHost(tool()->ReferenceSize()), {200, 100, 50});

  // Linking another object: measured anew, whatever was linked before.
  ASSERT_TRUE(panel_.setLink(InstanceReferenceObject, second)) << panel_.lastRefusal();
  EXPECT_TRUE(tool()->ReferenceMeasured());
  ExpectVec(sizes(), {40, 30, 20});
  ExpectVec(ToHost(tool()->ReferenceSize()), {40, 30, 20});
}

TEST_F(InstanceReferenceLink, AWriteOfTheLinkPreparesBeforeTheMeasuringMessage) {
  HNode* box = addBox("Box", {200, 100, 50});
  select(PluginId_Instance, DragModeFree, ClickModeShort);
  Cfg_SetFloat(settings(), InstanceSizeX, 7);
  Cfg_SetFloat(settings(), InstanceSizeY, 8);
  Cfg_SetFloat(settings(), InstanceSizeZ, 9);
  const hostapi::DescId id(InstanceReferenceObject);
  const struct {
    const char* name;
    HNode* linked;
    bool prepares;
  } cases[] = {{"a link to an object of the document", box, true}, {"an empty link", nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Cfg_SetFloat(settings(), InstanceSizeX, 7);
    hostapi::Variant v;
    Var_SetLink(v.get(), c.linked);
    int32_t flags = ParamFlagsUserChange;
    tool()->WriteToolParameter(doc_, settings(), id.get(), v.get(), flags);
    EXPECT_EQ(Cfg_GetFloat(settings(), InstanceSizeX, -1), c.prepares ? 0.0 : 7.0);
  }
}

// With no reference the instance refuses every press; a press refused
// that way still takes its own pixel as a hover there would, so that a
// press alone leaves the view showing what a hover at its pixel and that
// press leave: the idle point under the press, not under the last hover.
TEST_F(InstanceReferenceLink, APressRefusedForWantOfAReferenceShowsWhatAHoverAtItsPixelShows) {
  std::string shown[2];
  for (const bool hovered : {false, true}) {
    SCOPED_TRACE(hovered ? "hover and press" : "press alone");
    select(PluginId_Instance, DragModeFree, ClickModeShort);
    events_.hover(300, 120);
    if (hovered) events_.hover(420, 380);
    EXPECT_FALSE(events_.press(420, 380)) << "no reference: the press is refused";
    host::Events(host_).redraw(2);
    shown[hovered] = host::views::drawListJson(host_.activeView());
    host_.deselectTool();
  }
  EXPECT_EQ(shown[0], shown[1]);
}

// A null yields no snapshot, so no preview can be drawn of it and the
// sequence ends at the hover that would show one. The press at that pixel
// then starts a new one there, with or without a draw between the hover and
// itself, and alone.
TEST_F(InstanceReferenceLink, AReferenceWithoutASnapshotEndsTheSequenceAtItsHoverWhateverIsDrawnBeforeThePress) {
  HNode* null = query_.addObject(hostapi::HostObj_Null, "Empty");
  const HVec3 a{-200, 0, -100};
  const HVec3 b{150, 0, 120};
  enum Way { HoverAndPress, HoverDrawAndPress, PressAlone };
  std::string shown[3];
  for (const Way way : {HoverAndPress, HoverDrawAndPress, PressAlone}) {
    SCOPED_TRACE(way == HoverAndPress ? "hover and press" : way == HoverDrawAndPress ? "hover, draw, press" : "press alone");
    select(PluginId_Instance, DragModeFree, ClickModeShort);
    if (!panel_.setLink(InstanceReferenceObject, null)) {
      ADD_FAILURE() << "the panel refused the null as the reference: " << panel_.lastRefusal();
      host_.deselectTool();
      continue;
    }
    EXPECT_FALSE(tool()->ReferenceMeasured());
    click(a);
    EXPECT_EQ(tool()->State().ClickState, ClickFirstPointTaken);
    const HVec3 sb = screen(b);
    if (way != PressAlone) events_.hover(sb.x, sb.y);
    if (way == HoverDrawAndPress) host::Events(host_).redraw(2);
    events_.press(sb.x, sb.y);
    EXPECT_EQ(tool()->State().ClickState, ClickFirstPointTaken) << "a new sequence from the press";
    ExpectVec(ToHost(tool()->State().BasePoint), b, 1e-6);
    host::Events(host_).redraw(2);
    shown[way] = host::views::drawListJson(host_.activeView());
    host_.deselectTool();
  }
  EXPECT_EQ(shown[HoverDrawAndPress], shown[HoverAndPress]);
  EXPECT_EQ(shown[PressAlone], shown[HoverAndPress]);
}

}  // namespace
