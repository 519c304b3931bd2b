// The timed host table (see host_timing.h). The instrumented run pays two
// time-stamp reads per host call; their cost is measured once (an empty
// operation timed the same way) and taken off each share and off the total.
#include "host_timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "hostapi/ops.h"

namespace mvbench {
namespace {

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

double Micros(uint64_t ticks) { return static_cast<double>(ticks) / TicksPerMicro(); }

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

// The facility's bucket is looked up once per trampoline.
#define MVB_TRAMPOLINE(fac, name, ret, params, args)             \
  ret Timed_##fac##_##name params {                              \
    static Bucket& mvbench_bucket_ = Bucket_##fac();             \
    static OpStat* mvbench_op_ = NewOpStat(#name);               \
    HostCallScope mvbench_scope_(mvbench_bucket_, *mvbench_op_); \
    return g_orig_##fac->name args;                              \
  }
#define MVB_TRAMPOLINES(a, b, LIST) LIST(MVB_TRAMPOLINE)
HOSTAPI_FACILITIES(MVB_TRAMPOLINES)
#undef MVB_TRAMPOLINES
#undef MVB_TRAMPOLINE

#define MVB_ASSIGN(fac, name, ret, params, args) \
  if (g_orig_##fac->name != nullptr) g_patched_##fac.name = &Timed_##fac##_##name;

// The host libraries: one timed copy per library struct, and one
// trampoline per operation, made from the operation's member pointer (the
// operation lists name their facility, not the struct, so the library list
// supplies the struct as `LibT` where each list is expanded).
template <class S>
struct LibState {
  static inline const S* orig = nullptr;
  static inline S patched{};
};

template <auto Member>
struct LibOp;
template <class S, class R, class... A, R (*S::*Member)(A...)>
struct LibOp<Member> {
  static inline OpStat* op = nullptr;
  static R call(A... a) {
    HostCallScope scope(std::is_same_v<S, HSnapLib> ? g_snap : g_other, *op);
    return (LibState<S>::orig->*Member)(a...);
  }
};

#define MVB_LIB_ASSIGN(fac, name, ret, params, args)                                  \
  if (LibState<LibT>::orig->name != nullptr) {                                        \
    if (LibOp<&LibT::name>::op == nullptr) LibOp<&LibT::name>::op = NewOpStat(#name); \
    LibState<LibT>::patched.name = &LibOp<&LibT::name>::call;                         \
  }
#define MVB_LIB_PATCH(Struct, LIST, id)                   \
  case id: {                                              \
    using LibT = Struct;                                  \
    LibState<LibT>::orig = static_cast<const LibT*>(lib); \
    LibState<LibT>::patched = *LibState<LibT>::orig;      \
    LIST(MVB_LIB_ASSIGN)                                  \
    return &LibState<LibT>::patched;                      \
  }

const void* TimedLibrary(int32_t libId, const void* lib) {
  switch (libId) {
    HOSTAPI_LIBRARIES(MVB_LIB_PATCH)
    default:
      return lib;
  }
}

decltype(HSnapLib::Snap_SnapPoint) g_snapPointTimed = nullptr;
bool CountingSnapPoint(HSnapEngine* e, HVec3 p, HSnapHit* hit, int32_t flags) {
  const bool found = g_snapPointTimed(e, p, hit, flags);
  if (found) ++g_snapHits;
  return found;
}

const void* (*g_origLookup)(int32_t) = nullptr;

/// The host's library lookup, answering timed copies of the libraries.
const void* TimedLookup(int32_t libId) {
  const void* lib = g_origLookup(libId);
  if (lib == nullptr) return lib;
  const void* timed = TimedLibrary(libId, lib);
  if (libId == HOSTAPI_LIB_SNAP) {
    HSnapLib& snap = LibState<HSnapLib>::patched;
    g_snapPointTimed = snap.Snap_SnapPoint;
    if (g_snapPointTimed != nullptr) snap.Snap_SnapPoint = &CountingSnapPoint;
  }
  return timed;
}

void ResetBuckets() {
  g_snap = g_view = g_other = Bucket{};
  g_snapHits = 0;
  for (OpStat* op : OpStats()) op->bucket = Bucket{};
}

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

}  // namespace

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

void ShareTimer::start() {
  // Calibrated before the run, so that the calibration's own time stays out.
  (void)TicksPerMicro();
  ResetBuckets();
  start_ = Ticks();
}

Shares ShareTimer::stop(int64_t events) const {
  const uint64_t total = Ticks() - start_;
  static const ScopeCost cost = CalibrateScope();
  const double n = static_cast<double>(std::max<int64_t>(events, 1));
  auto share = [&](const Bucket& b) {
    return std::max(0.0, Micros(b.time) / n - cost.inside * static_cast<double>(b.calls) / n);
  };
  Shares s;
  s.calls = static_cast<double>(g_snap.calls + g_view.calls + g_other.calls) / n;
  s.snap = share(g_snap);
  s.view = share(g_view);
  s.host = share(g_other);
  s.total = Micros(total) / n - (cost.inside + cost.outside) * s.calls;
  s.module = s.total - s.snap - s.view - s.host;
  s.snapCalls = static_cast<double>(g_snap.calls) / n;
  s.snapHits = static_cast<double>(g_snapHits) / n;
  s.timingCost = (cost.inside + cost.outside) * s.calls;
  return s;
}

bool HostOpsWanted() {
  const char* env = std::getenv("MVBENCH_HOVER_OPS");
  return env != nullptr && *env == '1';
}

void PrintHostOps(const std::string& title, int64_t events) {
  const double n = static_cast<double>(std::max<int64_t>(events, 1));
  std::vector<OpStat*> ops = OpStats();
  std::sort(ops.begin(), ops.end(), [](const OpStat* a, const OpStat* b) { return a->bucket.time > b->bucket.time; });
  std::fprintf(stderr, "%s: host operations per event (µs, calls)\n", title.c_str());
  for (size_t i = 0; i < ops.size() && i < 15 && ops[i]->bucket.calls > 0; ++i)
    std::fprintf(stderr, "  %-32s %8.3f %6.2f\n", ops[i]->name, Micros(ops[i]->bucket.time) / n,
                 static_cast<double>(ops[i]->bucket.calls) / n);
}

}  // namespace mvbench
