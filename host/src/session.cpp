// The host's session: the document, the editor window, the active tool and its settings (see session.h).
#include "session.h"

#include "hostapi/ids.h"

namespace host {

namespace {

// The window body carries only its kind tag; it exists so the window can be handed out as a
// handle.
struct WindowBody : HostObj {
  WindowBody() : HostObj(Kind::Window) {}
};

// activeDocument is what the rest of the session sees: null while documentless is set even if a
// document is kept, so every change to either field must be followed by this call.
void syncActive() {
  HostState& st = state();
  st.activeDocument = (st.documentless || !st.document) ? nullptr : st.document;
}

}  // namespace

// Linear search by plugin id; the first match wins, and null means no registered tool has that id.
ToolEntry* findTool(int32_t id) {
  for (ToolEntry& t : state().tools)
    if (t.info.pluginId == id) return &t;
  return nullptr;
}

// The kept document, regardless of the documentless flag; the callers below check activeDocument
// before using it.
DocBody* sessionDocument() { return static_cast<DocBody*>(state().document); }

HDoc* sessionDocHandle() {
  HostObj* d = state().activeDocument;
  // Null while documentless or when no document exists.
  return d ? handleOf<HDoc>(d) : nullptr;
}

HView* sessionViewHandle() {
  DocBody* d = state().activeDocument ? sessionDocument() : nullptr;
  return (d && d->activeView) ? handleOf<HView>(d->activeView) : nullptr;
}

HWindow* sessionWindowHandle() {
  HostState& st = state();
  // Made on first request and then reused for the rest of the session.
  if (!st.window) st.window = st.registry.make<WindowBody>();
  return handleOf<HWindow>(st.window);
}

ToolEntry* activeToolEntry() { return findTool(state().activeTool); }

// With an active document the settings live in that document's per-tool map; without one they live
// in a session-wide loose map. An existing entry is handed out as is, so defaults and
// InitToolDefaults run once per tool per store.
HSettings* toolSettingsFor(int32_t id) {
  HostState& st = state();
  ToolEntry* t = findTool(id);
  DocBody* d = st.activeDocument ? sessionDocument() : nullptr;
  OwnedSettings* found = nullptr;
  if (d) {
    auto it = d->toolSettings.find(id);
    if (it != d->toolSettings.end()) found = it->second.get();
  } else {
    auto it = st.looseToolSettings.find(id);
    if (it != st.looseToolSettings.end()) found = static_cast<OwnedSettings*>(it->second.get());
  }
  if (found) return found->handOut();

  if (d) {
    found = d->toolSettings.emplace(id, std::make_unique<OwnedSettings>()).first->second.get();
  } else {
    auto owned = std::make_shared<OwnedSettings>();
    found = owned.get();
    st.looseToolSettings.emplace(id, std::move(owned));
  }
  found->c().id = id;
  // An unknown tool id still gets a container with its id set, just without defaults.
  if (t) applyDescriptionDefaults(t->info.symbol, found->c());
  HSettings* s = found->handOut();
  // InitToolDefaults receives the document handle, which is null when the session is documentless.
  if (t && t->tool) t->tool->InitToolDefaults(sessionDocHandle(), s);
  return s;
}

void freeSessionDocument() {
  HostState& st = state();
  // syncActive afterwards clears activeDocument, so once this returns it never points at the freed
  // document.
  if (st.document) freeDocument(sessionDocument());
  st.document = nullptr;
  syncActive();
}

void resetSessionDocument() {
  freeSessionDocument();
  // syncActive then makes the new document active, unless documentless is set.
  state().document = newDocument();
  syncActive();
}

void setDocumentless(bool none) {
  state().documentless = none;
  syncActive();
}

}  // namespace host
