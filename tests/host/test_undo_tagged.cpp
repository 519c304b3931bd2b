// Undo and redo of a size change on an object that carries the height tag,
// end to end through the runner with the built module loaded. The host
// evaluates the tags and draws right after an undo or a redo; the tag the
// undo restores must come back with fresh plug-in data, so that nothing the
// tag armed before the undo is applied again to the restored object. Each
// undo must give the object exactly as it stood before the change it takes
// back (place, axes and sizes), each redo exactly as it stood after it,
// whatever the tag keeps, and an evaluation after them must leave it so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/session.h"
#include "host/host.h"
#include "host/scenequery.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"
#include "support/session_text.h"

namespace {

constexpr int32_t kCubeSize = 1100;
constexpr int32_t kCylinderRadius = 5000;
constexpr int32_t kCylinderHeight = 5005;

/// What an object is: its world matrix and its size parameters.
struct ObjectState {
  HMat m{};
  std::vector<double> sizes;
};

struct Subject {
  const char* name;    ///< the object's name in the document
  const char* making;  ///< session lines that make it with its height tag
  std::vector<int32_t> sizeIds;
};

const Subject kCube = {"Cube#",
                       "tool MVcube\n"
                       "hover @0,0,0\n"
                       "click @0,0,0\n"
                       "click @200,0,200\n"
                       "hover @200,150,200\n"
                       "click @200,150,200\n",
                       {kCubeSize}};
const Subject kCylinder = {"Cylinder#",
                           "tool MVcylinder\n"
                           "hover @0,0,0\n"
                           "click @0,0,0\n"
                           "click @120,0,120\n"
                           "hover @120,100,120\n"
                           "click @120,100,120\n",
                           {kCylinderRadius, kCylinderHeight}};

/// A change of one size of the subject, and the tag's side settings that
/// decide which face it keeps.
struct Kind {
  const char* what;
  const Subject* subject;
  const char* sides;  ///< `tag set` lines before the change ("" keeps the minus sides)
  int32_t param;
  int axis;  ///< for the cube's size vector: 0 x, 1 y, 2 z
  /// Whether the tag moves the object for the change (it keeps the
  /// cylinder's centre when its radius changes).
  bool moves = true;
};

const Kind kKinds[] = {
    {"cube taller, bottom kept", &kCube, "", kCubeSize, 1},
    {"cube taller, top kept", &kCube, "tag set Cube# height 4238 4232\n", kCubeSize, 1},
    {"cube wider, -X face kept", &kCube, "", kCubeSize, 0},
    {"cube wider, +X face kept", &kCube, "tag set Cube# height 4237 4230\n", kCubeSize, 0},
    {"cube deeper, -Z face kept", &kCube, "", kCubeSize, 2},
    {"cube deeper, +Z face kept", &kCube, "tag set Cube# height 4239 4234\n", kCubeSize, 2},
    {"cylinder taller, bottom kept", &kCylinder, "", kCylinderHeight, 1},
    {"cylinder taller, top kept", &kCylinder, "tag set Cylinder# height 4238 4232\n", kCylinderHeight, 1},
    {"cylinder wider", &kCylinder, "", kCylinderRadius, 0, false},
};

/// One line of a sequence: a size change (which records the state after
/// it as the next one), `undo`, `redo`, or an evaluation (a hand edit of
/// another object); then the state the object must be in, by index (the
/// state before the sequence's first change is 0).
enum class Line { Change, Undo, Redo, Evaluate };
struct Step {
  Line line;
  int expected;
};
struct Sequence {
  const char* what;
  std::vector<Step> steps;
};

const Sequence kSequences[] = {
    {"undo", {{Line::Change, 1}, {Line::Undo, 0}}},
    {"redo", {{Line::Change, 1}, {Line::Undo, 0}, {Line::Redo, 1}}},
    {"undo + redo + undo", {{Line::Change, 1}, {Line::Undo, 0}, {Line::Redo, 1}, {Line::Undo, 0}}},
    {"two of each",
     {{Line::Change, 1}, {Line::Change, 2}, {Line::Undo, 1}, {Line::Undo, 0}, {Line::Redo, 1}, {Line::Redo, 2}}},
    {"undo, then an evaluation", {{Line::Change, 1}, {Line::Undo, 0}, {Line::Evaluate, 0}, {Line::Evaluate, 0}}},
    {"redo, then an evaluation", {{Line::Change, 1}, {Line::Undo, 0}, {Line::Redo, 1}, {Line::Evaluate, 1}}},
};

std::string Number(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

class TaggedUndo {
 public:
  TaggedUndo(host::Host& h, const Kind& kind) : h_(h), scene_(h), kind_(kind) {}

  std::optional<std::string> Run(const std::string& text) { return mvtest::Replay(h_, text); }

  HNode* Object() const { return scene_.find(kind_.subject->name); }

  ObjectState State() const {
    ObjectState s;
    HNode* o = Object();
    if (o == nullptr) return s;
    s.m = scene_.globalMatrix(o);
    for (const int32_t id : kind_.subject->sizeIds) {
      if (id == kCubeSize) {
        const HVec3 v = scene_.paramVector(o, id);
        s.sizes.insert(s.sizes.end(), {v.x, v.y, v.z});
      } else {
        s.sizes.push_back(scene_.paramFloat(o, id));
      }
    }
    return s;
  }

  /// The change line: the size grown by 100.
  std::string ChangeLine() const {
    HNode* o = Object();
    const std::string head = std::string("set ") + kind_.subject->name + " " + std::to_string(kind_.param) + " ";
    if (kind_.param == kCubeSize) {
      HVec3 v = scene_.paramVector(o, kCubeSize);
      (kind_.axis == 0 ? v.x : kind_.axis == 1 ? v.y : v.z) += 100;
      return head + Number(v.x) + "," + Number(v.y) + "," + Number(v.z) + "\n";
    }
    return head + Number(scene_.paramFloat(o, kind_.param) + 100) + "\n";
  }

 private:
  host::Host& h_;
  host::SceneQuery scene_;
  const Kind& kind_;
};

void ExpectSame(const ObjectState& is, const ObjectState& want, const std::string& what) {
  const auto near = [&](HVec3 a, HVec3 b, const char* which) {
    EXPECT_NEAR(a.x, b.x, 1e-9) << what << ": " << which;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what << ": " << which;
    EXPECT_NEAR(a.z, b.z, 1e-9) << what << ": " << which;
  };
  near(is.m.off, want.m.off, "place");
  near(is.m.v1, want.m.v1, "x axis");
  near(is.m.v2, want.m.v2, "y axis");
  near(is.m.v3, want.m.v3, "z axis");
  EXPECT_EQ(is.sizes.size(), want.sizes.size()) << what;
  for (size_t i = 0; i < std::min(is.sizes.size(), want.sizes.size()); ++i)
    EXPECT_EQ(is.sizes[i], want.sizes[i]) << what << ": size " << i;
}

TEST(TaggedObjectUndo, AnUndoOrRedoGivesTheObjectAsItStoodWhateverTheHeightTagKeeps) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.what);
    mvtest::TempPrefs prefs;
    host::Host h(mvtest::OptionsFor(prefs));
    const bool loaded = h.load(host::builtModulePath());
    EXPECT_TRUE(loaded);
    if (!loaded) continue;
    {
      mvtest::TableScope scope(h.table());
      TaggedUndo run(h, kind);
      const std::optional<std::string> made =
          run.Run(std::string("view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n") +
                  kind.subject->making +
                  "scene add cube name Marker at 1000 0 1000 size 10 10 10\n" + kind.sides);
      EXPECT_FALSE(made) << *made;
      host::SceneQuery scene(h);
      const bool tagged = !made && run.Object() != nullptr && scene.tag(run.Object(), 1023823) != nullptr;
      EXPECT_TRUE(tagged) << "the object with its height tag";
      if (!tagged) continue;
      // Each sequence starts where the one before left the object.
      for (const Sequence& sequence : kSequences) {
        std::vector<ObjectState> states = {run.State()};
        for (size_t k = 0; k < sequence.steps.size(); ++k) {
          const Step& step = sequence.steps[k];
          const std::string what = std::string(sequence.what) + ", line " + std::to_string(k + 1);
          std::string line = step.line == Line::Change ? run.ChangeLine()
                             : step.line == Line::Undo ? "undo\n"
                             : step.line == Line::Redo ? "redo\n"
                                                       : "move Marker by 10 0 0\n";
          const std::optional<std::string> error = run.Run(line);
          EXPECT_FALSE(error) << what << ": " << *error;
          if (step.line == Line::Change) {
            states.push_back(run.State());
            if (!kind.moves) continue;
            // The tag kept a face: the change moved the object.
            const HVec3 was = states[states.size() - 2].m.off, is = states.back().m.off;
            EXPECT_GT(std::fabs(was.x - is.x) + std::fabs(was.y - is.y) + std::fabs(was.z - is.z), 1.0)
                << what << ": the tag moved nothing";
          } else {
            ExpectSame(run.State(), states.at(static_cast<size_t>(step.expected)), what);
          }
        }
      }
    }
    mvtest::ExpectCleanUnload(h);
  }
}

// The session and figures of a user's report: a cube made on the ground
// (centre y 75, 150 high) made 350 high keeps its bottom at 0; undoing and
// redoing the change gives back each of the two cubes, not one moved by
// the undone change.
TEST(TaggedObjectUndo, TheResizedCubeUndoneAndRedoneStandsWhereItStood) {
  mvtest::TempPrefs prefs;
  host::Host h(mvtest::OptionsFor(prefs));
  ASSERT_TRUE(h.load(host::builtModulePath()));
  {
    mvtest::TableScope scope(h.table());
    TaggedUndo run(h, kKinds[0]);
    const std::optional<std::string> made =
        run.Run(std::string("view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n") + kCube.making);
    ASSERT_FALSE(made) << *made;
    const struct {
      const char* line;
      double centreY;
      double height;
    } rows[] = {
        {"set Cube# 1100 200,350,200\n", 175, 350}, {"undo\n", 75, 150}, {"redo\n", 175, 350},
        {"undo\n", 75, 150}, {"redo\n", 175, 350},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(row.line);
      const std::optional<std::string> error = run.Run(row.line);
      EXPECT_FALSE(error) << *error;
      EXPECT_NE(run.Object(), nullptr);
      if (run.Object() == nullptr) continue;
      const ObjectState s = run.State();
      EXPECT_NEAR(s.m.off.x, 100, 1e-9);
      EXPECT_NEAR(s.m.off.y, row.centreY, 1e-9);
      EXPECT_NEAR(s.m.off.z, 100, 1e-9);
      EXPECT_NEAR(s.sizes.at(1), row.height, 1e-9);
    }
  }
  mvtest::ExpectCleanUnload(h);
}

}  // namespace
