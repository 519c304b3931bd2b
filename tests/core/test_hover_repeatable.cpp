// A hover takes what the document, the clicks so far and the pointer give,
// never what the hover before it left: a hover repeated at one pixel with
// nothing changed takes what the first took (the preview never moves under
// a still pointer), and a press after a hover at its pixel is the same
// press whatever the host drew between them: it makes the same objects,
// asks for the same draws and leaves the view drawn as it does with no
// draw between (a draw the hover did not ask for may follow an undo, so
// the press takes its pixel again, which must take what the hover took,
// and asks for no draw of its own for it).
//
// The table: every tool (the drag engine's 17 with the guide's line and
// plane, the fitting tool, the null, each kind of the camera/light, the
// free polygon in its modes) x every stage of its sequence x the six axis
// views and the perspective view. Each row is played twice on one host
// (reset between rows: a new document, the tool activated again):
//   - the clicks up to the stage, a hover at the stage's point, the press
//     there and the clicks after it;
//   - the same clicks, the hover twice, a draw of the views, the press and
//     the clicks after it.
// The second hover must leave the draw list and the tool's state as the
// first left them, to the bit; the press must ask for as many draws and
// leave the host's last draw as in the first run; the two runs must leave
// the same objects, meshes and draws, to the bit.
//
// Beside the table: the cube's height click after a picture of the view,
// through the runner's lines; a reset between rows is whole (a row played
// after another on one host makes what it makes on a host of its own); a
// press that takes its own pixel asks for the draw its hover step would
// have asked for; a hover the host asks to skip takes nothing and tells
// nothing; and rows that catch a witness that trusts too much: a press at
// another pixel on the same row or column, a setting that changes what the
// hover takes, the cancel key, the fitting tool after its selection went, a
// Surface hover leaving a face with grid-line snapping alone, the null after
// an undo.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../runner/session.h"
#include "core/mvids.h"
#include "core/mvtool.h"
#include "freepoly/mvfreepoly.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "placement/mvcl.h"
#include "session.h"
#include "support/host_run.h"
#include "support/settings_support.h"
#include "support/temp_folder.h"
#include "support/tool_subjects.h"

namespace {

/// The box the pointer lies on (top corner (250, 100, 250)) and a second
/// box the instance tool takes as its reference.
constexpr const char* kScene =
    "scene add polygon name Box at 200 50 200 size 100 100 100\n"
    "scene add polygon name Ref at 600 0 -600 size 100 100 100\n";

const std::vector<std::string>& Views() {
  static const std::vector<std::string> views{
      "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n",
      "view top size 800 600\n",
      "view bottom size 800 600\n",
      "view front size 800 600\n",
      "view back size 800 600\n",
      "view right size 800 600\n",
      "view left size 800 600\n",
  };
  return views;
}

std::string ViewName(const std::string& line) { return line.substr(5, line.find(' ', 5) - 5); }

enum class Family { Drag, Null, CameraLight, FreePolygon, Fitting };

struct Subject {
  const char* name;
  int32_t tool;
  Family family;
  /// Session lines after the tool's start (a placement button, a
  /// reference object, a selection).
  std::string setup;
  /// Free polygon settings.
  int32_t polygonMode = 0;
  int32_t align = 0;
};

const std::vector<Subject>& Subjects() {
  static const std::vector<Subject> subjects = [] {
    const struct {
      const char* name;
      int32_t id;
    } drag[] = {
        {"cube", PluginId_Cube},         {"cone", PluginId_Cone},          {"cylinder", PluginId_Cylinder},
        {"sphere", PluginId_Sphere},     {"torus", PluginId_Torus},        {"tube", PluginId_Tube},
        {"capsule", PluginId_Capsule},   {"oil tank", PluginId_OilTank},   {"pyramid", PluginId_Pyramid},
        {"platonic", PluginId_Platonic}, {"plane", PluginId_Plane},        {"single polygon", PluginId_SinglePolygon},
        {"disc", PluginId_Disc},         {"relief", PluginId_Relief},      {"figure", PluginId_Figure},
        {"instance", PluginId_Instance}, {"guide", PluginId_Guide},
    };
    std::vector<Subject> out;
    for (const auto& t : drag) {
      out.push_back({t.name, t.id, Family::Drag, mvtest::DragToolSetup(t.id)});
    }
    out.push_back({"plane guide", PluginId_Guide, Family::Drag, "set 6241 6243\n"});
    out.push_back({"fitting", PluginId_PrimitiveFit, Family::Fitting, "select Box\ncommand 2520\n"});
    out.push_back({"null", PluginId_Null, Family::Null, ""});
    for (const mvtest::CameraLightKind& k : mvtest::CameraLightKinds())
      out.push_back({k.name, PluginId_CameraLight, Family::CameraLight, k.setup});
    out.push_back({"free polygon", PluginId_FreePolygon, Family::FreePolygon, "", PolygonModePlane, WidthAlignCenter});
    out.push_back({"free polygon, centred outline", PluginId_FreePolygon, Family::FreePolygon, "", PolygonModeOutline,
                   WidthAlignCenter});
    out.push_back({"free polygon, right outline", PluginId_FreePolygon, Family::FreePolygon, "", PolygonModeOutline,
                   WidthAlignRight});
    return out;
  }();
  return subjects;
}

/// The stages' points: the box's top corner first, then points whose pixels
/// differ in every view.
const std::vector<std::string> kDragPoints{"@250,100,250", "@110,100,60", "@130,170,80", "@40,160,0",
                                           "@40,100,-40"};
const std::vector<std::string> kAimPoints{"@250,100,250", "@-100,0,300"};
const std::vector<std::string> kCorners{"@250,100,250", "@60,0,40", "@-80,0,120", "@-120,0,-60"};
const std::vector<std::string> kOnePoint{"@250,100,250"};

const std::vector<std::string>& Points(const Subject& s) {
  switch (s.family) {
    case Family::CameraLight: return kAimPoints;
    case Family::FreePolygon: return kCorners;
    case Family::Null:
    case Family::Fitting: return kOnePoint;
    case Family::Drag: break;
  }
  return kDragPoints;
}

void StripNameNumbers(nlohmann::json& j) {
  if (j.is_array()) {
    for (nlohmann::json& e : j) StripNameNumbers(e);
  } else if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if ((it.key() == "name" || it.key() == "link") && it.value().is_string()) {
        std::string text = it.value().get<std::string>();
        std::erase_if(text, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
        it.value() = text;
      } else {
        StripNameNumbers(it.value());
      }
    }
  }
}

/// One host with the module loaded, reused across the rows of a subject.
class Bench : public mvtest::HostRun {
 public:
  /// A new document with the view, the boxes and the subject's tool
  /// activated in it with its settings: snapping on vertices, edges and
  /// faces with a radius of 4 pixels, the free drag's short clicks (or the
  /// tool's only sequence), nothing preset.
  bool reset(const Subject& s, const std::string& view) {
    HostRun::reset();
    if (!play(view + kScene + "tool " + std::to_string(s.tool) + "\n")) return false;
    HSettings* settings = host().toolSettings(s.tool);
    if (s.family == Family::Drag) {
      Cfg_SetInt(settings, ToolDragMode, DragModeFree);
      Cfg_SetInt(settings, ToolClickMode, ClickModeShort);
      Cfg_SetBool(settings, ToolPresetSize, false);
    }
    if (s.family == Family::FreePolygon) {
      Cfg_SetInt(settings, PolygonMode, s.polygonMode);
      Cfg_SetInt(settings, ShapeType, ShapeTypePlane);
      Cfg_SetInt(settings, WidthAlign, s.align);
      Cfg_SetFloat(settings, StripWidth, 40);
    }
    std::string lines;
    if (s.family != Family::Fitting) lines = "set 2021 true\nset 2022 true\nset 2023 true\nset 2024 true\nset 2033 4\n";
    return play(lines + s.setup);
  }

  /// The host's last draw pass of the active view, as it stands.
  std::string lastDraw() { return host::views::drawListJson(host().activeView()); }
  /// The document's objects (types, parameters, world matrices). The
  /// numbers in the names the camera/light gives its objects count what it
  /// made since the module loaded, in any document: they are left out.
  nlohmann::json objects() {
    nlohmann::json objects = HostRun::objects();
    StripNameNumbers(objects);
    return objects;
  }

  /// The tool's own state as raw bytes: what a hover leaves behind. The
  /// handles it owns (its snap engine, the link to a placed object) are
  /// left out: another host hands out others for the same state. So is the
  /// camera/light's count of what it made, which names its objects (see
  /// objects()).
  std::string stateBytes(const Subject& s) {
    // Raw bytes compare only plain records: a member that owns memory (a
    // vector) makes the copy member-wise, leaving its padding and its
    // pointers to chance.
    static_assert(std::is_trivially_copyable_v<ToolInteractionState>);
    static_assert(std::is_trivially_copyable_v<CameraLightState>);
    static_assert(std::is_trivially_copyable_v<FreePolygonState>);
    const auto bytes = [](const auto& state) {
      return std::string(reinterpret_cast<const char*>(&state), sizeof state);
    };
    switch (s.family) {
      case Family::Drag:
      case Family::Null: {
        ToolInteractionState state = mvtest::StateOf(mvtest::DragTool(host(), s.tool));
        state.SnapEngine = nullptr;
        return bytes(state);
      }
      case Family::CameraLight: {
        CameraLightState state = static_cast<MVcl*>(host().tool(s.tool))->State();
        state.SnapEngine = nullptr;
        state.PlacedObject = nullptr;
        state.PlacementCounter = 0;
        return bytes(state);
      }
      case Family::FreePolygon: {
        FreePolygonState state = static_cast<MVfreeP*>(host().tool(s.tool))->State();
        std::string arc;
        // The arc's points live in host memory: their values, not where.
        if (state.ArcPoints.points != nullptr)
          arc = std::string(reinterpret_cast<const char*>(state.ArcPoints.points),
                            sizeof(Vector3) * static_cast<size_t>(state.ArcPoints.count));
        // The arc list's and the end fix's entries carry padding: their
        // values, field by field.
        std::memset(static_cast<void*>(&state.ArcPoints), 0, sizeof state.ArcPoints);
        std::string fix;
        for (const StripEndFixEntry& entry : state.StripEndFix)
          fix += bytes(entry.index) + bytes(entry.position);
        std::memset(static_cast<void*>(state.StripEndFix.data()), 0, sizeof state.StripEndFix);
        state.SnapEngine = nullptr;
        // The cursor point before the last hover step: the end of a double
        // click reads it, whose second press always runs its own hover step
        // first, so it holds the point the first press placed. Nothing else
        // reads it.
        state.BaseStartPoint = {};
        return bytes(state) + arc + fix;
      }
      case Family::Fitting: return {};
    }
    return {};
  }

};

std::string ClickLines(const std::vector<std::string>& points, size_t from, size_t to) {
  std::string lines;
  for (size_t i = from; i < to; ++i) lines += "click " + points[i] + "\n";
  return lines;
}

/// Where two states part: the offset of the first byte that differs.
size_t FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

struct Outcome {
  std::string firstHoverDraw;
  std::string firstHoverState;
  std::string secondHoverDraw;
  std::string secondHoverState;
  std::string drawAfterPress;
  /// The host's last draw pass once the press's event is over, as the
  /// press left the view (no draw of the test's own after it).
  std::string lastDrawAfterPress;
  /// The redraw and update requests the press made.
  int pressRedrawRequests = 0;
  int pressUpdateRequests = 0;
  nlohmann::json objects;
  std::string meshes;
  std::string drawAtTheEnd;
  bool ok = false;
};

/// One run of a row: the clicks before the stage, a hover at its point
/// (twice when `twice`, then a draw the hover did not ask for), the press
/// there, the clicks after it.
Outcome Play(Bench& bench, const Subject& s, const std::string& view, size_t stage, bool twice) {
  Outcome out;
  if (!bench.reset(s, view)) return out;
  const std::vector<std::string>& points = Points(s);
  const std::string& at = points[stage];
  if (!bench.play(ClickLines(points, 0, stage) + "hover " + at + "\n")) return out;
  out.firstHoverDraw = bench.lastDraw();
  out.firstHoverState = bench.stateBytes(s);
  if (twice) {
    if (!bench.play("hover " + at + "\n")) return out;
    out.secondHoverDraw = bench.lastDraw();
    out.secondHoverState = bench.stateBytes(s);
    bench.drawn();
  }
  const int redraws = bench.host().redrawRequests();
  const int updates = bench.host().updateRequests();
  if (!bench.play("press " + at + "\n")) return out;
  out.pressRedrawRequests = bench.host().redrawRequests() - redraws;
  out.pressUpdateRequests = bench.host().updateRequests() - updates;
  out.lastDrawAfterPress = bench.lastDraw();
  out.drawAfterPress = bench.drawn();
  std::string rest = ClickLines(points, stage + 1, points.size());
  // The free polygon's shape ends with a double click on its last corner.
  if (s.family == Family::FreePolygon) rest += "dclick " + points.back() + "\n";
  if (!bench.play(rest)) return out;
  out.objects = bench.objects();
  out.meshes = bench.meshes();
  out.drawAtTheEnd = bench.drawn();
  out.ok = true;
  return out;
}

void PrintTo(const Subject& s, std::ostream* os) { *os << s.name; }

std::string TestName(const ::testing::TestParamInfo<Subject>& row) {
  std::string name;
  for (const char* c = row.param.name; *c != 0; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c)) != 0) name += *c;
  return name;
}

class HoverRepeatable : public ::testing::TestWithParam<Subject> {};

TEST_P(HoverRepeatable, AHoverTwiceAndAPressAfterADrawTakeWhatTheFirstHoverTook) {
  const Subject& s = GetParam();
  Bench bench;
  ASSERT_TRUE(bench.loaded());
  for (const std::string& view : Views()) {
    for (size_t stage = 0; stage < Points(s).size(); ++stage) {
      SCOPED_TRACE(std::string(s.name) + ", " + ViewName(view) + " view, stage " + std::to_string(stage));
      const Outcome once = Play(bench, s, view, stage, false);
      const Outcome twice = Play(bench, s, view, stage, true);
      EXPECT_TRUE(once.ok && twice.ok);
      if (!once.ok || !twice.ok) continue;
      EXPECT_EQ(once.firstHoverDraw, twice.firstHoverDraw) << "the same hover after a reset";
      EXPECT_EQ(twice.secondHoverDraw, twice.firstHoverDraw) << "the second hover's draw";
      EXPECT_TRUE(twice.secondHoverState == twice.firstHoverState)
          << "the second hover changed the tool's state from byte "
          << FirstDifference(twice.secondHoverState, twice.firstHoverState);
      EXPECT_EQ(twice.pressRedrawRequests, once.pressRedrawRequests) << "the redraws the press asked for";
      EXPECT_EQ(twice.pressUpdateRequests, once.pressUpdateRequests) << "the updates the press asked for";
      EXPECT_EQ(twice.lastDrawAfterPress, once.lastDrawAfterPress) << "the view as the press left it";
      EXPECT_EQ(twice.drawAfterPress, once.drawAfterPress) << "the draw after the press";
      EXPECT_EQ(twice.objects, once.objects) << "after a draw between the hover and the press:\n"
                                             << twice.objects.dump(1) << "\nwith none:\n"
                                             << once.objects.dump(1);
      EXPECT_EQ(twice.meshes, once.meshes) << "the meshes";
      EXPECT_EQ(twice.drawAtTheEnd, once.drawAtTheEnd) << "the draw after the last click";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, HoverRepeatable, ::testing::ValuesIn(Subjects()), TestName);

// The cube's height click pressed where the last hover was, after a
// picture of the view (the runner's render, a draw the hover did not ask
// for): the same cube, as many redraw requests, and the view left showing
// the hover's preview, as the press right after the hover leaves it (not
// the idle marker of a draw the press asked for after the cube was made).
TEST(PressAfterAHostDraw, TheCubesHeightClickAfterAPicture) {
  const mvtest::TempFolder folder("mvpicture");
  const std::string lines = "view perspective size 800 600 camera 0 600 -1200 target 0 0 0\n"
                            "scene add polygon name Box at 0 50 0 size 100 100 100\n"
                            "tool " + std::to_string(PluginId_Cube) + "\nset 2021 true\n"
                            "hover @50,100,-50\nclick @50,100,-50\nhover @0,100,-50\nclick @0,100,-50\n"
                            "hover @0,170,-50\n";
  struct Run {
    std::string draw;
    int redrawRequests = 0;
    nlohmann::json objects;
    bool ok = false;
  };
  Run runs[2];
  for (const bool picture : {false, true}) {
    SCOPED_TRACE(picture ? "a picture between the hover and the press" : "the press right after the hover");
    mvtest::HostRun run;
    EXPECT_TRUE(run.loaded());
    if (!run.loaded()) continue;
    const std::string render = picture ? "render " + (folder.path() / "view.png").string() + "\n" : "";
    if (!run.play(lines + render + "press @0,170,-50\n")) continue;
    runs[picture] = {host::views::drawListJson(run.host().activeView()), run.host().redrawRequests(),
                     run.objects(), true};
    EXPECT_EQ(runs[picture].objects.size(), 2u) << "the box and the cube";
  }
  ASSERT_TRUE(runs[0].ok && runs[1].ok);
  EXPECT_EQ(runs[1].objects, runs[0].objects);
  EXPECT_EQ(runs[1].redrawRequests, runs[0].redrawRequests);
  EXPECT_EQ(runs[1].draw, runs[0].draw) << "the view as the press left it";
}

const Subject& SubjectNamed(const std::string& name) {
  for (const Subject& s : Subjects())
    if (name == s.name) return s;
  static const Subject none{"none", 0, Family::Drag, ""};
  ADD_FAILURE() << "no subject " << name;
  return none;
}

const std::string kPerspective = Views().front();

// The reset between rows is whole: a row played on a host after other rows
// (another view, a shape made, an undo step recorded, a placement begun)
// makes what it makes on a host of its own, draws, state and all.
TEST(HoverRepeatableBench, AResetBetweenRowsIsWhole) {
  for (const char* name : {"cube", "guide", "null", "camera with target", "free polygon, right outline", "fitting"}) {
    const Subject& s = SubjectNamed(name);
    SCOPED_TRACE(name);
    const size_t last = Points(s).size() - 1;
    Outcome fresh;
    std::string freshState;
    {
      Bench bench;
      ASSERT_TRUE(bench.loaded());
      fresh = Play(bench, s, kPerspective, last, true);
      freshState = bench.stateBytes(s);
    }
    Bench bench;
    ASSERT_TRUE(bench.loaded());
    // Other rows first, one of them left in the middle of its sequence
    // with an undo step taken back.
    EXPECT_TRUE(Play(bench, s, Views()[3], 0, true).ok);
    ASSERT_TRUE(bench.reset(s, Views()[5]));
    ASSERT_TRUE(bench.play(ClickLines(Points(s), 0, last) + "hover @0,0,0\n"));
    static_cast<void>(bench.refusal("undo\n"));
    const Outcome reused = Play(bench, s, kPerspective, last, true);
    ASSERT_TRUE(fresh.ok && reused.ok);
    EXPECT_EQ(reused.firstHoverDraw, fresh.firstHoverDraw);
    EXPECT_TRUE(reused.firstHoverState == fresh.firstHoverState)
        << "the tool's state after the first hover, from byte " << FirstDifference(reused.firstHoverState, fresh.firstHoverState);
    EXPECT_EQ(reused.drawAfterPress, fresh.drawAfterPress);
    EXPECT_EQ(reused.objects, fresh.objects);
    EXPECT_EQ(reused.meshes, fresh.meshes);
    EXPECT_EQ(reused.drawAtTheEnd, fresh.drawAtTheEnd);
    EXPECT_TRUE(bench.stateBytes(s) == freshState)
        << "the tool's state at the end, from byte " << FirstDifference(bench.stateBytes(s), freshState);
    // The document is a new one: no undo step of an earlier row is left.
    ASSERT_TRUE(bench.reset(s, kPerspective));
    EXPECT_EQ(bench.objects().size(), 2u) << "only the two boxes of the new document";
    EXPECT_EQ(bench.refusal("undo\n").value_or(""), "line 1: nothing to undo");
  }
}

// A press that takes its own pixel (with no hover there since the tool's
// last event) asks for the draw its hover step would have asked for: the
// view shows what the press took, as it does after a hover at the pixel and
// the press, and never the pointer's earlier place. Where the press itself
// changes nothing (a tool that takes no clicks yet, a click that only ends
// the sequence), no other draw would follow it.
TEST(PressAtItsOwnPixel, AsksForTheDrawItsHoverStepWouldHave) {
  const struct {
    const char* name;
    int32_t tool;
    std::string setup;  ///< after the tool's start
    std::string at;
  } rows[] = {
      {"the instance with no reference", PluginId_Instance, "hover @-300,0,-100\n", "@0,0,0"},
      {"the relief with no image", PluginId_Relief, "hover @-300,0,-100\n", "@0,0,0"},
      {"the camera's target", PluginId_CameraLight,
       "hover @-300,0,-100\ncommand " + std::to_string(PlaceCameraTargetButton) + "\n", "@0,0,0"},
      {"the null", PluginId_Null, "hover @-300,0,-100\ntool " + std::to_string(PluginId_Cube) + "\ntool " +
                                      std::to_string(PluginId_Null) + "\n", "@250,100,250"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string draws[2];
    for (const bool hovered : {false, true}) {
      Bench bench;
      ASSERT_TRUE(bench.loaded());
      ASSERT_TRUE(bench.play(kPerspective + kScene + "tool " + std::to_string(row.tool) +
                             "\nset 2021 true\nset 2022 true\nset 2023 true\nset 2024 true\nset 2033 4\n" + row.setup));
      const std::string before = bench.lastDraw();
      ASSERT_TRUE(bench.play((hovered ? "hover " + row.at + "\n" : std::string()) + "press " + row.at + "\n"));
      draws[hovered] = bench.lastDraw();
      EXPECT_NE(draws[hovered], before) << "the view shows the press's pixel";
    }
    EXPECT_EQ(draws[0], draws[1]) << "the press alone draws what a hover at its pixel drew";
  }
}

// The cube's height click pressed alone: the view is drawn after the press
// (the cube made, the sequence back at idle) with the snap feedback at the
// press's pixel, not where the last hover left it.
TEST(PressAtItsOwnPixel, AHeightClickPressedAloneIsDrawn) {
  Bench bench;
  ASSERT_TRUE(bench.loaded());
  const Subject& cube = SubjectNamed("cube");
  ASSERT_TRUE(bench.reset(cube, kPerspective));
  ASSERT_TRUE(bench.play("click @-300,0,-100\nclick @-150,0,-20\nhover @-150,60,-20\n"));
  const std::string hovered = bench.lastDraw();
  ASSERT_TRUE(bench.play("press @-100,80,40\n"));
  const std::string pressed = bench.lastDraw();
  EXPECT_NE(pressed, hovered) << "a draw followed the press";
  EXPECT_EQ(pressed, bench.drawn()) << "and it is the draw of the state the press left";
}

/// Objects, meshes and the draw after a run of lines from a reset.
struct Made {
  nlohmann::json objects;
  std::string meshes;
  std::string draw;
  bool ok = false;
};

Made RunLines(Bench& bench, const Subject& s, const std::string& lines, const std::string& view = kPerspective) {
  Made out;
  if (!bench.reset(s, view) || !bench.play(lines)) return out;
  out.draw = bench.drawn();
  out.objects = bench.objects();
  out.meshes = bench.meshes();
  out.ok = true;
  return out;
}

void ExpectSameMade(const Made& got, const Made& want) {
  ASSERT_TRUE(got.ok && want.ok);
  EXPECT_EQ(got.objects, want.objects) << got.objects.dump(1) << "\nwanted:\n" << want.objects.dump(1);
  EXPECT_EQ(got.meshes, want.meshes);
  EXPECT_EQ(got.draw, want.draw);
}

const std::vector<const char*> kFamilies{"cube", "null", "camera with target", "free polygon, right outline"};

/// The rest of a subject's shape after its first press.
std::string RestOf(const Subject& s) {
  const std::vector<std::string>& points = Points(s);
  std::string rest = ClickLines(points, 1, points.size());
  if (s.family == Family::FreePolygon) rest += "dclick " + points.back() + "\n";
  return rest;
}

// A hover the host asks to skip (the cursor info's skip ID) takes nothing
// and tells the tool's press nothing: after a hover at a pixel, a skipped
// hover elsewhere asks for no draw and leaves the view as it was, and a
// press at the first pixel acts on what the first hover took, as right
// after it: the same objects, the same draws asked for, the same view.
TEST(PressAtItsOwnPixel, ASkippedHoverTakesNothingAndTellsNothing) {
  Bench bench;
  ASSERT_TRUE(bench.loaded());
  std::vector<const char*> names = kFamilies;
  names.push_back("fitting");
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const Subject& s = SubjectNamed(name);
    struct Pressed {
      nlohmann::json objects;
      std::string meshes;
      std::string lastDraw;
      int redrawRequests = 0;
      bool ok = false;
    };
    const auto play = [&](bool skipped) {
      Pressed out;
      if (!bench.reset(s, kPerspective)) return out;
      // The press's pixel on the box's corner, the skipped one on the ground.
      const HVec3 at = host::views::worldToScreen(bench.host().activeView(), {250, 100, 250});
      const HVec3 elsewhere = host::views::worldToScreen(bench.host().activeView(), {-300, 0, -100});
      const std::string pixel = std::to_string(at.x) + " " + std::to_string(at.y);
      if (!bench.play("hover " + pixel + "\n")) return out;
      if (skipped) {
        const std::string draw = bench.lastDraw();
        const int redraws = bench.host().redrawRequests();
        const int passes = host::Events(bench.host()).redraws();
        EXPECT_TRUE(host::Events(bench.host()).hover(elsewhere.x, elsewhere.y, true).answer);
        EXPECT_EQ(bench.host().redrawRequests(), redraws) << "the skipped hover asked for no draw";
        EXPECT_EQ(host::Events(bench.host()).redraws(), passes) << "no draw pass followed it";
        EXPECT_EQ(bench.lastDraw(), draw) << "the view as the first hover left it";
      }
      const int redraws = bench.host().redrawRequests();
      if (!bench.play("press " + pixel + "\n")) return out;
      out.redrawRequests = bench.host().redrawRequests() - redraws;
      out.lastDraw = bench.lastDraw();
      if (!bench.play(RestOf(s))) return out;
      out.objects = bench.objects();
      out.meshes = bench.meshes();
      out.ok = true;
      return out;
    };
    const Pressed skipped = play(true);
    const Pressed reference = play(false);
    EXPECT_TRUE(skipped.ok && reference.ok);
    if (!skipped.ok || !reference.ok) continue;
    EXPECT_EQ(skipped.redrawRequests, reference.redrawRequests) << "the press trusted the first hover";
    EXPECT_EQ(skipped.lastDraw, reference.lastDraw);
    EXPECT_EQ(skipped.objects, reference.objects) << skipped.objects.dump(1) << "\nwanted:\n"
                                                  << reference.objects.dump(1);
    EXPECT_EQ(skipped.meshes, reference.meshes);
  }
}

// A press at another pixel than the last hover's, on the same column or the
// same row of pixels, with nothing between: it takes its own pixel (the
// ground below or beside the box's corner), not the corner the hover took.
TEST(PressAtItsOwnPixel, AnotherPixelOnTheSameRowOrColumn) {
  Bench bench;
  ASSERT_TRUE(bench.loaded());
  for (const char* name : kFamilies) {
    const Subject& s = SubjectNamed(name);
    ASSERT_TRUE(bench.reset(s, kPerspective));
    const HVec3 corner = host::views::worldToScreen(bench.host().activeView(), {250, 100, 250});
    const auto pixel = [](double x, double y) { return std::to_string(x) + " " + std::to_string(y); };
    for (const bool sameX : {true, false}) {
      SCOPED_TRACE(std::string(name) + (sameX ? ", the same column" : ", the same row"));
      const std::string hovered = pixel(corner.x, corner.y);
      const std::string pressed = sameX ? pixel(corner.x, corner.y + 40) : pixel(corner.x + 40, corner.y);
      const Made alone = RunLines(bench, s, "hover " + hovered + "\npress " + pressed + "\n" + RestOf(s));
      const Made reference = RunLines(bench, s, "hover " + pressed + "\npress " + pressed + "\n" + RestOf(s));
      ExpectSameMade(alone, reference);
    }
  }
}

// A setting that changes what a hover at the pixel takes (snapping switched
// off with the pointer on the box's corner): the press after it takes its
// pixel again, as a hover after the setting would, in every family.
TEST(PressAtItsOwnPixel, AfterASettingThatChangesWhatTheHoverTakes) {
  Bench bench;
  ASSERT_TRUE(bench.loaded());
  for (const char* name : kFamilies) {
    SCOPED_TRACE(name);
    const Subject& s = SubjectNamed(name);
    const std::string at = Points(s).front();
    const Made after = RunLines(bench, s, "hover " + at + "\nset 2021 false\npress " + at + "\n" + RestOf(s));
    const Made reference = RunLines(bench, s, "set 2021 false\nhover " + at + "\npress " + at + "\n" + RestOf(s));
    const Made snapped = RunLines(bench, s, "hover " + at + "\npress " + at + "\n" + RestOf(s));
    ExpectSameMade(after, reference);
    EXPECT_NE(after.objects, snapped.objects) << "the setting changes what the press takes";
  }
}

// The cancel key with the last hover at the press's pixel: the camera/light
// takes its pixel again after it, as a hover there would.
TEST(PressAtItsOwnPixel, TheCancelKeyWithTheHoverAtThePressPixel) {
  Bench bench;
  ASSERT_TRUE(bench.loaded());
  for (const char* name : {"camera", "camera with target", "area light"}) {
    SCOPED_TRACE(name);
    const Subject& s = SubjectNamed(name);
    const std::vector<std::string>& points = Points(s);
    const std::string lines = "click " + points[0] + "\nhover " + points[1] + "\n";
    const Made cancelled = RunLines(bench, s, lines + "key cancel\npress " + points[1] + "\nclick " + points[0] + "\n");
    const Made reference =
        RunLines(bench, s, lines + "key cancel\nhover " + points[1] + "\npress " + points[1] + "\nclick " + points[0] + "\n");
    ExpectSameMade(cancelled, reference);
  }
}

// The fitting tool pressed with no hover after its selection went: the
// press takes what a hover takes now, which drops the list it gathered for
// the object no longer active (nothing is previewed, "Create" is off).
TEST(PressAtItsOwnPixel, TheFittingToolAfterTheSelectionWent) {
  Bench bench;
  ASSERT_TRUE(bench.loaded());
  const Subject& s = SubjectNamed("fitting");
  const std::string at = "@0,0,0";
  ASSERT_TRUE(bench.reset(s, kPerspective));
  ASSERT_TRUE(bench.play("hover " + at + "\n"));
  const std::string listed = bench.drawn();
  // The selection changed as the host changes it, and the views drawn as a
  // host draws them after such a change.
  ASSERT_TRUE(bench.play("select none\n"));
  bench.drawn();
  ASSERT_TRUE(bench.play("press " + at + "\n"));
  const std::string pressed = bench.drawn();
  const bool enabled = host::Panel(bench.host()).enabled(2501);
  const Made reference = RunLines(bench, s, "select none\nhover " + at + "\npress " + at + "\n");
  EXPECT_EQ(pressed, reference.draw) << "nothing previewed";
  EXPECT_NE(pressed, listed);
  EXPECT_FALSE(enabled) << "\"Create\" is off";
}

// Plane mode Surface, grid-line snapping the only snap onto the work plane:
// a hover from the box's top face onto the ground takes the ground's grid
// line at once (the snap made on the face's plane is taken again on the
// plane taken now), as a first hover there does.
TEST(PressAtItsOwnPixel, ASurfaceHoverLeavingAFaceWithGridLinesAlone) {
  Bench bench;
  ASSERT_TRUE(bench.loaded());
  const std::string snaps =
      "set 2000 2005\nset 2022 false\nset 2023 false\nset 2025 false\nset 2026 true\nset 2040 true\n"
      "set 2033 30\n";
  const std::string top = "@195,100,205";
  const std::string ground = "@-300,0,-100";
  for (const char* name : {"cube", "camera with target", "free polygon, right outline"}) {
    SCOPED_TRACE(name);
    const Subject& s = SubjectNamed(name);
    const Made left =
        RunLines(bench, s, snaps + "hover " + top + "\nhover " + ground + "\npress " + ground + "\n" + RestOf(s));
    const Made reference = RunLines(bench, s, snaps + "hover " + ground + "\npress " + ground + "\n" + RestOf(s));
    ExpectSameMade(left, reference);
  }
}

// The null pressed at a pixel whose point an undo changed: the box moved
// under the pointer, hovered there, and the move undone; the press takes the
// corner where the box now stands, as a hover after the undo would.
TEST(PressAtItsOwnPixel, TheNullAfterAnUndoMovedThePoint) {
  Bench bench;
  ASSERT_TRUE(bench.loaded());
  const Subject& s = SubjectNamed("null");
  const std::string at = "@250,100,250";
  const Made undone = RunLines(bench, s, "move Box by 0 0 -30\nhover " + at + "\nundo\npress " + at + "\n");
  const Made reference = RunLines(bench, s, "move Box by 0 0 -30\nundo\nhover " + at + "\npress " + at + "\n");
  ExpectSameMade(undone, reference);
  const Made moved = RunLines(bench, s, "move Box by 0 0 -30\nhover " + at + "\npress " + at + "\n");
  EXPECT_NE(undone.objects, moved.objects) << "the undo changed what the pixel takes";
}

}  // namespace
