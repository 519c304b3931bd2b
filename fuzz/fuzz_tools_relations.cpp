// The tool target's relations between runs of one input (the section
// below says which, fuzz_relations.h holds what they compare).
#include "fuzz_tools.h"

namespace fuzztools {

// --- Relations: a press acts at its own pixel, on the document as it is -----------
//
// Relations between runs of one input (fuzz_relations.h), each run in
// a fresh host with the same start scene and frames, every step followed
// by a pass drawn at once, and what the run shows recorded after it: the
// objects and that pass.
//
//  - A press alone makes what the hover at its pixel and the press make.
//    The steps' clicks, double clicks and drags come with the hover a real
//    mouse makes at their pixel before it presses; the run as given is
//    compared with the run in which each press of the left button does so
//    with no hover before it (a double click's second press has none in
//    either; a right or middle click is no press of the tool's sequence
//    and keeps its hover), after every step. The first difference is a
//    finding.
//  - In the free polygon, a corner click undone later, with only hovers
//    and draws between them, makes what the input without that click and
//    its undo makes. The click is the first left click of the input that
//    adds a step to the undo list while the free polygon is active with no
//    arc chosen (a click while an arc is chosen is one of the arc's), the
//    undo the one that takes it away, and between them only hovers, draws
//    (OpExecute) and the free polygon's own panel writes, buttons and
//    clicks, none of which adds a step to the undo list: what they took
//    from the last corner (an arc chosen, and its first click, start at the
//    line's end) follows the undo as the hovers' points do. Both runs press with no hover a press
//    that comes right after an undo or a redo (no pointer step between), as
//    a person who undoes by the key and clicks without moving the mouse
//    does; the other presses come with their hover, so that the corners
//    are placed as the input means them. Right after the undo, the objects
//    are compared with those of a run of the steps before the click and
//    the click made as the hover at its pixel alone (a run that ends
//    there): the press takes its pixel as a hover there would before it
//    records its step. From the first pointer step after the undo on, the
//    run as given is compared with the one that never clicked the corner:
//    without the two steps and the hovers and draws right before the
//    click, which led the pointer to it (its press after them comes with
//    its hover, as no undo comes before it), the objects and the draw
//    after every step, up to a redo (which brings the click back in one run
//    only).
//
//  - A hover again at its pixel in plane mode Surface changes nothing: a
//    hover there takes the plane of the face it snaps to in the same event,
//    so the second has nothing left to take. Where the input hovers while
//    the active tool's plane mode is Surface, the run as given is compared
//    with the one that makes each such hover twice (the hover a click, a
//    double click or a drag makes before it presses too), after every
//    step. (A
//    plane taken one event late, from the face the hover before snapped
//    to, is previewed and made alike, and a press alone takes it as the
//    hover and the press do.)
//
// MVFUZZ_RELATIONS picks them by letter: "a", "b", "c", any of them ("abc",
// the default) or "none", so that each can be shown alone on a module that
// breaks several.

constexpr int32_t kFreePolygon = 1027757;
bool g_relationPress = true;
bool g_relationUndone = true;
bool g_relationHoverAgain = true;

/// A step as a relation run took it.
struct RelationStep {
  int op = 0;
  bool leftClick = false;
  bool cornerClick = false;  ///< a left click of the free polygon with no arc chosen that placed a corner
  int32_t tool = 0;  ///< the active tool when it came
  bool surfaceHover = false;  ///< a hover (a press's too) while the active tool's plane mode was Surface
  size_t undoBefore = 0, undoAfter = 0;
  std::string what;     ///< the step as the trace writes it
  mvfuzz::Shown shown;  ///< what the run shows after it
};

/// A press of the left button: a left click, a double click, a drag.
bool leftPress(const RelationStep& r) { return r.leftClick || r.op == OpDoubleClick || r.op == OpDrag; }

/// Which presses of a relation run come with no hover at their pixel.
enum class Bare { None, All, AfterUndo, HoverTwiceOnSurface };

/// The input run again: `bare` says which presses come with no hover
/// before them; `skipped`, steps read and left out (what is shown after
/// one is what the step before it left, drawn again); `hoverInstead`, a
/// click made as the hover at its pixel alone, the run ending after it.
std::vector<RelationStep> relationRun(const uint8_t* data, size_t size, Bare bare, const std::set<size_t>& skipped,
                                      const std::string& title,
                                      std::optional<size_t> hoverInstead = std::nullopt) {
  note("-- " + title);
  const bool strict = g_strict;
  g_strict = false;
  std::vector<RelationStep> out;
  {
    StartedHost started(data, size);
    host::Host& h = started.h;
    FuzzedDataProvider& in = started.steps;
    Reader& reader = started.reader;
    Driver& driver = started.driver;
    driver.barePresses = bare == Bare::All;
    driver.barePressesAfterUndo = bare == Bare::AfterUndo;
    driver.hoverTwiceOnSurface = bare == Bare::HoverTwiceOnSurface;
    host::SceneQuery scene(h);
    h.selectTool(kCubeTool);
    host::Events(h).cycle();
    bool arcChosen = false;  // by a panel button (mvfuzz::freePolygonArcButton)
    for (size_t i = 0; i < static_cast<size_t>(kMaxSteps) && in.remaining_bytes() > 0; ++i) {
      Step s;
      stepSchema(reader, s);
      RelationStep r;
      r.op = s.op;
      r.leftClick = s.op == OpClick && s.choice < 4;
      r.tool = h.activeTool();
      r.cornerClick = r.leftClick && r.tool == kFreePolygon && mvfuzz::freePolygonPlacesCorners(h) && !arcChosen;
      r.surfaceHover =
          (s.op == OpHover || s.op == OpClick || s.op == OpDoubleClick || s.op == OpDrag) && driver.onSurface();
      r.undoBefore = scene.undoDepth();
      if (hoverInstead == i) {
        // The click's pixel taken as a hover takes it: what stood when
        // the click's press came to record its step.
        s.op = OpHover;
        r.op = OpHover;
        r.leftClick = r.cornerClick = false;
      }
      if (skipped.count(i)) {
        r.what = "left out";
        note("  step " + std::to_string(i + 1) + " left out");
      } else {
        const size_t from = g_trace.size();
        const bool watchPoints = r.cornerClick || arcChosen;
        const size_t pointsBefore = watchPoints ? mvfuzz::polygonObjectPoints() : 0;
        driver.run(s);
        r.what = g_trace.substr(from, g_trace.find('\n', from) - from);
        const bool pointsAdded = watchPoints && mvfuzz::polygonObjectPoints() > pointsBefore;
        // Only a click that placed a corner: one of the extrusion stage
        // ends the sequence when undone, where without it the stage runs on.
        if (r.cornerClick) r.cornerClick = pointsAdded;
        if (pointsAdded) arcChosen = false;
        if (r.tool == kFreePolygon && mvfuzz::freePolygonArcButton(driver.panelPressed)) arcChosen = true;
      }
      h.takeErrors();
      r.undoAfter = scene.undoDepth();
      r.shown = mvfuzz::shownNow(h);
      h.takeErrors();
      out.push_back(std::move(r));
      if (hoverInstead == i) break;
    }
  }
  g_strict = strict;
  return out;
}

/// The first difference between two runs' records at step i, "" for none:
/// the objects, then (with `draw`) the pass after the step.
std::string shownDiffers(const RelationStep& a, const RelationStep& b, bool draw, const std::string& other) {
  if (std::string bad = mvfuzz::shownDiffers(a.shown.objects, b.shown.objects, "object", other); !bad.empty())
    return "the objects differ: " + bad;
  if (!draw) return "";
  if (std::string bad = mvfuzz::shownDiffers(a.shown.draw, b.shown.draw, "draw entry", other); !bad.empty())
    return "the draw after it differs: " + bad;
  return "";
}

void checkPressAlone(const std::vector<RelationStep>& hovered, const std::vector<RelationStep>& bare) {
  std::string presses;
  for (size_t i = 0; i < hovered.size() && i < bare.size(); ++i) {
    if (leftPress(hovered[i])) presses += " " + std::to_string(i + 1);
    const std::string bad = shownDiffers(hovered[i], bare[i], true, "without the hovers");
    if (bad.empty()) continue;
    fail("a press alone makes otherwise than the hover at its pixel and the press",
         "after step " + std::to_string(i + 1) + " (" + hovered[i].what + "), the presses of steps" + presses +
             " taken with and without the hover at their pixel before them: " + bad);
  }
  note("  the same with and without the hovers before the presses, over " + std::to_string(hovered.size()) + " steps");
}

void checkHoverAgain(const std::vector<RelationStep>& once, const std::vector<RelationStep>& twice) {
  for (size_t i = 0; i < once.size() && i < twice.size(); ++i) {
    const std::string bad = shownDiffers(once[i], twice[i], true, "with each such hover twice");
    if (bad.empty()) continue;
    fail("a hover again at its pixel in plane mode Surface changes what the first one showed",
         "after step " + std::to_string(i + 1) + " (" + once[i].what +
             "), each hover in plane mode Surface once and twice: " + bad);
  }
}

/// The free polygon's first corner click that a later undo takes away with
/// only hovers, draws and the free polygon's own panel steps and clicks
/// between them (none of which adds a step to the undo list): the steps of
/// the click and the undo, or none.
std::optional<std::pair<size_t, size_t>> undoneCorner(const std::vector<RelationStep>& run) {
  for (size_t c = 0; c < run.size(); ++c) {
    const RelationStep& k = run[c];
    if (!k.cornerClick || k.undoAfter != k.undoBefore + 1) continue;
    size_t u = c + 1;
    const auto between = [&](const RelationStep& r) {
      const bool own = (r.op == OpPanelSet || r.op == OpPanelPress || r.op == OpClick) && r.tool == kFreePolygon;
      return (r.op == OpHover || r.op == OpExecute || own) && r.undoAfter == r.undoBefore;
    };
    while (u < run.size() && between(run[u])) ++u;
    if (u < run.size() && run[u].op == OpUndo && run[u].undoAfter == k.undoBefore) return std::pair{c, u};
  }
  return std::nullopt;
}

void checkUndoneCorner(const std::vector<RelationStep>& with, const std::vector<RelationStep>& atItsPixel,
                       const std::vector<RelationStep>& without, size_t click, size_t undo) {
  // Right after the undo: the objects as they stood when the click's press
  // recorded its step. The press takes its own pixel as a hover there would
  // before it places the corner (its own hover, or, pressed alone, the
  // hover step it runs itself), and that hover joins the last corner's
  // strip toward the pointer; so the undo gives back what the same steps
  // show with the click made as the hover at its pixel alone. The step
  // before the click is that only where it hovered at the click's pixel.
  // From the next step on, the input must make what the one that never
  // clicked makes.
  if (undo < with.size() && click < atItsPixel.size()) {
    const std::string bad =
        shownDiffers(with[undo], atItsPixel[click], false, "with the click made as the hover at its pixel alone");
    if (!bad.empty())
      fail("an undo of a free polygon corner gives back otherwise than stood when the click recorded its step",
           "after step " + std::to_string(undo + 1) + " (" + with[undo].what + "), the corner click of step " +
               std::to_string(click + 1) + ": " + bad);
  }
  // Until the pointer moves or presses again, a draw shows what the last
  // hover took where the pointer still is, and the input that never clicked
  // never led the pointer there: the runs are compared from the first
  // pointer step after the undo on.
  bool pointerMoved = false;
  for (size_t i = undo + 1; i < with.size() && i < without.size(); ++i) {
    if (with[i].op == OpRedo) {
      note("  compared up to step " + std::to_string(i + 1) + ", a redo");
      return;
    }
    pointerMoved = pointerMoved || with[i].op == OpHover || with[i].op == OpClick || with[i].op == OpDoubleClick ||
                   with[i].op == OpDrag;
    if (!pointerMoved) continue;
    const std::string bad = shownDiffers(with[i], without[i], true, "without the click and its undo");
    if (bad.empty()) continue;
    fail("a free polygon corner undone makes otherwise than the same input without it",
         "after step " + std::to_string(i + 1) + " (" + with[i].what + "), the corner click of step " +
             std::to_string(click + 1) + " undone at step " + std::to_string(undo + 1) +
             " (a press right after an undo with no hover before it): " + bad);
  }
  note("  the same from the undo's first pointer step on as without the click and its undo");
}

void checkRelations(const uint8_t* data, size_t size) {
  if (!g_relationPress && !g_relationUndone && !g_relationHoverAgain) return;
  const std::vector<RelationStep> hovered =
      relationRun(data, size, Bare::None, {}, "relations: each press after the hover at its pixel");
  if (std::none_of(hovered.begin(), hovered.end(), leftPress)) {
    note("  no press: nothing to compare");
    return;
  }
  if (g_relationPress)
    checkPressAlone(hovered, relationRun(data, size, Bare::All, {}, "relations: each press with no hover before it"));
  const auto surfaceHover = [](const RelationStep& r) { return r.surfaceHover; };
  if (g_relationHoverAgain && std::any_of(hovered.begin(), hovered.end(), surfaceHover))
    checkHoverAgain(hovered, relationRun(data, size, Bare::HoverTwiceOnSurface, {},
                                         "relations: each hover in plane mode Surface twice"));
  if (!g_relationUndone) return;
  const std::optional<std::pair<size_t, size_t>> undone = undoneCorner(hovered);
  if (!undone) return;
  const std::vector<RelationStep> with =
      relationRun(data, size, Bare::AfterUndo, {}, "relations: a press right after an undo with no hover before it");
  // The reference never clicked the corner: the hovers (and draws) that
  // led the pointer to it go with the click, or they would leave the last
  // corner's strip joined toward it as the undone click's run had it.
  std::set<size_t> left = {undone->first, undone->second};
  for (size_t i = undone->first; i > 0 && (hovered[i - 1].op == OpHover || hovered[i - 1].op == OpExecute); --i)
    left.insert(i - 1);
  const std::vector<RelationStep> atItsPixel =
      relationRun(data, size, Bare::AfterUndo, {},
                  "relations: up to the corner click of step " + std::to_string(undone->first + 1) +
                      ", made as the hover at its pixel alone",
                  undone->first);
  const std::vector<RelationStep> without =
      relationRun(data, size, Bare::AfterUndo, left,
                  "relations: the same without the corner click of step " + std::to_string(undone->first + 1) +
                      ", the hovers before it, and its undo at step " + std::to_string(undone->second + 1));
  checkUndoneCorner(with, atItsPixel, without, undone->first, undone->second);
}

}  // namespace fuzztools
