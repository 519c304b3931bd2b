// The tool target's parts that its files share (fuzz_tools.cpp says what
// the target does): the steps an input is read as and the driver that runs
// them in a host, the start scene, and what the second runs (the
// world-plane comparison in fuzz_tools_world_plane.cpp, the relations in
// fuzz_tools_relations.cpp) take from the first and give back.
#pragma once

#include <dlfcn.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "core.h"
#include "fuzz_common.h"
#include "fuzz_document.h"
#include "fuzz_oracles.h"
#include "fuzz_preview.h"
#include "fuzz_relations.h"
#include "host/dialogs.h"
#include "host/edits.h"
#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/scenequery.h"
#include "host/views.h"
#include "geom/raymesh.h"
#include "hostapi/ids.h"
#include "geom/mesh.h"
#include "geom/vecmath.h"
#include "scene/scene.h"
#include "session.h"
#include "snap/snapengine.h"

// libFuzzer keeps pointers to the coverage counters of every instrumented
// library it has seen; a module that is really unloaded would leave them
// dangling. Unloading still runs (end message, object teardown, leak
// check); only the unmapping is skipped. The module is built to start
// again after an end message, as it must when a host reloads it.

namespace fuzztools {


constexpr int kMaxSteps = 64;
constexpr int32_t kViewW = 800, kViewH = 600;
constexpr int32_t kCancelKey = 61723;
constexpr int32_t kCubeTool = 1023672;
/// Flag bit by which a tool says that it loaded its description.
constexpr int32_t kDescriptionLoaded = 2;
/// The relief image beside the document (a render of the start scene).
constexpr const char* kReliefImage = "relief.png";
/// The tools' layer link, and the link choice that empties a link.
constexpr int32_t kLayerLink = 2101;
constexpr int kEmptyLink = 255;

/// The steps of the current input, for reports.
extern std::string g_trace;
/// A text with its control bytes written as \xNN.
std::string escaped(const std::string& s);
/// A line of the trace.
void note(const std::string& s);
/// A finding: aborts with the trace.
void fail(const char* what, const std::string& detail);
/// MVFUZZ_STRICT=1: a seed replayed as written (fuzz_tools.cpp).
extern bool g_strict;
/// A step that does not act on what it names: a finding in a strict replay.
void strictMiss(const std::string& what);
/// Added to the parameter ID of a panel write or press: the panel is meant
/// to refuse the step (fuzz_tools.cpp).
constexpr int kRefusalExpected = 0x8000;

using mvfuzz::applyMatrix;
using mvfuzz::longSequence;
using mvfuzz::objectUids;
using mvfuzz::PreviewWatch;

/// The objects the second press of a double click made (Driver::run).
extern std::set<uint64_t> g_secondPressMade;
/// The active view's projection kind as the last view step set it.
extern int32_t g_viewKind;
/// A camera matrix at `eye` looking at `target`.
HMat lookAt(HVec3 eye, HVec3 target);

// --- Steps -------------------------------------------------------------------------

enum Op : int {
  OpHover,
  OpClick,
  OpDoubleClick,
  OpDrag,
  OpKey,
  OpQualifier,
  OpPanelSet,
  OpPanelPress,
  OpPanelLink,
  OpUndo,
  OpRedo,
  OpTool,
  OpDialogSet,
  OpDialogPress,
  OpSelect,
  OpDeselectTool,
  OpViewKind,
  OpHostSnap,
  OpModalScript,
  OpExecute,
  OpDocumentless,
  OpMessage,
  OpShowPanel,
  OpCount
};

/// A pixel: mode 0 a raw pixel, else a point of the ground grid (mode 3) or
/// of the space above it (1, 2) projected into the view, where the tools act.
struct Point {
  int mode = 1;
  int px = 0, py = 0;
  int gx = 0, gy = 0, gz = 0;
};

/// A value for a panel parameter or a dialog gadget, whatever its kind: bit
/// 0 of `form` set takes `raw` (or `text`) as it stands, clear picks one of
/// the interesting values by `raw`.
struct Value {
  int form = 1;
  int32_t raw = 0;
  std::string text;
};

/// The frame the input gives an object before the first step: turned by a
/// heading, pitch and bank (about y, x and z, each one of kAngles), its
/// axes scaled by one of kScales each (negated where the sign bit is set:
/// mirrored), and moved to one of kOffsets (0 keeps where it stands). The
/// targets are the start objects (0-4), a flat square "Ground" that the
/// frame adds to the scene (5, after the others in the object choices) and
/// the document's work-plane object (6), which the tools set from their
/// plane and the null tool and the free polygon's HUD read.
struct Frame {
  int target = 0;
  int angle[3] = {0, 0, 0};
  int scale[3] = {0, 0, 0};
  int offset = 0;
};
constexpr int kFrameTargets = 7, kGroundTarget = 5, kWorkPlaneTarget = 6;
constexpr double kAngles[16] = {0, 90, 180, 270, 30, 45, 60, -30, 120, 135, 15, 57.29577951308232, 10, -90, 150, 1e-7};
constexpr double kScales[16] = {1, 2, 0.5, 3, 0.25, 10, 1e-3, 1e3, 1e154, 1e155, 1e200, 1e300, 1e-160, 1e-300, 1e-100, 1e100};
constexpr int kScaleNegated = 16;
constexpr HVec3 kOffsets[8] = {{0, 0, 0}, {0, 0, 0}, {0, -500, 0}, {100, 50, -200}, {1e6, 0, 0}, {0, 0, -1e9}, {250, 0, 250}, {-1e300, 0, 0}};
/// The frames come first, as an optional prefix that inputs without it do
/// not have: kFramesMark, their count (at most kMaxFrames), then each frame
/// as eight bytes. The steps follow, read as before, so that inputs written
/// before frames existed mean what they meant.
constexpr uint8_t kFramesMark[2] = {0xF7, 'F'};
constexpr int kMaxFrames = 4;
constexpr size_t kFrameBytes = 8;

inline double frameScale(int code) { return kScales[code & 15] * ((code & kScaleNegated) ? -1.0 : 1.0); }

/// The frames of the prefix, and how many bytes it takes (0 without one).
inline size_t readFrames(const uint8_t* data, size_t size, std::vector<Frame>& frames) {
  if (size < 3 || data[0] != kFramesMark[0] || data[1] != kFramesMark[1]) return 0;
  const size_t n = std::min<size_t>(data[2] % (kMaxFrames + 1), (size - 3) / kFrameBytes);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* b = data + 3 + i * kFrameBytes;
    Frame f;
    f.target = b[0] % kFrameTargets;
    for (int k = 0; k < 3; ++k) {
      f.angle[k] = b[1 + k] % 16;
      f.scale[k] = b[4 + k] % 32;
    }
    f.offset = b[7] % 8;
    frames.push_back(f);
  }
  return 3 + n * kFrameBytes;
}

inline std::vector<uint8_t> writeFrames(const std::vector<Frame>& frames) {
  if (frames.empty()) return {};
  std::vector<uint8_t> out = {kFramesMark[0], kFramesMark[1], static_cast<uint8_t>(frames.size())};
  for (const Frame& f : frames) {
    out.push_back(static_cast<uint8_t>(f.target));
    for (int a : f.angle) out.push_back(static_cast<uint8_t>(a));
    for (int c : f.scale) out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(f.offset));
  }
  return out;
}

/// The frame's axes: the turn heading * pitch * bank, each column scaled.
inline HMat frameMatrix(const Frame& f, HVec3 at) {
  const double d = 3.14159265358979323846 / 180;
  const double h = kAngles[f.angle[0]] * d, p = kAngles[f.angle[1]] * d, b = kAngles[f.angle[2]] * d;
  auto mul = [](const double a[3][3], const double c[3][3], double out[3][3]) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * c[0][j] + a[i][1] * c[1][j] + a[i][2] * c[2][j];
  };
  const double ry[3][3] = {{std::cos(h), 0, std::sin(h)}, {0, 1, 0}, {-std::sin(h), 0, std::cos(h)}};
  const double rx[3][3] = {{1, 0, 0}, {0, std::cos(p), -std::sin(p)}, {0, std::sin(p), std::cos(p)}};
  const double rz[3][3] = {{std::cos(b), -std::sin(b), 0}, {std::sin(b), std::cos(b), 0}, {0, 0, 1}};
  double t[3][3], r[3][3];
  mul(ry, rx, t);
  mul(t, rz, r);
  const double sx = frameScale(f.scale[0]), sy = frameScale(f.scale[1]), sz = frameScale(f.scale[2]);
  return {at, {r[0][0] * sx, r[1][0] * sx, r[2][0] * sx}, {r[0][1] * sy, r[1][1] * sy, r[2][1] * sy},
          {r[0][2] * sz, r[1][2] * sz, r[2][2] * sz}};
}

inline std::string frameText(const Frame& f) {
  std::ostringstream o;
  o << "frame " << f.target << " turn " << kAngles[f.angle[0]] << " " << kAngles[f.angle[1]] << " "
    << kAngles[f.angle[2]] << " scale " << frameScale(f.scale[0]) << " " << frameScale(f.scale[1]) << " "
    << frameScale(f.scale[2]) << " at " << f.offset;
  return o.str();
}

/// One item of a modal script: set a gadget, or press it.
struct ModalItem {
  bool press = true;
  int gadget = 0;  ///< an ID of kModalGadgets, or an index into it
  Value value;
};

inline const std::vector<int32_t>& keyCodes() {
  static const std::vector<int32_t> k = {kCancelKey, 13, 27, 8, 127, 32, 'A', 0};
  return k;
}
inline const std::vector<int32_t>& toolMessages() {
  static const std::vector<int32_t> m = {hostapi::MsgRefresh, hostapi::MsgSnapSettingsChanged};
  return m;
}
struct Step {
  int op = OpHover;
  Point p0, p1;
  int steps = 1;       ///< drag
  bool flag = false;   ///< drag: aborted; dialog press: close instead; documentless; host snap
  int choice = 0;      ///< click: button; key: index (8: `code`); qualifier bits; view kind; message
  int32_t code = 0;    ///< key
  int sel = 0;         ///< parameter, button, gadget, tool or object
  int sel2 = 0;        ///< link: the object
  Value value;
  std::vector<ModalItem> script;
  bool snapRadius = false, snapQuantizeSet = false, snapQuantize = false;
  int radius = 0;
};

/// Reading a step from the input and writing one into a seed share this
/// schema, so that they cannot drift apart. IO::num(lo, hi, v) reads v or
/// writes it; IO::text(s) likewise.
template <class IO>
void pointSchema(IO& io, Point& p) {
  io.num(0, 3, p.mode);
  if (p.mode == 0) {
    io.num(-20, kViewW + 20, p.px);
    io.num(-20, kViewH + 20, p.py);
  } else {
    io.num(-8, 8, p.gx);
    io.num(0, 8, p.gy);
    io.num(-8, 8, p.gz);
  }
}

template <class IO>
void valueSchema(IO& io, Value& v) {
  io.num(0, 255, v.form);
  io.num(INT32_MIN, INT32_MAX, v.raw);
  if (v.form & 1) io.text(v.text);
}

template <class IO>
void stepSchema(IO& io, Step& s) {
  io.num(0, OpCount - 1, s.op);
  switch (s.op) {
    case OpHover:
    case OpDoubleClick:
      pointSchema(io, s.p0);
      break;
    case OpClick:
      pointSchema(io, s.p0);
      io.num(0, 5, s.choice);  // 0-3 left, 4 right, 5 middle
      break;
    case OpDrag:
      pointSchema(io, s.p0);
      pointSchema(io, s.p1);
      io.num(1, 6, s.steps);
      io.flag(s.flag);
      break;
    case OpKey:
      io.num(0, static_cast<int>(keyCodes().size()), s.choice);
      if (s.choice == static_cast<int>(keyCodes().size())) io.num(INT32_MIN, INT32_MAX, s.code);
      break;
    case OpQualifier:
      io.num(0, 7, s.choice);
      break;
    case OpPanelSet:
    case OpDialogSet:
      io.num(0, 65535, s.sel);
      valueSchema(io, s.value);
      break;
    case OpPanelPress:
      io.num(0, 65535, s.sel);
      break;
    case OpPanelLink:
      io.num(0, 65535, s.sel);
      io.num(0, 255, s.sel2);
      break;
    case OpTool:
    case OpSelect:
      io.num(0, 255, s.sel);
      break;
    case OpDialogPress:
      io.flag(s.flag);
      io.num(0, 65535, s.sel);
      break;
    case OpViewKind:
      io.num(0, 11, s.choice);
      break;
    case OpHostSnap:
      io.flag(s.flag);
      io.flag(s.snapRadius);
      if (s.snapRadius) io.num(0, 40, s.radius);
      io.flag(s.snapQuantizeSet);
      if (s.snapQuantizeSet) io.flag(s.snapQuantize);
      break;
    case OpModalScript: {
      // No items: the user closes the window.
      int n = static_cast<int>(s.script.size());
      io.num(0, 3, n);
      s.script.resize(static_cast<size_t>(n));
      for (ModalItem& m : s.script) {
        io.flag(m.press);
        io.num(0, 65535, m.gadget);
        if (!m.press) valueSchema(io, m.value);
      }
      break;
    }
    case OpDocumentless:
      io.flag(s.flag);
      break;
    case OpMessage:
      io.num(0, static_cast<int>(toolMessages().size()) - 1, s.choice);
      break;
    default:
      break;
  }
}

/// Reads a schema from the fuzz input.
struct Reader {
  FuzzedDataProvider& in;
  template <class T>
  void num(int64_t lo, int64_t hi, T& v) {
    v = static_cast<T>(in.ConsumeIntegralInRange<int64_t>(lo, hi));
  }
  void flag(bool& b) { b = in.ConsumeBool(); }
  void text(std::string& s) { s = in.ConsumeRandomLengthString(24); }
};

/// Writes a schema as FuzzedDataProvider reads it back: numbers from the
/// end of the input (the most significant byte read first), texts from the
/// front, each ended by a backslash and one other byte.
struct Writer {
  std::vector<uint8_t> back;  ///< in the order they are read
  std::string front;
  template <class T>
  void num(int64_t lo, int64_t hi, const T& value) {
    const uint64_t range = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);
    const uint64_t v = static_cast<uint64_t>(static_cast<int64_t>(value)) - static_cast<uint64_t>(lo);
    int bytes = 0;
    for (int offset = 0; offset < 64 && (range >> offset) > 0; offset += 8) ++bytes;
    for (int i = bytes - 1; i >= 0; --i) back.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void flag(const bool& b) { back.push_back(b ? 1 : 0); }
  void text(const std::string& s) {
    for (char c : s.substr(0, 24)) {
      front += c;
      if (c == '\\') front += '\\';
    }
    if (s.size() < 24) front += "\\e";
  }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(front.begin(), front.end());
    out.insert(out.end(), back.rbegin(), back.rend());
    return out;
  }
};

// --- The driver ------------------------------------------------------------------

/// The candidate whose ID is `sel`, else the one at `sel` modulo their
/// count (a miss in a strict replay: `what` says what was asked for).
template <class T, class Id>
const T& choose(const std::vector<T>& v, int sel, Id id, const char* what) {
  for (const T& c : v)
    if (id(c) == sel) return c;
  if (g_strict) {
    std::string have;
    for (const T& c : v) have += " " + std::to_string(id(c));
    strictMiss(std::string(what) + " " + std::to_string(sel) + ": not among the candidates:" + have);
  }
  return v[static_cast<size_t>(sel) % v.size()];
}

inline double interestingNumber(uint32_t i) {
  static const double n[] = {0, 1, -1, 0.5, 10, 100, -100, 1e-9, 1e6, -1e6, 1e300, -1e300, 360, 3.14159, 25, 2};
  return n[i % std::size(n)];
}

inline std::string interestingText(uint32_t i) {
  static const char* t[] = {kReliefImage, "", "Roof", "missing.png", "relief.tif", "../relief.png"};
  return t[i % std::size(t)];
}

struct Driver {
  Driver(host::Host& host) : h(host) {}
  host::Host& h;
  host::Events events{h};
  host::Dialogs dialogs{h};
  host::SceneQuery scene{h};
  host::Panel panel{h};
  std::vector<int32_t> tools;

  /// The world-plane run replays the framed run's pixels (its camera is
  /// carried into the plane's coordinates, so a grid point of the world
  /// would land elsewhere); the framed run records them.
  std::vector<std::pair<double, double>>* recordPixels = nullptr;
  const std::vector<std::pair<double, double>>* replayPixels = nullptr;
  size_t nextPixel = 0;
  /// A pointer of the step ran along a ray that points up: the tools take
  /// another branch there (the host's snapping answers above the horizon).
  bool rayUp = false;
  /// The link the step set: parameter, object, and whether the panel took it.
  int32_t linkedId = 0;
  HNode* linkedTo = nullptr;
  bool linkDone = false;
  /// The dialog button the step pressed (0 for none).
  int32_t dialogPressed = 0;
  /// The panel button the step pressed, when the panel took it (0 for none).
  int32_t panelPressed = 0;
  /// The qualifier keys held (the last qualifier step).
  int32_t qualifier = 0;
  /// A pointer step ran without a qualifier that holds the free polygon's
  /// hover (2, its axis HUD; 4, its height popup) since the work plane was
  /// last linked (2006), so the tool's cursor point and plane are the
  /// hover's since then.
  bool freeHoverSinceLink = true;
  /// The step's pointer ran with the free polygon's hover held and no free
  /// hover since the link: its press places the point, and makes the object
  /// on the plane, that a hover took before the link.
  bool heldFromBeforeLink = false;
  /// Left clicks, double clicks and drags press with no hover at their
  /// pixel first (a relation run: the press alone must make what the hover
  /// and the press make). A right or middle click is no press of the tool's
  /// sequence: it comes after its hover in every run.
  bool barePresses = false;
  /// Only a press that follows an undo or a redo with no pointer step
  /// between does so: the undo key pressed and the mouse not moved since.
  bool barePressesAfterUndo = false;
  bool undoneSincePointer = false;
  /// A hover while the active tool's plane mode is Surface, a press's
  /// hover too, comes twice at its pixel (a relation run: the second must
  /// change nothing).
  bool hoverTwiceOnSurface = false;

  /// Whether the active tool's plane mode (2000) is Surface (2005).
  bool onSurface() const {
    constexpr int32_t kPlaneMode = 2000, kSurface = 2005;
    host::DocBody* d = host::sessionDocument();
    if (!d || !h.activeTool()) return false;
    const auto it = d->toolSettings.find(h.activeTool());
    return it != d->toolSettings.end() && it->second && it->second->body &&
           it->second->c().getInt(kPlaneMode, 0) == kSurface;
  }

  /// The hover a real mouse makes at a press's pixel before it presses
  /// (`left`: a press of the left button).
  void hoverBeforePress(double x, double y, bool left = true) {
    const bool bare = left && (barePresses || (barePressesAfterUndo && undoneSincePointer));
    undoneSincePointer = false;
    if (bare) return note("  (no hover before the press)");
    events.hover(x, y);
    notePointer();
    if (hoverTwiceOnSurface && onSurface()) {
      note("  the same hover again (plane mode Surface)");
      events.hover(x, y);
    }
  }

  void notePointer() {
    constexpr int32_t kHudQualifier = 2, kHeightQualifier = 4;
    const bool held = qualifier == kHudQualifier || qualifier == kHeightQualifier;
    heldFromBeforeLink = held && !freeHoverSinceLink;
    if (!held) freeHoverSinceLink = true;
  }

  void pixel(const Point& p, double& x, double& y) {
    if (replayPixels != nullptr && nextPixel < replayPixels->size()) {
      std::tie(x, y) = (*replayPixels)[nextPixel++];
    } else if (p.mode == 0) {
      x = p.px;
      y = p.py;
    } else {
      HVec3 w{p.gx * 50.0, p.gy * 25.0, p.gz * 50.0};
      if (p.mode == 3) w.y = 0;
      HVec3 s = h.activeView() ? host::views::worldToScreen(h.activeView(), w) : HVec3{};
      if (!std::isfinite(s.x) || !std::isfinite(s.y)) s = {kViewW / 2.0, kViewH / 2.0, 0};
      x = s.x;
      y = s.y;
    }
    if (recordPixels != nullptr) recordPixels->emplace_back(x, y);
    if (HView* v = h.activeView()) {
      const HVec3 a = host::views::screenToWorld(v, {x, y, 0}), b = host::views::screenToWorld(v, {x, y, 1000});
      if (!(b.y - a.y <= 0)) rayUp = true;
    }
  }

  /// The description as the host takes it: built for the active tool, and
  /// the tool said it loaded it. False without an active tool.
  bool panelShown() {
    if (!h.activeTool()) return false;
    panel.build();
    return panel.built() && (panel.buildFlags() & kDescriptionLoaded) != 0;
  }

  /// Runs one step (fuzz_tools_driver.cpp).
  void run(const Step& s);

  /// A typed value of the parameter's kind from the step's value.
  static host::PanelValue typed(const std::string& type, const Value& v, std::string& shown) {
    const bool direct = (v.form & 1) != 0;
    const uint32_t u = static_cast<uint32_t>(v.raw);
    if (type == "bool") {
      shown = (v.raw & 1) ? "true" : "false";
      return (v.raw & 1) != 0;
    }
    if (type == "int") {
      const int32_t i = direct ? v.raw : static_cast<int32_t>(u % 11) - 2;
      shown = std::to_string(i);
      return i;
    }
    if (type == "real") {
      const double d = direct ? v.raw / 4.0 : interestingNumber(u);
      shown = std::to_string(d);
      return d;
    }
    if (type == "vector") {
      const HVec3 p = direct ? HVec3{v.raw / 4.0, v.raw / 4.0, v.raw / 4.0}
                             : HVec3{interestingNumber(u), interestingNumber(u >> 8), interestingNumber(u >> 16)};
      shown = std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
      return p;
    }
    shown = direct ? v.text : interestingText(u);
    return shown;
  }

  /// A refused panel step (out of range, disabled) is the panel doing its
  /// job when fuzzed. A seed says whether it means the refusal
  /// (kRefusalExpected); a strict replay holds it to that, so that a step
  /// the panel refuses does not pass for the one the seed describes.
  static void checkRefusal(const std::string& step, bool expected, bool done, const std::string& why) {
    if (!done && !expected) strictMiss(step + ": the panel refused it (" + why + ")");
    if (done && expected) strictMiss(step + ": marked as refused, but the panel took it");
  }

  void panelSet(const Step& s) {
    const bool expectRefusal = (s.sel & kRefusalExpected) != 0;
    const int sel = s.sel & ~kRefusalExpected;
    if (!panelShown()) return strictMiss("set " + std::to_string(sel) + ": no panel is shown");
    std::vector<host::PanelParam> params;
    for (const host::PanelParam& p : panel.params())
      if (p.visible && (p.type == "bool" || p.type == "int" || p.type == "real" || p.type == "text" ||
                        p.type == "vector"))
        params.push_back(p);
    if (params.empty()) return strictMiss("set " + std::to_string(sel) + ": the panel shows no value");
    const host::PanelParam& p = choose(params, sel, [](const host::PanelParam& c) { return c.id; }, "set");
    std::string shown;
    const host::PanelValue v = typed(p.type, s.value, shown);
    const bool done = panel.set(p.id, v);
    note("set " + std::to_string(p.id) + " " + shown + (done ? "" : " (refused: " + panel.lastRefusal() + ")"));
    checkRefusal("set " + std::to_string(p.id) + " " + shown, expectRefusal, done, panel.lastRefusal());
    events.cycle();
  }

  void panelPress(const Step& s) {
    const bool expectRefusal = (s.sel & kRefusalExpected) != 0;
    const int sel = s.sel & ~kRefusalExpected;
    if (!panelShown()) return strictMiss("press " + std::to_string(sel) + ": no panel is shown");
    std::vector<int32_t> buttons;
    for (const host::PanelParam& p : panel.params())
      if (p.visible && (p.type == "button" || p.type == "bitmapbutton" || p.customGui == 1000479))
        buttons.push_back(p.id);
    if (buttons.empty()) return strictMiss("press " + std::to_string(sel) + ": the panel shows no button");
    const int32_t id = choose(buttons, sel, [](int32_t c) { return c; }, "press");
    const bool done = panel.press(id);
    if (done) panelPressed = id;
    note("press " + std::to_string(id) + (done ? "" : " (refused: " + panel.lastRefusal() + ")"));
    checkRefusal("press " + std::to_string(id), expectRefusal, done, panel.lastRefusal());
    events.cycle();
  }

  /// A link parameter given what its field takes, or emptied (255): the
  /// layer link 2101 a layer, the others (the work-plane object 2006, the
  /// instance's reference 3001) an object. The panel of a real host takes
  /// only elements of the kind the field accepts; the stand-in panel takes
  /// any, so the kind is kept here.
  void panelLink(const Step& s) {
    if (!panelShown()) return strictMiss("link " + std::to_string(s.sel) + ": no panel is shown");
    std::vector<int32_t> links;
    for (const host::PanelParam& p : panel.params())
      if (p.visible && p.type == "link") links.push_back(p.id);
    if (links.empty()) return strictMiss("link " + std::to_string(s.sel) + ": the panel shows no link");
    const int32_t id = choose(links, s.sel, [](int32_t c) { return c; }, "link");
    std::vector<HNode*> targets = id == kLayerLink ? scene.layers() : scene.objects();
    if (s.sel2 != kEmptyLink && static_cast<size_t>(s.sel2) >= targets.size())
      strictMiss("link " + std::to_string(id) + " " + std::to_string(s.sel2) + ": there are " +
                 std::to_string(targets.size()) + " candidates");
    HNode* o = s.sel2 == kEmptyLink || targets.empty() ? nullptr : targets[static_cast<size_t>(s.sel2) % targets.size()];
    const bool done = panel.setLink(id, o);
    linkedId = id;
    linkedTo = o;
    linkDone = done;
    constexpr int32_t kWorkPlaneLink = 2006;
    if (done && id == kWorkPlaneLink) freeHoverSinceLink = false;
    note("link " + std::to_string(id) + " " + (o ? scene.name(o) : std::string("none")) +
         (done ? "" : " (refused: " + panel.lastRefusal() + ")"));
    events.cycle();
  }

  /// The gadgets a step may act on in a dialog as it stands: those the
  /// module dialog it is (told apart by its gadgets) is built with, fields
  /// or the rest, less those it has disabled. A gadget the dialog is meant
  /// to have but lacks stays a candidate: the host's complaint about it is
  /// a finding. A dialog the driver does not know is one too.
  static std::vector<mvfuzz::KnownGadget> candidates(const host::DialogInfo& d, bool fields) {
    const mvfuzz::KnownDialog* known = mvfuzz::knownDialog(d);
    if (!known) {
      std::string list;
      for (const host::GadgetInfo& g : d.gadgets) list += " " + std::to_string(g.id) + " (" + g.kind + ")";
      fail("a module dialog that is none of the known ones",
           std::string(d.modal ? "modal" : "non-modal") + " dialog '" + d.title + "' of plug-in " +
               std::to_string(d.pluginId) + ", gadgets:" + list);
    }
    // A modal dialog is seen here while it runs.
    if (const std::string bad = mvfuzz::disabledConfirmations(d); !bad.empty()) fail("dialog rule", bad);
    std::vector<mvfuzz::KnownGadget> out;
    for (const mvfuzz::KnownGadget& k : known->gadgets) {
      if (k.field() != fields) continue;
      bool disabled = false;
      for (const host::GadgetInfo& g : d.gadgets)
        if (g.id == k.id && !g.enabled) disabled = true;
      if (!disabled) out.push_back(k);
    }
    return out;
  }

  /// The candidates of every shown non-modal dialog.
  std::vector<mvfuzz::KnownGadget> shownCandidates(bool fields) {
    std::vector<mvfuzz::KnownGadget> out;
    for (const host::DialogInfo& d : dialogs.list())
      if (d.shown && !d.modal)
        for (const mvfuzz::KnownGadget& k : candidates(d, fields)) out.push_back(k);
    return out;
  }

  /// The gadget as the dialog has it, or one of the kind it is meant to be
  /// when the dialog lacks it.
  static host::GadgetInfo gadgetOf(const std::vector<host::DialogInfo>& ds, const mvfuzz::KnownGadget& k) {
    for (const host::DialogInfo& d : ds)
      for (const host::GadgetInfo& g : d.gadgets)
        if (g.id == k.id) return g;
    host::GadgetInfo g;
    g.id = k.id;
    g.kind = k.kind;
    g.min = -1e6;
    g.max = 1e6;
    return g;
  }

  static host::DialogValue dialogValue(const host::GadgetInfo& g, const Value& v, std::string& shown) {
    const uint32_t u = static_cast<uint32_t>(v.raw);
    if (g.kind == "number") {
      double d = v.raw / 4.0;
      if ((v.form & 1) == 0) d = (v.form & 2) ? ((v.form & 4) ? g.min : g.max) : interestingNumber(u);
      shown = std::to_string(d);
      return d;
    }
    if (g.kind == "check") {
      shown = (v.raw & 1) ? "true" : "false";
      return (v.raw & 1) != 0;
    }
    if (g.kind == "popup") {
      // Direct: the entry's ID as typed, where it is one (a popup offers
      // only its entries, and the host refuses any other value); else one
      // of the entries, or a small number when the popup lists none.
      int32_t i = v.raw;
      const bool isEntry = std::any_of(g.entries.begin(), g.entries.end(),
                                       [i](const auto& e) { return e.first == i; });
      if ((v.form & 1) == 0 || (!isEntry && !g.entries.empty()))
        i = g.entries.empty() ? static_cast<int32_t>(u % 10) - 1 : g.entries[u % g.entries.size()].first;
      shown = std::to_string(i);
      return i;
    }
    // Typed text: the bytes as given (a keyboard gives any UTF-8, a pasted
    // name anything).
    shown = (v.form & 1) ? v.text : interestingText(u);
    return shown;
  }

  void dialogSet(const Step& s) {
    const std::vector<mvfuzz::KnownGadget> fields = shownCandidates(true);
    if (fields.empty()) return strictMiss("dialog " + std::to_string(s.sel) + ": no shown dialog has a field");
    const mvfuzz::KnownGadget& k = choose(fields, s.sel, [](const mvfuzz::KnownGadget& c) { return c.id; }, "dialog");
    std::string shown;
    const host::DialogValue v = dialogValue(gadgetOf(dialogs.list(), k), s.value, shown);
    note("dialog " + std::to_string(k.id) + " " + shown);
    dialogs.set(k.id, v);
  }

  void dialogPress(const Step& s) {
    std::vector<int32_t> closable;
    for (const host::DialogInfo& d : dialogs.list())
      if (d.shown && !d.modal) closable.push_back(d.pluginId);
    if (!closable.empty() && s.flag) {
      // A dialog's plug-in ID may not fit the step's number: the index into
      // the shown dialogs names one too.
      const bool byIndex = static_cast<size_t>(s.sel) < closable.size() &&
                           std::find(closable.begin(), closable.end(), s.sel) == closable.end();
      const int32_t id = byIndex ? closable[static_cast<size_t>(s.sel)]
                                 : choose(closable, s.sel, [](int32_t c) { return c; }, "dialog close");
      note("dialog close " + std::to_string(id));
      dialogs.close(id);
      return;
    }
    const std::vector<mvfuzz::KnownGadget> buttons = shownCandidates(false);
    if (buttons.empty())
      return strictMiss("dialog press " + std::to_string(s.sel) + ": no shown dialog has a button");
    const mvfuzz::KnownGadget& k = choose(buttons, s.sel, [](const mvfuzz::KnownGadget& c) { return c.id; }, "dialog press");
    note("dialog press " + std::to_string(k.id));
    dialogPressed = k.id;
    dialogs.press(k.id);
  }

  /// What the next modal dialog does: typed values and presses on the
  /// gadgets of that dialog, decided as it runs (which dialog opens next is
  /// the module's business), or closing the window. An item that sets a
  /// value in a dialog without fields is left out.
  void modalScript(const Step& s) {
    note("modal script of " + std::to_string(s.script.size()) + (s.script.empty() ? " (close)" : " items"));
    if (s.script.empty()) {
      dialogs.queueModal({host::ModalAction::close()});
      return;
    }
    dialogs.queueModalResponder(
        [items = s.script, next = size_t{0}](const host::DialogInfo& d) mutable -> std::optional<host::ModalAction> {
          for (; next < items.size(); ++next) {
            const ModalItem& m = items[next];
            const std::vector<mvfuzz::KnownGadget> c = candidates(d, !m.press);
            if (c.empty()) {
              strictMiss("modal script item on gadget " + std::to_string(m.gadget) + ": the dialog has no " +
                         (m.press ? "button" : "field") + " to take it");
              continue;
            }
            const mvfuzz::KnownGadget& k =
                choose(c, m.gadget, [](const mvfuzz::KnownGadget& g) { return g.id; }, "modal script item");
            ++next;
            if (m.press) {
              note("  modal press " + std::to_string(k.id));
              return host::ModalAction::press(k.id);
            }
            std::string value;
            const host::DialogValue v = dialogValue(gadgetOf({d}, k), m.value, value);
            note("  modal set " + std::to_string(k.id) + " " + value);
            return host::ModalAction::set(k.id, v);
          }
          return std::nullopt;
        });
  }
};

// --- The start -------------------------------------------------------------------

/// A closed or open polygon object of those points and polygons at `at`.
HNode* polygonObject(host::Host& h, const std::string& name, std::vector<HVec3> points,
                     std::vector<HPolygon> polygons, HVec3 at);
/// The start scene (fuzz_tools.cpp names its objects).
void setUpScene(host::Host& h, const std::filesystem::path& folder);
/// The input's frames, applied as the scene was opened: no undo step.
void applyFrames(host::Host& h, const std::vector<Frame>& frames);

struct Options {
  std::filesystem::path prefs, document;
};
/// The prefs folder's parent: it goes at the end of each input.
std::filesystem::path hostFolder();
Options folders();

/// A host of its own for one run of the input: the module loaded, the
/// start scene and the input's frames, and a driver with every tool, the
/// cube tool active; the input's steps are read from `steps`. At the end
/// of its scope the document is back, the tool deselected, the host's
/// folder removed and the module unloaded.
class StartedHost {
 public:
  StartedHost(const uint8_t* data, size_t size);
  ~StartedHost();
  StartedHost(const StartedHost&) = delete;
  StartedHost& operator=(const StartedHost&) = delete;

  host::Host h;
  /// The input after its frames.
  FuzzedDataProvider steps;
  Reader reader{steps};
  Driver driver{h};
  /// The plug-in IDs of the registered tools.
  static std::vector<int32_t> toolsOf(host::Host& h);

 private:
  StartedHost(const uint8_t* data, size_t size, const Options& dirs);
};

// --- The world-plane oracle (fuzz_tools_world_plane.cpp) --------------------------

extern int32_t g_instanceTool;  ///< the instance tool's plugin ID
extern int g_snapHits;          ///< hits the host's snapping answered in the step (host::snap::setHitHook)

/// A shape made on a compared plane that a later step changed: the free
/// polygon makes its object at the first click and adds every further
/// point, arc and extrusion to it. `ordinal` counts the shapes made on
/// that plane in the run, from 0, so that the two runs' shapes pair up.
struct ChangedShape {
  uint64_t plane = 0;
  size_t ordinal = 0;
  mvfuzz::MadeShape shape;  ///< points in the world
};

/// What one step of either run did, for the comparison.
struct StepSeen {
  std::vector<mvfuzz::MadeShape> made;  ///< points in the world
  size_t firstOrdinal = 0;              ///< made[k] is the plane's shape firstOrdinal + k
  std::vector<ChangedShape> changed;    ///< shapes made on a compared plane earlier, changed by this step
  /// The start object the active tool's plane was, standing at its start
  /// frame (the framed run; 0 for none); in the world-plane run, X's uid
  /// when the plane was X at the world's frame.
  uint64_t plane = 0;
  std::string ends;           ///< why the comparison ends at this step ("" if it goes on)
  bool longSequence = false;  ///< the tool ran the long sequence
  bool removed = false;       ///< an object was taken away
};

/// A start object a tool's work plane was linked to, in the start's view.
struct LinkedPlane {
  size_t index = 0;  ///< among the start scene's objects
  std::string name;
  uint64_t uid = 0;
  size_t firstStep = 0;
  HMat plane{}, tool{};
  std::vector<StepSeen> world;  ///< the world-plane run's steps
};

struct WorldPlaneReplay {
  bool viewChanged = false;  ///< a view step: the camera carried would no longer be the view's
  std::vector<LinkedPlane> planes;
  std::vector<std::pair<double, double>> pixels;
  std::vector<StepSeen> framed;
};

/// The shapes one run made on compared planes, by uid, with what a change
/// is told by: the host raises an object's revision at every write of its
/// mesh or matrix, and its world matrix moves with its parents.
struct ShapesOnPlanes {
  struct Kept {
    uint64_t plane = 0;
    size_t ordinal = 0;
    uint64_t revision = 0;
    HMat world{};
  };
  std::map<uint64_t, Kept> byUid;
  std::map<uint64_t, size_t> madeOnPlane;  ///< by the plane's uid
};

/// The start object the active tool's plane is, while it stands at its
/// start frame; 0 otherwise.
uint64_t planeAtStart(host::Host& h, const std::vector<uint64_t>& start, const std::vector<HMat>& frames);
/// What the step did, for the comparison.
StepSeen seeStep(host::Host& h, const Step& s, const Driver& driver, const std::set<uint64_t>& before, uint64_t plane,
                 ShapesOnPlanes& kept);
/// The framed run's record after its step `i`.
void recordFramed(host::Host& h, WorldPlaneReplay& r, const Driver& driver, const std::vector<uint64_t>& start,
                  const std::vector<HMat>& startFrames, size_t i);
/// Whether the framed run made something on the plane before the
/// comparison would end.
bool worthReplaying(const WorldPlaneReplay& r, const LinkedPlane& p);
/// The second run: the same steps on the world plane.
void worldPlaneRun(const uint8_t* data, size_t size, const WorldPlaneReplay& r, LinkedPlane& p);
/// Each object made on the plane `p` against the one the same step made
/// on the world plane.
void compareWithWorldPlane(const WorldPlaneReplay& r, const LinkedPlane& p);

// --- The relations (fuzz_tools_relations.cpp) --------------------------------------

extern bool g_relationPress;       ///< the first relation
extern bool g_relationUndone;      ///< the second
extern bool g_relationHoverAgain;  ///< the third
/// The input run again to hold the relations between runs.
void checkRelations(const uint8_t* data, size_t size);

}  // namespace fuzztools
