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
// the document and draws the views again, as it draws them for reasons of
// its own (a picture taken, a view changed). A hover asks for one draw;
// any draw beyond that one may follow a change of the document or not, and
// the tool cannot tell which. A press at the hovered pixel after such draws
// (and nothing else) takes its pixel again, against the document as it now
// is, but quietly: it asks for no draw of its own, so where nothing changed
// (the hover at a pixel takes, repeated, what it took before) it is the
// press that follows the hover, draw requests and all, whatever the host
// drew between them.
#pragma once

#include "hostapi/abi.h"

class PressWitness {
 public:
  /// What a press at a pixel must do before it reads what a hover took.
  enum class PressStep {
    /// The tool's last events were a hover at the press's pixel and the
    /// draw it asked for: the press acts on what that hover took.
    ActOnHover,
    /// A hover at the press's pixel, then only draws it did not ask for:
    /// the press takes its pixel again against the document as it now is,
    /// asking for no draw (where nothing changed it takes what the hover
    /// took, which the view shows).
    RetakeQuietly,
    /// No hover at the press's pixel since the tool's last event, or an
    /// event since that may change what it takes: the press takes its
    /// pixel and asks for the draw that shows it.
    TakeAndShow,
  };

  /// A hover took its stage at the pixel (x, y) of `view` and asked for the
  /// draw that shows it.
  void Hovered(const HView* view, double x, double y) {
    view_ = view;
    x_ = x;
    y_ = y;
    stageHovered_ = true;
    trusted_ = true;
    drawOwed_ = true;
    drawnSince_ = false;
  }
  /// A draw of the tool: the one the last hover asked for, or one that
  /// follows something else.
  void Drew() {
    if (drawOwed_)
      drawOwed_ = false;
    else
      drawnSince_ = true;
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
  /// What a press at the pixel (x, y) of `view` must do first (PressStep).
  PressStep StepOfPress(const HView* view, double x, double y) const {
    if (!(trusted_ && view == view_ && x == x_ && y == y_)) return PressStep::TakeAndShow;
    return drawnSince_ ? PressStep::RetakeQuietly : PressStep::ActOnHover;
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
  bool drawnSince_ = false;
};
