// Plug-in resources (`Res_`): the string table and descriptions of the
// module's res/ folder.
#include "files/resources.h"
#include "table/impl.h"

namespace host::impl {

bool Res_InitPluginResource(const HPath* folder) {
  const std::string hostFolder = pathOf(folder).s;
  std::string fsFolder = toFsPath(hostFolder);
  while (fsFolder.size() > 1 && fsFolder.back() == '/') fsFolder.pop_back();
  std::string error;
  if (!loadResources(fsFolder + "/res", state().resources, &error)) {
    record("Res_InitPluginResource " + hostFolder + " failed: " + error);
    return false;
  }
  return true;
}

void Res_Text(int32_t id, HText* out) {
  TextBody& t = textOf(out);
  const auto& strings = state().resources.strings;
  auto it = strings.find(id);
  t.s = it == strings.end() ? std::string() : it->second;
}

}  // namespace host::impl
