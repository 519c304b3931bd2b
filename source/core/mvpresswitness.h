// PressWitness: whether a press may act on what the last hover took, or
// must first take its own pixel as a hover there would.
//
// Every tool's press reads what the hover before it took: the snapped point
// and its plane, the constraints measured from the last corner, the strip
// corners of an outline, the aim of a placement. A real pointer hovers at a
// pixel before it presses there, so the two agree. They do not when the
// press comes with no hover at its pixel since the tool's last event (the
// second press of a double click, a press right after the activation, the
// cancel key or a panel command, a script or a touch screen pressing
// without moving), nor when the document changed after that hover (an
// undo, a redo, a setting, a command). Such a press first runs its stage's
// hover step at its own pixel, against the document as it now is, and then
// presses: it makes what a hover at its pixel followed by that press makes.
//
// The witness is the one record of this that every tool keeps, private to
// ToolContractBase, whose slots tell it what happens:
//
//   event                                   report
//   --------------------------------------  ----------------------------
//   a hover that took its stage and asked   Hovered(view, x, y)
//   for the draw that shows it
//   every draw of the tool                  Drew()
//   a key, a message, a parameter written,  Doubt()
//   a hover step that failed, a document
//   change the tool saw itself
//   a press (after any hover step it ran),  Forget()
//   a return to idle, the activation and
//   the deactivation
//
// The host tells a tool nothing of an undo or a redo itself: it evaluates
// the document and draws the views again. A hover asks for one draw; any
// draw beyond that one follows something else (an undo, a redo, a change
// of the view or of the scene), and a press after it takes its own pixel
// again. A draw taken for a change when there was none costs one more
// hover step, which takes again what the last hover took.
#pragma once

#include "hostapi/abi.h"

class PressWitness {
 public:
  /// A hover took its stage at the pixel (x, y) of `view` and asked for the
  /// draw that shows it.
  void Hovered(const HView* view, double x, double y) {
    view_ = view;
    x_ = x;
    y_ = y;
    stageHovered_ = true;
    trusted_ = true;
    drawOwed_ = true;
  }
  /// A draw of the tool: the one the last hover asked for, or one that
  /// follows something else.
  void Drew() {
    if (drawOwed_)
      drawOwed_ = false;
    else
      trusted_ = false;
  }
  /// An event that may change what a hover at the same pixel takes: a key,
  /// a message, a parameter written, a dialog's command, a failed hover
  /// step, a change of the document the tool saw itself.
  void Doubt() {
    trusted_ = false;
    drawOwed_ = false;
  }
  /// A press (once any hover step it ran is done), a return to idle, the
  /// tool's activation or deactivation: the stage a hover took is over.
  void Forget() {
    Doubt();
    stageHovered_ = false;
  }
  /// Whether a press at the pixel (x, y) of `view` must first take its
  /// stage there as a hover would: true unless the tool's last events were
  /// a hover at that very pixel and the draw it asked for.
  bool PressTakesItsPixel(const HView* view, double x, double y) const {
    return !(trusted_ && view == view_ && x == x_ && y == y_);
  }
  /// A hover took the current stage since the last press or return to idle
  /// (whatever happened after it).
  bool StageHovered() const { return stageHovered_; }

 private:
  const HView* view_ = nullptr;
  double x_ = 0.0;
  double y_ = 0.0;
  bool stageHovered_ = false;
  bool trusted_ = false;
  bool drawOwed_ = false;
};
