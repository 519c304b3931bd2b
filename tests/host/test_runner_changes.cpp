// Every change the runner makes to the document (hand edits, `scene add`,
// `select` in all its forms, `undo`, `redo`) is followed by the host's
// evaluation and draw, as a host evaluates and redraws after a change: a
// tool learns of a change only from the draw that follows it, so a press
// after such a line acts on the document as the line left it, never on
// what a hover before the line took. Driven end to end through runner
// sessions with the built module loaded.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "../../runner/session.h"
#include "core/mvids.h"
#include "core/mvtool.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "support/host_fixture.h"
#include "support/host_run.h"
#include "support/settings_support.h"

namespace {

/// A loaded host whose lines answer the runner's refusal instead of
/// failing the test.
class Session : public mvtest::HostRun {
 public:
  std::optional<std::string> play(const std::string& lines) { return refusal(lines); }
};

constexpr const char* kView = "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n";

// The cube tool hovered at a ground pixel; then a box is added under the
// pointer, and a press comes at that pixel with no hover since. The cube
// starts on the box's corner (50, 100, -50), where a hover after the add
// and that press start it, not at the ground point behind the box that the
// hover before the add took.
TEST(RunnerDocumentChanges, APressAfterAnObjectAddedUnderThePointerTakesTheObject) {
  for (const bool hoveredAgain : {false, true}) {
    SCOPED_TRACE(hoveredAgain ? "a hover after the add" : "no hover after the add");
    Session s;
    ASSERT_TRUE(s.loaded());
    ASSERT_FALSE(s.play(std::string(kView) +
                        "tool MVcube\n"
                        "set 2021 true\nset 2022 true\nset 2023 true\nset 2024 true\n"
                        "hover @50,100,-50\n"
                        "scene add cube name Box at 0 50 0 size 100 100 100\n" +
                        (hoveredAgain ? "hover @50,100,-50\n" : "") + "press @50,100,-50\n"));
    const ToolInteractionState& state = mvtest::StateOf(mvtest::DragTool(s.host(), PluginId_Cube));
    ASSERT_EQ(state.ClickState, ClickFirstPointTaken);
    EXPECT_NEAR(state.BasePoint.x, 50, 1e-6);
    EXPECT_NEAR(state.BasePoint.y, 100, 1e-6);
    EXPECT_NEAR(state.BasePoint.z, -50, 1e-6);
  }
}

// The fitting tool gathers the selected crate's record; the pointer hovers;
// the selection is emptied; a press. The gathered list belongs to a
// selection that is gone: "Create" is no longer enabled.
TEST(RunnerDocumentChanges, TheFittingToolLearnsOfASelectionEmptiedAfterItsHover) {
  Session s;
  ASSERT_TRUE(s.loaded());
  ASSERT_FALSE(s.play(std::string(kView) +
                      "scene add cube name Crate at -300 50 0 size 200 100 200\n"
                      "tool 1025216\n"
                      "select Crate\n"
                      "command 2520\n"
                      "hover @-300,100,0\n"));
  host::Panel panel(s.host());
  ASSERT_TRUE(panel.enabled(FitCreateButton)) << "the crate's record gathered";
  ASSERT_FALSE(s.play("select none\npress @-300,100,0\n"));
  EXPECT_FALSE(panel.enabled(FitCreateButton)) << "Create with the deselected object's list";
}

// Each line that changes the document runs one evaluation and one draw
// after the change: not none (a tool would not learn of it) and not two
// (an undo evaluated twice). A hand edit runs one pass and one draw of the
// scene as it stands before the edit as well, as a user's host has done
// many times before a value is typed. A refused line runs none.
TEST(RunnerDocumentChanges, EveryChangeIsEvaluatedAndDrawnOnce) {
  const struct {
    const char* line;
    int executions;
    int redraws;
  } rows[] = {
      {"scene add cube name Crate at 300 50 0 size 100 100 100\n", 1, 1},
      {"select Crate\n", 1, 1},
      {"select none\n", 1, 1},
      {"select Box\n", 1, 1},
      {"select add Crate\n", 1, 1},
      {"select points Box 0,1\n", 1, 1},
      {"select polygons Box 2\n", 1, 1},
      {"select edges Box 4\n", 1, 1},
      {"select mode points\n", 1, 1},
      {"select mode objects\n", 1, 1},
      {"set Crate 1100 100,200,100\n", 2, 2},
      {"move Crate by 10 0 0\n", 2, 2},
      {"rotate Crate 30 0 0\n", 2, 2},
      {"scale Crate 1 2 1\n", 2, 2},
      {"parent Crate under Box\n", 2, 2},
      {"layer Crate Walls\n", 2, 2},
      {"tag add Crate height\n", 2, 2},
      {"tag set Crate height 4238 4232\n", 2, 2},
      {"undo\n", 1, 1},
      {"redo\n", 1, 1},
      {"undo\n", 1, 1},
      {"undo\n", 1, 1},
      {"redo\n", 1, 1},
      {"select Nobody\n", 0, 0},
      {"move Nobody by 1 0 0\n", 0, 0},
  };
  Session s;
  ASSERT_TRUE(s.loaded());
  ASSERT_FALSE(s.play(std::string(kView) + "scene add polygon name Box at 0 50 0 size 100 100 100\ntool MVcube\n"));
  host::Events events(s.host());
  for (const auto& row : rows) {
    const int executions = events.executions(), redraws = events.redraws();
    const std::optional<std::string> error = s.play(row.line);
    EXPECT_EQ(error.has_value(), row.executions == 0) << row.line;
    EXPECT_EQ(events.executions() - executions, row.executions) << row.line;
    EXPECT_EQ(events.redraws() - redraws, row.redraws) << row.line;
  }
}

// The host's own undo and redo, as tests call them: one evaluation and one
// draw each; left to the caller's scheduling step, still one of each.
TEST(RunnerDocumentChanges, TheHostsUndoAndRedoEvaluateAndDrawOnce) {
  Session s;
  ASSERT_TRUE(s.loaded());
  ASSERT_FALSE(s.play(std::string(kView) +
                      "scene add cube name Crate at 300 50 0 size 100 100 100\n"
                      "tag add Crate height\n"
                      "set Crate 1100 100,200,100\n"
                      "move Crate by 10 0 0\n"));
  host::SceneQuery scene(s.host());
  host::Events events(s.host());
  for (const bool evaluate : {true, false}) {
    for (const bool isUndo : {true, false}) {
      SCOPED_TRACE(std::string(isUndo ? "undo" : "redo") + (evaluate ? "" : ", then the caller's step"));
      const int executions = events.executions(), redraws = events.redraws();
      ASSERT_TRUE(isUndo ? scene.undo(evaluate) : scene.redo(evaluate));
      if (!evaluate) {
        EXPECT_EQ(events.executions(), executions) << "left to the caller";
        events.cycle();
      }
      EXPECT_EQ(events.executions() - executions, 1);
      EXPECT_EQ(events.redraws() - redraws, 1);
    }
  }
}

}  // namespace
