// ToolContractBase: the contract slots that are the same in all 21 tools:
// slot 12, the resource symbol, the state flags and the plugin ID, answered
// from the tool's identity row; and the press witness (PressWitness), which
// every tool keeps here. The base answers each slot that tells the witness
// something (the activation, the deactivation, a key, a draw, the hover, a
// message, a parameter written), reports it, and runs the tool family's
// step for the rest (ActivateStep ... WriteParameterStep, HoverStep); a
// press's first step (TakePressPixel) asks the witness. A family reports
// only what no slot shows: a return to idle (StageOver) and a change of the
// document it saw itself (DocumentChanged).
#pragma once

#include <cstdint>

#include "hostapi/plugin.h"
#include "core/mvpresswitness.h"
#include "core/mvregister.h"

/// Who a tool is: how it registers and which description it loads.
struct ToolIdentity {
  ToolRegistration registration;
  /// Name of the tool's description resource.
  const char* resourceSymbol;
  /// The name the description builder loads the description under, when
  /// the tool asks for it by another name than its resource symbol (the
  /// disc); null: the resource symbol.
  const char* descriptionName = nullptr;

  const char* DescriptionName() const { return descriptionName != nullptr ? descriptionName : resourceSymbol; }
};

class ToolContractBase : public DescriptionToolData {
 public:
  explicit ToolContractBase(const ToolIdentity& identity) : identity_(identity) {}
  ToolContractBase(const ToolContractBase&) = delete;
  ToolContractBase& operator=(const ToolContractBase&) = delete;

  /// Slot 12: every tool answers true.
  bool ToolSlot12() override;
  /// Sets the text to the resource symbol and answers it.
  HText* ToolResourceSymbol(HText* out) override;
  /// 0x40000000, whatever the document.
  int32_t ToolStateFlags(HDoc* doc) override;
  int32_t ToolPluginId() override;

  const ToolIdentity& Identity() const { return identity_; }

  // --- The slots that report to the witness -----------------------------
  // Each tells the witness what happened, then runs the family's step.

  /// Slot 3: the stage a hover took is over (PressWitness::Forget).
  bool OnToolActivate(HDoc* doc, HSettings* settings) final;
  /// Slot 4: the stage a hover took is over.
  void OnToolDeactivate(HDoc* doc, HSettings* settings) final;
  /// Slot 6: a key may change what a hover at the same pixel takes
  /// (PressWitness::Doubt).
  bool OnToolKey(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings* message) final;
  /// Slot 7: every draw of the tool (PressWitness::Drew).
  int32_t OnToolDraw(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void* thread,
                     int32_t flags) final;
  /// Slot 13, the hover slot of every tool: a skipped hover (the cursor
  /// info's skip ID) takes nothing and tells nothing; any other runs the
  /// tool's HoverStep at its pixel, and once that took its stage asks for
  /// the draw that shows it and tells the witness. A step that failed may
  /// have taken part of its stage: the witness doubts the last hover, and
  /// the slot answers false.
  bool OnToolHover(HDoc* doc, HSettings* settings, HView* view, double x, double y, HSettings* info) final;
  /// Slot 19: a parameter written may change what a hover takes.
  bool WriteToolParameter(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                          int32_t& flags) final;
  /// Slot 22: a setting or a command may change what a hover takes.
  bool OnToolMessage(HDoc* doc, HSettings* settings, int32_t type, void* data) final;

 protected:
  // --- The family's steps of those slots ----------------------------------
  virtual bool ActivateStep(HDoc* doc, HSettings* settings) = 0;
  virtual void DeactivateStep(HDoc* doc, HSettings* settings) = 0;
  virtual bool KeyStep(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings* message) = 0;
  virtual int32_t DrawStep(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void* thread,
                           int32_t flags) = 0;
  /// Default: the host's body.
  virtual bool WriteParameterStep(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                                  int32_t& flags);
  /// Default: the host's body.
  virtual bool MessageStep(HDoc* doc, HSettings* settings, int32_t type, void* data);
  /// What a hover at the pixel (x, y) of `view` takes at the tool's current
  /// stage, against the document as it is: the hover slot's body (with the
  /// cursor info, which the step fills), and the first step of a press
  /// whose pixel no hover took (with none). It asks for no draw: the
  /// callers do. False when a step failed (no draw is asked then).
  virtual bool HoverStep(HDoc* doc, HSettings* settings, HView* view, double x, double y, HSettings* info) = 0;

  // --- What the family reports itself ---------------------------------------
  /// The tool went back to idle (its reset): the stage a hover took is
  /// over, and a press now takes its own pixel.
  void StageOver() { pressWitness_.Forget(); }
  /// The tool found the document changed since the last hover took its
  /// stage (an object it draws in changed under it): a press takes its own
  /// pixel again, against the document as it now is.
  void DocumentChanged() { pressWitness_.Doubt(); }
  /// A hover took the current stage since the last press or return to idle
  /// (whatever happened after it).
  bool StageHovered() const { return pressWitness_.StageHovered(); }

  // --- The press -------------------------------------------------------------
  /// What a press's first step did (TakePressPixel), kept for as long as
  /// the press runs. When a hover step ran at the press's pixel and took its
  /// stage where the view did not show it, the press asks, as it ends, for
  /// the draw that hover would have asked for, so the view shows what the
  /// press took even where the press itself changes nothing. Not before it
  /// ends: a host draws while a press's drag loop runs, and a draw at idle
  /// shows the idle point at the pointer's last pixel, which the press has
  /// not kept yet.
  class PressPixel {
   public:
    PressPixel(bool took, bool show) : took_(took), show_(show) {}
    ~PressPixel();
    PressPixel(const PressPixel&) = delete;
    PressPixel& operator=(const PressPixel&) = delete;
    /// A hover step ran at the press's pixel and took its stage.
    bool Took() const { return took_; }

   private:
    bool took_;
    bool show_;
  };
  /// The first step of every press, before it reads anything a hover took.
  /// After a hover at this pixel and the draw it asked for, nothing. After
  /// such a hover and only draws since, which may follow an undo or a redo
  /// as well as a picture the host took, the press takes its stage here
  /// again as a hover would (HoverStep), against the document as it now
  /// is, and asks for no draw: where nothing changed that takes what the
  /// hover took and the view shows, and the press is the one that follows
  /// the hover, its draw requests included. Otherwise (no hover at this
  /// pixel since the tool's last event, or an event since that may change
  /// what it takes) the press takes its stage here and shows it when it
  /// ends. Then the stage a hover took is over (PressWitness::Forget). The
  /// press keeps the answer until it returns (PressPixel).
  [[nodiscard]] PressPixel TakePressPixel(HDoc* doc, HSettings* settings, HView* view, double x, double y);
  /// A press the tool refuses (it takes no clicks now) still shows what a
  /// hover at its pixel shows where the view does not show it already, as
  /// TakePressPixel does, and leaves the witness as it is: nothing was
  /// pressed.
  void ShowPressPixel(HDoc* doc, HSettings* settings, HView* view, double x, double y);

 private:
  /// What the last hover took and whether a press may act on it: the slots
  /// above report every hover, draw and other event here, and a press asks
  /// it (TakePressPixel).
  PressWitness pressWitness_;
  const ToolIdentity& identity_;
};
