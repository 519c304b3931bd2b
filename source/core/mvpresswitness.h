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
//   for the draw that shows it; a refused
//   press that took its pixel as such a
//   hover would
//   every draw of the tool                  Drew()
//   a key                                   Unsure()
//   a value the user entered in the tool's  ValueEntered()
//   own dialog for the hovered stage, with
//   the draw that shows it asked for
//   a message, a parameter written, a       Doubt()
//   dialog's setting, a hover step that
//   failed, a document change the tool saw
//   itself
//   a press (after any hover step it ran),  Forget()
//   a return to idle, the activation and
//   the deactivation
//
// The host tells a tool nothing of an undo, a redo or a hand edit itself:
// it evaluates the document and draws the views again, as it draws them for
// reasons of its own (a picture taken, a view changed). A hover asks for
// one draw; any draw beyond that one may follow a change of the document
// or not, and the tool cannot tell which; nor can it tell from a key it
// passes on to the host. A press at the hovered pixel after such events
// (and nothing else) takes its pixel again, against the document as it now
// is, and compares what it took with what the tool held: where it took the
// same, nothing changed that the pixel takes, and the press is the one that
// follows the hover, draw requests and all; where it took something else,
// the document changed, and the press shows what it took.
//
// A press's first step, by the witness's answer (PressStep):
//
//   answer         the press                      it asks for a draw
//   -------------  -----------------------------  -------------------------
//   ActOnHover     acts on what the hover took    no (the view shows it)
//   TakeAgain      takes its pixel again          where it took something
//                                                 else than the tool held
//   TakeAndShow    takes its pixel                where the step took it
//
// A press the tool takes then forgets the hover (the stage it took is
// over); a press the tool refuses is a hover at its pixel that pressed
// nothing, and is reported as one.
#pragma once

#include "hostapi/abi.h"

class PressWitness {
 public:
  /// What a press at a pixel must do before it reads what a hover took.
  enum class PressStep {
    /// The tool's last events were a hover at the press's pixel, the draw
    /// it asked for, and values entered in the tool's own dialog with the
    /// draws that show them: the press acts on what that hover took.
    ActOnHover,
    /// A hover at the press's pixel, then events that may or may not have
    /// changed what it takes (draws it did not ask for, keys): the press
    /// takes its pixel again against the document as it now is, and shows
    /// it only where it took something else than the tool held.
    TakeAgain,
    /// No hover at the press's pixel since the tool's last event, or an
    /// event since that may change what it takes: the press takes its
    /// pixel and asks for the draw that shows it.
    TakeAndShow,
  };

  /// A hover took its stage at the pixel (x, y) of `view`; `drawAsked`: it
  /// asked for the draw that shows it (a hover always does; a refused press
  /// whose pixel took what the view shows already does not).
  void Hovered(const HView* view, double x, double y, bool drawAsked = true) {
    view_ = view;
    x_ = x;
    y_ = y;
    stageHovered_ = true;
    trusted_ = true;
    drawOwed_ = drawAsked;
    unsure_ = false;
  }
  /// A draw of the tool: one the last hover or dialog value asked for, or
  /// one that follows something else.
  void Drew() {
    if (drawOwed_)
      drawOwed_ = false;
    else
      Unsure();
  }
  /// An event that may or may not change what a hover at the same pixel
  /// takes, and that the tool cannot tell: a draw nothing of the tool's
  /// asked for (it may follow an undo, a redo or a hand edit), a key.
  void Unsure() { unsure_ = true; }
  /// A value the user entered in the tool's own dialog for the stage the
  /// hover took (a typed height), and the draw that shows it asked for:
  /// the value is the tool's, not a change of what a hover takes, and a
  /// press at the hover's pixel acts on it.
  void ValueEntered() {
    if (trusted_) drawOwed_ = true;
  }
  /// An event that may change what a hover at the same pixel takes: a
  /// message, a parameter written, a setting a dialog changed, a failed
  /// hover step, a change of the document the tool saw itself.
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
    return unsure_ ? PressStep::TakeAgain : PressStep::ActOnHover;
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
  bool unsure_ = false;
};
