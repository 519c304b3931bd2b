// The height popup while the host has no document: every command of the
// popup ("Set", a typed height, closing it) is refused or harmless, no
// host call gets a null handle (the host records one as an error, which
// fails the test), nothing is made, and the height stage waits as it was:
// once the document is back, "Set" (or the height click, when the popup was
// closed) makes the shape and the work plane's snapping comes back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/mvids.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "support/solid_road.h"

namespace {

/// What the user does in the popup while there is no document.
enum class Action {
  Set,             ///< presses "Set", nothing typed
  SetTypedBefore,  ///< typed a height with the document there, presses "Set"
  TypeThenSet,     ///< types a height, then presses "Set"
  Type,            ///< types a height only
  Close,           ///< closes the popup
};

const char* Name(Action a) {
  switch (a) {
    case Action::Set: return "Set";
    case Action::SetTypedBefore: return "Set after a height typed with the document";
    case Action::TypeThenSet: return "a typed height, then Set";
    case Action::Type: return "a typed height";
    case Action::Close: return "close";
  }
  return "";
}

struct Solid {
  const char* name;
  int32_t tool;
  int32_t type;
  int32_t dragMode;
};

/// One tool of each height-dialog policy; the cone, cylinder, tube,
/// capsule, oil tank and torus read the drag mode from the tool's settings
/// for a typed height. The torus sizes its pipe from a typed height in the
/// centre drag and stretches in the free one, the capsule clamps its radius
/// to half the height, the oil tank's centre drag has its own height stage,
/// and the sphere always stretches (its centre drag has no height stage).
constexpr Solid kSolids[] = {
    {"cube", PluginId_Cube, hostapi::HostObj_Cube, DragModeFree},
    {"cone, free", PluginId_Cone, hostapi::HostObj_Cone, DragModeFree},
    {"cylinder, centre", PluginId_Cylinder, hostapi::HostObj_Cylinder, DragModeCenter},
    {"tube, free", PluginId_Tube, hostapi::HostObj_Tube, DragModeFree},
    {"pyramid", PluginId_Pyramid, hostapi::HostObj_Pyramid, DragModeFree},
    {"platonic", PluginId_Platonic, hostapi::HostObj_Platonic, DragModeFree},
    {"torus, free", PluginId_Torus, hostapi::HostObj_Torus, DragModeFree},
    {"torus, centre", PluginId_Torus, hostapi::HostObj_Torus, DragModeCenter},
    {"capsule, free", PluginId_Capsule, hostapi::HostObj_Capsule, DragModeFree},
    {"capsule, centre", PluginId_Capsule, hostapi::HostObj_Capsule, DragModeCenter},
    {"oil tank, free", PluginId_OilTank, hostapi::HostObj_OilTank, DragModeFree},
    {"oil tank, centre", PluginId_OilTank, hostapi::HostObj_OilTank, DragModeCenter},
    {"sphere, free", PluginId_Sphere, hostapi::HostObj_Sphere, DragModeFree},
};

class HeightPopupWithoutDocument : public mvtest::SolidToolRoad {};

TEST_F(HeightPopupWithoutDocument, NothingIsMadeAndTheStageWaitsForTheDocument) {
  for (const Solid& s : kSolids) {
    for (Action a : {Action::Set, Action::SetTypedBefore, Action::TypeThenSet, Action::Type, Action::Close}) {
      SCOPED_TRACE(std::string(s.name) + ", " + Name(a));
      host_.deselectTool();
      events_.qualifiers(0);
      clearScene();
      Snap_SwitchMode(true, doc_, hostapi::SnapMode_Workplane);
      select(s.tool, s.dragMode, ClickModeShort);
      Cfg_SetBool(settings(), ToolSnapEnable, false);
      const HVec3 extent = s.dragMode == DragModeFree ? HVec3{100, 0, 50} : HVec3{50, 0, 0};
      click(s.dragMode == DragModeFree ? HVec3{-100, 0, -50} : HVec3{0, 0, 0});
      click(extent);
      ASSERT_EQ(state().ClickState, ClickFootprintTaken);
      // The height qualifier held: the hover opens the popup.
      events_.qualifiers(QualifierHeightDialog);
      hover({extent.x, 60, extent.z});
      ASSERT_TRUE(dialogs_.shown(s.tool).has_value());
      if (a == Action::SetTypedBefore) {
        ASSERT_TRUE(dialogs_.set(HeightValueField, 150.0));
      }

      host_.setDocumentless(true);
      if (a == Action::TypeThenSet || a == Action::Type) {
        ASSERT_TRUE(dialogs_.set(HeightValueField, 150.0));
      }
      if (a == Action::Close) {
        EXPECT_TRUE(dialogs_.close(s.tool));
      } else if (a != Action::Type) {
        ASSERT_TRUE(dialogs_.press(HeightSetButton));
      }
      host_.setDocumentless(false);
      for (const std::string& e : host_.takeErrors()) ADD_FAILURE() << "host error: " << e;

      EXPECT_TRUE(ofType(s.type).empty()) << "nothing made without a document";
      EXPECT_EQ(state().ClickState, ClickFootprintTaken) << "the height stage waits";
      EXPECT_EQ(dialogs_.shown(s.tool).has_value(), a != Action::Close) << "the popup as it was";

      // The document back: the stage ends as it would have.
      if (a == Action::Close) {
        events_.qualifiers(0);
        click({extent.x, 60, extent.z});
      } else {
        ASSERT_TRUE(dialogs_.press(HeightSetButton));
        events_.qualifiers(0);
      }
      EXPECT_EQ(ofType(s.type).size(), 1u) << "made once the document is back";
      EXPECT_EQ(state().ClickState, ClickIdle);
      EXPECT_TRUE(Snap_ModeIsOn(doc_, hostapi::SnapMode_Workplane)) << "the work plane's snapping is back";
    }
  }
}

}  // namespace
