// Documents: the active view and the tool containers.
#include "scene/scene.h"
#include "table/impl.h"

namespace host::impl {

HView* Doc_CurrentView(HDoc* doc) {
  DocBody& d = docOf(doc);
  return d.activeView ? handleOf<HView>(d.activeView) : nullptr;
}

HSettings* Doc_GetToolSettings(HDoc* doc, int32_t pluginId) {
  DocBody& d = docOf(doc);
  auto it = d.toolSettings.find(pluginId);
  return it == d.toolSettings.end() ? nullptr : &it->second->slot;
}

}  // namespace host::impl
