// A hover of the cube tool at each stage of its three clicks, in a scene of
// a polygon grid of 100,000 points (316 x 316), with the module's snapping
// on and off:
//
//   stage 0  idle: the cursor snapped onto the work plane
//   stage 1  after the first click: the footprint follows the cursor
//   stage 2  after the footprint: the height follows the cursor
//
// BM_Hover times the whole event as the host runs it: OnToolHover, then the
// redraw it asks for (OnToolDraw and the height tags' draws). BM_HoverShares
// runs the same hovers with every host operation of the function table
// timed (the table handed to the module is patched before the module
// loads), and reports per hover call, in µs:
//
//   snap_us    the host's snap library (Snap_Init, Snap_SnapPoint ...)
//   view_us    the host's view facility (projection, the draw list)
//   host_us    every other host operation (settings, text, documents ...)
//   module_us  what is left: the module's own code plus the host's event
//              dispatch around it (total - snap - view - host)
//
// The instrumented run pays two time-stamp reads per host call; their cost is
// measured once (an empty operation timed the same way) and taken off each
// share and off the total (`timing_cost_us` shows how much). `calls` is the
// host operations per hover. MVBENCH_HOVER_OPS=1 prints the most expensive
// host operations of each run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/events.h"
#include "host/host.h"
#include "host/panel.h"
#include "host/views.h"
#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/ops.h"

namespace {

// ===== Timing every host operation ===========================================

using Clock = std::chrono::steady_clock;

/// The cheapest clock there is: the time-stamp counter where the CPU has
/// one (a third of a steady_clock read on a virtual machine), else
/// steady_clock's nanoseconds.
inline uint64_t Ticks() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_ia32_rdtsc();
#else
  return static_cast<uint64_t>(Clock::now().time_since_epoch().count());
#endif
}

/// Ticks per microsecond, measured against steady_clock once.
double TicksPerMicro() {
  static const double rate = [] {
    const Clock::time_point c0 = Clock::now();
    const uint64_t t0 = Ticks();
    while (Clock::now() - c0 < std::chrono::milliseconds(50)) {
    }
    const uint64_t t1 = Ticks();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - c0).count();
    return static_cast<double>(t1 - t0) / us;
  }();
  return rate;
}

/// Time spent in one facility's operations (outermost calls only).
struct Bucket {
  uint64_t time = 0;  ///< ticks
  int64_t calls = 0;
};

Bucket g_snap, g_view, g_other;
int g_depth = 0;
int64_t g_snapHits = 0;

/// One operation's share, for the breakdown printed with MVBENCH_HOVER_OPS=1.
struct OpStat {
  const char* name;
  Bucket bucket;
};
std::vector<OpStat*>& OpStats() {
  static std::vector<OpStat*> all;
  return all;
}
OpStat* NewOpStat(const char* name) {
  OpStats().push_back(new OpStat{name, {}});
  return OpStats().back();
}

/// Times the outermost host call: a host operation that runs module code
/// which calls the host again counts once.
class HostCallScope {
 public:
  HostCallScope(Bucket& b, OpStat& op) : bucket_(b), op_(op) {
    if (g_depth++ == 0) start_ = Ticks();
  }
  ~HostCallScope() {
    if (--g_depth == 0) {
      const uint64_t d = Ticks() - start_;
      bucket_.time += d;
      ++bucket_.calls;
      op_.bucket.time += d;
      ++op_.bucket.calls;
    }
  }
  HostCallScope(const HostCallScope&) = delete;
  HostCallScope& operator=(const HostCallScope&) = delete;

 private:
  Bucket& bucket_;
  OpStat& op_;
  uint64_t start_ = 0;
};

// Core facilities: the original table of each, its patched copy, and one
// timing trampoline per operation.
#define MVB_CORE_DECL(member, Struct, LIST)                      \
  [[maybe_unused]] const Struct* g_orig_##member = nullptr;      \
  [[maybe_unused]] Struct g_patched_##member{};                  \
  [[maybe_unused]] Bucket& Bucket_##member() {                   \
    return std::string(#member) == "view" ? g_view : g_other;    \
  }
HOSTAPI_FACILITIES(MVB_CORE_DECL)
#undef MVB_CORE_DECL

// The host libraries, by the facility name their operations carry.
const HSnapLib* g_orig_snap = nullptr;
const HDescLib* g_orig_desc = nullptr;
const HIconLib* g_orig_icon = nullptr;
const HBmpButtonLib* g_orig_bmpButton = nullptr;
const HPrioLib* g_orig_prio = nullptr;
const HViewBufLib* g_orig_viewbuf = nullptr;
const HPickLib* g_orig_pick = nullptr;
const HRayLib* g_orig_ray = nullptr;
const HCanvasLib* g_orig_canvas = nullptr;
HSnapLib g_patched_snap{};
HDescLib g_patched_desc{};
HIconLib g_patched_icon{};
HBmpButtonLib g_patched_bmpButton{};
HPrioLib g_patched_prio{};
HViewBufLib g_patched_viewbuf{};
HPickLib g_patched_pick{};
HRayLib g_patched_ray{};
HCanvasLib g_patched_canvas{};
Bucket& Bucket_snap() { return g_snap; }
Bucket& Bucket_desc() { return g_other; }
Bucket& Bucket_icon() { return g_other; }
Bucket& Bucket_bmpButton() { return g_other; }
Bucket& Bucket_prio() { return g_other; }
Bucket& Bucket_viewbuf() { return g_other; }
Bucket& Bucket_pick() { return g_other; }
Bucket& Bucket_ray() { return g_other; }
Bucket& Bucket_canvas() { return g_other; }

// The facility's bucket is looked up once per trampoline.
#define MVB_TRAMPOLINE(fac, name, ret, params, args)           \
  ret Timed_##fac##_##name params {                            \
    static Bucket& mvbench_bucket_ = Bucket_##fac();           \
    static OpStat* mvbench_op_ = NewOpStat(#name);             \
    HostCallScope mvbench_scope_(mvbench_bucket_, *mvbench_op_); \
    return g_orig_##fac->name args;                            \
  }
#define MVB_TRAMPOLINES(a, b, LIST) LIST(MVB_TRAMPOLINE)
HOSTAPI_FACILITIES(MVB_TRAMPOLINES)
#define MVB_LIB_TRAMPOLINES(Struct, LIST, id) LIST(MVB_TRAMPOLINE)
HOSTAPI_LIBRARIES(MVB_LIB_TRAMPOLINES)
#undef MVB_TRAMPOLINES
#undef MVB_LIB_TRAMPOLINES

#define MVB_ASSIGN(fac, name, ret, params, args) \
  if (g_orig_##fac->name != nullptr) g_patched_##fac.name = &Timed_##fac##_##name;

decltype(HSnapLib::Snap_SnapPoint) g_snapPointTimed = nullptr;
bool CountingSnapPoint(HSnapEngine* e, HVec3 p, HSnapHit* hit, int32_t flags) {
  const bool found = g_snapPointTimed(e, p, hit, flags);
  if (found) ++g_snapHits;
  return found;
}

const void* (*g_origLookup)(int32_t) = nullptr;

// A library's operation list by its table struct.
#define MVB_LIST_HDescLib HOSTAPI_DESC_OPS
#define MVB_LIST_HIconLib HOSTAPI_ICON_OPS
#define MVB_LIST_HBmpButtonLib HOSTAPI_BMPBUTTON_OPS
#define MVB_LIST_HPrioLib HOSTAPI_PRIO_OPS
#define MVB_LIST_HViewBufLib HOSTAPI_VIEWBUF_OPS
#define MVB_LIST_HPickLib HOSTAPI_PICK_OPS
#define MVB_LIST_HRayLib HOSTAPI_RAY_OPS
#define MVB_LIST_HCanvasLib HOSTAPI_CANVAS_OPS
#define MVB_LIB_CASE(fac, Struct, id)                \
  case id:                                          \
    g_orig_##fac = static_cast<const Struct*>(lib); \
    g_patched_##fac = *g_orig_##fac;                \
    MVB_LIST_##Struct(MVB_ASSIGN) return &g_patched_##fac;

/// The host's library lookup, answering timed copies of the libraries.
const void* TimedLookup(int32_t libId) {
  const void* lib = g_origLookup(libId);
  if (lib == nullptr) return lib;
  switch (libId) {
    case HOSTAPI_LIB_SNAP:
      g_orig_snap = static_cast<const HSnapLib*>(lib);
      g_patched_snap = *g_orig_snap;
      HOSTAPI_SNAP_OPS(MVB_ASSIGN)
      g_snapPointTimed = g_patched_snap.Snap_SnapPoint;
      if (g_snapPointTimed != nullptr) g_patched_snap.Snap_SnapPoint = &CountingSnapPoint;
      return &g_patched_snap;
      MVB_LIB_CASE(desc, HDescLib, HOSTAPI_LIB_DESC)
      MVB_LIB_CASE(icon, HIconLib, HOSTAPI_LIB_ICON)
      MVB_LIB_CASE(bmpButton, HBmpButtonLib, HOSTAPI_LIB_BMPBUTTON)
      MVB_LIB_CASE(prio, HPrioLib, HOSTAPI_LIB_PRIO)
      MVB_LIB_CASE(viewbuf, HViewBufLib, HOSTAPI_LIB_VIEWBUF)
      MVB_LIB_CASE(pick, HPickLib, HOSTAPI_LIB_PICK)
      MVB_LIB_CASE(ray, HRayLib, HOSTAPI_LIB_RAY)
      MVB_LIB_CASE(canvas, HCanvasLib, HOSTAPI_LIB_CANVAS)
    default:
      return lib;
  }
}

/// Points the host's table (before the module loads and copies nothing of
/// it) at the timed copies.
void InstrumentTable(const HHostTable* shared) {
  // The table lives in the host, writable; it is only handed out as const.
  HHostTable* t = const_cast<HHostTable*>(shared);
#define MVB_PATCH_CORE(member, Struct, LIST) \
  if (t->member != nullptr) {                \
    g_orig_##member = t->member;             \
    g_patched_##member = *t->member;         \
    LIST(MVB_ASSIGN)                         \
    t->member = &g_patched_##member;         \
  }
  HOSTAPI_FACILITIES(MVB_PATCH_CORE)
#undef MVB_PATCH_CORE
  g_origLookup = t->libLookup;
  t->libLookup = &TimedLookup;
}

void ResetBuckets() {
  g_snap = g_view = g_other = Bucket{};
  g_snapHits = 0;
  for (OpStat* op : OpStats()) op->bucket = Bucket{};
}

double Micros(uint64_t ticks) { return static_cast<double>(ticks) / TicksPerMicro(); }

/// What timing one host call costs: `inside` lands in the host's buckets,
/// `outside` in the caller's time (µs per call).
struct ScopeCost {
  double inside = 0;
  double outside = 0;
};

int g_calibrationSink = 0;
__attribute__((noinline)) int EmptyOp(int v) { return v + 1; }

ScopeCost CalibrateScope() {
  constexpr int kRounds = 200000;
  Bucket bucket;
  OpStat op{"calibration", {}};
  const uint64_t start = Ticks();
  for (int i = 0; i < kRounds; ++i) {
    HostCallScope scope(bucket, op);
    g_calibrationSink = EmptyOp(g_calibrationSink);
  }
  const double all = Micros(Ticks() - start) / kRounds;
  ScopeCost c;
  c.inside = Micros(bucket.time) / kRounds;
  c.outside = std::max(0.0, all - c.inside);
  return c;
}

void PrintOps(const char* title, double hovers) {
  std::vector<OpStat*> ops = OpStats();
  std::sort(ops.begin(), ops.end(), [](const OpStat* a, const OpStat* b) { return a->bucket.time > b->bucket.time; });
  std::fprintf(stderr, "%s: host operations per hover (µs, calls)\n", title);
  for (size_t i = 0; i < ops.size() && i < 15 && ops[i]->bucket.calls > 0; ++i)
    std::fprintf(stderr, "  %-32s %8.3f %6.2f\n", ops[i]->name, Micros(ops[i]->bucket.time) / hovers,
                 static_cast<double>(ops[i]->bucket.calls) / hovers);
}

// ===== The scene ===============================================================

constexpr int32_t kCubeTool = 1023672;
constexpr int32_t kSnapEnable = 2021;
constexpr int64_t kPoints = 100000;

HVec3 Sub(HVec3 a, HVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
HVec3 Cross(HVec3 a, HVec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
HVec3 Unit(HVec3 v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}

/// The cube tool loaded in a host, over a ground grid of about `n` points
/// with its quads, seen from (0, 600, -1200) at 800 x 600, driven to
/// `stage`; `path` holds the cursor positions the hovers cycle through.
class CubeScene {
 public:
  CubeScene(int stage, bool snapping, bool instrumented) {
    if (instrumented) InstrumentTable(host_.table());
    if (!host_.load(host::builtModulePath())) {
      error_ = "the module did not load";
      return;
    }
    hostapi::SetTable(host_.table());
    view_ = host_.activeView();
    host::views::setSize(view_, 800, 600);
    const HVec3 eye{0, 600, -1200};
    const HVec3 z = Unit(Sub({0, 0, 0}, eye));
    const HVec3 x = Unit(Cross({0, 1, 0}, z));
    host::views::setCamera(view_, {eye, x, Cross(z, x), z});
    AddGrid(kPoints);

    if (!host_.selectTool(kCubeTool)) {
      error_ = "the cube tool did not activate";
      return;
    }
    host::Panel panel(host_);
    panel.build();
    if (!panel.set(kSnapEnable, snapping)) {
      error_ = "snapping could not be set: " + panel.lastRefusal();
      return;
    }
    events_.cycle();

    // Stage 1 after the click at the origin, stage 2 after the footprint
    // to (200, 0, 200); the hovers move over what the stage measures.
    std::vector<HVec3> world;
    if (stage >= 1) click({0, 0, 0});
    if (stage >= 2) click({200, 0, 200});
    for (int k = 0; k < 64; ++k) {
      const double t = k / 63.0;
      switch (stage) {
        case 0: world.push_back({-400 + 800 * t, 0, -300 + 500 * t}); break;
        case 1: world.push_back({50 + 300 * t, 0, 300 - 250 * t}); break;
        default: world.push_back({200, 10 + 190 * t, 200}); break;
      }
    }
    for (const HVec3& w : world) path_.push_back(host::views::worldToScreen(view_, w));
    // The first snap after a change builds the host's screen index.
    for (const HVec3& p : path_) events_.hover(p.x, p.y);
  }
  ~CubeScene() {
    host_.deselectTool();
    hostapi::SetTable(nullptr);
  }
  CubeScene(const CubeScene&) = delete;
  CubeScene& operator=(const CubeScene&) = delete;

  const std::string& error() const { return error_; }
  void hover(size_t k) {
    const HVec3& p = path_[k % path_.size()];
    events_.hover(p.x, p.y);
  }
  void hoverFixed() { events_.hover(path_.front().x, path_.front().y); }
  int redraws() const { return events_.redraws(); }

 private:
  void click(HVec3 w) {
    const HVec3 s = host::views::worldToScreen(view_, w);
    events_.hover(s.x, s.y);
    events_.press(s.x, s.y);
  }
  void AddGrid(int64_t n) {
    const int32_t side = static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(n))));
    std::vector<HVec3> points;
    points.reserve(static_cast<size_t>(side) * static_cast<size_t>(side));
    const double extent = 1600.0, step = extent / (side - 1);
    for (int32_t i = 0; i < side; ++i)
      for (int32_t j = 0; j < side; ++j) points.push_back({-extent / 2 + i * step, 0.0, -extent / 2 + j * step});
    std::vector<HPolygon> polys;
    polys.reserve(static_cast<size_t>(side - 1) * static_cast<size_t>(side - 1));
    for (int32_t i = 0; i + 1 < side; ++i)
      for (int32_t j = 0; j + 1 < side; ++j) {
        const int32_t a = i * side + j;
        polys.push_back({a, a + 1, a + side + 1, a + side});
      }
    HNode* grid = Obj_New(hostapi::HostObj_Polygon);
    host::views::setPolygonObject(grid, std::move(points), std::move(polys));
    Doc_AddObject(host_.document(), grid, nullptr, nullptr, 0);
  }

  host::Host host_;
  host::Events events_{host_};
  HView* view_ = nullptr;
  std::vector<HVec3> path_;
  std::string error_;
};

// Arguments: stage (0, 1, 2), snapping (0 off, 1 on), moving cursor (0 fixed, 1 moving).

void BM_Hover(benchmark::State& state) {
  CubeScene scene(static_cast<int>(state.range(0)), state.range(1) != 0, false);
  if (!scene.error().empty()) {
    state.SkipWithError(scene.error().c_str());
    return;
  }
  const bool moving = state.range(2) != 0;
  const int redrawsBefore = scene.redraws();
  size_t k = 0;
  for (auto _ : state) {
    if (moving) scene.hover(k++);
    else scene.hoverFixed();
  }
  state.counters["redraws_per_hover"] =
      static_cast<double>(scene.redraws() - redrawsBefore) / static_cast<double>(state.iterations());
}

void BM_HoverShares(benchmark::State& state) {
  CubeScene scene(static_cast<int>(state.range(0)), state.range(1) != 0, true);
  if (!scene.error().empty()) {
    state.SkipWithError(scene.error().c_str());
    return;
  }
  const bool moving = state.range(2) != 0;
  ResetBuckets();
  size_t k = 0;
  const uint64_t start = Ticks();
  for (auto _ : state) {
    if (moving) scene.hover(k++);
    else scene.hoverFixed();
  }
  const uint64_t total = Ticks() - start;
  const double n = static_cast<double>(state.iterations());
  // The clock reads of the timing itself come off each share.
  static const ScopeCost cost = CalibrateScope();
  auto share = [&](const Bucket& b) {
    return std::max(0.0, Micros(b.time) / n - cost.inside * static_cast<double>(b.calls) / n);
  };
  const double calls = static_cast<double>(g_snap.calls + g_view.calls + g_other.calls) / n;
  const double snap = share(g_snap), view = share(g_view), other = share(g_other);
  const double all = Micros(total) / n - (cost.inside + cost.outside) * calls;
  state.counters["total_us"] = all;
  state.counters["snap_us"] = snap;
  state.counters["view_us"] = view;
  state.counters["host_us"] = other;
  state.counters["module_us"] = all - snap - view - other;
  state.counters["calls"] = calls;
  state.counters["timing_cost_us"] = (cost.inside + cost.outside) * calls;
  if (const char* env = std::getenv("MVBENCH_HOVER_OPS"); env != nullptr && *env == '1')
    PrintOps(("stage " + std::to_string(state.range(0)) + " snap " + std::to_string(state.range(1)) + " moving " +
              std::to_string(state.range(2)))
                 .c_str(),
             n);
  state.counters["snap_calls"] = static_cast<double>(g_snap.calls) / n;
  state.counters["snap_hits"] = static_cast<double>(g_snapHits) / n;
}

void HoverArgs(benchmark::internal::Benchmark* b) {
  for (int64_t snapping : {0, 1})
    for (int64_t stage : {0, 1, 2})
      for (int64_t moving : {0, 1}) b->Args({stage, snapping, moving});
  b->ArgNames({"stage", "snap", "moving"})->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_Hover)->Apply(HoverArgs);
BENCHMARK(BM_HoverShares)->Apply(HoverArgs);
