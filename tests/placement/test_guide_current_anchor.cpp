// The guide tool's current anchor: none (0) from construction, through the
// defaults sequence, until message 17 first selects a toggle. The first
// selection therefore takes the first toggle that is on in the guide's
// index order (6254, 6255, 6256, 6257, 6262, 6258, 6259, 6260, 6261).
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "host/host.h"
#include "host/panel.h"
#include "hostapi/calls.h"
#include "core/mvids.h"
#include "support/settings_support.h"

namespace {

constexpr int32_t kAnchors[] = {6254, 6255, 6256, 6257, GuideAnchorCentre, 6258, 6259, 6260, 6261};

class GuideAnchor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module_.loaded());
    ASSERT_TRUE(h_.selectTool(PluginId_Guide));
    settings_ = h_.toolSettings(PluginId_Guide);
    // The preset group shows for a plane guide in centre drag with the
    // preset size; written directly, so no message 17 runs yet.
    Cfg_SetInt(settings_, GuideKind, GuideKindPlane);
    Cfg_SetInt(settings_, ToolDragMode, DragModeCenter);
    Cfg_SetBool(settings_, ToolPresetSize, true);
    panel_.build();
  }
  void TearDown() override { h_.deselectTool(); }

  int32_t current() { return mvtest::StateOf(mvtest::DragTool(h_, PluginId_Guide)).CurrentAnchor; }
  std::vector<int32_t> on() {
    std::vector<int32_t> out;
    for (int32_t id : kAnchors)
      if (Cfg_GetBool(settings_, id, false)) out.push_back(id);
    return out;
  }

  mvtest::TempPrefs prefs_;
  mvtest::LoadedWithPrefs module_{prefs_};
  host::Host& h_ = module_.h;
  host::Panel panel_{h_};
  HSettings* settings_ = nullptr;
};

TEST_F(GuideAnchor, NoneIsCurrentAfterTheDefaultsAreLoaded) {
  EXPECT_EQ(current(), 0);
  EXPECT_EQ(on(), std::vector<int32_t>{GuideAnchorCentre}) << "the factory anchor is on all the same";
}

struct FirstChoice {
  const char* name;
  int32_t chosen;    ///< switched on beside the centre as the first panel change
  int32_t selected;  ///< the one toggle on afterwards
};

/// A case by its name in test output.
void PrintTo(const FirstChoice& c, std::ostream* os) { *os << c.name; }

class GuideFirstAnchor : public GuideAnchor, public ::testing::WithParamInterface<FirstChoice> {};

TEST_P(GuideFirstAnchor, TheFirstSelectionTakesTheFirstToggleOnInIndexOrder) {
  const FirstChoice& c = GetParam();
  ASSERT_TRUE(panel_.set(c.chosen, true)) << panel_.lastRefusal();
  EXPECT_EQ(on(), std::vector<int32_t>{c.selected});
  EXPECT_EQ(current(), c.selected);
  // Once an anchor is current, the toggle switched on wins wherever it is.
  ASSERT_TRUE(panel_.set(6260, true)) << panel_.lastRefusal();
  EXPECT_EQ(on(), std::vector<int32_t>{6260});
  EXPECT_EQ(current(), 6260);
}

// A toggle before the centre in index order wins; one after it loses to the
// centre, which nothing had made current yet.
INSTANTIATE_TEST_SUITE_P(BeforeAndAfterTheCentre, GuideFirstAnchor,
                         ::testing::Values(FirstChoice{"BeforeTheCentre", 6254, 6254},
                                           FirstChoice{"AfterTheCentre", 6258, GuideAnchorCentre}),
                         [](const ::testing::TestParamInfo<FirstChoice>& param) { return param.param.name; });

TEST_F(GuideAnchor, AnyEarlierPanelChangeMakesTheCentreCurrent) {
  ASSERT_TRUE(panel_.set(GuideWidth, 300.0)) << panel_.lastRefusal();
  EXPECT_EQ(current(), GuideAnchorCentre);
  ASSERT_TRUE(panel_.set(6258, true)) << panel_.lastRefusal();
  EXPECT_EQ(on(), std::vector<int32_t>{6258});
  EXPECT_EQ(current(), 6258);
}

}  // namespace
