// ToolContractBase: the contract slots that are one line and the same in
// all 21 tools (slot 12, the resource symbol, the state flags, the plugin
// ID), answered from the tool's identity row.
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

 protected:
  /// What the last hover took and whether a press may act on it (see
  /// PressWitness): every tool family reports its hovers, draws and other
  /// events here, and a press that must take its own pixel runs its
  /// stage's hover step there first.
  PressWitness pressWitness_;

 private:
  const ToolIdentity& identity_;
};
