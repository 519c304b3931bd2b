// Win_LastInputEvent inside a host drag loop: at every pass it reports the
// mouse where the drag has moved it, the button held and the qualifiers; a
// device other than the mouse answers false.
#include <vector>

#include "host/events.h"
#include "hostapi/ids.h"
#include "session.h"
#include "support/host_fixture.h"
#include "support/testplug.h"

namespace {

struct EventSeen {
  double x = 0, y = 0;
  int32_t button = -1;
  int32_t qualifiers = -1;
};

/// A drag tool that reads the last mouse event at every pass of its loop.
class EventReadingTool : public testplug::DragTool {
 public:
  // Starts a drag at the press position and loops while Win_PollMouseDrag answers 3. Each pass
  // pushes once onto each of the three vectors, so index i in all of them describes the same pass.
  bool OnToolMouse(HDoc*, HSettings*, HView*, HWindow* win, const HSettings* msg) override {
    const double x = Cfg_GetFloat(msg, hostapi::InputXKey, 0), y = Cfg_GetFloat(msg, hostapi::InputYKey, 0);
    Win_BeginMouseDrag(win, 61440, x, y, 3);
    double dx = 0, dy = 0;
    hostapi::Settings channels;
    while (Win_PollMouseDrag(win, &dx, &dy, channels.get()) == 3) {
      hostapi::Settings event;
      readAnswers.push_back(Win_LastInputEvent(win, hostapi::MouseDevice, event.get()));
      // The -1 fallbacks make a key the event lacks show up as -1 rather than as a plausible
      // coordinate or button.
      seen.push_back({Cfg_GetFloat(event.get(), hostapi::InputXKey, -1), Cfg_GetFloat(event.get(), hostapi::InputYKey, -1),
                      Cfg_GetInt(event.get(), hostapi::InputChannelKey, -1),
                      Cfg_GetInt(event.get(), hostapi::InputQualifierKey, -1)});
      hostapi::Settings keys;
      otherDeviceAnswers.push_back(Win_LastInputEvent(win, hostapi::KeyboardDevice, keys.get()));
    }
    // The end-of-drag answer is kept for the test, which expects 2.
    lastEnd = Win_EndMouseDrag(win);
    return true;
  }
  std::vector<EventSeen> seen;
  std::vector<bool> readAnswers;
  std::vector<bool> otherDeviceAnswers;
};

class LastInputEventTest : public mvtest::HostFixture {
 protected:
  LastInputEventTest() {
    testplug::install();
    // Swaps the installed test plugin's tool for an EventReadingTool, freeing the old one first.
    // If no entry matches, tool_ stays null, which the test asserts.
    for (host::ToolEntry& t : host::state().tools) {
      if (t.info.pluginId != testplug::kToolId) continue;
      delete t.tool;
      tool_ = HOSTAPI_NEW EventReadingTool();
      t.tool = tool_;
    }
    EXPECT_TRUE(host_.selectTool(testplug::kToolId));
  }
  // Resets the session document and uninstalls the plugin before the base fixture tears the host
  // down.
  void TearDown() override {
    host::resetSessionDocument();
    testplug::uninstall();
    mvtest::HostFixture::TearDown();
  }

  EventReadingTool* tool_ = nullptr;
  host::Events events_{host_};
};

TEST_F(LastInputEventTest, EachPassOfADragReadsWhereTheMouseIsNow) {
  // Qualifiers are set before the press so every pass reports them, and are cleared at the end.
  events_.qualifiers(1);
  host::Gesture g;
  // From the press at (10,10): by(5,0) gives (15,10), by(0,0) stays at (15,10) and to(20,30) lands
  // there, hence the three expected rows.
  g.steps = {host::GestureStep::by(5, 0), host::GestureStep::by(0, 0), host::GestureStep::to(20, 30)};
  ASSERT_NE(tool_, nullptr);
  EXPECT_TRUE(events_.press(10, 10, g));
  ASSERT_EQ(tool_->seen.size(), 3u);
  const EventSeen expected[] = {{15, 10, 1, 1}, {15, 10, 1, 1}, {20, 30, 1, 1}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(tool_->readAnswers[i]);
    EXPECT_EQ(tool_->seen[i].x, expected[i].x);
    EXPECT_EQ(tool_->seen[i].y, expected[i].y);
    EXPECT_EQ(tool_->seen[i].button, expected[i].button);
    EXPECT_EQ(tool_->seen[i].qualifiers, expected[i].qualifiers);
    EXPECT_FALSE(tool_->otherDeviceAnswers[i]) << "only the mouse has a last event";
  }
  EXPECT_EQ(tool_->lastEnd, 2);
  events_.qualifiers(0);
}

}  // namespace
