// Editor-window mouse drags, fed by the gesture script of the press being
// handled. A pending update and redraw run inside every poll, so the tool's
// draw runs inside its own drag loop as in a real host.
#include "hostapi/ids.h"
#include "session.h"
#include "table/impl.h"
#include "ui/uistate.h"

namespace host::impl {

namespace {
void fillMouse(Container& c, const ui::UiState& u) {
  c.set(hostapi::InputXKey, u.mouseX);
  c.set(hostapi::InputYKey, u.mouseY);
  c.set(hostapi::InputChannelKey, u.pressing ? u.button : int32_t{0});
  c.set(hostapi::InputQualifierKey, state().qualifiers);
}
}  // namespace

void Win_BeginMouseDrag(HWindow* w, int32_t button, double x, double y, int32_t flags) {
  if (w == nullptr) fault("null window");
  ui::UiState& u = ui::ui();
  if (u.drag.active) fault("a mouse drag began while another one runs");
  u.drag = ui::DragLoop{};
  u.drag.active = true;
  // Outside a press there is no gesture: the loop ends at once, released.
  if (u.pressing) u.drag.gesture = u.pressGesture;
  u.drag.x = x;
  u.drag.y = y;
  u.drag.record.button = button;
  u.drag.record.flags = flags;
  u.drag.record.startX = x;
  u.drag.record.startY = y;
  u.drags.push_back(u.drag.record);
  record("Win_BeginMouseDrag " + std::to_string(button) + " " + std::to_string(flags));
}

int32_t Win_PollMouseDrag(HWindow* w, double* dx, double* dy, HSettings* channels) {
  if (w == nullptr) fault("null window");
  if (ui::ui().drag.active == false) fault("polling a mouse drag that is not running");
  DocBody* d = state().activeDocument ? sessionDocument() : nullptr;
  const int before = d ? d->redraws : 0;
  ui::cycle();
  ui::UiState& u = ui::ui();  // the draw may have touched the UI state
  if (!u.drag.active) fault("the mouse drag ended inside its own poll");
  u.drag.record.polls++;
  if (d && state().registry.isLive(d)) u.drag.record.redrawsInside += d->redraws - before;
  u.drags.back() = u.drag.record;
  double mx = 0, my = 0;
  int32_t answer = 0;
  if (u.drag.next < u.drag.gesture.steps.size()) {
    const GestureStep& s = u.drag.gesture.steps[u.drag.next++];
    if (s.mode == GestureStep::Mode::To) {
      mx = s.x - u.drag.x;
      my = s.y - u.drag.y;
    } else {
      mx = s.x;
      my = s.y;
    }
    u.drag.x += mx;
    u.drag.y += my;
    u.mouseX = u.drag.x;
    u.mouseY = u.drag.y;
    answer = 3;
  }
  if (dx) *dx = mx;
  if (dy) *dy = my;
  if (channels) fillMouse(settingsOf(channels).c, u);
  return answer;
}

int32_t Win_EndMouseDrag(HWindow* w) {
  if (w == nullptr) fault("null window");
  ui::UiState& u = ui::ui();
  if (!u.drag.active) fault("ending a mouse drag that is not running");
  u.drag.active = false;
  u.drag.record.endAnswer = u.drag.gesture.abort ? 1 : 2;
  u.drags.back() = u.drag.record;
  return u.drag.record.endAnswer;
}

bool Win_LastInputEvent(HWindow* w, int32_t device, HSettings* out) {
  if (w == nullptr) fault("null window");
  if (device != hostapi::FourCC("mous")) {
    record("Win_LastInputEvent device " + std::to_string(device));
    return false;
  }
  fillMouse(settingsOf(out).c, ui::ui());
  return true;
}

}  // namespace host::impl
