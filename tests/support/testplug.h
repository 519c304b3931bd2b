// In-process test plug-ins: a drag tool, a tag and dialogs compiled into the
// test binary and handed to the running host, so host behaviour (the drag
// loop, tag passes, dialog scripts) is proved without the module.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core.h"
#include "hostapi/calls.h"
#include "hostapi/plugin.h"
#include "hostapi/values.h"

namespace testplug {

constexpr int32_t kToolId = 990001;
constexpr int32_t kTagId = 990002;

/// A tool that runs one host drag loop per press, asks for a redraw at
/// every step and records what the host did.
class DragTool : public DescriptionToolData {
 public:
  bool OnToolMouse(HDoc*, HSettings*, HView*, HWindow* win, const HSettings* msg) override {
    double x = Cfg_GetFloat(msg, hostapi::InputXKey, 0), y = Cfg_GetFloat(msg, hostapi::InputYKey, 0);
    presses.push_back({Cfg_GetInt(msg, hostapi::InputChannelKey, 0), Cfg_GetInt(msg, hostapi::InputDoubleClickKey, 0)});
    Win_BeginMouseDrag(win, 61440, x, y, 3);
    double dx = 0, dy = 0;
    hostapi::Settings channels;
    while (Win_PollMouseDrag(win, &dx, &dy, channels.get()) == 3) {
      if (dx == 0 && dy == 0) continue;
      x += dx;
      y += dy;
      path.push_back({x, y});
      drawsSeenAtStep.push_back(draws);
      if (atStep) atStep(static_cast<int>(path.size()));
      if (updateAtSteps) {
        Sys_PostUpdate(0);
      } else {
        Sys_RedrawViews(1282, 0);
      }
    }
    lastEnd = Win_EndMouseDrag(win);
    Sys_PostUpdate(0);
    return true;
  }
  int32_t OnToolDraw(HDoc*, HSettings*, HView*, HDrawCtx*, void*, int32_t flags) override {
    ++draws;
    lastFlags = flags;
    return 3;
  }
  bool OnToolHover(HDoc*, HSettings*, HView*, double, double, HSettings* info) override {
    if (Cfg_GetId(info) == hostapi::CursorInfoSkipId) return true;
    hostapi::Text status("hovering");
    Cfg_SetText(info, hostapi::CursorInfoTextKey, status.get());
    Cfg_SetInt(info, hostapi::CursorInfoCursorKey, 17);
    Sys_RedrawViews(1282, 0);
    return true;
  }
  bool OnToolKey(HDoc*, HSettings*, HView*, HWindow*, const HSettings* msg) override {
    lastKey = Cfg_GetInt(msg, hostapi::InputChannelKey, 0);
    return true;
  }

  /// At each step of the drag: post an update instead of asking for a redraw.
  bool updateAtSteps = false;
  /// Called at each step of the drag (1 for the first) after its poll:
  /// what a plug-in does inside its drag loop.
  std::function<void(int)> atStep;
  /// Each press: the button ('ipca') and the double-click flag ('ipdb').
  std::vector<std::pair<int32_t, int32_t>> presses;
  std::vector<std::pair<double, double>> path;
  std::vector<int> drawsSeenAtStep;
  int draws = 0;
  int32_t lastFlags = 0;
  int32_t lastEnd = 0;
  int32_t lastKey = 0;
};

/// What the test tags did, shared by every instance.
struct TagLog {
  std::vector<std::string> events;
  bool destroyedInsideCall = false;
  bool inCall = false;
  /// Set on a tag's object name: that tag frees itself in its execution.
  std::string selfFreeOn;
  /// Set on a tag's object name: that tag asks to be removed after the pass.
  std::string removeAfterPassOn;
};
inline TagLog& tagLog() {
  static TagLog log;
  return log;
}

class TestTag : public TagData {
 public:
  ~TestTag() override {
    if (tagLog().inCall) tagLog().destroyedInsideCall = true;
    tagLog().events.push_back("destroyed");
  }
  int32_t ExecuteTag(HNode* tag, HDoc*, HNode* object, void*, int32_t priority, int32_t) override {
    tagLog().inCall = true;
    hostapi::Text name;
    Node_GetName(object, name.get());
    tagLog().events.push_back("execute " + name.str() + " " + std::to_string(priority));
    if (name.str() == tagLog().selfFreeOn) {
      HNode* self = tag;
      Node_Remove(self);
      Node_FreeAndClear2(&self);
      tagLog().events.push_back(self == nullptr ? "slot cleared" : "slot kept");
    }
    if (name.str() == tagLog().removeAfterPassOn) Tag_RemoveAfterPass(tag);
    tagLog().inCall = false;
    return 0;
  }
  bool DrawTag(HNode*, HNode* object, HView*, HDrawCtx*) override {
    hostapi::Text name;
    Node_GetName(object, name.get());
    tagLog().events.push_back("draw " + name.str());
    return true;
  }
};

inline NodeData* allocTestTag() { return HOSTAPI_NEW TestTag(); }

/// Hands the test tool and tag to the running host (as registration would).
inline DragTool* install() {
  host::HostState& st = host::state();
  auto* tool = HOSTAPI_NEW DragTool();
  host::ToolEntry t;
  t.info.type = host::Registration::Type::Tool;
  t.info.pluginId = kToolId;
  t.info.name = "Test Drag";
  t.tool = tool;
  st.tools.push_back(t);
  host::TagEntry g;
  g.info.type = host::Registration::Type::Tag;
  g.info.pluginId = kTagId;
  g.info.name = "Test Tag";
  g.alloc = &allocTestTag;
  st.tags.push_back(g);
  tagLog() = TagLog{};
  return tool;
}

/// Takes the test plug-ins back before the host goes away.
inline void uninstall() {
  host::HostState& st = host::state();
  std::vector<host::ToolEntry> tools = std::move(st.tools);
  st.tools.clear();
  st.activeTool = 0;
  for (host::ToolEntry& t : tools) delete t.tool;
}

/// A modal naming dialog: text field 2109, "Set" 2110 finishes with 1 and
/// copies the text, "Cancel" 2111 finishes with 0.
class NameDialog : public GeModalDialog {
 public:
  bool BuildDialogLayout() override {
    hostapi::Text empty(""), set("Set Plane"), cancel("Cancel");
    Dlg_OpenGroup(this, 0, 8, 1, 0, empty.get(), 0, 0, 0);
    Dlg_PutTextField(this, 2109, 56, 15, 10, 0);
    Dlg_PutButton(this, 2110, 56, 0, 5, set.get());
    Dlg_PutButton(this, 2111, 56, 0, 5, cancel.get());
    Dlg_CloseGroup(this);
    ++layouts;
    return true;
  }
  bool InitDialogValues() override { return initAnswer; }
  bool OnDialogCommand(int32_t id, const HSettings*) override {
    commands.push_back(id);
    if (id == 2110) {
      hostapi::Text t;
      Dlg_ReadText(this, 2109, t.get());
      result = t.str();
      ModalDlg_Finish(this, 1);
    } else if (id == 2111) {
      ModalDlg_Finish(this, 0);
    }
    return true;
  }
  int layouts = 0;
  bool initAnswer = true;
  std::vector<int32_t> commands;
  std::string result;
};

/// A non-modal height popup: button 2093 "Set" and number field 2092.
class HeightPopup : public GeDialog {
 public:
  bool BuildDialogLayout() override {
    hostapi::Text empty(""), set("Set");
    Dlg_OpenGroup(this, 0, 8, 0, 1, empty.get(), 0, 0, 0);
    Dlg_GroupMargins(this, 5, 5, 5, 5);
    Dlg_PutButton(this, 2093, 24, 30, 15, set.get());
    Dlg_PutNumberField(this, 2092, 8, 100, 15);
    Dlg_CloseGroup(this);
    return true;
  }
  bool InitDialogValues() override { return Dlg_FillFloat(this, 2092, 0.0, -1e18, 1e18, 1.0, hostapi::FourCC("frea")); }
  bool OnDialogCommand(int32_t id, const HSettings*) override {
    double v = 0;
    Dlg_ReadFloat(this, 2092, &v);
    commands.push_back({id, v});
    return true;
  }
  std::vector<std::pair<int32_t, double>> commands;
};

}  // namespace testplug
