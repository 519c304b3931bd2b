// Reading runner sessions: the words of each line checked against the
// session language, before anything runs.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "host/events.h"
#include "hostapi/ids.h"
#include "session.h"
#include "session_internal.h"

namespace mvrun {

using namespace detail;

namespace {

// Stream extraction splits on any run of whitespace and drops leading and trailing blanks, so a
// blank line gives no words and parseSession skips it. No word it yields is ever empty.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

}  // namespace

namespace detail {

// The empty word is refused first: strtod would stop at its start, which is also its end, and it
// would pass as 0. The end pointer must reach the word's end, so "1.5x" is refused, and isfinite
// refuses "inf", "nan" and an overflow such as "1e999".
bool toNumber(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(v);
}

// Goes through toNumber, so "1e3" reads as 1000 and "2.0" as 2, while "2.5" fails the floor test.
// The bounds are int32's own, inclusive, so the cast is always in range. "3e9" (3000000000) is
// refused.
bool toInt(const std::string& s, int32_t& v) {
  double d = 0;
  if (!toNumber(s, d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) return false;
  v = static_cast<int32_t>(d);
  return true;
}

}  // namespace detail

namespace {

/// Reads a point at words[i] (one word "@X,Y,Z" or two numbers); advances i.
Point readPoint(const std::vector<std::string>& w, size_t& i, const char* what) {
  Point p;
  if (i >= w.size()) throw LineError{std::string("missing ") + what};
  // Words come from split and are never empty, so [0] is a real character.
  if (w[i][0] == '@') {
    std::string rest = w[i].substr(1);
    std::vector<std::string> parts;
    std::stringstream ss(rest);
    std::string part;
    while (std::getline(ss, part, ',')) parts.push_back(part);
    // An empty part, as in "@1,,2", fails toNumber like any other word that is not a number.
    if (parts.size() != 3 || !toNumber(parts[0], p.x) || !toNumber(parts[1], p.y) || !toNumber(parts[2], p.z))
      throw LineError{std::string("a world point is @X,Y,Z, got ") + w[i]};
    p.world = true;
    ++i;
    return p;
  }
  // Both pixel numbers must be present: a lone X at the end of the line fails the i + 1 test.
  if (i + 1 >= w.size() || !toNumber(w[i], p.x) || !toNumber(w[i + 1], p.y))
    throw LineError{std::string(what) + " must be pixels X Y or a world point @X,Y,Z"};
  i += 2;
  return p;
}

// Whatever is left after a command's last expected word refuses the line.
void requireEnd(const std::vector<std::string>& w, size_t i) {
  if (i < w.size()) throw LineError{"unexpected '" + w[i] + "'"};
}

}  // namespace

namespace detail {

HVec3 readVec(const std::vector<std::string>& w, size_t& i, const std::string& what) {
  HVec3 v{};
  // The bound is tested before any word is read, so a short line throws instead of indexing past
  // the end.
  if (i + 3 > w.size() || !toNumber(w[i], v.x) || !toNumber(w[i + 1], v.y) || !toNumber(w[i + 2], v.z))
    throw LineError{what + " needs three numbers"};
  i += 3;
  return v;
}

// Function-local statics, built once on the first call and shared by the parser and the executor.
// A view word not in this map refuses the line.
const std::map<std::string, int32_t>& viewKinds() {
  static const std::map<std::string, int32_t> kinds = {{"perspective", 0}, {"left", 2}, {"right", 3},
                                                       {"front", 4},       {"back", 5}, {"top", 6},
                                                       {"bottom", 7}};
  return kinds;
}

const std::map<std::string, host::selections::Elements>& elementKinds() {
  using host::selections::Elements;
  static const std::map<std::string, Elements> kinds = {
      {"points", Elements::Points}, {"edges", Elements::Edges}, {"polygons", Elements::Polygons}};
  return kinds;
}

const std::map<std::string, int32_t>& editModes() {
  static const std::map<std::string, int32_t> modes = {{"objects", host::selections::ModeObjects},
                                                       {"points", host::selections::ModePoints},
                                                       {"edges", host::selections::ModeEdges},
                                                       {"polygons", host::selections::ModePolygons}};
  return modes;
}

/// "I,J,..." of element indices (whole numbers from 0).
std::vector<int32_t> readIndexList(const std::string& text) {
  std::vector<int32_t> out;
  std::stringstream ss(text);
  std::string part;
  while (std::getline(ss, part, ',')) {
    int32_t v = 0;
    // Each comma-separated part must be a whole number from 0. "1,,2" and "," fail here because
    // their empty parts are not numbers; only an empty text reaches the empty-list check.
    if (!toInt(part, v) || v < 0) throw LineError{"an index list is I,J,... of whole numbers from 0, got " + text};
    out.push_back(v);
  }
  if (out.empty()) throw LineError{"an empty index list"};
  return out;
}

/// "X,Y,Z" of finite numbers.
bool readTriple(const std::string& text, HVec3& v) {
  std::vector<std::string> parts;
  std::stringstream ss(text);
  std::string part;
  while (std::getline(ss, part, ',')) parts.push_back(part);
  // Needs exactly three parts, each a finite number; v may be partly written when the answer is
  // false.
  return parts.size() == 3 && toNumber(parts[0], v.x) && toNumber(parts[1], v.y) && toNumber(parts[2], v.z);
}

}  // namespace detail

namespace {

/// The words of `scene add` that start a part of their own.
bool isSceneKeyword(const std::string& w) {
  // Ends a point or polygon list: the list runs until one of these words or the end of the line.
  return w == "name" || w == "at" || w == "size" || w == "select" || w == "points" || w == "polygons";
}

}  // namespace

namespace detail {

/// `points X,Y,Z ...` at words[i] (i at the keyword); advances i past the list.
std::vector<HVec3> readPointList(const std::vector<std::string>& w, size_t& i) {
  std::vector<HVec3> out;
  // Starts one past the keyword and stops at the next keyword, leaving i on it so that the
  // caller's loop reads that part next. In "points 0,0,0 1,0,0 name A", i stops at "name" with two
  // points read.
  for (++i; i < w.size() && !isSceneKeyword(w[i]); ++i) {
    HVec3 p{};
    if (!readTriple(w[i], p)) throw LineError{"a point is X,Y,Z of finite numbers, got " + w[i]};
    out.push_back(p);
  }
  if (out.empty()) throw LineError{"points needs at least one point X,Y,Z"};
  return out;
}

/// `polygons A,B,C[,D] ...` at words[i]; each polygon three or four
/// different corners among `pointCount` points.
std::vector<HPolygon> readPolygonList(const std::vector<std::string>& w, size_t& i, size_t pointCount) {
  std::vector<HPolygon> out;
  for (++i; i < w.size() && !isSceneKeyword(w[i]); ++i) {
    const std::vector<int32_t> corners = readIndexList(w[i]);
    if (corners.size() < 3 || corners.size() > 4)
      throw LineError{"a polygon is A,B,C or A,B,C,D, got " + w[i]};
    for (size_t k = 0; k < corners.size(); ++k) {
      // readIndexList allows no negative index, so the cast to size_t keeps the value.
      if (static_cast<size_t>(corners[k]) >= pointCount)
        throw LineError{"polygon " + w[i] + " names point " + std::to_string(corners[k]) + " of " +
                        std::to_string(pointCount)};
      // At most four corners, so comparing each one with those before it is enough to find a
      // repeat.
      for (size_t m = 0; m < k; ++m)
        if (corners[m] == corners[k]) throw LineError{"polygon " + w[i] + " repeats a corner"};
    }
    // A triangle repeats its third corner, as the host stores it.
    out.push_back({corners[0], corners[1], corners[2], corners.size() == 4 ? corners[3] : corners[2]});
  }
  if (out.empty()) throw LineError{"polygons needs at least one polygon A,B,C[,D]"};
  return out;
}

// kind is the word after `scene add`. Size 2 0 2 passes for a plane but is refused for a cube.
void checkSize(const std::string& kind, HVec3 v) {
  // An object of no extent cannot be seen or picked; a plane has no
  // thickness, so its Y is not used.
  if (kind == "plane" && (v.x <= 0 || v.z <= 0 || v.y < 0))
    throw LineError{"a plane's size needs X and Z greater than 0 and Y not negative"};
  if (kind != "plane" && (v.x <= 0 || v.y <= 0 || v.z <= 0)) throw LineError{"size needs three numbers greater than 0"};
}

const std::map<std::string, int32_t>& mouseButtons() {
  static const std::map<std::string, int32_t> buttons = {
      {"left", host::MouseLeft}, {"right", host::MouseRight}, {"middle", host::MouseMiddle}};
  return buttons;
}

}  // namespace detail

namespace {

/// Throws LineError when a word holds a NUL byte. No name may hold one (an
/// object's, a layer's, a tag type's, a file's): the module and the system
/// read a name as text up to its first NUL, so it would name something
/// other than what the session says. Nor may any other word.
void refuseNul(const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    if (w.find('\0') == std::string::npos) continue;
    std::string shown;
    // The NUL is shown as the two characters \0, so the message prints what the word holds.
    for (const char ch : w) shown += ch == '\0' ? std::string("\\0") : std::string(1, ch);
    throw LineError{"'" + shown + "' holds a NUL byte, which no name or other word may hold"};
  }
}

/// Checks one command's words; throws LineError with what is wrong.
void check(Command& c) {
  // Throws at the first fault. Point commands also fill c.points, and drag fills c.steps, for the
  // executor.
  const auto& w = c.words;
  size_t i = 0;
  const std::string& n = c.name;
  if (n == "view") {
    if (w.empty() || !viewKinds().count(w[0])) throw LineError{"view needs perspective|top|front|right|left|back|bottom"};
    i = 1;
    while (i < w.size()) {
      if (w[i] == "size") {
        int32_t a = 0, b = 0;
        // i + 2 must still be a word, so both numbers are present before they are read.
        if (i + 2 >= w.size() || !toInt(w[i + 1], a) || !toInt(w[i + 2], b) || a < 1 || b < 1 || a > 8192 || b > 8192)
          throw LineError{"view size needs two whole numbers from 1 to 8192"};
        i += 3;
      } else if (w[i] == "camera" || w[i] == "target") {
        ++i;
        // w[i - 1] is "camera" or "target", so the message names the part that is short.
        readVec(w, i, "view " + w[i - 1]);
      } else {
        throw LineError{"unexpected '" + w[i] + "' in view"};
      }
    }
  } else if (n == "scene") {
    if (w.size() < 2 || w[0] != "add") throw LineError{"scene needs: add cube|plane|polygon ..."};
    if (w[1] != "cube" && w[1] != "plane" && w[1] != "polygon") throw LineError{"unknown object kind '" + w[1] + "'"};
    i = 2;
    // points holds the count of given points (0 when none). meshPolygons starts as the box, the
    // mesh a polygon object has without points.
    size_t points = 0;
    bool sized = false, polygons = false;
    std::string name;
    std::vector<HPolygon> meshPolygons = boxPolygons();
    std::vector<std::pair<host::selections::Elements, std::vector<int32_t>>> selections;
    while (i < w.size()) {
      if (w[i] == "points" || w[i] == "polygons") {
        if (w[1] != "polygon") throw LineError{"only polygon objects take points and polygons"};
        if (w[i] == "points") {
          if (points) throw LineError{"points given twice"};
          points = readPointList(w, i).size();
          // Given points replace the box, so with no polygons list the mesh has none, and any
          // polygon or edge selection is refused below.
          meshPolygons.clear();
        } else {
          if (!points) throw LineError{"polygons need the points before them"};
          if (polygons) throw LineError{"polygons given twice"};
          meshPolygons = readPolygonList(w, i, points);
          polygons = true;
        }
        if (sized) throw LineError{"a polygon object takes either size or points"};
      } else if (w[i] == "name") {
        if (i + 1 >= w.size()) throw LineError{"name needs a value"};
        name = w[i + 1];
        i += 2;
      } else if (w[i] == "at" || w[i] == "size") {
        const bool isSize = w[i] == "size";
        if (isSize) {
          if (points) throw LineError{"a polygon object takes either size or points"};
          sized = true;
        }
        ++i;
        const HVec3 v = readVec(w, i, w[i - 1]);
        if (isSize) checkSize(w[1], v);
      } else if (w[i] == "select") {
        if (w[1] != "polygon") throw LineError{"only polygon objects have element selections"};
        if (i + 2 >= w.size() || !elementKinds().count(w[i + 1]))
          throw LineError{"select needs points|edges|polygons and a list I,J,..."};
        // Kept until the loop ends, because the points and polygons a selection names may come
        // after it on the line.
        selections.emplace_back(elementKinds().at(w[i + 1]), readIndexList(w[i + 2]));
        i += 3;
      } else {
        throw LineError{"unexpected '" + w[i] + "' in scene add"};
      }
    }
    // The selections name elements of the mesh the line makes: the given
    // points and polygons, or the box.
    const std::string owner = name.empty() ? "the polygon object" : "'" + name + "'";
    for (const auto& [which, indices] : selections)
      checkElements(which, indices, points ? points : boxPoints({}).size(), meshPolygons, owner);
  } else if (n == "tool") {
    if (w.size() != 1) throw LineError{"tool needs a name or a plug-in ID"};
  } else if (n == "set") {
    int32_t id = 0;
    if (w.size() < 2) throw LineError{"set needs ID VALUE"};
    // toInt short-circuits: "set 1000 5" passes on its first word, "set Cube 1000 5" on its
    // second, and "set Cube x 5" is refused.
    if (!toInt(w[0], id) && (w.size() != 3 || !toInt(w[1], id)))
      throw LineError{"set needs ID VALUE or OBJECT-NAME ID VALUE"};
  } else if (n == "command") {
    int32_t id = 0;
    if (w.size() != 1 || !toInt(w[0], id)) throw LineError{"command needs one numeric ID"};
  } else if (n == "hover" || n == "dclick") {
    c.points.push_back(readPoint(w, i, "the point"));
    requireEnd(w, i);
  } else if (n == "click" || n == "press") {
    c.points.push_back(readPoint(w, i, "the point"));
    // The button word is optional; any other word after the point refuses the line.
    if (i < w.size() && mouseButtons().count(w[i])) ++i;
    else if (i < w.size()) throw LineError{n + " takes a point and then left, right or middle, got '" + w[i] + "'"};
    requireEnd(w, i);
  } else if (n == "drag") {
    c.points.push_back(readPoint(w, i, "the start point"));
    c.points.push_back(readPoint(w, i, "the end point"));
    if (i < w.size()) {
      int32_t steps = 0;
      // Steps must be both present and from 1 to 10000; any other word after the end point refuses
      // the line.
      if (w[i] != "steps" || i + 1 >= w.size() || !toInt(w[i + 1], steps) || steps < 1 || steps > 10000)
        throw LineError{"drag takes 'steps N' with N from 1 to 10000"};
      c.steps = steps;
      i += 2;
    }
    requireEnd(w, i);
  } else if (n == "qualifier") {
    static const std::set<std::string> names = {"none", "combine", "anglesnap", "height"};
    int32_t bits = 0;
    // One word: a qualifier name or any whole number in int32 range.
    if (w.size() != 1 || (!names.count(w[0]) && !toInt(w[0], bits)))
      throw LineError{"qualifier needs none|combine|anglesnap|height or a number"};
  } else if (n == "key") {
    int32_t code = 0;
    if (w.size() != 1 || (w[0] != "cancel" && !toInt(w[0], code))) throw LineError{"key needs cancel or a key code"};
  } else if (n == "dialog") {
    int32_t id = 0;
    // "dialog press 5 x" has three words, so it falls to the other form, where "press" is not a
    // number and the line is refused.
    if (w.size() == 2 && w[0] == "press") {
      if (!toInt(w[1], id)) throw LineError{"dialog press needs a numeric gadget ID"};
    } else if (w.size() < 2 || !toInt(w[0], id)) {
      throw LineError{"dialog needs FIELD-ID VALUE or press BUTTON-ID"};
    }
  } else if (n == "select") {
    // "select mode points" is tested here first, so it never reaches the element form below.
    if (w.size() == 2 && w[0] == "mode") {
      int32_t mode = 0;
      if (!editModes().count(w[1]) && !toInt(w[1], mode))
        throw LineError{"select mode needs objects|points|edges|polygons or a number"};
    } else if (w.size() == 3 && elementKinds().count(w[0])) {
      // Only the list's form is checked; no mesh is known at parse time.
      readIndexList(w[2]);
    } else if (w.size() == 2 && w[0] == "add") {
      // another active object beside those already active
    } else if (w.size() != 1) {
      throw LineError{"select needs NAME|none, add NAME, mode MODE, or points|edges|polygons NAME I,J,..."};
    }
  } else if (n == "undo" || n == "redo") {
    // Undo and redo take no words.
    requireEnd(w, 0);
  } else if (n == "dump") {
    if (w.size() == 2 && (w[0] == "panel" || w[0] == "draw")) return;
    if (w.size() != 1) throw LineError{"dump needs FILE, panel FILE or draw FILE"};
  } else if (n == "render") {
    if (w.size() != 1) throw LineError{"render needs one file name"};
  } else if (n == "move") {
    // With "by" the vector starts at the third word: "move A by 1 2 3" has five words, "move A 1 2
    // 3" four.
    i = (w.size() >= 2 && w[1] == "by") ? 2 : 1;
    if (w.size() != i + 3) throw LineError{"move needs NAME X Y Z or NAME by X Y Z"};
    readVec(w, i, "move");
  } else if (n == "rotate") {
    if (w.size() != 4) throw LineError{"rotate needs NAME H P B (degrees)"};
    i = 1;
    readVec(w, i, "rotate");
  } else if (n == "scale") {
    if (w.size() != 4) throw LineError{"scale needs NAME X Y Z"};
    i = 1;
    const HVec3 s = readVec(w, i, "scale");
    // A zero scale factor on any axis is refused.
    if (s.x == 0 || s.y == 0 || s.z == 0) throw LineError{"scale needs three numbers other than 0"};
  } else if (n == "parent") {
    if (!((w.size() == 3 && w[1] == "under") || (w.size() == 2 && w[1] == "top")))
      throw LineError{"parent needs NAME under OTHER or NAME top"};
  } else if (n == "tag") {
    int32_t id = 0;
    // `tag add` needs exactly three words; `tag set` needs at least five, with its fourth a whole
    // number.
    if (w.size() == 3 && w[0] == "add") return;
    if (w.size() < 5 || w[0] != "set" || !toInt(w[3], id))
      throw LineError{"tag needs add NAME TYPE or set NAME TYPE ID VALUE"};
  } else if (n == "layer") {
    if (w.size() != 2) throw LineError{"layer needs NAME LAYER or NAME none"};
  } else if (n == "message") {
    int32_t type = 0;
    if (w.size() != 1 || !toInt(w[0], type)) throw LineError{"message needs one numeric message type"};
    // The type equal to hostapi::MsgCommand is refused here; the line must use `command ID`
    // instead.
    if (type == hostapi::MsgCommand) throw LineError{"message 18 names a button: use command ID"};
  } else {
    throw LineError{"unknown command '" + n + "'"};
  }
}

}  // namespace

namespace detail {

std::string joinFrom(const std::vector<std::string>& w, size_t from) {
  std::string s;
  // A `from` at or past the end gives "".
  for (size_t i = from; i < w.size(); ++i) s += (i > from ? " " : "") + w[i];
  return s;
}

std::string fail(int line, const std::string& message) { return "line " + std::to_string(line) + ": " + message; }

}  // namespace detail

// Stops at the first refused line and clears the commands, so a result holds either the whole
// session or an error only.
ParseResult parseSession(const std::string& text) {
  ParseResult r;
  // Editors that save UTF-8 with a byte-order mark put it before the first
  // command; it is no part of the session.
  const std::string bom = "\xEF\xBB\xBF";
  // The mark is dropped only at the very start of the text; compare is safe on a text shorter than
  // the mark.
  std::istringstream in(text.compare(0, bom.size(), bom) == 0 ? text.substr(bom.size()) : text);
  std::string raw;
  int line = 0;
  // A '\r' left by CRLF line ends is whitespace to split, so it never becomes part of a word. The
  // count starts at 1 and includes blank and comment lines, so messages name lines as an editor
  // shows them.
  while (std::getline(in, raw)) {
    ++line;
    // A comment starts with a '#' at the start of the line or after a
    // blank, so names that contain one ("Cube#") stay whole.
    for (size_t hash = raw.find('#'); hash != std::string::npos; hash = raw.find('#', hash + 1)) {
      if (hash == 0 || std::isspace(static_cast<unsigned char>(raw[hash - 1]))) {
        raw.erase(hash);
        break;
      }
    }
    std::vector<std::string> words = split(raw);
    if (words.empty()) continue;
    Command c;
    c.line = line;
    c.name = words[0];
    // The first word names the command; c.words holds only the words after it.
    c.words.assign(words.begin() + 1, words.end());
    try {
      // Every word, the command's name included, is checked for NUL before the command's own
      // checks.
      refuseNul(words);
      check(c);
    } catch (const LineError& e) {
      r.error = fail(line, e.message);
      r.commands.clear();
      return r;
    }
    r.commands.push_back(std::move(c));
  }
  return r;
}

}  // namespace mvrun
