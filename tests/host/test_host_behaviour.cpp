// The stand-in host acting as a host does: an update event runs the tags
// and then redraws (after each event and inside the drag loop), a modal
// dialog opens fresh at every run, the panel refuses a button a person
// could not press, and a double click arrives as a press followed by the
// double press. Each with the test plug-in and, end to end, with the module.
// A host whose constructor fails leaves no host behind.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "core.h"
#include "core/mvids.h"
#include "host/dialogs.h"
#include "host/events.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/ids.h"
#include "session.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/solid_road.h"
#include "support/testplug.h"
#include "support/session_text.h"

namespace {

namespace fs = std::filesystem;
using host::ModalAction;

// ===== With the test plug-in ==================================================

class HostBehaviour : public mvtest::HostFixture {
 protected:
  HostBehaviour() {
    tool_ = testplug::install();
    EXPECT_TRUE(host_.selectTool(testplug::kToolId));
  }
  void TearDown() override {
    name_.reset();
    host::resetSessionDocument();
    testplug::uninstall();
    mvtest::HostFixture::TearDown();
  }
  /// Replays session text against this host; the failure, if any.
  std::optional<std::string> replay(const std::string& text) { return mvtest::Replay(host_, text); }

  testplug::DragTool* tool_ = nullptr;
  host::Events events_{host_};
  host::Dialogs dialogs_{host_};
  std::unique_ptr<testplug::NameDialog> name_ = std::make_unique<testplug::NameDialog>();
};

TEST_F(HostBehaviour, AnUpdateAloneRunsTheTagsAndThenRedraws) {
  const int executions = events_.executions();
  const int redraws = events_.redraws();
  const int draws = tool_->draws;
  Sys_PostUpdate(0);
  events_.cycle();
  EXPECT_EQ(events_.executions(), executions + 1);
  EXPECT_EQ(events_.redraws(), redraws + 1) << "no redraw was asked for: the update draws on its own";
  EXPECT_EQ(tool_->draws, draws + 1);
  EXPECT_EQ(tool_->lastFlags, 2);
  events_.cycle();  // nothing pending: nothing runs
  EXPECT_EQ(events_.executions(), executions + 1);
  EXPECT_EQ(events_.redraws(), redraws + 1);
}

TEST_F(HostBehaviour, AnUpdatePostedInsideTheDragLoopRedrawsInsideTheNextPoll) {
  tool_->updateAtSteps = true;
  const int executions = events_.executions();
  EXPECT_TRUE(events_.press(0, 0, host::Gesture::line(0, 0, 20, 0, 2)));
  ASSERT_EQ(tool_->drawsSeenAtStep.size(), 2u);
  EXPECT_EQ(tool_->drawsSeenAtStep[1], tool_->drawsSeenAtStep[0] + 1)
      << "the update of the first step drew before the tool saw the second";
  ASSERT_EQ(events_.drags().size(), 1u);
  EXPECT_EQ(events_.drags()[0].redrawsInside, 2);
  // Two updates inside the loop, the press's own after it.
  EXPECT_EQ(events_.executions(), executions + 3);
}

TEST_F(HostBehaviour, EachModalRunStartsFromTheLayoutsInitialValues) {
  dialogs_.queueModal({ModalAction::set(2109, std::string("Roof")), ModalAction::press(2110)});
  dialogs_.queueModal({ModalAction::press(2110)});  // nothing typed this time
  EXPECT_TRUE(ModalDlg_Run(name_.get(), -1, -1, 0, 0));
  EXPECT_EQ(name_->result, "Roof");
  EXPECT_TRUE(ModalDlg_Run(name_.get(), -1, -1, 0, 0));
  EXPECT_EQ(name_->result, "") << "the field of a new run is empty, not what the last run held";
  EXPECT_EQ(name_->layouts, 2) << "every run builds its window's layout";
}

TEST_F(HostBehaviour, AModalResponderIsAskedForEachActionWithTheDialogAsItStands) {
  std::vector<std::vector<int32_t>> seen;
  dialogs_.queueModalResponder([&](const host::DialogInfo& d) -> std::optional<ModalAction> {
    std::vector<int32_t> ids;
    for (const host::GadgetInfo& g : d.gadgets)
      if (g.kind != "group") ids.push_back(g.id);
    seen.push_back(ids);
    if (seen.size() == 1) return ModalAction::press(2112);  // a gadget the dialog lacks
    if (seen.size() == 2) return ModalAction::set(2109, std::string("Roof"));
    if (seen.size() == 3) return ModalAction::press(2110);
    return std::nullopt;
  });
  EXPECT_TRUE(ModalDlg_Run(name_.get(), -1, -1, 0, 0));
  EXPECT_EQ(name_->result, "Roof");
  ASSERT_EQ(seen.size(), 3u) << "the run ended with the press on 2110: nothing more is asked";
  EXPECT_EQ(seen[0], (std::vector<int32_t>{2109, 2110, 2111}));
  const std::vector<std::string> errors = host_.takeErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "modal script: gadget 2112 is absent (the dialog has 2109 2110 2111)")
      << "the complaint names the gadgets the dialog has, so a script's author can tell which dialog ran";
}

TEST_F(HostBehaviour, ADoubleClickIsAPressThenTheDoublePress) {
  EXPECT_TRUE(events_.doubleClick(5, 6));
  EXPECT_EQ(tool_->presses, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, 1}}));
  tool_->presses.clear();
  // The raw second press alone stays available to tests.
  events_.press(5, 6, {}, true);
  EXPECT_EQ(tool_->presses, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
}

TEST_F(HostBehaviour, TheRunnersDoubleClickAndOtherButtonsReachTheTool) {
  const std::optional<std::string> failure = replay(
      "dclick 5 6\n"
      "click 7 8 right\n"
      "press 7 8 middle\n"
      "click 7 8 left\n");
  ASSERT_FALSE(failure) << *failure;
  EXPECT_EQ(tool_->presses,
            (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, 1}, {2, 0}, {3, 0}, {1, 0}}));
  // The drag loop of a right press reports the right button.
  ASSERT_EQ(events_.drags().size(), 5u);
}

// ===== With the module ========================================================

/// The module loaded, with the road fixture's screen, hover and click.
class ModuleBehaviour : public mvtest::SolidToolRoad {
 protected:
  void TearDown() override {
    host_.deselectTool();
    mvtest::SolidToolRoad::TearDown();
  }
  /// The names of the construction planes, in order.
  std::vector<std::string> planeNames() {
    std::vector<std::string> out;
    for (HNode* top : q_.topLevel())
      if (q_.name(top) == "Construction Objects")
        for (HNode* c : q_.children(top)) out.push_back(q_.name(c));
    return out;
  }

  host::Dialogs dialogs_{host_};
  host::SceneQuery q_{host_};
};

TEST_F(ModuleBehaviour, TheTypedHeightSurvivesACursorMoveBeforeSet) {
  // Cube tool, footprint (0,0,0)-(100,0,100); holding the height qualifier
  // opens the height dialog; 75 is typed, the cursor moves on, "Set".
  ASSERT_TRUE(host_.selectTool(PluginId_Cube));
  click({0, 0, 0});
  click({100, 0, 100});
  events_.qualifiers(4);
  hover({100, 50, 100});
  ASSERT_TRUE(dialogs_.gadget(2092)) << "the height dialog is open";
  ASSERT_TRUE(dialogs_.set(2092, std::string("75")));
  hover({150, 80, 150});
  EXPECT_EQ(std::get<double>(dialogs_.gadget(2092)->value), 75.0)
      << "the hover shows the typed height, drawn after the update the typing posted";
  ASSERT_TRUE(dialogs_.press(2093));
  events_.qualifiers(0);
  HNode* cube = q_.find("Cube#");
  ASSERT_NE(cube, nullptr);
  EXPECT_NEAR(q_.paramVector(cube, 1100).y, 75.0, 1e-9);
  EXPECT_NEAR(q_.globalMatrix(cube).off.y, 37.5, 1e-9);
}

TEST_F(ModuleBehaviour, ASecondSetPlaneWithNothingTypedNumbersItsPlane) {
  ASSERT_TRUE(host_.selectTool(PluginId_Cube));
  q_.select(q_.addObject(hostapi::HostObj_Cube, "Box"));
  host::Panel panel(host_);
  dialogs_.queueModal({ModalAction::set(2109, std::string("Named")), ModalAction::press(2110)});
  ASSERT_TRUE(panel.command(2108));
  dialogs_.queueModal({ModalAction::press(2110)});  // "Set Plane" with the field untouched
  ASSERT_TRUE(panel.command(2108));
  const std::vector<std::string> names = planeNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "Named");
  EXPECT_EQ(names[1].rfind("Construction_", 0), 0u) << names[1];
}

struct ButtonCase {
  const char* what;
  const char* tool;
  const char* setUp;  ///< session lines run first
  int32_t button;
  const char* why;    ///< part of the refusal
};

TEST_F(ModuleBehaviour, ThePanelRefusesADisabledOrHiddenButtonWithoutAWriteOrAMessage) {
  const ButtonCase cases[] = {
      {"a command button disabled by a linked plane", "MVcube", "scene add cube name P\nset 2006 P\n", 2018,
       "disabled"},
      {"a bitmap button disabled in the centre drag", "MVcube", "command 2104\n", 2105, "disabled"},
      {"the free polygon's hidden mode button", "mvfreepoly", "", 2104, "hidden"},
      {"the free polygon's disabled arc button", "mvfreepoly", "", 3131, "disabled"},
      {"the free polygon's disabled arc bitmap button", "mvfreepoly", "", 3134, "disabled"},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream out;
    mvrun::ParseResult setUp = mvrun::parseSession(std::string("tool ") + c.tool + "\n" + c.setUp);
    const std::optional<std::string> refused =
        setUp.error ? setUp.error : mvrun::runSession(host_, setUp.commands, {}, out);
    EXPECT_FALSE(refused) << "the set-up: " << *refused;
    if (refused) {
      host_.deselectTool();
      continue;
    }
    // The document and the tool's settings as the dump shows them, the
    // request counts included: a refused press changes none of it.
    const std::string before = q_.sceneJson();
    const int redraws = events_.redraws();

    host::Panel panel(host_);
    EXPECT_FALSE(panel.press(c.button));
    EXPECT_NE(panel.lastRefusal().find(c.why), std::string::npos) << panel.lastRefusal();
    EXPECT_EQ(q_.sceneJson(), before) << "no parameter written, no command run";
    if (host_.activeTool() == PluginId_Cube) {
      EXPECT_EQ(mvtest::DragTool(host_, PluginId_Cube)->State().PlanePick.PlanePickActive, 0) << "no message 18";
    }

    // The runner reports the refusal like the others and stops there.
    mvrun::ParseResult press = mvrun::parseSession("command " + std::to_string(c.button) + "\n");
    const std::optional<std::string> failure = mvrun::runSession(host_, press.commands, {}, out);
    EXPECT_TRUE(failure) << "the runner took the press";
    if (failure) {
      EXPECT_EQ(failure->rfind("line 1: the panel refused " + std::to_string(c.button) + ": ", 0), 0u) << *failure;
      EXPECT_NE(failure->find(c.why), std::string::npos) << *failure;
    }
    EXPECT_EQ(q_.sceneJson(), before);
    EXPECT_EQ(events_.redraws(), redraws);
    host_.deselectTool();
  }
}

// ===== A constructor that fails ==============================================

/// Sets an environment variable for its scope and puts back what it was.
class EnvironmentValue {
 public:
  EnvironmentValue(const char* name, const std::string& value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    setenv(name, value.c_str(), 1);
  }
  ~EnvironmentValue() {
    if (was_) setenv(name_, was_->c_str(), 1);
    else unsetenv(name_);
  }
  EnvironmentValue(const EnvironmentValue&) = delete;
  EnvironmentValue& operator=(const EnvironmentValue&) = delete;

 private:
  const char* name_;
  std::optional<std::string> was_;
};

// A host given no preferences folder makes a temporary one; where the
// system's temporary folder is no folder, or a folder whose path leaves no
// room for a name in it (a folder made there would pass the longest path
// the system takes), that fails and the constructor throws. It must leave
// no host installed (or every later host would refuse to start, and a test
// program would stop at its next fixture), and the next host starts and
// loads the module.
TEST(HostConstruction, AConstructorThatFailsLeavesNoHostAndTheNextOneStarts) {
  const mvtest::TempPrefs dir;
  const fs::path file = fs::path(dir.root()) / "a-file";
  std::ofstream(file) << "not a folder\n";
  // The test's own folder, named the long way round ("/./././..."): a path
  // the system still takes, ten characters short of its longest.
  std::string crowded = dir.root();
  while (crowded.size() + 2 < PATH_MAX - 10) crowded += "/.";
  ASSERT_TRUE(fs::is_directory(crowded));
  const struct {
    const char* what;
    std::string tmpdir;
    const char* why;  ///< what the exception says; null: anything
  } rows[] = {
      {"the temporary folder missing", (fs::path(dir.root()) / "missing").string(), nullptr},
      {"the temporary folder a file", file.string(), nullptr},
      {"the temporary folder there, no room in its path for a folder in it", crowded,
       "no temporary preferences folder"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    {
      const EnvironmentValue tmpdir("TMPDIR", row.tmpdir);
      try {
        host::Host failing;
        ADD_FAILURE() << "the host started";
      } catch (const std::exception& e) {
        if (row.why != nullptr) {
          EXPECT_NE(std::string(e.what()).find(row.why), std::string::npos) << e.what();
        }
      }
    }
    EXPECT_FALSE(host::hasState()) << "a host is still installed";
    if (host::hasState()) break;  // the next host would refuse to start
    host::Host next(mvtest::OptionsFor(dir));
    EXPECT_TRUE(next.load(host::builtModulePath()));
    EXPECT_TRUE(next.errors().empty());
  }
}

// ===== Through mvhost run =====================================================

TEST(HostBehaviourSession, TheTypedHeightSurvivesACursorMoveThroughTheRunner) {
  const mvtest::TempPrefs dir;
  const fs::path session = fs::path(dir.root()) / "typed-height.session";
  std::ofstream(session) << "tool MVcube\n"
                            "click @0,0,0\n"
                            "click @100,0,100\n"
                            "qualifier height\n"
                            "hover @100,50,100\n"
                            "dialog 2092 75\n"
                            "hover @150,80,150\n"
                            "dialog press 2093\n";
  std::ostringstream printed, errors;
  const fs::path out = fs::path(dir.root()) / "out";
  ASSERT_EQ(mvrun::runSessionFile(session.string(), out.string(), host::builtModulePath(), dir.prefs(), printed,
                                  errors),
            0)
      << errors.str();
  std::ifstream f(out / "scene.json");
  const nlohmann::json scene = nlohmann::json::parse(f);
  ASSERT_EQ(scene["objects"].size(), 1u) << printed.str();
  EXPECT_NEAR(scene["objects"][0]["params"]["1100"][1].get<double>(), 75.0, 1e-9);
}

}  // namespace
