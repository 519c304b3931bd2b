// The event API and scheduling: gestures driving the host drag loop with
// redraws inside the polls, hover cursor info, keys and qualifiers, and the
// tag passes with deferred self-removal.
#include "host/events.h"
#include "host/scenequery.h"
#include "hostapi/ids.h"
#include "session.h"
#include "support/host_fixture.h"
#include "support/testplug.h"

namespace {

class EventsTest : public mvtest::HostFixture {
 protected:
  EventsTest() {
    tool_ = testplug::install();
    EXPECT_TRUE(host_.selectTool(testplug::kToolId));
  }
  void TearDown() override {
    // Module-side objects die while the table still reaches the host.
    host::resetSessionDocument();
    testplug::uninstall();
    mvtest::HostFixture::TearDown();
  }
  HNode* cubeWithTag(const char* name) {
    HNode* cube = Obj_New(hostapi::HostObj_Cube);
    hostapi::Text t(name);
    Node_SetName(cube, t.get());
    Doc_AddObject(host_.document(), cube, nullptr, last_, 0);  // tree order = creation order
    last_ = cube;
    HNode* tag = Tag_New(testplug::kTagId);
    EXPECT_NE(tag, nullptr);
    Obj_AttachTag(cube, tag, nullptr);
    return cube;
  }

  testplug::DragTool* tool_ = nullptr;
  HNode* last_ = nullptr;
  host::Events events_{host_};
};

TEST_F(EventsTest, DragLoopRedrawsInsideThePolls) {
  host::Gesture g;
  g.steps = {host::GestureStep::by(5, 0), host::GestureStep::by(0, 0), host::GestureStep::to(20, 30)};
  EXPECT_TRUE(events_.press(10, 10, g));
  EXPECT_EQ(tool_->path, (std::vector<std::pair<double, double>>{{15, 10}, {20, 30}}));
  // The redraw asked for at a step ran inside the next poll, before the tool saw the next delta.
  ASSERT_EQ(tool_->drawsSeenAtStep.size(), 2u);
  EXPECT_EQ(tool_->drawsSeenAtStep[0], 0);
  EXPECT_EQ(tool_->drawsSeenAtStep[1], 1);
  EXPECT_EQ(tool_->lastFlags, 2);
  EXPECT_EQ(tool_->lastEnd, 2);
  ASSERT_EQ(events_.drags().size(), 1u);
  const host::DragRecord& d = events_.drags()[0];
  EXPECT_EQ(d.button, 61440);
  EXPECT_EQ(d.flags, 3);
  EXPECT_EQ(d.polls, 4);  // three steps, then the answer 0
  EXPECT_EQ(d.redrawsInside, 2);
  EXPECT_EQ(d.endAnswer, 2);
}

TEST_F(EventsTest, PlainClickAndAbortedGesture) {
  EXPECT_TRUE(events_.press(1, 2));
  EXPECT_TRUE(tool_->path.empty());
  EXPECT_EQ(tool_->lastEnd, 2);
  host::Gesture g = host::Gesture::line(0, 0, 10, 0, 2);
  g.abort = true;
  events_.press(0, 0, g);
  EXPECT_EQ(tool_->lastEnd, 1);
  EXPECT_EQ(tool_->path.back(), (std::pair<double, double>{10, 0}));
}

TEST_F(EventsTest, DragOperationsOutsideALoopAreErrors) {
  HWindow* w = host::sessionWindowHandle();
  double dx = 0, dy = 0;
  EXPECT_EQ(Win_PollMouseDrag(w, &dx, &dy, nullptr), 0);
  EXPECT_EQ(host_.takeErrors().size(), 1u);
  // Outside a press, a drag has no gesture: it ends at once, released.
  Win_BeginMouseDrag(w, 61440, 0, 0, 3);
  EXPECT_EQ(Win_PollMouseDrag(w, &dx, &dy, nullptr), 0);
  EXPECT_EQ(Win_EndMouseDrag(w), 2);
}

TEST_F(EventsTest, HoverExposesCursorInfoAndSchedulesARedraw) {
  const int before = events_.redraws();
  host::HoverResult r = events_.hover(3, 4);
  EXPECT_TRUE(r.answer);
  EXPECT_EQ(r.status, "hovering");
  EXPECT_TRUE(r.hasCursor);
  EXPECT_EQ(r.cursor, 17);
  EXPECT_EQ(events_.redraws(), before + 1);
  host::HoverResult skipped = events_.hover(3, 4, true);
  EXPECT_EQ(skipped.status, "");
}

TEST_F(EventsTest, QualifiersReachSamplingAndTheLastEvent) {
  events_.qualifiers(4);
  hostapi::Settings s;
  EXPECT_TRUE(Sys_SampleInputChannel(hostapi::KeyboardDevice, hostapi::InputQualifierKey, s.get()));
  EXPECT_EQ(Cfg_GetInt(s.get(), hostapi::InputQualifierKey, -1), 4);
  events_.hover(7, 8);
  hostapi::Settings ev;
  EXPECT_TRUE(Win_LastInputEvent(host::sessionWindowHandle(), hostapi::FourCC("mous"), ev.get()));
  EXPECT_EQ(Cfg_GetInt(ev.get(), hostapi::InputQualifierKey, -1), 4);
  EXPECT_DOUBLE_EQ(Cfg_GetFloat(ev.get(), hostapi::InputXKey, 0), 7);
  EXPECT_TRUE(events_.key(61723));
  EXPECT_EQ(tool_->lastKey, 61723);
}

TEST_F(EventsTest, UpdatesRunTagsInPriorityOrderThenDraws) {
  HNode* a = cubeWithTag("A");
  HNode* b = cubeWithTag("B");
  // B's tag gets the lower priority element 2: it runs first.
  hostapi::DescId prio(hostapi::HostParam_TagPriority);
  hostapi::Variant v;
  HNode* tagB = Obj_FirstTag(b);
  ASSERT_TRUE(Node_ReadParam(tagB, prio.get(), v.get()));
  auto* priority = Var_GetCustomData(v.get(), hostapi::HostData_Priority);
  ASSERT_NE(priority, nullptr) << "the priority parameter reads as a priority";
  priority->element[2] = -5;
  Node_WriteParam(tagB, prio.get(), v.get(), 0);
  (void)a;
  Sys_PostUpdate(0);
  Sys_RedrawViews(1282, 0);
  events_.cycle();
  EXPECT_EQ(testplug::tagLog().events,
            (std::vector<std::string>{"execute B -5", "execute A 0", "draw A", "draw B"}));
  EXPECT_EQ(events_.executions(), 1);
  events_.cycle();  // nothing pending: nothing runs
  EXPECT_EQ(events_.executions(), 1);
}

TEST_F(EventsTest, TagFreeingItselfWhileExecutingIsDeferred) {
  HNode* cube = cubeWithTag("Gone");
  testplug::tagLog().selfFreeOn = "Gone";
  events_.execute();
  EXPECT_EQ(testplug::tagLog().events,
            (std::vector<std::string>{"execute Gone 0", "slot cleared", "destroyed"}));
  EXPECT_FALSE(testplug::tagLog().destroyedInsideCall);
  EXPECT_EQ(Obj_FirstTag(cube), nullptr);
}

TEST_F(EventsTest, TagAskingToGoLeavesAfterThePass) {
  HNode* first = cubeWithTag("First");
  cubeWithTag("Second");
  testplug::tagLog().removeAfterPassOn = "First";
  events_.execute();
  // The pass finished (Second ran) before the tag was taken off and freed.
  EXPECT_EQ(testplug::tagLog().events,
            (std::vector<std::string>{"execute First 0", "execute Second 0", "destroyed"}));
  EXPECT_FALSE(testplug::tagLog().destroyedInsideCall);
  EXPECT_EQ(Obj_FirstTag(first), nullptr);
}

}  // namespace
