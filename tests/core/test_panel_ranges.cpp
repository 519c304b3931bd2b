// The module's table of the panels' ranges against the descriptions as the
// host reads them for the panel: the same bounds and the same choices for
// every number setting of the free polygon's panel (the common rows
// included), and the same snap radius range in every tool's panel, since
// the radius reaches each tool through the host's snap settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <variant>
#include <string>
#include <vector>

#include "core.h"
#include "core/mvids.h"
#include "core/mvpanelranges.h"
#include "files/resources.h"

namespace {

const std::string kPluginRes = std::string(MV_PLUGIN_DIR) + "/res";

std::set<int32_t> ChoicesOf(const host::DescParam& p) {
  std::set<int32_t> out;
  if (const host::Value* v = p.settings.find(host::desckey::Cycle))
    if (const auto* c = std::get_if<host::ContainerPtr>(v); c && *c)
      for (const auto& [value, label] : (*c)->entries) out.insert(value);
  return out;
}

void ExpectSameRange(const host::DescParam& p) {
  SCOPED_TRACE(p.id);
  const PanelRange* r = PanelRangeOf(p.id);
  const host::Value* min = p.settings.find(host::desckey::Min);
  const host::Value* max = p.settings.find(host::desckey::Max);
  const std::set<int32_t> choices = ChoicesOf(p);
  if (min == nullptr && max == nullptr && choices.empty()) {
    EXPECT_EQ(r, nullptr) << "a setting the panel does not bound";
    return;
  }
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->hasMin, min != nullptr);
  EXPECT_EQ(r->hasMax, max != nullptr);
  if (min) {
    EXPECT_EQ(r->min, p.settings.getFloat(host::desckey::Min, std::nan("")));
  }
  if (max) {
    EXPECT_EQ(r->max, p.settings.getFloat(host::desckey::Max, std::nan("")));
  }
  EXPECT_EQ(std::set<int32_t>(r->choices.begin(), r->choices.end()), choices);
}

TEST(PanelRanges, TheTableHoldsTheFreePolygonPanelsBoundsAndChoices) {
  host::Resources res;
  std::string error;
  ASSERT_TRUE(host::loadResources(kPluginRes, res, &error)) << error;
  ASSERT_TRUE(res.descriptions.count("mvfreepoly"));
  int numbers = 0;
  for (const host::DescParam& p : res.descriptions.at("mvfreepoly")) {
    const std::string type = p.settings.getText(host::desckey::Type);
    if (type != "int" && type != "real") continue;
    ++numbers;
    ExpectSameRange(p);
  }
  EXPECT_GT(numbers, 0);
}

TEST(PanelRanges, EveryToolsPanelGivesTheSnapRadiusTheTablesRange) {
  host::Resources res;
  ASSERT_TRUE(host::loadResources(kPluginRes, res, nullptr));
  for (const auto& [symbol, params] : res.descriptions) {
    SCOPED_TRACE(symbol);
    for (const host::DescParam& p : params)
      if (p.id == ToolSnapRadius) ExpectSameRange(p);
  }
}

// The clamps themselves: the nearest value the panel takes, whole numbers
// truncated first and kept within 32 bits, a value that is not a number
// taken as the lowest.
TEST(PanelRanges, ValuesAreTakenAsTheNearestInsideTheRange) {
  const struct {
    int32_t id;
    double v;
    int32_t want;
  } ints[] = {
      {ToolSnapRadius, 0, 1},          {ToolSnapRadius, 101, 100},   {ToolSnapRadius, 2147483647, 100},
      {ToolSnapRadius, -1e300, 1},     {ToolSnapRadius, 99.9, 99},   {ToolSnapRadius, std::nan(""), 1},
      {ArcSubdivision, 1e9, 1000},     {ArcSubdivision, 2.5, 2},     {4711, 1e300, 2147483647},
      {4711, -1e300, -2147483647 - 1}, {4711, -2.5, -2},
  };
  for (const auto& r : ints) EXPECT_EQ(IntInPanelRange(r.id, r.v), r.want) << r.id << " " << r.v;
  EXPECT_EQ(SnapRadiusFromHost(2e6), 100);
  EXPECT_EQ(SnapRadiusFromHost(0), 1);
  EXPECT_EQ(SnapRadiusFromHost(std::nan("")), 0) << "no radius to give: off";
  EXPECT_EQ(RealInPanelRange(StripWidth, -5), 0.0);
  EXPECT_EQ(RealInPanelRange(StripWidth, 1e300), 1e300);
  EXPECT_EQ(RealInPanelRange(OffsetX, -1e300), -1e300);
  EXPECT_TRUE(PanelTakes(PolygonMode, PolygonModeOutline));
  EXPECT_FALSE(PanelTakes(PolygonMode, 2147483647));
  EXPECT_FALSE(PanelTakes(ToolSnapRadius, 0));
  EXPECT_TRUE(PanelTakes(4711, -7));
}

}  // namespace
