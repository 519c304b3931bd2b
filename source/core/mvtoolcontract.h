// ToolContractBase: the contract slots that are the same in all 21 tools:
// slot 12, the resource symbol, the state flags and the plugin ID, answered
// from the tool's identity row; and the hover slot and the press's first
// step, which keep the press witness (PressWitness) for every tool, so that
// each family gives only what a hover at a pixel takes (HoverStep).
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

  /// The hover slot of every tool: a skipped hover (the cursor info's skip
  /// ID) takes nothing; any other runs the tool's HoverStep at its pixel,
  /// and once that took its stage asks for the draw that shows it and tells
  /// the witness. False when the step failed.
  bool OnToolHover(HDoc* doc, HSettings* settings, HView* view, double x, double y, HSettings* info) final;

 protected:
  /// What a hover at the pixel (x, y) of `view` takes at the tool's current
  /// stage, against the document as it is: the hover slot's body (with the
  /// cursor info, which the step fills), and the first step of a press
  /// whose pixel no hover took (with none). It asks for no draw: the
  /// callers do. False when a step failed (no draw is asked then).
  virtual bool HoverStep(HDoc* doc, HSettings* settings, HView* view, double x, double y, HSettings* info) = 0;
  /// What a press's first step did (TakePressPixel), kept for as long as
  /// the press runs. When a hover step ran at the press's pixel and took its
  /// stage, the press asks, as it ends, for the draw that hover would have
  /// asked for, so the view shows what the press took even where the press
  /// itself changes nothing. Not before it ends: a host draws while a
  /// press's drag loop runs, and a draw at idle shows the idle point at the
  /// pointer's last pixel, which the press has not kept yet.
  class PressPixel {
   public:
    explicit PressPixel(bool took) : took_(took) {}
    ~PressPixel();
    PressPixel(const PressPixel&) = delete;
    PressPixel& operator=(const PressPixel&) = delete;
    /// A hover step ran at the press's pixel and took its stage.
    bool Took() const { return took_; }

   private:
    bool took_;
  };
  /// The first step of every press, before it reads anything a hover took:
  /// when the witness does not vouch for the last hover at this pixel, the
  /// press takes its stage here as a hover would (HoverStep). Then the stage
  /// a hover took is over (PressWitness::Forget). The press keeps the
  /// answer until it returns (PressPixel).
  [[nodiscard]] PressPixel TakePressPixel(HDoc* doc, HSettings* settings, HView* view, double x, double y);
  /// A press the tool refuses (it takes no clicks now) still shows what a
  /// hover at its pixel shows, as TakePressPixel does, and leaves the
  /// witness as it is: nothing was pressed.
  void ShowPressPixel(HDoc* doc, HSettings* settings, HView* view, double x, double y);


  /// What the last hover took and whether a press may act on it (see
  /// PressWitness): every tool family reports its hovers, draws and other
  /// events here, and a press that must take its own pixel runs its
  /// stage's hover step there first.
  PressWitness pressWitness_;

 private:
  const ToolIdentity& identity_;
};
