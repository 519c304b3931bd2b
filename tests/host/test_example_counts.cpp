// How often the example sessions make the module ask for a draw or an
// update, and the host evaluate the document and draw the views: the counts
// every scene.json (and every `dump` along the way) writes. The test derives
// them from the session's lines by two sets of rules and compares them with
// what the run wrote.
//
// What the module asks for, event by event: each row names, for every line
// that reaches the tool, what each of its events asks for and by which rule
// of the tool. A `click` is a hover at its point and a press there, a
// `dclick` a hover, a press and the double press, a `drag` a hover, each
// step of its press's drag and the press's end; the other lines are one
// event. The rules the rows use:
//  - activation pushes the tool's snap flags into the host: one update;
//  - a hover asks for one redraw, and so does each step of a press's drag;
//  - a press that does not create ends with one update; a press that
//    creates at a drag tool's last stage posts none, and so does the
//    instance's one-click preset; the free polygon's closing double press
//    ends at once for a flat shape and with an update where the Solid's
//    extrusion follows, and its extrusion's click ends with an update;
//  - a press after a draw its hover did not ask for (the update of the
//    press before it) takes its pixel again and asks for the redraw its
//    hover step would have asked for;
//  - the tools' buttons and dialogs as their rows say.
// A panel value (`set` with a parameter ID) and a qualifier ask for
// nothing: the panel's messages push the snap flags without an update
// event.
//
// What the host and the runner do with them:
//  - after every event (and at every poll of a drag, for the redraw its
//    step asked for) the host evaluates the document once if any update is
//    pending, and then draws once if an update or a redraw is pending;
//  - a `view` line and a `render` line draw once;
//  - a change line (`scene add`, `select`, `undo`, `redo`) posts an update
//    and a redraw: it evaluates once and draws once;
//  - a hand edit first evaluates and draws the scene as it stands, then
//    changes it as a change line does;
//  - a run that does not end with a render draws once more before it
//    writes scene.json.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "support/example_support.h"
#include "support/settings_support.h"

namespace {

using nlohmann::json;

/// What the module asks for at one event.
struct Ask {
  int redraws;
  int updates;
};

constexpr Ask kNothing{0, 0};
constexpr Ask kRedraw{1, 0};
constexpr Ask kUpdate{0, 1};
constexpr Ask kRedrawAndUpdate{1, 1};

/// A session line that reaches the tool, as the session has it (its
/// comment left out), and what each of its events asks for.
struct ToolLine {
  const char* line;
  std::vector<Ask> events;
  const char* why;
};

struct CountRow {
  const char* session;  ///< under examples/
  std::vector<ToolLine> toolLines;
};

const char* const kActivation = "activation pushes the snap flags with an update";
const char* const kCorner = "its hover asks for a draw; the press takes the point and ends with an update";
const char* const kHover = "a hover asks for a draw";
const char* const kCreatingPress = "its hover asks for a draw; the press creates at the last stage and posts no update";

const CountRow kRows[] = {
    {"scene-basics.session", {}},
    {"hand-edits.session", {}},
    {"null.session",
     {{"tool 1023780", {kUpdate}, kActivation},
      {"click @-200,0,0", {kRedraw, kUpdate}, "its hover asks for a draw; the press makes a null and posts an update"},
      {"click @100,0,0", {kRedraw, kUpdate}, "its hover asks for a draw; the press makes a null and posts an update"}}},
    {"construction-plane.session",
     {{"tool MVcube", {kUpdate}, kActivation},
      {"dialog 2109 Roof", {}, "kept for the window the next command opens"},
      {"dialog press 2110", {}, "kept for the window the next command opens"},
      {"command 2108", {kUpdate}, "the plane-name window's plane is made and linked, with an update"},
      {"hover @-100,20,-100", {kRedraw}, kHover},
      {"click @-100,20,-100", {kRedraw, kUpdate}, kCorner},
      {"click @100,20,100", {kRedraw, kUpdate}, kCorner},
      {"hover @100,120,100", {kRedraw}, kHover},
      {"click @100,120,100", {kRedraw, kNothing}, kCreatingPress}}},
    {"fitting.session",
     {{"tool 1025216", {kUpdate}, "activation drops the fit list with an update"},
      {"command 2520", {kRedraw}, "the gather makes the fit list and asks for a draw of its preview"},
      {"command 2501", {{0, 2}}, "the create button releases the list with an update, then drops it with another"},
      {"command 2520", {kRedraw}, "the gather makes the fit list and asks for a draw of its preview"},
      {"command 2501", {{0, 2}}, "the create button releases the list with an update, then drops it with another"}}},
    {"instance.session",
     {{"tool instance", {kUpdate}, kActivation},
      {"click @-400,0,-50", {kRedraw, kUpdate}, kCorner},
      {"click @-200,0,50", {kRedraw, kUpdate}, kCorner},
      {"hover @-200,50,50", {kRedraw}, kHover},
      {"click @-200,50,50", {kRedraw, kNothing}, kCreatingPress},
      {"command 2104", {kNothing}, "a button of the panel's drag mode, a value written"},
      {"click @200,0,0", {kRedraw, kUpdate}, kCorner},
      {"click @300,0,0", {kRedraw, kUpdate}, kCorner},
      {"hover @350,0,0", {kRedraw}, kHover},
      {"click @350,0,0", {kRedraw, kNothing}, kCreatingPress},
      {"hover @-300,0,400", {kRedraw}, kHover},
      {"click @-300,0,400", {kRedraw, kNothing},
       "its hover asks for a draw; the preset placement creates at the press and posts no update"}}},
    {"freepoly.session",
     {{"tool mvfreepoly", {kUpdate}, kActivation},
      {"click @-500,0,-300", {kRedraw, kUpdate}, kCorner},
      {"click @-300,0,-300", {kRedraw, kUpdate}, kCorner},
      {"click @-300,0,-100", {kRedraw, kUpdate}, kCorner},
      {"dclick @-500,0,-100", {kRedraw, kUpdate, kRedraw},
       "a corner; the double press, after the corner's update drew, takes its pixel again; a flat shape's "
       "close ends at once"},
      {"click @-100,0,-300", {kRedraw, kUpdate}, kCorner},
      {"click @200,0,-300", {kRedraw, kUpdate}, kCorner},
      {"dclick @200,0,0", {kRedraw, kUpdate, kRedraw},
       "a corner; the double press takes its pixel again; a flat outline's close ends at once"},
      {"click @400,0,0", {kRedraw, kUpdate}, kCorner},
      {"click @600,0,0", {kRedraw, kUpdate}, kCorner},
      {"click @600,0,200", {kRedraw, kUpdate}, kCorner},
      {"dclick @400,0,200", {kRedraw, kUpdate, kRedrawAndUpdate},
       "a corner; the double press takes its pixel again and closes the Solid, its extrusion following "
       "with an update"},
      {"hover @400,150,200", {kRedraw}, kHover},
      {"click @400,150,200", {kRedraw, kUpdate},
       "its hover asks for a draw; the extrusion's click ends with an update"}}},
    {"freepoly-hud.session",
     {{"tool mvfreepoly", {kUpdate}, kActivation},
      {"hover @0,0,0", {kRedraw}, kHover},
      {"drag @0,0,0 @-300,0,0 steps 4", {kRedraw, kRedraw, kRedraw, kRedraw, kRedraw, kUpdate},
       "its hover and each of the HUD drag's four steps ask for a draw; the HUD click ends with an update"},
      {"dialog 3102 3104", {kUpdate}, "every gadget of the Option window posts an update"},
      {"dialog 3111 3126", {kUpdate}, "every gadget of the Option window posts an update"},
      {"dialog 3114 60", {kUpdate}, "every gadget of the Option window posts an update"},
      {"click @0,0,0", {kRedraw, kUpdate}, kCorner},
      {"dclick @300,0,0", {kRedraw, kUpdate, kRedraw},
       "a corner; the double press takes its pixel again; a flat outline's close ends at once"}}},
};

/// The counts the rules give, line by line.
struct Counts {
  int executions = 0;      ///< evaluations of the document
  int redrawRequests = 0;  ///< draws the module asked for
  int redraws = 0;         ///< draws of the views
  int updateRequests = 0;  ///< updates the module posted
};

class Schedule {
 public:
  /// One event of the tool: what it asks for, then the host's scheduling.
  void event(const Ask& ask) {
    counts_.redrawRequests += ask.redraws;
    counts_.updateRequests += ask.updates;
    if (ask.updates > 0) ++counts_.executions;
    if (ask.updates > 0 || ask.redraws > 0) ++counts_.redraws;
  }
  void draw() { ++counts_.redraws; }
  /// A change line: an update and a redraw posted, then the scheduling.
  void change() {
    ++counts_.executions;
    ++counts_.redraws;
  }
  const Counts& counts() const { return counts_; }

 private:
  Counts counts_;
};

/// The session's lines by number, each without its comment, its words
/// joined by one blank.
std::map<int, std::string> LineTexts(const std::string& path) {
  std::map<int, std::string> out;
  std::ifstream in(path);
  std::string raw;
  for (int line = 1; std::getline(in, raw); ++line) {
    for (size_t hash = raw.find('#'); hash != std::string::npos; hash = raw.find('#', hash + 1))
      if (hash == 0 || std::isspace(static_cast<unsigned char>(raw[hash - 1]))) {
        raw.erase(hash);
        break;
      }
    std::istringstream words(raw);
    std::string word, text;
    while (words >> word) text += (text.empty() ? "" : " ") + word;
    out[line] = text;
  }
  return out;
}

/// The counts each written file must hold, derived from the session's lines
/// and the row's tool lines: by file name under the run's out folder.
std::map<std::string, Counts> Derived(const CountRow& row) {
  const std::string path = std::string(MV_SOURCE_DIR) + "/examples/" + row.session;
  std::ostringstream why;
  const std::optional<std::vector<mvrun::Command>> commands = mvrun::readSessionFile(path, why);
  if (!commands) {
    ADD_FAILURE() << "the session does not parse: " << why.str();
    return {};
  }
  const std::map<int, std::string> texts = LineTexts(path);
  const std::set<std::string> toTool = {"tool", "hover",   "click",  "press", "dclick",
                                        "drag", "command", "dialog", "key",   "message"};
  // `set ID VALUE` writes a panel value; `set NAME ID VALUE` is a hand edit.
  const auto isParameterId = [](const std::string& word) {
    return !word.empty() && std::isdigit(static_cast<unsigned char>(word[0])) != 0;
  };
  const std::set<std::string> handEdits = {"move", "rotate", "scale", "parent", "layer", "tag"};
  std::map<std::string, Counts> out;
  Schedule schedule;
  size_t next = 0;
  bool endsWithRender = false;
  for (const mvrun::Command& c : *commands) {
    const std::string& text = texts.at(c.line);
    endsWithRender = c.name == "render";
    if (c.name == "view" || c.name == "render") {
      schedule.draw();
    } else if (c.name == "scene" || c.name == "select" || c.name == "undo" || c.name == "redo") {
      schedule.change();
    } else if (handEdits.count(c.name) != 0 || (c.name == "set" && !isParameterId(c.words[0]))) {
      schedule.change();  // the scene as it stands
      schedule.change();
    } else if (toTool.count(c.name) != 0) {
      if (next == row.toolLines.size()) {
        ADD_FAILURE() << "line " << c.line << " '" << text << "' reaches the tool; the row names no more lines";
        continue;
      }
      const ToolLine& expected = row.toolLines[next++];
      EXPECT_EQ(text, expected.line) << "line " << c.line << ": the row names another line here";
      for (const Ask& ask : expected.events) schedule.event(ask);
    } else if (c.name == "dump" && c.words.size() == 1) {
      out[c.words[0]] = schedule.counts();
    }
  }
  EXPECT_EQ(next, row.toolLines.size()) << "the row names lines the session does not have";
  if (!endsWithRender) schedule.draw();
  out["scene.json"] = schedule.counts();
  return out;
}

TEST(ExampleCounts, EachExampleAsksEvaluatesAndDrawsAsItsLinesAndTheRulesSay) {
  for (const CountRow& row : kRows) {
    SCOPED_TRACE(row.session);
    const std::map<std::string, Counts> derived = Derived(row);
    const mvtest::TempPrefs dir;
    const mvtest::ExampleRun run = mvtest::ReplayExample(row.session, dir);
    EXPECT_EQ(run.code, 0) << run.errors;
    for (const auto& [file, counts] : derived) {
      SCOPED_TRACE(file);
      std::ifstream f(run.out + "/" + file);
      const json written = f ? json::parse(f, nullptr, /*allow_exceptions=*/false) : json();
      if (!written.is_object() || !written.contains("counts")) {
        ADD_FAILURE() << "no counts written";
        continue;
      }
      const json& c = written["counts"];
      EXPECT_EQ(c.value("redraw_requests", -1), counts.redrawRequests);
      EXPECT_EQ(c.value("update_requests", -1), counts.updateRequests);
      EXPECT_EQ(c.value("executions", -1), counts.executions);
      EXPECT_EQ(c.value("redraws", -1), counts.redraws);
    }
  }
}

}  // namespace
