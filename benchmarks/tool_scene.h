// The scenes the tool benchmarks run in, and the table of tools they run.
//
// A scene is the built module loaded in a host, a ground grid of about
// 1,000 or 100,000 points (a polygon object with its quads) seen from
// (0, 600, -1200) at 800 x 600, and one tool active with snapping on,
// driven by clicks to one of its stages. Each stage has a cursor path (a
// world line, projected) that the hovers walk along.
//
// Adding a tool to every tool benchmark is one row of Tools() in
// tool_scene.cpp: its plug-in ID, panel steps, the world points of the
// clicks that take it to each stage, the hover path of each stage, and the
// click that makes the object from the last stage. A row is checked once
// before use: every click before the one that makes the object must leave
// the document's object count alone, and that one must add an object, or
// the benchmarks of that row fail with the reason instead of measuring the
// wrong stage.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"

namespace mvbench {

/// A temporary folder named after `prefix`, removed with everything in it
/// at the end (an empty path when it could not be made).
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  /// The folder `name` inside, made when missing (a failure throws).
  std::filesystem::path made(const std::string& name) const {
    std::filesystem::create_directories(path_ / name);
    return path_ / name;
  }

 private:
  std::filesystem::path path_;
};

/// A panel step before the clicks: a value set, a button pressed (a
/// command message when the ID is not a panel button, as the runner does),
/// or a link parameter set to a host cube added to the scene for it.
struct PanelStep {
  enum class Kind { Set, Press, LinkNewCube };
  Kind kind = Kind::Set;
  int32_t id = 0;
  host::PanelValue value = false;
};

/// A cursor path: the straight world line from `from` to `to`.
struct Segment {
  HVec3 from;
  HVec3 to;
};

struct ToolRow {
  const char* name;   ///< short name in benchmark names and the table
  int32_t pluginId;
  std::vector<PanelStep> setup;  ///< after activation (snapping is switched on first)
  /// clicks[k] takes the tool from stage k to stage k + 1.
  std::vector<HVec3> clicks;
  /// hovers[k] is the cursor's path at stage k: one more than the clicks.
  std::vector<Segment> hovers;
  /// The click that makes the object from the last stage.
  HVec3 finish;
  /// The tool keeps a defaults file (activation loads it).
  bool defaultsFile = true;
  /// The click that makes the object: an index into `clicks` for a tool
  /// that makes it early and grows it (the free polygon), else -1 (the
  /// finishing click).
  int makesAtClick = -1;
};

/// Every tool the tool benchmarks run.
const std::vector<ToolRow>& Tools();

/// The two scene sizes.
inline constexpr int64_t kScenePoints[] = {1000, 100000};

class ToolScene {
 public:
  /// `instrumented`: the host's table is timed (host_timing.h) before the
  /// module loads.
  ToolScene(const ToolRow& row, int stage, int64_t points, bool instrumented);
  ~ToolScene();
  ToolScene(const ToolScene&) = delete;
  ToolScene& operator=(const ToolScene&) = delete;

  /// Why the scene could not be built ("" when it is ready).
  const std::string& error() const { return error_; }
  /// The next hover along the stage's path (64 positions, then again).
  void hover() {
    const HVec3& p = path_[next_++ % path_.size()];
    events_.hover(p.x, p.y);
  }
  /// A draw pass of the active view: the tool's OnToolDraw (and tags' draws).
  void draw() { events_.redraw(); }
  int redraws() const { return events_.redraws(); }
  /// The host's errors so far, joined ("" when there are none).
  std::string hostErrors() const;

  /// The click from the last stage that should make the object; answers
  /// the document's objects after it.
  size_t finish();
  size_t objectCount();
  /// Clicks at a world point (a hover there first, as a person does).
  void click(HVec3 w);
  /// A hover at a world point, and a press there alone (the press runs the
  /// host's scheduling after it: the update and the redraw it asks for).
  void hoverAt(HVec3 w);
  void pressAt(HVec3 w);
  /// The document's last undo step taken back, then the scheduling.
  bool undo();
  /// The ground grid's polygon object.
  HNode* grid() const { return grid_; }

 private:
  void addGrid(int64_t n);

  host::Host host_;
  host::Events events_{host_};
  const ToolRow& row_;
  HView* view_ = nullptr;
  std::vector<HVec3> path_;
  size_t next_ = 0;
  HNode* grid_ = nullptr;
  std::string error_;
};

/// "" when the row's clicks make the object as described, else why not
/// (checked once per row, in a 1,000-point scene).
const std::string& CheckRow(const ToolRow& row);

/// The one tool scene kept between benchmarks of the same tool, stage,
/// size and instrumentation (building a 100,000-point scene and its snap
/// index costs more than a run). Only one host may hold the module at a
/// time: every benchmark that makes its own host calls DropToolScene first.
ToolScene& SharedToolScene(const ToolRow& row, int stage, int64_t points, bool instrumented);
void DropToolScene();

}  // namespace mvbench
