// The runner's sessions on arbitrary text: parsed, and what parses is run
// against the built module in a fresh host.
//
// Parsing, checked: a failed parse names its line and keeps no commands; a
// successful one keeps only named commands in line order with the points
// its mouse commands need, every coordinate finite; and writing the parsed
// commands back out as text parses to the same commands (comments and
// spacing are the only things the parser drops).
//
// Running, checked after every command: no host error, no broken mesh, no
// confirming button disabled, and every number in the document finite;
// every number the active tool's panel shows within the panel's range, and
// no found value or link handle alive past its container (fuzz_oracles.h,
// as in the tool target: a session's `dialog` lines type values past the
// panels' edges into the tools' windows); at the end, unloading the module
// leaves no leak. A
// command the runner refuses (no such object, a refused panel value ...) is
// the runner doing its job: the rest of the session still runs, as a
// person goes on after a refusal. Each input runs within a budget, so that
// one input cannot take the whole run: at most kMaxCommands commands, a
// time limit checked between commands, small views and short drags, few
// renders and dumps, and small whole numbers in parameter writes (segment
// counts). Commands beyond the budget are skipped, not failed. Input that
// is not well-formed UTF-8 runs too: names are bytes to the host.
//
// What the last preview drew is what the click made (fuzz_preview.h, as
// in the tool target): where a line of the tool's own events (a pointer
// line, a key, a qualifier, a panel write or command, a message, a dialog
// line) makes objects and takes none away, their world box is the box of
// the shape the tool drew in the last pass before it. A press (a click, a
// double click, a drag) is held to that pass only when the line before it
// is a hover at its point: with no hover there, it takes the idle stage at
// its own pixel, snapped, as a hover and a press there would (the tool
// tests compare those two), while a pass drawn after a redraw or a panel
// write shows the plane under the pointer's last pixel. Left out as in
// the tool target: the relief and the instance, the height popup's "Set"
// in the long sequence, and lines that edit the scene by hand, undo or
// redo (what they add no tool previewed).
//
// Then the lines that ran run again to hold two relations (checkRelations,
// fuzz_relations.h): a hover inserted at a `press` line's point just before
// it changes nothing, and in the free polygon a corner click undone with
// only hovers between makes what the session without the two lines makes.
//
// The host's complaints are findings (a broken mesh is one), but for those
// about the session's own dialog lines: a value a gadget does not take
// (a popup value that is none of its entries too), a disabled gadget
// other than a confirming button, and a modal script naming a gadget that
// the dialog which ran is not built with (which dialog opens next is the
// session's guess). A modal script that names a
// gadget the dialog is meant to have but lacks is a finding, and so is a
// dialog showing a confirming button disabled, pressed or not.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "fuzz_document.h"
#include "fuzz_oracles.h"
#include "fuzz_preview.h"
#include "fuzz_relations.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/host.h"
#include "../runner/session.h"  // host/src has a session.h of its own

// The module is loaded into a fresh host per input; libFuzzer keeps the
// coverage counters of every instrumented library it has seen, so the
// module stays mapped (unloading still runs its end message, teardown and
// leak check), as in the tool target.
extern "C" int dlclose(void*) { return 0; }

namespace {

constexpr size_t kMaxCommands = 40;
constexpr auto kTimeBudget = std::chrono::milliseconds(1500);
constexpr int kMaxViewSide = 1024;
constexpr int kMaxDragSteps = 40;
constexpr int kMaxRenders = 2;
constexpr int kMaxDumps = 4;
/// Largest whole number (written without a point) that a parameter write
/// may carry: segment counts above it build meshes whose cost says nothing
/// new. In the tool panel, whole numbers from kFirstChoice up are the IDs
/// of choices (plane mode 2003, combine mode 2099 ...) and pass, as the
/// panel's ranges keep its counts at 1000 at most; an object's parameters
/// have no such ranges. Sizes pass as numbers with a point (300.0).
constexpr long kMaxWholeValue = 64;
constexpr long kFirstChoice = 2000;
/// The image a relief session names, found beside the document.
constexpr const char* kReliefImage = "hills.png";

std::string text(const mvrun::Command& c) {
  std::string s = c.name;
  for (const std::string& w : c.words) s += " " + w;
  return s;
}

bool samePoint(const mvrun::Point& a, const mvrun::Point& b) {
  return a.world == b.world && a.x == b.x && a.y == b.y && a.z == b.z;
}

void checkParse(const mvrun::ParseResult& r) {
  std::string rewritten;
  int lastLine = 0;
  for (const mvrun::Command& c : r.commands) {
    MVFUZZ_CHECK(!c.name.empty() && c.line > lastLine, "command out of order: " + text(c));
    lastLine = c.line;
    const bool mouse = c.name == "hover" || c.name == "click" || c.name == "press" || c.name == "drag";
    if (mouse)
      MVFUZZ_CHECK(c.points.size() == (c.name == "drag" ? 2u : 1u), "points missing: " + text(c));
    for (const mvrun::Point& p : c.points)
      MVFUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z),
                   "a point is not finite: " + text(c));
    MVFUZZ_CHECK(c.steps >= 1, "a drag of no steps: " + text(c));
    rewritten += text(c) + "\n";
  }

  const mvrun::ParseResult again = mvrun::parseSession(rewritten);
  MVFUZZ_CHECK(!again.error, "the rewritten session does not parse: " + again.error.value_or("") + "\n" + rewritten);
  MVFUZZ_CHECK(again.commands.size() == r.commands.size(), "the rewritten session differs:\n" + rewritten);
  for (size_t i = 0; i < r.commands.size(); ++i) {
    const mvrun::Command& a = r.commands[i];
    const mvrun::Command& b = again.commands[i];
    bool same = a.name == b.name && a.words == b.words && a.steps == b.steps && a.points.size() == b.points.size();
    for (size_t k = 0; same && k < a.points.size(); ++k) same = samePoint(a.points[k], b.points[k]);
    MVFUZZ_CHECK(same, "command changed by rewriting: " + text(a) + " / " + text(b));
  }
}

/// A whole number written without a point that is too large for the budget.
bool tooLargeCount(const std::string& w, bool panel) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(w.c_str(), &end, 10);
  if (end == w.c_str() || *end != '\0') return false;  // not written as a whole number
  if (errno == ERANGE) return true;
  if (std::labs(v) <= kMaxWholeValue) return false;
  return !(panel && std::labs(v) >= kFirstChoice);
}

/// Whether the command fits the budget what is left of it; counts it.
struct Budget {
  int renders = 0, dumps = 0;
  bool admits(const mvrun::Command& c) {
    const std::vector<std::string>& w = c.words;
    // Files only in the run's own folder: a plain name, no path.
    if (c.name == "render" || c.name == "dump") {
      const std::string& file = w.back();
      if (file.find('/') != std::string::npos || file == "." || file == "..") return false;
      return c.name == "render" ? ++renders <= kMaxRenders : ++dumps <= kMaxDumps;
    }
    if (c.name == "drag") return c.steps <= kMaxDragSteps;
    if (c.name == "view") {
      for (size_t i = 0; i + 2 < w.size(); ++i)
        if (w[i] == "size" && (std::atoi(w[i + 1].c_str()) > kMaxViewSide || std::atoi(w[i + 2].c_str()) > kMaxViewSide))
          return false;
      return true;
    }
    // The layer link 2101 takes layers in a host's panel, but the runner's
    // `set` links objects by name: only emptying it is a person's edit.
    if (c.name == "set" && w.size() == 2 && w[0] == "2101" && w[1] != "none") return false;
    // The values of a parameter write: `set ID VALUE`, `set NAME ID VALUE`,
    // `tag set NAME TYPE ID VALUE`; a vector value is X,Y,Z.
    size_t from = w.size();
    const bool panel = c.name == "set" && !w.empty() && std::strtol(w[0].c_str(), nullptr, 10) != 0;
    if (c.name == "set") from = panel ? 1 : 2;
    if (c.name == "tag" && !w.empty() && w[0] == "set") from = 4;
    for (size_t i = from; i < w.size(); ++i) {
      std::stringstream parts(w[i]);
      for (std::string part; std::getline(parts, part, ',');)
        if (tooLargeCount(part, panel)) return false;
    }
    return true;
  }
};

/// Whether a host complaint is about the session's own dialog lines (see
/// the top of the file).
bool sessionMiss(const std::string& e) {
  if (e.rfind("dialog: the value does not fit", 0) == 0) return true;
  if (e.rfind("modal script: the value does not fit", 0) == 0) return true;
  // A typed popup value that is none of its entries ("dialog: 1563 is not
  // one of the entries of popup 3111"): the runner refuses the line, as a
  // popup offers nothing else. A popup built without its entries still
  // shows in the tool target, whose popup values are the entries.
  if ((e.rfind("dialog: ", 0) == 0 || e.rfind("modal script: ", 0) == 0) &&
      e.find(" is not one of the entries of popup ") != std::string::npos)
    return true;
  const bool modal = e.rfind("modal script: gadget ", 0) == 0;
  if (!modal && e.rfind("dialog: gadget ", 0) != 0) return false;
  // "dialog: gadget N is disabled", "modal script: gadget N is disabled
  // (the dialog has A B ...)", "modal script: gadget N is absent (...)".
  const int32_t named = static_cast<int32_t>(std::atol(e.c_str() + (modal ? 21 : 15)));
  // A disabled gadget is the session's miss, but for a confirming button:
  // its dialog never disables one.
  if (e.find(" is disabled") != std::string::npos) return !mvfuzz::confirming(modal, named);
  if (!modal) return false;
  std::vector<int32_t> has;
  const size_t list = e.find("(the dialog has ");
  if (list != std::string::npos) {
    std::istringstream ids(e.substr(list + 16));
    for (int32_t id = 0; ids >> id;) has.push_back(id);
  }
  const mvfuzz::KnownDialog* d = mvfuzz::knownDialog(true, has);
  return d != nullptr && !d->has(named);
}

/// Whether the line is one of the active tool's own events, whose objects
/// the tool previewed: not a hand edit of the scene, an undo or a redo, a
/// view, a render or a dump.
bool toolEvent(const mvrun::Command& c) {
  static const std::set<std::string> kEvents = {"hover", "click", "press", "drag",    "dclick", "key",
                                                "qualifier", "command", "message", "dialog"};
  if (kEvents.count(c.name)) return true;
  // A panel write (`set ID VALUE`); `set NAME ID VALUE` writes an object's parameter.
  return c.name == "set" && !c.words.empty() && std::strtol(c.words[0].c_str(), nullptr, 10) != 0;
}

/// The host's complaints so far that are findings, one a line.
std::string findings(host::Host& h) { return mvfuzz::hostErrors(h, sessionMiss); }

/// A `dialog FIELD VALUE` line that no shown dialog has joins the script of
/// the next modal dialog, which the runner keeps until a `dialog press`:
/// a session is run in pieces that end where no such script is open.
bool continuesScript(const mvrun::Command& c) { return c.name == "dialog" && !c.words.empty() && c.words[0] != "press"; }

void fail(const char* what, const std::string& detail, const std::vector<mvrun::Command>& ran) {
  std::string steps;
  for (const mvrun::Command& c : ran) steps += "  " + std::to_string(c.line) + ": " + text(c) + "\n";
  mvfuzz::violated(what, detail + "\n--- commands run:\n" + steps);
}

size_t g_previewsCompared = 0;  ///< in this input, for the trace

bool pointerEvent(const mvrun::Command& c) { return !c.points.empty(); }

/// Whether the pass on screen was drawn for the piece's first press: a
/// piece that starts with a hover draws its own; a press (a click, a
/// double click, a drag) takes the idle stage at its own pixel as a hover
/// there would, with the host's snap, so it is held to the pass only when
/// the line just before it is a hover at the same point. After any other
/// line (a redraw, a panel write, the cancel key, another press) the pass
/// shows the plane under the pointer's last pixel, unsnapped, which the
/// press does not promise to make.
bool pressFollowsItsHover(const std::vector<mvrun::Command>& piece, const std::vector<mvrun::Command>& ran) {
  const auto first = std::find_if(piece.begin(), piece.end(), pointerEvent);
  if (first == piece.end() || first->name == "hover") return true;
  // `ran` ends with the piece: the line before the piece's first pointer line.
  const size_t before = ran.size() - piece.size() + static_cast<size_t>(first - piece.begin());
  if (before == 0) return false;
  const mvrun::Command& prior = ran[before - 1];
  return prior.name == "hover" && !prior.points.empty() && samePoint(prior.points.back(), first->points.front());
}

/// The objects a piece of tool events made against the last preview
/// before them (see the top of the file).
void checkPreview(host::Host& h, const mvfuzz::PreviewWatch& w, const std::vector<mvrun::Command>& piece,
                  const std::set<int32_t>& excluded, const std::vector<mvrun::Command>& ran) {
  if (excluded.count(w.tool) || !std::all_of(piece.begin(), piece.end(), toolEvent)) return;
  constexpr int32_t kHeightSet = 2093;
  const bool heightSet = std::any_of(piece.begin(), piece.end(), [](const mvrun::Command& c) {
    return c.name == "dialog" && c.words.size() >= 2 && c.words[0] == "press" && std::atoi(c.words[1].c_str()) == kHeightSet;
  });
  if (heightSet && mvfuzz::longSequence(h)) return;
  if (!pressFollowsItsHover(piece, ran)) return;
  const mvfuzz::MadeAgainstPreview m = mvfuzz::madeSince(h, w);
  if (!m.seen || m.seen->preview.empty) return;
  ++g_previewsCompared;
  if (const std::string bad = mvfuzz::previewDiffersFromMade(m.seen->preview, m.made); !bad.empty())
    fail("the preview is not what the click made", "tool " + std::to_string(w.tool) + ": " + bad, ran);
}


// --- Relations: a press acts at its own pixel, on the document as it is -----------
//
// Two relations between runs of the lines that ran (fuzz_relations.h),
// each run in a fresh host, every piece of lines followed by a pass drawn
// at once, and what the run shows recorded after it: the objects and that
// pass.
//
//  - A press alone makes what the hover at its pixel and the press make:
//    the session as it ran against the same with a hover inserted at each
//    left-button `press` line's point just before it, where the line before
//    is no hover at that point (a `click`, `dclick` or `drag` hovers first
//    as it is; a right or middle press is no press of the tool's sequence).
//  - In the free polygon, a corner click undone later, with hovers between
//    them, makes what the session without that click and its undo
//    makes: the first `click` or `press` of the left button that adds a
//    step to the undo list while the free polygon is active with no arc
//    chosen (a click while an arc is chosen is one of the arc's), followed
//    by the free polygon's own lines that add no step to the undo list
//    (hovers, clicks, panel writes, commands, keys: what they took from
//    the last corner follows the undo as the hovers' points do), then an
//    `undo` that takes the step away. Right after the undo, the objects
//    against those of the lines before the click and a hover at its point
//    (a run of its own that ends there): the press takes its point as a
//    hover there would before it records its step. From the first pointer
//    line after the undo on, the objects and the draw after every line, up
//    to a `redo`, against the session that never clicked the corner:
//    without those two lines and the hovers right before the click, which
//    led the pointer to it.
//
// MVFUZZ_RELATIONS picks them, as in the tool target: "a", "b", both
// ("ab", the default) or "none".

constexpr int32_t kFreePolygon = 1027757;
bool g_relationPress = true;
bool g_relationUndone = true;

/// A line of a relation run: one that ran (its index among them), or one
/// the relation added (-1).
struct RelationLine {
  mvrun::Command c;
  int origin = -1;
};

/// What a relation run showed after a piece that ended with a line that ran.
struct RelationPiece {
  int32_t tool = 0;  ///< the active tool when the piece came
  bool placesCorners = false;  ///< the free polygon's click would place a corner then (no arc chosen)
  bool pointsAdded = false;    ///< the piece added points to the polygon objects
  size_t undoBefore = 0, undoAfter = 0;
  mvfuzz::Shown shown;
};

/// The lines run again in a fresh host, as run() runs them (pieces, a
/// refusal ending a piece where it happened, the time budget), a pass drawn
/// after each piece; what it showed by the line each piece ended with.
std::map<int, RelationPiece> relationRun(const std::vector<RelationLine>& lines) {
  std::map<int, RelationPiece> out;
  const std::filesystem::path hostFolder = mvfuzz::scratch() / "host";
  const std::filesystem::path document = mvfuzz::scratch() / "document";
  const std::filesystem::path outDir = mvfuzz::scratch() / "relation-out";
  for (const auto& d : {hostFolder / "prefs", document, outDir}) std::filesystem::create_directories(d);
  host::HostOptions options;
  options.prefsFolder = (hostFolder / "prefs").string();
  options.documentFolder = document.string();
  {
    host::Host h(options);
    if (!h.load(host::builtModulePath())) mvfuzz::violated("the module did not load", "");
    if (std::string error; !mvfuzz::writeReliefImage(h, document / kReliefImage, error))
      mvfuzz::violated("the relief image", error);
    host::SceneQuery scene(h);
    mvrun::RunOptions ro;
    ro.outDir = outDir.string();
    std::ostringstream printed;
    const auto start = std::chrono::steady_clock::now();
    std::vector<RelationLine> piece;
    bool arcChosen = false;  // by a panel button (mvfuzz::freePolygonArcButton)
    for (size_t i = 0; i < lines.size(); ++i) {
      if (std::chrono::steady_clock::now() - start > kTimeBudget) break;
      piece.push_back(lines[i]);
      if (continuesScript(lines[i].c) && i + 1 < lines.size()) continue;
      RelationPiece r;
      r.tool = h.activeTool();
      r.placesCorners = mvfuzz::freePolygonPlacesCorners(h) && !arcChosen;
      r.undoBefore = scene.undoDepth();
      const size_t pointsBefore = r.tool == kFreePolygon ? mvfuzz::polygonObjectPoints() : 0;
      std::vector<mvrun::Command> commands;
      for (const RelationLine& l : piece) commands.push_back(l.c);
      while (!commands.empty()) {
        const std::optional<std::string> refused = mvrun::runSession(h, commands, ro, printed);
        h.takeErrors();
        if (!refused) break;
        const int line = std::atoi(refused->c_str() + 5);
        size_t k = 0;
        while (k < commands.size() && commands[k].line <= line) ++k;
        commands.erase(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(k ? k : commands.size()));
      }
      r.undoAfter = scene.undoDepth();
      r.pointsAdded = r.tool == kFreePolygon && mvfuzz::polygonObjectPoints() > pointsBefore;
      if (r.pointsAdded) arcChosen = false;
      for (const RelationLine& l : piece)
        if (r.tool == kFreePolygon && l.c.name == "command" && l.c.words.size() == 1 &&
            mvfuzz::freePolygonArcButton(std::atoi(l.c.words[0].c_str())))
          arcChosen = true;
      r.shown = mvfuzz::shownNow(h);
      h.takeErrors();
      if (piece.back().origin >= 0) out[piece.back().origin] = std::move(r);
      piece.clear();
    }
    h.deselectTool();
    h.takeErrors();
    h.unload();
  }
  std::error_code ec;
  std::filesystem::remove_all(hostFolder, ec);
  std::filesystem::remove_all(outDir, ec);
  return out;
}

std::string lineText(const std::vector<mvrun::Command>& ran, int origin) {
  const mvrun::Command& c = ran[static_cast<size_t>(origin)];
  return "line " + std::to_string(c.line) + ": " + text(c);
}

/// The first difference after the same line, "" for none.
std::string shownDiffers(const RelationPiece& a, const RelationPiece& b, bool draw, const std::string& other) {
  if (std::string bad = mvfuzz::shownDiffers(a.shown.objects, b.shown.objects, "object", other); !bad.empty())
    return "the objects differ: " + bad;
  if (!draw) return "";
  if (std::string bad = mvfuzz::shownDiffers(a.shown.draw, b.shown.draw, "draw entry", other); !bad.empty())
    return "the draw after it differs: " + bad;
  return "";
}

/// A click or press of the left button: one that names no other button
/// (its last word, after the point, names the button when it names one).
bool leftPress(const mvrun::Command& c) {
  return (c.name == "click" || c.name == "press") &&
         (c.words.empty() || (c.words.back() != "right" && c.words.back() != "middle"));
}

void checkRelations(const std::vector<mvrun::Command>& ran) {
  if (!g_relationPress && !g_relationUndone) return;
  std::vector<RelationLine> asRan, hovered;
  std::string inserted;
  for (size_t i = 0; i < ran.size(); ++i) {
    const mvrun::Command& c = ran[i];
    const bool press = c.name == "press" && !c.points.empty() && leftPress(c);
    const bool hoverBefore = press && i > 0 && ran[i - 1].name == "hover" && !ran[i - 1].points.empty() &&
                             samePoint(ran[i - 1].points.back(), c.points.front());
    if (press && !hoverBefore) {
      mvrun::Command hover;
      hover.line = c.line;
      hover.name = "hover";
      hover.points = {c.points.front()};
      hovered.push_back({hover, -1});
      inserted += " " + std::to_string(c.line);
    }
    asRan.push_back({c, static_cast<int>(i)});
    hovered.push_back({c, static_cast<int>(i)});
  }
  const bool anyUndo = std::any_of(ran.begin(), ran.end(), [](const mvrun::Command& c) { return c.name == "undo"; });
  const bool pressTest = g_relationPress && !inserted.empty();
  if (!pressTest && !(g_relationUndone && anyUndo)) return;
  const std::map<int, RelationPiece> base = relationRun(asRan);
  if (pressTest) {
    const std::map<int, RelationPiece> other = relationRun(hovered);
    for (const auto& [origin, a] : base) {
      const auto b = other.find(origin);
      if (b == other.end()) break;
      const std::string bad = shownDiffers(a, b->second, true, "with a hover before each press");
      if (!bad.empty())
        fail("a press alone makes otherwise than the hover at its pixel and the press",
             "after " + lineText(ran, origin) + ", the presses of lines" + inserted +
                 " taken without and with a hover at their point before them: " + bad,
             ran);
    }
  }
  if (!g_relationUndone || !anyUndo) return;
  // The free polygon's first corner click undone with only hovers between.
  std::optional<std::pair<int, int>> undone;
  for (int c = 0; c < static_cast<int>(ran.size()) && !undone; ++c) {
    const auto k = base.find(c);
    // Only a click that placed a corner: one of the extrusion stage ends
    // the sequence when undone, where without it the stage runs on.
    if (!leftPress(ran[static_cast<size_t>(c)]) || k == base.end() || k->second.tool != kFreePolygon ||
        !k->second.placesCorners || !k->second.pointsAdded || k->second.undoAfter != k->second.undoBefore + 1)
      continue;
    int u = c + 1;
    // Between them: the free polygon's own lines (hovers, clicks, panel
    // writes, commands, keys ...) that add no step to the undo list.
    for (; u < static_cast<int>(ran.size()); ++u) {
      const auto v = base.find(u);
      if (!toolEvent(ran[static_cast<size_t>(u)]) || v == base.end() || v->second.tool != kFreePolygon ||
          v->second.undoAfter != v->second.undoBefore)
        break;
    }
    const auto v = base.find(u);
    if (u < static_cast<int>(ran.size()) && ran[static_cast<size_t>(u)].name == "undo" && v != base.end() &&
        v->second.undoAfter == k->second.undoBefore)
      undone = std::pair{c, u};
  }
  if (!undone) return;
  // The reference never clicked the corner: the hovers that led the
  // pointer to it go with the click, or they would leave the last corner's
  // strip joined toward it as the undone click's run had it.
  int firstLeft = undone->first;
  while (firstLeft > 0 && ran[static_cast<size_t>(firstLeft - 1)].name == "hover") --firstLeft;
  std::vector<RelationLine> without;
  for (const RelationLine& l : asRan)
    if ((l.origin < firstLeft || l.origin > undone->first) && l.origin != undone->second) without.push_back(l);
  const std::map<int, RelationPiece> other = relationRun(without);
  const std::string context = ", the corner click of " + lineText(ran, undone->first) + " undone at line " +
                              std::to_string(ran[static_cast<size_t>(undone->second)].line);
  // Right after the undo: the objects as they stood when the click's press
  // recorded its step. The press takes its own pixel as a hover there would
  // before it places the corner (a `click` hovers there first; a `press`
  // not after a hover at its point runs the hover step itself), and that
  // hover joins the last corner's strip toward the pointer; so the undo
  // gives back what the lines before the click and a hover at its point
  // show. The line before the click is that only where it is a hover at
  // the click's point. From the next event on, the session must make what
  // the one that never clicked makes.
  {
    std::vector<RelationLine> atItsPoint;
    for (const RelationLine& l : asRan)
      if (l.origin < undone->first) atItsPoint.push_back(l);
    mvrun::Command hover;
    hover.line = ran[static_cast<size_t>(undone->first)].line;
    hover.name = "hover";
    hover.points = {ran[static_cast<size_t>(undone->first)].points.front()};
    atItsPoint.push_back({hover, undone->first});
    const std::map<int, RelationPiece> probe = relationRun(atItsPoint);
    if (const auto p = probe.find(undone->first); p != probe.end()) {
      const std::string bad = shownDiffers(base.at(undone->second), p->second, false,
                                           "with the click made as a hover at its point");
      if (!bad.empty())
        fail("an undo of a free polygon corner gives back otherwise than stood when the click recorded its step",
             "after " + lineText(ran, undone->second) + context + ": " + bad, ran);
    }
  }
  // Until the pointer moves or presses again, a draw shows what the last
  // hover took where the pointer still is, and the session that never
  // clicked never led the pointer there: the runs are compared from the
  // first pointer line after the undo on.
  bool pointerMoved = false;
  for (auto a = base.upper_bound(undone->second); a != base.end(); ++a) {
    const std::string& name = ran[static_cast<size_t>(a->first)].name;
    if (name == "redo") break;
    static const std::set<std::string> kPointer = {"hover", "click", "press", "drag", "dclick"};
    pointerMoved = pointerMoved || kPointer.count(name) != 0;
    if (!pointerMoved) continue;
    const auto b = other.find(a->first);
    if (b == other.end()) break;
    const std::string bad = shownDiffers(a->second, b->second, true, "without the click and its undo");
    if (!bad.empty())
      fail("a free polygon corner undone makes otherwise than the same session without it",
           "after " + lineText(ran, a->first) + context + ": " + bad, ran);
  }
}

/// Runs what parsed with every check; answers the lines that ran.
std::vector<mvrun::Command> run(const std::vector<mvrun::Command>& commands) {
  // The prefs folder's parent holds the tools' defaults files
  // (plugins/Morvane): both go at the end, so that no input sees what
  // another saved.
  const std::filesystem::path hostFolder = mvfuzz::scratch() / "host";
  const std::filesystem::path prefs = hostFolder / "prefs";
  const std::filesystem::path document = mvfuzz::scratch() / "document";
  const std::filesystem::path out = mvfuzz::scratch() / "out";
  for (const auto& d : {prefs, document, out}) std::filesystem::create_directories(d);

  host::HostOptions options;
  options.prefsFolder = prefs.string();
  options.documentFolder = document.string();
  host::Host h(options);
  if (!h.load(host::builtModulePath())) mvfuzz::violated("the module did not load", "");
  if (std::string error; !mvfuzz::writeReliefImage(h, document / kReliefImage, error))
    mvfuzz::violated("the relief image", error);

  mvfuzz::resetPreviews();
  g_previewsCompared = 0;
  std::set<int32_t> previewExcluded;
  for (const host::Registration& r : h.registrations())
    if (r.type == host::Registration::Type::Tool && (r.symbol == "MVrelief" || r.symbol == "MVinstance"))
      previewExcluded.insert(r.pluginId);

  mvrun::RunOptions ro;
  ro.outDir = out.string();
  std::ostringstream printed;
  const auto start = std::chrono::steady_clock::now();
  Budget budget;
  host::Panel panel(h);
  std::string refusals;
  std::vector<mvrun::Command> ran, piece;
  for (size_t i = 0; i < commands.size() && ran.size() < kMaxCommands; ++i) {
    if (std::chrono::steady_clock::now() - start > kTimeBudget) break;
    if (!budget.admits(commands[i])) continue;
    piece.push_back(commands[i]);
    ran.push_back(commands[i]);
    if (continuesScript(commands[i]) && i + 1 < commands.size()) continue;
    // A refusal ends the piece where it happened; the rest goes on.
    while (!piece.empty()) {
      const mvfuzz::PreviewWatch watch = mvfuzz::watchPreview(h);
      const std::optional<std::string> refused = mvrun::runSession(h, piece, ro, printed);
      if (const std::string errors = findings(h); !errors.empty()) fail("host errors", errors, ran);
      if (const std::string bad = mvfuzz::nonFiniteValue(); !bad.empty())
        fail("a value in the document is not finite", bad, ran);
      if (mvfuzz::toolPanelShown(h, panel))
        if (const std::string bad = mvfuzz::outsidePanelRange(panel); !bad.empty())
          fail("a setting the panel shows is outside the panel's range",
               "tool " + std::to_string(h.activeTool()) + ": " + bad, ran);
      if (const std::string bad = mvfuzz::ownedHandlesPastTheirContainers(); !bad.empty())
        fail("found values kept past their containers", bad, ran);
      checkPreview(h, watch, piece, previewExcluded, ran);
      if (!refused) {
        piece.clear();
        break;
      }
      refusals += "  refused: " + *refused + "\n";
      // "line N: ...": drop the commands up to and including line N.
      const int line = std::atoi(refused->c_str() + 5);
      size_t k = 0;
      while (k < piece.size() && piece[k].line <= line) ++k;
      piece.erase(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(k ? k : piece.size()));
    }
  }

  // MVFUZZ_TRACE=1 shows what ran of an input (run the target on the file)
  // and keeps the files it wrote.
  if (std::getenv("MVFUZZ_TRACE")) {
    std::fprintf(stderr, "%zu of %zu commands run, %lld ms, %zu made objects compared with their preview\n%s",
                 ran.size(), commands.size(),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count()),
                 g_previewsCompared, refusals.c_str());
  }

  h.deselectTool();
  if (const std::string bad = mvfuzz::ownedHandlesPastTheirContainers(); !bad.empty())
    fail("found values kept past their containers", bad, ran);
  h.unload();
  std::string all;
  for (const std::string& e : h.leaks()) all += "  leak " + e + "\n";
  all += findings(h);
  if (!all.empty()) fail("unloading the module", all, ran);
  std::error_code ec;
  std::filesystem::remove_all(hostFolder, ec);
  if (!std::getenv("MVFUZZ_TRACE")) std::filesystem::remove_all(out, ec);
  return ran;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  host::setDrawPassHook(mvfuzz::onDrawPass);
  if (const char* relations = std::getenv("MVFUZZ_RELATIONS")) {
    const std::string r = relations;
    g_relationPress = r.find('a') != std::string::npos && r != "none";
    g_relationUndone = r.find('b') != std::string::npos;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const mvrun::ParseResult r = mvrun::parseSession(input);
  if (r.error) {
    MVFUZZ_CHECK(r.commands.empty(), "a failed parse kept commands");
    MVFUZZ_CHECK(r.error->rfind("line ", 0) == 0, "the error names no line: " + *r.error);
    return 0;
  }
  checkParse(r);
  // The relations run the lines again, each run in a host of its own: after
  // the first host is gone.
  checkRelations(run(r.commands));
  return 0;
}
