// Handles a container hands out for one call's use (a found value, a link
// handle) die with the container, whoever frees it: the module through
// Cfg_Destroy, or the host freeing an event's message container, an
// element or a document. So what the host holds follows the live objects,
// not the number of events a run has seen.
#include <array>
#include <cstdint>

#include "../../fuzz/fuzz_oracles.h"
#include "core.h"
#include "core/mvids.h"
#include "host/events.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "scene/scene.h"
#include "session.h"
#include "support/host_fixture.h"

namespace {

/// The host's live value bodies, by kind: texts, containers, variants, paths.
std::array<size_t, 4> liveValueBodies() {
  const host::Registry& r = host::state().registry;
  return {r.liveCount(host::Kind::Text), r.liveCount(host::Kind::Settings), r.liveCount(host::Kind::Variant),
          r.liveCount(host::Kind::Path)};
}

class OwnedHandles : public mvtest::HostFixture {};

TEST_F(OwnedHandles, AFoundValueDiesWithItsContainer) {
  struct Case {
    const char* name;
    void (*once)(int32_t i);
  };
  const Case cases[] = {
      {"a message container the host frees",
       [](int32_t i) {
         host::OwnedSettings msg;
         Cfg_SetInt(&msg.slot, hostapi::InputChannelKey, i);
         ASSERT_NE(Cfg_FindValue(&msg.slot, hostapi::InputChannelKey), nullptr);
       }},
      {"a link handle of a message container the host frees",
       [](int32_t i) {
         host::OwnedSettings msg;
         Cfg_SetInt(&msg.slot, hostapi::InputChannelKey, i);
         Cfg_SetLink(&msg.slot, 2, host::handleOf<HNode>(host::sessionDocument()->workPlane));
         ASSERT_NE(Cfg_ReadLinkHandle(&msg.slot, 2), nullptr);
         ASSERT_NE(Cfg_FindValue(&msg.slot, hostapi::InputChannelKey), nullptr);
       }},
      {"a container the module destroys",
       [](int32_t i) {
         hostapi::Settings s;
         Cfg_SetInt(s.get(), 1, i);
         Cfg_SetInt(s.get(), 2, i);
         ASSERT_NE(Cfg_FindValue(s.get(), 1), nullptr);
         ASSERT_NE(Cfg_FindValue(s.get(), 2), nullptr);
       }},
      {"an element's parameters, freed with the element",
       [](int32_t i) {
         HNode* n = Obj_New(hostapi::HostObj_Null);
         Cfg_SetInt(Node_GetSettings(n), 1, i);
         ASSERT_NE(Cfg_FindValue(Node_GetSettings(n), 1), nullptr);
         Node_FreeAndClear(&n);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::array<size_t, 4> before = liveValueBodies();
    for (int32_t i = 0; i < 300; ++i) {
      c.once(i);
      ASSERT_EQ(liveValueBodies(), before) << "after " << i + 1 << " containers";
      const host::OwnedHandleCount n = host::countOwnedHandles();
      ASSERT_EQ(n.live, n.ofLiveContainers) << "after " << i + 1 << " containers: a handle outlives its container";
    }
  }
}

TEST_F(OwnedHandles, AFoundValueLivesAsLongAsItsContainer) {
  hostapi::Settings s;
  Cfg_SetInt(s.get(), 1, 4);
  const HVariant* v = Cfg_FindValue(s.get(), 1);
  // Other containers come and go meanwhile; s's value stays.
  for (int i = 0; i < 300; ++i) {
    host::OwnedSettings msg;
    Cfg_SetInt(&msg.slot, 1, i);
    Cfg_FindValue(&msg.slot, 1);
  }
  EXPECT_EQ(Var_GetInt(v), 4);
  const host::OwnedHandleCount n = host::countOwnedHandles();
  EXPECT_EQ(n.live, 1u) << "s's value is the one alive";
  EXPECT_EQ(n.ofLiveContainers, 1u);
}

// The two counts must part when a container dies without releasing what
// it handed out, or their agreement above says nothing: the host's fault
// switch keeps the handles of a freed container alive, and the fuzzers'
// check reports them. A handle kept for a dead container is not one it holds.
TEST_F(OwnedHandles, AHandleKeptPastItsContainerIsCounted) {
  struct Case {
    const char* name;
    bool keep;
    host::OwnedHandleCount afterwards;
  };
  const Case cases[] = {
      {"a sound host", false, {0, 0}},
      {"a host that keeps them past the container", true, {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.keepOwnedHandlesPastContainerFromNow(c.keep);
    {
      hostapi::Settings s;
      Cfg_SetInt(s.get(), 1, 4);
      Cfg_SetLink(s.get(), 2, host::handleOf<HNode>(host::sessionDocument()->workPlane));
      ASSERT_NE(Cfg_FindValue(s.get(), 1), nullptr);
      ASSERT_NE(Cfg_ReadLinkHandle(s.get(), 2), nullptr);
      EXPECT_EQ(host::countOwnedHandles(), (host::OwnedHandleCount{2, 2})) << "both held while s lives";
      EXPECT_EQ(mvfuzz::ownedHandlesPastTheirContainers(), "");
    }
    const host::OwnedHandleCount n = host::countOwnedHandles();
    EXPECT_EQ(n.live, c.afterwards.live);
    EXPECT_EQ(n.ofLiveContainers, c.afterwards.ofLiveContainers);
    EXPECT_EQ(mvfuzz::ownedHandlesPastTheirContainers(),
              c.keep ? "2 found values and link handles are alive, 0 of them held by live containers" : "");
  }
  host_.keepOwnedHandlesPastContainerFromNow(false);
}

/// The built module's cube tool, clicked at with the right button (which
/// makes nothing) and pressed keys at: each event's message is read with
/// Cfg_FindValue.
class OwnedHandlesOfEvents : public mvtest::LoadedModule {
 protected:
  host::Events events_{host_};
};

TEST_F(OwnedHandlesOfEvents, ClicksLeaveNoValueBodiesBehind) {
  ASSERT_TRUE(host_.selectTool(PluginId_Cube));
  events_.hover(400, 300);
  const std::array<size_t, 4> held = liveValueBodies();
  for (int i = 0; i < 2000; ++i) {
    events_.hover(400 + i % 7, 300);
    events_.pressButton(400 + i % 7, 300, host::MouseRight);
    if (i % 5 == 0) events_.key(CancelKeyCode);
    ASSERT_EQ(liveValueBodies(), held) << "after " << i + 1 << " clicks: the document and the tool hold no more";
    const host::OwnedHandleCount n = host::countOwnedHandles();
    ASSERT_EQ(n.live, n.ofLiveContainers) << "after " << i + 1 << " clicks: a handle outlives its container";
  }
  EXPECT_EQ(Doc_FirstObject(doc_), nullptr) << "the clicks made nothing";
  host_.deselectTool();
}

}  // namespace
