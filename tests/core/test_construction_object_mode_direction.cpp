// A construction plane made in the object edit modes takes its direction
// from the mean of the selected objects' Z axes: an unrotated object gives
// an upright plane (axis3 (0, 0, 1)), and two objects turned differently
// give the direction half way between theirs. A sum of rotation angles read
// as a direction would lay the plane on its side.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/dialogs.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/selections.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"
#include "support/settings_support.h"

namespace {

struct Turned {
  double heading;  ///< turn about the world's Y axis
  HVec3 at;
};

struct DirectionCase {
  const char* name;
  int32_t editMode;
  std::vector<Turned> objects;
  double wantHeading;  ///< axis3 is the Z axis of this turn
  HVec3 wantAt;
};

TEST(ConstructionObjectModes, ThePlaneFollowsTheMeanZAxisOfTheSelectedObjects) {
  const DirectionCase cases[] = {
      {"one unrotated object: upright", 1, {{0.0, {0, 0, 0}}}, 0.0, {0, 0, 0}},
      {"two objects turned 0.3 and 0.9", 1, {{0.3, {10, 0, 0}}, {0.9, {30, 20, 0}}}, 0.6, {20, 10, 0}},
      {"the other object mode", 11, {{-0.2, {0, 0, 0}}, {1.0, {0, 0, 40}}}, 0.4, {0, 0, 20}},
  };
  for (const DirectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    mvtest::TempPrefs prefs;
    mvtest::LoadedWithPrefs module(prefs);
    ASSERT_TRUE(module.loaded());
    host::Host& h = module.h;
    ASSERT_TRUE(h.selectTool(PluginId_Cube));
    host::SceneQuery q(h);
    host::selections::setEditMode(h, c.editMode);
    for (size_t i = 0; i < c.objects.size(); ++i) {
      HNode* o = q.addObject(hostapi::HostObj_Cube, "Box" + std::to_string(i));
      HMat m = Math_AxisYRotation(c.objects[i].heading);
      m.off = c.objects[i].at;
      Obj_SetGlobalMatrix(o, &m);
      if (i == 0) {
        q.select(o);
      } else {
        Node_SetBits(o, 2);
      }
    }
    host::Dialogs dialogs(h);
    dialogs.queueModal({host::ModalAction::set(2109, std::string("P")), host::ModalAction::press(2110)});
    host::Panel panel(h);
    EXPECT_TRUE(panel.command(2108));
    HNode* plane = Cfg_ReadLinkedObject(h.toolSettings(PluginId_Cube), ToolPlaneObject, h.document());
    ASSERT_NE(plane, nullptr);
    const HMat m = q.globalMatrix(plane);
    const HVec3 want = Math_AxisYRotation(c.wantHeading).v3;
    EXPECT_NEAR(m.v3.x, want.x, 1e-9);
    EXPECT_NEAR(m.v3.y, want.y, 1e-9);
    EXPECT_NEAR(m.v3.z, want.z, 1e-9);
    EXPECT_NEAR(m.off.x, c.wantAt.x, 1e-9);
    EXPECT_NEAR(m.off.y, c.wantAt.y, 1e-9);
    EXPECT_NEAR(m.off.z, c.wantAt.z, 1e-9);
    h.deselectTool();
  }
}

}  // namespace
