// How often the example sessions make the host evaluate the document and
// draw the views: the counts every scene.json (and every `dump` along the
// way) writes. They follow from the runner's rules, so a change to those
// rules, or to how often a tool asks for a draw, changes them:
//  - a `view` line and a `render` line draw once;
//  - a change line (`scene add`, `select`, a hand edit, `undo`, `redo`)
//    evaluates once and draws once after the change; a hand edit first
//    evaluates and draws the scene as it stands, then changes it;
//  - a run that does not end with a render draws once more before it writes;
//  - a tool's own evaluations, updates and redraw requests, as its events
//    ask for them (a press that takes its own pixel asks for the draw its
//    hover step would have asked for).
// Each row names the lines that make its counts what they are.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/example_support.h"
#include "support/settings_support.h"

namespace {

using nlohmann::json;

struct Counts {
  int executions;       ///< evaluations of the document
  int redrawRequests;   ///< draws the module asked for
  int redraws;          ///< draws of the views
  int updateRequests;   ///< updates the module posted
};

struct Written {
  const char* file;  ///< in the run's out folder
  Counts counts;
  const char* why;
};

struct CountRow {
  const char* session;  ///< under examples/
  std::vector<Written> written;
};

const CountRow kRows[] = {
    {"scene-basics.session",
     {{"scene-basics.json", {4, 0, 5, 0},
       "the view draws; three scene adds and a select evaluate and draw once each"},
      {"scene.json", {4, 0, 6, 0}, "and the render draws"}}},
    {"hand-edits.session",
     {{"after-edits.json", {25, 0, 26, 0},
       "the view draws; three scene adds evaluate and draw once each; eleven hand edits twice each "
       "(the scene as it stands, then the change)"},
      {"scene.json", {25, 0, 27, 0}, "and the draw before the write"}}},
    {"null.session",
     {{"after-create.json", {5, 2, 8, 3},
       "the scene add and the select evaluate and draw once each, beside the two clicks' nulls"},
      {"scene.json", {5, 2, 9, 3}, "and the render draws"}}},
    {"construction-plane.session",
     {{"after-create.json", {8, 5, 14, 4},
       "the scene add, the select and the two select modes evaluate and draw once each, beside the plane "
       "and the cube"},
      {"scene.json", {8, 5, 15, 4}, "and the draw before the write"}}},
    {"fitting.session",
     {{"after-fit.json", {9, 2, 12, 5},
       "three scene adds, select, select add and select evaluate and draw once each, beside the two fits"},
      {"scene.json", {9, 2, 13, 5}, "and the render draws"}}},
    {"instance.session",
     {{"after-create.json", {6, 10, 17, 5},
       "the scene add evaluates and draws once, beside the three instances the clicks make"},
      {"scene.json", {6, 10, 18, 5}, "and the render draws"}}},
    {"freepoly.session",
     {{"after-create.json", {14, 16, 30, 14},
       "every corner pressed with no hover at its pixel takes its pixel and asks for the draw its hover "
       "would have"},
      {"scene.json", {14, 16, 31, 14}, "and the render draws"}}},
    {"freepoly-hud.session",
     {{"after-outline.json", {7, 9, 17, 7},
       "the closing double click's second press takes its pixel and asks for the draw its hover would have"},
      {"scene.json", {7, 9, 18, 7}, "and the render draws"}}},
};

TEST(ExampleCounts, EachExampleEvaluatesAndDrawsAsOftenAsItsLinesAsk) {
  for (const CountRow& row : kRows) {
    SCOPED_TRACE(row.session);
    const mvtest::TempPrefs dir;
    const mvtest::ExampleRun run = mvtest::ReplayExample(row.session, dir);
    EXPECT_EQ(run.code, 0) << run.errors;
    for (const Written& w : row.written) {
      SCOPED_TRACE(std::string(w.file) + ": " + w.why);
      std::ifstream f(run.out + "/" + w.file);
      const json written = f ? json::parse(f, nullptr, /*allow_exceptions=*/false) : json();
      if (!written.is_object() || !written.contains("counts")) {
        ADD_FAILURE() << "no counts written";
        continue;
      }
      const json& c = written["counts"];
      EXPECT_EQ(c.value("executions", -1), w.counts.executions);
      EXPECT_EQ(c.value("redraw_requests", -1), w.counts.redrawRequests);
      EXPECT_EQ(c.value("redraws", -1), w.counts.redraws);
      EXPECT_EQ(c.value("update_requests", -1), w.counts.updateRequests);
    }
  }
}

}  // namespace
