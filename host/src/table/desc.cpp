// Descriptions (`Desc_`, library 1000467): the parameter list that a tool's
// BuildToolDescription fills from its resource and then adjusts.
//
// Desc_GetParamSettings hands the module a settings slot that it edits in
// place (it sets the hide flag through Cfg_SetBool), so each parameter that
// was asked for gets one settings body with a stable slot, kept in a side
// table here and owned by the description:
//   - the body is a registry object, never free-standing; it dies with the
//     run or, once its description has been freed, at the next Desc_ call;
//   - while a body exists it holds the parameter's current settings, and
//     syncDescription() copies them back into DescriptionBody::params;
//   - host-side writes (Desc_ReadResourceNamed, Desc_SetParamSettings)
//     update both, so the module's slot never goes stale.
// Entries are validated before use (liveness, generations, owner), so a
// table entry left over from an earlier run is dropped, never followed.
#include <map>
#include <unordered_map>

#include "files/resources.h"
#include "table/impl.h"

namespace host {

namespace {

/// The settings of one parameter as the module edits them.
struct ParamSettingsBody : SettingsBody {
  HSettings* slot = nullptr;  ///< outlives the body (Registry::stableSettingsSlot)
  const DescriptionBody* owner = nullptr;
  uint64_t ownerGeneration = 0;
  int32_t paramId = 0;
};

struct SideEntry {
  uint64_t generation = 0;  ///< of the description
  /// Body (kept as its HostObj address, so that a stale entry is only ever
  /// compared, never converted) and its generation.
  std::map<int32_t, std::pair<HostObj*, uint64_t>> bodies;
};

std::unordered_map<const DescriptionBody*, SideEntry>& sideTable() {
  static std::unordered_map<const DescriptionBody*, SideEntry> table;
  return table;
}

/// The body, when the entry still names a live parameter body of `owner`.
ParamSettingsBody* validBody(const DescriptionBody* owner, uint64_t ownerGen,
                             const std::pair<HostObj*, uint64_t>& e, int32_t id) {
  HostObj* obj = e.first;
  if (!state().registry.isLive(obj) || obj->generation != e.second || obj->kind != Kind::Settings) return nullptr;
  auto* body = dynamic_cast<ParamSettingsBody*>(obj);
  if (!body || body->owner != owner || body->ownerGeneration != ownerGen || body->paramId != id)
    return nullptr;
  return body;
}

/// Drops entries of descriptions that are gone, releasing their bodies.
void prune() {
  Registry& reg = state().registry;
  auto& table = sideTable();
  for (auto it = table.begin(); it != table.end();) {
    const DescriptionBody* d = it->first;
    const bool live = reg.isLive(d) && static_cast<const HostObj*>(d)->generation == it->second.generation &&
                      static_cast<const HostObj*>(d)->kind == Kind::Description;
    if (live) {
      ++it;
      continue;
    }
    for (const auto& [id, e] : it->second.bodies)
      if (ParamSettingsBody* b = validBody(d, it->second.generation, e, id)) reg.release(b);
    it = table.erase(it);
  }
}

SideEntry& sideOf(const DescriptionBody& d) {
  SideEntry& e = sideTable()[&d];
  if (e.generation != d.generation) e = SideEntry{d.generation, {}};
  return e;
}

ParamSettingsBody* existingBody(const DescriptionBody& d, int32_t id) {
  auto tit = sideTable().find(&d);
  if (tit == sideTable().end() || tit->second.generation != d.generation) return nullptr;
  auto bit = tit->second.bodies.find(id);
  if (bit == tit->second.bodies.end()) return nullptr;
  return validBody(&d, d.generation, bit->second, id);
}

DescParam* findParam(DescriptionBody& d, int32_t id) {
  for (DescParam& p : d.params)
    if (p.id == id) return &p;
  return nullptr;
}

/// Sets a parameter's settings on the host side: the list and, when the
/// module holds a slot for it, that slot's body.
void putParam(DescriptionBody& d, int32_t id, const Container& settings) {
  if (DescParam* p = findParam(d, id)) {
    p->settings = settings.clone();
  } else {
    d.params.push_back({id, settings.clone()});
  }
  if (ParamSettingsBody* b = existingBody(d, id)) b->c = settings.clone();
}

DescriptionBody& descOf(HDescription* d) {
  return *as<DescriptionBody>(d, Kind::Description, "description");
}

}  // namespace

void syncDescription(DescriptionBody& d) {
  auto tit = sideTable().find(&d);
  if (tit == sideTable().end() || tit->second.generation != d.generation) return;
  for (const auto& [id, e] : tit->second.bodies) {
    ParamSettingsBody* b = validBody(&d, d.generation, e, id);
    DescParam* p = findParam(d, id);
    if (b && p) p->settings = b->c.clone();
  }
}

namespace impl {

bool Desc_ReadResourceNamed(HDescription* d, const HText* symbol) {
  DescriptionBody& body = descOf(d);
  prune();
  const std::string name = textOf(symbol).s;
  const std::vector<DescParam>* params = findDescription(name);
  if (params == nullptr) {
    record("Desc_ReadResourceNamed: no description \"" + name + "\"");
    return false;
  }
  for (const DescParam& p : *params) putParam(body, p.id, p.settings);
  return true;
}

HSettings* Desc_GetParamSettings(HDescription* d, int32_t id, int32_t flags) {
  DescriptionBody& body = descOf(d);
  prune();
  if (flags != 0) record("Desc_GetParamSettings flags " + std::to_string(flags) + " ignored");
  DescParam* p = findParam(body, id);
  if (p == nullptr) return nullptr;
  if (ParamSettingsBody* b = existingBody(body, id)) return b->slot;
  ParamSettingsBody* b = state().registry.make<ParamSettingsBody>();
  b->slot = state().registry.stableSettingsSlot(b);
  b->owner = &body;
  b->ownerGeneration = body.generation;
  b->paramId = id;
  b->c = p->settings.clone();
  sideOf(body).bodies[id] = {static_cast<HostObj*>(b), b->generation};
  return b->slot;
}

bool Desc_SetParamSettings(HDescription* d, int32_t id, const HSettings* s, int32_t group) {
  DescriptionBody& body = descOf(d);
  prune();
  Container settings = settingsOf(s).c.clone();
  // The new settings replace the resource's, but a parameter keeps the
  // type and group it had unless the new settings give their own, so the
  // panel still knows what the parameter is and where it sits. A group
  // argument naming the parameter itself says nothing about its place.
  if (const DescParam* old = findParam(body, id)) {
    for (int32_t key : {desckey::Type, desckey::Group})
      if (!settings.find(key))
        if (const Value* v = old->settings.find(key)) settings.set(key, cloneValue(*v));
  }
  if (group != 0 && group != id) settings.set(desckey::Group, group);
  putParam(body, id, settings);
  return true;
}

}  // namespace impl

}  // namespace host
