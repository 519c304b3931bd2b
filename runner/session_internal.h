// What the runner's parser, executor and run driver share: reading the words
// of a line, the keyword tables, the box and element checks of meshes, and
// the message of a refused line. Not part of the runner's interface
// (session.h).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/selections.h"
#include "hostapi/abi.h"
#include "session.h"

namespace mvrun::detail {

/// Why a line cannot be done as it stands.
struct LineError {
  std::string message;
};

/// A finite number, the whole word.
bool toNumber(const std::string& s, double& v);
/// A whole number in int32 range, the whole word.
bool toInt(const std::string& s, int32_t& v);
/// Three numbers at words[i]; advances i. Throws LineError naming `what`.
HVec3 readVec(const std::vector<std::string>& w, size_t& i, const std::string& what);
/// "X,Y,Z" of finite numbers.
bool readTriple(const std::string& text, HVec3& v);
/// "I,J,..." of element indices; throws LineError.
std::vector<int32_t> readIndexList(const std::string& text);
/// `points X,Y,Z ...` at words[i] (i at the keyword); advances i.
std::vector<HVec3> readPointList(const std::vector<std::string>& w, size_t& i);
/// `polygons A,B,C[,D] ...` at words[i] among `pointCount` points; advances i.
std::vector<HPolygon> readPolygonList(const std::vector<std::string>& w, size_t& i, size_t pointCount);
/// The box `scene add polygon` makes without points.
std::vector<HVec3> boxPoints(HVec3 size);
std::vector<HPolygon> boxPolygons();
/// Throws LineError unless every index names an element of that mesh.
void checkElements(host::selections::Elements which, const std::vector<int32_t>& indices, size_t pointCount,
                   const std::vector<HPolygon>& polygons, const std::string& owner);

/// Throws LineError unless `size` fits an object of that kind (cube,
/// plane, polygon): greater than 0 on every axis, a plane's Y not negative.
void checkSize(const std::string& kind, HVec3 size);

const std::map<std::string, int32_t>& viewKinds();
const std::map<std::string, host::selections::Elements>& elementKinds();
const std::map<std::string, int32_t>& editModes();
const std::map<std::string, int32_t>& mouseButtons();

/// runSession, also telling whether its last line, done or refused, ended
/// with a draw pass of the scene as it stands (a render), so that the run's
/// last pass need not draw it again. A `wholeRun` (a session file, not a
/// piece of one) also fails on a dialog script that no dialog took.
std::optional<std::string> replay(host::Host& h, const std::vector<Command>& commands, const RunOptions& options,
                                  std::ostream& out, bool wholeRun, bool& drawnLast);

/// The words from `from` on, joined by blanks.
std::string joinFrom(const std::vector<std::string>& w, size_t from);
/// "line N: message".
std::string fail(int line, const std::string& message);

}  // namespace mvrun::detail
