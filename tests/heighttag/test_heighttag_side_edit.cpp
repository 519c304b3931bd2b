// The height tag when the user switches the kept side in the tag's own
// parameters: the object stays where it is until its size changes, and the
// next size change keeps the newly chosen face. Driven end to end through
// runner sessions in the stand-in host with the built module loaded.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "../../runner/session.h"
#include "host/host.h"
#include "host/scenequery.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"

namespace {

struct SideEditCase {
  const char* what;
  const char* edits;  ///< session lines after the cube and its tag
  HVec3 position;     ///< the cube's place afterwards
};

// The cube is 200 x 200 x 200 at the origin, its height tag with every face
// lock on and the minus sides (the defaults).
const SideEditCase kCases[] = {
    {"Y side to plus, no size change", "tag set Box height 4238 4232\n", {0, 0, 0}},
    {"X side to plus, no size change", "tag set Box height 4237 4230\n", {0, 0, 0}},
    {"Z side to plus and back to minus", "tag set Box height 4239 4234\ntag set Box height 4239 4235\n", {0, 0, 0}},
    {"Y side to plus, then taller: the top stays at +100",
     "tag set Box height 4238 4232\nset Box 1100 200,400,200\n",
     {0, -100, 0}},
    {"Y side to plus and back, then taller: the bottom stays at -100",
     "tag set Box height 4238 4232\ntag set Box height 4238 4233\nset Box 1100 200,400,200\n",
     {0, 100, 0}},
    {"X side to plus, then wider: the +X face stays at +100",
     "tag set Box height 4237 4230\nset Box 1100 300,200,200\n",
     {-50, 0, 0}},
    {"Y lock off, side to plus, lock on: still no move",
     "tag set Box height 4242 false\ntag set Box height 4238 4232\ntag set Box height 4242 true\n",
     {0, 0, 0}},
};

TEST(HeightTagSideEdit, SwitchingTheKeptSideMovesNothingAndTheNextResizeKeepsTheNewFace) {
  for (const SideEditCase& c : kCases) {
    SCOPED_TRACE(c.what);
    mvtest::TempPrefs prefs;
    host::Host h(mvtest::OptionsFor(prefs));
    ASSERT_TRUE(h.load(host::builtModulePath()));
    {
      mvtest::TableScope scope(h.table());
      const mvrun::ParseResult parsed = mvrun::parseSession(
          std::string("view perspective size 400 300 camera 0 600 -1200 target 0 0 0\n"
                      "scene add cube name Box size 200 200 200\n"
                      "tag add Box height\n") +
          c.edits);
      ASSERT_FALSE(parsed.error) << *parsed.error;
      std::ostringstream printed;
      const std::optional<std::string> error = mvrun::runSession(h, parsed.commands, {}, printed);
      ASSERT_FALSE(error) << *error;
      host::SceneQuery scene(h);
      HNode* box = scene.find("Box");
      ASSERT_NE(box, nullptr);
      const HMat m = scene.globalMatrix(box);
      EXPECT_NEAR(m.off.x, c.position.x, 1e-9);
      EXPECT_NEAR(m.off.y, c.position.y, 1e-9);
      EXPECT_NEAR(m.off.z, c.position.z, 1e-9);
    }
    mvtest::ExpectCleanUnload(h);
  }
}

}  // namespace
