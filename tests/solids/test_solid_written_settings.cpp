// The tool settings each solid writes into the primitive it makes: every
// one set to a value no other setting of the tool holds, then read back
// from the object a free drag created. A parameter read from the wrong
// setting (a neighbour, the mirror flag, an anchor toggle) shows as another
// value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"
#include "support/solid_road.h"

namespace {

using mvtest::BoolParam;
using mvtest::BoolSetting;
using mvtest::IntParam;
using mvtest::IntSetting;
using mvtest::ObjectParam;
using mvtest::RealParam;
using mvtest::RealSetting;
using mvtest::ToolSetting;

/// The tools' own settings lie in this range. Every one the row does not
/// write is set to 0 (false), which no row's value is: a parameter taken
/// from any of them, or from a setting the container lacks, reads 0.
constexpr int32_t kOwnFirst = 3100;
constexpr int32_t kOwnEnd = 3250;

struct WrittenRow {
  const char* name;
  int32_t tool;
  int32_t type;
  std::vector<ToolSetting> settings;
  std::vector<ObjectParam> params;
};

const std::vector<WrittenRow>& Rows() {
  static const std::vector<WrittenRow> rows = {
      {"cube", PluginId_Cube, hostapi::HostObj_Cube,
       {IntSetting(3115, 2), IntSetting(3116, 3), IntSetting(3117, 4)},
       {IntParam(Cube_SegmentsX, 2), IntParam(Cube_SegmentsY, 3), IntParam(Cube_SegmentsZ, 4)}},
      {"cone", PluginId_Cone, hostapi::HostObj_Cone,
       {RealSetting(3134, 12.5), IntSetting(3135, 5), IntSetting(3136, 17), BoolSetting(3137, true)},
       {RealParam(Cone_TopRadius, 12.5), IntParam(Cone_HeightSegments, 5), IntParam(Cone_RotationSegments, 17),
        BoolParam(Cone_Caps, true)}},
      {"cylinder", PluginId_Cylinder, hostapi::HostObj_Cylinder,
       {IntSetting(3134, 3), IntSetting(3135, 19), BoolSetting(3136, true)},
       {IntParam(Cylinder_HeightSegments, 3), IntParam(Cylinder_RotationSegments, 19),
        BoolParam(Cylinder_Caps, true)}},
      {"sphere", PluginId_Sphere, hostapi::HostObj_Sphere,
       {IntSetting(3213, 3217), IntSetting(3220, 30)},
       {IntParam(Sphere_Type, 3), IntParam(Sphere_Segments, 30)}},
      {"torus", PluginId_Torus, hostapi::HostObj_Torus,
       {IntSetting(3224, 31), IntSetting(3225, 7)},
       {IntParam(Torus_SegmentsA, 31), IntParam(Torus_SegmentsB, 7)}},
      {"tube", PluginId_Tube, hostapi::HostObj_Tube,
       {IntSetting(3236, 16), IntSetting(3237, 2), IntSetting(3238, 3)},
       {IntParam(Tube_Segments3, 16), IntParam(Tube_Segments2, 2), IntParam(Tube_Segments1, 3)}},
      {"capsule", PluginId_Capsule, hostapi::HostObj_Capsule,
       {IntSetting(3124, 5), IntSetting(3125, 6), IntSetting(3126, 28)},
       {IntParam(Capsule_Segments1, 5), IntParam(Capsule_Segments2, 6), IntParam(Capsule_Segments3, 28)}},
      {"oil tank", PluginId_OilTank, hostapi::HostObj_OilTank,
       {IntSetting(3165, 2), IntSetting(3166, 9), IntSetting(3167, 26)},
       {IntParam(OilTank_Segments1, 2), IntParam(OilTank_Segments2, 9), IntParam(OilTank_Segments3, 26)}},
      {"pyramid", PluginId_Pyramid, hostapi::HostObj_Pyramid,
       {IntSetting(3196, 4)},
       {IntParam(Pyramid_Segments, 4)}},
      {"platonic", PluginId_Platonic, hostapi::HostObj_Platonic,
       {IntSetting(3191, 3), IntSetting(3183, 3187)},
       {IntParam(Platonic_Segments, 3), IntParam(Platonic_Type, 3)}},
  };
  return rows;
}

class WrittenSettings : public mvtest::SolidToolRoad {};

TEST_F(WrittenSettings, EachSettingTheSolidWritesComesBackFromTheCreatedObject) {
  for (const WrittenRow& r : Rows()) {
    SCOPED_TRACE(r.name);
    host_.deselectTool();
    select(r.tool, DragModeFree, ClickModeShort);
    for (int32_t id = kOwnFirst; id < kOwnEnd; ++id) {
      const bool written = std::any_of(r.settings.begin(), r.settings.end(),
                                       [id](const ToolSetting& s) { return s.id == id; });
      if (!written) Cfg_SetInt(settings(), id, 0);
    }
    apply(r.settings);
    clickOnEmptyScene(r.type, {{-100, 0, -50}, {100, 0, 50}, {100, 80, 50}});
    HNode* made = only(r.type);
    ASSERT_NE(made, nullptr);
    mvtest::ExpectParams(made, r.params);
  }
}

}  // namespace
