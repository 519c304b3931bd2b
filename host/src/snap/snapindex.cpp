// The snap engine's screen index: object data per document, parts per view.
#include "snap/snapindex.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <thread>

#include "geom/mesh.h"
#include "snap/snapengine.h"

namespace host::snap {

namespace {
IndexOptions g_options;
IndexStats g_stats;
/// The reference index is made from nothing at its next query.
bool g_referenceStale = true;
}  // namespace

void setIndexOptions(const IndexOptions& o) {
  g_options = o;
  g_referenceStale = true;
}
IndexOptions indexOptions() { return g_options; }
IndexStats indexStats() { return g_stats; }
void resetIndexStats() { g_stats = IndexStats{}; }

namespace index {

using namespace geo;

namespace {

// --- Work split over threads --------------------------------------------------------

size_t threadCount() {
  size_t threads = g_options.threads;
  if (threads == 0) threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
  return threads;
}

/// How many chunks n elements are split into: one below the threshold,
/// else one per parallelFrom elements, at most four per thread (the chunks
/// are taken by whichever thread is free, so a thread the machine holds
/// back delays a small chunk, not a large one).
size_t chunkCount(size_t n) {
  const size_t from = std::max<size_t>(1, g_options.parallelFrom);
  if (n < from) return 1;
  return std::clamp<size_t>(n / from, 1, 4 * threadCount());
}

/// Worker threads that live for the process and take chunks of the job at
/// hand; the calling thread takes chunks too, and the call returns when
/// every chunk is done. Only the calling thread (the host's) starts jobs.
class Pool {
 public:
  static Pool& instance() {
    static Pool pool;
    return pool;
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  /// Runs job(c) for c in [0, k) with up to `threads` threads in all
  /// (workers made for an earlier, wider job sit this one out).
  void run(size_t k, size_t threads, const std::function<void(size_t)>& job) {
    const size_t helpers = std::min(threads, k) - 1;
    grow(helpers);
    {
      std::lock_guard<std::mutex> lock(m_);
      job_ = &job;
      chunks_ = k;
      next_ = 0;
      left_ = k;
      helpers_ = helpers;
      ++round_;
    }
    wake_.notify_all();
    std::unique_lock<std::mutex> lock(m_);
    take(lock);
    done_.wait(lock, [&] { return left_ == 0; });
    job_ = nullptr;
  }

 private:
  Pool() = default;

  void grow(size_t wanted) {
    while (workers_.size() < wanted) {
      try {
        const size_t index = workers_.size();
        workers_.emplace_back([this, index] { work(index); });
      } catch (...) {
        return;  // no more threads: the others (and the caller) do the work
      }
    }
  }

  /// Runs chunks while there are any; called with the lock held.
  void take(std::unique_lock<std::mutex>& lock) {
    while (job_ != nullptr && next_ < chunks_) {
      const size_t c = next_++;
      const std::function<void(size_t)>* job = job_;
      lock.unlock();
      (*job)(c);
      lock.lock();
      if (--left_ == 0) done_.notify_all();
    }
  }

  /// Worker `index` (from 0) takes part in the jobs that want more than
  /// `index` helpers.
  void work(size_t index) {
    std::unique_lock<std::mutex> lock(m_);
    uint64_t seen = round_;
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || round_ != seen; });
      if (stop_) return;
      seen = round_;
      if (index < helpers_) take(lock);
    }
  }

  std::mutex m_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> workers_;
  const std::function<void(size_t)>* job_ = nullptr;
  size_t chunks_ = 0, next_ = 0, left_ = 0, helpers_ = 0;
  uint64_t round_ = 0;
  bool stop_ = false;
};

/// Runs f(chunk, lo, hi) for the k chunks of [0, n) (on several threads
/// when k > 1). An exception of any chunk is passed on.
template <class F>
void inChunks(size_t n, size_t k, F&& f) {
  if (k <= 1) {
    f(size_t{0}, size_t{0}, n);
    return;
  }
  std::vector<std::exception_ptr> errors(k);
  const std::function<void(size_t)> job = [&](size_t c) {
    try {
      f(c, n * c / k, n * (c + 1) / k);
    } catch (...) {
      errors[c] = std::current_exception();
    }
  };
  Pool::instance().run(k, threadCount(), job);
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

/// Runs f(lo, hi) over [0, n) split as chunkCount(n) says.
template <class F>
void parallelRange(size_t n, F&& f) {
  inChunks(n, chunkCount(n), [&](size_t, size_t lo, size_t hi) { f(lo, hi); });
}

/// Adds the time from construction to destruction to the index statistics.
class BuildTimer {
 public:
  BuildTimer() : t0_(std::chrono::steady_clock::now()) {}
  ~BuildTimer() {
    const auto d = std::chrono::steady_clock::now() - t0_;
    g_stats.nanoseconds += static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
  }
  BuildTimer(const BuildTimer&) = delete;
  BuildTimer& operator=(const BuildTimer&) = delete;

 private:
  std::chrono::steady_clock::time_point t0_;
};

// --- Buckets ------------------------------------------------------------------------------

/// An item in a grid cell.
struct Pair {
  uint16_t cx, cy;
  uint32_t item;
};

/// The range of cells a chunk's pairs fall in.
struct Window {
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  void take(const Window& o) {
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
  }
};

/// Collects one chunk's pairs, written straight into the chunk's buffer,
/// which is sized (not merely reserved) ahead: adding one is a compare and
/// a store, small enough to be inlined into every emitting loop. The pairs
/// are counted afterwards, in one tight pass (`tally`), unless the emitter
/// counted them itself while it made them (`tallied`).
struct Sink {
  Array<Pair>* buf = nullptr;
  Pair* at = nullptr;
  Pair* end = nullptr;
  /// Where the pairs are counted per cell of the whole grid (nx cells a
  /// row); none for a single chunk, which counts over its window later.
  uint32_t* counts = nullptr;
  uint32_t nx = 0;
  /// Set by an emitter that counted its pairs into `counts` and `window`.
  bool tallied = false;
  Window window;

  /// Writes into `b` from its start, with room for `room` pairs before it grows.
  void open(Array<Pair>& b, size_t room) {
    buf = &b;
    if (b.size() < room) {
      b.clear();  // nothing in it is kept: no copy when it grows
      b.resize(room);
    }
    at = b.data();
    end = b.data() + b.size();
  }
  /// Room for m more pairs, written from the pointer returned and handed
  /// back with `close` (a loop that adds at most one pair an item keeps
  /// its cursor in a register).
  Pair* room(size_t m) {
    if (static_cast<size_t>(end - at) < m) grow(size() + m);
    return at;
  }
  void close(Pair* p) { at = p; }
  const Pair* begin() const { return buf->data(); }
  size_t size() const { return static_cast<size_t>(at - buf->data()); }
  void add(int32_t cx, int32_t cy, size_t item) {
    if (at == end) grow(size() + 1);
    *at++ = {static_cast<uint16_t>(cx), static_cast<uint16_t>(cy), static_cast<uint32_t>(item)};
  }

 private:
  /// Makes room for at least `need` pairs in all (at least doubling it),
  /// keeping the pairs written so far.
  void grow(size_t need) {
    const size_t used = size();
    buf->resize(used);  // only the written pairs are copied
    buf->resize(std::max({2 * used, need, size_t{1024}}));
    at = buf->data() + used;
    end = buf->data() + buf->size();
  }
};

/// The window of the pairs [p, e); with `counts`, also counts them per cell
/// of the whole grid (nx cells a row).
Window tally(const Pair* p, const Pair* e, uint32_t* counts, uint32_t nx) {
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  for (; p != e; ++p) {
    const int32_t cx = p->cx, cy = p->cy;
    if (counts != nullptr) ++counts[static_cast<uint32_t>(cy) * nx + static_cast<uint32_t>(cx)];
    x0 = std::min(x0, cx);
    x1 = std::max(x1, cx);
    y0 = std::min(y0, cy);
    y1 = std::max(y1, cy);
  }
  return {x0, y0, x1, y1};
}

/// Buffers of the bucket fills, kept from one build to the next: a large
/// fresh allocation costs a page fault per page touched, which every
/// projection after a view change would pay again.
struct Scratch {
  std::vector<Array<Pair>> pairs;
  std::vector<Array<uint32_t>> counts;
};

Scratch& scratch() { return runLocal<Scratch>(); }

/// Fills b from the pairs that emit(lo, hi, sink) adds for items lo..hi-1
/// (in ascending item order): a counting sort into the window of cells the
/// pairs fall in, chunk by chunk, so every cell lists its items in
/// ascending order however the work was split.
///
/// Split over several chunks, each chunk counts its pairs per cell of the
/// whole grid (the window is known only once all are made): as it makes
/// them when its emitter does so, else in a tight pass over them right
/// after, while they are still in the cache. The offsets are then worked
/// out in bands of rows on all threads, and the chunks scatter their items.
/// A single chunk (a small part) counts over its window afterwards instead,
/// so that it touches only the cells it covers.
template <class Emit>
void fillBuckets(const Frame& fr, size_t n, Buckets& b, Emit&& emit) {
  const size_t k = chunkCount(n);
  const bool wholeGrid = k > 1;
  const size_t gridCells = static_cast<size_t>(fr.nx) * static_cast<size_t>(fr.ny);
  Scratch& sc = scratch();
  if (sc.pairs.size() < k) sc.pairs.resize(k);
  if (sc.counts.size() < k) sc.counts.resize(k);
  std::vector<Array<Pair>>& pairs = sc.pairs;
  std::vector<Array<uint32_t>>& counts = sc.counts;
  std::vector<Sink> sinks(k);
  std::vector<Window> windows(k);
  inChunks(n, k, [&](size_t c, size_t lo, size_t hi) {
    // On this thread's stack: no cache line shared with other chunks.
    Sink sink;
    sink.open(pairs[c], hi - lo);
    sink.nx = static_cast<uint32_t>(fr.nx);
    if (wholeGrid) {
      counts[c].assign(gridCells, 0);
      sink.counts = counts[c].data();
    }
    emit(lo, hi, sink);
    windows[c] = sink.tallied ? sink.window : tally(sink.begin(), sink.begin() + sink.size(), sink.counts, sink.nx);
    sinks[c] = sink;
  });
  Window all;
  size_t total = 0;
  for (size_t c = 0; c < k; ++c) {
    all.take(windows[c]);
    total += sinks[c].size();
  }
  b.items.clear();
  if (total == 0) {
    b.x0 = b.y0 = b.w = b.h = 0;
    b.start.assign(1, 0);
    return;
  }
  b.x0 = all.x0;
  b.y0 = all.y0;
  b.w = all.x1 - all.x0 + 1;
  b.h = all.y1 - all.y0 + 1;
  const size_t w = static_cast<size_t>(b.w), h = static_cast<size_t>(b.h), cells = w * h;
  const size_t bx = static_cast<size_t>(b.x0), by = static_cast<size_t>(b.y0), nx = static_cast<size_t>(fr.nx);
  // Where the counts of window cell (lx, ly) and of a pair's cell are kept.
  auto countAt = [&](size_t lx, size_t ly) { return wholeGrid ? (by + ly) * nx + bx + lx : ly * w + lx; };
  auto countOf = [&](const Pair& p) {
    return wholeGrid ? static_cast<size_t>(p.cy) * nx + p.cx : (p.cy - by) * w + (p.cx - bx);
  };
  if (!wholeGrid) {
    Array<uint32_t>& cnt = counts[0];
    cnt.assign(cells, 0);
    for (const Pair* p = pairs[0].data(), *e = p + sinks[0].size(); p != e; ++p) ++cnt[countOf(*p)];
  }
  // Offsets: cell by cell, chunk by chunk; each chunk's counts become its
  // fill positions. The rows are split in bands, done on all threads at
  // once, each band counting from 0: band j's items start after those of
  // the bands before it (`base`), which is added where an item or a cell's
  // start is written, so the offsets take one round of the threads.
  b.start.resize(cells + 1);
  const size_t bands = std::max<size_t>(1, std::min(k, h));
  std::vector<uint32_t> base(bands + 1, 0);
  auto offsets = [&](size_t band, size_t ya, size_t yb) {
    uint32_t at = 0;
    for (size_t ly = ya; ly < yb; ++ly)
      for (size_t lx = 0; lx < w; ++lx) {
        const size_t ci = countAt(lx, ly);
        b.start[ly * w + lx] = at;
        for (size_t c = 0; c < k; ++c) {
          const uint32_t m = counts[c][ci];
          counts[c][ci] = at;
          at += m;
        }
      }
    base[band + 1] = at;
  };
  inChunks(h, bands, offsets);
  for (size_t band = 1; band <= bands; ++band) base[band] += base[band - 1];
  // The base of each window row's band (the rows of band j are those
  // inChunks gave it).
  std::vector<uint32_t> rowBase(h);
  for (size_t band = 0; band < bands; ++band)
    for (size_t ly = h * band / bands; ly < h * (band + 1) / bands; ++ly) rowBase[ly] = base[band];
  b.start[cells] = static_cast<uint32_t>(total);
  b.items.resize(total);
  inChunks(k, k, [&](size_t c, size_t, size_t) {
    uint32_t* fill = counts[c].data();
    uint32_t* items = b.items.data();
    for (const Pair* p = pairs[c].data(), *e = p + sinks[c].size(); p != e; ++p)
      items[rowBase[p->cy - by] + fill[countOf(*p)]++] = p->item;
    // Chunk c also moves band c's cell starts by the band's base (each
    // band's rows are written by one chunk only).
    if (c < bands && base[c] != 0)
      for (size_t i = h * c / bands * w; i < h * (c + 1) / bands * w; ++i) b.start[i] += base[c];
  });
}

/// Clips the 2D segment to the grid rectangle (Liang-Barsky); false when
/// nothing is left.
bool clipToGrid(const Frame& g, double& ax, double& ay, double& bx, double& by) {
  double t0 = 0, t1 = 1;
  const double dx = bx - ax, dy = by - ay;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - g.x0, g.x1() - 1e-9 - ax, ay - g.y0, g.y1() - 1e-9 - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  const double sx = ax, sy = ay;
  ax = sx + t0 * dx;
  ay = sy + t0 * dy;
  bx = sx + t1 * dx;
  by = sy + t1 * dy;
  return true;
}

/// Registers a 2D segment whose ends are not in one cell in every cell a
/// sample of it falls in (the edge pass registers one in a single cell
/// itself); samples lie at most a quarter cell apart, and queries widen
/// their square by one cell, so no segment within the radius is missed.
void registerLongSegment(const Frame& g, double ax, double ay, double bx, double by, size_t item, Sink& out) {
  if (!clipToGrid(g, ax, ay, bx, by)) return;
  const double len = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
  const int64_t steps = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(len / (kCell / 4))));
  int32_t lastX = -1, lastY = -1;
  for (int64_t s = 0; s <= steps; ++s) {
    const double t = static_cast<double>(s) / static_cast<double>(steps);
    int32_t cx, cy;
    if (!g.cellOf(ax + (bx - ax) * t, ay + (by - ay) * t, cx, cy)) {
      lastX = lastY = -1;
      continue;
    }
    if (cx != lastX || cy != lastY) out.add(cx, cy, item);
    lastX = cx;
    lastY = cy;
  }
}

/// Projects the n points world(i) gives into sp and buckets those in
/// front of the camera.
///
/// A chunk works in blocks: it projects a block, then buckets it from what
/// it just wrote (still in the first-level cache). Apart, each loop stays
/// small: the projection's two divisions share one vector instruction and
/// are not done again for the bucketing. The view and the grid are copied
/// to the chunk's stack, so the stores cannot be taken to change them and
/// they stay in registers.
template <class World>
void projectInto(const Frame& fr, const ViewState& vs, size_t n, World&& world, Array<ScreenPoint>& sp, Buckets& b) {
  sp.resize(n);
  ScreenPoint* const screen = sp.data();
  fillBuckets(fr, n, b, [&](size_t lo, size_t hi, Sink& out) {
    const Frame grid = fr;
    ViewState view;  // what projectPoint reads
    view.kind = vs.kind;
    view.cameraInverse = vs.cameraInverse;
    view.proj = vs.proj;
    Pair* at = out.room(hi - lo);
    uint32_t* const counts = out.counts;
    const uint32_t nx = out.nx;
    Window w;
    constexpr size_t kBlock = 256;
    for (size_t b0 = lo; b0 < hi; b0 += kBlock) {
      const size_t b1 = std::min(hi, b0 + kBlock);
      for (size_t i = b0; i < b1; ++i) {
        const HVec3 s = projectPoint(view, world(i));
        screen[i] = {s.x, s.y, s.z};
      }
      for (size_t i = b0; i < b1; ++i) {
        const ScreenPoint s = screen[i];
        int32_t cx, cy;
        if (!inFront(s.d) || !grid.cellOf(s.x, s.y, cx, cy)) continue;
        *at++ = {static_cast<uint16_t>(cx), static_cast<uint16_t>(cy), static_cast<uint32_t>(i)};
        if (counts != nullptr) ++counts[static_cast<uint32_t>(cy) * nx + static_cast<uint32_t>(cx)];
        w.x0 = std::min(w.x0, cx);
        w.x1 = std::max(w.x1, cx);
        w.y0 = std::min(w.y0, cy);
        w.y1 = std::max(w.y1, cy);
      }
    }
    out.close(at);
    out.window = w;
    out.tallied = true;
  });
}

// --- Object data ----------------------------------------------------------------------

/// What the tree walk finds for one object.
struct Entry {
  NodeBody* object;
  NodeBody* holder;
  HMat world;
  BodyKey objectKey, holderKey;
  uint64_t revision;
  size_t points, polys;
};

bool matches(const ObjectData& d, const Entry& e) {
  return d.holderKey == e.holderKey && d.revision == e.revision && d.pointCount == e.points &&
         d.polyCount == e.polys && std::memcmp(&d.world, &e.world, sizeof(HMat)) == 0;
}

struct DocData {
  std::map<BodyKey, std::shared_ptr<ObjectData>> objects;
};

struct Store {
  std::map<BodyKey, DocData> byDoc;
  std::map<BodyKey, ViewIndex> byView;
  std::vector<Entry> entries;  ///< the last walk (kept for its storage)
};

/// The reference index (IndexOptions::incremental off) lives apart, so that
/// switching between the two leaves the incremental one as it was.
struct ReferenceStore : Store {};

Store& store() { return g_options.incremental ? runLocal<Store>() : runLocal<ReferenceStore>(); }

void gather(DocBody& doc, std::vector<Entry>& out) {
  out.clear();
  forEachNode(&doc, [&](NodeBody* n) {
    if (n->cls != NodeClass::Object || !n->inTree || n == doc.workPlane) return;
    MeshRef ref;
    if (!objectMesh(n, ref) || ref.points->empty()) return;
    out.push_back({n, ref.holder, ref.world, keyOf(n), keyOf(ref.holder), ref.holder->revision, ref.points->size(),
                   ref.polys->size()});
  });
}

/// Whether the polygons are those of topology t (compared in chunks on
/// several threads: a large mesh's list is tens of megabytes).
bool samePolygons(const Topology& t, const std::vector<HPolygon>& polys) {
  if (t.polygons.size() != polys.size()) return false;
  const size_t k = chunkCount(polys.size());
  std::vector<char> same(k, 0);
  inChunks(polys.size(), k, [&](size_t c, size_t lo, size_t hi) {
    same[c] = hi == lo || std::memcmp(t.polygons.data() + lo, polys.data() + lo, (hi - lo) * sizeof(HPolygon)) == 0;
  });
  return std::all_of(same.begin(), same.end(), [](char v) { return v != 0; });
}

/// The object's data for entry e, with its world points not yet written
/// (the first view to project them writes them in the same pass:
/// `buildPoints` with `writeWorld`); the topology of `old` is kept when the
/// holder's polygons are the same, and its world points' storage is taken
/// over when `takeOld` says nothing else holds it (an object being dragged
/// then costs no fresh memory at every move).
std::shared_ptr<ObjectData> makeData(const Entry& e, ObjectData* old, bool takeOld) {
  auto d = std::make_shared<ObjectData>();
  d->object = e.object;
  d->holder = e.holder;
  d->objectKey = e.objectKey;
  d->holderKey = e.holderKey;
  d->revision = e.revision;
  d->pointCount = e.points;
  d->polyCount = e.polys;
  d->world = e.world;
  const std::vector<HPolygon>& polys = e.holder->polygons;
  if (old != nullptr && old->topo && old->pointCount == e.points && samePolygons(*old->topo, polys)) {
    d->topo = old->topo;
  } else {
    d->topo = std::make_shared<Topology>();
    d->topo->polygons = polys;
  }
  if (takeOld && old != nullptr) d->wp = std::move(old->wp);
  d->wp.resize(e.holder->points.size());
  return d;
}

/// Each edge once, in ascending (low point, high point) order, named by
/// the first polygon side that has it: sides are bucketed by their low
/// point (in side order), then each bucket is sorted by high point.
void makeEdges(Topology& t, size_t pointCount) {
  const auto& polys = t.polygons;
  std::vector<uint32_t> start(pointCount + 1, 0);
  auto forSides = [&](auto&& f) {
    for (size_t p = 0; p < polys.size(); ++p) {
      const HPolygon& q = polys[p];
      const int32_t c[4] = {q.a, q.b, q.c, q.d};
      const bool tri = q.c == q.d;
      for (int32_t s = 0; s < 4; ++s) {
        if (tri && s == 2) continue;
        const int32_t a = c[s], b = c[(s + 1) % 4];
        if (a == b || a < 0 || b < 0 || static_cast<size_t>(a) >= pointCount || static_cast<size_t>(b) >= pointCount)
          continue;
        f(static_cast<uint32_t>(std::min(a, b)), static_cast<uint32_t>(std::max(a, b)),
          static_cast<int32_t>(4 * p + static_cast<size_t>(s)));
      }
    }
  };
  forSides([&](uint32_t lo, uint32_t, int32_t) { ++start[lo + 1]; });
  for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  struct Side {
    uint32_t hi;
    int32_t side;
  };
  std::vector<Side> sides(start.back());
  {
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    forSides([&](uint32_t lo, uint32_t hi, int32_t side) { sides[fill[lo]++] = {hi, side}; });
  }
  // Per chunk of low points: sort each bucket by (high, side), keep the
  // first of each high point; chunks are joined in order.
  const size_t k = chunkCount(pointCount);
  std::vector<std::vector<EdgeRec>> parts(k);
  inChunks(pointCount, k, [&](size_t c, size_t lo, size_t hi) {
    std::vector<EdgeRec>& out = parts[c];
    out.reserve(start[hi] - start[lo]);
    for (size_t a = lo; a < hi; ++a) {
      Side* first = sides.data() + start[a];
      Side* last = sides.data() + start[a + 1];
      std::sort(first, last, [](const Side& x, const Side& y) { return x.hi != y.hi ? x.hi < y.hi : x.side < y.side; });
      for (Side* s = first; s != last; ++s) {
        if (s != first && s->hi == (s - 1)->hi) continue;
        out.push_back({static_cast<uint32_t>(a), s->hi, s->side});
      }
    }
  });
  t.edges.clear();
  size_t total = 0;
  for (const auto& p : parts) total += p.size();
  t.edges.reserve(total);
  for (const auto& p : parts) t.edges.insert(t.edges.end(), p.begin(), p.end());
  t.edgesReady = true;
}

/// The triangles of the polygons whose corners are all valid.
void makeTris(Topology& t, size_t pointCount) {
  const auto& polys = t.polygons;
  auto ok = [&](int32_t v) { return v >= 0 && static_cast<size_t>(v) < pointCount; };
  auto count = [&](const HPolygon& q) -> uint32_t {
    if (!ok(q.a) || !ok(q.b) || !ok(q.c) || !ok(q.d)) return 0;
    return q.c != q.d ? 2 : 1;
  };
  const size_t k = chunkCount(polys.size());
  std::vector<size_t> offset(k + 1, 0);
  inChunks(polys.size(), k, [&](size_t c, size_t lo, size_t hi) {
    size_t n = 0;
    for (size_t p = lo; p < hi; ++p) n += count(polys[p]);
    offset[c + 1] = n;
  });
  for (size_t c = 1; c <= k; ++c) offset[c] += offset[c - 1];
  t.tris.resize(offset[k]);
  inChunks(polys.size(), k, [&](size_t c, size_t lo, size_t hi) {
    size_t at = offset[c];
    for (size_t p = lo; p < hi; ++p) {
      const HPolygon& q = polys[p];
      if (count(q) == 0) continue;
      const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
      t.tris[at++] = {u(q.a), u(q.b), u(q.c), static_cast<int32_t>(p)};
      if (q.c != q.d) t.tris[at++] = {u(q.a), u(q.c), u(q.d), static_cast<int32_t>(p)};
    }
  });
  t.trisReady = true;
}

void ensureObjectEdges(ObjectData& d) {
  if (!d.topo->edgesReady) makeEdges(*d.topo, d.pointCount);
}

// --- Parts ----------------------------------------------------------------------------

/// Projects the part's points; with `writeWorld`, works out the object's
/// world points from its holder's in the same pass (for data just made).
void buildPoints(Part& part, const Frame& fr, const ViewState& vs, bool writeWorld) {
  ObjectData& d = *part.data;
  HVec3* wp = d.wp.data();
  if (writeWorld) {
    const HVec3* P = d.holder->points.data();
    const HMat m = d.world;
    projectInto(fr, vs, d.wp.size(), [&](size_t i) { return wp[i] = apply(m, P[i]); }, part.sp, part.points);
  } else {
    projectInto(fr, vs, d.wp.size(), [&](size_t i) { return wp[i]; }, part.sp, part.points);
  }
  ++g_stats.builds;
}

void buildMids(Part& part, const Frame& fr, const ViewState& vs) {
  ObjectData& d = *part.data;
  ensureObjectEdges(d);
  projectInto(fr, vs, d.topo->edges.size(), [&](size_t e) { return d.midpoint(e); }, part.mp, part.mids);
  part.midsBuilt = true;
}

void buildEdges(Part& part, const Frame& fr, const ViewState& vs) {
  ObjectData& d = *part.data;
  ensureObjectEdges(d);
  const auto& edges = d.topo->edges;
  fillBuckets(fr, edges.size(), part.edges, [&](size_t lo, size_t hi, Sink& out) {
    // Local copies: the pairs written cannot be taken to change them.
    const Frame grid = fr;
    const EdgeRec* const list = edges.data();
    const ScreenPoint* const sp = part.sp.data();
    // A segment: in its one cell when both ends share one (most edges of
    // a dense mesh), else sampled.
    auto segment = [&](double ax, double ay, double bx, double by, size_t e) {
      int32_t ca, cya, cb, cyb;
      if (grid.cellOf(ax, ay, ca, cya) && grid.cellOf(bx, by, cb, cyb) && ca == cb && cya == cyb) out.add(ca, cya, e);
      else registerLongSegment(grid, ax, ay, bx, by, e, out);
    };
    for (size_t e = lo; e < hi; ++e) {
      const EdgeRec& r = list[e];
      const ScreenPoint &pa = sp[r.a], &pb = sp[r.b];
      // Both ends at or beyond the near plane: the segment stays as it is
      // and its ends' projections are the points' own.
      if (pa.d >= kNear && pb.d >= kNear) {
        if (finiteScreen(pa) && finiteScreen(pb)) segment(pa.x, pa.y, pb.x, pb.y, e);
        continue;
      }
      HVec3 a = d.wp[r.a], b = d.wp[r.b];
      if (!frontPart(vs, a, b)) continue;
      const HVec3 sa = projectPoint(vs, a), sb = projectPoint(vs, b);
      if (finite(sa) && finite(sb)) segment(sa.x, sa.y, sb.x, sb.y, e);
    }
  });
  part.edgesBuilt = true;
}

void buildTris(Part& part, const Frame& fr, const ViewState& vs) {
  ObjectData& d = *part.data;
  if (!d.topo->trisReady) makeTris(*d.topo, d.pointCount);
  const auto& tris = d.topo->tris;
  fillBuckets(fr, tris.size(), part.tris, [&](size_t lo, size_t hi, Sink& out) {
    // Local copies: the pairs written cannot be taken to change them.
    const Frame grid = fr;
    const TriRec* const triangles = tris.data();
    const ScreenPoint* const sp = part.sp.data();
    for (size_t t = lo; t < hi; ++t) {
      const TriRec& tr = triangles[t];
      const uint32_t v[3] = {tr.a, tr.b, tr.c};
      double xa = 1e300, ya = 1e300, xb = -1e300, yb = -1e300;
      bool any = false;
      auto add = [&](double x, double y, double z) {
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
        any = true;
        xa = std::min(xa, x);
        ya = std::min(ya, y);
        xb = std::max(xb, x);
        yb = std::max(yb, y);
      };
      const ScreenPoint &p0 = sp[v[0]], &p1 = sp[v[1]], &p2 = sp[v[2]];
      if (p0.d >= kNear && p1.d >= kNear && p2.d >= kNear) {
        // Wholly in front: the box of its corners' projections.
        for (const ScreenPoint* p : {&p0, &p1, &p2}) add(p->x, p->y, p->d);
      } else {
        // The box of its part in front of the camera: its front corners
        // plus the points where its sides cross the near plane.
        for (int k = 0; k < 3; ++k) {
          HVec3 a = d.wp[v[k]], b = d.wp[v[(k + 1) % 3]];
          if (!frontPart(vs, a, b)) continue;
          for (const HVec3& p : {a, b}) {
            const HVec3 s = projectPoint(vs, p);
            add(s.x, s.y, s.z);
          }
        }
      }
      if (!any || xb < grid.x0 || yb < grid.y0 || xa >= grid.x1() || ya >= grid.y1()) continue;
      int32_t cx0, cy0, cx1, cy1;
      grid.cellRange(xa, ya, xb, yb, cx0, cy0, cx1, cy1);
      for (int32_t cy = cy0; cy <= cy1; ++cy)
        for (int32_t cx = cx0; cx <= cx1; ++cx) out.add(cx, cy, t);
    }
  });
  part.trisBuilt = true;
}

}  // namespace

void Frame::setup(int32_t w, int32_t h) {
  x0 = -kMargin;
  y0 = -kMargin;
  nx = static_cast<int32_t>(std::ceil((w + 2 * kMargin) / kCell));
  ny = static_cast<int32_t>(std::ceil((h + 2 * kMargin) / kCell));
}

bool frontPart(const ViewState& vs, HVec3& a, HVec3& b) {
  const double da = depthOf(vs, a), db = depthOf(vs, b);
  if (da <= kNear && db <= kNear) return false;
  if (da < kNear) a = a + (b - a) * ((kNear - da) / (db - da));
  else if (db < kNear) b = b + (a - b) * ((kNear - db) / (da - db));
  return true;
}

ViewIndex& update(DocBody& doc, ViewBody& view, const ViewState& vs) {
  Store& st = store();
  std::vector<Entry>& entries = st.entries;
  gather(doc, entries);
  const BodyKey docKey = keyOf(&doc), viewKey = keyOf(&view);
  const bool fresh = !g_options.incremental && g_referenceStale;
  if (!g_options.incremental) g_referenceStale = false;
  if (!fresh) {
    ViewIndex& ix = st.byView[viewKey];
    if (ix.valid && ix.doc == docKey && ix.viewRevision == vs.revision && ix.parts.size() == entries.size()) {
      bool same = true;
      for (size_t i = 0; same && i < entries.size(); ++i) {
        const ObjectData& d = *ix.parts[i].data;
        same = d.objectKey == entries[i].objectKey && matches(d, entries[i]);
      }
      if (same) return ix;
    }
  }

  BuildTimer timer;
  if (!g_options.incremental) {
    // The reference: made from nothing when its options were set, and
    // again after any change it sees.
    st.byDoc.clear();
    st.byView.clear();
  }
  ViewIndex& ix = st.byView[viewKey];
  DocData& dd = st.byDoc[docKey];
  const bool viewSame = ix.valid && ix.doc == docKey && ix.viewRevision == vs.revision;
  if (!viewSame) {
    ix.frame.setup(vs.width, vs.height);
    ix.doc = docKey;
    ix.viewRevision = vs.revision;
  }
  // The parts from before, by object. Until the parts are all made again
  // the index is not valid: a build that fails part way (no memory) leaves
  // it to be made whole at the next query.
  ix.valid = false;
  std::map<BodyKey, size_t> kept;
  for (size_t i = 0; i < ix.parts.size(); ++i)
    if (ix.parts[i].data) kept.emplace(ix.parts[i].data->objectKey, i);
  std::vector<Part> parts;
  parts.reserve(entries.size());
  for (const Entry& e : entries) {
    std::shared_ptr<ObjectData>& slot = dd.objects[e.objectKey];
    const auto it = kept.find(e.objectKey);
    if (slot && matches(*slot, e) && it != kept.end() && viewSame && ix.parts[it->second].data == slot) {
      parts.push_back(std::move(ix.parts[it->second]));
      continue;
    }
    // New object data, whose world points this part's projection writes;
    // it takes the slot once they are written.
    std::shared_ptr<ObjectData> made;
    if (!slot || !matches(*slot, e)) {
      // The old data's storage may be taken when only the slot and this
      // view's part (made again below) hold it.
      const bool partHolds = it != kept.end() && ix.parts[it->second].data == slot;
      const bool takeOld = slot && slot.use_count() == (partHolds ? 2 : 1);
      made = makeData(e, slot.get(), takeOld);
      if (takeOld) slot.reset();  // its world points are gone to `made`
    }
    // A part made again keeps the storage of the object's old one.
    Part p = it != kept.end() ? std::move(ix.parts[it->second]) : Part{};
    p.data = made ? made : slot;
    p.midsBuilt = p.edgesBuilt = p.trisBuilt = false;
    buildPoints(p, ix.frame, vs, made != nullptr);
    if (made) slot = std::move(made);
    parts.push_back(std::move(p));
  }
  ix.parts = std::move(parts);
  ix.valid = true;
  // Object data of objects that left the tree is let go (other views that
  // still show them keep theirs until they update).
  if (dd.objects.size() != entries.size()) {
    std::map<BodyKey, std::shared_ptr<ObjectData>> live;
    for (const Entry& e : entries) live.emplace(e.objectKey, dd.objects[e.objectKey]);
    dd.objects = std::move(live);
  }
  return ix;
}

void ensureMids(ViewIndex& ix, const ViewState& vs) {
  for (Part& p : ix.parts)
    if (!p.midsBuilt) {
      BuildTimer timer;
      buildMids(p, ix.frame, vs);
    }
}

void ensureEdges(ViewIndex& ix, const ViewState& vs) {
  for (Part& p : ix.parts)
    if (!p.edgesBuilt) {
      BuildTimer timer;
      buildEdges(p, ix.frame, vs);
    }
}

void ensureTris(ViewIndex& ix, const ViewState& vs) {
  for (Part& p : ix.parts)
    if (!p.trisBuilt) {
      BuildTimer timer;
      buildTris(p, ix.frame, vs);
    }
}

}  // namespace index
}  // namespace host::snap
