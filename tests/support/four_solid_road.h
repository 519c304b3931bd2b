// The fixture of the special solid tests (capsule, oil tank, pyramid,
// platonic): their numbers, what each tool gives the objects it creates,
// and the solid road that checks those marks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "files/serfile.h"
#include "host/dialogs.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "session.h"
#include "support/example_support.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/solid_road.h"

namespace specialsolidroad {

namespace fs = std::filesystem;
using nlohmann::json;

// ----- The numbers the host, the files and the descriptions see -----------

constexpr int32_t kCapsule = 1023772;
constexpr int32_t kOilTank = 1023773;
constexpr int32_t kPyramid = 1023771;
constexpr int32_t kPlatonic = 1023774;

constexpr int32_t kCapsuleType = 5171;
constexpr int32_t kOilTankType = 5172;
constexpr int32_t kPyramidType = 5167;
constexpr int32_t kPlatonicType = 5161;

constexpr int32_t kHeightTagId = 1023823;
constexpr int32_t kSmoothingTag = 5612;
constexpr int32_t kFaceLockX = 4241;

// Identifiers of the tool description's gadgets and dialog fields, with a message and qualifier
// number, shared by the tests that drive the tools' panels.
constexpr int32_t kDragMode = 2007;
constexpr int32_t kDragCentre = 2008;
constexpr int32_t kDragFree = 2009;
constexpr int32_t kPresetSize = 2017;
constexpr int32_t kClickMode = 2049;
constexpr int32_t kClickShort = 2050;
constexpr int32_t kClickLong = 2051;
constexpr int32_t kAngleStep = 2091;
constexpr int32_t kLiveX = 2045, kLiveY = 2046, kLiveZ = 2047;
constexpr int32_t kHeightField = 2092;
constexpr int32_t kHeightSet = 2093;
constexpr int32_t kSetAsDefault = 2094;
constexpr int32_t kModeButton = 2104;
constexpr int32_t kQualifierHeightDialog = 4;
constexpr int32_t kMsgRefresh = 19;

// Host parameters of the primitives.
constexpr int32_t kCapRadius = 5200, kCapHeight = 5201, kCapSegs1 = 5202, kCapSegs2 = 5203, kCapSegs3 = 5204;
constexpr int32_t kOilRadius = 5100, kOilCap = 5101, kOilHeight = 5102, kOilSegs1 = 5103, kOilSegs2 = 5104,
                  kOilSegs3 = 5105;
constexpr int32_t kPyrSize = 1220, kPyrSegs = 1221;
constexpr int32_t kPlaRadius = 1120, kPlaSegs = 1121, kPlaKind = 1122;

// Tool settings.
constexpr int32_t kCapPresetR = 3111, kCapPresetH = 3112, kCapMirror = 3123, kCapPick = 3130, kCapAnchor = 3121;
constexpr int32_t kOilPresetR = 3151, kOilPresetH = 3152, kOilPresetCap = 3164, kOilMirror = 3163,
                  kOilPick = 3171, kOilAngle = 3170, kOilAnchor = 3161;
constexpr int32_t kPyrX = 3181, kPyrY = 3182, kPyrZ = 3183, kPyrMirror = 3194, kPyrPick = 3199,
                  kPyrAnchor = 3192;
// The platonic tool's settings are numbered in its own range, and some of its values equal other
// tools' setting numbers.
constexpr int32_t kPlaPresetR = 3171, kPlaKindSetting = 3183, kPlaMirror = 3182, kPlaAnchor = 3180;

// One tolerance for all four tools, taken from the shared solid road.
constexpr double kTol = mvtest::kRoadTolerance;

using host::Gesture;
using mvtest::Det;
using mvtest::ExpectVec;
using mvtest::Len;

using Setting = mvtest::ToolSetting;
// Shorter names for the mvtest setting and object parameter makers, which case tables call for
// each value.
constexpr auto Real = mvtest::RealSetting;
constexpr auto Int = mvtest::IntSetting;
constexpr auto Bool = mvtest::BoolSetting;

using Param = mvtest::ObjectParam;
constexpr auto P = mvtest::RealParam;
constexpr auto PInt = mvtest::IntParam;
constexpr auto PVec = mvtest::VectorParam;

/// What the four tools give every object they create, by tool.
struct ToolFacts {
  // The tool's plugin id, as passed to select() and matched by FactsOf.
  int32_t tool;
  // The host object type the tool creates.
  int32_t type;
  const char* name;  ///< the host's name, then "#"
  // Whether the object carries the host's smoothing tag.
  bool smoothingTag;
  // Whether the height tag's FaceLockX is stored as false; otherwise it must read true.
  bool faceLockXOff;
};
// In this table only the capsule and the oil tank get smoothing, and only the oil tank and the
// platonic turn FaceLockX off.
constexpr ToolFacts kFacts[] = {
    {kCapsule, kCapsuleType, "Capsule#", true, false},
    {kOilTank, kOilTankType, "Oil Tank#", true, true},
    {kPyramid, kPyramidType, "Pyramid#", false, false},
    {kPlatonic, kPlatonicType, "Platonic#", false, true},
};
// A linear search of kFacts by tool id.
inline const ToolFacts& FactsOf(int32_t tool) {
  for (const ToolFacts& f : kFacts)
    if (f.tool == tool) return f;
  // An id that is in no row falls back to the capsule's row, so its marks are checked against the
  // capsule's facts.
  return kFacts[0];
}

// ===== The fixture ==========================================================

class SpecialRoad : public mvtest::SolidToolRoad {
 protected:
  /// The tags and the name every special solid gets from its tool.
  void expectToolMarks(HNode* n, int32_t tool) {
    const ToolFacts& f = FactsOf(tool);
    // Checks the tag in both directions: a tag must be there when the row asks for one and absent
    // when it does not.
    EXPECT_EQ(Obj_FindTag(n, kSmoothingTag) != nullptr, f.smoothingTag) << "smoothing tag";
    HNode* tag = Obj_FindTag(n, kHeightTagId);
    // ASSERT returns from this method, so when the height tag is missing neither FaceLockX nor the
    // name is checked.
    ASSERT_NE(tag, nullptr) << "height tag";
    // The read defaults to true, so a tag that never stored FaceLockX passes for the tools whose
    // row leaves it on.
    EXPECT_EQ(Cfg_GetBool(Node_GetSettings(tag), kFaceLockX, true), !f.faceLockXOff) << "FaceLockX";
    hostapi::Text name;
    Node_GetName(n, name.get());
    // The name must match exactly, trailing "#" included, e.g. "Oil Tank#" for the oil tank.
    EXPECT_EQ(name.str(), f.name);
  }
};

}  // namespace specialsolidroad
