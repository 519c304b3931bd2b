// Stale handles: a handle used after its object was freed is a host error
// naming the kind, never a read of whatever now lies at that address, for
// every kind the module frees itself and for as long as the run lasts.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core.h"
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "session.h"
#include "support/host_fixture.h"

namespace {

/// Whether any recorded host error contains `part`; takes the errors.
bool tookErrorContaining(host::Host& h, const std::string& part) {
  bool found = false;
  for (const std::string& e : h.takeErrors())
    if (e.find(part) != std::string::npos) found = true;
  return found;
}

class StaleHandles : public mvtest::HostFixture {};

/// One kind of handle: made, freed through its own operation (which
/// leaves a copy of the handle behind), then used through that copy.
struct StaleCase {
  const char* name;
  /// Makes an object and frees it; answers the stale handle.
  const void* (*makeAndFree)();
  /// Uses the stale handle through an ordinary operation.
  void (*use)(const void* stale);
  const char* error;  ///< part of the host error the use raises
};

const void* freedText() {
  HText t{};
  Txt_InitEmpty(&t);
  const void* stale = t.impl;
  Txt_Destroy(&t);
  return stale;
}
void useText(const void* stale) {
  HText t{const_cast<void*>(stale)};
  EXPECT_EQ(Txt_Length(&t), 0);
}

const void* freedSettings() {
  HSettings s{};
  Cfg_InitEmpty(&s);
  const void* stale = s.impl;
  Cfg_Destroy(&s);
  return stale;
}
void useSettings(const void* stale) {
  HSettings s{const_cast<void*>(stale)};
  EXPECT_EQ(Cfg_GetInt(&s, 1, 5), 0);
}

const void* freedArray() {
  HArray* a = Arr_New();
  const void* stale = a;
  Arr_Free(&a);
  return stale;
}
void useArray(const void* stale) { EXPECT_EQ(Arr_Count(static_cast<const HArray*>(stale)), 0); }

const void* freedObject() {
  HNode* o = Obj_New(hostapi::HostObj_Polygon);
  const void* stale = o;
  Node_FreeAndClear(&o);
  return stale;
}
void useObject(const void* stale) {
  EXPECT_EQ(Node_GetType(static_cast<HNode*>(const_cast<void*>(stale))), 0);
}

/// A polygon object of one quad, for the modelling rows.
HNode* quadObject() {
  HNode* o = Obj_New(hostapi::HostObj_Polygon);
  host::NodeBody& body = host::objectOf(o);
  body.points = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  body.polygons = {{0, 1, 2, 3}};
  return o;
}

const void* freedModellingContext() {
  HNode* o = quadObject();
  HMdlContext* c = Mdl_New();
  EXPECT_TRUE(Mdl_Begin(c, o, 0));
  const void* stale = c;
  Mdl_FreeAndClear(&c);
  EXPECT_EQ(c, nullptr);
  Node_FreeAndClear(&o);
  return stale;
}
void useModellingContext(const void* stale) {
  HNode* o = quadObject();
  auto* c = static_cast<HMdlContext*>(const_cast<void*>(stale));
  EXPECT_FALSE(Mdl_Begin(c, o, 0));
  int32_t a = -1;
  int32_t b = -1;
  EXPECT_FALSE(Mdl_EdgeIndexPair(c, o, 0, &a, &b));
  Node_FreeAndClear(&o);
}

const void* freedNeighbourTable() {
  const HPolygon quads[] = {{0, 1, 2, 3}, {1, 4, 5, 2}};
  HNeighbor t{};
  Nbr_Construct(&t);
  EXPECT_TRUE(Nbr_Init(&t, 6, quads, 2, 0));
  EXPECT_EQ(Nbr_PolygonAcrossEdge(&t, 1, 2, 0), 1);
  const void* stale = t.impl;
  Nbr_Destroy(&t);
  EXPECT_EQ(t.impl, nullptr);
  return stale;
}
void useNeighbourTable(const void* stale) {
  HNeighbor t{const_cast<void*>(stale)};
  EXPECT_EQ(Nbr_PolygonAcrossEdge(&t, 1, 2, 0), 0) << "a refused call answers the neutral value";
  const int32_t* list = nullptr;
  int32_t count = -1;
  Nbr_PointPolygons(&t, 1, &list, &count);
}

const StaleCase kStaleCases[] = {
    {"text", freedText, useText, "use of a freed text"},
    {"settings", freedSettings, useSettings, "use of a freed settings"},
    {"array", freedArray, useArray, "use of a freed array"},
    {"object", freedObject, useObject, "freed"},
    {"modelling context", freedModellingContext, useModellingContext, "use of a freed modelling context"},
    {"neighbour table", freedNeighbourTable, useNeighbourTable, "use of a freed neighbour table"},
};

TEST_F(StaleHandles, EachKindUsedAfterItsFreeIsAHostError) {
  for (const StaleCase& c : kStaleCases) {
    SCOPED_TRACE(c.name);
    const void* stale = c.makeAndFree();
    ASSERT_TRUE(host_.takeErrors().empty());
    c.use(stale);
    const std::vector<std::string> errors = host_.takeErrors();
    ASSERT_FALSE(errors.empty());
    for (const std::string& e : errors) EXPECT_NE(e.find(c.error), std::string::npos) << e;
  }
}

TEST_F(StaleHandles, AFreeingOperationOnAStaleHandleIsAHostError) {
  const void* context = freedModellingContext();
  auto* c = static_cast<HMdlContext*>(const_cast<void*>(context));
  Mdl_FreeAndClear(&c);
  EXPECT_TRUE(tookErrorContaining(host_, "use of a freed modelling context"));

  HNeighbor t{const_cast<void*>(freedNeighbourTable())};
  Nbr_Destroy(&t);
  EXPECT_TRUE(tookErrorContaining(host_, "use of a freed neighbour table"));
}

TEST_F(StaleHandles, AreRecognisedAfterAnyNumberOfLaterFrees) {
  // Every kind freed first, then more frees than any bounded quarantine
  // would keep, each followed by new objects that could take a freed
  // object's address: the first handles still name their freed kind.
  std::vector<const void*> stale;
  for (const StaleCase& c : kStaleCases) stale.push_back(c.makeAndFree());
  constexpr int kLaterFrees = 100'000;
  for (int i = 0; i < kLaterFrees; ++i) {
    HText t{};
    Txt_InitEmpty(&t);
    Txt_Destroy(&t);
  }
  std::vector<HMdlContext*> contexts;
  std::vector<HNeighbor> tables(64);
  for (HNeighbor& t : tables) {
    contexts.push_back(Mdl_New());
    Nbr_Construct(&t);
  }
  for (size_t k = 0; k < stale.size(); ++k) {
    const StaleCase& c = kStaleCases[k];
    SCOPED_TRACE(c.name);
    c.use(stale[k]);
    EXPECT_TRUE(tookErrorContaining(host_, c.error));
  }
  for (HMdlContext*& c : contexts) Mdl_FreeAndClear(&c);
  for (HNeighbor& t : tables) Nbr_Destroy(&t);
}

TEST_F(StaleHandles, SelectionHandlesOfFreedObjectsAreFreedInTime) {
  // A selection handle lives as long as its object is used; once the object
  // is freed the handle goes too (when the host next tidies its handles),
  // so a long session does not keep one per object it ever made.
  std::vector<HSelection*> first;
  for (int i = 0; i < 10'000; ++i) {
    HNode* o = Obj_New(hostapi::HostObj_Polygon);
    HSelection* edges = Obj_Call840(o);
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(Obj_Call840(o), edges) << "one handle per object and selection";
    if (i < 8) first.push_back(edges);
    Node_FreeAndClear(&o);
  }
  HNode* kept = Obj_New(hostapi::HostObj_Polygon);
  HSelection* keptPoints = Obj_NgonDataOf(kept);
  for (HSelection* s : first) {
    EXPECT_FALSE(host::state().registry.isLive(s));
    EXPECT_EQ(NgonData_IsValid(s), 0);
    EXPECT_TRUE(tookErrorContaining(host_, "freed"));
  }
  for (int i = 0; i < 10'000; ++i) {
    HNode* o = Obj_New(hostapi::HostObj_Polygon);
    Obj_Call520(o);
    Node_FreeAndClear(&o);
  }
  EXPECT_EQ(Obj_NgonDataOf(kept), keptPoints) << "a live object's handle stays";
  EXPECT_TRUE(NgonData_AddEdge(keptPoints, 0));
  EXPECT_EQ(NgonData_IsValid(keptPoints), 1);
  Node_FreeAndClear(&kept);
}

// ===== What the host owns =====================================================
//
// A careless module reaches things the host owns through the handles the
// host gives out: a canvas's image, a generator's cache, the document's
// work plane, the settings slot of an element. Freeing one is a host error
// that leaves it in place, and a slot kept after its element is freed is
// refused, so none of these leads the host to another object that took the
// freed memory. Under the sanitizer build each row that regresses reports
// the use after free it lets through.

/// One misuse: `run` makes something the host owns, makes the careless
/// call, then carries on as the module would (making an object of its own
/// that could take the freed memory) and checks that the host keeps the
/// two apart.
struct OwnedCase {
  const char* name;
  void (*run)(host::Host& h);
  const char* error;  ///< part of the host error the misuse raises
};

void canvasImageFreed(host::Host&) {
  HCanvas* c = Canvas_New();
  ASSERT_TRUE(Canvas_Size(c, 4, 4, 32));
  HBitmap* image = Canvas_Image(c);
  Bmp_FreeAndClear(&image);
  EXPECT_EQ(image, Canvas_Image(c)) << "a refused free leaves the module's handle as it was";
  HBitmap* mine = Bmp_New();
  ASSERT_TRUE(Canvas_Size(c, 8, 2, 32));
  int32_t w = -1, hgt = -1;
  Bmp_Size(Canvas_Image(c), &w, &hgt);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(hgt, 2);
  Bmp_Size(mine, &w, &hgt);
  EXPECT_EQ(w, 0) << "the module's own bitmap is not the canvas's";
  Canvas_Free(&c);
  Bmp_Size(mine, &w, &hgt);  // still the module's, still live
  Bmp_FreeAndClear(&mine);
  EXPECT_EQ(mine, nullptr);
}

void canvasImageFreedThroughTheSecondFree(host::Host&) {
  HCanvas* c = Canvas_New();
  HBitmap* image = Canvas_Image(c);
  Bmp_FreeAndClear2(&image);
  ASSERT_TRUE(Canvas_Size(c, 2, 2, 24));
  Canvas_Free(&c);
}

/// A generator with its cache made, and the cache's handle.
HNode* generatorWithCache(HNode** cache) {
  HNode* g = Obj_New(hostapi::HostObj_Cube);
  *cache = Obj_GetCache(g);
  EXPECT_NE(*cache, nullptr);
  return g;
}

void generatorCacheFreed(host::Host&) {
  HNode* cache = nullptr;
  HNode* g = generatorWithCache(&cache);
  const int32_t polygons = Obj_ElementCount(cache, 5604);
  HNode* kept = cache;
  Node_FreeAndClear(&cache);
  EXPECT_EQ(cache, kept);
  HNode* mine = Obj_New(hostapi::HostObj_Polygon);
  EXPECT_EQ(Obj_GetCache(g), kept);
  EXPECT_NE(Obj_GetCache(g), mine);
  EXPECT_EQ(Obj_ElementCount(Obj_GetCache(g), 5604), polygons);
  Node_FreeAndClear(&g);
  EXPECT_EQ(Node_GetType(mine), hostapi::HostObj_Polygon) << "freeing the generator left the module's polygon alone";
  Node_FreeAndClear(&mine);
}

void generatorCacheFreedThroughTheSecondFree(host::Host&) {
  HNode* cache = nullptr;
  HNode* g = generatorWithCache(&cache);
  Node_FreeAndClear2(&cache);
  Node_FreeAndClear(&g);
}

void generatorCacheInserted(host::Host& h) {
  HNode* cache = nullptr;
  HNode* g = generatorWithCache(&cache);
  Doc_AddObject(h.document(), cache, nullptr, nullptr, 0);
  EXPECT_EQ(Doc_FirstObject(h.document()), nullptr) << "the cache stays its generator's";
  HNode* parent = Obj_New(hostapi::HostObj_Null);
  Node_InsertUnderLast(cache, parent);
  EXPECT_EQ(Node_FirstChild(parent), nullptr);
  Node_FreeAndClear(&parent);
  Node_FreeAndClear(&g);
}

void workPlaneFreed(host::Host& h) {
  HNode* plane = h.workPlane();
  ASSERT_NE(plane, nullptr);
  Node_FreeAndClear(&plane);
  HNode* mine = Obj_New(hostapi::HostObj_Null);
  EXPECT_EQ(h.workPlane(), plane);
  EXPECT_EQ(Node_GetType(h.workPlane()), hostapi::HostObj_Null);
  Node_FreeAndClear(&mine);
}

void settingsSlotKeptAfterItsElement(host::Host&) {
  HNode* a = Obj_New(hostapi::HostObj_Polygon);
  HSettings* kept = Node_GetSettings(a);
  EXPECT_EQ(Node_GetSettings(a), kept) << "one slot per element";
  Node_FreeAndClear(&a);
  HNode* b = Obj_New(hostapi::HostObj_Polygon);
  Cfg_SetInt(kept, 5, 7);
  EXPECT_EQ(Cfg_GetInt(kept, 5, -1), 0) << "a refused read answers the neutral value";
  EXPECT_FALSE(Cfg_HasKey(Node_GetSettings(b), 5)) << "b's parameters are its own";
  Node_FreeAndClear(&b);
}

void toolSettingsSlotKeptAfterItsDocument(host::Host& h) {
  HSettings* kept = h.toolSettings(7654321);
  ASSERT_EQ(Doc_GetToolSettings(h.document(), 7654321), kept);
  host::resetSessionDocument();
  HSettings* fresh = h.toolSettings(7654321);
  Cfg_SetInt(kept, 5, 7);
  EXPECT_FALSE(Cfg_HasKey(fresh, 5)) << "the new document's container is its own";
}

const OwnedCase kOwnedCases[] = {
    {"canvas image freed", canvasImageFreed, "freeing a canvas's image, which the host owns"},
    {"canvas image freed (second free)", canvasImageFreedThroughTheSecondFree, "freeing a canvas's image"},
    {"generator cache freed", generatorCacheFreed, "freeing a generator's cache, which the host owns"},
    {"generator cache freed (second free)", generatorCacheFreedThroughTheSecondFree, "freeing a generator's cache"},
    {"generator cache put into a tree", generatorCacheInserted, "a generator's cache, which the host owns"},
    {"work plane freed", workPlaneFreed, "which the host owns"},
    {"settings slot kept after its element", settingsSlotKeptAfterItsElement, "use of a freed settings"},
    {"tool settings kept after the document", toolSettingsSlotKeptAfterItsDocument, "use of a freed settings"},
};

TEST_F(StaleHandles, WhatTheHostOwnsStaysItsOwn) {
  for (const OwnedCase& c : kOwnedCases) {
    SCOPED_TRACE(c.name);
    host::resetSessionDocument();
    c.run(host_);
    const std::vector<std::string> errors = host_.takeErrors();
    ASSERT_FALSE(errors.empty()) << "the misuse went unreported";
    for (const std::string& e : errors) EXPECT_NE(e.find(c.error), std::string::npos) << e;
    EXPECT_TRUE(host::state().registry.freeStandingLive().empty()) << "the row freed what it made";
  }
}

// ===== One kind passed as another ================================================
//
// A handle passed where the module should pass the address of a slot (a
// cast in the wrong place) is no address: the host recognises it before
// reading through it. And a handle of one kind in a slot of another is
// named by what it is.

struct MixCase {
  const char* name;
  void (*run)();
  const char* error;
};

HNode* looseNode() { return Obj_New(hostapi::HostObj_Null); }

const MixCase kMixCases[] = {
    {"node as a settings slot, read",
     [] {
       HNode* n = looseNode();
       EXPECT_EQ(Cfg_GetInt(reinterpret_cast<HSettings*>(n), 1, 5), 0);
       Node_FreeAndClear(&n);
     },
     "a node passed as a settings slot"},
    {"node as a settings slot, written",
     [] {
       HNode* n = looseNode();
       Cfg_SetInt(reinterpret_cast<HSettings*>(n), 1, 5);
       Node_FreeAndClear(&n);
     },
     "a node passed as a settings slot"},
    {"node as a settings slot, destroyed",
     [] {
       HNode* n = looseNode();
       Cfg_Destroy(reinterpret_cast<HSettings*>(n));
       EXPECT_EQ(Node_GetType(n), hostapi::HostObj_Null);
       Node_FreeAndClear(&n);
     },
     "a node passed as a settings slot"},
    {"node as a settings slot, initialised",
     [] {
       HNode* n = looseNode();
       Cfg_InitEmpty(reinterpret_cast<HSettings*>(n));
       Node_FreeAndClear(&n);
     },
     "a node passed as a settings slot"},
    {"array as a text slot",
     [] {
       HArray* a = Arr_New();
       EXPECT_EQ(Txt_Length(reinterpret_cast<HText*>(a)), 0);
       Txt_Destroy(reinterpret_cast<HText*>(a));
       Arr_Free(&a);
     },
     "an array passed as a text slot"},
    {"node as a variant slot",
     [] {
       HNode* n = looseNode();
       EXPECT_EQ(Var_GetInt(reinterpret_cast<HVariant*>(n)), 0);
       Var_Init(reinterpret_cast<HVariant*>(n));
       Node_FreeAndClear(&n);
     },
     "a node passed as a variant slot"},
    {"node as a path slot",
     [] {
       HNode* n = looseNode();
       Path_Destroy(reinterpret_cast<HPath*>(n));
       Node_FreeAndClear(&n);
     },
     "a node passed as a path slot"},
    {"freed node as a node slot",
     [] {
       HNode* n = looseNode();
       HNode* stale = n;
       Node_FreeAndClear(&n);
       Node_FreeAndClear(reinterpret_cast<HNode**>(stale));
     },
     "a freed node passed as a node slot"},
    {"node as the slot of a freeing operation",
     [] {
       HNode* n = looseNode();
       Arr_Free(reinterpret_cast<HArray**>(n));
       Bmp_FreeAndClear(reinterpret_cast<HBitmap**>(n));
       Node_FreeAndClear(&n);
     },
     "a node passed as a"},
    {"freed text in a settings slot",
     [] {
       HSettings s{const_cast<void*>(freedText())};
       EXPECT_EQ(Cfg_GetInt(&s, 1, 5), 0);
     },
     "use of a freed text passed as settings"},
    {"live text in a settings slot",
     [] {
       HText t{};
       Txt_InitEmpty(&t);
       HSettings s{t.impl};
       EXPECT_EQ(Cfg_GetInt(&s, 1, 5), 0);
       Txt_Destroy(&t);
     },
     "a text passed as settings"},
};

TEST_F(StaleHandles, AHandleOfOneKindPassedAsAnotherIsAHostErrorNeverACrash) {
  for (const MixCase& c : kMixCases) {
    SCOPED_TRACE(c.name);
    c.run();
    const std::vector<std::string> errors = host_.takeErrors();
    ASSERT_FALSE(errors.empty()) << "the mix-up went unreported";
    for (const std::string& e : errors) EXPECT_NE(e.find(c.error), std::string::npos) << e;
    EXPECT_TRUE(host::state().registry.freeStandingLive().empty()) << "the row freed what it made";
  }
}

TEST(Registry, AFreedObjectIsDestroyedAtOnceAndItsHandleStaysFreed) {
  // What an object holds goes back when it is freed, not when the run
  // ends; what stays is its identity.
  struct Probe : host::HostObj {
    explicit Probe(bool* destroyed) : HostObj(host::Kind::Array), destroyed_(destroyed) {}
    ~Probe() override { *destroyed_ = true; }
    bool* destroyed_;
  };
  host::Registry registry;
  bool destroyed = false;
  Probe* p = registry.make<Probe>(&destroyed);
  const void* handle = host::handleOf<void>(p);
  EXPECT_TRUE(registry.isLive(p));
  EXPECT_TRUE(registry.isLive(handle));
  EXPECT_EQ(registry.lookup(handle, host::Kind::Array, "array"), p);
  registry.release(p);
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(registry.isLive(p));
  EXPECT_FALSE(registry.isLive(handle));
  EXPECT_TRUE(registry.wasFreed(handle));
  EXPECT_THROW(registry.lookup(handle, host::Kind::Array, "array"), host::HostFault);
  try {
    registry.release(handle);
    ADD_FAILURE() << "a second free was not refused";
  } catch (const host::HostFault& f) {
    EXPECT_NE(std::string(f.what()).find("double free of a array"), std::string::npos) << f.what();
  }
}

struct Cell : host::HostObj {
  Cell() : HostObj(host::Kind::Array) {}
  int value = 0;
};

TEST(Registry, ASlotTakesLaterObjectsAndItsStaleHandlesStayRefused) {
  // Making and freeing objects one after another keeps as many slots as
  // objects are live at once, however many were made: a freed object
  // leaves nothing behind but its slot's generation.
  host::Registry registry;
  Cell* first = registry.make<Cell>();
  const void* stale = host::handleOf<void>(first);
  registry.release(first);
  for (int i = 0; i < 10'000; ++i) registry.release(registry.make<Cell>());
  Cell* later = registry.make<Cell>();
  later->value = 7;
  EXPECT_EQ(registry.slotCount(), 1u);
  EXPECT_NE(host::handleOf<void>(later), stale);
  try {
    registry.lookup(stale, host::Kind::Array, "array");
    ADD_FAILURE() << "the stale handle reached the slot's later object";
  } catch (const host::HostFault& f) {
    EXPECT_NE(std::string(f.what()).find("use of a freed array"), std::string::npos) << f.what();
  }
  EXPECT_THROW(registry.release(stale), host::HostFault);
  EXPECT_TRUE(registry.isLive(later));
  EXPECT_EQ(static_cast<Cell*>(registry.lookup(host::handleOf<void>(later), host::Kind::Array, "array"))->value, 7);
}

TEST(Registry, ASlotWhoseGenerationWouldWrapIsRetired) {
  // A slot takes objects until its generation runs out; then it is never
  // used again (its few bytes stay), so no later handle can equal one of
  // its stale handles.
  host::Registry registry;
  Cell* first = registry.make<Cell>();
  const void* oldest = host::handleOf<void>(first);
  registry.release(first);
  const void* last = nullptr;
  const size_t uses = size_t{1} << host::Registry::kGenerationBits;
  for (size_t i = 2; i < uses; ++i) {
    Cell* c = registry.make<Cell>();
    last = host::handleOf<void>(c);
    registry.release(c);
  }
  ASSERT_EQ(registry.slotCount(), 1u);
  Cell* next = registry.make<Cell>();
  EXPECT_EQ(registry.slotCount(), 2u) << "the worn-out slot is not reused";
  for (const void* h : {oldest, last}) {
    EXPECT_TRUE(registry.wasFreed(h));
    EXPECT_FALSE(registry.isLive(h));
    EXPECT_NE(h, host::handleOf<void>(next));
  }
  registry.release(next);
  EXPECT_EQ(registry.slotCount(), 2u);
}

TEST(Registry, BodyPointersAnswerAsLiveExactlyWhileTheirObjectsAre) {
  // Host code that keeps a body pointer asks the registry whether it is
  // still live. Objects made and freed in a churning order, so that the
  // set of live bodies grows, shrinks and reuses addresses the heap gives
  // back, against a plain list of what is live.
  host::Registry registry;
  std::vector<Cell*> live;
  std::vector<const void*> freed;
  uint64_t seed = 20261215;
  const auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<size_t>(seed >> 33);
  };
  for (int round = 0; round < 40000; ++round) {
    // Mostly makes while small, mostly frees while large.
    if (live.empty() || next() % 1000 < (live.size() < 2000 ? 700u : 300u)) {
      live.push_back(registry.make<Cell>());
    } else {
      const size_t k = next() % live.size();
      Cell* gone = live[k];
      live[k] = live.back();
      live.pop_back();
      registry.release(gone);
      freed.push_back(gone);
    }
    if (round % 5000 == 0 || round == 39999) {
      SCOPED_TRACE("round " + std::to_string(round));
      for (Cell* c : live) ASSERT_TRUE(registry.isLive(c));
      for (const void* f : freed) {
        const bool back = std::find(live.begin(), live.end(), f) != live.end();
        ASSERT_EQ(registry.isLive(f), back) << "a freed address is live only when a new object sits there";
      }
      freed.clear();
    }
  }
  for (Cell* c : live) registry.release(c);
  for (Cell* c : live) EXPECT_FALSE(registry.isLive(c));
}

}  // namespace
