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
