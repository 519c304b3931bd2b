// System services: current document, console, message boxes, colours,
// redraw and update requests, input sampling.
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "table/impl.h"

namespace host::impl {

HDoc* Sys_GetCurrentDocument() { return currentDocument(); }

void Sys_PrintLine(const HText* t) { state().console.push_back(textOf(t).s); }

int32_t Sys_MessageBox(const HText* t, int32_t style) {
  HostState& s = state();
  s.messageBoxes.push_back({textOf(t).s, style});
  if (s.messageBoxAnswers.empty()) return 1;
  int32_t answer = s.messageBoxAnswers.front();
  s.messageBoxAnswers.pop_front();
  return answer;
}

HVec3 Sys_HostColor(int32_t id) {
  // A fixed palette (design choice); tests compare against Sys_HostColor itself.
  switch (id) {
    case 15: return {1.0, 0.6, 0.0};
    case 47: return {0.2, 0.6, 1.0};
    default: return {0.5, 0.5, 0.5};
  }
}

void Sys_RedrawViews(int32_t flags, int32_t) {
  ++state().redrawRequests;
  record("Sys_RedrawViews " + std::to_string(flags));
  // Only a flag: the redraw runs at the next scheduling step.
  if (HostObj* d = state().activeDocument) {
    DocBody* doc = static_cast<DocBody*>(d);
    doc->redrawPending = true;
    doc->redrawFlags = flags;
  }
}

void Sys_PostUpdate(int32_t) {
  ++state().updateRequests;
  if (HostObj* d = state().activeDocument) static_cast<DocBody*>(d)->updatePending = true;
}

bool Sys_SampleInputChannel(int32_t device, int32_t channel, HSettings* out) {
  Container& c = settingsOf(out).c;
  if (device != hostapi::KeyboardDevice || channel != hostapi::InputQualifierKey) {
    record("Sys_SampleInputChannel unknown channel");
    return false;
  }
  c.set(hostapi::InputQualifierKey, state().qualifiers);
  return true;
}

void Sys_Call88(int32_t a) { record("Sys_Call88 " + std::to_string(a)); }
void Sys_Call192() { record("Sys_Call192"); }

}  // namespace host::impl
