// Loading the module's res/ folder: string table and descriptions.
//
// Index
//   1. Small helpers: file reading, messages
//   2. Parameters: one JSON parameter -> DescParam
//   3. Descriptions: files, includes (depth first, cycle-checked)
//   4. Strings, the entry point, lookups
//
// Parsed files are kept for the life of the process (files/filecache.h): a
// host that loads the module again, as the tool fuzz target does for every
// input, parses only the files that changed since.
//
// The loader is strict on purpose: a typo in a key ("defualt"), a default
// outside the parameter's value set or a duplicate ID fails the whole load
// with the file and the parameter named, instead of giving the tools a
// silently different panel.
#include "files/resources.h"

#include "files/filecache.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace host {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// ===== 1. Small helpers =====================================================

/// Thrown inside the loader only; loadResources turns it into its answer.
struct LoadError {
  // The text that loadResources hands back through its error pointer.
  std::string message;
};

// Every check in the loader ends here. LoadError does not derive from std::exception, so
// loadResources can catch these messages apart from library exceptions, which it prefixes with
// "resources: ".
[[noreturn]] void fail(const std::string& message) { throw LoadError{message}; }

json readJsonFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) fail("cannot read " + file.string());
  std::stringstream buffer;
  buffer << in.rdbuf();
  // Parsing without exceptions gives a discarded value for malformed JSON, so a syntax error
  // becomes one message naming the file, not a parser exception.
  json j = json::parse(buffer.str(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) fail(file.string() + ": not valid JSON");
  return j;
}

// nlohmann keeps non-negative integers as unsigned and negative ones as signed, so each kind is
// range-checked in its own width. Floats (even 3.0), strings and any other kind answer false,
// which callers rely on before calling get<int64_t>().
bool fitsInt32(const json& v) {
  if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX);
  if (v.is_number_integer()) {
    int64_t n = v.get<int64_t>();
    return n >= INT32_MIN && n <= INT32_MAX;
  }
  return false;
}

/// A decimal int32 written as a string ("10000", "-3"), nothing else.
bool parseIntKey(const std::string& s, int32_t& out) {
  // At most 11 characters ("-2147483648") keeps the int64 accumulator far from overflow; the int32
  // range is checked after the sign is applied. "+1", " 2" and a lone "-" are refused, while
  // leading zeros pass ("007" reads as 7).
  if (s.empty() || s.size() > 11) return false;
  size_t i = (s[0] == '-') ? 1 : 0;
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  // Example: "-2147483648" accumulates 2147483648, becomes INT32_MIN here and passes the range
  // check.
  if (s[0] == '-') v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// Shared by the strings cache and the descriptions cache; resourceCacheStats returns a copy.
FileCacheStats g_resourceCacheStats;

// ===== 2. Parameters ========================================================

const std::set<std::string> kTypes = {"bool",  "int",    "long",         "real",     "vector",
                                      "text",  "link",   "group",        "button",   "bitmapbutton",
                                      "separator"};
// The whole set of keys a parameter object may have. "comment" is accepted and never read.
const std::set<std::string> kParamFields = {"id",  "type", "name", "group", "default", "min",
                                            "max", "step", "unit", "cycle", "hide",    "comment"};

/// Types whose parameters carry no value of their own.
bool isValueless(const std::string& type) {
  // Checked before defaultValue is called, so a "default" on these types is refused early.
  return type == "link" || type == "group" || type == "button" || type == "bitmapbutton" ||
         type == "separator";
}

// Integers and floats both pass and come back as double. `field` only names the key in the
// message, so each vector component is reported as "default".
double numberOf(const json& v, const std::string& where, const char* field) {
  if (!v.is_number()) fail(where + ": \"" + field + "\" must be a number");
  double d = v.get<double>();
  if (!std::isfinite(d)) fail(where + ": \"" + field + "\" must be finite");
  return d;
}

// Returns the Value alternative for the type: bool, int32_t, double, HVec3 or std::string. "long"
// has already been turned into "int", and the valueless types fall through to the final fail.
Value defaultValue(const std::string& type, const json& v, const std::string& where) {
  if (type == "bool") {
    if (v.is_boolean()) return v.get<bool>();
    fail(where + ": a bool default must be true or false");
  }
  if (type == "int") {
    if (!fitsInt32(v)) fail(where + ": an int default must be a whole number in 32 bits");
    return static_cast<int32_t>(v.get<int64_t>());
  }
  if (type == "real") return numberOf(v, where, "default");
  if (type == "vector") {
    if (!v.is_array() || v.size() != 3) fail(where + ": a vector default must be [x, y, z]");
    return HVec3{numberOf(v[0], where, "default"), numberOf(v[1], where, "default"),
                 numberOf(v[2], where, "default")};
  }
  if (type == "text") {
    if (v.is_string()) return v.get<std::string>();
    fail(where + ": a text default must be a string");
  }
  fail(where + ": a parameter of type " + type + " has no default");
}

// Checks run in a fixed order: first the id, so that every later message can name the parameter,
// then unknown keys, then the type. A broken entry reports the first of these problems that it
// meets.
DescParam parseParam(const json& p, const std::string& file) {
  if (!p.is_object()) fail(file + ": every entry of \"params\" must be an object");
  if (!p.contains("id") || !fitsInt32(p["id"])) fail(file + ": a parameter without a whole-number \"id\"");
  DescParam out;
  out.id = static_cast<int32_t>(p["id"].get<int64_t>());
  const std::string where = file + ", parameter " + std::to_string(out.id);

  for (const auto& [key, value] : p.items())
    if (!kParamFields.count(key)) fail(where + ": unknown field \"" + key + "\"");

  if (!p.contains("type") || !p["type"].is_string()) fail(where + ": \"type\" missing");
  std::string type = p["type"].get<std::string>();
  if (!kTypes.count(type)) fail(where + ": unknown type \"" + type + "\"");
  // The type is folded before anything else reads it. Ranges, cycles and the default then follow
  // the int rules, and the stored Type is "int".
  if (type == "long") type = "int";  // the host keeps 32-bit integers only

  Container& c = out.settings;
  c.set(desckey::Type, type);
  if (p.contains("name")) {
    if (!p["name"].is_string()) fail(where + ": \"name\" must be a string");
    c.set(desckey::Name, p["name"].get<std::string>());
  }
  if (p.contains("group")) {
    if (!fitsInt32(p["group"])) fail(where + ": \"group\" must be a parameter ID");
    c.set(desckey::Group, static_cast<int32_t>(p["group"].get<int64_t>()));
  }
  if (p.contains("hide")) {
    if (!p["hide"].is_boolean()) fail(where + ": \"hide\" must be true or false");
    c.set(desckey::Hide, p["hide"].get<bool>());
  }
  if (p.contains("unit")) {
    if (!p["unit"].is_string()) fail(where + ": \"unit\" must be a string");
    c.set(desckey::Unit, p["unit"].get<std::string>());
  }

  // Only number-like types take min, max and step; the loop below refuses these keys on any other
  // type.
  const bool ranged = type == "int" || type == "real" || type == "vector";
  std::optional<double> lo, hi;
  for (const char* field : {"min", "max", "step"}) {
    if (!p.contains(field)) continue;
    if (!ranged) fail(where + ": a parameter of type " + type + " has no \"" + field + "\"");
    double d = numberOf(p[field], where, field);
    // The second letter tells the three names apart: 'i' for min, 'a' for max, and anything else
    // (the 't' of "step") for step.
    int32_t key = field[1] == 'i' ? desckey::Min : field[1] == 'a' ? desckey::Max : desckey::Step;
    c.set(key, d);
    if (key == desckey::Min) lo = d;
    if (key == desckey::Max) hi = d;
  }
  // Runs only when both bounds are given; equal bounds pass.
  if (lo && hi && *lo > *hi) fail(where + ": \"min\" is above \"max\"");

  // Collects the cycle's values so that the default can be checked against them after the loop.
  std::vector<int32_t> cycleValues;
  if (p.contains("cycle")) {
    if (type != "int") fail(where + ": only int parameters have a \"cycle\"");
    const json& cy = p["cycle"];
    // Labels go into a separate container held by shared_ptr, with each label stored under its
    // numeric value.
    if (!cy.is_object() || cy.empty()) fail(where + ": \"cycle\" must be a non-empty object");
    auto nested = std::make_shared<Container>();
    for (const auto& [key, label] : cy.items()) {
      int32_t v = 0;
      if (!parseIntKey(key, v)) fail(where + ": cycle value \"" + key + "\" is not a number");
      if (!label.is_string()) fail(where + ": the label of cycle value " + key + " must be a string");
      nested->set(v, label.get<std::string>());
      cycleValues.push_back(v);
    }
    c.set(desckey::Cycle, nested);
  }

  // Only int and real defaults are compared with min and max; a vector default is stored without a
  // range check. Example: "min": 10 with "default": 5 fails here.
  if (p.contains("default")) {
    if (isValueless(type)) fail(where + ": a parameter of type " + type + " has no default");
    Value v = defaultValue(type, p["default"], where);
    // Cycle membership is tested before the range, so an int default that misses both is reported
    // as not being a cycle value.
    if (const int32_t* i = std::get_if<int32_t>(&v)) {
      if (!cycleValues.empty() &&
          std::find(cycleValues.begin(), cycleValues.end(), *i) == cycleValues.end())
        fail(where + ": default " + std::to_string(*i) + " is not one of its cycle values");
      if ((lo && *i < *lo) || (hi && *i > *hi)) fail(where + ": default outside [min, max]");
    }
    if (const double* d = std::get_if<double>(&v)) {
      if ((lo && *d < *lo) || (hi && *d > *hi)) fail(where + ": default outside [min, max]");
    }
    // The default is stored only after every check on it has passed.
    c.set(desckey::Default, std::move(v));
  }
  return out;
}

// ===== 3. Descriptions ======================================================

struct RawDescription {
  // Key of the description in Resources::descriptions; loadDescriptions refuses the same symbol in
  // two files.
  std::string symbol;
  std::string file;  ///< for messages
  // Names as written. IncludeResolver looks them up later, by symbol or by file stem.
  std::vector<std::string> includes;
  // Only this file's own parameters, each ID once; the parameters of included descriptions are
  // merged in later by IncludeResolver.
  std::vector<DescParam> params;
};

// Checks one file on its own and never looks up its includes. A file therefore parses the same
// whatever else is in the folder, which lets the cache key it by the file alone.
RawDescription parseDescription(const fs::path& path) {
  const std::string file = "descriptions/" + path.filename().string();
  json j = readJsonFile(path);
  if (!j.is_object()) fail(file + ": the top level must be an object");
  for (const auto& [key, value] : j.items())
    if (key != "symbol" && key != "include" && key != "params" && key != "comment")
      fail(file + ": unknown field \"" + key + "\"");
  if (!j.contains("symbol") || !j["symbol"].is_string() || j["symbol"].get<std::string>().empty())
    fail(file + ": no \"symbol\"");

  RawDescription d;
  d.symbol = j["symbol"].get<std::string>();
  d.file = file;
  if (j.contains("include")) {
    if (!j["include"].is_array()) fail(file + ": \"include\" must be a list of names");
    for (const json& inc : j["include"]) {
      if (!inc.is_string()) fail(file + ": \"include\" must be a list of names");
      d.includes.push_back(inc.get<std::string>());
    }
  }
  if (j.contains("params")) {
    if (!j["params"].is_array()) fail(file + ": \"params\" must be a list");
    // Duplicate IDs are refused only within one file. Across includes, a repeated ID overrides the
    // earlier one through mergeParam.
    std::set<int32_t> seen;
    for (const json& p : j["params"]) {
      DescParam param = parseParam(p, file);
      if (!seen.insert(param.id).second)
        fail(file + ": parameter " + std::to_string(param.id) + " appears twice");
      d.params.push_back(std::move(param));
    }
  }
  return d;
}

/// Adds or replaces (in place) a parameter by ID.
void mergeParam(std::vector<DescParam>& into, const DescParam& p) {
  // The linear search finds the entry that already holds the ID, so an override keeps the position
  // of the first definition.
  for (DescParam& existing : into) {
    if (existing.id == p.id) {
      existing.settings = p.settings.clone();
      return;
    }
  }
  into.push_back({p.id, p.settings.clone()});
}

using RawPtr = std::shared_ptr<const RawDescription>;

// Resolves includes depth first with memoisation. state_ marks each description as not started, in
// progress or done, so an include shared by several descriptions is resolved once. A description
// reached again while it is still in progress is a cycle.
class IncludeResolver {
 public:
  IncludeResolver(const std::vector<RawPtr>& raws, const std::map<std::string, size_t>& byName)
      : raws_(raws), byName_(byName), resolved_(raws.size()), state_(raws.size(), 0) {}

  // Example: A includes B and B includes A. resolve(A) marks A, resolve(B) marks B and reaches A
  // while it is still marked, which fails with "include cycle: A -> B -> A". A description that
  // includes itself fails as "A -> A".
  const std::vector<DescParam>& resolve(size_t index) {
    // Returns a reference into resolved_. That vector is sized once in the constructor and never
    // resized, so the reference stays valid while the loop below recurses.
    if (state_[index] == 2) return resolved_[index];
    if (state_[index] == 1) {
      std::string chain;
      for (size_t i : stack_) chain += raws_[i]->symbol + " -> ";
      fail("include cycle: " + chain + raws_[index]->symbol);
    }
    state_[index] = 1;
    stack_.push_back(index);
    std::vector<DescParam> params;
    for (const std::string& name : raws_[index]->includes) {
      auto it = byName_.find(name);
      if (it == byName_.end())
        fail(raws_[index]->file + ": includes \"" + name + "\", which no description defines");
      // Each include's resolved list merges into a fresh list in include order, and the
      // description's own parameters merge last. A later include, or the description itself,
      // therefore overrides an earlier parameter with the same ID.
      for (const DescParam& p : resolve(it->second)) mergeParam(params, p);
    }
    for (const DescParam& p : raws_[index]->params) mergeParam(params, p);
    stack_.pop_back();
    state_[index] = 2;
    resolved_[index] = std::move(params);
    return resolved_[index];
  }

 private:
  // Held by reference, so the resolver must not outlive the raws and byName of loadDescriptions.
  const std::vector<RawPtr>& raws_;
  const std::map<std::string, size_t>& byName_;
  std::vector<std::vector<DescParam>> resolved_;
  std::vector<int> state_;  ///< 0 not yet, 1 on the stack, 2 done
  std::vector<size_t> stack_;
};

void loadDescriptions(const fs::path& folder, Resources& out) {
  std::error_code ec;
  if (!fs::exists(folder, ec)) return;  // a module may ship strings only
  if (!fs::is_directory(folder, ec)) fail("descriptions is not a folder");

  std::vector<fs::path> files;
  // If listing fails, the iterator built with an error code equals the end and the loop does
  // nothing; ec is checked right after.
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  if (ec) fail("cannot list " + folder.string() + ": " + ec.message());
  // Sorting gives a fixed order whatever the file system lists. For a duplicate symbol, the later
  // file by path is the one reported.
  std::sort(files.begin(), files.end());

  static FileCache<RawDescription> cache(g_resourceCacheStats);
  std::vector<RawPtr> raws;
  std::map<std::string, size_t> bySymbol;
  std::map<std::string, size_t> byName;  // symbols, then file stems
  for (const fs::path& f : files) {
    // The cache key is the path alone (empty extra key). The lambda parses the file only when the
    // cache holds no entry for it.
    RawPtr d = cache.get(f, "", [&] { return std::make_shared<const RawDescription>(parseDescription(f)); });
    // Example: if a.json and b.json both declare symbol "X", b.json fails and names a.json.
    if (bySymbol.count(d->symbol))
      fail(d->file + ": symbol \"" + d->symbol + "\" is already defined by " +
           raws[bySymbol[d->symbol]]->file);
    bySymbol[d->symbol] = raws.size();
    raws.push_back(std::move(d));
  }
  // The same parsed files as the last successful load: the same resolved
  // descriptions. They are only read from and copied (cloned) out of the
  // host's resources, so sharing their nested containers is safe.
  static std::mutex lastMutex;
  static std::vector<RawPtr> lastRaws;
  static decltype(Resources::descriptions) lastResolved;
  {
    std::lock_guard<std::mutex> lock(lastMutex);
    // Compares shared_ptr identity element by element, not contents. This holds only when the
    // cache returned the very same parsed objects in the same order. An empty folder never takes
    // this path.
    if (!raws.empty() && raws == lastRaws) {
      out.descriptions = lastResolved;
      return;
    }
  }

  // byName starts as a copy of bySymbol, and emplace never overwrites. Where a stem equals another
  // file's symbol, the symbol wins.
  byName = bySymbol;
  for (size_t i = 0; i < files.size(); ++i) byName.emplace(files[i].stem().string(), i);

  IncludeResolver resolver(raws, byName);
  // Every description is resolved, including ones that nothing includes, so a cycle or unknown
  // include anywhere fails the whole load.
  for (size_t i = 0; i < raws.size(); ++i) out.descriptions[raws[i]->symbol] = resolver.resolve(i);
  std::lock_guard<std::mutex> lock(lastMutex);
  // Published only after every resolve has succeeded, so a failed load never becomes the result
  // reused above.
  lastRaws = raws;
  lastResolved = out.descriptions;
}

// ===== 4. Strings and the entry point =======================================

using StringTable = decltype(Resources::strings);

// Keys must be decimal IDs read by parseIntKey. An empty object gives an empty table, which is
// accepted.
StringTable parseStrings(const fs::path& file) {
  json j = readJsonFile(file);
  if (!j.is_object()) fail("strings.json: the top level must be an object of \"id\": \"text\"");
  StringTable out;
  for (const auto& [key, value] : j.items()) {
    int32_t id = 0;
    if (!parseIntKey(key, id)) fail("strings.json: \"" + key + "\" is not a string ID");
    if (!value.is_string()) fail("strings.json: the text of " + key + " is not a string");
    out[id] = value.get<std::string>();
  }
  return out;
}

// Unlike descriptions/, strings.json is required. The table is copied out of the cache entry into
// out.strings.
void loadStrings(const fs::path& file, Resources& out) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) fail("strings.json is missing");
  static FileCache<StringTable> cache(g_resourceCacheStats);
  out.strings = *cache.get(file, "", [&] { return std::make_shared<const StringTable>(parseStrings(file)); });
}

}  // namespace

bool loadResources(const std::string& resFolderFs, Resources& out, std::string* error) {
  // Cleared first, and everything is loaded into `loaded` and moved into out only on success.
  // After any failure out is empty, never half-filled.
  out = Resources{};
  Resources loaded;
  try {
    std::error_code ec;
    if (!fs::is_directory(resFolderFs, ec)) fail("resource folder " + resFolderFs + " is missing");
    // Strings load before descriptions, so a missing or broken string table is reported before any
    // description problem.
    loadStrings(fs::path(resFolderFs) / "strings.json", loaded);
    loadDescriptions(fs::path(resFolderFs) / "descriptions", loaded);
  } catch (const LoadError& e) {
    if (error) *error = e.message;
    return false;
  } catch (const std::exception& e) {  // a JSON value of an unexpected kind
    if (error) *error = std::string("resources: ") + e.what();
    return false;
  }
  // The loaded flag is set only here, on success.
  loaded.loaded = true;
  out = std::move(loaded);
  return true;
}

FileCacheStats resourceCacheStats() { return g_resourceCacheStats; }

// Looks only at state().resources, so it finds descriptions after they have been loaded into the
// host state.
const std::vector<DescParam>* findDescription(const std::string& symbol) {
  const Resources& r = state().resources;
  auto it = r.descriptions.find(symbol);
  if (it != r.descriptions.end()) return &it->second;
  // Description names are file names to the host: a name that differs only
  // in case finds the same resource (noted in the call log).
  const auto folded = [](const std::string& s) {
    std::string out = s;
    // The cast to unsigned char keeps bytes above 127 (UTF-8) from reaching tolower as negative
    // values.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  const std::string wanted = folded(symbol);
  // Falls back to the first name in map order whose folded form matches; for example "mvcube"
  // finds "MVcube".
  for (const auto& [name, params] : r.descriptions) {
    if (folded(name) != wanted) continue;
    record("description \"" + symbol + "\" read as \"" + name + "\"");
    // Points into state().resources.descriptions and stays valid until those resources are
    // replaced.
    return &params;
  }
  return nullptr;
}

// Parameters without a Default key (groups, buttons, links) add nothing. Each default is passed
// through cloneValue before being stored under the parameter's ID.
void appendDescriptionDefaults(const std::vector<DescParam>& params, Container& out) {
  for (const DescParam& p : params)
    if (const Value* v = p.settings.find(desckey::Default)) out.set(p.id, cloneValue(*v));
}

}  // namespace host
