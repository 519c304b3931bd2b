// Host paths, file tests and serialised settings files: the Ser_ operations
// the module uses, and the file format itself (round trip, exact layout,
// rejection of damaged files, JSON dump).
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core.h"
#include "files/serfile.h"
#include "hostapi/values.h"
#include "support/host_fixture.h"
#include "support/settings_support.h"

namespace {

namespace fs = std::filesystem;
using hostapi::PathValue;
using hostapi::Settings;
using hostapi::Text;

// Ident written into, and required from, every file these tests make.
constexpr int32_t kIdent = 1400;

// Drains every host error, even after a match, and reports whether any of them contained part, so
// a second call sees only errors raised since.
bool tookErrorContaining(host::Host& h, const std::string& part) {
  bool found = false;
  for (const std::string& e : h.takeErrors())
    if (e.find(part) != std::string::npos) found = true;
  return found;
}

// Scans the call log without clearing it and returns at the first matching line.
bool callLogHas(const host::Host& h, const std::string& part) {
  for (const std::string& line : h.callLog())
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file's contents with bytes, because trunc drops whatever was there before.
void writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// Structural equality of two containers (a failed expectation names the key).
void expectSame(const host::Container& a, const host::Container& b, const std::string& where = "") {
  // Entries are compared by position, so the same keys in a different order fail. An ASSERT here
  // leaves only this call, and the caller goes on.
  EXPECT_EQ(a.id, b.id) << where;
  ASSERT_EQ(a.entries.size(), b.entries.size()) << where;
  for (size_t i = 0; i < a.entries.size(); ++i) {
    const auto& [ka, va] = a.entries[i];
    const auto& [kb, vb] = b.entries[i];
    const std::string at = where + "/" + std::to_string(ka);
    ASSERT_EQ(ka, kb) << at;
    ASSERT_EQ(va.index(), vb.index()) << at;
    // Nested containers are compared recursively with the key path extended. NaN equals NaN,
    // priorities compare byte for byte, and an empty value (monostate) matches on its kind alone.
    if (const auto* ca = std::get_if<host::ContainerPtr>(&va)) {
      expectSame(**ca, *std::get<host::ContainerPtr>(vb), at);
    } else if (const auto* ra = std::get_if<double>(&va)) {
      const double rb = std::get<double>(vb);
      EXPECT_TRUE((std::isnan(*ra) && std::isnan(rb)) || *ra == rb) << at;
    } else if (const auto* pa = std::get_if<HVec3>(&va)) {
      const HVec3& pb = std::get<HVec3>(vb);
      EXPECT_TRUE(pa->x == pb.x && pa->y == pb.y && pa->z == pb.z) << at;
    } else if (const auto* qa = std::get_if<HPriority>(&va)) {
      EXPECT_EQ(std::memcmp(qa, &std::get<HPriority>(vb), sizeof(HPriority)), 0) << at;
    } else if (const auto* ba = std::get_if<bool>(&va)) {
      EXPECT_EQ(*ba, std::get<bool>(vb)) << at;
    } else if (const auto* ia = std::get_if<int32_t>(&va)) {
      EXPECT_EQ(*ia, std::get<int32_t>(vb)) << at;
    } else if (const auto* sa = std::get_if<std::string>(&va)) {
      EXPECT_EQ(*sa, std::get<std::string>(vb)) << at;
    } else if (const auto* la = std::get_if<host::LinkValue>(&va)) {
      EXPECT_TRUE(*la == std::get<host::LinkValue>(vb)) << at;
    }
  }
}

/// A container with every kind a file holds, nested twice, 999 last.
host::Container sampleContainer() {
  // Built from the inside out: deepest (ID 3) goes into nested (ID 2) under key 8, and nested goes
  // into the top (ID 1001) under key 2005. A negative key, -5, and an empty value at 2007 are
  // included as well.
  auto deepest = std::make_shared<host::Container>();
  deepest->id = 3;
  deepest->set(1, std::string("deep"));
  auto nested = std::make_shared<host::Container>();
  nested->id = 2;
  nested->set(7, 1.5);
  nested->set(8, deepest);
  host::Container c;
  c.id = 1001;
  c.set(2000, int32_t{3});
  c.set(2001, 12.5);
  c.set(2002, true);
  c.set(2003, HVec3{1, -2, 3.25});
  c.set(2004, std::string("plane \xc3\xa9"));
  c.set(2005, nested);
  c.set(2006, HPriority{{1, 2, 3, 4}});
  c.set(2007, std::monostate{});
  c.set(-5, false);
  // 999 is set last, so it ends the key order.
  c.set(999, std::string("version 1.0"));
  return c;
}

class FilesTest : public mvtest::HostFixture {
 protected:
  std::string prefs() const { return host_.prefsFolder(); }
  std::string prefsFile(const std::string& name) const { return (fs::path(prefs()) / name).string(); }
  /// A host path (backslashes) for a file-system path.
  static void setPath(PathValue& p, const std::string& fsPath) {
    Text t(host::toHostPath(fsPath).c_str());
    Path_SetText(p.get(), t.get());
  }
  // Reads the path back as host text.
  static std::string pathText(const PathValue& p) {
    Text t;
    Path_GetText(p.get(), t.get());
    return t.str();
  }
};

// ===== Paths and file tests ===================================================

TEST_F(FilesTest, PathMappingBetweenHostAndFileSystem) {
  // Slashes become backslashes and back again. A trailing separator survives the mapping, and a
  // space passes through unchanged.
  EXPECT_EQ(host::toHostPath("/tmp/run-42/prefs"), "\\tmp\\run-42\\prefs");
  EXPECT_EQ(host::toFsPath("\\tmp\\run-42\\prefs\\"), "/tmp/run-42/prefs/");
  EXPECT_EQ(host::toFsPath(host::toHostPath("/a/b c/d.dat")), "/a/b c/d.dat");
}

TEST_F(FilesTest, JoinPutsExactlyOneSeparator) {
  struct Case {
    const char* base;
    const char* name;
    const char* joined;
  };
  // Each case joins name onto base. A separator on either side, or on both, gives exactly one; an
  // empty base gives the name, and an empty name gives the base.
  const Case cases[] = {
      {"", "res", "res"},          {"a", "b", "a\\b"},        {"a\\", "b", "a\\b"},
      {"a", "\\b", "a\\b"},        {"a\\", "\\b", "a\\b"},    {"a", "", "a"},
      {"\\x\\y", "z.dat", "\\x\\y\\z.dat"},
  };
  for (const Case& c : cases) {
    PathValue p;
    Text base(c.base);
    Path_SetText(p.get(), base.get());
    Path_Join(p.get(), c.name);
    EXPECT_EQ(pathText(p), c.joined) << "'" << c.base << "' + '" << c.name << "'";
  }
  // Path_Copy gives an independent value: joining "more" onto p afterwards leaves copy at "res".
  PathValue p, copy;
  Path_Join(p.get(), "res");
  Path_Copy(copy.get(), p.get());
  Path_Join(p.get(), "more");
  EXPECT_EQ(pathText(copy), "res");
}

TEST_F(FilesTest, HostFolderOneIsThePrefsFolder) {
  PathValue p;
  // Folder 1 maps to the prefs folder. File_Exists finds it when its second argument is true and
  // not when it is false, as it does for any folder.
  Path_HostFolder(1, p.get());
  EXPECT_EQ(pathText(p), host::toHostPath(prefs()));
  EXPECT_TRUE(File_Exists(p.get(), true));
  EXPECT_FALSE(File_Exists(p.get(), false));

  // Folder 3 has no mapping: the path comes back empty and the call is logged.
  Path_HostFolder(3, p.get());
  EXPECT_EQ(pathText(p), "");
  EXPECT_TRUE(callLogHas(host_, "Path_HostFolder 3"));

  // A zero-filled HPath has no impl until Path_HostFolder makes one. No PathValue wraps it, so
  // Path_Destroy frees it here.
  HPath fresh{};
  Path_HostFolder(1, &fresh);  // an empty slot is filled
  ASSERT_NE(fresh.impl, nullptr);
  Path_Destroy(&fresh);
}

TEST(PrefsFolder, EverySpellingOfAFolderIsOnePath) {
  const mvtest::TempPrefs dir;
  const std::string whole = dir.prefs();
  struct Case {
    std::string given;
    std::string kept;
  };
  // Trailing and doubled slashes, "." and ".." steps all come out as the same folder; the root "/"
  // is kept as it is.
  const Case cases[] = {
      {whole, whole},
      {whole + "/", whole},
      {whole + "//", whole},
      {whole + "/.", whole},
      {dir.root() + "/./prefs/", whole},
      {dir.root() + "/plugins/../prefs", whole},
      {"/", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    host::HostOptions options;
    options.prefsFolder = c.given;
    host::Host h(options);
    EXPECT_EQ(h.prefsFolder(), c.kept);
  }
  // A relative name is taken from the current folder.
  host::HostOptions options;
  // A relative name is resolved against the current folder and loses its trailing slash.
  options.prefsFolder = "prefs/";
  host::Host h(options);
  EXPECT_EQ(h.prefsFolder(), (fs::current_path() / "prefs").string());
}

TEST_F(FilesTest, FileTestsAndFolderCreation) {
  PathValue dir, nestedDir, file, empty;
  setPath(dir, prefsFile("plugins"));
  setPath(nestedDir, prefsFile("missing/child"));
  EXPECT_FALSE(File_Exists(dir.get(), true));
  EXPECT_TRUE(File_MakeFolder(dir.get()));
  EXPECT_TRUE(File_Exists(dir.get(), true));
  EXPECT_TRUE(File_MakeFolder(dir.get())) << "an existing folder is fine";
  // File_MakeFolder creates one level only, so a child under a missing folder fails.
  EXPECT_FALSE(File_MakeFolder(nestedDir.get())) << "one level only";

  writeAll(prefsFile("plugins/x.dat"), {1, 2, 3});
  setPath(file, prefsFile("plugins/x.dat"));
  EXPECT_TRUE(File_Exists(file.get(), false));
  EXPECT_FALSE(File_Exists(file.get(), true));
  EXPECT_FALSE(File_MakeFolder(file.get())) << "a file is in the way";
  // A path never set names nothing, neither a file nor a folder.
  EXPECT_FALSE(File_Exists(empty.get(), false));
  EXPECT_FALSE(File_Exists(empty.get(), true));
}

// ===== Ser_ operations ========================================================

/// Opens, writes one container and closes through the module-side calls.
bool saveThroughHost(const std::string& fsPath, int32_t ident, const HSettings* s) {
  PathValue p;
  Text t(host::toHostPath(fsPath).c_str());
  Path_SetText(p.get(), t.get());
  HSerFile* f = Ser_New();
  // Mode 2 opens for writing, and the write is tried only after a good open.
  bool ok = Ser_Open(f, ident, p.get(), 2, 0) && Ser_WriteSettings(f, s);
  // Ser_Close is evaluated before ok, so it runs even when the open or the write failed. Its
  // result counts because a failed close means the file was not written.
  ok = Ser_Close(f) && ok;
  Ser_Free(&f);
  return ok;
}

/// Opens, reads and closes; `s` gets the container (empty on failure).
bool loadThroughHost(const std::string& fsPath, int32_t ident, HSettings* s) {
  PathValue p;
  Text t(host::toHostPath(fsPath).c_str());
  Path_SetText(p.get(), t.get());
  HSerFile* f = Ser_New();
  // Mode 1 opens for reading. The read is tried even after a failed open, which lets tests check
  // that the container was emptied.
  bool ok = Ser_Open(f, ident, p.get(), 1, 0);
  ok = Ser_ReadSettings(f, s, 1) && ok;
  // The result of the close is ignored when reading.
  Ser_Close(f);
  Ser_Free(&f);
  return ok;
}

TEST_F(FilesTest, RoundTripKeepsKeyOrderKindsAndNesting) {
  const std::string file = prefsFile("cube.dat");
  Settings s;
  // 999 is removed and set again after the link at 2008, so it stays the last key.
  host::settingsOf(s.get()).c = sampleContainer();
  Cfg_RemoveKey(s.get(), 999);
  Cfg_SetLink(s.get(), 2008, host_.workPlane());  // written as an empty link
  Text version("version 1.0");
  Cfg_SetText(s.get(), 999, version.get());
  ASSERT_TRUE(saveThroughHost(file, kIdent, s.get()));

  Settings back;
  // Key 1 must not survive, because the read replaces the whole container.
  Cfg_SetInt(back.get(), 1, 1);  // replaced by the read
  ASSERT_TRUE(loadThroughHost(file, kIdent, back.get()));
  host::Container expected = sampleContainer();
  expected.remove(999);
  expected.set(2008, host::LinkValue{});
  expected.set(999, std::string("version 1.0"));
  expectSame(host::settingsOf(back.get()).c, expected);
  // The last key read back is 999, as it was written.
  EXPECT_EQ(Cfg_KeyAt(back.get(), Cfg_Count(back.get()) - 1), 999);
  EXPECT_EQ(Cfg_ReadLinkHandle(back.get(), 2008), nullptr);

  // The plain functions agree with the operations.
  host::Container direct;
  std::string error;
  ASSERT_TRUE(host::readSerFile(file, kIdent, direct, &error)) << error;
  expectSame(direct, expected);
  // kSerAnyIdent accepts the file whatever its ident.
  ASSERT_TRUE(host::readSerFile(file, host::kSerAnyIdent, direct, &error)) << error;
  // No temporary file is left beside it, whatever its name.
  const std::string name = fs::path(file).filename().string();
  // Any other entry whose name starts with the file's name counts as left behind; the file itself
  // and unrelated names pass.
  for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path())) {
    const std::string other = entry.path().filename().string();
    EXPECT_TRUE(other == name || other.rfind(name, 0) != 0) << "left beside the file: " << other;
  }
}

TEST_F(FilesTest, OpenForReadingFailsAndLeavesTheContainerEmpty) {
  const std::string good = prefsFile("good.dat");
  ASSERT_TRUE(host::writeSerFile(good, kIdent, sampleContainer(), nullptr));
  const std::string corrupt = prefsFile("corrupt.dat");
  std::vector<uint8_t> bytes = readAll(good);
  // Dropping the last byte cuts off the end of the final entry.
  bytes.pop_back();
  writeAll(corrupt, bytes);

  struct Case {
    const char* name;
    std::string file;
    int32_t ident;
  };
  // A missing file, a wrong ident, a truncated file and a folder in place of a file must each fail
  // to load.
  const Case cases[] = {
      {"missing file", prefsFile("none.dat"), kIdent},
      {"other ident", good, kIdent + 1},
      {"truncated", corrupt, kIdent},
      {"a folder", prefs(), kIdent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    // Key 5 pre-fills the container, and a failed load must leave it with no keys at all.
    Cfg_SetInt(s.get(), 5, 5);
    EXPECT_FALSE(loadThroughHost(c.file, c.ident, s.get()));
    EXPECT_EQ(Cfg_Count(s.get()), 0);
  }
  // At least one of the rejections is recorded in the call log.
  EXPECT_TRUE(callLogHas(host_, "Ser_Open: rejected")) << "a damaged file leaves a trace";
}

TEST_F(FilesTest, OpenRecordsErrmodeAndReadsOnce) {
  const std::string file = prefsFile("once.dat");
  ASSERT_TRUE(host::writeSerFile(file, kIdent, sampleContainer(), nullptr));
  PathValue p;
  setPath(p, file);
  HSerFile* f = Ser_New();
  // Opens with mode 1 and errmode 3, and the call log records both values.
  ASSERT_TRUE(Ser_Open(f, kIdent, p.get(), 1, 3));
  EXPECT_TRUE(callLogHas(host_, "mode 1 errmode 3"));
  Settings s, again;
  EXPECT_TRUE(Ser_ReadSettings(f, s.get(), 1));
  // The file holds one container, so a second read fails.
  EXPECT_FALSE(Ser_ReadSettings(f, again.get(), 1)) << "the file holds one container";
  EXPECT_FALSE(Ser_WriteSettings(f, s.get())) << "open for reading";
  // Opening a file that is already open raises a host error, and its result is not relied on.
  Ser_Open(f, kIdent, p.get(), 1, 0);
  EXPECT_TRUE(tookErrorContaining(host_, "already open"));
  EXPECT_TRUE(Ser_Close(f));
  EXPECT_FALSE(Ser_Close(f)) << "closing a closed file is safe and reports nothing written";
  // Ser_Free sets the pointer to null, so the second Ser_Free below receives null.
  Ser_Free(&f);
  EXPECT_EQ(f, nullptr);
  Ser_Free(&f);
}

TEST_F(FilesTest, CloseReportsWhetherTheFileWasWritten) {
  Settings s;
  Cfg_SetInt(s.get(), 999, 1);

  // The folder is missing from the start: the open fails.
  EXPECT_FALSE(saveThroughHost(prefsFile("no-such-folder/a.dat"), kIdent, s.get()));

  // The folder disappears between open and close: the close fails.
  fs::create_directory(prefsFile("gone"));
  PathValue p;
  setPath(p, prefsFile("gone/a.dat"));
  HSerFile* f = Ser_New();
  // The open and the write succeed while the folder exists. Only the close, after the folder is
  // removed, reports failure, since that is when the file is written.
  ASSERT_TRUE(Ser_Open(f, kIdent, p.get(), 2, 0));
  ASSERT_TRUE(Ser_WriteSettings(f, s.get()));
  EXPECT_FALSE(Ser_WriteSettings(f, s.get())) << "one container per file";
  fs::remove_all(prefsFile("gone"));
  EXPECT_FALSE(Ser_Close(f));
  Ser_Free(&f);

  // Nothing opened: nothing written.
  f = Ser_New();
  // A file that was never opened reports nothing written at close and refuses writes.
  EXPECT_FALSE(Ser_Close(f));
  EXPECT_FALSE(Ser_WriteSettings(f, s.get()));
  Ser_Free(&f);

  // A file freed while open for writing is still written.
  const std::string file = prefsFile("freed.dat");
  setPath(p, file);
  f = Ser_New();
  ASSERT_TRUE(Ser_Open(f, kIdent, p.get(), 2, 0));
  ASSERT_TRUE(Ser_WriteSettings(f, s.get()));
  // Freeing while the file is open for writing still writes it, and raises no host error.
  Ser_Free(&f);
  host::Container back;
  EXPECT_TRUE(host::readSerFile(file, kIdent, back, nullptr));
  EXPECT_EQ(host_.errors().size(), 0u);
}

TEST_F(FilesTest, WritingANonFiniteValueIsAHostErrorButStillWritten) {
  const std::string file = prefsFile("nan.dat");
  Settings s;
  // The NaN at 2040 and the infinity at 2041 each raise one host error, in key order, yet the save
  // still reports success.
  Cfg_SetFloat(s.get(), 2040, std::numeric_limits<double>::quiet_NaN());
  Cfg_SetVector(s.get(), 2041, HVec3{0, std::numeric_limits<double>::infinity(), 0});
  EXPECT_TRUE(saveThroughHost(file, kIdent, s.get()));
  std::vector<std::string> errors = host_.takeErrors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("key 2040"), std::string::npos);
  EXPECT_NE(errors[1].find("key 2041"), std::string::npos);

  // The format keeps them: tests craft such files for the module to refuse.
  Settings back;
  // The non-finite values read back unchanged.
  ASSERT_TRUE(loadThroughHost(file, kIdent, back.get()));
  EXPECT_TRUE(std::isnan(Cfg_GetFloat(back.get(), 2040, 0)));
  EXPECT_TRUE(std::isinf(Cfg_GetVector(back.get(), 2041).y));
}

// ===== The format =============================================================

TEST(SerFormat, ByteLayoutIsPinned) {
  // Integers are 32-bit little-endian, so key -2 (0xFFFFFFFE) is written FE FF FF FF. Each entry
  // is a key, one kind byte (2 for int, 5 for text) and the value; text is a length followed by
  // its bytes, with no terminator.
  host::Container c;
  c.id = 3;
  c.set(1, int32_t{2});
  c.set(-2, std::string("ab"));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(host::encodeSerFile(7, c, bytes, nullptr));
  const std::vector<uint8_t> expected = {
      'H', 'S', 'F', '1', 1, 0, 0, 0, 7, 0, 0, 0,  // magic, format, ident
      3, 0, 0, 0, 2, 0, 0, 0,                      // own ID, count
      1, 0, 0, 0, 2, 2, 0, 0, 0,                   // key 1, int 2
      0xFE, 0xFF, 0xFF, 0xFF, 5, 2, 0, 0, 0, 'a', 'b',  // key -2, text "ab"
  };
  EXPECT_EQ(bytes, expected);
}

TEST(SerFormat, EveryTruncationIsRejectedAsAWhole) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(host::encodeSerFile(kIdent, sampleContainer(), bytes, nullptr));
  // Every proper prefix, from 0 bytes up to one short of the whole, must fail with a non-empty
  // error.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    host::Container out;
    // The output is pre-filled with ID 42 and one entry, so the test can see that a failed decode
    // changes nothing.
    out.id = 42;
    out.set(1, int32_t{1});
    std::string error;
    ASSERT_FALSE(host::decodeSerFile(cut, kIdent, out, nullptr, &error)) << n << " bytes";
    EXPECT_FALSE(error.empty()) << n;
    EXPECT_EQ(out.id, 42) << "untouched after " << n << " bytes";
    EXPECT_EQ(out.entries.size(), 1u) << n;
  }
  host::Container whole;
  EXPECT_TRUE(host::decodeSerFile(bytes, kIdent, whole, nullptr, nullptr));
}

TEST(SerFormat, DamagedFilesAreRejected) {
  host::Container c;
  c.id = 9;
  c.set(10, true);
  c.set(11, std::string("xyz"));
  std::vector<uint8_t> good;
  ASSERT_TRUE(host::encodeSerFile(kIdent, c, good, nullptr));
  // Offsets in `good`: header 0..11, ID 12, count 16, entry 10 at 20 (kind at
  // 24, bool at 25), entry 11 at 26 (kind at 30, length at 31, text at 35).
  auto patched = [&](size_t at, std::vector<uint8_t> with) {
    std::vector<uint8_t> b = good;
    std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  // Copies good and adds extra after its end.
  auto appended = [&](std::vector<uint8_t> extra) {
    std::vector<uint8_t> b = good;
    b.insert(b.end(), extra.begin(), extra.end());
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t ident;
    const char* error;
  };
  // Writing 10 over entry 11's key gives key 10 twice. A count of 3 claims one entry more than the
  // two present. The 0xFFFFFFFF count and the 0x7FFFFFFF text length point far past the end.
  const Case cases[] = {
      {"bad magic", patched(0, {'H', 'S', 'F', '2'}), kIdent, "magic"},
      {"other format", patched(4, {2}), kIdent, "format"},
      {"other ident", good, kIdent + 1, "ident"},
      {"unknown kind", patched(24, {99}), kIdent, "unknown kind 99"},
      {"bool byte 2", patched(25, {2}), kIdent, "bool"},
      {"duplicate key", patched(26, {10}), kIdent, "twice"},
      {"count beyond the file", patched(16, {0xFF, 0xFF, 0xFF, 0xFF}), kIdent, "count"},
      {"count one too many", patched(16, {3}), kIdent, "truncated entry"},
      {"text length beyond the file", patched(31, {0xFF, 0xFF, 0xFF, 0x7F}), kIdent, "text length"},
      {"trailing garbage", appended({0}), kIdent, "after the container"},
      {"empty file", {}, kIdent, "magic"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    host::Container out;
    std::string error;
    EXPECT_FALSE(host::decodeSerFile(k.bytes, k.ident, out, nullptr, &error));
    EXPECT_NE(error.find(k.error), std::string::npos) << error;
    // A rejected file leaves the output container with no entries.
    EXPECT_TRUE(out.entries.empty());
  }
  host::Container out;
  // With kSerAnyIdent, the undamaged bytes decode.
  EXPECT_TRUE(host::decodeSerFile(good, host::kSerAnyIdent, out, nullptr, nullptr));
}

/// A chain of `depth` containers, each holding the next under key 1.
host::Container chain(int depth) {
  // The top counts as the first level, so depth containers hold depth - 1 nested ones; chain(1) is
  // a lone empty container.
  host::Container top;
  host::Container* at = &top;
  for (int i = 1; i < depth; ++i) {
    auto next = std::make_shared<host::Container>();
    at->set(1, next);
    at = next.get();
  }
  return top;
}

TEST(SerFormat, NestingIsLimitedOnBothSides) {
  std::vector<uint8_t> bytes;
  // Exactly kSerMaxDepth levels encode and decode, and one level more is refused by the encoder
  // with a "nested" error.
  ASSERT_TRUE(host::encodeSerFile(1, chain(host::kSerMaxDepth), bytes, nullptr));
  host::Container out;
  EXPECT_TRUE(host::decodeSerFile(bytes, 1, out, nullptr, nullptr));

  std::string error;
  EXPECT_FALSE(host::encodeSerFile(1, chain(host::kSerMaxDepth + 1), bytes, &error));
  EXPECT_NE(error.find("nested"), std::string::npos);

  // A hostile file nesting far deeper than the limit: refused, no deep recursion.
  std::vector<uint8_t> hostile = {'H', 'S', 'F', '1', 1, 0, 0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 100000; ++i) {
    const uint8_t level[] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 6};  // ID, count 1, key 1, container
    hostile.insert(hostile.end(), std::begin(level), std::end(level));
  }
  // The innermost level has no bytes for its child, yet the error must name the nesting. So the
  // depth limit stops the decode before it reaches the missing tail.
  EXPECT_FALSE(host::decodeSerFile(hostile, 1, out, nullptr, &error));
  EXPECT_NE(error.find("nested"), std::string::npos) << error;
}

TEST_F(FilesTest, DumpPrintsEntriesInFileOrder) {
  const std::string file = prefsFile("dump.dat");
  host::Container c = sampleContainer();
  // A NaN and an empty link are added after 999, as keys 2009 and 2010.
  c.set(2009, std::numeric_limits<double>::quiet_NaN());
  c.set(2010, host::LinkValue{});
  ASSERT_TRUE(host::writeSerFile(file, kIdent, c, nullptr));
  const std::string text = host::dumpSerFileJson(file);
  ASSERT_FALSE(text.empty());
  const nlohmann::json j = nlohmann::json::parse(text);
  EXPECT_EQ(j["format"], 1);
  EXPECT_EQ(j["ident"], kIdent);
  EXPECT_EQ(j["settings"]["id"], 1001);
  // Entries are listed in file order, so index 10 is key 2009 and index 11 is key 2010. Index 5 is
  // the nested container; its entry 1 (key 8) holds deepest, whose entry 0 is "deep".
  const auto& entries = j["settings"]["entries"];
  std::vector<int32_t> keys;
  for (const auto& e : entries) keys.push_back(e["key"]);
  EXPECT_EQ(keys, (std::vector<int32_t>{2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007, -5, 999,
                                        2009, 2010}));
  EXPECT_EQ(entries[0]["kind"], "int");
  EXPECT_EQ(entries[0]["value"], 3);
  EXPECT_EQ(entries[3]["value"], nlohmann::json::parse("[1,-2,3.25]"));
  EXPECT_EQ(entries[5]["kind"], "container");
  EXPECT_EQ(entries[5]["value"]["entries"][1]["value"]["entries"][0]["value"], "deep");
  EXPECT_EQ(entries[6]["value"], nlohmann::json::parse("[1,2,3,4]"));
  // JSON has no number for NaN, so it appears as the string "NaN".
  EXPECT_EQ(entries[10]["value"], "NaN");
  EXPECT_EQ(entries[11]["kind"], "link");
  // Key order is visible in the text itself.
  EXPECT_LT(text.find("\"key\": 2000"), text.find("\"key\": 999"));

  // Cutting the last three bytes damages the file, and the dump of a damaged or absent file is an
  // empty string.
  std::vector<uint8_t> bytes = readAll(file);
  ASSERT_GT(bytes.size(), 3u);
  bytes.erase(bytes.end() - 3, bytes.end());
  writeAll(file, bytes);
  EXPECT_EQ(host::dumpSerFileJson(file), "");
  EXPECT_EQ(host::dumpSerFileJson(prefsFile("absent.dat")), "");
}

}  // namespace
