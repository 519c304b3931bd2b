// The event API: hover, press with gesture scripts, keys, qualifiers, and
// the scheduling that follows each event. Also the per-host UI state.
#include <typeinfo>

#include "hostapi/ids.h"
#include "session.h"
#include "ui/uistate.h"

namespace host {
namespace ui {
namespace {

/// The UI state lives in the host's registry, so it dies with the host and
/// a later host never sees a stale one.
struct UiAnchor : HostObj {
  UiAnchor() : HostObj(Kind::Window) {}
  UiState s;
};

/// The anchor's handle: found by index, as the run anchor is; one left from
/// an earlier run names no live anchor of this one.
const void* g_anchor = nullptr;

}  // namespace

UiState& ui() {
  Registry& reg = state().registry;
  HostObj* found = reg.find(g_anchor);
  if (found != nullptr && typeid(*found) == typeid(UiAnchor)) return static_cast<UiAnchor*>(found)->s;
  UiAnchor* made = reg.make<UiAnchor>();
  g_anchor = handleOf<void>(made);
  return made->s;
}

void cycle() {
  if (state().activeDocument) runPendingCycle(sessionDocument());
  // The scheduling step after a top-level event ends that event (the one
  // inside a drag loop's poll does not: the press goes on).
  if (!ui().drag.active) ++state().eventsEnded;
}

}  // namespace ui

Gesture Gesture::line(double x0, double y0, double x1, double y1, int steps) {
  Gesture g;
  if (steps < 1) steps = 1;
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    g.steps.push_back(GestureStep::to(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t));
  }
  return g;
}

HoverResult Events::hover(double x, double y, bool skipId) {
  HoverResult r;
  ui::UiState& u = ui::ui();
  u.mouseX = x;
  u.mouseY = y;
  ToolEntry* t = activeToolEntry();
  if (t && t->tool) {
    OwnedSettings info;
    info.c().id = skipId ? hostapi::CursorInfoSkipId : 0;
    r.answer = t->tool->OnToolHover(sessionDocHandle(), toolSettingsFor(t->info.pluginId),
                                    sessionViewHandle(), x, y, &info.slot);
    if (info.body) {
      r.status = info.c().getText(hostapi::CursorInfoTextKey);
      if (info.c().find(hostapi::CursorInfoCursorKey)) {
        r.hasCursor = true;
        r.cursor = info.c().getInt(hostapi::CursorInfoCursorKey, 0);
      }
    }
    u.status = r.status;
    u.cursor = r.cursor;
    u.hasCursor = r.hasCursor;
  }
  ui::cycle();
  return r;
}

bool Events::press(double x, double y, const Gesture& gesture, bool doubleClick) {
  return pressWith(x, y, MouseLeft, gesture, doubleClick);
}

bool Events::pressButton(double x, double y, int32_t button, const Gesture& gesture) {
  return pressWith(x, y, button, gesture, false);
}

bool Events::doubleClick(double x, double y) {
  press(x, y);
  return press(x, y, {}, true);
}

bool Events::pressWith(double x, double y, int32_t button, const Gesture& gesture, bool doubleClick) {
  ui::UiState& u = ui::ui();
  u.mouseX = x;
  u.mouseY = y;
  ToolEntry* t = activeToolEntry();
  bool answer = false;
  if (t && t->tool) {
    u.pressing = true;
    u.button = button;
    u.pressGesture = gesture;
    OwnedSettings msg;
    msg.c().set(hostapi::InputChannelKey, button);
    msg.c().set(hostapi::InputXKey, x);
    msg.c().set(hostapi::InputYKey, y);
    msg.c().set(hostapi::InputDoubleClickKey, doubleClick);
    answer = t->tool->OnToolMouse(sessionDocHandle(), toolSettingsFor(t->info.pluginId),
                                  sessionViewHandle(), sessionWindowHandle(), &msg.slot);
    ui::UiState& after = ui::ui();
    after.pressing = false;
    after.button = 0;
    if (after.drag.active) {
      hostError("the tool returned from a press with its mouse drag still running");
      after.drag.active = false;
    }
  }
  ui::cycle();
  return answer;
}

bool Events::key(int32_t code) {
  ToolEntry* t = activeToolEntry();
  bool answer = false;
  if (t && t->tool) {
    OwnedSettings msg;
    msg.c().set(hostapi::InputChannelKey, code);
    answer = t->tool->OnToolKey(sessionDocHandle(), toolSettingsFor(t->info.pluginId),
                                sessionViewHandle(), sessionWindowHandle(), &msg.slot);
  }
  ui::cycle();
  return answer;
}

void Events::qualifiers(int32_t bits) { state().qualifiers = bits; }
int32_t Events::qualifierBits() const { return state().qualifiers; }

void Events::execute() {
  if (state().activeDocument) executeTags(sessionDocument());
}

void Events::redraw(int32_t flags) {
  if (!state().activeDocument) return;
  DocBody* d = sessionDocument();
  drawPass(d, d->activeView, flags);
}

void Events::cycle() { ui::cycle(); }

void Events::postChange() {
  if (!state().activeDocument) return;
  DocBody* d = sessionDocument();
  d->updatePending = true;
  d->redrawPending = true;
}

int Events::executions() const {
  return state().activeDocument ? sessionDocument()->executions : 0;
}
int Events::redraws() const { return state().activeDocument ? sessionDocument()->redraws : 0; }
const std::vector<DragRecord>& Events::drags() const { return ui::ui().drags; }
double Events::mouseX() const { return ui::ui().mouseX; }
double Events::mouseY() const { return ui::ui().mouseY; }

}  // namespace host
