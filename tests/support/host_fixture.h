// A running host whose table the module-side wrappers of hostapi/calls.h
// reach, for tests that call host operations directly.
#pragma once

#include <gtest/gtest.h>

#include "host/host.h"
#include "hostapi/calls.h"

namespace mvtest {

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

}  // namespace mvtest
