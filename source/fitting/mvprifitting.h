// The primitive fitting tool: fits a primitive of a chosen kind around each
// selected object. It takes no clicks in the view and has no interaction
// state of the drag tools, only its list of fit records, worked from three
// command buttons:
//
//   button / event              list before  effect                        list after
//   --------------------------  -----------  ----------------------------  ----------
//   2520 gather                 any          one record per active object  ready
//                                            (selected elements in the
//                                            point, edge, polygon modes)
//   2501 create                 ready        one primitive per record      dropped
//   2667 clear                  any          -                             dropped
//   message 31, kind changed    ready        -                             dropped
//   hover, nothing active       ready        -                             dropped
//   activation / deactivation   any          "PriFit.dat" reloaded (act.)  dropped
//
// While the list is ready the view previews every primitive the create
// button would make, from the current settings.
//
// The records hold their source objects as host links (never raw pointers
// into the document): a source deleted after the gathering yields no
// preview and no primitive.
#pragma once

#include <cstdint>
#include <memory>

#include "hostapi/plugin.h"
#include "core/mvtool.h"
#include "core/mvowntool.h"

/// One gathered box: half-extents along the source's own axes, the frame
/// the box sits in, and the source. An empty record (no selected element)
/// has no source and yields nothing.
struct FitRecord {
  Vector3 halfExtent;     ///< half the box size, in the source's own units
  Matrix4x3 frame;        ///< the source's global matrix, offset at the box centre
  HLink* source = nullptr;  ///< owned link to the source; null: empty record
};

class MVpri : public OwnToolBase {
 public:
  MVpri();
  ~MVpri() override;

  void InitToolDefaults(HDoc* doc, HSettings* settings) override;
  bool BuildToolDescription(HDoc* doc, HSettings* settings, HDescription* description,
                            int32_t& flags) override;
  bool IsToolParameterEnabled(HDoc* doc, HSettings* settings, const HDescId* id, const HVariant* data,
                              const HSettings* itemDesc) override;

  /// Command 2520: one record per active object; false when no usable list
  /// was made.
  bool GatherFitTargets(HDoc* doc, const HSettings* settings);
  /// Command 2501: one primitive per record, then the list is dropped;
  /// false when there was nothing to make or a smoothing tag failed.
  bool CreateFittedPrimitives(HDoc* doc, const HSettings* settings);
  /// Drops the list of fit records and announces it with an update event.
  void ClearFitList();

  bool FitListReady() const { return FitListReady_ != 0; }
  int32_t FitRecordCount() const { return FitRecordCount_; }
  const FitRecord* FitList() const { return FitList_; }

  static bool RegisterTool();

 protected:
  // The steps of the slots ToolContractBase answers (the slots tell the
  // press witness what happened).
  bool ActivateStep(HDoc* doc, HSettings* settings) override;
  void DeactivateStep(HDoc* doc, HSettings* settings) override;
  bool KeyStep(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings* message) override;
  int32_t DrawStep(HDoc* doc, HSettings* settings, HView* view, HDrawCtx* ctx, void* thread, int32_t flags) override;
  bool MessageStep(HDoc* doc, HSettings* settings, int32_t type, void* data) override;

 private:
  void ReleaseFitList();
  /// What the hover takes: the list is dropped once nothing is active; a
  /// press whose pixel no hover took runs it first. False without a
  /// document or an array.
  bool HoverStep(HDoc* doc, HSettings* settings, HView* view, double x, double y, HSettings* info) override;
  /// Every press is taken, with any button.
  PressAdmission AdmitPress(HDoc* doc, HSettings* settings, HView* view, const PressInput& press) override;
  /// Clicks in the view do nothing but refresh.
  bool PressStep(HDoc* doc, HSettings* settings, HView* view, HWindow* window, const HSettings* message,
                 const PressInput& press, bool pixelTaken) override;
  /// What a hover takes: whether the list stands, and which list.
  std::unique_ptr<HoverTake> KeepHoverTake() const override;

  FitRecord* FitList_ = nullptr;  ///< owned, host memory; one piece
  int32_t FitListReady_ = 0;      ///< the list may be previewed and created
  int32_t FitRecordCount_ = 0;
  int32_t FitGatheredKind_ = 0;   ///< the primitive kind at the last gathering
};
