// Host values through the module-side wrappers: settings containers,
// texts, variants, description IDs, arrays and the tracked heap.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core.h"
#include "scene/scene.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "support/host_fixture.h"

namespace {

using hostapi::Settings;
using hostapi::Text;
using hostapi::Variant;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

/// Whether any recorded host error contains `part`; takes the errors.
bool tookErrorContaining(host::Host& h, const std::string& part) {
  bool found = false;
  for (const std::string& e : h.takeErrors())
    if (e.find(part) != std::string::npos) found = true;
  return found;
}

// This is the number of free-standing values the host registry holds. Tests compare it before and
// after to show that a value was made free-standing, or released, while handles owned by a
// container stay out of it.
size_t freeStandingCount() { return host::state().registry.freeStandingLive().size(); }

class ValuesTest : public mvtest::HostFixture {};

// ===== Settings containers ====================================================

// One stored value read back with every typed read. A missing expectation
// means "the default": each read runs with two different defaults so that a
// value that happens to equal a default cannot pass for it.
struct ConversionCase {
  const char* name;
  // This is a captureless lambda, so it converts to this plain function pointer. It writes the
  // case's value under the shared key, or writes nothing for the missing-key case.
  void (*store)(HSettings*);
  std::optional<bool> asBool;
  std::optional<int32_t> asInt;
  std::optional<double> asFloat;
};

TEST_F(ValuesTest, ContainerReadsConvertOnlyBetweenRelatedKinds) {
  // Because `key` is constexpr, the captureless lambdas below can name it without capturing it,
  // which keeps them convertible to the `store` pointer.
  constexpr int32_t key = 10;
  // The cases fix these read rules. A bool reads as int 1 or 0 but not as a real. An int reads
  // under all three kinds, with nonzero meaning true. A real reads as an int truncated toward zero
  // and clamped to int32 (100.9 gives 100, -2.7 gives -2, 1e12 gives 2147483647), but never as a
  // bool. Vectors, texts, links and absent keys give the default to every read.
  const ConversionCase cases[] = {
      {"bool true", [](HSettings* s) { Cfg_SetBool(s, key, true); }, true, 1, std::nullopt},
      {"bool false", [](HSettings* s) { Cfg_SetBool(s, key, false); }, false, 0, std::nullopt},
      {"int 5", [](HSettings* s) { Cfg_SetInt(s, key, 5); }, true, 5, 5.0},
      {"int 0", [](HSettings* s) { Cfg_SetInt(s, key, 0); }, false, 0, 0.0},
      {"int -3", [](HSettings* s) { Cfg_SetInt(s, key, -3); }, true, -3, -3.0},
      {"real 10.0", [](HSettings* s) { Cfg_SetFloat(s, key, 10.0); }, std::nullopt, 10, 10.0},
      {"real 100.9 truncates", [](HSettings* s) { Cfg_SetFloat(s, key, 100.9); }, std::nullopt, 100, 100.9},
      {"real -2.7 truncates toward zero", [](HSettings* s) { Cfg_SetFloat(s, key, -2.7); }, std::nullopt, -2, -2.7},
      {"real beyond int32 saturates", [](HSettings* s) { Cfg_SetFloat(s, key, 1e12); }, std::nullopt,
       std::numeric_limits<int32_t>::max(), 1e12},
      {"real below int32 saturates", [](HSettings* s) { Cfg_SetFloat(s, key, -1e12); }, std::nullopt,
       std::numeric_limits<int32_t>::min(), -1e12},
      {"vector", [](HSettings* s) { Cfg_SetVector(s, key, HVec3{1, 2, 3}); }, std::nullopt, std::nullopt, std::nullopt},
      {"text", [](HSettings* s) { Text t("5"); Cfg_SetText(s, key, t.get()); }, std::nullopt, std::nullopt, std::nullopt},
      {"empty link", [](HSettings* s) { Cfg_SetLink(s, key, nullptr); }, std::nullopt, std::nullopt, std::nullopt},
      {"missing key", [](HSettings*) {}, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    c.store(s.get());
    // `value_or(def)` turns a nullopt into whichever default this round passes. So the vector case
    // expects false and then true from the bool read, and -77 and then 91 from the int read.
    for (bool def : {false, true}) EXPECT_EQ(Cfg_GetBool(s.get(), key, def), c.asBool.value_or(def));
    for (int32_t def : {-77, 91}) EXPECT_EQ(Cfg_GetInt(s.get(), key, def), c.asInt.value_or(def));
    for (double def : {0.25, -8.5}) EXPECT_EQ(Cfg_GetFloat(s.get(), key, def), c.asFloat.value_or(def));
  }
}

// A NaN real cannot be truncated to an int, so the int read falls back to the default 42, while
// the real read hands the NaN back. It is checked with isnan because NaN never compares equal.
TEST_F(ValuesTest, RealNaNReadAsIntGivesTheDefault) {
  Settings s;
  Cfg_SetFloat(s.get(), 1, kNaN);
  EXPECT_EQ(Cfg_GetInt(s.get(), 1, 42), 42);
  EXPECT_TRUE(std::isnan(Cfg_GetFloat(s.get(), 1, 0.0)));
}

TEST_F(ValuesTest, VectorAndTextReadsGiveEmptyForOtherKinds) {
  Settings s;
  Cfg_SetVector(s.get(), 1, HVec3{1.5, -2, 3});
  Cfg_SetInt(s.get(), 2, 7);
  Text name("Roof");
  Cfg_SetText(s.get(), 3, name.get());

  HVec3 v = Cfg_GetVector(s.get(), 1);
  EXPECT_EQ(v.x, 1.5);
  EXPECT_EQ(v.y, -2);
  EXPECT_EQ(v.z, 3);
  // Key 2 holds an int, key 3 a text and key 99 nothing. The vector read takes no default and
  // answers all zeros for each of them.
  for (int32_t key : {2, 3, 99}) {
    HVec3 zero = Cfg_GetVector(s.get(), key);
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    EXPECT_EQ(zero.z, 0);
  }
  // `out` starts as "stale" so the reads below prove that a text read always overwrites it: with
  // "Roof" for the text key, and with an empty text for the vector, int and missing keys.
  Text out("stale");
  Cfg_GetText(s.get(), 3, out.get());
  EXPECT_EQ(out.str(), "Roof");
  for (int32_t key : {1, 2, 99}) {
    Cfg_GetText(s.get(), key, out.get());
    EXPECT_EQ(out.str(), "");
  }
}

// Keys are read by index from 0 to Cfg_Count-1, so the vector comes back in the container's own
// entry order.
std::vector<int32_t> keysOf(const HSettings* s) {
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < Cfg_Count(s); ++i) keys.push_back(Cfg_KeyAt(s, i));
  return keys;
}

TEST_F(ValuesTest, EntriesKeepInsertionOrderAndReplaceInPlace) {
  Settings s;
  Cfg_SetInt(s.get(), 30, 1);
  Cfg_SetFloat(s.get(), 10, 2.0);
  Cfg_SetBool(s.get(), 20, true);
  Cfg_SetInt(s.get(), 999, 4);
  // Entries are not sorted: they keep the order of their first insertion (30, 10, 20, 999).
  EXPECT_EQ(keysOf(s.get()), (std::vector<int32_t>{30, 10, 20, 999}));

  // A new value (even of another kind) keeps the key's place.
  Cfg_SetVector(s.get(), 10, HVec3{1, 1, 1});
  EXPECT_EQ(keysOf(s.get()), (std::vector<int32_t>{30, 10, 20, 999}));
  // Key 10 now holds a vector, so the real read gives the default -1.0. This shows the old 2.0 was
  // replaced and not only its position kept.
  EXPECT_EQ(Cfg_GetFloat(s.get(), 10, -1.0), -1.0);

  EXPECT_TRUE(Cfg_HasKey(s.get(), 20));
  EXPECT_TRUE(Cfg_RemoveKey(s.get(), 20));
  EXPECT_FALSE(Cfg_HasKey(s.get(), 20));
  // A second removal of the same key finds nothing and answers false.
  EXPECT_FALSE(Cfg_RemoveKey(s.get(), 20));
  EXPECT_EQ(keysOf(s.get()), (std::vector<int32_t>{30, 10, 999}));

  Cfg_SetInt(s.get(), 20, 5);  // a removed key comes back at the end
  EXPECT_EQ(keysOf(s.get()), (std::vector<int32_t>{30, 10, 999, 20}));

  // The id is a field separate from the entries. In CopiesAreDeep the container with id 77 still
  // lists only key 5.
  EXPECT_EQ(Cfg_GetId(s.get()), 0);
  Cfg_SetId(s.get(), hostapi::CursorInfoSkipId);
  EXPECT_EQ(Cfg_GetId(s.get()), hostapi::CursorInfoSkipId);
}

// Only index 0 exists. Both 1 (one past the end) and -1 answer key 0 and log an out-of-range
// error, which each check takes so the next check starts clear.
TEST_F(ValuesTest, KeyIndexOutOfRangeIsAHostError) {
  Settings s;
  Cfg_SetInt(s.get(), 1, 1);
  EXPECT_EQ(Cfg_KeyAt(s.get(), 1), 0);
  EXPECT_TRUE(tookErrorContaining(host_, "out of range"));
  EXPECT_EQ(Cfg_KeyAt(s.get(), -1), 0);
  EXPECT_TRUE(tookErrorContaining(host_, "out of range"));
}

TEST_F(ValuesTest, CopiesAreDeepIncludingNestedContainers) {
  Settings inner;
  Cfg_SetInt(inner.get(), 1, 11);
  Settings outer;
  Cfg_SetId(outer.get(), 77);
  Cfg_SetContainer(outer.get(), 5, inner.get());
  // The outer container's entry still reads 11 below, so storing a container copied it at that
  // moment.
  Cfg_SetInt(inner.get(), 1, 12);  // the container keeps its own copy

  // This is a zeroed slot for Cfg_InitCopy to fill. Cfg_Assign works on an already-live container
  // instead, replacing all its entries, so key 3 is gone afterwards.
  HSettings copy{};
  Cfg_InitCopy(&copy, outer.get());
  Settings assigned;
  Cfg_SetInt(assigned.get(), 3, 3);  // replaced by the assignment
  Cfg_Assign(assigned.get(), outer.get());

  // Change the original's nested container after copying.
  Settings changed;
  Cfg_SetInt(changed.get(), 1, 99);
  // Replacing key 5 in the original (99 inside) after both copies are made must leave each copy
  // reading 11, which proves the nested container was copied and not shared.
  Cfg_SetContainer(outer.get(), 5, changed.get());

  for (const HSettings* s : {static_cast<const HSettings*>(&copy), static_cast<const HSettings*>(assigned.get())}) {
    EXPECT_EQ(Cfg_GetId(s), 77);
    EXPECT_EQ(keysOf(s), std::vector<int32_t>{5});
    Settings got;
    ASSERT_TRUE(Cfg_GetContainer(s, 5, got.get()));
    EXPECT_EQ(Cfg_GetInt(got.get(), 1, 0), 11);
  }
  // The copy lives outside a Settings wrapper, so it is destroyed by hand. Destroying it sets
  // `impl` to null.
  Cfg_Destroy(&copy);
  EXPECT_EQ(copy.impl, nullptr);

  // Not a container under the key: false, and `out` keeps what it holds.
  Settings out;
  Cfg_SetInt(out.get(), 8, 8);
  // Both a missing key (99) and a key holding an int (6) answer false, and `out` still reads 8
  // afterwards.
  EXPECT_FALSE(Cfg_GetContainer(outer.get(), 99, out.get()));
  Cfg_SetInt(outer.get(), 6, 1);
  EXPECT_FALSE(Cfg_GetContainer(outer.get(), 6, out.get()));
  EXPECT_EQ(Cfg_GetInt(out.get(), 8, 0), 8);

  // Assigning a container to itself leaves it intact.
  Cfg_Assign(outer.get(), outer.get());
  EXPECT_EQ(keysOf(outer.get()), (std::vector<int32_t>{5, 6}));
}

TEST_F(ValuesTest, ContainerLifeCycleMisuseIsReported) {
  const size_t before = freeStandingCount();
  HSettings s{};
  Cfg_Destroy(&s);  // an empty slot: nothing to do
  Cfg_InitEmpty(&s);
  EXPECT_EQ(freeStandingCount(), before + 1);
  // `stale` copies the slot's handle, so once `s` is destroyed below it refers to a freed
  // container and exercises the use-after-free reports.
  HSettings stale = s;
  Cfg_InitEmpty(&s);  // would leak the live container
  EXPECT_TRUE(tookErrorContaining(host_, "still holds"));
  Cfg_Destroy(&s);
  EXPECT_EQ(s.impl, nullptr);
  // The count returns to `before` after a single Destroy, so the refused re-init left no second
  // container behind.
  EXPECT_EQ(freeStandingCount(), before);

  // A refused operation answers its neutral value, not the caller's default.
  EXPECT_EQ(Cfg_GetInt(&stale, 1, 5), 0);
  EXPECT_TRUE(tookErrorContaining(host_, "use of a freed settings"));
  // A second destroy through the stale handle is refused as well, with a "freed" error.
  Cfg_Destroy(&stale);
  EXPECT_TRUE(tookErrorContaining(host_, "freed"));

  // A container the host owns is not the module's to destroy.
  HSettings* owned = host_.toolSettings(1234567);
  ASSERT_NE(owned, nullptr);
  HSettings alias = *owned;
  Cfg_Destroy(&alias);
  EXPECT_TRUE(tookErrorContaining(host_, "host owns"));
  Cfg_SetInt(owned, 1, 2);
  EXPECT_EQ(Cfg_GetInt(owned, 1, 0), 2);

  // A null pointer and a zeroed, never-initialised slot are reported with different messages. Both
  // answer 0, not the 3 passed in.
  EXPECT_EQ(Cfg_GetInt(nullptr, 1, 3), 0);
  EXPECT_TRUE(tookErrorContaining(host_, "null settings"));
  HSettings never{};
  EXPECT_EQ(Cfg_GetInt(&never, 1, 3), 0);
  EXPECT_TRUE(tookErrorContaining(host_, "uninitialised settings"));
}

TEST_F(ValuesTest, LinksStoreAnIdentityOrNothing) {
  HNode* plane = host_.workPlane();  // a known element, outside the document's trees
  ASSERT_NE(plane, nullptr);
  Settings s;
  Cfg_SetLink(s.get(), 1, plane);
  Cfg_SetLink(s.get(), 2, nullptr);
  // `host_.document()` is passed here as a node argument; since it is not a node, the link is
  // stored empty.
  Cfg_SetLink(s.get(), 3, host_.document());  // not a node: stored empty
  Cfg_SetInt(s.get(), 4, 1);

  HLink* handle = Cfg_ReadLinkHandle(s.get(), 1);
  ASSERT_NE(handle, nullptr);
  // Reading the same key twice gives the same handle pointer rather than a new handle each time.
  EXPECT_EQ(Cfg_ReadLinkHandle(s.get(), 1), handle) << "one handle per key";
  // Key 2 holds a null link, key 3 the document, key 4 an int and key 99 nothing; none of them
  // yields a handle.
  for (int32_t key : {2, 3, 4, 99}) EXPECT_EQ(Cfg_ReadLinkHandle(s.get(), key), nullptr) << key;

  // The element is not in the document's trees, so nothing resolves.
  EXPECT_EQ(Link_Resolve(handle, host_.document(), 0), nullptr);
  for (int32_t key : {1, 2, 3, 4, 99})
    EXPECT_EQ(Cfg_ReadLinkedObject(s.get(), key, host_.document()), nullptr) << key;
  EXPECT_TRUE(Cfg_HasKey(s.get(), 2)) << "an empty link is still an entry";
}

TEST_F(ValuesTest, HandlesIntoAContainerDieWithIt) {
  const size_t before = freeStandingCount();
  HSettings s{};
  Cfg_InitEmpty(&s);
  Cfg_SetLink(&s, 1, host_.workPlane());
  Cfg_SetInt(&s, 2, 5);
  HLink* link = Cfg_ReadLinkHandle(&s, 1);
  const HVariant* found = Cfg_FindValue(&s, 2);
  ASSERT_NE(link, nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(freeStandingCount(), before + 1) << "owned handles are not free-standing";

  // The module may not free what the container owns.
  HLink* alias = link;
  // The free goes through a copy, so `link` still holds the pointer for the checks after the
  // container is destroyed.
  Link_Free(&alias);
  EXPECT_TRUE(tookErrorContaining(host_, "container owns"));
  // The variant slot is copied the same way. Destroying that copy is refused because the value
  // lives inside the container.
  HVariant foundSlot = *found;
  Var_Destroy(&foundSlot);
  EXPECT_TRUE(tookErrorContaining(host_, "host owns"));

  // Destroying the container frees the handles read from it: the count returns to `before`, and
  // both handles now answer their neutral values (null, 0) with a freed-use error.
  Cfg_Destroy(&s);
  EXPECT_EQ(freeStandingCount(), before);
  EXPECT_EQ(Link_Resolve(link, host_.document(), 0), nullptr);
  EXPECT_TRUE(tookErrorContaining(host_, "use of a freed link"));
  EXPECT_EQ(Var_GetInt(found), 0);
  EXPECT_TRUE(tookErrorContaining(host_, "use of a freed variant"));
}

TEST_F(ValuesTest, FoundValuesFollowTheContainer) {
  Settings s;
  // The value must be missing until it is set, so an input channel key is absent from a new
  // container.
  EXPECT_EQ(Cfg_FindValue(s.get(), hostapi::InputChannelKey), nullptr);
  Cfg_SetInt(s.get(), hostapi::InputChannelKey, 2);
  const HVariant* v = Cfg_FindValue(s.get(), hostapi::InputChannelKey);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Var_GetInt(v), 2);
  EXPECT_EQ(Var_GetFloat(v), 2.0);
  EXPECT_TRUE(Var_GetBool(v));

  // Storing a real under the same key keeps the same handle pointer. The handle now reads 7.9
  // truncated, giving 7.
  Cfg_SetFloat(s.get(), hostapi::InputChannelKey, 7.9);
  const HVariant* again = Cfg_FindValue(s.get(), hostapi::InputChannelKey);
  EXPECT_EQ(again, v);
  EXPECT_EQ(Var_GetInt(again), 7);

  // Containers that the host owns and frees itself (here: a tool's settings
  // in the document) hand out the same kind of handle.
  HSettings* owned = host_.toolSettings(7654321);
  Cfg_SetVector(owned, 1, HVec3{4, 5, 6});
  const HVariant* ov = Cfg_FindValue(owned, 1);
  ASSERT_NE(ov, nullptr);
  EXPECT_EQ(Var_GetVector(ov).y, 5);
}

TEST_F(ValuesTest, HandlesOfContainersTheHostFreesAreReclaimed) {
  // An input message container is made and freed by the host around each
  // event, without a Cfg_Destroy; the handles found in it must not live on
  // for the rest of the run.
  const HVariant* first = nullptr;
  // Each round makes and frees a message container through OwnedSettings' scope, with no
  // Cfg_Destroy, and takes one handle from it.
  for (int i = 0; i < 200; ++i) {
    host::OwnedSettings msg;
    Cfg_SetInt(&msg.slot, hostapi::InputChannelKey, i);
    const HVariant* v = Cfg_FindValue(&msg.slot, hostapi::InputChannelKey);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Var_GetInt(v), i);
    if (i == 0) first = v;
  }
  // Here 0 is the neutral answer of a freed handle, which happens to equal round 0's value. The
  // freed-variant error is what shows the handle was reclaimed with its container.
  EXPECT_EQ(Var_GetInt(first), 0);
  EXPECT_TRUE(tookErrorContaining(host_, "use of a freed variant"));
}

// ===== Texts ==================================================================

struct FormatCase {
  double v;
  // `before` is the width before the point and `after` the number of decimals; -1 leaves either
  // free. `fill` pads the part before the point, and 0 pads with spaces just as ' ' does.
  int32_t before, after;
  bool exp;
  int32_t fill;
  const char* text;
};

TEST_F(ValuesTest, RealToTextCases) {
  // Worked examples: 5 with before 3, fill '0' gives "005.0", and -5 gives "-005", the sign in
  // front of the zeros. -7.25 with space fill gives "  -7.25", the sign next to the digit. A width
  // smaller than the number (12345, before 2) does not cut it. NaN and Inf ignore widths and the
  // exponent flag.
  const FormatCase cases[] = {
      // Free format: fixed, at most 6 decimals, no trailing zeros, no -0.
      {200, -1, -1, false, 0, "200"},
      {12.5, -1, -1, false, 0, "12.5"},
      {223.6067977, -1, -1, false, 0, "223.606798"},
      {-3.25, -1, -1, false, 0, "-3.25"},
      {0.1 + 0.2, -1, -1, false, 0, "0.3"},
      {1234567.0, -1, -1, false, 0, "1234567"},
      {0.0000004, -1, -1, false, 0, "0"},
      {0.00000051, -1, -1, false, 0, "0.000001"},
      {-0.0, -1, -1, false, 0, "0"},
      {-1e-9, -1, -1, false, 0, "0"},
      {0, -1, -1, false, 0, "0"},
      {1e20, -1, -1, false, 0, "100000000000000000000"},
      {kNaN, -1, -1, false, 0, "NaN"},
      {kInf, -1, -1, false, 0, "Inf"},
      {-kInf, -1, -1, false, 0, "-Inf"},
      // Given widths.
      {3.14159, -1, 2, false, 0, "3.14"},
      {2.5, -1, 0, false, 0, "2"},  // round half to even
      {7, -1, 3, false, 0, "7.000"},
      {-0.001, -1, 2, false, 0, "0.00"},
      {5, 3, 1, false, '0', "005.0"},
      {-5, 3, 0, false, '0', "-005"},
      {7.25, 4, 2, false, ' ', "   7.25"},
      {-7.25, 3, 2, false, ' ', "  -7.25"},
      {7.25, 4, 2, false, 0, "   7.25"},
      {12345, 2, -1, false, '0', "12345"},
      {kNaN, 4, 2, false, '0', "NaN"},
      {-kInf, 4, 2, true, '0', "-Inf"},
      // Exponent notation.
      {1234.5, -1, 2, true, 0, "1.23e+03"},
      {1234.5, -1, -1, true, 0, "1.2345e+03"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v << " before " << c.before << " after " << c.after
                                    << (c.exp ? " exp" : ""));
    Text out;
    Txt_FromFloat(c.v, c.before, c.after, c.exp, c.fill, out.get());
    EXPECT_EQ(out.str(), c.text);
  }
}

TEST_F(ValuesTest, NewTextsFillAnEmptySlot) {
  const size_t before = freeStandingCount();
  HText t{};
  // Filling a zeroed slot makes one free-standing text. The second call reuses that text, so the
  // count stays at `before + 1`.
  Txt_FromRealNew(223.6067977, &t);
  ASSERT_NE(t.impl, nullptr);
  char buf[32];
  Txt_GetCString(&t, buf, sizeof buf);
  EXPECT_STREQ(buf, "223.606798");
  Txt_FromRealNew(-0.0, &t);  // an initialised slot is reused
  Txt_GetCString(&t, buf, sizeof buf);
  EXPECT_STREQ(buf, "0");
  EXPECT_EQ(freeStandingCount(), before + 1);
  Txt_Destroy(&t);

  Txt_FromCStringNew("\\plugins\\Morvane\\", &t);
  // Each doubled backslash in the literal is one character, so three backslashes and two
  // seven-letter words give 17.
  EXPECT_EQ(Txt_Length(&t), 17);
  Txt_Destroy(&t);
  EXPECT_EQ(t.impl, nullptr);
  // The second destroy finds a null `impl` and does nothing, and the count returns to `before`.
  Txt_Destroy(&t);
  EXPECT_EQ(freeStandingCount(), before);
}

struct ParseCase {
  const char* text;
  bool ok;
  double value;
};

TEST_F(ValuesTest, TextToRealFlagsAnythingThatIsNotAWholeNumber) {
  // Accepted inputs include surrounding whitespace, a sign, a bare leading or trailing point and
  // an exponent in either case. Rejected inputs include blank text, trailing characters, inner
  // spaces, any NaN or Inf spelling, hex, a lone or headless exponent, a comma decimal and an
  // out-of-range value (1e999).
  const ParseCase cases[] = {
      {"12.5", true, 12.5},
      {"  7 ", true, 7},
      {"\t-3e2", true, -300},
      {"+4", true, 4},
      {".5", true, 0.5},
      {"5.", true, 5},
      {"-0", true, 0},
      {"1E3", true, 1000},
      {"", false, 0},
      {"   ", false, 0},
      {"abc", false, 0},
      {"1.2.3", false, 0},
      {"12abc", false, 0},
      {"12 3", false, 0},
      {"NaN", false, 0},
      {"nan", false, 0},
      {"Inf", false, 0},
      {"-inf", false, 0},
      {"infinity", false, 0},
      {"0x10", false, 0},
      {"1e", false, 0},
      {"e5", false, 0},
      {".", false, 0},
      {"-", false, 0},
      {"--1", false, 0},
      {"1,5", false, 0},
      {"1e999", false, 0},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    Text t(c.text);
    // The flag starts nonzero, so a successful parse must actively write 0 into it.
    int32_t err = 12345;
    double v = Txt_ToFloat(t.get(), &err);
    EXPECT_EQ(err != 0, !c.ok);
    // A rejected text's return value is not checked; only the flag matters there.
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
  Text t("2.5");
  EXPECT_EQ(Txt_ToFloat(t.get(), nullptr), 2.5) << "the flag is optional";
}

TEST_F(ValuesTest, StringOperationsCountCharacters) {
  Text path("C:\\Prefs\\pl\xc3\xa9gin\\file.dat");  // one two-byte character
  // The text has 25 bytes but 24 characters, because the two-byte sequence counts as one.
  // Positions below count characters too: the last backslash is at 15, not 16.
  EXPECT_EQ(path.length(), 24);
  int32_t pos = -5;
  ASSERT_TRUE(Txt_FindLast(path.get(), '\\', &pos));
  EXPECT_EQ(pos, 15);
  Text head;
  // Taking `pos` characters from 0 gives everything before the last backslash.
  Txt_SubText(path.get(), 0, pos, head.get());
  EXPECT_EQ(head.str(), "C:\\Prefs\\pl\xc3\xa9gin");
  ASSERT_TRUE(Txt_FindLast(path.get(), 0xE9, &pos));  // by code point
  EXPECT_EQ(pos, 11);
  EXPECT_FALSE(Txt_FindLast(path.get(), '/', &pos));
  // A search that finds nothing answers false and writes -1 into `pos`, overwriting the earlier
  // 11.
  EXPECT_EQ(pos, -1);

  struct SubCase {
    int32_t start, count;
    const char* text;
  };
  // A count past the end is cut at the end (4,10 gives "ef"). A start at or past the end gives "".
  // A negative start is moved to 0 with the count kept (-2,3 gives "abc"). A count of zero or less
  // gives "". `out` starts as "x" so that every case proves it was overwritten.
  const SubCase subs[] = {{0, 3, "abc"}, {2, 2, "cd"}, {4, 10, "ef"}, {6, 1, ""},
                          {9, 1, ""},    {-2, 3, "abc"}, {1, 0, ""}, {1, -4, ""}};
  Text abc("abcdef");
  for (const SubCase& c : subs) {
    Text out("x");
    Txt_SubText(abc.get(), c.start, c.count, out.get());
    EXPECT_EQ(out.str(), c.text) << c.start << "," << c.count;
  }

  struct InsertCase {
    int32_t pos;
    const char* text;
  };
  // Insert positions are clamped into the text: 9 appends at the end and -1 inserts at the start.
  const InsertCase inserts[] = {{0, "XYab"}, {1, "aXYb"}, {2, "abXY"}, {9, "abXY"}, {-1, "XYab"}};
  for (const InsertCase& c : inserts) {
    Text t("ab"), piece("XY");
    Txt_Insert(t.get(), c.pos, piece.get());
    EXPECT_EQ(t.str(), c.text) << c.pos;
  }
  Text self("ab");
  // Inserting a text into itself uses its value from before the insert, so "ab" at position 1
  // gives "aabb".
  Txt_Insert(self.get(), 1, self.get());
  EXPECT_EQ(self.str(), "aabb");
}

TEST_F(ValuesTest, CompareIsByteWise) {
  struct Case {
    const char* a;
    const char* b;
    int32_t sign;
  };
  // Comparison uses raw byte values with the sign brought to -1, 0 or 1. So "B" sorts before "a",
  // and a byte from 0xC3 up sorts after "z".
  const Case cases[] = {{"abc", "abc", 0}, {"abc", "abd", -1}, {"b", "a", 1}, {"", "a", -1},
                        {"ab", "a", 1},    {"B", "a", -1},     {"\xc3\xa9", "z", 1}, {"", "", 0}};
  for (const Case& c : cases) {
    Text a(c.a), b(c.b);
    EXPECT_EQ(Txt_Compare(a.get(), b.get()), c.sign) << c.a << " vs " << c.b;
  }
}

TEST_F(ValuesTest, IntegersAndCStrings) {
  for (int32_t v : {0, 7, -42, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    Text t;
    Txt_FromInt(v, t.get());
    EXPECT_EQ(t.str(), std::to_string(v));
  }
  Text t("hello");
  // The return is always the full length without the terminator, whatever the buffer. A null
  // buffer or size 0 writes nothing, and size 4 writes "hel" plus the terminator.
  EXPECT_EQ(Txt_GetCString(t.get(), nullptr, 0), 5);
  char buf[8] = "zzzzzzz";
  EXPECT_EQ(Txt_GetCString(t.get(), buf, 0), 5);
  EXPECT_STREQ(buf, "zzzzzzz") << "size 0 writes nothing";
  EXPECT_EQ(Txt_GetCString(t.get(), buf, 4), 5);
  EXPECT_STREQ(buf, "hel");
  EXPECT_EQ(Txt_GetCString(t.get(), buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "hello");

  Text copy(t);
  Txt_SetCString(t.get(), "changed");
  // The copy keeps "hello", so copying a Text does not share its value with `t`.
  EXPECT_EQ(copy.str(), "hello");
  Txt_SetCString(t.get(), nullptr);
  // A null C string is refused with an error and leaves the text as it was.
  EXPECT_TRUE(tookErrorContaining(host_, "null C string"));
  EXPECT_EQ(t.str(), "changed");
}

// ===== Variants and description IDs ===========================================

TEST_F(ValuesTest, VariantsConvertLikeContainers) {
  Variant v;
  // A new variant reads as 0, 0.0 and false.
  EXPECT_EQ(Var_GetInt(v.get()), 0);
  EXPECT_EQ(Var_GetFloat(v.get()), 0.0);
  EXPECT_FALSE(Var_GetBool(v.get()));
  Var_SetFloat(v.get(), -9.99);
  // A variant converts like container entries: a real truncates (-9.99 gives -9) and never reads
  // as a bool, a bool reads as int 1 but as real 0.0, and a vector reads as int 0.
  EXPECT_EQ(Var_GetInt(v.get()), -9);
  EXPECT_FALSE(Var_GetBool(v.get()));
  Var_SetBool(v.get(), true);
  EXPECT_EQ(Var_GetInt(v.get()), 1);
  EXPECT_EQ(Var_GetFloat(v.get()), 0.0);
  Var_SetInt(v.get(), 3);
  EXPECT_EQ(Var_GetFloat(v.get()), 3.0);
  Var_SetVector(v.get(), HVec3{1, 2, 3});
  EXPECT_EQ(Var_GetVector(v.get()).z, 3);
  EXPECT_EQ(Var_GetInt(v.get()), 0);
  EXPECT_EQ(Var_GetCustomData(v.get(), 1009369), nullptr);

  // A link stores the element's nonzero id. A null link still stores the LinkValue alternative,
  // equal to a default-constructed one.
  Var_SetLink(v.get(), host_.workPlane());
  const auto* link = std::get_if<host::LinkValue>(&host::variantOf(v.get()).v);
  ASSERT_NE(link, nullptr);
  EXPECT_NE(link->elementId, 0u);
  Var_SetLink(v.get(), nullptr);
  link = std::get_if<host::LinkValue>(&host::variantOf(v.get()).v);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(*link, host::LinkValue{});
}

TEST_F(ValuesTest, PriorityDataIsReachedInPlace) {
  Variant v;
  // The priority value is written straight into the host variant's storage, bypassing the Var_
  // setters.
  host::variantOf(v.get()).v = HPriority{{1, 2, 3, 4}};
  EXPECT_EQ(Var_GetCustomData(v.get(), 1009368), nullptr) << "another data type";
  // The pointer refers to the variant's own storage, so a write through it shows up when the
  // stored value is read back.
  HPriority* p = Var_GetCustomData(v.get(), 1009369);
  ASSERT_NE(p, nullptr);
  p->element[2] = 30;
  EXPECT_EQ(std::get<HPriority>(host::variantOf(v.get()).v).element[2], 30);
}

TEST_F(ValuesTest, DescriptionIdsAreOneLevelValues) {
  // The slot starts filled with junk so the checks show Desc_IdFromInt resets the depth to 1 and
  // zeroes the deeper levels.
  HDescId id{{9, 9, 9}, 3};
  Desc_IdFromInt(&id, 2108);
  EXPECT_EQ(id.id[0], 2108);
  EXPECT_EQ(id.depth, 1);
  EXPECT_EQ(id.id[1], 0);
  EXPECT_EQ(Desc_FirstLevelId(&id), 2108);
  EXPECT_EQ(Desc_FirstLevelId(nullptr), 0);
  HDescId copy{};
  // The copy stands on its own: it still reads 2108 after the source is destroyed.
  Desc_IdCopy(&copy, &id);
  Desc_IdDestroy(&id);
  EXPECT_EQ(Desc_FirstLevelId(&copy), 2108);
  hostapi::DescId wrapped(17);
  EXPECT_EQ(Desc_FirstLevelId(wrapped.get()), 17);
}

// ===== Arrays =================================================================

TEST_F(ValuesTest, ArraysListElementsWithoutOwningThem) {
  const size_t before = freeStandingCount();
  HArray* a = Arr_New();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Arr_Count(a), 0);
  // An index into an empty array answers null, just as indexes -1, 2 and 100 do after two appends.
  EXPECT_EQ(Arr_At(a, 0), nullptr);
  HNode* plane = host_.workPlane();
  Arr_Append(a, plane);
  // The same element may be listed twice; the array keeps both entries.
  Arr_Append(a, plane);
  EXPECT_EQ(Arr_Count(a), 2);
  EXPECT_EQ(Arr_At(a, 1), plane);
  for (int32_t i : {-1, 2, 100}) EXPECT_EQ(Arr_At(a, i), nullptr) << i;

  Arr_Append(a, nullptr);
  EXPECT_TRUE(tookErrorContaining(host_, "null node"));
  // A null node is refused with an error, and the count stays at 2.
  EXPECT_EQ(Arr_Count(a), 2);

  HArray* stale = a;
  Arr_Free(&a);
  EXPECT_EQ(a, nullptr);
  // Arr_Free sets the pointer to null, so the second call finds nothing to free.
  Arr_Free(&a);  // nothing left to free
  EXPECT_EQ(Arr_Count(stale), 0);
  EXPECT_TRUE(tookErrorContaining(host_, "use of a freed array"));
  // The count back at `before` shows the freed array left the registry, while the work plane it
  // listed remains.
  EXPECT_EQ(freeStandingCount(), before);
  EXPECT_NE(host_.workPlane(), nullptr) << "the element outlives the array";
}

// ===== Tracked heap ===========================================================

TEST_F(ValuesTest, TrackedBlocksAreZeroedAlignedAndRecorded) {
  void* block = Mem_AllocTracked(100, "tool.cpp", 42);
  ASSERT_NE(block, nullptr);
  // Tracked blocks are zero-filled, aligned for any fundamental type, and recorded with their size
  // and the caller's file and line.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
  const unsigned char* bytes = static_cast<const unsigned char*>(block);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0) << i;
  const auto& blocks = host::state().blocks;
  ASSERT_EQ(blocks.count(block), 1u);
  EXPECT_EQ(blocks.at(block).size, 100u);
  EXPECT_EQ(blocks.at(block).file, "tool.cpp");
  EXPECT_EQ(blocks.at(block).line, 42);

  // Even a zero-size request gives a distinct, non-null block.
  void* empty = Mem_AllocTracked(0, nullptr, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(empty, block);

  Mem_FreeAndClear(&block);
  EXPECT_EQ(block, nullptr);
  Mem_FreeAndNull(&empty);
  EXPECT_EQ(empty, nullptr);
  Mem_FreeAndNull(&empty);  // null: nothing to do
  // Both free functions null the caller's pointer, and freeing a null pointer does nothing;
  // afterwards the block record is empty.
  EXPECT_TRUE(host::state().blocks.empty());
}

TEST_F(ValuesTest, DoubleAndForeignFreesAreHostErrors) {
  void* block = Mem_AllocTracked(16, __FILE__, __LINE__);
  void* copy = block;
  Mem_FreeAndNull(&block);
  // `copy` still points at the freed block, so this second free is reported as a double free and
  // `copy` keeps its value.
  Mem_FreeAndNull(&copy);
  EXPECT_TRUE(tookErrorContaining(host_, "double free"));
  EXPECT_NE(copy, nullptr) << "a refused free leaves the pointer";

  int local = 0;
  void* foreign = &local;
  // A pointer the tracked heap never handed out, here a stack address, is refused as well.
  Mem_FreeAndClear(&foreign);
  EXPECT_TRUE(tookErrorContaining(host_, "did not allocate"));

  Mem_FreeAndClear(nullptr);
  EXPECT_TRUE(tookErrorContaining(host_, "null block slot"));
}

class AllocatorFailureTest : public mvtest::HostFixture {
 protected:
  AllocatorFailureTest() : HostFixture(options()) {}
  static host::HostOptions options() {
    host::HostOptions o;
    // Each entry names a call and the 1-based call number to fail: the second Mem_AllocTracked and
    // the first Arr_New.
    o.failCall["Mem_AllocTracked"] = 2;
    o.failCall["Arr_New"] = 1;
    return o;
  }
};

TEST_F(AllocatorFailureTest, TheChosenCallFailsAndOnlyThatOne) {
  void* first = Mem_AllocTracked(8, __FILE__, __LINE__);
  void* second = Mem_AllocTracked(8, __FILE__, __LINE__);
  void* third = Mem_AllocTracked(8, __FILE__, __LINE__);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  // Only two blocks are recorded, so the injected failure recorded nothing.
  EXPECT_EQ(host::state().blocks.size(), 2u);
  Mem_FreeAndNull(&first);
  Mem_FreeAndNull(&third);

  HArray* a = Arr_New();
  // Arr_New fails on its first call and succeeds on its second.
  EXPECT_EQ(a, nullptr);
  HArray* b = Arr_New();
  EXPECT_NE(b, nullptr);
  Arr_Free(&b);

  bool logged = false;
  for (const std::string& line : host_.callLog())
    if (line.find("injected failure: Mem_AllocTracked call 2") != std::string::npos) logged = true;
  EXPECT_TRUE(logged);
  EXPECT_TRUE(host_.errors().empty()) << "an injected failure is not a misuse";
}

TEST_F(ValuesTest, AFailureChosenDuringTheRunCountsFromThatMoment) {
  // Calls made before the choice do not count toward it, and the option
  // set at start is replaced, not added to.
  void* before[3];
  for (void*& b : before) b = Mem_AllocTracked(8, __FILE__, __LINE__);
  // Counting starts at this call, so the three allocations above do not count: the second
  // allocation after it is the one that fails.
  host_.failCallFromNow("Mem_AllocTracked", 2);
  void* first = Mem_AllocTracked(8, __FILE__, __LINE__);
  void* second = Mem_AllocTracked(8, __FILE__, __LINE__);
  void* third = Mem_AllocTracked(8, __FILE__, __LINE__);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  // Without a number, the very next call fails. That choice replaces the previous one, so `after`
  // succeeds.
  host_.failCallFromNow("Mem_AllocTracked");
  void* next = Mem_AllocTracked(8, __FILE__, __LINE__);
  void* after = Mem_AllocTracked(8, __FILE__, __LINE__);
  EXPECT_EQ(next, nullptr) << "the default is the very next call";
  EXPECT_NE(after, nullptr);
  for (void*& b : before) {
    EXPECT_NE(b, nullptr);
    Mem_FreeAndNull(&b);
  }
  Mem_FreeAndNull(&first);
  Mem_FreeAndNull(&third);
  Mem_FreeAndNull(&after);
}

}  // namespace
