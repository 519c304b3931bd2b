// A running host whose table the module-side wrappers of hostapi/calls.h
// reach, for tests that call host operations directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "host/dialogs.h"
#include "host/host.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"

namespace mvtest {

/// The record of the last run (or shown) dialog that has this gadget.
inline std::optional<host::GadgetInfo> LastGadget(const host::Dialogs& dialogs, int32_t id) {
  const std::vector<host::DialogInfo> all = dialogs.list();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    for (const host::GadgetInfo& g : it->gadgets)
      if (g.id == id) return g;
  return std::nullopt;
}

/// A closed polygon box from `lo` to `hi` in its own space, put at the top
/// of the document under the name given, at the world matrix `at`.
inline HNode* AddPolygonBox(HDoc* doc, const char* name, HVec3 lo, HVec3 hi, const HMat& at) {
  HNode* o = Obj_New(hostapi::HostObj_Polygon);
  host::views::setPolygonObject(
      o,
      {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z},
       {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}},
      {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
  Doc_AddObject(doc, o, nullptr, nullptr, 0);
  const hostapi::Text t(name);
  Node_SetName(o, t.get());
  Obj_SetGlobalMatrix(o, &at);
  return o;
}

/// Every object of the document, depth first.
inline std::vector<HNode*> ObjectsDepthFirst(HDoc* doc) {
  std::vector<HNode*> out;
  const auto walk = [&](auto&& self, HNode* n) -> void {
    for (; n != nullptr; n = Node_Next(n)) {
      out.push_back(n);
      self(self, Node_FirstChild(n));
    }
  };
  walk(walk, Doc_FirstObject(doc));
  return out;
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
