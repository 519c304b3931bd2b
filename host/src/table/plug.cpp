// Registration of tools and tags.
//
// The host refuses a null plug-in object, a duplicate ID, an ID the run was
// told to refuse, and a plug-in whose description does not load. A non-null
// object handed over with a refused registration is still the host's: it is
// deleted at unload with the registered ones (design choice), so a refusal
// never leaks the module's object.
#include "scene/scene.h"
#include "table/impl.h"

namespace host::impl {

namespace {

bool idTaken(int32_t id) {
  for (const Registration& r : state().registrations)
    if (r.pluginId == id) return true;
  return false;
}

std::string textOrEmpty(const HText* t) { return t ? textOf(t).s : std::string(); }

bool refuse(int32_t id, const std::string& why) {
  record("registration of " + std::to_string(id) + " refused: " + why);
  return false;
}

}  // namespace

bool Plug_DeclareTool(int32_t id, const HText* name, int32_t flags, HBitmap* icon, const HText* help,
                      DescriptionToolData* tool) {
  HostState& s = state();
  if (tool == nullptr) return refuse(id, "no tool object");
  auto keep = [&] { s.orphans.push_back(tool); };
  if (idTaken(id)) return keep(), refuse(id, "duplicate plug-in ID");
  if (s.options.refuseRegistration.count(id)) return keep(), refuse(id, "refused by the run");

  TextBody* symbolBody = s.registry.make<TextBody>();
  HText symbolSlot{handleOf<void>(symbolBody)};
  tool->ToolResourceSymbol(&symbolSlot);
  std::string symbol = symbolBody->s;
  s.registry.release(symbolBody);
  if (!s.resources.descriptions.count(symbol))
    return keep(), refuse(id, "description \"" + symbol + "\" does not load");

  Registration r;
  r.type = Registration::Type::Tool;
  r.pluginId = id;
  r.name = textOrEmpty(name);
  r.help = textOrEmpty(help);
  r.symbol = symbol;
  r.flags = flags;
  r.hasIcon = icon != nullptr && as<BitmapBody>(icon, Kind::Bitmap, "icon bitmap")->width > 0;
  s.registrations.push_back(r);
  s.tools.push_back({r, tool});
  return true;
}

bool Plug_DeclareTag(int32_t id, const HText* name, int32_t flags, HTagAllocator alloc,
                     const char* descName, HBitmap* icon) {
  HostState& s = state();
  if (alloc == nullptr) return refuse(id, "no allocator");
  if (idTaken(id)) return refuse(id, "duplicate plug-in ID");
  if (s.options.refuseRegistration.count(id)) return refuse(id, "refused by the run");
  std::string symbol = descName ? descName : "";
  if (!s.resources.descriptions.count(symbol))
    return refuse(id, "description \"" + symbol + "\" does not load");

  Registration r;
  r.type = Registration::Type::Tag;
  r.pluginId = id;
  r.name = textOrEmpty(name);
  r.symbol = symbol;
  r.flags = flags;
  r.hasIcon = icon != nullptr && as<BitmapBody>(icon, Kind::Bitmap, "icon bitmap")->width > 0;
  s.registrations.push_back(r);
  s.tags.push_back({r, alloc});
  return true;
}

}  // namespace host::impl
