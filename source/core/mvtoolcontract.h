// ToolContractBase: the contract slots that are the same in all 21 tools:
// slot 12, the resource symbol, the state flags and the plugin ID, answered
// from the tool's identity row; and the press witness (PressWitness), which
// every tool keeps here. The base answers each slot that tells the witness
// something (the activation, the deactivation, a key, a draw, the hover, the
// press, a message, a parameter written), reports it, and runs the tool
// family's step for the rest (ActivateStep ... WriteParameterStep,
// HoverStep, AdmitPress and PressStep); a press's first step (TakePixel)
// asks the witness, for the presses the tool takes and those it refuses
// alike. A family reports only what no slot shows: a return to idle
// (StageOver), a change of the document it saw itself (DocumentChanged),
// and what its own dialogs take (ToolDialogReports).
#pragma once

#include <cstdint>
#include <memory>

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

/// What a tool's own dialogs tell the tool's press witness: the dialogs
/// change what the tool holds through no slot of the tool's, so they say so
/// themselves.
class ToolDialogReports {
 public:
  /// The dialog took a value the user entered for the stage the last hover
  /// took (a typed height) and asked for the draw that shows it. The value
  /// is the tool's own, not a change of what a hover takes: a press at the
  /// hover's pixel acts on it and makes what the view shows.
  virtual void DialogValueEntered() = 0;
  /// The dialog changed a setting that may change what a hover takes (a
  /// snap setting, an outline's width): a press takes its pixel again and
  /// shows what it took.
  virtual void DialogSettingChanged() = 0;

 protected:
  ~ToolDialogReports() = default;
};

class ToolContractBase : public DescriptionToolData, public ToolDialogReports {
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
  /// Slot 6: a key the tool passes on may change what a hover at the same
  /// pixel takes or not (PressWitness::Unsure); the one key a tool acts on,
  /// the cancel key, ends the stage.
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
  /// Slot 8, the press of every tool: the family says first whether it
  /// takes the press (AdmitPress). A press it takes or refuses takes its
  /// pixel first (TakePixel); a taken press then runs the family's
  /// PressStep, and asks as it ends for the draw that shows what it took
  /// where TakePixel says so; a refused press asks for it at once.
  bool OnToolMouse(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings* message) final;
  /// Slot 19: a parameter written may change what a hover takes.
  bool WriteToolParameter(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                          int32_t& flags) final;
  /// Slot 22: a setting or a command may change what a hover takes.
  bool OnToolMessage(HDoc* doc, HSettings* settings, int32_t type, void* data) final;

  // --- What the tool's dialogs report (ToolDialogReports) -------------------
  void DialogValueEntered() final { pressWitness_.ValueEntered(); }
  void DialogSettingChanged() final { pressWitness_.Doubt(); }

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
  /// A press as the host gives it.
  struct PressInput {
    double x = 0.0;
    double y = 0.0;
    /// The button (InputCode): the left one, or another.
    int32_t button = 0;
  };
  /// What a family does with a press before its pixel is taken.
  struct PressAdmission {
    enum class Kind {
      /// The press takes its pixel, then runs PressStep.
      Takes,
      /// The tool takes no clicks now: the press takes its pixel as a
      /// hover there would and shows it, and the slot answers false.
      Refuses,
      /// The press ended in AdmitPress (another button, a sequence it only
      /// ended): its pixel is not taken, and the slot gives `answer`.
      Answered,
    };
    Kind kind = Kind::Takes;
    bool answer = false;

    static PressAdmission Taken() { return {Kind::Takes, false}; }
    static PressAdmission Refused() { return {Kind::Refuses, false}; }
    static PressAdmission Answer(bool answer) { return {Kind::Answered, answer}; }
  };
  /// The family's first look at a press, before anything a hover took is
  /// read (see PressAdmission).
  virtual PressAdmission AdmitPress(HDoc* doc, HSettings* settings, HView* view, const PressInput& press) = 0;
  /// The press the family took, once its pixel was taken: `pixelTaken`, a
  /// hover step ran at the press's pixel and took its stage (TakePixel).
  virtual bool PressStep(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings* message,
                         const PressInput& press, bool pixelTaken) = 0;

  /// What the tool holds that its hover steps take, kept before a press
  /// takes its pixel again (KeepHoverTake), to tell whether that took the
  /// same.
  class HoverTake {
   public:
    virtual ~HoverTake() = default;
    /// The tool holds what it held when this was kept.
    virtual bool Unchanged() const = 0;
  };
  /// A HoverTake of a state record compared whole (its operator==), the
  /// form every family's take has.
  template <class State>
  class KeptState final : public HoverTake {
   public:
    explicit KeptState(const State& live) : live_(live), kept_(live) {}
    bool Unchanged() const override { return live_ == kept_; }

   private:
    const State& live_;
    const State kept_;
  };
  /// What the tool holds now that its hover steps take.
  virtual std::unique_ptr<HoverTake> KeepHoverTake() const = 0;

 private:
  /// What a press's first step did at its pixel.
  struct PixelTaken {
    /// A hover step ran at the press's pixel and took its stage.
    bool took = false;
    /// The view does not show what it took: the press asks for the draw
    /// that shows it.
    bool show = false;
  };
  /// The first step of every press, the ones the tool takes and the ones
  /// it refuses, before anything a hover took is read: what the witness's
  /// answer asks (PressWitness::PressStep), the hover step run at the
  /// press's pixel against the document as it now is where it asks one.
  PixelTaken TakePixel(HDoc* doc, HSettings* settings, HView* view, double x, double y);

  /// What the last hover took and whether a press may act on it: the slots
  /// above report every hover, draw and other event here, and a press asks
  /// it (TakePixel).
  PressWitness pressWitness_;
  const ToolIdentity& identity_;
};
