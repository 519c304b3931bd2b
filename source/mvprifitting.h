// The primitive fitting tool: fits a primitive of a chosen kind around each
// selected object. It takes no clicks in the view and has no interaction
// state of the drag tools, only its list of fit records.
//
// This file holds the tool object, its registration and the contract
// operations that start and stop it. Gathering the records, the preview,
// the creation, the panel, the messages and reading "PriFit.dat" at
// activation grow here later; until then those slots keep the host
// defaults.
#pragma once

#include <cstdint>

#include "hostapi/plugin.h"
#include "mvtoolcontract.h"

/// One gathered box; its fields come with the gathering.
struct FitRecord;

class MVpri : public ToolContractBase {
 public:
  MVpri();
  ~MVpri() override;
  MVpri(const MVpri&) = delete;
  MVpri& operator=(const MVpri&) = delete;

  bool OnToolActivate(HDoc* doc, HSettings* settings) override;
  void OnToolDeactivate(HDoc* doc, HSettings* settings) override;
  bool OnToolKey(HDoc* doc, HSettings* settings, HView* view, HWindow* window,
                 const HSettings* message) override;

  /// Drops the list of fit records and announces it with an update event.
  void ClearFitList();

  static bool RegisterTool();

 private:
  void ReleaseFitList();

  FitRecord* FitList_ = nullptr;  ///< owned, host memory; one piece
  int32_t FitListReady_ = 0;      ///< the list may be previewed and created
  int32_t FitRecordCount_ = 0;
  int32_t FitGatheredKind_ = 0;   ///< the primitive kind at the last gathering
};
