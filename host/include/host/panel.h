// The attribute panel of the active tool, as a person uses it.
//
//   set(id, value)   refused unless the parameter is in the tool's built
//                    description, visible (neither it nor an enclosing
//                    group hidden), a value parameter, the value fits its
//                    type, cycle and range, and IsToolParameterEnabled
//                    answers true; then WriteToolParameter, the value stored
//                    unless the tool answered flag bit 2, messages 17 and
//                    31, and the description built again
//   press(id)        a command button: message 18 with a one-level ID;
//                    a bitmap button: WriteToolParameter, messages 17 and
//                    31; both refused when hidden or disabled; the
//                    description is built again afterwards
//   message(t, d)    any tool message (19, 1001090 ...) as the host sends it
//   command(id)      message 18 with a one-level ID, without the panel's checks
//   changeHostSnap   changes the document's snap settings and sends 1001090
//
// The description that the last build produced stays inspectable: each
// parameter's label, hide flag, visibility and bitmap-button settings.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/host.h"

namespace host {

/// One parameter of the last built description.
struct PanelParam {
  int32_t id = 0;
  std::string type;   ///< bool, int, real, vector, text, link, group, button, bitmapbutton, separator
  std::string name;   ///< label (description key 1)
  int32_t group = 0;  ///< enclosing group, 0 at the top
  bool hidden = false;   ///< its own hide flag (key 15)
  bool visible = true;   ///< not hidden, and no enclosing group hidden
  int32_t customGui = 0; ///< key 21: 1000479 makes a bitmap button
  bool buttonMode = false;  ///< 'butt'
  int32_t key25 = 0;        ///< key 25
  bool toggle = false;      ///< 'togg'
  std::string tooltip;      ///< 'ttip'
  int32_t icon = 0;         ///< 'ico1': the icon of the current state
  int32_t otherIcon = 0;    ///< 'ico2': the icon of the other state (0: none)
  /// The range the panel gives a number (int, real, each field of a
  /// vector): its minimum and maximum where it has them, and the only
  /// values it takes where it has a cycle of choices (their IDs).
  std::optional<double> min, max;
  std::vector<int32_t> choices;
};

/// A value typed into the panel; vectors are the three fields of a vector parameter.
using PanelValue = std::variant<bool, int32_t, double, std::string, HVec3>;

/// A change of the host's snap settings; unset fields stay as they are.
struct HostSnapChange {
  std::optional<bool> enabled;
  std::optional<double> radius;
  std::optional<bool> quantize;
  std::optional<int32_t> snapType;
  std::map<int32_t, bool> modes;
};

class Panel {
 public:
  explicit Panel(Host& h);
  ~Panel();
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  /// BuildToolDescription of the active tool into a fresh description;
  /// answers the tool's answer (false when no tool is active).
  bool build();
  /// A description was built (by build, set or press) for the active tool.
  bool built() const;
  /// The flags word of the last build as the tool left it.
  int32_t buildFlags() const { return flags_; }

  std::vector<PanelParam> params() const;
  std::optional<PanelParam> param(int32_t id) const;
  /// Not visible in the last built description (absent parameters too).
  bool hidden(int32_t id) const;
  /// IsToolParameterEnabled of the active tool for a one-level ID.
  bool enabled(int32_t id);

  /// What the panel shows for a value parameter of the last built
  /// description: the tool's own answer to ReadToolParameter when it gives
  /// one, else the value its settings hold; nothing for an absent or unset
  /// parameter, one that holds no value (a button, a group), or a link.
  std::optional<PanelValue> value(int32_t id);

  bool set(int32_t id, PanelValue value);
  /// A link parameter (2006, 2101): the object, or null to empty it.
  bool setLink(int32_t id, HNode* object);
  bool press(int32_t id);
  /// OnToolMessage of the active tool; false when no tool is active.
  bool message(int32_t type, void* data = nullptr);
  bool command(int32_t id);
  /// Changes the active document's snap settings, then sends 1001090 to the
  /// active tool (its answer; true when no tool is active).
  bool changeHostSnap(const HostSnapChange& change);

  /// The panel as the host builds it for the active tool, as JSON: {"tool":
  /// {"id", "name"}, "built", "build_flags", "params": [{"id", "type",
  /// "name", "group", "hidden" (its own flag), "shown" (neither it nor an
  /// enclosing group hidden), "enabled", "value" (value parameters: what
  /// ReadToolParameter answers, else the tool's settings), "choice" (the
  /// label of a choice), "bitmap_button": {"icon", "icon_registered",
  /// "other_icon", "label", "tooltip", "toggle"}}]}. Builds the
  /// description first; {"tool": null} without an active tool.
  std::string dumpJson();

  /// Why the last set or press was refused ("" after one that went through).
  const std::string& lastRefusal() const { return refusal_; }

 private:
  struct Impl;
  bool refuse(const std::string& why);
  Host& host_;
  Impl* impl_;
  int32_t flags_ = 0;
  std::string refusal_;
};

}  // namespace host
