// A running host whose table the module-side wrappers of hostapi/calls.h
// reach, for tests that call host operations directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "host/dialogs.h"
#include "host/host.h"
#include "hostapi/calls.h"

namespace mvtest {

/// The record of the last run (or shown) dialog that has this gadget.
inline std::optional<host::GadgetInfo> LastGadget(const host::Dialogs& dialogs, int32_t id) {
  const std::vector<host::DialogInfo> all = dialogs.list();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    for (const host::GadgetInfo& g : it->gadgets)
      if (g.id == id) return g;
  return std::nullopt;
}

class HostFixture : public ::testing::Test {
 protected:
  explicit HostFixture(host::HostOptions options = {}) : host_(std::move(options)) {
    hostapi::SetTable(host_.table());
  }
  ~HostFixture() override { hostapi::SetTable(nullptr); }

  /// Fails the test on any host error not taken by the test itself.
  void TearDown() override {
    for (const std::string& e : host_.errors()) ADD_FAILURE() << "host error: " << e;
  }

  host::Host host_;
};

/// The built module loaded into a running host whose table the module-side
/// wrappers reach: the document and its active view at hand, and any host
/// error fails the test.
class LoadedModule : public ::testing::Test {
 protected:
  explicit LoadedModule(host::HostOptions options = {}) : host_(std::move(options)) {}

  void SetUp() override {
    ASSERT_TRUE(host_.load(host::builtModulePath()));
    hostapi::SetTable(host_.table());
    doc_ = host_.document();
    view_ = host_.activeView();
    ASSERT_NE(doc_, nullptr);
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    for (const std::string& e : host_.errors()) ADD_FAILURE() << "host error: " << e;
    hostapi::SetTable(nullptr);
  }

  host::Host host_;
  HDoc* doc_ = nullptr;
  HView* view_ = nullptr;
};

}  // namespace mvtest
