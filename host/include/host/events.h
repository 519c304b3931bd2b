// The event API of the host: what a user does with the mouse and the
// keyboard, sent to the active tool. Each call runs the host's scheduling
// afterwards, as a real host does after each event: a pending update runs
// the tags and then redraws the active view; a pending redraw alone
// redraws it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

/// One step of a mouse gesture: move to a position, or by a delta.
struct GestureStep {
  enum class Mode { To, By };
  Mode mode = Mode::By;
  double x = 0, y = 0;
  static GestureStep to(double x, double y) { return {Mode::To, x, y}; }
  static GestureStep by(double dx, double dy) { return {Mode::By, dx, dy}; }
};

/// What happens between a press and the end of the host's drag loop. With
/// no steps it is a plain click. `abort` ends the loop as a cancelled drag
/// (Win_EndMouseDrag answers 1 instead of 2).
struct Gesture {
  std::vector<GestureStep> steps;
  bool abort = false;
  /// A straight drag from (x0, y0) to (x1, y1) in `steps` equal moves.
  static Gesture line(double x0, double y0, double x1, double y1, int steps);
};

/// What a hover answered, with what the tool put into the cursor-info container.
struct HoverResult {
  bool answer = false;
  std::string status;      ///< key 2 (status text), empty when not set
  int32_t cursor = 0;      ///< key 1 (cursor), when `hasCursor`
  bool hasCursor = false;
};

/// One host drag loop as it ran.
struct DragRecord {
  int32_t button = 0;
  int32_t flags = 0;
  double startX = 0, startY = 0;
  int polls = 0;           ///< Win_PollMouseDrag calls
  int redrawsInside = 0;   ///< draw passes run inside the polls
  int32_t endAnswer = 0;   ///< what Win_EndMouseDrag answered (0 while running)
};

/// The mouse buttons as 'ipca' numbers them in a mouse message.
constexpr int32_t MouseLeft = 1;
constexpr int32_t MouseRight = 2;
constexpr int32_t MouseMiddle = 3;

class Events {
 public:
  explicit Events(Host& h) : host_(h) {}

  /// A cursor move over the active view: OnToolHover with a cursor-info
  /// container (own ID 0, or 'cirm' with `skipId`).
  HoverResult hover(double x, double y, bool skipId = false);
  /// A left-button press at (x, y): OnToolMouse with 'ipca' 1, 'ipvx',
  /// 'ipvy', 'ipdb'; a drag loop the tool starts runs the gesture. With
  /// `doubleClick` it is the second press of a double click on its own.
  bool press(double x, double y, const Gesture& gesture = {}, bool doubleClick = false);
  /// A press of another button ('ipca' MouseLeft, MouseRight or MouseMiddle).
  bool pressButton(double x, double y, int32_t button, const Gesture& gesture = {});
  /// A double click at (x, y) as a host delivers it: a single press, then
  /// the double press ('ipdb' 1), each with the scheduling after it.
  /// Answers the double press's answer.
  bool doubleClick(double x, double y);
  /// A key message to the active tool (code under 'ipca').
  bool key(int32_t code);
  /// The qualifier bits that Sys_SampleInputChannel ('ipqa') and
  /// Win_LastInputEvent answer from now on.
  void qualifiers(int32_t bits);
  int32_t qualifierBits() const;

  /// Runs the execution pass now / a draw pass of the active view now.
  void execute();
  void redraw(int32_t flags = 2);
  /// The scheduling step on its own.
  void cycle();
  /// What a host does after a change made to the document outside any
  /// tool (an object added, a selection changed, an undo, a hand edit):
  /// an update and a redraw posted, for the next scheduling step to run.
  /// Unlike Sys_PostUpdate and Sys_RedrawViews these are not the module's
  /// requests and are not counted as such.
  void postChange();

  int executions() const;  ///< execution passes of the active document
  int redraws() const;     ///< draw passes of the active document
  const std::vector<DragRecord>& drags() const;
  /// The mouse position the host last reported.
  double mouseX() const;
  double mouseY() const;

 private:
  bool pressWith(double x, double y, int32_t button, const Gesture& gesture, bool doubleClick);
  /// The host these events act on. The host keeps one loaded state per
  /// process, which the calls reach; the reference names the host the
  /// facade was made for and is read by none of them.
  [[maybe_unused]] Host& host_;
};

}  // namespace host
