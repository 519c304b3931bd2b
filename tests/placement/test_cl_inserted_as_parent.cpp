// A camera or light inserted as the parent of the active object (insert
// mode 2014) adopts the user's object and its child. Whatever the tool does
// to its own object afterwards (the aim at every hover and at the aiming
// click, the target null inserted as a parent in its turn), the adopted
// objects stand where they stood in the world, and so does every scene an
// undo or a redo of the tool's steps gives back, the active object kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "host/scenequery.h"
#include "hostapi/calls.h"
#include "support/host_run.h"

namespace {

/// The world coordinates here are some hundreds: a world matrix that stands
/// where it stood holds to rounding, and a carried one moves by hundreds.
constexpr double kStoodTol = 1e-9;

/// A kind of the camera/light tool: its panel (2600) and its button.
struct KindRow {
  const char* name;
  int32_t panel;
  int32_t button;
};

const KindRow kKinds[] = {
    {"camera", 2602, 2603},
    {"camera with target", 2602, 2604},
    {"light", 2602, 2605},
    {"light with target", 2602, 2606},
    {"area light", 2601, 2607},
};

/// The user's objects: "Held", turned, active, with its own turned child.
constexpr const char* kScene = R"(view perspective size 800 600 camera 0 600 -1200 target 0 0 0
scene add cube name Held at 0 75 0 size 50 50 50
scene add cube name HeldChild at 100 75 0 size 20 20 20
rotate Held 30 10 0
rotate HeldChild 0 0 20
parent HeldChild under Held
select Held
)";

class InsertedAsParent : public ::testing::Test {
 protected:
  HMat World(const char* name) {
    HNode* n = host::SceneQuery(run_.host()).find(name);
    EXPECT_NE(n, nullptr) << name;
    return n != nullptr ? host::SceneQuery(run_.host()).globalMatrix(n) : HMat{};
  }
  void Remember() {
    held_ = World("Held");
    child_ = World("HeldChild");
  }
  static void ExpectSame(const HMat& got, const HMat& want, const std::string& what) {
    const auto vec = [&](const HVec3& g, const HVec3& w, const char* part) {
      EXPECT_NEAR(g.x, w.x, kStoodTol) << what << " " << part;
      EXPECT_NEAR(g.y, w.y, kStoodTol) << what << " " << part;
      EXPECT_NEAR(g.z, w.z, kStoodTol) << what << " " << part;
    };
    vec(got.off, want.off, "offset");
    vec(got.v1, want.v1, "axis 1");
    vec(got.v2, want.v2, "axis 2");
    vec(got.v3, want.v3, "axis 3");
  }
  /// The user's objects stand where they stood, the held one active.
  void ExpectStood(const std::string& when) {
    ExpectSame(World("Held"), held_, "Held " + when);
    ExpectSame(World("HeldChild"), child_, "HeldChild " + when);
    const host::SceneQuery q(run_.host());
    EXPECT_EQ(q.active(), q.find("Held")) << when;
  }

  mvtest::HostRun run_;
  HMat held_{};
  HMat child_{};
};

TEST_F(InsertedAsParent, TheAdoptedObjectsStandThroughTheAimAndEveryUndoAndRedo) {
  ASSERT_TRUE(run_.loaded());
  for (const KindRow& k : kKinds) {
    SCOPED_TRACE(k.name);
    run_.reset();
    if (!run_.play(kScene)) continue;
    Remember();
    host::SceneQuery q(run_.host());
    const size_t depthBefore = q.undoDepth();
    if (!run_.play("tool 1025258\nset 2021 false\nset 2010 2014\nset 2600 " + std::to_string(k.panel) +
                   "\ncommand " + std::to_string(k.button) + "\nclick @40,0,-320\n"))
      continue;
    ExpectStood("after the first click");
    run_.play("hover @200,0,-100\n");
    ExpectStood("after the aim");
    run_.play("hover @-150,0,90\n");
    ExpectStood("after a second aim");
    run_.play("click @200,0,-100\n");
    ExpectStood("after the last click");
    // The tool made its object the user's object's parent.
    EXPECT_NE(q.parent(q.find("Held")), nullptr);

    const size_t steps = q.undoDepth() - depthBefore;
    EXPECT_GE(steps, 2u) << "the new object and the adopted one's change";
    for (size_t i = 1; i <= steps; ++i) {
      if (!q.undo()) {
        ADD_FAILURE() << "no undo step " << i;
        break;
      }
      ExpectStood("after undo " + std::to_string(i));
    }
    EXPECT_EQ(q.parent(q.find("Held")), nullptr) << "every undo: the held object back at the top";
    for (size_t i = 1; i <= steps; ++i) {
      if (!q.redo()) {
        ADD_FAILURE() << "no redo step " << i;
        break;
      }
      ExpectStood("after redo " + std::to_string(i));
    }
  }
}

}  // namespace
