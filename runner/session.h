// Runner sessions: a plain-text script of what a person does in the host,
// one command a line, replayed against the loaded module.
//
//   view perspective|top|front|right|left|back|bottom [size W H] [camera X Y Z] [target X Y Z]
//   scene add cube|plane|polygon [name N] [at X Y Z] [size X Y Z]
//             [select points|edges|polygons I,J,...]   (polygon: a box; the
//             selection may be given more than once, one kind each; sizes
//             greater than 0, a plane's X and Z; indices of elements the
//             object has, an edge being 4 * polygon + side)
//   scene add polygon [name N] [at X Y Z] points X,Y,Z ... [polygons A,B,C[,D] ...]
//                           a polygon object of those points and polygons
//                           (open meshes too; corners index the points from 0)
//   tool NAME|PLUGIN-ID
//   set ID VALUE            through the attribute panel (refusals stop the session);
//                           a link parameter takes an object NAME or none, a
//                           vector parameter X,Y,Z
//   set NAME ID VALUE       a parameter the object NAME has, typed as its
//                           panel would (vectors X,Y,Z; finite numbers); then
//                           the tags run and the view is drawn
//   command ID              a command button of the panel (a hidden or
//                           disabled one is refused); an ID the panel does
//                           not show goes to the tool as a command message
//   message TYPE            a message to the active tool (19 the refresh,
//                           1001090 the snap settings ...; not 18, see command)
//   hover P | click P [left|right|middle] | press P [left|right|middle]
//   drag P1 P2 [steps N]
//   dclick P                a double click: hovers at P, then a press and the
//                           double press, as a host delivers it
//   qualifier none|combine|anglesnap|height|BITS
//   key cancel|CODE
//   dialog FIELD-ID VALUE | dialog press BUTTON-ID
//   select NAME|none        the active object
//   select add NAME         one more active object (the others stay active)
//   select mode objects|points|edges|polygons|N   the edit mode (1019)
//   select points|edges|polygons NAME I,J,...     replaces that selection of
//                           the polygon object NAME and makes it active
//                           (indices of elements it has)
//   move NAME X Y Z | move NAME by X Y Z          the object's position in
//                           its parent's frame / a move by that vector
//   rotate NAME H P B       the object's rotation, heading, pitch and bank in
//                           degrees turned in the host's order (about Y, then
//                           X, then Z); position and axis lengths kept
//   scale NAME X Y Z        the lengths of the object's axes (not 0; a
//                           negative one mirrors); position and rotation kept
//   parent NAME under OTHER | parent NAME top     moves the object in the
//                           hierarchy (last child / last at the top level),
//                           keeping its place in the world
//   layer NAME LAYER|none   puts the object on a layer (made when missing)
//   tag add NAME TYPE       attaches a tag: a type number, smoothing, or a
//                           registered tag's name (height)
//   tag set NAME TYPE ID VALUE   a parameter of the object's first tag of that
//                           type (one the tag has)
//   undo | redo | render FILE
//   dump FILE               the document (scene.json's content; each object's
//                           matrix is its world matrix, a child's included)
//   dump panel FILE         the active tool's panel as the host built it
//   dump draw FILE          the active view's last draw pass, element by element
//
// The hand edits (set NAME, move, rotate, scale, parent, layer, tag) are
// one undo step each, as in the host's own managers.
// A NAME is the name of exactly one object: a name that none or several
// objects have is refused ("ambiguous name"), never taken as the first.
// A line that cannot be done as it stands (a name, parameter, value or
// element index the document does not have) stops the run with its number
// and why, and changes nothing.
// A point P is pixels "X Y" or a world point "@X,Y,Z" projected in the
// current view; click and drag hover at their first point before pressing.
// `dialog` lines act on a shown dialog that has the gadget; otherwise they
// build the script that the next modal dialog follows (a `dialog press`
// ends that script). A script that no dialog took by the end of the run
// stops it with its line. A # at the start of a line or after a blank starts a
// comment (a # inside a word, as in the name "Cube#", does not).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace host {
class Host;
}

namespace mvrun {

/// A world point or a pixel.
struct Point {
  bool world = false;
  double x = 0, y = 0, z = 0;
};

struct Command {
  int line = 0;
  std::string name;               ///< first word ("scene add" is "scene")
  std::vector<std::string> words; ///< the words after the name
  std::vector<Point> points;      ///< hover, click, press, drag
  int steps = 10;                 ///< drag
};

struct ParseResult {
  std::vector<Command> commands;
  std::optional<std::string> error;  ///< "line N: ..." for the first bad line
};

/// Parses a whole session; stops at the first unknown command or malformed line.
ParseResult parseSession(const std::string& text);

struct RunOptions {
  std::string outDir = ".";  ///< relative dump/render paths go here
};

/// Runs parsed commands against a host with the module loaded. Prints a
/// line per created object to `out`; answers an error ("line N: ...") or
/// nothing.
std::optional<std::string> runSession(host::Host& h, const std::vector<Command>& commands,
                                      const RunOptions& options, std::ostream& out);

/// The largest session a file may hold: a text of commands, never the
/// size of a stream that does not end.
inline constexpr size_t kMaxSessionBytes = size_t{16} << 20;

/// Reads and parses a session file (a byte-order mark before its first line
/// is skipped); prints why to `err` and answers nothing when it is not a
/// readable file (a folder is not) or a line is malformed.
std::optional<std::vector<Command>> readSessionFile(const std::string& sessionPath, std::ostream& err);

/// mvhost run: refuses an empty preferences folder, reads and parses the
/// session file (nothing is made on disk when it does not parse), makes
/// `outDir` and the preferences folder (with their parents; the folder is
/// named whole, with "." and ".." worked out on the text as the host does,
/// and that one name is made and given to the host; defaultPrefsFolder()
/// when none is given), loads the module, replays the commands, runs a
/// last draw pass (none when the session ended with a render, which drew
/// it) and checks it as every line is checked (every mesh whole, no host
/// error), then writes scene.json (its console with that pass's warnings),
/// scene.obj and view.png into `outDir`, each whole or not at all, and each
/// whatever became of the others. Answers the process exit code: 0; 1 when
/// a line was refused, the last draw pass broke a mesh, a file could not be
/// written or the host saw an error; 2 when the preferences folder is
/// empty, the session does not parse or a folder cannot be made.
int runSessionFile(const std::string& sessionPath, const std::string& outDir, const std::string& modulePath,
                   const std::optional<std::string>& prefsFolder, std::ostream& out, std::ostream& err);

/// The runner's persistent preferences folder: $XDG_DATA_HOME/mvhost/prefs
/// when XDG_DATA_HOME is a whole path and the folder can be made there,
/// else $HOME/.local/share/mvhost/prefs on the same terms (each made when
/// missing; an empty or relative XDG_DATA_HOME or HOME is ignored, as one
/// that is not set); "" when neither gives a folder.
std::string defaultPrefsFolder();

}  // namespace mvrun
